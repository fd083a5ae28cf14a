// Thresholds, level stretches, the levels mapping, equalisations and the
// per-channel gain and offset.

#include "processing/levels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bitmap/bitmap.h"
#include "processing/pixel_area_p.h"
#include "foundation/colour_spaces.h"
#include "foundation/gray_level.h"
#include "processing/image_statistics.h"

namespace varnexa {

namespace {

using LevelTable = std::array<uint8_t, 256>;

using detail::inclusiveRect;

// PixelFormat and BitCount must agree, because the callers step through a row by a byte count that
// comes from the depth. Accept32 admits vx32RGB as well; routines that step by a fixed 3 bytes
// have to pass false.
bool isRGB(TVXBitmap* Bitmap, bool Accept32) {
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return false;
  const TVXPixelFormat format = Bitmap->PixelFormat();
  return (format == vx24RGB && Bitmap->BitCount() == 24) || (Accept32 && format == vx32RGB && Bitmap->BitCount() == 32);
}

// Round to the nearest, halves to even, then held to 0..255; NaN gives 0.
uint8_t roundByte(double v) {
  // Written as a negated comparison so that NaN, for which every comparison is false, also leaves
  // here. This test and the next keep huge or infinite values away from the cast to int32_t, which
  // is undefined for a value that does not fit.
  if (!(v > -1.0)) return 0;
  if (v > 256.0) return 255;
  return VXClampByte(static_cast<int32_t>(std::nearbyint(v)));
}

// Like roundByte but drops the fraction, so 177.8 gives 177 where roundByte gives 178. NaN again
// gives 0.
uint8_t levelTruncByte(double v) {
  if (!(v > -1.0)) return 0;
  if (v > 256.0) return 255;
  return VXClampByte(static_cast<int32_t>(std::trunc(v)));
}

// Progress after a row of a rectangle of Rows rows starting at Y1.
class LevelsRectProgress {
public:
  // Rows must be at least 1; callers construct this only after inclusiveRect has accepted the
  // rectangle. With 10 rows the factor is 100 / 9.5, so the first row reports 10 and the last 105.
  LevelsRectProgress(const TVXProgressEvent& OnProgress, TObject* Sender, int32_t Y1, int32_t Rows)
      : fOnProgress(OnProgress), fSender(Sender), fY1(Y1), fPer(100.0 / (Rows - 0.5)) {}
  void row(int32_t y) const {
    if (fOnProgress) fOnProgress(fSender, static_cast<int32_t>(std::trunc((static_cast<double>(y) - fY1 + 1) * fPer)));
  }

private:
  // Held by reference, so the caller's event must outlive this object.
  const TVXProgressEvent& fOnProgress;
  TObject* fSender;
  int32_t fY1;
  double fPer;
};

// Every pixel of the rectangle through one table per channel (blue, green,
// red in memory order).
void mapRect(TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const LevelTable& Blue,
             const LevelTable& Green, const LevelTable& Red, const TVXProgressEvent& OnProgress, TObject* Sender) {
  // From here on x2 and y2 are the last column and row inside the rectangle, no longer one past
  // them, which is why the loops use <= and the row count adds 1.
  if (!inclusiveRect(Bitmap, x1, y1, x2, y2)) return;
  // 3 or 4 bytes. Only the first three of a pixel are written below, so the fourth byte of a
  // 32-bit pixel keeps its value.
  const int32_t step = Bitmap.BitCount() / 8;
  const LevelsRectProgress progress(OnProgress, Sender, y1, y2 - y1 + 1);
  for (int32_t y = y1; y <= y2; ++y) {
    auto* p = static_cast<uint8_t*>(Bitmap.ScanLine(y));
    if (p != nullptr) {
      p += int64_t{x1} * step;
      for (int32_t x = x1; x <= x2; ++x, p += step) {
        p[0] = Blue[p[0]];
        p[1] = Green[p[1]];
        p[2] = Red[p[2]];
      }
    }
    // Reported even for a row whose ScanLine was nullptr, so the progress sequence has no gaps.
    progress.row(y);
  }
}

LevelTable identity() {
  LevelTable t{};
  for (int32_t i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  return t;
}

// Whole-bitmap progress: Trunc(r / H x 100).
void wholeProgress(const TVXProgressEvent& OnProgress, TObject* Sender, int32_t Row, int32_t Height) {
  // Row counts from 0, so the last report stays below 100: a height of 4 gives 0, 25, 50 and 75.
  if (OnProgress) OnProgress(Sender, static_cast<int32_t>(std::trunc(static_cast<double>(Row) / Height * 100.0)));
}

}  // namespace

void VXThreshold(TVXBitmap* Bitmap, TRGB DownLimit, TRGB UpLimit, TRGB DownVal, TRGB UpVal, int32_t x1, int32_t y1,
                 int32_t x2, int32_t y2, const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (!isRGB(Bitmap, true)) return;
  // Without this exit the table would still send level 0 to DownVal, since 0 <= 0 holds. It
  // applies only when all three channels have the full range; a single channel with limits 0 and
  // 255 still has its zeros replaced.
  if (DownLimit == TRGB{0, 0, 0} && UpLimit == TRGB{255, 255, 255}) return;
  auto table = [](uint8_t Down, uint8_t Up, uint8_t DownV, uint8_t UpV) {
    LevelTable t{};
    for (int32_t i = 0; i < 256; ++i) {
      // The second test sees the first one's result.
      uint8_t v = i <= Down ? DownV : static_cast<uint8_t>(i);
      // With Down 50, Up 200, DownV 220 and UpV 255, a sample of 30 first becomes 220 and then,
      // being above 200, ends as 255.
      if (v > Up) v = UpV;
      t[i] = v;
    }
    return t;
  };
  // The tables go in as blue, green, red to match mapRect's parameters, not in the r, g, b order
  // of the colour's usual name.
  mapRect(*Bitmap, x1, y1, x2, y2, table(DownLimit.b, UpLimit.b, DownVal.b, UpVal.b),
          table(DownLimit.g, UpLimit.g, DownVal.g, UpVal.g), table(DownLimit.r, UpLimit.r, DownVal.r, UpVal.r),
          OnProgress, Sender);
}

void VXThreshold2(TVXBitmap* Bitmap, int32_t LoThreshold, int32_t HiThreshold, bool Red, bool Green, bool Blue,
                  int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TVXProgressEvent& OnProgress,
                  TObject* Sender) {
  if (!isRGB(Bitmap, false)) return;
  // Held before use because both limits become divisors below and LoThreshold is compared with a
  // byte.
  LoThreshold = std::clamp(LoThreshold, 0, 255);
  HiThreshold = std::clamp(HiThreshold, 0, 255);
  // A limit of 0 would divide by zero, so it gets the factor that a limit of 1 gives.
  const double a = LoThreshold == 0 ? 255.0 : 255.0 / LoThreshold;
  const double b = HiThreshold == 0 ? 255.0 : 255.0 / HiThreshold;
  LevelTable t{};
  for (int32_t i = 0; i < 256; ++i) {
    // (255 - i) / a equals (255 - i) x LoThreshold / 255, the lift that shrinks to nothing at 255.
    // With limits 100 and 200, level 128 becomes 128 + 49.8, cut to 177; that is above 100, so it
    // is divided by 1.275 and ends as 138.
    uint8_t v = levelTruncByte(i + (255 - i) / a);
    if (v > LoThreshold) v = levelTruncByte(v / b);
    t[i] = v;
  }
  const LevelTable same = identity();
  mapRect(*Bitmap, x1, y1, x2, y2, Blue ? t : same, Green ? t : same, Red ? t : same, OnProgress, Sender);
}

void VXHistEqualize(TVXBitmap* Bitmap, TRGB LoThresh, TRGB HiThresh, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (!isRGB(Bitmap, true)) return;
  // HiThresh is a divisor in the second stretch, so 0 is not allowed. This comes before the
  // equality test, which therefore sees the raised values: LoThresh 1, 1, 1 with HiThresh 0, 0, 0
  // counts as equal.
  HiThresh.r = std::max<uint8_t>(HiThresh.r, 1);
  HiThresh.g = std::max<uint8_t>(HiThresh.g, 1);
  HiThresh.b = std::max<uint8_t>(HiThresh.b, 1);
  if (LoThresh == HiThresh) return;
  auto table = [](int32_t Lo, int32_t Hi) {
    // Lo = 255 would make the divisor 0. With 1 in its place every level gives 0 or less, so the
    // channel becomes 0 throughout.
    const double d = 255 - Lo == 0 ? 1.0 : 255.0 - Lo;
    LevelTable first{}, t{};
    // The second stretch works on the rounded bytes of the first. With Lo 51 and Hi 204, level 102
    // gives 63.75, rounded to 64, and then 64 / 204 x 255 = 80.
    for (int32_t i = 0; i < 256; ++i) first[i] = roundByte((i - Lo) / d * 255.0);
    for (int32_t i = 0; i < 256; ++i) t[i] = roundByte(first[i] / static_cast<double>(Hi) * 255.0);
    return t;
  };
  mapRect(*Bitmap, x1, y1, x2, y2, table(LoThresh.b, HiThresh.b), table(LoThresh.g, HiThresh.g),
          table(LoThresh.r, HiThresh.r), OnProgress, Sender);
}

void VXHistAutoEqualize(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (!isRGB(Bitmap, false)) return;
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  if (!inclusiveRect(*Bitmap, x1, y1, x2, y2)) return;
  TVXHistogram hist;
  // Counted over the whole bitmap even when the rectangle is small, so the bins do not depend on
  // which part is being written.
  VXCalcHistogram(Bitmap, 0, 0, width, height, nullptr, {vxhcRed, vxhcGreen, vxhcBlue, vxhcGray}, hist);
  // The loop below indexes 256 items without further checks.
  if (hist.size() != 256) return;
  // The population of one output bin. It may be a fraction, or below 1 for an image of fewer than
  // 256 pixels, hence the double.
  const double avg = static_cast<double>(width) * height / 256.0;
  std::array<int32_t, 256> low{}, high{};
  int32_t level = 0;
  double acc = 0;
  for (int32_t i = 0; i < 256; ++i) {
    low[i] = std::min(level, 255);
    acc += static_cast<double>(hist[i].Gray);
    // Each full bin's worth of pixels moves on one output level, and the remainder carries over to
    // the next grey level. With avg 2, a first level of 5 pixels gets low 0 and high 2 and leaves
    // 1; a next level of 1 pixel brings the remainder to 2, which is not above avg, so its low and
    // high are both 2.
    while (acc > avg) {
      acc -= avg;
      ++level;
    }
    high[i] = std::min(level, 255);
  }
  // Y below looks up ranges built from the histogram's grey levels, so the weights here have to be
  // the ones VXCalcHistogram used.
  const GrayWeights weights = GrayWeights::Current();
  const int32_t outWidth = x2 - x1 + 1;
  // The result waits beside the image, since every pixel reads its
  // neighbours' original values.
  std::vector<uint8_t> result(static_cast<size_t>(outWidth) * 3 * static_cast<size_t>(y2 - y1 + 1));
  const LevelsRectProgress progress(OnProgress, Sender, y1, y2 - y1 + 1);
  for (int32_t y = y1; y <= y2; ++y) {
    // Neighbours are held inside the bitmap, not the rectangle, so pixels just outside the
    // rectangle still contribute to the means along its edge.
    const uint8_t* rows[3] = {static_cast<const uint8_t*>(Bitmap->ScanLine(std::max(y - 1, 0))),
                              static_cast<const uint8_t*>(Bitmap->ScanLine(y)),
                              static_cast<const uint8_t*>(Bitmap->ScanLine(std::min(y + 1, height - 1)))};
    // Nothing has been written to the bitmap yet, so leaving here keeps it unchanged, even if
    // earlier rows have already reported progress.
    if (rows[0] == nullptr || rows[1] == nullptr || rows[2] == nullptr) return;
    uint8_t* out = result.data() + static_cast<size_t>(y - y1) * outWidth * 3;
    for (int32_t x = x1; x <= x2; ++x, out += 3) {
      // Nine taps with the coordinates held inside, so a border pixel
      // counts twice (a corner pixel four times).
      const int64_t cols[3] = {int64_t{std::max(x - 1, 0)} * 3, int64_t{x} * 3, int64_t{std::min(x + 1, width - 1)} * 3};
      int32_t sum[3] = {0, 0, 0};
      for (const uint8_t* row : rows)
        for (int64_t col : cols)
          for (int c = 0; c < 3; ++c) sum[c] += row[col + c];
      const TRGB m{static_cast<uint8_t>(sum[0] / 9), static_cast<uint8_t>(sum[1] / 9),
                   static_cast<uint8_t>(sum[2] / 9)};
      const uint8_t* p = rows[1] + cols[1];
      const TRGB c{p[0], p[1], p[2]};
      const int32_t mY = weights.Byte(m), Y = weights.Byte(c);
      // The pixel's grey level Y chooses the case, but low and high are then indexed by each
      // channel's own value. Only the last case stores the neighbourhood mean itself, without a
      // lookup.
      if (low[Y] == high[Y]) {
        out[0] = static_cast<uint8_t>(low[c.b]);
        out[1] = static_cast<uint8_t>(low[c.g]);
        out[2] = static_cast<uint8_t>(low[c.r]);
      } else if (mY > high[Y]) {
        out[0] = static_cast<uint8_t>(high[c.b]);
        out[1] = static_cast<uint8_t>(high[c.g]);
        out[2] = static_cast<uint8_t>(high[c.r]);
      } else if (mY < low[Y]) {
        out[0] = static_cast<uint8_t>(low[c.b]);
        out[1] = static_cast<uint8_t>(low[c.g]);
        out[2] = static_cast<uint8_t>(low[c.r]);
      } else {
        out[0] = m.b;
        out[1] = m.g;
        out[2] = m.r;
      }
    }
    // Progress covers the computing pass only; the bitmap still holds its old pixels during these
    // calls, and the copy below reports nothing.
    progress.row(y);
  }
  for (int32_t y = y1; y <= y2; ++y) {
    auto* row = static_cast<uint8_t*>(Bitmap->ScanLine(y));
    if (row == nullptr) continue;
    std::copy_n(result.data() + static_cast<size_t>(y - y1) * outWidth * 3, static_cast<size_t>(outWidth) * 3,
                row + int64_t{x1} * 3);
  }
}

void VXAdjustLevels(TVXBitmap* Bitmap, int32_t Shadow, int32_t MidTone, int32_t Highlight, int32_t OutShadow,
                    int32_t OutHighlight, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (!isRGB(Bitmap, true)) return;
  // The stretch divides by Highlight - Shadow. A Shadow above Highlight is accepted and reverses
  // the levels.
  if (Shadow == Highlight) return;
  const double m = MidTone / 255.0;
  // Below 128 gamma rises from about 1 towards 10, capped at 9.99; above it falls from about 1
  // towards 0, and the floor of 0.01 keeps 1 / gamma finite at MidTone 255. MidTone 64 gives about
  // 5.48, which takes level 64 to 198 when both ranges are 0..255.
  double gamma = 1.0;
  if (MidTone < 128)
    gamma = std::min(9.99, (1.0 - 2.0 * m) * 9.0 + 1.0);
  else if (MidTone > 128)
    gamma = std::max(0.01, 1.0 - (2.0 * m - 1.0));
  LevelTable t{};
  for (int32_t i = 0; i < 256; ++i) {
    double v = (static_cast<double>(i) - Shadow) / (static_cast<double>(Highlight) - Shadow) * 255.0;
    // Levels below Shadow are negative here, and a negative base with a fractional exponent gives
    // NaN, which roundByte would turn into 0. Held at 0 first, they land on OutShadow.
    if (MidTone != 128) v = std::pow(std::max(v, 0.0) / 255.0, 1.0 / gamma) * 255.0;
    t[i] = roundByte(v / 255.0 * (static_cast<double>(OutHighlight) - OutShadow) + OutShadow);
  }
  mapRect(*Bitmap, x1, y1, x2, y2, t, t, t, OnProgress, Sender);
}

void VXAdjustLumSatHistogram(TVXBitmap* Bitmap, TObject* Sender, float Saturation, float Luminance,
                             const TVXProgressEvent& OnProgress) {
  if (!isRGB(Bitmap, false)) return;
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  // The counts need a complete first pass, because each new level depends on the totals of the
  // whole image. The second pass converts the pixels again instead of storing them.
  std::array<uint64_t, 256> countS{}, countV{};
  for (int32_t y = 0; y < height; ++y) {
    const auto* p = static_cast<const uint8_t*>(Bitmap->ScanLine(y));
    if (p == nullptr) continue;
    for (int32_t x = 0; x < width; ++x, p += 3) {
      uint16_t h = 0, s = 0, v = 0;
      VXRGBToHSVWord(p[2], p[1], p[0], h, s, v);
      ++countS[std::min<uint16_t>(s, 255)];
      ++countV[std::min<uint16_t>(v, 255)];
    }
  }
  // Weights and running sums in single precision, in level order.
  auto cumulative = [](const std::array<uint64_t, 256>& Counts, float Power, float& Sum) {
    std::array<float, 256> c{};
    Sum = 0;
    for (int32_t i = 0; i < 256; ++i) {
      // A count of 0 raised to the power 0 is 1, so with Power 0 empty levels weigh as much as the
      // others and the running sum at level i is i + 1. Level 100 then maps to 101 x 255 / 256,
      // cut to 100.
      Sum += std::pow(static_cast<float>(Counts[i]), Power);
      c[i] = Sum;
    }
    return c;
  };
  float sumS = 0, sumV = 0;
  const std::array<float, 256> cS = cumulative(countS, Saturation, sumS);
  const std::array<float, 256> cV = cumulative(countV, Luminance, sumV);
  // A negative power gives empty levels an infinite weight: the sums are then
  // no numbers, and such a level keeps its value rather than becoming one.
  auto level = [](float Scale, float Running, uint16_t Old) -> uint16_t {
    const float v = std::trunc(Scale * Running);
    if (!std::isfinite(v)) return Old;
    return static_cast<uint16_t>(std::clamp(v, 0.0f, 255.0f));
  };
  // Scales the running sums so that the total corresponds to 255. With power 1, a level at or
  // below which a quarter of the pixels lie becomes 63.
  const float scaleS = 255.0f / sumS, scaleV = 255.0f / sumV;
  for (int32_t y = 0; y < height; ++y) {
    auto* p = static_cast<uint8_t*>(Bitmap->ScanLine(y));
    if (p != nullptr) {
      for (int32_t x = 0; x < width; ++x, p += 3) {
        uint16_t h = 0, s = 0, v = 0;
        VXRGBToHSVWord(p[2], p[1], p[0], h, s, v);
        // Held exactly as in the counting pass, so each pixel reads the entry it was counted under
        // and the index stays within the 256 entries. The hue passes through unchanged.
        s = std::min<uint16_t>(s, 255);
        v = std::min<uint16_t>(v, 255);
        VXHSVWordToRGB(h, level(scaleS, cS[s], s), level(scaleV, cV[v], v), p[2], p[1], p[0]);
      }
    }
    wholeProgress(OnProgress, Sender, y, height);
  }
}

void VXChannelMinMax(TVXBitmap* Bitmap, std::array<int32_t, 3>& Minima, std::array<int32_t, 3>& Maxima) {
  Minima = {65535, 65535, 65535};
  Maxima = {0, 0, 0};
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return;
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  // Sample serves only to carry the sample type; its value is not used. The pointer is of that
  // type, so p += 3 moves one whole pixel at either depth.
  auto scan = [&](auto Sample) {
    using S = decltype(Sample);
    // ~ promotes a small type to int, so the cast back is needed to get the largest sample value,
    // 255 or 65535.
    S lo[3] = {static_cast<S>(~S{0}), static_cast<S>(~S{0}), static_cast<S>(~S{0})}, hi[3] = {0, 0, 0};
    for (int32_t y = 0; y < height; ++y) {
      const auto* p = static_cast<const S*>(Bitmap->ScanLine(y));
      if (p == nullptr) continue;
      for (int32_t x = 0; x < width; ++x, p += 3)
        for (int c = 0; c < 3; ++c) {
          lo[c] = std::min(lo[c], p[c]);
          hi[c] = std::max(hi[c], p[c]);
        }
    }
    // If every row was nullptr, lo is still at its starting value and hi at 0. The minimum then
    // exceeds the maximum, which VXAdjustGainOffset treats like a channel without a range.
    for (int c = 0; c < 3; ++c) {
      Minima[c] = std::min<int32_t>(Minima[c], lo[c]);
      Maxima[c] = std::max<int32_t>(Maxima[c], hi[c]);
    }
  };
  if (Bitmap->PixelFormat() == vx24RGB && Bitmap->BitCount() == 24)
    scan(uint8_t{});
  else if (Bitmap->PixelFormat() == vx48RGB && Bitmap->BitCount() == 48)
    scan(uint16_t{});
}

void VXAdjustGainOffset(TVXBitmap* Bitmap, TObject* Sender, const TVXProgressEvent& OnProgress) {
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return;
  const bool wide = Bitmap->PixelFormat() == vx48RGB && Bitmap->BitCount() == 48;
  if (!wide && !(Bitmap->PixelFormat() == vx24RGB && Bitmap->BitCount() == 24)) return;
  std::array<int32_t, 3> lo{}, hi{};
  // Measured before any row is rewritten. The results are in memory order, as are the tables
  // below, so the same index c fits both formats without knowing which colour it is.
  VXChannelMinMax(Bitmap, lo, hi);
  const double top = wide ? 65535.0 : 255.0;
  const int32_t width = Bitmap->Width(), height = Bitmap->Height();
  // One table per sample position; a channel with a single value has no
  // range to stretch and keeps its values.
  std::array<std::vector<uint16_t>, 3> tables;
  // A table covers every value a sample can hold, so the lookups below need no range check.
  const int32_t levels = wide ? 65536 : 256;
  for (int c = 0; c < 3; ++c) {
    tables[c].resize(static_cast<size_t>(levels));
    // (v - min) x top / (max - min): multiplying first keeps the maximum at
    // exactly top, where the gain top / (max - min) rounded first can fall
    // a hair short (255 / 100 x 100 is 254.99...).
    for (int32_t v = 0; v < levels; ++v) {
      // With a minimum of 50 and a maximum of 150 in 8 bits, 75 becomes 25 x 255 / 100 = 63.75,
      // cut to 63, and 150 becomes 255.
      const double mapped =
          hi[c] > lo[c] ? std::trunc((static_cast<double>(v) - lo[c]) * top / (static_cast<double>(hi[c]) - lo[c])) : static_cast<double>(v);
      // Values outside the measured range map below 0 or above top, and are held before the cast
      // to an unsigned type.
      tables[c][v] = static_cast<uint16_t>(std::clamp(mapped, 0.0, top));
    }
  }
  const double per = 100.0 / height;
  for (int32_t y = 0; y < height; ++y) {
    void* row = Bitmap->ScanLine(y);
    if (row != nullptr) {
      if (wide) {
        auto* p = static_cast<uint16_t*>(row);
        for (int32_t x = 0; x < width; ++x, p += 3)
          for (int c = 0; c < 3; ++c) p[c] = tables[c][p[c]];
      } else {
        auto* p = static_cast<uint8_t*>(row);
        for (int32_t x = 0; x < width; ++x, p += 3)
          for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(tables[c][p[c]]);
      }
    }
    // y counts from 0, so three rows report 0, 33 and 66, and 100 is not reached.
    if (OnProgress) OnProgress(Sender, static_cast<int32_t>(std::trunc(y * per)));
  }
}

}  // namespace varnexa
