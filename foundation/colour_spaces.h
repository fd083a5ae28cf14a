#pragma once
// Colour records, platform colour values, the integer and floating-point
// minimum/maximum/clamp/swap helpers of the pixel loops, and conversions
// between RGB and HSL, HSV and YCbCr.
//
// Byte orders: TRGB and TRGBA are blue first, TRGB48 red first, and a TColor
// keeps red in its low byte. Routines that round use Round (halves to even);
// routines that truncate cut toward zero. Intermediate floating-point values
// are long double so that results on the edge of an integer land where stored
// images expect them.

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "foundation/pixel_records.h"
#include "platform/gui/colors.h"
#include "platform/rtl/export.h"

namespace varnexa {
class TFont;
}

namespace varnexa {

// ---- Records and platform colours -------------------------------------------

inline TRGB VXMakeRGB(uint8_t r, uint8_t g, uint8_t b) noexcept { return TRGB{b, g, r}; }
inline TRGB48 VXMakeRGB48(uint16_t r, uint16_t g, uint16_t b) noexcept { return TRGB48{r, g, b}; }
inline TRGBA VXMakeRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a) noexcept { return TRGBA{b, g, r, a}; }

// r + g*256 + b*65536. The channels are not masked: a value above 255 carries
// into the next channel, as callers composing packed values expect.
inline TColor VXMakeColor(int32_t r, int32_t g, int32_t b) noexcept {
  return static_cast<TColor>(static_cast<uint32_t>(r) + static_cast<uint32_t>(g) * 256u +
                             static_cast<uint32_t>(b) * 65536u);
}

// The TRGB as a platform colour (red into the low byte), high byte 0.
inline TColor VXSwapRedBlue(const TRGB& c) noexcept {
  return static_cast<TColor>(c.r | (c.g << 8) | (c.b << 16));
}

// System colours (negative values) resolved through the platform palette; any
// other value is returned unchanged.
inline TColor VXResolveColor(TColor Color) noexcept { return ColorToRGB(Color); }

inline TRGB VXColorToRGB(TColor Color) noexcept {
  const uint32_t v = static_cast<uint32_t>(VXResolveColor(Color));
  return TRGB{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// As VXColorToRGB, packed in TRGBA order (blue in the low byte); the top byte is
// the top byte of the resolved colour value.
inline uint32_t VXColorToRGBValue(TColor Color) noexcept {
  const uint32_t v = static_cast<uint32_t>(VXResolveColor(Color));
  return ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu) | (v & 0xFF000000u);
}

inline bool VXSameRGB(const TRGB& a, const TRGB& b) noexcept { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Per channel (a + b) div 2.
inline TRGB VXAverageRGB(const TRGB& a, const TRGB& b) noexcept {
  return TRGB{static_cast<uint8_t>((a.b + b.b) / 2), static_cast<uint8_t>((a.g + b.g) / 2),
              static_cast<uint8_t>((a.r + b.r) / 2)};
}

// Both resolved, averaged per channel; the result has high byte 0.
inline TColor VXAverageColor(TColor a, TColor b) noexcept {
  return VXSwapRedBlue(VXAverageRGB(VXColorToRGB(a), VXColorToRGB(b)));
}

// Three draws of the run-time generator, red then green then blue: each
// 105..254 when Light, else 0..254.
VARNEXA_API TColor VXRandomColor(bool Light);

// "#RRGGBB" in upper case from the colour's three low bytes; system colours are
// not resolved.
VARNEXA_API std::string VXColorToHTML(TColor Color);

// Round(Opacity * 255), not clamped.
VARNEXA_API int32_t VXOpacityToAlpha(double Opacity) noexcept;

// ---- Minimum, maximum, clamp and swap ---------------------------------------

inline int32_t VXMin(int32_t a, int32_t b) noexcept { return a <= b ? a : b; }
inline int32_t VXMax(int32_t a, int32_t b) noexcept { return b <= a ? a : b; }
inline uint32_t VXUMax(uint32_t a, uint32_t b) noexcept { return b < a ? a : b; }
inline int64_t VXMin64(int64_t a, int64_t b) noexcept { return a < b ? a : b; }
inline int64_t VXMax64(int64_t a, int64_t b) noexcept { return a > b ? a : b; }
inline uint64_t VXMinUInt64(uint64_t a, uint64_t b) noexcept { return a < b ? a : b; }

// The first argument wins when either is NaN, so VXDMin(NaN, 1) is NaN and
// VXDMin(1, NaN) is 1.
inline double VXDMin(double a, double b) noexcept { return b <= a ? b : a; }
inline double VXDMax(double a, double b) noexcept { return b >= a ? b : a; }

// The lower bound is tested first: with lo > hi every value gives lo or hi.
inline int32_t VXClamp(int32_t value, int32_t lo, int32_t hi) noexcept {
  if (value <= lo) return lo;
  if (value >= hi) return hi;
  return value;
}

inline double VXDClamp(double value, double lo, double hi) noexcept {
  if (value < lo) return lo;
  if (value > hi) return hi;
  return value;
}

inline uint8_t VXClampByte(int32_t value) noexcept {
  if (value < 0) return 0;
  if (value > 255) return 255;
  return static_cast<uint8_t>(value);
}

inline uint16_t VXClampWord(int32_t value) noexcept {
  if (value < 0) return 0;
  if (value > 65535) return 65535;
  return static_cast<uint16_t>(value);
}

inline void VXMinMax3(int32_t a, int32_t b, int32_t c, int32_t& Min, int32_t& Max) noexcept {
  Min = a;
  Max = a;
  if (b < Min) Min = b;
  if (b > Max) Max = b;
  if (c < Min) Min = c;
  if (c > Max) Max = c;
}

inline void VXMinMax3Byte(uint8_t a, uint8_t b, uint8_t c, int32_t& Min, uint16_t& Max) noexcept {
  int32_t lo = 0, hi = 0;
  VXMinMax3(a, b, c, lo, hi);
  Min = lo;
  Max = static_cast<uint16_t>(hi);
}

// Puts the corners of a rectangle in order: x1 <= x2 and y1 <= y2.
inline void VXOrderCorners(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) noexcept {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
}

// Exchanges two values of any plain type (bytes, integers, points,
// rectangles, records).
template <typename T>
  requires(std::is_trivially_copyable_v<T> && !std::is_const_v<T>)
inline void VXSwap(T& a, T& b) noexcept {
  const T t = a;
  a = b;
  b = t;
}

// Strings and pixel arrays exchange their buffers, not their contents.
inline void VXSwap(std::string& a, std::string& b) noexcept { a.swap(b); }
inline void VXSwap(TVXArrayOfTRGB& a, TVXArrayOfTRGB& b) noexcept { a.swap(b); }
// Fonts exchange their attributes (character set, colour, height, name and
// style); the font objects stay where they are.
VARNEXA_API void VXSwap(TFont& a, TFont& b);

// ---- Colour spaces -----------------------------------------------------------

// Hue, saturation and lightness, each 0..1. Red wins a tie for the largest
// channel over green and blue, green over blue.
VARNEXA_API void VXRGB2HSL(const TRGB& rgb, double& H, double& S, double& L) noexcept;
// The hue is wrapped once into 0..1 (-0.25 becomes 0.75, 1.5 becomes 0.5);
// saturation and lightness are clamped to 0..1.
VARNEXA_API TRGB VXHSL2RGB(double H, double S, double L) noexcept;
// One channel of HSL to RGB: the hue h is wrapped once, then mapped onto the
// m1..m2 ramp.
VARNEXA_API long double VXHueToRGBComponent(long double m1, long double m2, long double h) noexcept;

// Integer HSV: hue 0..359, saturation and value 0..99.
VARNEXA_API void VXRGB2HSV(const TRGB& rgb, int32_t& H, int32_t& S, int32_t& V) noexcept;
// The hue is wrapped once (-1 becomes 359, 720 becomes 360 and then 0);
// saturation and value are clamped to 0..99. A hue that lands in no sector
// after that (below -419 or above 719) leaves rgb untouched.
VARNEXA_API void VXHSV2RGB(TRGB& rgb, int32_t H, int32_t S, int32_t V) noexcept;

// Integer HSV on the byte scale: hue 0..359, saturation and value 0..255. A
// separate family from the 0..99 one, with its own divisors.
VARNEXA_API void VXRGBToHSVWord(uint8_t r, uint8_t g, uint8_t b, uint16_t& H, uint16_t& S, uint16_t& V) noexcept;
// The hue is not wrapped: callers pass 0..360. A hue of 361 and above (with S
// not 0) leaves r, g and b untouched. Each channel is stored as a byte without
// scaling, which is exact for S and V in 0..255.
VARNEXA_API void VXHSVWordToRGB(uint16_t H, uint16_t S, uint16_t V, uint8_t& r, uint8_t& g, uint8_t& b) noexcept;

// Full-range YCbCr with the JFIF coefficients; both directions truncate.
VARNEXA_API void VXRGB2YCbCr(const TRGB& rgb, int32_t& Y, int32_t& Cb, int32_t& Cr) noexcept;
VARNEXA_API void VXYCbCr2RGB(TRGB& rgb, int32_t Y, int32_t Cb, int32_t Cr) noexcept;
// Video-range YCbCr (Y 16..235); rounds.
VARNEXA_API TRGB VXYCbCrToRGBVideo(int32_t Y, int32_t Cb, int32_t Cr) noexcept;

}  // namespace varnexa
