#pragma once
// The CRC that closes every PNG chunk, for the tests that build or patch PNG
// files by hand.

#include <cstddef>
#include <cstdint>

namespace varnexa::testing {

// The CRC-32 of Size bytes at Data (reflected, polynomial 0xEDB88320).
inline uint32_t pngCrc32(const uint8_t* Data, size_t Size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < Size; ++i) {
    c ^= Data[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}

}  // namespace varnexa::testing
