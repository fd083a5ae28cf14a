/*
 * Seeds four 32-bit words and steps them as a xorshift128 generator; each draw changes the state,
 * so the order of calls decides the values.
 */
#include "foundation/random_generator.h"

#include <string>

#include "platform/rtl/codepages.h"

namespace varnexa {

namespace {

constexpr uint32_t kX = 123456789;
constexpr uint32_t kY = 362436069;
constexpr uint32_t kZ = 521288629;
constexpr uint32_t kW = 88675123;

}  // namespace

TVXRandomGenerator::TVXRandomGenerator(uint32_t Seed)
    : x(Seed ^ kX), y((Seed << 8) ^ kY), z((Seed << 16) ^ kZ), w((Seed << 24) ^ kW) {}

TVXRandomGenerator::TVXRandomGenerator(std::string_view Seed) : x(kX), y(kY), z(kZ), w(kW) {
  // The seed was an 8-bit text: the same text gives the same sequence only
  // through its code-page bytes.
  for (const char c : Utf8ToAnsi(Seed)) {
    const auto b = static_cast<uint32_t>(static_cast<uint8_t>(c));
    // XOR ignores order, so "ab" and "ba" give the same state: 0x61 ^ 0x62 is 3 either way.
    x ^= b;
    y ^= b << 8;
    z ^= b << 16;
    w ^= b << 24;
  }
}

TVXRandomGenerator::TVXRandomGenerator(uint32_t Seed1, uint32_t Seed2, uint32_t Seed3, uint32_t Seed4)
    : x(Seed1), y(Seed2), z(Seed3), w(Seed4) {}

uint32_t TVXRandomGenerator::NextDWORD() noexcept {
  const uint32_t t = x ^ (x << 11);
  // t has to be taken before this move, which overwrites x.
  x = y;
  y = z;
  z = w;
  w = w ^ (w >> 19) ^ t ^ (t >> 8);
  return w;
}

int64_t TVXRandomGenerator::NextINT64() noexcept {
  // Separate statements fix which draw comes first; a single expression would leave that open.
  const uint64_t low = NextDWORD();
  const uint64_t high = NextDWORD();
  return static_cast<int64_t>((high << 32) | low);
}

}  // namespace varnexa
