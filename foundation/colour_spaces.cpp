/*
 * Converts 8-bit RGB to and from HSL, HSV and YCbCr, and also draws random colours, formats HTML
 * colours and swaps font attributes. The forward hue conversions take the largest and smallest
 * channels and derive the hue from whichever channel is largest; the inverses rebuild the channels
 * from a ramp or from one of six sectors. Integer HSV exists on two scales, 0..99 and 0..255, so a
 * triple must go back through the inverse of its own family. Apart from the random draws, nothing
 * here depends on earlier calls.
 */
#include "foundation/colour_spaces.h"

#include <cstdio>
#include <limits>

#include "platform/gui/graphics.h"
#include "platform/rtl/random.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

// Rounded or truncated values are clamped as 64-bit integers, so a huge
// intermediate saturates instead of wrapping into the byte range.
uint8_t clampByte(int64_t v) noexcept {
  if (v < 0) return 0;
  if (v > 255) return 255;
  return static_cast<uint8_t>(v);
}

constexpr long double oneThird = 1.0L / 3.0L;
constexpr long double twoThirds = 2.0L / 3.0L;

// A single turn is enough for a hue in 0..1 shifted by a third: 1.2 becomes 0.2. An input further
// out stays outside the unit range, as 2.5 becomes 1.5.
long double wrapUnitOnce(long double h) noexcept {
  if (h < 0) return h + 1;
  if (h > 1) return h - 1;
  return h;
}

long double clampUnit(long double v) noexcept {
  if (v < 0) return 0;
  if (v > 1) return 1;
  return v;
}

// Scales a 0..99 HSV channel back to a byte.
uint8_t hsv99ToByte(int32_t c) noexcept { return clampByte(Round(static_cast<long double>(c) / 99.0L * 255.0L)); }

}  // namespace

TColor VXRandomColor(bool Light) {
  int32_t r = 0, g = 0, b = 0;
  if (Light) {
    // Separate statements fix the order of the draws; as arguments of one call they could be
    // evaluated in any order, and a seeded sequence would then give other colours. No draw exceeds
    // 254, so the unmasked packing cannot carry into the next channel.
    r = 105 + Random(150);
    g = 105 + Random(150);
    b = 105 + Random(150);
  } else {
    r = Random(255);
    g = Random(255);
    b = Random(255);
  }
  return VXMakeColor(r, g, b);
}

std::string VXColorToHTML(TColor Color) {
  const uint32_t v = static_cast<uint32_t>(Color);
  // Exactly seven characters and the terminating null. The masks below keep each channel to two
  // digits, so the text always fits.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", v & 0xFFu, (v >> 8) & 0xFFu, (v >> 16) & 0xFFu);
  return text;
}

int32_t VXOpacityToAlpha(double Opacity) noexcept {
  // Not clamped to 0..255; only kept inside the integer's range.
  const int64_t v = Round(Opacity * 255.0);
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// ---- HSL ---------------------------------------------------------------------

void VXRGB2HSL(const TRGB& rgb, double& H, double& S, double& L) noexcept {
  // The channels are held as doubles; what is computed from them is not.
  const long double R = rgb.r / 255.0;
  const long double G = rgb.g / 255.0;
  const long double B = rgb.b / 255.0;
  long double mx = R, mn = R;
  if (G > mx) mx = G;
  if (B > mx) mx = B;
  if (G < mn) mn = G;
  if (B < mn) mn = B;
  const long double l = (mx + mn) / 2;
  L = static_cast<double>(l);
  // A grey has no hue, and leaving here keeps the zero difference out of the divisions below.
  if (mx == mn) {
    S = 0;
    H = 0;
    return;
  }
  const long double d = mx - mn;
  S = static_cast<double>(l < 0.5L ? d / (mx + mn) : d / (2 - mx - mn));
  long double h = 0;
  // Exact comparison is sound because mx is a copy of one of the channels. The hue is counted in
  // sixths of a turn from red at 0, green at 2 and blue at 4. Magenta (255, 0, 255) takes the red
  // branch with -1, which becomes -1/6 and then wraps to 5/6.
  if (R == mx)
    h = (G - B) / d;
  else if (G == mx)
    h = 2 + (B - R) / d;
  else
    h = 4 + (R - G) / d;
  h /= 6;
  if (h < 0) h += 1;
  H = static_cast<double>(h);
}

// Over one turn the channel climbs from m1 to m2 in the first sixth, holds m2 up to one half,
// falls back by two thirds and then rests at m1.
long double VXHueToRGBComponent(long double m1, long double m2, long double h) noexcept {
  h = wrapUnitOnce(h);
  if (6 * h < 1) return m1 + (m2 - m1) * 6 * h;
  if (2 * h < 1) return m2;
  if (3 * h < 2) return m1 + (m2 - m1) * (twoThirds - h) * 6;
  return m1;
}

TRGB VXHSL2RGB(double H, double S, double L) noexcept {
  const long double h = wrapUnitOnce(H);
  const long double s = clampUnit(S);
  const long double l = clampUnit(L);
  long double r = l, g = l, b = l;
  if (s != 0) {
    // m2 is the highest channel and m1 the lowest, with l as their mean. For H = 0, S = 1, L = 0.5
    // they are 1 and 0: red, read a third of a turn ahead, gets 1, while green and blue get 0.
    const long double m2 = l <= 0.5L ? l * (1 + s) : l + s - l * s;
    const long double m1 = 2 * l - m2;
    r = VXHueToRGBComponent(m1, m2, h + oneThird);
    g = VXHueToRGBComponent(m1, m2, h);
    b = VXHueToRGBComponent(m1, m2, h - oneThird);
  }
  return VXMakeRGB(clampByte(Round(r * 255)), clampByte(Round(g * 255)), clampByte(Round(b * 255)));
}

// ---- HSV on the 0..99 scale --------------------------------------------------

void VXRGB2HSV(const TRGB& rgb, int32_t& H, int32_t& S, int32_t& V) noexcept {
  // Rounding to 0..99 before the hue is computed loses detail, so a round trip is not exact: grey
  // 128 becomes V = 50 and returns as 129.
  const auto to99 = [](uint8_t c) {
    return static_cast<int32_t>(Round(static_cast<long double>(c) / 255.0L * 99.0L));
  };
  const int32_t r = to99(rgb.r), g = to99(rgb.g), b = to99(rgb.b);
  int32_t mn = 0, mx = 0;
  VXMinMax3(r, g, b, mn, mx);
  V = mx;
  const int32_t d = mx - mn;
  S = mx == 0 ? 0 : (d * 99) / mx;
  // S is 0 only when d is 0, since d * 99 / mx is at least 1 otherwise. This test therefore also
  // guards the divisions by d.
  if (S == 0) {
    H = 0;
    return;
  }
  int32_t h = 0;
  if (r == mx)
    h = ((g - b) * 60) / d;
  else if (g == mx)
    h = ((b - r) * 60) / d + 120;
  else
    h = ((r - g) * 60) / d + 240;
  if (h < 0) h += 360;
  H = h;
}

void VXHSV2RGB(TRGB& rgb, int32_t H, int32_t S, int32_t V) noexcept {
  if (H < 0)
    H += 360;
  else if (H > 359)
    H -= 360;
  S = VXClamp(S, 0, 99);
  V = VXClamp(V, 0, 99);
  int32_t r = V, g = V, b = V;
  if (S != 0) {
    const int32_t h = H == 360 ? 0 : H;
    const int32_t i = h / 60;
    const int32_t f = h % 60;
    const int32_t p = V - (V * S) / 99;
    // The divisor 5940 is 99 * 60, so saturation and sector offset are divided out in one
    // truncation. H = 30 with S = V = 99 gives p = 0 and t = 99 - 49 = 50, hence RGB (255, 129,
    // 0).
    const int32_t q = V - (V * S * f) / 5940;
    const int32_t t = V - (V * S * (60 - f)) / 5940;
    switch (i) {
      case 0: r = V; g = t; b = p; break;
      case 1: r = q; g = V; b = p; break;
      case 2: r = p; g = V; b = t; break;
      case 3: r = p; g = q; b = V; break;
      case 4: r = t; g = p; b = V; break;
      case 5: r = V; g = p; b = q; break;
      default: return;  // hue more than one turn out of range
    }
  }
  rgb = VXMakeRGB(hsv99ToByte(r), hsv99ToByte(g), hsv99ToByte(b));
}

// ---- HSV on the byte scale ---------------------------------------------------

void VXRGBToHSVWord(uint8_t r, uint8_t g, uint8_t b, uint16_t& H, uint16_t& S, uint16_t& V) noexcept {
  int32_t mn = 0;
  uint16_t mx = 0;
  VXMinMax3Byte(r, g, b, mn, mx);
  const int32_t v = mx;
  const int32_t d = v - mn;
  // Truncation makes the round trip approximate here too: (200, 100, 100) gives S = 127, from
  // which the inverse computes 101 for the two lower channels.
  const int32_t s = v == 0 ? 0 : (d * 255) / v;
  V = mx;
  S = static_cast<uint16_t>(s);
  if (s == 0) {
    H = 0;
    return;
  }
  int32_t h = 0;
  if (r == v)
    h = ((g - b) * 60) / d;
  else if (g == v)
    h = ((b - r) * 60) / d + 120;
  else
    h = ((r - g) * 60) / d + 240;
  if (h < 0) h += 360;
  H = static_cast<uint16_t>(h);
}

void VXHSVWordToRGB(uint16_t H, uint16_t S, uint16_t V, uint8_t& r, uint8_t& g, uint8_t& b) noexcept {
  // Tested before the hue, so a grey is written whatever H holds.
  if (S == 0) {
    r = g = b = static_cast<uint8_t>(V);
    return;
  }
  // 64-bit products: V*S*f overflows 32 bits for word inputs above the byte range.
  const int64_t h = H == 360 ? 0 : H;
  const int64_t i = h / 60;
  const int64_t f = h % 60;
  const int64_t v = V, s = S;
  const int64_t p = v - (v * s) / 255;
  const int64_t q = v - (v * s * f) / 15300;
  const int64_t t = v - (v * s * (60 - f)) / 15300;
  int64_t rr = 0, gg = 0, bb = 0;
  switch (i) {
    case 0: rr = v; gg = t; bb = p; break;
    case 1: rr = q; gg = v; bb = p; break;
    case 2: rr = p; gg = v; bb = t; break;
    case 3: rr = p; gg = q; bb = v; break;
    case 4: rr = t; gg = p; bb = v; break;
    case 5: rr = v; gg = p; bb = q; break;
    default: return;
  }
  r = static_cast<uint8_t>(rr);
  g = static_cast<uint8_t>(gg);
  b = static_cast<uint8_t>(bb);
}

// ---- YCbCr -------------------------------------------------------------------

void VXRGB2YCbCr(const TRGB& rgb, int32_t& Y, int32_t& Cb, int32_t& Cr) noexcept {
  const long double R = rgb.r, G = rgb.g, B = rgb.b;
  Y = clampByte(Trunc(0.299L * R + 0.587L * G + 0.114L * B));
  // The chroma weights sum to 0, which centres greys on 128. Pure blue reaches 255.5 and is cut to
  // 255.
  Cb = clampByte(Trunc(-0.16874L * R - 0.33126L * G + 0.5L * B + 128));
  Cr = clampByte(Trunc(0.5L * R - 0.41869L * G - 0.08131L * B + 128));
}

void VXYCbCr2RGB(TRGB& rgb, int32_t Y, int32_t Cb, int32_t Cr) noexcept {
  const long double y = Y;
  // Inputs are not clamped, only the results: Y = 255 with Cr = 255 puts red near 433, which is
  // stored as 255.
  const long double cb = static_cast<long double>(Cb) - 128;
  const long double cr = static_cast<long double>(Cr) - 128;
  rgb = VXMakeRGB(clampByte(Trunc(y + 1.402L * cr)), clampByte(Trunc(y - 0.34414L * cb - 0.71414L * cr)),
                  clampByte(Trunc(y + 1.772L * cb)));
}

TRGB VXYCbCrToRGBVideo(int32_t Y, int32_t Cb, int32_t Cr) noexcept {
  // Black sits at 16, and the factor 1.164 stretches the 219 steps up to 235 to about 254.9, which
  // rounds to 255. A lower Y goes negative and is clamped.
  const long double y = static_cast<long double>(Y) - 16;
  const long double cb = static_cast<long double>(Cb) - 128;
  const long double cr = static_cast<long double>(Cr) - 128;
  return VXMakeRGB(clampByte(Round(1.164L * y + 1.596L * cr)),
                   clampByte(Round(1.164L * y - 0.813L * cr - 0.391L * cb)),
                   clampByte(Round(1.164L * y + 2.018L * cb)));
}

void VXSwap(TFont& a, TFont& b) {
  const auto charset = a.Charset();
  const auto color = a.Color();
  const auto height = a.Height();
  // Held as a string of its own, so it survives the change of a's name below.
  const std::string name = a.Name();
  const auto style = a.Style();
  a.SetCharset(b.Charset());
  a.SetColor(b.Color());
  a.SetHeight(b.Height());
  a.SetName(b.Name());
  a.SetStyle(b.Style());
  b.SetCharset(charset);
  b.SetColor(color);
  b.SetHeight(height);
  b.SetName(name);
  b.SetStyle(style);
}

}  // namespace varnexa
