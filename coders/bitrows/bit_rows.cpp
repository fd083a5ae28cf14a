#include "coders/bitrows/bit_rows.h"

#include <cstring>
#include <utility>

namespace varnexa {

void VXCopyBitsBitwise(void* Dest, const void* Source, int32_t DestBitPos, int32_t SrcBitPos, int32_t Count,
                       int32_t /*Unused*/) {
  for (int32_t i = 0; i < Count; ++i) VXSetBit(Dest, DestBitPos + i, VXGetBit(Source, SrcBitPos + i) != 0);
}

void VXCopySwapRB(void* Dest, const void* Source, int32_t Count) {
  if (Count <= 0) return;
  auto* d = static_cast<uint8_t*>(Dest);
  const auto* s = static_cast<const uint8_t*>(Source);
  for (int32_t i = 0; i < Count; ++i, d += 3, s += 3) {
    const uint8_t b = s[0], g = s[1], r = s[2];
    d[0] = r;
    d[1] = g;
    d[2] = b;
  }
}

void VXSwapRB24(void* Buffer, int32_t Count) {
  auto* p = static_cast<uint8_t*>(Buffer);
  for (int32_t i = 0; i < Count; ++i, p += 3) std::swap(p[0], p[2]);
}

void VXSwapRBRow(void* Buffer, int32_t /*Unused*/, int32_t Count) { VXSwapRB24(Buffer, Count); }

void VXSwapRB48(void* Buffer, int32_t Count) {
  auto* p = static_cast<uint8_t*>(Buffer);
  for (int32_t i = 0; i < Count; ++i, p += 6) {
    uint16_t first, third;
    std::memcpy(&first, p, 2);
    std::memcpy(&third, p + 4, 2);
    std::memcpy(p, &third, 2);
    std::memcpy(p + 4, &first, 2);
  }
}

}  // namespace varnexa
