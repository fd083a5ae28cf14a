// TVarnexaProc's analysis operations: histograms, average colour, standard
// deviation, distinct and dominant colours, density profiles and three
// comparisons with a second bitmap. None saves an undo step or changes the
// image; a missing image or a refused format gives the operation's
// "nothing" result without an end-of-work report.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/gray_level.h"
#include "foundation/integer_map.h"
#include "processing/image_statistics.h"
#include "procfront/bilevel.h"
#include "procfront/proc_component.h"
#include "procfront/region_operation_p.h"

namespace varnexa {

namespace {

// The bucket count of the colour-counting maps.
constexpr int32_t kColourBuckets = 262144;

using detail::anyFormat;

// The byte-by-byte comparison in ComputeImageEquality reads both images with one width and height,
// so it needs this check first. CompareWith does without it and takes the common area instead.
bool sameSize(TVXBitmap& A, TVXBitmap& B) { return A.Width() == B.Width() && A.Height() == B.Height(); }

}  // namespace

// Measures the selection's box, and the mask where there is one, in a single VXCalcHistogram call.
// A refused image returns the histogram as constructed. Neither GetHistogram overload calls
// DoFinishWork, unlike the other operations here.
TVXHistogram TVarnexaProc::GetHistogram(TVXHistogramContent Content) {
  TVXHistogram hist;
  static const TVXPixelFormatSet formats{vx8g, vx16g, vx24RGB};
  if (!detail::prepareAnalysedImage(*this, formats)) return hist;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, polyCount = 0;
  const TPoint* poly = nullptr;
  TVXMask* mask = nullptr;
  (void)GetReSel(x1, y1, x2, y2, poly, polyCount, mask);
  VXCalcHistogram(fWorkingBitmap, x1, y1, x2, y2, mask, Content, hist);
  return hist;
}

// Same measurement for a caller that owns the storage. It accepts only the formats of
// rgb24Formats, where the other overload also takes 8-bit and 16-bit gray, and it leaves Hist
// untouched when the image is refused.
void TVarnexaProc::GetHistogram(std::span<THistogramItem> Hist, TVXHistogramContent Content) {
  if (!detail::prepareAnalysedImage(*this, detail::rgb24Formats())) return;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, polyCount = 0;
  const TPoint* poly = nullptr;
  TVXMask* mask = nullptr;
  (void)GetReSel(x1, y1, x2, y2, poly, polyCount, mask);
  TVXHistogram hist;
  VXCalcHistogram(fWorkingBitmap, x1, y1, x2, y2, mask, Content, hist);
  // The smallest of the three sizes bounds the copy: a span of 100 items receives the first 100
  // bins, while one of 300 receives at most 256 and keeps its remaining items as they were.
  std::copy_n(hist.begin(), std::min({hist.size(), Hist.size(), size_t{256}}), Hist.begin());
}

// A positive iSampleCount asks for an average estimated from samples; zero or a negative count
// reads the colour exactly. The inner block destroys the analysis scope before DoFinishWork runs,
// so keep that call outside the braces. CalcStdDev and CalcImageNumColors are built the same way.
TRGB TVarnexaProc::CalcAverageRGB(int32_t iSampleCount) {
  TRGB result{};
  {
    detail::AnalysisScope scope(*this, detail::rgb24Formats());
    if (!scope.ready()) return result;
    if (iSampleCount > 0) {
      int32_t hueRange = 0;
      VXCalcRectAverageColor(scope.bitmap, scope.mask, scope.x1, scope.y1, scope.x2, scope.y2, hueRange,
                             iSampleCount, false, result);
    } else {
      detail::exactAverageColour(scope.bitmap, scope.mask, scope.x1, scope.y1, scope.x2, scope.y2, result);
    }
  }
  DoFinishWork();
  return result;
}

// Takes two passes over the analysis bitmap: the first finds the mean of each channel, the second
// sums the squared distances from it. The result is the plain average of the three channel
// deviations, and it stays 0 when no pixel is counted or the bitmap is not 24-bit.
double TVarnexaProc::CalcStdDev() {
  double result = 0;
  {
    detail::AnalysisScope scope(*this, detail::rgb24Formats());
    if (!scope.ready()) return 0;
    TVXBitmap& image = *scope.bitmap;
    const int32_t width = image.Width(), height = image.Height();
    // The means come from the whole analysis bitmap, the deviations from
    // the selected pixels of the rectangle.
    double mean[3] = {0, 0, 0};
    if (width > 0 && height > 0 && image.PixelFormat() == vx24RGB) {
      double sums[3] = {0, 0, 0};
      for (int32_t y = 0; y < height; ++y) {
        const auto* p = static_cast<const uint8_t*>(image.ScanLine(y));
        if (p == nullptr) continue;
        // Each row is summed in integers and only then added to the double totals, which avoids a
        // rounding step per pixel.
        uint64_t row[3] = {0, 0, 0};
        for (int32_t x = 0; x < width; ++x, p += 3)
          for (int c = 0; c < 3; ++c) row[c] += p[c];
        for (int c = 0; c < 3; ++c) sums[c] += static_cast<double>(row[c]);
      }
      const double n = static_cast<double>(width) * height;
      for (int c = 0; c < 3; ++c) mean[c] = sums[c] / n;
      // An empty mask counts as no mask; otherwise no pixel would pass the test below.
      const bool testMask = scope.mask != nullptr && !scope.mask->IsEmpty();
      const int32_t x1 = std::max(scope.x1, 0), y1 = std::max(scope.y1, 0);
      // The scope's right and bottom edges are exclusive, while the loops below run to inclusive
      // ends. With x2 = 10 and a width of 8 the last column read is 7.
      const int32_t x2 = std::min(scope.x2, width) - 1, y2 = std::min(scope.y2, height) - 1;
      double squares[3] = {0, 0, 0};
      int64_t count = 0;
      for (int32_t y = y1; y <= y2; ++y) {
        const auto* row = static_cast<const uint8_t*>(image.ScanLine(y));
        if (row == nullptr) continue;
        for (int32_t x = x1; x <= x2; ++x) {
          // The mask is addressed in its own coordinates, with the analysis bitmap's origin at the
          // corner of the mask's box: for X1 = 40, bitmap column 3 tests mask column 43.
          if (testMask && !scope.mask->IsPointInside(scope.mask->X1() + x, scope.mask->Y1() + y)) continue;
          const uint8_t* p = row + int64_t{x} * 3;
          for (int c = 0; c < 3; ++c) squares[c] += (p[c] - mean[c]) * (p[c] - mean[c]);
          ++count;
        }
      }
      // A mask or box that selects nothing leaves count at 0, and the division must then be
      // skipped.
      if (count > 0) {
        double sd = 0;
        for (double s : squares) sd += std::sqrt(s / static_cast<double>(count));
        // Deviations of 3, 6 and 9 in the three channels give 6.
        result = sd / 3.0;
      }
    }
  }
  DoFinishWork();
  return result;
}

// Counts the distinct colours in the scope's box, clipped to the bitmap. A 1-bit image needs only
// two flags; RGB images collect packed colours in an integer map whose key count is the answer.
int32_t TVarnexaProc::CalcImageNumColors() {
  int32_t result = 0;
  {
    static const TVXPixelFormatSet formats{vx1g, vx24RGB, vx32RGB};
    detail::AnalysisScope scope(*this, formats);
    if (!scope.ready()) return 0;
    TVXBitmap& image = *scope.bitmap;
    const int32_t x1 = std::max(scope.x1, 0), y1 = std::max(scope.y1, 0);
    const int32_t x2 = std::min(scope.x2, image.Width()) - 1, y2 = std::min(scope.y2, image.Height()) - 1;
    const TVXPixelFormat format = image.PixelFormat();
    if (format == vx1g) {
      bool seen[2] = {false, false};
      // Two values are all a 1-bit image can hold, so the scan ends after the row in which both
      // have turned up.
      for (int32_t y = y1; y <= y2 && !(seen[0] && seen[1]); ++y) {
        const auto* row = static_cast<const uint8_t*>(image.ScanLine(y));
        if (row == nullptr) continue;
        // The leftmost pixel sits in the highest bit of its byte. For x = 10 this reads byte 1 and
        // shifts by 5.
        for (int32_t x = x1; x <= x2; ++x) seen[(row[x >> 3] >> (7 - (x & 7))) & 1] = true;
      }
      result = int32_t{seen[0]} + int32_t{seen[1]};
    } else if (format == vx24RGB || format == vx32RGB) {
      TVXIntegerMap map(kColourBuckets);
      // Three bytes per pixel for 24-bit and four for 32-bit. The fourth byte never enters the
      // key, so pixels differing only there count as one colour.
      const int32_t step = image.BitCount() / 8;
      for (int32_t y = y1; y <= y2; ++y) {
        const auto* row = static_cast<const uint8_t*>(image.ScanLine(y));
        if (row == nullptr) continue;
        // Runs of one colour are common; the map sees each run once.
        int32_t last = -1;
        for (int32_t x = x1; x <= x2; ++x) {
          const uint8_t* p = row + int64_t{x} * step;
          // Bytes 1, 2, 3 pack to 0x030201. A key never exceeds 0xFFFFFF, so the starting value -1
          // cannot match a real colour and the first pixel of each row is always inserted.
          const int32_t key = (int32_t{p[2]} << 16) | (int32_t{p[1]} << 8) | p[0];
          if (key == last) continue;
          last = key;
          map.Insert(key);
        }
      }
      result = map.KeysCount();
    }
  }
  DoFinishWork();
  return result;
}

// Returns the share of the most frequent colour in percent of the whole image, ignoring the
// selection. For pixel formats other than 1-bit and 24-bit RGB the result stays -1 and Color is
// not written, though the end of work is still reported.
double TVarnexaProc::GetDominantColor(TRGB& Color) {
  double result = -1.0;
  if (!detail::prepareAnalysedImage(*this, anyFormat())) return result;
  TVXBitmap& image = *fWorkingBitmap;
  // Leaving here for an empty image keeps a pixel count of zero out of the divisions below.
  if (image.IsEmpty()) return result;
  const int32_t width = image.Width(), height = image.Height();
  const double pixels = static_cast<double>(width) * height;
  if (image.PixelFormat() == vx1g) {
    LuminanceHistogram hist{};
    VXCalcLuminanceHistogram(&image, hist);
    // Ties go to white.
    if (hist[1] < hist[0]) {
      Color = TRGB{0, 0, 0};
      result = static_cast<double>(hist[0]) / pixels * 100.0;
    } else {
      Color = TRGB{255, 255, 255};
      result = static_cast<double>(hist[1]) / pixels * 100.0;
    }
  } else if (image.PixelFormat() == vx24RGB) {
    // The map gives each colour an index into the counts; among equal
    // counts the colour the map's iteration meets first wins.
    TVXIntegerMap map(kColourBuckets);
    std::vector<int64_t> counts;
    int32_t lastKey = -1;
    int32_t lastIndex = 0;
    for (int32_t y = 0; y < height; ++y) {
      const auto* p = static_cast<const uint8_t*>(image.ScanLine(y));
      if (p == nullptr) continue;
      for (int32_t x = 0; x < width; ++x, p += 3) {
        const int32_t key = (int32_t{p[2]} << 16) | (int32_t{p[1]} << 8) | p[0];
        // Within a run of one colour the map lookup is skipped and the remembered index is used
        // again. The run may carry over from one row to the next.
        if (key != lastKey) {
          TVXIntegerMapItem* item = nullptr;
          // Insert tells whether the key is new. A new colour takes the next free slot, so the
          // first colour gets index 0 and the second index 1; a known colour hands back the index
          // stored earlier.
          if (map.Insert(key, item)) {
            item->value = static_cast<int32_t>(counts.size());
            counts.push_back(0);
          }
          lastKey = key;
          lastIndex = item->value;
        }
        ++counts[static_cast<size_t>(lastIndex)];
      }
    }
    int64_t best = 0;
    int32_t bestKey = 0;
    for (bool more = map.IterateBegin(); more; more = map.IterateNext()) {
      const int64_t count = counts[static_cast<size_t>(map.IterateGetValue())];
      // The comparison must stay strict for the first colour met to win a tie.
      if (count > best) {
        best = count;
        bestKey = map.IterateGetKey();
      }
    }
    if (best > 0) {
      // Unpacks the key in the order it was packed, lowest byte first; each cast keeps just the
      // low eight bits.
      Color = TRGB{static_cast<uint8_t>(bestKey), static_cast<uint8_t>(bestKey >> 8),
                   static_cast<uint8_t>(bestKey >> 16)};
      // A colour covering 50 of 200 pixels gives 25.
      result = static_cast<double>(best) / pixels * 100.0;
    }
  }
  DoFinishWork();
  return result;
}

// Hands the selection's box and both output spans to VXCalcDensityProfiles, which does the
// measuring. Its return value is dropped, so the end of work is reported whatever it was.
void TVarnexaProc::CalcDensityHistogram(std::span<int32_t> VertHist, std::span<int32_t> HorizHist,
                                        int32_t norm_vert, int32_t norm_horiz) {
  if (!detail::prepareAnalysedImage(*this, anyFormat())) return;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, polyCount = 0;
  const TPoint* poly = nullptr;
  TVXMask* mask = nullptr;
  // A mask's bounding box is measured whole: GetReSel gives it.
  (void)GetReSel(x1, y1, x2, y2, poly, polyCount, mask);
  (void)VXCalcDensityProfiles(fWorkingBitmap, x1, y1, x2, y2, VertHist, HorizHist, norm_vert, norm_horiz, this,
                              OnProgress);
  DoFinishWork();
}

// Returns true only when every byte compared is equal. Each measure is worked out per colour
// channel, and the outputs give the lowest and highest of the three. When the images cannot be
// compared, it returns false before writing any output, so the caller's values remain.
bool TVarnexaProc::ComputeImageEquality(TVXBitmap* SecondImage, double& psnr_min, double& psnr_max,
                                        double& mse_min, double& mse_max, double& rmse_min, double& rmse_max,
                                        double& pae_min, double& pae_max, double& mae_min, double& mae_max) {
  if (!detail::prepareAnalysedImage(*this, anyFormat()) || SecondImage == nullptr) return false;
  TVXBitmap& image = *fWorkingBitmap;
  if (image.PixelFormat() != vx24RGB || SecondImage->PixelFormat() != vx24RGB || !sameSize(image, *SecondImage) ||
      image.IsEmpty())
    return false;
  // A starting minimum above any value the measures can reach, the largest being a mean squared
  // error of 65025. No measure is negative, so 0 serves as the starting maximum.
  constexpr double kNoMin = 1000000000.0;
  psnr_min = mse_min = rmse_min = pae_min = mae_min = kNoMin;
  psnr_max = mse_max = rmse_max = pae_max = mae_max = 0;
  const int32_t width = image.Width(), height = image.Height();
  uint64_t absSum[3] = {0, 0, 0}, squareSum[3] = {0, 0, 0};
  int32_t peak[3] = {0, 0, 0};
  for (int32_t y = 0; y < height; ++y) {
    const auto* p = static_cast<const uint8_t*>(image.ScanLine(y));
    const auto* q = static_cast<const uint8_t*>(SecondImage->ScanLine(y));
    if (p == nullptr || q == nullptr) continue;
    // Counts bytes rather than pixels, in 64 bits because three times the width may not fit in 32.
    // The remainder by 3 gives the channel.
    for (int64_t i = 0; i < int64_t{width} * 3; ++i) {
      const int32_t d = int32_t{q[i]} - p[i];
      const int32_t c = static_cast<int32_t>(i % 3);
      const auto a = static_cast<uint32_t>(d < 0 ? -d : d);
      absSum[c] += a;
      squareSum[c] += uint64_t{a} * a;
      peak[c] = std::max(peak[c], static_cast<int32_t>(a));
    }
  }
  const double n = static_cast<double>(width) * height;
  bool equal = true;
  auto update = [](double v, double& lo, double& hi) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  };
  for (int c = 0; c < 3; ++c) {
    const double mae = static_cast<double>(absSum[c]) / n;
    const double mse = static_cast<double>(squareSum[c]) / n;
    const double rmse = std::sqrt(mse);
    // A root mean square error of 25.5 gives 20 dB. A channel without differences would divide by
    // zero, so it reports 0; identical channels therefore show the lowest figure, not the highest.
    const double psnr = mse != 0 ? 20.0 * std::log10(255.0 / rmse) : 0.0;
    update(psnr, psnr_min, psnr_max);
    update(mse, mse_min, mse_max);
    update(rmse, rmse_min, rmse_max);
    update(peak[c], pae_min, pae_max);
    update(mae, mae_min, mae_max);
    if (peak[c] != 0) equal = false;
  }
  DoFinishWork();
  return equal;
}

// Scores likeness by gray level over the area both images share from the top left corner: 1 for
// equal levels everywhere, 0 when there is no common area. DiffBitmap, if usable, is reallocated
// to that area and receives the absolute difference of each pixel.
double TVarnexaProc::CompareWith(TVXBitmap* SecondImage, TVXBitmap* DiffBitmap) {
  if (!detail::prepareAnalysedImage(*this, anyFormat()) || SecondImage == nullptr) return 0;
  TVXBitmap& image = *fWorkingBitmap;
  // A difference bitmap of another format is left alone, and the score is still computed. The same
  // holds when its allocation fails below.
  if (DiffBitmap != nullptr && DiffBitmap->PixelFormat() != vx8g && DiffBitmap->PixelFormat() != vx8p)
    DiffBitmap = nullptr;
  const int32_t width = std::min(image.Width(), SecondImage->Width());
  const int32_t height = std::min(image.Height(), SecondImage->Height());
  if (DiffBitmap != nullptr) {
    if (width > 0 && height > 0 && DiffBitmap->Allocate(width, height, DiffBitmap->PixelFormat())) {
      for (int32_t y = 0; y < height; ++y)
        if (auto* row = static_cast<uint8_t*>(DiffBitmap->ScanLine(y))) std::fill_n(row, width, uint8_t{255});
    } else {
      DiffBitmap = nullptr;
    }
  }
  double result = 0;
  if (width > 0 && height > 0) {
    const GrayWeights weights = GrayWeights::Current();
    // Direct row access needs both images in 24-bit RGB. Any other pairing, or a row that cannot
    // be had, goes pixel by pixel through GetPixels.
    const bool rows = image.PixelFormat() == vx24RGB && SecondImage->PixelFormat() == vx24RGB;
    double sum = 0;
    for (int32_t y = 0; y < height; ++y) {
      const auto* p = rows ? static_cast<const uint8_t*>(image.ScanLine(y)) : nullptr;
      const auto* q = rows ? static_cast<const uint8_t*>(SecondImage->ScanLine(y)) : nullptr;
      auto* out = DiffBitmap != nullptr ? static_cast<uint8_t*>(DiffBitmap->ScanLine(y)) : nullptr;
      int64_t rowSum = 0;
      for (int32_t x = 0; x < width; ++x) {
        int32_t g1 = 0, g2 = 0;
        if (p != nullptr && q != nullptr) {
          // Level takes red first, while the pixel bytes are stored blue first, hence the
          // descending offsets.
          g1 = weights.Level(p[x * 3 + 2], p[x * 3 + 1], p[x * 3]);
          g2 = weights.Level(q[x * 3 + 2], q[x * 3 + 1], q[x * 3]);
        } else {
          g1 = weights.Level(image.GetPixels(x, y));
          g2 = weights.Level(SecondImage->GetPixels(x, y));
        }
        const int32_t d = std::abs(g1 - g2);
        rowSum += d;
        if (out != nullptr) out[x] = static_cast<uint8_t>(std::min(d, 255));
      }
      sum += static_cast<double>(rowSum) / 255.0;
    }
    // A difference of 51 at every pixel adds 0.2 each, so the result is 0.8.
    result = 1.0 - sum / (static_cast<double>(width) * height);
  }
  DoFinishWork();
  return result;
}

// Turns a histogram distance into a likeness by subtracting it from 1. The result is 0 without a
// report when the second image is null or this image is refused. Both histograms are always filled
// for all four contents, whichever GrayScale then picks.
double TVarnexaProc::CompareHistogramWith(TVXBitmap* SecondImage, TVXCmpMode Mode, bool GrayScale) {
  if (!detail::prepareAnalysedImage(*this, detail::rgb24Formats()) || SecondImage == nullptr) return 0;
  TVXBitmap& image = *fWorkingBitmap;
  const TVXHistogramContent content{vxhcRed, vxhcGreen, vxhcBlue, vxhcGray};
  TVXHistogram mine, theirs;
  VXCalcHistogram(&image, 0, 0, image.Width(), SecondImage->Height(), nullptr, content, mine);
  VXCalcHistogram(SecondImage, 0, 0, image.Width(), SecondImage->Height(), nullptr, content, theirs);
  double result = 0;
  // Gray mode compares channel 3 alone; colour mode averages the distances of channels 0 to 2, so
  // 0.1, 0.2 and 0.3 give 0.8.
  if (GrayScale)
    result = 1.0 - VXCompareHistograms(mine, theirs, Mode, 3);
  else
    result = 1.0 - (VXCompareHistograms(mine, theirs, Mode, 0) + VXCompareHistograms(mine, theirs, Mode, 1) +
                    VXCompareHistograms(mine, theirs, Mode, 2)) /
                       3.0;
  DoFinishWork();
  return result;
}

}  // namespace varnexa
