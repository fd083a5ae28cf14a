#pragma once
// Size facts of the pixel formats, row lengths, colour bit masks, bit and byte
// order, and the per-pixel conversions of the vxCIELab and vx48RGB formats.

#include <array>
#include <cstdint>

#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "platform/gui/pixel_format.h"
#include "platform/rtl/export.h"

namespace varnexa {

// ---- Row length ----------------------------------------------------------------

// Bytes in one row of Width pixels of BitsPerPixel bits, padded to a multiple
// of Alignment bits: 32 for rows in the device-independent bitmap layout, 8 for
// packed rows, or a bitmap's own row alignment.
//
// Computed in 64 bits: Width * BitsPerPixel of dimensions read from files
// overflows 32 bits, and a wrapped length would size a buffer too small for
// the row. The true length is returned, however large; callers that allocate
// compare it with their own limits. -1 means invalid arguments: a negative
// width or bit count, or an alignment that is not a positive multiple of 8.
VARNEXA_API int64_t VXCalcRowLen(int32_t Width, int32_t BitsPerPixel, int32_t Alignment) noexcept;

// VXCalcRowLen with the platform format's bit count and 32-bit alignment; 0
// for formats without a bit count (pfDevice, pfCustom).
VARNEXA_API int64_t VXCalcVclRowLen(int32_t Width, TPixelFormat PixelFormat) noexcept;

// ---- Pixel-format facts -----------------------------------------------------

// Bits and channels per pixel of a format; 0 for a value outside the
// enumeration.
VARNEXA_API int32_t VXBitsPerPixelOf(TVXPixelFormat PixelFormat) noexcept;
VARNEXA_API int32_t VXChannelsPerPixelOf(TVXPixelFormat PixelFormat) noexcept;

// Bit count of a platform bitmap format: 0 for pfDevice, pfCustom and values
// outside the enumeration.
VARNEXA_API int32_t VXGetVclBitCount(TPixelFormat PixelFormat) noexcept;
// The pack's format for a platform bitmap: 4-bit and 8-bit ones are palette
// images, 1-bit ones bilevel, everything else (32-bit included) vx24RGB.
VARNEXA_API TVXPixelFormat VXConvertVclPixelFormat(TPixelFormat PixelFormat) noexcept;

// Distinct colours of SamplesPerPixel samples of BitsPerSample bits each:
// 2^(bits * samples), 1 when there are no samples. Beyond 2^30 the count
// saturates at INT32_MAX instead of wrapping (8 bits x 4 samples would
// otherwise give 0, which callers comparing with 256 would take for a palette
// image). A negative bit count gives 0.
VARNEXA_API int32_t VXCalcColorCount(int32_t BitsPerSample, int32_t SamplesPerPixel) noexcept;

// ---- Colour bit masks ---------------------------------------------------------

// 1 + the position of the lowest set bit; 0 for an empty mask.
VARNEXA_API int32_t VXGetMaskShift(uint32_t Mask) noexcept;
// The number of consecutive set bits upward from the lowest set bit: the width
// of the colour field. 0 for an empty mask.
VARNEXA_API int32_t VXCountMaskBits(uint32_t Mask) noexcept;
// Bits needed to index Count entries: p when Count is 2^p, else the position of
// the highest set bit plus 1 (1 gives 0, 3 gives 2, 255 gives 8). -1 when
// Count is 0 or negative.
VARNEXA_API int32_t VXBitsForCount(int32_t Count) noexcept;

// ---- Bit order ------------------------------------------------------------------

namespace detail {
inline constexpr std::array<uint8_t, 256> bitReversalTable = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = 0;
    for (unsigned bit = 0; bit < 8; ++bit)
      if (i & (1u << bit)) r |= 0x80u >> bit;
    t[i] = static_cast<uint8_t>(r);
  }
  return t;
}();
}  // namespace detail

// The byte with its eight bits in reverse order (fill order of fax and TIFF data).
inline void VXReverseBitsInByte(uint8_t& B) noexcept { B = detail::bitReversalTable[B]; }
VARNEXA_API void VXReverseBitsInDWord(uint32_t& D) noexcept;

// ---- Byte order -----------------------------------------------------------------

inline uint16_t VXSwapWord(uint16_t W) noexcept { return static_cast<uint16_t>((W >> 8) | (W << 8)); }
inline uint32_t VXSwapDWord(uint32_t D) noexcept {
  return (D >> 24) | ((D >> 8) & 0xFF00u) | ((D << 8) & 0xFF0000u) | (D << 24);
}
inline int64_t VXSwapInt64(int64_t V) noexcept {
  const uint64_t u = static_cast<uint64_t>(V);
  return static_cast<int64_t>((static_cast<uint64_t>(VXSwapDWord(static_cast<uint32_t>(u))) << 32) |
                              VXSwapDWord(static_cast<uint32_t>(u >> 32)));
}

// Swap Count consecutive elements in place; nothing when Count <= 0 or the
// pointer is null.
VARNEXA_API void VXSwapWordArray(uint16_t* Words, int32_t Count) noexcept;
VARNEXA_API void VXSwapDWordArray(uint32_t* DWords, int32_t Count) noexcept;

// ---- CIE L*a*b* and 16-bit RGB ----------------------------------------------

// sRGB to L*a*b* relative to the D65 white, without chromatic adaptation. L* is
// scaled by 2.55 and a*, b* are kept as signed bytes; all three are truncated,
// so the stored values lie up to one unit toward zero from the exact ones.
VARNEXA_API TCIELab VXRGBToCIELab(const TRGB& rgb) noexcept;
// The inverse: rounded to the nearest byte and clamped to the sRGB cube.
VARNEXA_API TRGB VXCIELabToRGB(const TCIELab& lab) noexcept;
// Each channel x 257, so 0 stays 0 and 255 becomes 65535.
VARNEXA_API TRGB48 VXRGBToRGB48(const TRGB& rgb) noexcept;

// Base raised to Exponent. Whole exponents (below 2^31 - 1 in size) multiply
// by repeated squaring, and 0 to any whole power other than 0 is 0, negative
// powers included. Other exponents go through 2^(Exponent * log2(Base)), which
// is NaN for a negative base. For exponents of 2^31 - 1 and beyond, base 0
// gives 0.
VARNEXA_API long double VXPower(double Base, double Exponent) noexcept;

}  // namespace varnexa
