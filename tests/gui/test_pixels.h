#pragma once
// Reading stored pixel values the way the row layout defines them, for tests
// that check what drawing left in memory.

#include <cstdint>

namespace varnexa::testing {

inline uint32_t storedPixel(const void* row, int32_t x, int32_t bitsPerPixel) {
  const auto* p = static_cast<const uint8_t*>(row);
  switch (bitsPerPixel) {
    case 1: return (p[x / 8] >> (7 - x % 8)) & 1;
    case 4: return x % 2 ? p[x / 2] & 0x0F : p[x / 2] >> 4;
    case 8: return p[x];
    case 16: return uint32_t(p[2 * x]) | (uint32_t(p[2 * x + 1]) << 8);
    case 24: return uint32_t(p[3 * x]) | (uint32_t(p[3 * x + 1]) << 8) | (uint32_t(p[3 * x + 2]) << 16);
    case 32:
      return uint32_t(p[4 * x]) | (uint32_t(p[4 * x + 1]) << 8) | (uint32_t(p[4 * x + 2]) << 16) |
             (uint32_t(p[4 * x + 3]) << 24);
    default: return 0;
  }
}

}  // namespace varnexa::testing
