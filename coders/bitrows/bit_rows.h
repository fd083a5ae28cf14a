#pragma once
// Low-level routines on pixel rows: single bits of one-bit rows and the
// red/blue byte order of 24- and 48-bit pixels.

#include <cstdint>

#include "platform/rtl/export.h"

namespace varnexa {

// Copies Count bits one at a time, bit SrcBitPos + i of Source to bit
// DestBitPos + i of Dest (most significant bit first in each byte), setting
// or clearing each destination bit. The sixth argument is not used.
VARNEXA_API void VXCopyBitsBitwise(void* Dest, const void* Source, int32_t DestBitPos, int32_t SrcBitPos, int32_t Count,
                       int32_t Unused = 0);
// Non-zero when bit BitNumber (most significant first) of Buffer is set.
inline int32_t VXGetBit(const void* Buffer, int32_t BitNumber) noexcept {
  return static_cast<const uint8_t*>(Buffer)[BitNumber >> 3] & (0x80u >> (BitNumber & 7));
}
inline void VXSetBit(void* Buffer, int32_t BitNumber, bool Value) noexcept {
  uint8_t& b = static_cast<uint8_t*>(Buffer)[BitNumber >> 3];
  const uint8_t mask = static_cast<uint8_t>(0x80u >> (BitNumber & 7));
  b = Value ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
}

// Copies Count 3-byte pixels from Source to Dest, exchanging the first and
// third byte of each.
VARNEXA_API void VXCopySwapRB(void* Dest, const void* Source, int32_t Count);
// Exchanges the first and third byte of Count 3-byte pixels in place.
VARNEXA_API void VXSwapRB24(void* Buffer, int32_t Count);
VARNEXA_API void VXSwapRBRow(void* Buffer, int32_t Unused, int32_t Count);
// Exchanges the first and third 16-bit word of Count 6-byte pixels in place.
VARNEXA_API void VXSwapRB48(void* Buffer, int32_t Count);

}  // namespace varnexa
