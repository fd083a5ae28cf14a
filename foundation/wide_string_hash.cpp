/*
 * Computes a seeded hash in one pass: full groups of four units in the loop, then up to three left
 * over, then a final mix of the bits.
 */
#include "foundation/wide_string_hash.h"

namespace varnexa {

uint32_t VXHashWideString(std::u16string_view s, uint32_t seed) {
  constexpr uint32_t m = 0x5BD1E995;
  constexpr int r = 24;
  auto n = static_cast<uint32_t>(s.size());
  uint32_t h = seed ^ n;
  std::size_t i = 0;
  while (n >= 4) {
    uint32_t k = static_cast<uint32_t>(s[i]) + static_cast<uint32_t>(s[i + 1]) * 65536u;
    k *= m;
    k ^= k >> r;
    k *= m;
    h *= m;
    h ^= k;
    i += 4;
    n -= 4;
  }
  // Unlike the loop, the tail uses all its units: of seven, the loop mixes 0 and 1, the tail 6, 5
  // and 4.
  if (n == 3) h ^= static_cast<uint32_t>(s[i + 2]) << 16;
  if (n >= 2) h ^= static_cast<uint32_t>(s[i + 1]) << 8;
  if (n >= 1) {
    h ^= static_cast<uint32_t>(s[i]);
    h *= m;
  }
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

}  // namespace varnexa
