// Per-pixel colour adjustments. Whatever maps a level independently of the
// other channels goes through 256-entry tables built once per call; the
// pixel loops read rows through the bitmap and do table look-ups.

#include "processing/colour_adjust.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"
#include "platform/rtl/rtl_math.h"
#include "processing/black_body_p.h"
#include "processing/pixel_area_p.h"

namespace varnexa {

namespace {

using detail::clampByte64;
using detail::PixelArea;
using detail::RowProgress;
using LevelTable = std::array<uint8_t, 256>;

// Runs Pixel(blue, green, red) over the area of a vx24RGB or vx32RGB bitmap
// (Step bytes a pixel), reporting progress R.
template <typename PixelFn>
void forEachRGB(TVXBitmap* Bitmap, const PixelArea& Area, int32_t Step, const RowProgress& Progress,
                PixelFn&& Pixel) {
  for (int32_t y = Area.y1; y <= Area.y2; ++y) {
    auto* p = detail::rowAt(Bitmap, y, int64_t{Area.x1} * Step);
    if (p == nullptr) continue;
    for (int32_t x = Area.x1; x <= Area.x2; ++x, p += Step) Pixel(p[0], p[1], p[2]);
    Progress.rectangleRow(Area, y);
  }
}

// The same over every pixel of a vx24RGB bitmap, reporting progress W.
template <typename PixelFn>
void forEachRGBWhole(TVXBitmap* Bitmap, const RowProgress& Progress, PixelFn&& Pixel) {
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  for (int32_t y = 0; y < height; ++y) {
    auto* p = detail::rowAt(Bitmap, y);
    if (p == nullptr) continue;
    for (int32_t x = 0; x < width; ++x, p += 3) Pixel(p[0], p[1], p[2]);
    Progress.wholeRow(y, height);
  }
}

bool isWholeRGB24(TVXBitmap* Bitmap) {
  return Bitmap != nullptr && !Bitmap->IsEmpty() && Bitmap->PixelFormat() == vx24RGB;
}

void applyTables(TVXBitmap* Bitmap, const PixelArea& Area, int32_t Step, const LevelTable& Red,
                 const LevelTable& Green, const LevelTable& Blue, const RowProgress& Progress) {
  forEachRGB(Bitmap, Area, Step, Progress, [&](uint8_t& b, uint8_t& g, uint8_t& r) {
    b = Blue[b];
    g = Green[g];
    r = Red[r];
  });
}

// ---- HSL --------------------------------------------------------------------------

// The HSL round trip of VXRGB2HSL and VXHSL2RGB, giving exactly their
// results faster. What depends on the largest and smallest channel alone
// (lightness, saturation, the ends m1 and m2 of the hue ramp and the bytes
// of those ends) is worked out once per pair of them with the routines'
// extended-precision operations in their order; a pixel then needs its hue
// and the one channel on a ramp. Those are formed in double precision, which
// decides the byte unless the value lies by a rounding tie or the hue by a
// bend of the ramp: whole-percent shifts put many channels exactly on ties
// that only the routines' extended precision settles, so such a pixel is
// redone with their operations.
class HSLShifter {
public:
  HSLShifter(double HueShift, double SatShift, double LumShift) : fHue(HueShift) {
    for (int32_t i = 0; i < 256; ++i) fUnit[i] = i / 255.0;
    for (int32_t mx = 0; mx < 256; ++mx)
      for (int32_t mn = 0; mn <= mx; ++mn) {
        Ends& e = fEnds[mx * 256 + mn];
        // As VXRGB2HSL: each channel is a double over 255, the rest extended.
        const long double hi = mx / 255.0, lo = mn / 255.0;
        const long double l = (hi + lo) / 2;
        double S = 0;
        if (hi != lo) {
          const long double d = hi - lo;
          S = static_cast<double>(l < 0.5L ? d / (hi + lo) : d / (2 - hi - lo));
        }
        // A gray pixel keeps saturation 0 unless the hue moves.
        const double satShift = (mx == mn && HueShift == 0) ? 0.0 : SatShift;
        const long double s = clampUnit(S + satShift);
        const long double lum = clampUnit(static_cast<double>(l) + LumShift);
        e.gray = s == 0;
        e.m2 = lum <= 0.5L ? lum * (1 + s) : lum + s - lum * s;
        e.m1 = 2 * lum - e.m2;
        e.m1d = static_cast<double>(e.m1);
        e.m2d = static_cast<double>(e.m2);
        e.byteGray = toByte(lum);
        e.byte1 = toByte(e.m1);
        e.byte2 = toByte(e.m2);
      }
  }

  void shift(uint8_t& b, uint8_t& g, uint8_t& r) const noexcept {
    int32_t mx = r, mn = r;
    if (g > mx) mx = g;
    if (b > mx) mx = b;
    if (g < mn) mn = g;
    if (b < mn) mn = b;
    const Ends& e = fEnds[mx * 256 + mn];
    if (e.gray) {
      r = g = b = e.byteGray;
      return;
    }
    // The hue and the ramp in double precision first: apart from the
    // extended ones by far less than 1e-9, so only a ramp value within 1e-7
    // of a rounding tie, or a hue as near a bend of the ramp, needs them.
    double h = 0;
    if (mx != mn) {
      const double R = fUnit[r], G = fUnit[g], B = fUnit[b];
      const double d = fUnit[mx] - fUnit[mn];
      if (r == mx)
        h = (G - B) / d;
      else if (g == mx)
        h = 2 + (B - R) / d;
      else
        h = 4 + (R - G) / d;
      h /= 6;
      if (h < 0) h += 1;
    }
    h += fHue;
    h = h < 0 ? h + 1 : (h > 1 ? h - 1 : h);
    uint8_t outR = 0, outG = 0, outB = 0;
    if (!fastChannel(e, h + 1.0 / 3.0, outR) || !fastChannel(e, h, outG) || !fastChannel(e, h - 1.0 / 3.0, outB)) {
      shiftExact(e, mx, mn, b, g, r);
      return;
    }
    r = outR;
    g = outG;
    b = outB;
  }

private:
  struct Ends {
    long double m1, m2;
    double m1d, m2d;
    uint8_t byte1, byte2, byteGray;
    bool gray;
  };

  // The pixel as the extended-precision routines work it out.
  void shiftExact(const Ends& e, int32_t mx, int32_t mn, uint8_t& b, uint8_t& g, uint8_t& r) const noexcept {
    double H = 0;
    if (mx != mn) {
      const long double R = fUnit[r], G = fUnit[g], B = fUnit[b];
      const long double hi = fUnit[mx], lo = fUnit[mn];
      const long double d = hi - lo;
      long double h = 0;
      if (R == hi)
        h = (G - B) / d;
      else if (G == hi)
        h = 2 + (B - R) / d;
      else
        h = 4 + (R - G) / d;
      h /= 6;
      if (h < 0) h += 1;
      H = static_cast<double>(h);
    }
    const long double h = wrapOnce(H + fHue);
    r = channel(e, h + kOneThird);
    g = channel(e, h);
    b = channel(e, h - kOneThird);
  }

  // False when h lies within 1e-9 of a bend of the ramp or the ramp's value
  // within 1e-7 of a rounding tie.
  static bool fastChannel(const Ends& e, double h, uint8_t& Out) noexcept {
    h = h < 0 ? h + 1 : (h > 1 ? h - 1 : h);
    constexpr double kNear = 1e-9;
    const double h6 = 6 * h;
    double v = 0;
    if (h6 < 1 - kNear) {
      v = (e.m1d + (e.m2d - e.m1d) * h6) * 255;
    } else if (h6 < 1 + kNear) {
      return false;
    } else if (h6 < 3 - kNear) {
      Out = e.byte2;
      return true;
    } else if (h6 < 3 + kNear) {
      return false;
    } else if (h6 < 4 - kNear) {
      v = (e.m1d + (e.m2d - e.m1d) * (4 - h6)) * 255;
    } else if (h6 < 4 + kNear) {
      return false;
    } else {
      Out = e.byte1;
      return true;
    }
    const auto nearest = static_cast<int32_t>(v + 0.5);
    const double off = v - nearest;
    if (off < -0.5 + 1e-7 || off > 0.5 - 1e-7) return false;
    Out = static_cast<uint8_t>(nearest < 0 ? 0 : (nearest > 255 ? 255 : nearest));
    return true;
  }
  static constexpr long double kOneThird = 1.0L / 3.0L;
  static constexpr long double kTwoThirds = 2.0L / 3.0L;

  static long double wrapOnce(long double h) noexcept { return h < 0 ? h + 1 : (h > 1 ? h - 1 : h); }
  static long double clampUnit(long double v) noexcept { return v < 0 ? 0 : (v > 1 ? 1 : v); }
  // Round(v x 255) held to a byte. v lies in 0..1, so adding 2^63 rounds
  // v x 255 to the nearest integer, halves to even, as Round does, and
  // leaves that integer in the low bits of the 64-bit significand, read
  // from there without a change of the rounding mode.
  static uint8_t toByte(long double v) noexcept {
    static_assert(std::numeric_limits<long double>::digits == 64, "the x87 extended format");
    const long double scaled = v * 255 + 0x1p63L;
    uint64_t significand = 0;
    std::memcpy(&significand, &scaled, sizeof significand);
    const uint64_t k = significand - (uint64_t{1} << 63);
    return static_cast<uint8_t>(k > 255 ? 255 : k);
  }
  static uint8_t channel(const Ends& e, long double h) noexcept {
    h = wrapOnce(h);
    if (6 * h < 1) return toByte(e.m1 + (e.m2 - e.m1) * 6 * h);
    if (2 * h < 1) return e.byte2;
    if (3 * h < 2) return toByte(e.m1 + (e.m2 - e.m1) * (kTwoThirds - h) * 6);
    return e.byte1;
  }

  double fHue;
  // i / 255 as VXRGB2HSL forms it, a double.
  double fUnit[256];
  Ends fEnds[256 * 256];
};

// ---- intensity ramp ---------------------------------------------------------------

struct IntensityRamp {
  std::array<int32_t, 256> level;
  std::array<int32_t, 256> offset;
};

// False when the limits and change leave every level as it is.
bool buildIntensityRamp(int32_t LoLimit, int32_t HiLimit, int32_t Change, IntensityRamp& Ramp) {
  LoLimit = VXClamp(LoLimit, 0, 255);
  HiLimit = VXClamp(HiLimit, 0, 255);
  if (LoLimit == 255 || HiLimit == 0 || LoLimit >= HiLimit || Change == 0 || HiLimit - LoLimit <= 1) return false;
  const auto mid = static_cast<int32_t>(Trunc((HiLimit - LoLimit) / 2.0 + LoLimit));
  const double step = static_cast<double>(Change) / (mid - LoLimit);
  for (int32_t i = 0; i < 256; ++i) {
    Ramp.level[i] = i;
    Ramp.offset[i] = 0;
  }
  double acc = 0;
  // The first level already takes one step and the middle one Change + step.
  for (int32_t i = LoLimit; i <= HiLimit; ++i) {
    acc += i <= mid ? step : -step;
    Ramp.level[i] = static_cast<int32_t>(Trunc(i + acc));
    Ramp.offset[i] = static_cast<int32_t>(Trunc(acc));
  }
  for (int32_t& v : Ramp.level) {
    if (Change < 0 && v < 0) v = 0;
    if (Change > 0 && v > 255) v = 255;
  }
  return true;
}

}  // namespace

void VXHSLVar(TVXBitmap* Bitmap, int32_t oHue, int32_t oSat, int32_t oLum, int32_t x1, int32_t y1, int32_t x2,
              int32_t y2, const TVXProgressEvent& OnProgress, TObject* Sender) {
  PixelArea area;
  if (!detail::clipArea(Bitmap, x1, y1, x2, y2, area)) return;
  const int32_t step = detail::rgbStep(Bitmap);
  if (step == 0) return;
  const double hueShift = oHue / 360.0;
  const double satShift = oSat / 100.0;
  const double lumShift = oLum / 100.0;
  // The table of channel pairs pays for itself from about as many pixels.
  if (int64_t{area.rows()} * area.columns() >= 65536) {
    const auto shifter = std::make_unique<HSLShifter>(hueShift, satShift, lumShift);
    forEachRGB(Bitmap, area, step, RowProgress(OnProgress, Sender),
               [&](uint8_t& b, uint8_t& g, uint8_t& r) { shifter->shift(b, g, r); });
    return;
  }
  forEachRGB(Bitmap, area, step, RowProgress(OnProgress, Sender), [&](uint8_t& b, uint8_t& g, uint8_t& r) {
    const TRGB c{b, g, r};
    const double sat = (r == g && g == b && hueShift == 0) ? 0.0 : satShift;
    double H = 0, S = 0, L = 0;
    VXRGB2HSL(c, H, S, L);
    const TRGB out = VXHSL2RGB(H + hueShift, S + sat, L + lumShift);
    b = out.b;
    g = out.g;
    r = out.r;
  });
}

void VXHSVVar(TVXBitmap* Bitmap, int32_t oHue, int32_t oSat, int32_t oVal, int32_t x1, int32_t y1, int32_t x2,
              int32_t y2, const TVXProgressEvent& OnProgress, TObject* Sender) {
  PixelArea area;
  if (!detail::clipArea(Bitmap, x1, y1, x2, y2, area)) return;
  const int32_t step = detail::rgbStep(Bitmap);
  if (step == 0) return;
  forEachRGB(Bitmap, area, step, RowProgress(OnProgress, Sender), [&](uint8_t& b, uint8_t& g, uint8_t& r) {
    TRGB c{b, g, r};
    int32_t h = 0, s = 0, v = 0;
    VXRGB2HSV(c, h, s, v);
    const int32_t sat = (r == g && g == b && oHue == 0) ? 0 : oSat;
    VXHSV2RGB(c, h + oHue, s + sat, v + oVal);
    b = c.b;
    g = c.g;
    r = c.r;
  });
}

void VXIntensityRGBAll(TVXBitmap* Bitmap, int32_t r, int32_t g, int32_t b, int32_t x1, int32_t y1, int32_t x2,
                       int32_t y2, const TVXProgressEvent& OnProgress, TObject* Sender) {
  PixelArea area;
  if (!detail::clipArea(Bitmap, x1, y1, x2, y2, area)) return;
  const int32_t step = detail::rgbStep(Bitmap);
  if (step == 0) return;
  LevelTable red{}, green{}, blue{};
  for (int32_t i = 0; i < 256; ++i) {
    red[i] = clampByte64(int64_t{i} + r);
    green[i] = clampByte64(int64_t{i} + g);
    blue[i] = clampByte64(int64_t{i} + b);
  }
  applyTables(Bitmap, area, step, red, green, blue, RowProgress(OnProgress, Sender));
}

void VXContrast(TVXBitmap* Bitmap, double vv, int32_t meanRed, int32_t meanGreen, int32_t meanBlue, int32_t x1,
                int32_t y1, int32_t x2, int32_t y2, const TVXProgressEvent& OnProgress, TObject* Sender) {
  PixelArea area;
  if (!detail::clipArea(Bitmap, x1, y1, x2, y2, area)) return;
  const int32_t step = detail::rgbStep(Bitmap);
  if (step == 0) return;
  const double f = vv >= 0 ? 1 + vv / 10 : 1 - std::sqrt(-vv) / 10;
  const auto table = [f](int32_t mean) {
    LevelTable t{};
    for (int32_t i = 0; i < 256; ++i) t[i] = clampByte64(Round(mean + (i - mean) * f));
    return t;
  };
  applyTables(Bitmap, area, step, table(meanRed), table(meanGreen), table(meanBlue), RowProgress(OnProgress, Sender));
}

void VXContrast2(TVXBitmap* Bitmap, TObject* Sender, float Amount, const TVXProgressEvent& OnProgress) {
  if (!isWholeRGB24(Bitmap)) return;
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  std::array<int64_t, 256> count{};
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* p = detail::rowAt(Bitmap, y);
    if (p == nullptr) continue;
    for (int32_t x = 0; x < width; ++x, p += 3) {
      uint8_t v = p[0];
      if (p[1] > v) v = p[1];
      if (p[2] > v) v = p[2];
      ++count[v];
    }
  }
  // Weights and their running sums in single precision, in level order.
  std::array<float, 256> cumulative{};
  float sum = 0;
  for (int32_t v = 0; v < 256; ++v) {
    // Power(0, Amount) with a negative Amount would give an empty level an
    // infinite weight and every pixel a meaningless level: empty levels then
    // weigh nothing.
    const float w = (count[v] == 0 && Amount < 0) ? 0.0f : std::pow(static_cast<float>(count[v]), Amount);
    sum += w;
    cumulative[v] = sum;
  }
  std::array<uint8_t, 256> mapped{};
  for (int32_t v = 0; v < 256; ++v) {
    const double level = sum > 0 ? 255.0 / sum * cumulative[v] : v;
    mapped[v] = clampByte64(std::isfinite(level) ? Trunc(level) : v);
  }
  forEachRGBWhole(Bitmap, RowProgress(OnProgress, Sender), [&](uint8_t& b, uint8_t& g, uint8_t& r) {
    uint16_t h = 0, s = 0, v = 0;
    VXRGBToHSVWord(r, g, b, h, s, v);
    VXHSVWordToRGB(h, s, mapped[v], r, g, b);
  });
}

void VXContrast3(TVXBitmap* Bitmap, int32_t Change, int32_t Midpoint, bool DoRed, bool DoGreen, bool DoBlue,
                 const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (Change == 0 || !isWholeRGB24(Bitmap)) return;
  Change = VXClamp(Change, -255, 255);
  Midpoint = VXClamp(Midpoint, -100, 100);
  const double f = Change > 0 ? 1 + Change / 50.0 : 1 / (5 - (Change + 100) / 25.0);
  const int32_t m = Midpoint + 100;
  LevelTable t{}, same{};
  for (int32_t i = 0; i < 256; ++i) {
    t[i] = clampByte64(Trunc((i - m) * f + m));
    same[i] = static_cast<uint8_t>(i);
  }
  const LevelTable& red = DoRed ? t : same;
  const LevelTable& green = DoGreen ? t : same;
  const LevelTable& blue = DoBlue ? t : same;
  forEachRGBWhole(Bitmap, RowProgress(OnProgress, Sender), [&](uint8_t& b, uint8_t& g, uint8_t& r) {
    b = blue[b];
    g = green[g];
    r = red[r];
  });
}

void VXAdjustBrightnessContrastSaturation(TVXBitmap* Bitmap, int32_t brightnessScale, int32_t Contrast,
                                          int32_t saturationScale, const TVXProgressEvent& OnProgress,
                                          TObject* Sender) {
  if (!isWholeRGB24(Bitmap)) return;
  if (Contrast == 100) Contrast = 99;
  const double slope = Contrast > 0 ? 1 / std::cos(Contrast * 0.015707963267948967) : std::cos(Contrast * 0.015708);
  // The contrast pivots on level 170.
  LevelTable contrast{};
  for (int32_t i = 0; i < 256; ++i) contrast[i] = clampByte64(Round(std::fmax(-1.0, std::fmin(256.0, (i - 170) * slope + 170))));
  LevelTable levels{};
  for (int32_t i = 0; i < 256; ++i) {
    const int64_t k = ((256 - int64_t{brightnessScale}) + int64_t{brightnessScale} * i) / 256;
    levels[i] = contrast[clampByte64(k)];
  }
  // q[i] = ((i + 1) x scale) shr 8 as a word, g[t] = t div 3 - q[t div 3]:
  // each channel becomes its sum's third moved by the scaled distance from
  // it. The shift is the logical one of 32 bits, as the stored words expect.
  std::array<int32_t, 256> q{};
  for (int32_t i = 0; i < 256; ++i)
    q[i] = static_cast<uint16_t>(static_cast<uint32_t>((int64_t{i} + 1) * saturationScale) >> 8);
  std::array<int32_t, 768> base{};
  for (int32_t t = 0; t < 768; ++t) base[t] = t / 3 - q[t / 3];
  forEachRGBWhole(Bitmap, RowProgress(OnProgress, Sender), [&](uint8_t& b, uint8_t& g, uint8_t& r) {
    const int32_t gt = base[b + g + r];
    b = levels[clampByte64(gt + q[b])];
    g = levels[clampByte64(gt + q[g])];
    r = levels[clampByte64(gt + q[r])];
  });
}

void VXAdjustSaturation(TVXBitmap* Bitmap, int32_t factorPercent, const TProgressRec& Progress) {
  if (!isWholeRGB24(Bitmap)) return;
  const long double f = factorPercent / 100.0L;
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  const auto toByte = [](long double v) {
    return clampByte64(Round(v < -1.0L ? -1.0L : (v > 256.0L ? 256.0L : v)));
  };
  for (int32_t y = 0; y < height; ++y) {
    auto* p = detail::rowAt(Bitmap, y);
    if (p == nullptr) continue;
    for (int32_t x = 0; x < width; ++x, p += 3) {
      const long double B = p[0], G = p[1], R = p[2];
      const long double luma = 0.3L * R + 0.59L * G + 0.11L * B;
      p[2] = toByte((0.7L * R - 0.59L * G - 0.11L * B) * f + luma);
      p[1] = toByte((-0.3L * R + 0.41L * G - 0.11L * B) * f + luma);
      p[0] = toByte((-0.3L * R - 0.59L * G + 0.89L * B) * f + luma);
    }
    if (Progress.fOnProgress)
      Progress.fOnProgress(Progress.Sender,
                           static_cast<int32_t>(Trunc(static_cast<double>(y) / height * Progress.per1 * 100)) +
                               Progress.val);
  }
}

void VXAdjustTint(TVXBitmap* Bitmap, int32_t Amount, bool UseRange, const TRGB& RangeStart, const TRGB& RangeEnd,
                  const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (!isWholeRGB24(Bitmap)) return;
  const float angle = static_cast<float>(Amount * 3.14159 / 180);
  const double C = static_cast<float>(std::cos(static_cast<double>(angle)) * 256);
  const double S = static_cast<float>(std::sin(static_cast<double>(angle)) * 256);
  const auto inRange = [&](uint8_t b, uint8_t g, uint8_t r) {
    return RangeStart.r <= r && r <= RangeEnd.r && RangeStart.g <= g && g <= RangeEnd.g && RangeStart.b <= b &&
           b <= RangeEnd.b;
  };
  const auto nearest = [](double v) { return static_cast<int64_t>(std::nearbyint(v)); };
  forEachRGBWhole(Bitmap, RowProgress(OnProgress, Sender), [&](uint8_t& b, uint8_t& g, uint8_t& r) {
    if (UseRange && inRange(b, g, r)) return;
    const int64_t RY = nearest((70 * r - 59 * g - 11 * b) / 100.0);
    const int64_t BY = nearest((-30 * r - 59 * g + 89 * b) / 100.0);
    const int64_t Y = nearest((30 * r + 59 * g + 11 * b) / 100.0);
    const int64_t BY2 = nearest((BY * C - RY * S) / 256);
    const int64_t RY2 = nearest((BY * S + RY * C) / 256);
    const int64_t GY2 = nearest((-51 * RY2 - 19 * BY2) / 100.0);
    r = clampByte64(RY2 + Y);
    g = clampByte64(GY2 + Y);
    b = clampByte64(BY2 + Y);
  });
}

void VXAdjustTemperature(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t temperature,
                         const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (Bitmap == nullptr || Bitmap->IsEmpty() || Bitmap->PixelFormat() != vx24RGB) return;
  PixelArea area;
  if (!detail::clipArea(Bitmap, x1, y1, x2, y2, area)) return;
  const int32_t t = VXClamp(temperature, 1000, 40000);
  const int32_t k = std::min<int32_t>(static_cast<int32_t>(Trunc(t / 100.0 - 10)), detail::kBlackBodyColours - 1);
  const detail::BlackBodyColour& colour = detail::kBlackBodyTable[k];
  LevelTable red{}, green{}, blue{};
  for (int32_t i = 0; i < 256; ++i) {
    red[i] = static_cast<uint8_t>(colour.red * i / 255);
    green[i] = static_cast<uint8_t>(colour.green * i / 255);
    blue[i] = static_cast<uint8_t>(colour.blue * i / 255);
  }
  const int32_t rows = area.rows();
  int32_t sent = -1;
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    auto* p = detail::rowAt(Bitmap, y, int64_t{area.x1} * 3);
    if (p == nullptr) continue;
    for (int32_t x = area.x1; x <= area.x2; ++x, p += 3) {
      p[0] = blue[p[0]];
      p[1] = green[p[1]];
      p[2] = red[p[2]];
    }
    if (OnProgress) {
      const auto per = rows > 1 ? static_cast<int32_t>(Trunc(static_cast<double>(y) / (rows - 1) * 100)) : 100;
      if (per != sent) OnProgress(Sender, per);
      sent = per;
    }
  }
}

void VXIntensity(TVXBitmap* Bitmap, int32_t LoLimit, int32_t HiLimit, int32_t Change, bool UseAverageRGB,
                 bool DoRed, bool DoGreen, bool DoBlue, const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (!isWholeRGB24(Bitmap)) return;
  IntensityRamp ramp;
  if (!buildIntensityRamp(LoLimit, HiLimit, Change, ramp)) return;
  const RowProgress progress(OnProgress, Sender);
  if (UseAverageRGB) {
    forEachRGBWhole(Bitmap, progress, [&](uint8_t& b, uint8_t& g, uint8_t& r) {
      const int32_t d = ramp.offset[(r + g + b) / 3];
      if (DoRed) r = VXClampByte(r + d);
      if (DoGreen) g = VXClampByte(g + d);
      if (DoBlue) b = VXClampByte(b + d);
    });
    return;
  }
  LevelTable t{}, same{};
  for (int32_t i = 0; i < 256; ++i) {
    t[i] = VXClampByte(ramp.level[i]);
    same[i] = static_cast<uint8_t>(i);
  }
  const LevelTable& red = DoRed ? t : same;
  const LevelTable& green = DoGreen ? t : same;
  const LevelTable& blue = DoBlue ? t : same;
  forEachRGBWhole(Bitmap, progress, [&](uint8_t& b, uint8_t& g, uint8_t& r) {
    b = blue[b];
    g = green[g];
    r = red[r];
  });
}

}  // namespace varnexa
