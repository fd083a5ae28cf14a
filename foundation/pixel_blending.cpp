// Per-channel results are formed in 32-bit integers on the 0..255 samples;
// every formula already stays in 0..255, and storing through VXClampByte keeps
// it so should a rule change. Only Screen, Soft Light, the HSL operations,
// Dubois and Luminosity 2 use floating point.

#include "foundation/pixel_blending.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "foundation/colour_spaces.h"
#include "foundation/gray_level.h"
#include "foundation/pack_startup.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

using PixelRule = void (*)(const TRGB& s, TRGB& d, int32_t row);
using ChannelRule = int32_t (*)(int32_t s, int32_t d);

// Red, green, then blue, each from the same channel of source and destination.
template <ChannelRule Rule>
void perChannel(const TRGB& s, TRGB& d, int32_t /*row*/) {
  d.r = VXClampByte(Rule(s.r, d.r));
  d.g = VXClampByte(Rule(s.g, d.g));
  d.b = VXClampByte(Rule(s.b, d.b));
}

int32_t add(int32_t s, int32_t d) { return VXMin(255, d + s); }
int32_t sub(int32_t s, int32_t d) { return std::abs(d - s); }
// A black source channel divides by one: the destination channel stays.
int32_t divide(int32_t s, int32_t d) { return d / VXMax(s, 1); }
int32_t mul(int32_t s, int32_t d) { return (d * s) / 256; }
int32_t bitOr(int32_t s, int32_t d) { return d | s; }
int32_t bitAnd(int32_t s, int32_t d) { return d & s; }
int32_t bitXor(int32_t s, int32_t d) { return d ^ s; }
int32_t maxOf(int32_t s, int32_t d) { return VXMax(d, s); }
int32_t minOf(int32_t s, int32_t d) { return VXMin(d, s); }
int32_t average(int32_t s, int32_t d) { return (d + s) / 2; }
int32_t screen(int32_t s, int32_t d) {
  return static_cast<int32_t>(Trunc(255 - (255 - d) * (255 - s) / 255.0));
}
int32_t negation(int32_t s, int32_t d) { return 255 - std::abs(255 - s - d); }
int32_t exclusion(int32_t s, int32_t d) { return s + d - (s * d) / 128; }

// Overlay and Hard Light share the two halves and differ in which channel
// chooses between them.
int32_t multiplyOrScreen(int32_t s, int32_t d, bool dark) {
  return dark ? (s * d) / 128 : 255 - ((255 - s) * (255 - d)) / 128;
}
int32_t overlay(int32_t s, int32_t d) { return multiplyOrScreen(s, d, d < 128); }
int32_t hardLight(int32_t s, int32_t d) { return multiplyOrScreen(s, d, s < 128); }

int32_t softLight(int32_t s, int32_t d) {
  const double S = s / 255.0, D = d / 255.0;
  const double R = S < 0.5 ? (1 - 2 * S) * D * D + 2 * D * S : std::sqrt(D) * (2 * S - 1) + 2 * D * (1 - S);
  return static_cast<int32_t>(Trunc(R * 255));
}

int32_t xFader(int32_t s, int32_t d) {
  const int32_t m = (d * s) / 256;
  const int32_t k = ((255 - d) * (255 - s)) / 256;
  return ((255 - k - m) * d) / 256 + m;
}

// The dodge and burn family: each guards its divisor where it would be zero,
// with the limit the formula tends to there.
int32_t colorEdge(int32_t s, int32_t d) { return s == 255 ? 255 : VXMin(255, (d * 256) / (255 - s)); }
int32_t colorBurn(int32_t s, int32_t d) { return s == 0 ? 0 : VXMax(0, 255 - ((255 - d) * 256) / s); }
int32_t inverseColorDodge(int32_t s, int32_t d) { return colorEdge(d, s); }
int32_t inverseColorBurn(int32_t s, int32_t d) { return colorBurn(d, s); }
// With d + s >= 256 both channels are at least 1, so the divisors are not zero.
int32_t softDodge(int32_t s, int32_t d) {
  if (d + s < 256) return s == 255 ? 255 : VXMin(255, (d * 128) / (255 - s));
  return VXMax(0, 255 - ((255 - s) * 128) / d);
}
int32_t softBurn(int32_t s, int32_t d) { return softDodge(d, s); }
int32_t reflect(int32_t s, int32_t d) { return s == 255 ? 255 : VXMin(255, (d * d) / (255 - s)); }
int32_t glow(int32_t s, int32_t d) { return reflect(d, s); }
int32_t freeze(int32_t s, int32_t d) { return s == 0 ? 0 : VXMax(0, 255 - ((255 - d) * (255 - d)) / s); }
int32_t eat(int32_t s, int32_t d) { return freeze(d, s); }
int32_t subtractive(int32_t s, int32_t d) { return VXMax(0, d + s - 256); }
int32_t interpolation(int32_t s, int32_t d) {
  const std::array<int32_t, 256>& table = RaisedCosineTable();
  return VXMin(255, table[s] + table[d]);
}
int32_t stamp(int32_t s, int32_t d) { return d + 2 * s - 256; }

void normal(const TRGB& s, TRGB& d, int32_t /*row*/) { d = s; }
void redOnly(const TRGB& s, TRGB& d, int32_t /*row*/) { d.r = s.r; }
void greenOnly(const TRGB& s, TRGB& d, int32_t /*row*/) { d.g = s.g; }
void blueOnly(const TRGB& s, TRGB& d, int32_t /*row*/) { d.b = s.b; }

struct Hsl {
  double h = 0, s = 0, l = 0;
};
Hsl hslOf(const TRGB& c) {
  Hsl v;
  VXRGB2HSL(c, v.h, v.s, v.l);
  return v;
}
void hue(const TRGB& s, TRGB& d, int32_t /*row*/) {
  const Hsl a = hslOf(s), b = hslOf(d);
  d = VXHSL2RGB(a.h, b.s, b.l);
}
void saturation(const TRGB& s, TRGB& d, int32_t /*row*/) {
  const Hsl a = hslOf(s), b = hslOf(d);
  d = VXHSL2RGB(b.h, a.s, b.l);
}
void color(const TRGB& s, TRGB& d, int32_t /*row*/) {
  const Hsl a = hslOf(s), b = hslOf(d);
  d = VXHSL2RGB(a.h, a.s, b.l);
}
void luminosity(const TRGB& s, TRGB& d, int32_t /*row*/) {
  const Hsl a = hslOf(s), b = hslOf(d);
  d = VXHSL2RGB(b.h, b.s, a.l);
}

// Left eye (destination) into red, right eye (source) into green and blue.
// The grey weights are settings a user may change: levels saturate at the
// byte range rather than wrap round to a dark or light grey.
void stereoBW(const TRGB& s, TRGB& d, int32_t /*row*/) {
  const GrayWeights weights = GrayWeights::Current();
  const uint8_t left = weights.Byte(d), right = weights.Byte(s);
  d = VXMakeRGB(left, right, right);
}

uint8_t roundClamped(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(Round(v));
}
// Dubois's least-squares red-cyan matrices; all three results come from the
// pixels as they were before any is stored.
void stereoColorDubois(const TRGB& s, TRGB& d, int32_t /*row*/) {
  const double lr = d.r, lg = d.g, lb = d.b, rr = s.r, rg = s.g, rb = s.b;
  const double red =
      0.4561 * lr + 0.500484 * lg + 0.176381 * lb - 0.0434706 * rr - 0.0879388 * rg - 0.00155529 * rb;
  const double green =
      -0.0400822 * lr - 0.0378246 * lg - 0.0157589 * lb + 0.378476 * rr + 0.73364 * rg - 0.0184503 * rb;
  const double blue =
      -0.0152161 * lr - 0.0205971 * lg - 0.00546856 * lb - 0.0721527 * rr - 0.112961 * rg + 1.2264 * rb;
  d = VXMakeRGB(roundClamped(red), roundClamped(green), roundClamped(blue));
}

// Interlaced stereo: one eye per row. Row & 1 also holds for negative rows.
void stereoEven(const TRGB& s, TRGB& d, int32_t row) {
  if ((row & 1) == 0) d = s;
}
void stereoOdd(const TRGB& s, TRGB& d, int32_t row) {
  if ((row & 1) != 0) d = s;
}

void luminosity2(const TRGB& s, TRGB& d, int32_t /*row*/) {
  int32_t ys = 0, cbs = 0, crs = 0, yd = 0, cbd = 0, crd = 0;
  VXRGB2YCbCr(s, ys, cbs, crs);
  VXRGB2YCbCr(d, yd, cbd, crd);
  VXYCbCr2RGB(d, ys, cbd, crd);
}

// In TVXRenderOperation's declaration order; the static_assert below ties the
// table's length to the enumeration.
constexpr std::array<PixelRule, 44> kRules{
    normal,                    // vxlNormal
    perChannel<add>,           // vxlAdd
    perChannel<sub>,           // vxlSub
    perChannel<divide>,        // vxlDiv
    perChannel<mul>,           // vxlMul
    perChannel<bitOr>,         // vxlOR
    perChannel<bitAnd>,        // vxlAND
    perChannel<bitXor>,        // vxlXOR
    perChannel<maxOf>,         // vxlMAX
    perChannel<minOf>,         // vxlMIN
    perChannel<average>,       // vxlAverage
    perChannel<screen>,        // vxlScreen
    perChannel<negation>,      // vxlNegation
    perChannel<exclusion>,     // vxlExclusion
    perChannel<overlay>,       // vxlOverlay
    perChannel<hardLight>,     // vxlHardLight
    perChannel<softLight>,     // vxlSoftLight
    perChannel<xFader>,        // vxlXFader
    perChannel<colorEdge>,     // vxlColorEdge
    perChannel<colorBurn>,     // vxlColorBurn
    perChannel<inverseColorDodge>,  // vxlInverseColorDodge
    perChannel<inverseColorBurn>,   // vxlInverseColorBurn
    perChannel<softDodge>,     // vxlSoftDodge
    perChannel<softBurn>,      // vxlSoftBurn
    perChannel<reflect>,       // vxlReflect
    perChannel<glow>,          // vxlGlow
    perChannel<freeze>,        // vxlFreeze
    perChannel<eat>,           // vxlEat
    perChannel<subtractive>,   // vxlSubtractive
    perChannel<interpolation>, // vxlInterpolation
    perChannel<stamp>,         // vxlStamp
    redOnly,                   // vxlRed
    greenOnly,                 // vxlGreen
    blueOnly,                  // vxlBlue
    hue,                       // vxlHue
    saturation,                // vxlSaturation
    color,                     // vxlColor
    luminosity,                // vxlLuminosity
    stereoBW,                  // vxlStereoBW
    normal,                    // vxlStereoColor: the whole right image, as vxlNormal
    stereoColorDubois,         // vxlStereoColorDubois
    stereoEven,                // vxlStereoEven
    stereoOdd,                 // vxlStereoOdd
    luminosity2,               // vxlLuminosity2
};
static_assert(kRules.size() == size_t{vxlLuminosity2} + 1, "one rule per render operation");

}  // namespace

void VXBlendPixel(const TRGB* Source, TRGB* Dest, TVXRenderOperation Operation, int32_t Row) {
  const auto index = static_cast<size_t>(Operation);
  if (Source == nullptr || Dest == nullptr || index >= kRules.size()) return;
  kRules[index](*Source, *Dest, Row);
}

}  // namespace varnexa
