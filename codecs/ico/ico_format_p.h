#pragma once
// Private to the icon codec: the on-disk layout, little-endian field access
// and the progress-record helpers the reader, the writer and the icon-handle
// bridge share.
//
// Icon file, all fields little-endian:
//   directory header, 6 bytes: reserved 16 (0), type 16 (1 icon, 2 cursor),
//     count 16
//   directory entries, 16 bytes each: width 8 and height 8 (0 means 256),
//     colour count 8, reserved 8, planes 16 and bit count 16 (a cursor keeps
//     its hotspot x and y there), data size 32, data offset 32 from the
//     start of the file
//   image data per entry: a PNG stream, or a 40-byte bitmap info header whose
//     height counts the colour and the mask rows, the palette (2^bitcount
//     entries of blue, green, red, 0 up to 8 bits), the colour rows and the
//     AND mask rows (1 bit per pixel, set = transparent), both bottom-up and
//     padded to 32 bits.

#include <cstdint>
#include <string>

#include "foundation/definitions.h"
#include "foundation/failure.h"
#include "foundation/progress_steps.h"
#include "platform/rtl/row_length.h"

namespace varnexa::detail {

inline constexpr int32_t kIcoHeaderSize = 6;
inline constexpr int32_t kIcoEntrySize = 16;
inline constexpr int32_t kIcoInfoHeaderSize = 40;
inline constexpr uint16_t kIcoTypeIcon = 1;
inline constexpr uint16_t kIcoTypeCursor = 2;
// The largest side a directory entry can hold (stored as 0).
inline constexpr int32_t kIcoMaxSide = 256;
// Directory entries the parameter set has room for.
inline constexpr int32_t kIcoMaxListedEntries = 16;
inline constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

inline uint16_t icoLE16(const uint8_t* p) noexcept { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t icoLE32(const uint8_t* p) noexcept {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline void icoPut16(uint8_t* p, uint32_t v) noexcept {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void icoPut32(uint8_t* p, uint32_t v) noexcept {
  icoPut16(p, v);
  icoPut16(p + 2, v >> 16);
}

// ---- failures --------------------------------------------------------------------

// Fails the read or write with "ICO: " and Reason (foundation/failure.h);
// false.
inline bool icoFail(TProgressRec& Progress, const std::string& Reason) {
  abortWith(Progress, "ICO: " + Reason);
  return false;
}

}  // namespace varnexa::detail
