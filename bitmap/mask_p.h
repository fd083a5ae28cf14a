#pragma once
// Private to the mask sources: bits of 1-bit rows, most significant bit
// first.

#include <cstdint>

namespace varnexa::detail {

inline bool getBit(const uint8_t* Row, int64_t x) noexcept { return (Row[x >> 3] & (0x80 >> (x & 7))) != 0; }

inline void putBit(uint8_t* Row, int64_t x, bool Value) noexcept {
  const auto bit = static_cast<uint8_t>(0x80 >> (x & 7));
  if (Value)
    Row[x >> 3] |= bit;
  else
    Row[x >> 3] &= static_cast<uint8_t>(~bit);
}

// Copies Count bits from bit SrcBit of Src to bit DstBit of Dst; the other
// bits of Dst stay.
inline void copyBitRun(uint8_t* Dst, const uint8_t* Src, int64_t DstBit, int64_t SrcBit, int64_t Count) noexcept {
  for (int64_t i = 0; i < Count; ++i) putBit(Dst, DstBit + i, getBit(Src, SrcBit + i));
}

}  // namespace varnexa::detail
