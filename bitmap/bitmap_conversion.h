#pragma once
// Pixel-format facts the conversions of the bitmap model and of the
// processing module share: the 8 x 8 ordered-dither matrix, the expansion of
// one-bit bytes to 24-bit pixels, and any row read as 24-bit colour.

#include <array>
#include <cstdint>

#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TVXBitmap;

// Pointer to Width TRGB values of image row Row. vx1g: set bits white, clear
// bits black; vx8p: the palette colours; vx8g and vx16g: grey, mapped from
// trunc(BlackValue)..trunc(WhiteValue) to 0..255 when the two differ (else
// the value, or the high byte of a vx16g sample). All these fill Buffer and
// return it. vx24RGB returns the bitmap's own row, copied into Buffer first
// when CopyRGB. Other formats, and a row outside the image, return Buffer
// untouched. Buffer must hold Width values.
VARNEXA_API TRGB* VXGetRowAsRGB(TVXBitmap* Bitmap, int32_t Row, TRGB* Buffer, bool CopyRGB);

namespace detail {

// The 8 x 8 Bayer index matrix, values 0..63, indexed [x and 7][y and 7]
// (x chooses the row as printed).
inline constexpr std::array<std::array<uint8_t, 8>, 8> kBayerMatrix{{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

// Whether a pixel of level 0..64 at (x, y) is white in the ordered dither:
// strictly above the matrix entry, so level 0 is always black and 64 always
// white.
inline constexpr bool orderedWhite(int32_t Level, int32_t x, int32_t y) noexcept {
  return Level > kBayerMatrix[x & 7][y & 7];
}

// Entry v holds the eight pixels of the one-bit byte v, most significant bit
// first, three bytes each: FFh FFh FFh for a set bit, 00h 00h 00h for a clear
// one. Built on first use.
using OneBitExpansionTable = std::array<std::array<uint8_t, 24>, 256>;
const OneBitExpansionTable& oneBitExpansionTable() noexcept;

// Sets or clears bit x of a one-bit row (most significant bit leftmost).
inline void putBit(uint8_t* Row, int32_t x, bool White) noexcept {
  const auto mask = static_cast<uint8_t>(0x80u >> (x & 7));
  if (White)
    Row[x >> 3] |= mask;
  else
    Row[x >> 3] &= static_cast<uint8_t>(~mask);
}

}  // namespace detail
}  // namespace varnexa
