// Global and local thresholds to one bit per pixel, the luminance histogram
// and the reduction of a two-colour image.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_conversion.h"
#include "procfront/bilevel.h"
#include "procfront/pixel_rows_p.h"
#include "procfront/private_services_p.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

// Luminance of the image's average colour; channel sums in 64 bits.
int32_t averageLuminance(TVXBitmap& Bitmap, const detail::GrayWeights& Weights) {
  const int32_t width = Bitmap.Width();
  const int32_t height = Bitmap.Height();
  std::vector<TRGB> row(static_cast<size_t>(width));
  // n counts only the pixels of rows that could be read, so a skipped row does not pull the
  // average down.
  int64_t r = 0, g = 0, b = 0, n = 0;
  for (int32_t y = 0; y < height; ++y) {
    if (!detail::readRowRGB(Bitmap, y, row)) continue;
    for (const TRGB& c : row) {
      r += c.r;
      g += c.g;
      b += c.b;
    }
    n += width;
  }
  if (n == 0) return 0;
  // The braces fill TRGB in the order blue, green, red. Each quotient is cut to a whole number, so
  // one black and one white pixel average to 127.
  const TRGB average{static_cast<uint8_t>(b / n), static_cast<uint8_t>(g / n), static_cast<uint8_t>(r / n)};
  return Weights.Level(average);
}

// Kapur's maximum-entropy threshold: the level that maximises the summed
// entropies of the two classes it separates. Every candidate scores at least
// 0, so the best starts below any score: an image of exactly two tones (where
// each class has entropy 0) is then split between them instead of being
// left all white. An image of one tone has no candidate and keeps -2, all
// white.
int32_t maxEntropyThreshold(TVXBitmap& Bitmap) {
  LuminanceHistogram hist;
  VXCalcLuminanceHistogram(&Bitmap, hist);
  // Multiplying as doubles keeps large images from overflowing 32 bits.
  const double total = static_cast<double>(Bitmap.Width()) * Bitmap.Height();
  if (total <= 0) return kVXThresholdMaxEntropy;
  std::array<double, 256> p{};
  double totalEntropy = 0;
  for (int32_t i = 0; i < 256; ++i) {
    p[i] = hist[i] / total;
    if (p[i] > 0) totalEntropy -= p[i] * std::log(p[i]);
  }
  int32_t threshold = kVXThresholdMaxEntropy;
  double best = -std::numeric_limits<double>::infinity();
  double lowerMass = 0;
  double lowerEntropy = 0;
  for (int32_t t = 1; t < 256; ++t) {
    // Candidate t puts levels 0 to t - 1 in the lower class, matching the later test that makes
    // levels from t upward white. That is why the level just below t joins here.
    const double q = p[t - 1];
    lowerMass += q;
    if (q > 0) lowerEntropy -= q * std::log(q);
    // Both classes need some mass, or the lines below would take the logarithm of 0 and divide by
    // 0.
    if (!(lowerMass > 0 && lowerMass < 1)) continue;
    const double value = std::log(lowerMass * (1 - lowerMass)) + lowerEntropy / lowerMass +
                         (totalEntropy - lowerEntropy) / (1 - lowerMass);
    // The strict comparison keeps the lowest of equal candidates. With half the pixels at 50 and
    // half at 200, every t from 51 to 200 scores the same, so 51 is returned.
    if (value > best) {
      best = value;
      threshold = t;
    }
  }
  return threshold;
}

}  // namespace

namespace detail {

void thresholdTo1Bit(TVXBitmap& Source, TVXBitmap& Dest, int32_t Threshold, TProgressRec& Progress) {
  requireOneBitOfSize(Source, Dest);
  const int32_t width = Source.Width();
  const int32_t height = Source.Height();
  if (Source.PixelFormat() == vx1g) {
    // The shorter of the two row lengths keeps the copy inside both buffers. This path ignores
    // Threshold and reports no progress.
    const auto bytes = static_cast<size_t>(std::min(Source.RowLen(), Dest.RowLen()));
    for (int32_t y = 0; y < height; ++y) std::memcpy(Dest.ScanLine(y), Source.ScanLine(y), bytes);
    return;
  }
  const auto weights = GrayWeights::Current();
  const double perRow = 100.0 / (height + 0.5);
  // The two special values are resolved once, before any row is written. Each costs an extra pass
  // over the source, while any other value is used as given.
  if (Threshold == kVXThresholdAverage)
    Threshold = averageLuminance(Source, weights);
  else if (Threshold == kVXThresholdMaxEntropy)
    Threshold = maxEntropyThreshold(Source);
  std::vector<TRGB> colours(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    auto* dst = static_cast<uint8_t*>(Dest.ScanLine(y));
    std::memset(dst, 0, static_cast<size_t>(Dest.RowLen()));
    // A row that cannot be read stays black, because its bits were cleared above.
    if (readRowRGB(Source, y, colours))
      for (int32_t x = 0; x < width; ++x)
        if (weights.Level(colours[x]) >= Threshold) putBit(dst, x, true);
    reportProgress(Progress, (y + 1) * perRow);
  }
}

}  // namespace detail

// Missing bitmaps raise an exception here, whereas VXConvertToBWThreshold quietly returns for a
// null, empty or vxnull one.
void VXThresholdTo1Bit(TVXBitmap* Source, TVXBitmap* Dest, int32_t Threshold, TProgressRec& Progress) {
  if (Source == nullptr || Dest == nullptr) throw EVXException("Threshold conversion needs two bitmaps");
  detail::thresholdTo1Bit(*Source, *Dest, Threshold, Progress);
}

void VXConvertToBWThreshold(TVXBitmap* Bitmap, int32_t Threshold, TProgressRec& Progress) {
  if (Bitmap == nullptr || Bitmap->IsEmpty() || Bitmap->PixelFormat() == vxnull) return;
  TVXBitmap result;
  detail::allocateOrThrow(result, Bitmap->Width(), Bitmap->Height(), vx1g);
  detail::thresholdTo1Bit(*Bitmap, result, Threshold, Progress);
  // The source is replaced only after the whole result exists, since an exception on the way must
  // not leave it half converted.
  Bitmap->AssignImage(&result);
}

void VXCalcLuminanceHistogram(TVXBitmap* Bitmap, LuminanceHistogram& Hist) {
  // Cleared before the checks, so a null or empty bitmap yields all zeros rather than old counts.
  Hist.fill(0);
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return;
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  const TVXPixelFormat format = Bitmap->PixelFormat();
  if (format == vx1g) {
    int64_t set = 0;
    const int32_t fullBytes = width / 8;
    const int32_t rest = width % 8;
    for (int32_t y = 0; y < height; ++y) {
      const auto* row = static_cast<const uint8_t*>(Bitmap->ScanLine(y));
      if (row == nullptr) continue;
      // A set bit is one pixel, so whole bytes are counted at once without unpacking them.
      for (int32_t i = 0; i < fullBytes; ++i) set += std::popcount(row[i]);
      // Only the pixels of the last byte count, not its padding bits.
      if (rest > 0) set += std::popcount(static_cast<uint8_t>(row[fullBytes] & (0xFF00u >> rest)));
    }
    Hist[1] = set;
    Hist[0] = static_cast<int64_t>(width) * height - set;
    return;
  }
  const auto weights = detail::GrayWeights::Current();
  // Grey formats count their own level, colour formats the luminance.
  const bool grey = format == vx8g || format == vx16g || format == vx32f;
  std::vector<TRGB> colours(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    if (!detail::readRowRGB(*Bitmap, y, colours)) continue;
    // The clamp keeps the index within the 256 counters when the weights do not add up to 100.
    // With a sum of 120, white would reach 306 and is counted at 255.
    for (const TRGB& c : colours) ++Hist[grey ? c.r : std::clamp(weights.Level(c), 0, 255)];
  }
}

void VXConvertToBWLocalThreshold(TVXBitmap* Source, TVXBitmap* Dest, int32_t WinSize, TObject* Sender,
                                 const TVXProgressEvent& OnProgress, int32_t Offset, TVXThreshMode Mode) {
  if (WinSize < 2) throw EVXException("Local threshold window size must be at least 2");
  if (Source == nullptr || Dest == nullptr) throw EVXException("Local threshold needs two bitmaps");
  if (Source->IsEmpty() || Source->PixelFormat() == vxnull) return;
  const int32_t width = Source->Width();
  const int32_t height = Source->Height();

  // The grey copy is made first, so Dest may be Source.
  TVXBitmap greyBitmap;
  detail::allocateOrThrow(greyBitmap, width, height, vx8g);
  greyBitmap.CopyAndConvertFormat(Source);
  // A flat copy lets the window loops read any pixel by index instead of asking the bitmap for a
  // row each time.
  std::vector<uint8_t> grey(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(&grey[static_cast<size_t>(y) * width], greyBitmap.ScanLine(y), static_cast<size_t>(width));
  auto at = [&](int32_t x, int32_t y) { return grey[static_cast<size_t>(y) * width + x]; };

  detail::allocateOrThrow(*Dest, width, height, vx1g);
  // The window runs from h - 1 pixels before the pixel to h after it, in both directions. WinSize
  // 8 gives h = 4, so x = 10 covers 7 to 14. An odd size acts like the even one below it.
  const int32_t h = WinSize / 2;
  int32_t lastReported = -1;
  for (int32_t y = 0; y < height; ++y) {
    const int32_t y0 = std::max(y - h + 1, 0);
    const int32_t y1 = std::min(y + h, height - 1);
    auto* dst = static_cast<uint8_t*>(Dest->ScanLine(y));
    std::memset(dst, 0, static_cast<size_t>(Dest->RowLen()));
    for (int32_t x = 0; x < width; ++x) {
      const int32_t x0 = std::max(x - h + 1, 0);
      const int32_t x1 = std::min(x + h, width - 1);
      // Counts the pixels left after clipping at the borders. With WinSize 8 the corner pixel sees
      // 5 x 5 = 25. The window contains the pixel itself, so the count is at least 1 and can be
      // divided by.
      const int64_t count = static_cast<int64_t>(x1 - x0 + 1) * (y1 - y0 + 1);
      int64_t threshold = 0;
      switch (Mode) {
        // The window is summed afresh for each pixel, so the time grows with the square of
        // WinSize.
        case vxtMean: {
          int64_t sum = 0;
          for (int32_t wy = y0; wy <= y1; ++wy)
            for (int32_t wx = x0; wx <= x1; ++wx) sum += at(wx, wy);
          threshold = sum / count;
          break;
        }
        case vxtMedian: {
          std::array<int64_t, 256> levels{};
          for (int32_t wy = y0; wy <= y1; ++wy)
            for (int32_t wx = x0; wx <= x1; ++wx) ++levels[at(wx, wy)];
          // The value at index count div 2 of the sorted window.
          int64_t seen = 0;
          // With 25 pixels the target is 12 and the 13th smallest value is taken. With 64 it is
          // the 33rd, the upper of the two middle ones.
          const int64_t target = count / 2;
          for (int32_t v = 0; v < 256; ++v) {
            seen += levels[v];
            if (seen > target) {
              threshold = v;
              break;
            }
          }
          break;
        }
        case vxtMeanMinMax: {
          // Starting from the opposite extremes lets the first pixel read set both bounds.
          int32_t lo = 255, hi = 0;
          for (int32_t wy = y0; wy <= y1; ++wy)
            for (int32_t wx = x0; wx <= x1; ++wx) {
              lo = std::min<int32_t>(lo, at(wx, wy));
              hi = std::max<int32_t>(hi, at(wx, wy));
            }
          threshold = (hi + lo) / 2;
          break;
        }
      }
      // A positive Offset makes more pixels white: with a statistic of 120 and an Offset of 10,
      // white starts at 110. With Offset 0 an evenly coloured area comes out white, as each pixel
      // equals its own statistic.
      if (at(x, y) >= threshold - Offset) detail::putBit(dst, x, true);
    }
    const auto percent = static_cast<int32_t>(Trunc(static_cast<double>(y) / height * 100.0));
    // Reporting only when the whole percentage changes limits the handler to at most 100 calls,
    // from 0 to 99, however tall the image is.
    if (percent != lastReported) {
      lastReported = percent;
      if (OnProgress) OnProgress(Sender, percent);
    }
  }
}

std::unique_ptr<TVXBitmap> VXTwoColorTo1Bit(TVXBitmap* Bitmap, TRGB& Color0, TRGB& Color1) {
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return nullptr;
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  auto result = std::make_unique<TVXBitmap>();
  detail::allocateOrThrow(*result, width, height, vx1g);
  // Number of different colours met so far, where 3 stands for too many and ends both loops.
  // Color0 and Color1 are filled as colours turn up, so they may have changed even when nullptr is
  // returned.
  int32_t found = 0;
  for (int32_t y = 0; y < height && found <= 2; ++y) {
    auto* dst = static_cast<uint8_t*>(result->ScanLine(y));
    std::memset(dst, 0, static_cast<size_t>(result->RowLen()));
    for (int32_t x = 0; x < width; ++x) {
      const TRGB c = Bitmap->GetPixels(x, y);
      if (found == 0) {
        Color0 = c;
        found = 1;
      } else if (!(c == Color0)) {
        if (found == 1) {
          Color1 = c;
          found = 2;
        } else if (!(c == Color1)) {
          found = 3;
          break;
        }
      }
      // Bits are set provisionally for whichever colour came second. Which of the two is darker is
      // settled after the scan.
      if (!(c == Color0)) detail::putBit(dst, x, true);
    }
  }
  if (found != 2) return nullptr;
  const auto weights = detail::GrayWeights::Current();
  auto brightness = [&](const TRGB& c) {
    return Round((c.r * weights.red + c.g * weights.green + c.b * weights.blue) / 100.0);
  };
  // If white was met first and black second, white has the clear bits so far. Inverting the bits
  // and swapping the colours together keeps each bit tied to its colour.
  if (brightness(Color1) < brightness(Color0)) {
    for (int32_t y = 0; y < height; ++y) {
      auto* row = static_cast<uint8_t*>(result->ScanLine(y));
      // Whole bytes are inverted, so the padding bits after the last pixel change too and carry no
      // meaning.
      for (int64_t i = 0; i < result->RowLen(); ++i) row[i] = static_cast<uint8_t>(~row[i]);
    }
    std::swap(Color0, Color1);
  }
  return result;
}

}  // namespace varnexa
