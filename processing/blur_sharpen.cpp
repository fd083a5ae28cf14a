// The unsharp mask, the neighbourhood sharpen, the motion blur and the
// symmetric-nearest-neighbour filter.

#include "processing/blur_sharpen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/system_info.h"
#include "platform/rtl/rtl_math.h"
#include "processing/gaussian_blur.h"
#include "processing/pixel_area_p.h"

namespace varnexa {

namespace {

// Round to the nearest integer, halves to even, for |Value| below 2^51:
// adding and taking away 1.5 x 2^52 leaves the value rounded by the
// processor's default rounding.
inline int64_t roundEven(double Value) noexcept {
  // At this size neighbouring doubles are exactly 1 apart, so the addition itself drops the
  // fraction: 2.5 gives 2 and 3.5 gives 4. Compiler options that let floating-point sums be
  // regrouped would cancel the two steps and lose the rounding.
  constexpr double kShift = 6755399441055744.0;
  return static_cast<int64_t>((Value + kShift) - kShift);
}

// Positions outside 0..Last take the nearest end, so the motion blur repeats the image's edge
// pixels.
inline int64_t clampIndex(int64_t Value, int64_t Last) noexcept { return Value < 0 ? 0 : (Value > Last ? Last : Value); }

// Whether rows stay where ScanLine put them (memory or platform storage),
// so that several rows can be used at once and from several threads.
bool rowsStayInPlace(TVXBitmap& Bitmap) { return Bitmap.Location() != vxFile && !Bitmap.IsVirtual(); }

}  // namespace

// ---- unsharp mask ---------------------------------------------------------------------------

void VXUnsharpMask(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Radius, double Amount,
                   double Threshold, const TVXProgressEvent& OnProgress, TObject* Sender) {
  detail::PixelArea area;
  // A NaN Amount is refused here because clamping would not remove it and it would reach the
  // integer conversion in the table.
  if (std::isnan(Amount) || Bitmap == nullptr || Bitmap->PixelFormat() != vx24RGB ||
      !detail::clipArea(Bitmap, x1, y1, x2, y2, area))
    return;
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  // The whole image is copied, not just the area, so that the blur near the area's border sees the
  // real pixels beyond it.
  TVXBitmap blurred;
  blurred.SetLocation(vxMemory);
  if (!blurred.Allocate(width, height, vx24RGB)) return;
  const auto rowBytes = static_cast<size_t>(width) * 3;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* from = detail::rowAt(Bitmap, y);
    uint8_t* to = detail::rowAt(&blurred, y);
    if (to == nullptr) return;
    // A row that cannot be read enters the blur as black.
    if (from != nullptr)
      std::memcpy(to, from, rowBytes);
    else
      std::memset(to, 0, rowBytes);
  }
  VXGaussianBlur(&blurred, Sender, Radius, OnProgress);

  // The new value of every (difference, value) pair: d = -255..255 by rows.
  const double t = Threshold * 255.0;
  // 511 differences by 256 values. Every channel byte then costs one lookup instead of
  // floating-point arithmetic.
  std::vector<uint8_t> table(511 * 256);
  for (int32_t d = -255; d <= 255; ++d) {
    uint8_t* row = table.data() + static_cast<size_t>(d + 255) * 256;
    // A Threshold of 0.1 makes t 25.5, so differences up to 12 either way leave the value alone
    // and 13 is the first to be sharpened.
    const bool keep = std::abs(2.0 * d) < t;
    for (int32_t v = 0; v < 256; ++v) {
      if (keep) {
        row[v] = static_cast<uint8_t>(v);
        continue;
      }
      // Held to 0..255 before rounding, which is the same as after it and
      // keeps an enormous Amount from leaving the integers.
      // (An infinite Amount leaves an unchanged channel alone.)
      const double value = std::clamp(v + (d == 0 ? 0.0 : d * Amount), 0.0, 255.0);
      // For a value of 100 over a blurred 90, d is 10; an Amount of 0.5 stores 105.
      row[v] = static_cast<uint8_t>(roundEven(value));
    }
  }
  // Byte positions within a row, the end exclusive; the three channels are handled alike, so the
  // loop does not need to know about pixels.
  const int64_t from = int64_t{area.x1} * 3;
  const int64_t to = (int64_t{area.x2} + 1) * 3;
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    uint8_t* row = detail::rowAt(Bitmap, y);
    if (row == nullptr) continue;
    const uint8_t* soft = detail::rowAt(&blurred, y);
    // The difference is shifted by 255 to make the row index start at 0. Both uses of row[i] are
    // read before the new value is stored.
    for (int64_t i = from; i < to; ++i)
      row[i] = table[static_cast<size_t>(row[i] - soft[i] + 255) * 256 + row[i]];
  }
  Bitmap->Changed();
}

// ---- sharpen ---------------------------------------------------------------------------------

TRGB VXSharpenNeighbourAverage(TVXBitmap* Bitmap, int32_t x, int32_t y, int32_t N) {
  if (Bitmap == nullptr || Bitmap->IsEmpty() || N < 0) return TRGB{};
  const int32_t step = detail::rgbStep(Bitmap);
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  if (step == 0 || x < 0 || y < 0 || x >= width || y >= height) return TRGB{};
  const int64_t left = std::max<int64_t>(int64_t{x} - N, 0), right = std::min<int64_t>(int64_t{x} + N, width - 1);
  const int64_t top = std::max<int64_t>(int64_t{y} - N, 0), bottom = std::min<int64_t>(int64_t{y} + N, height - 1);
  // The number of window pixels that share neither row nor column with (x, y). Away from the edges
  // N = 1 gives 2 x 2 = 4, the diagonal neighbours; in an image corner just one remains.
  const int64_t count = (right - left) * (bottom - top);
  // Happens for N = 0 and where the image is a single row or column, and would otherwise divide by
  // zero.
  if (count == 0) return TRGB{};
  int64_t sums[3] = {};
  for (int64_t r = top; r <= bottom; ++r) {
    if (r == y) continue;
    const uint8_t* row = detail::rowAt(Bitmap, static_cast<int32_t>(r));
    // An unreadable row adds nothing to the sums but still counts in the divisor.
    if (row == nullptr) continue;
    for (int64_t c = left; c <= right; ++c)
      if (c != x)
        for (int32_t k = 0; k < 3; ++k) sums[k] += row[c * step + k];
  }
  // The sums follow the byte order in the row, blue first, which is also the order of the fields
  // in TRGB.
  return TRGB{static_cast<uint8_t>(sums[0] / count), static_cast<uint8_t>(sums[1] / count),
              static_cast<uint8_t>(sums[2] / count)};
}

void VXSharpen(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Intensity,
               int32_t Neighbourhood, const TVXProgressEvent& OnProgress, TObject* Sender) {
  detail::PixelArea area;
  if (Bitmap == nullptr || Neighbourhood < 0 || !detail::clipArea(Bitmap, x1, y1, x2, y2, area)) return;
  const int32_t step = detail::rgbStep(Bitmap);
  if (step == 0) return;
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  // Neighbourhood is the window's full size, so 3 reaches one pixel each way. A reach beyond the
  // longer image side would add no pixels, and the cap keeps the later sums small.
  const int64_t n = std::min<int64_t>(Neighbourhood / 2, std::max(width, height));
  const double k = Intensity / 10.0;

  // The result of every (value, average) pair.
  std::vector<uint8_t> table(256 * 256);
  // Pushes the value away from its average: 100 over an average of 90 becomes 110 at Intensity 10,
  // where k is 1. Fractions are cut off, and a negative Intensity pulls towards the average
  // instead.
  for (int32_t c = 0; c < 256; ++c)
    for (int32_t a = 0; a < 256; ++a)
      table[static_cast<size_t>(c) * 256 + a] = static_cast<uint8_t>(std::clamp(c + (c - a) * k, 0.0, 255.0));

  // The columns any window of the rectangle reaches, their running sums over
  // the window's rows, and the results, written back at the end (windows
  // read the image as it was).
  const int64_t left = std::max<int64_t>(area.x1 - n, 0);
  const int64_t right = std::min<int64_t>(area.x2 + n, width - 1);
  const auto columns = static_cast<size_t>(right - left + 1);
  // Three running sums per column, covering the rows top..bottom of the current window; addRow is
  // what changes them.
  std::vector<int64_t> columnSums(columns * 3, 0);
  // One entry more than there are columns, the first staying 0, so the sum over any span is a
  // difference of two entries without a special case at the left.
  std::vector<int64_t> columnPrefix((columns + 1) * 3, 0);
  std::vector<int64_t> rowPrefix((columns + 1) * 3, 0);
  const auto rectBytes = static_cast<size_t>(area.columns()) * static_cast<size_t>(step);
  std::vector<uint8_t> result(rectBytes * static_cast<size_t>(area.rows()));

  // A sign of 1 takes a row into the window and -1 takes it out. An unreadable row is skipped both
  // ways, which keeps the sums balanced.
  auto addRow = [&](int64_t r, int64_t sign) {
    const uint8_t* row = detail::rowAt(Bitmap, static_cast<int32_t>(r));
    if (row == nullptr) return;
    for (size_t i = 0; i < columns; ++i)
      for (int32_t c = 0; c < 3; ++c)
        columnSums[i * 3 + c] += sign * row[(left + static_cast<int64_t>(i)) * step + c];
  };
  int64_t top = std::max<int64_t>(area.y1 - n, 0);
  int64_t bottom = std::min<int64_t>(area.y1 + n, height - 1);
  // Fills the window of the first row; from there on it only slides down.
  for (int64_t r = top; r <= bottom; ++r) addRow(r, 1);

  const detail::RowProgress progress(OnProgress, Sender);
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    const int64_t newTop = std::max<int64_t>(y - n, 0);
    const int64_t newBottom = std::min<int64_t>(y + n, height - 1);
    // Moving from y = 4 to y = 5 with n = 1 adds row 6 and then removes row 3. A row enters and
    // leaves at most once, so the cost does not grow with the neighbourhood.
    for (; bottom < newBottom;) addRow(++bottom, 1);
    for (; top < newTop; ++top) addRow(top, -1);
    const uint8_t* row = detail::rowAt(Bitmap, y);
    uint8_t* out = result.data() + static_cast<size_t>(y - area.y1) * rectBytes;
    if (row == nullptr) {
      progress.rectangleRow(area, y);
      continue;
    }
    for (size_t i = 0; i < columns; ++i)
      for (int32_t c = 0; c < 3; ++c) {
        // Rebuilt for each image row, as the column sums have just moved; rowPrefix does the same
        // for the pixel's own row.
        columnPrefix[(i + 1) * 3 + c] = columnPrefix[i * 3 + c] + columnSums[i * 3 + c];
        rowPrefix[(i + 1) * 3 + c] = rowPrefix[i * 3 + c] + row[(left + static_cast<int64_t>(i)) * step + c];
      }
    const int64_t rowsOff = bottom - top;  // window height - 1
    for (int32_t x = area.x1; x <= area.x2; ++x) {
      // Both ends are relative to left, the first column held in the sums; l is inclusive and r
      // exclusive.
      const int64_t l = std::max<int64_t>(x - n, 0) - left;
      const int64_t r = std::min<int64_t>(x + n, width - 1) - left + 1;
      // Window width less one times height less one, the same count as in
      // VXSharpenNeighbourAverage.
      const int64_t count = (r - l - 1) * rowsOff;
      const uint8_t* source = row + int64_t{x} * step;
      uint8_t* target = out + static_cast<size_t>(x - area.x1) * static_cast<size_t>(step);
      for (int32_t c = 0; c < 3; ++c) {
        int64_t average = 0;
        if (count != 0) {
          const int64_t window = columnPrefix[r * 3 + c] - columnPrefix[l * 3 + c];
          const int64_t ownRow = rowPrefix[r * 3 + c] - rowPrefix[l * 3 + c];
          const int64_t ownColumn = columnSums[static_cast<size_t>(x - left) * 3 + c];
          // Taking away the pixel's row and column removes the pixel twice, so it is added back
          // once: in a 3 x 3 window 9 - 3 - 3 + 1 leaves the 4 diagonal neighbours.
          average = (window - ownRow - ownColumn + source[c]) / count;
        }
        target[c] = table[static_cast<size_t>(source[c]) * 256 + static_cast<size_t>(average)];
      }
      // The fourth byte of a pixel is carried over unsharpened; without this the write-back would
      // put 0 there.
      if (step == 4) target[3] = source[3];
    }
    progress.rectangleRow(area, y);
  }
  // Written only now because rows leaving the window are subtracted with the values they had on
  // entering; changing the image earlier would upset the sums.
  for (int32_t y = area.y1; y <= area.y2; ++y)
    if (uint8_t* row = detail::rowAt(Bitmap, y, int64_t{area.x1} * step))
      std::memcpy(row, result.data() + static_cast<size_t>(y - area.y1) * rectBytes, rectBytes);
  Bitmap->Changed();
}

// ---- motion blur -----------------------------------------------------------------------------

namespace {

// The blur of one plane of Channels bytes a pixel (vx8g or vx24RGB).
void motionBlurPlane(TVXBitmap& Bitmap, int32_t Channels, const std::vector<double>& Weights, double StepX,
                     double StepY, const TVXProgressEvent& OnProgress, TObject* Sender) {
  const int32_t width = Bitmap.Width();
  const int32_t height = Bitmap.Height();
  const auto rowBytes = static_cast<size_t>(width) * static_cast<size_t>(Channels);
  // The image as it was, read by every tap; the results go straight into
  // the bitmap's rows.
  std::vector<uint8_t> source(rowBytes * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y)
    if (const uint8_t* row = detail::rowAt(&Bitmap, y)) std::memcpy(source.data() + rowBytes * y, row, rowBytes);
  const auto taps = static_cast<int32_t>(Weights.size());
  std::vector<double> offsetX(static_cast<size_t>(taps)), offsetY(static_cast<size_t>(taps));
  // Tap 0 is the pixel itself and the others follow at equal steps in one direction, so the smear
  // is one-sided.
  for (int32_t k = 0; k < taps; ++k) {
    offsetX[static_cast<size_t>(k)] = k * StepX;
    offsetY[static_cast<size_t>(k)] = k * StepY;
  }
  std::vector<const uint8_t*> tapRows(static_cast<size_t>(taps));
  double weightSum = 0.0;
  for (double w : Weights) weightSum += w;
  for (int32_t y = 0; y < height; ++y) {
    // The vertical part of a tap depends on y alone, so its source row is looked up once for the
    // whole output row.
    for (int32_t k = 0; k < taps; ++k)
      tapRows[static_cast<size_t>(k)] =
          source.data() + rowBytes * clampIndex(roundEven(y + offsetY[static_cast<size_t>(k)]), height - 1);
    if (uint8_t* out = detail::rowAt(&Bitmap, y)) {
      for (int32_t x = 0; x < width; ++x) {
        // Room for three channels, which bounds what Channels may be.
        double sums[3] = {};
        for (int32_t k = 0; k < taps; ++k) {
          const int64_t column = clampIndex(roundEven(x + offsetX[static_cast<size_t>(k)]), width - 1);
          const uint8_t* p = tapRows[static_cast<size_t>(k)] + column * Channels;
          const double w = Weights[static_cast<size_t>(k)];
          for (int32_t c = 0; c < Channels; ++c) sums[c] += w * p[c];
        }
        for (int32_t c = 0; c < Channels; ++c) {
          // Dividing by the sum keeps an even area even; a sum too close to zero is not divided
          // by.
          const double value = std::abs(weightSum) > 1e-6 ? sums[c] / weightSum : sums[c];
          out[static_cast<int64_t>(x) * Channels + c] = static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
        }
      }
    }
    // A one-row image reports 100 at once, avoiding 0 / 0; otherwise the last row gives exactly
    // 100.
    if (OnProgress)
      OnProgress(Sender, height > 1 ? static_cast<int32_t>(Trunc(static_cast<double>(y) / (height - 1) * 100.0)) : 100);
  }
}

}  // namespace

void VXMotionBlur(TVXBitmap* Bitmap, int32_t Radius, int32_t Sigma, double Angle, const TVXProgressEvent& OnProgress,
                  TObject* Sender) {
  if (Bitmap == nullptr || Sigma < 1 || !std::isfinite(Angle) || Bitmap->IsEmpty()) return;
  const TVXPixelFormat format = Bitmap->PixelFormat();
  if (format != vx8g && format != vx24RGB) return;
  // Taps further out than width plus height would land on the edge pixels anyway, and the cap
  // bounds the size of the weight table.
  const int64_t radius = std::clamp<int64_t>(Radius, 0, int64_t{Bitmap->Width()} + Bitmap->Height());
  // Radius 5 gives 11 taps, and a Radius of 0 still gives 3.
  const int64_t n = std::max<int64_t>(2 * radius + 1, 3);

  std::vector<double> weights(static_cast<size_t>(n));
  const double sigma = Sigma;
  const double norm = std::sqrt(2.0 * std::numbers::pi) * sigma;
  double total = 0.0;
  for (int64_t k = 0; k < n; ++k) {
    double w = 0.0;
    // A tap adds up three samples of a Gaussian whose deviation is 3 x sigma, a third of a pixel
    // apart: tap 1 takes i = 3, 4 and 5.
    for (int64_t i = 3 * k; i <= 3 * k + 2; ++i) {
      const auto d = static_cast<double>(i);
      w += std::exp(-(d * d) / (18.0 * sigma * sigma)) / norm;
    }
    weights[static_cast<size_t>(k)] = w;
    total += w;
  }
  // Scaled to a sum of 1. The total cannot be 0, because the first sample of tap 0 is the peak of
  // the curve.
  for (double& w : weights) w /= total;

  const double a = Angle * std::numbers::pi / 180.0;
  // The direction is rounded to whole steps over n taps, so short blurs know few angles: with n =
  // 3, 10 degrees becomes 3 across and 1 down, about 18 degrees.
  const auto s = static_cast<double>(Round(std::sin(a) * static_cast<double>(n)));
  const auto c = static_cast<double>(Round(std::cos(a) * static_cast<double>(n)));
  // Not zero: n is at least 3 and one of sine and cosine is at least 0.7 in size, so one component
  // rounds to 2 or more.
  const double length = std::sqrt(s * s + c * c);
  motionBlurPlane(*Bitmap, format == vx24RGB ? 3 : 1, weights, c / length, s / length, OnProgress, Sender);
  // The alpha gets the same taps, so transparency smears along with the colour. It is given no
  // progress event, or the percentage would run through twice.
  if (Bitmap->HasAlphaChannel())
    if (TVXBitmap* alpha = Bitmap->AlphaChannelOpt()) motionBlurPlane(*alpha, 1, weights, c / length, s / length, {}, nullptr);
  Bitmap->Changed();
}

// ---- symmetric nearest neighbour -------------------------------------------------------------

namespace {

// The colour distance of P to C.
inline int32_t snnDistance(const TRGB& C, const TRGB& P) noexcept {
  // The mean red shifts the weights: red counts from about 2 to 3 times, blue from about 3 down to
  // 2, green 4 times. Reds of 200 and 100 with the rest equal give m = 150 and a distance of
  // 25859. The largest products fit 32 bits.
  const int32_t m = (C.r + P.r) >> 1;
  const int32_t dr = C.r - P.r, dg = C.g - P.g, db = C.b - P.b;
  return (((m + 512) * dr * dr) >> 8) + 4 * dg * dg + (((767 - m) * db * db) >> 8);
}

}  // namespace

// Rows y1_..y2_ are inclusive. The padded pixels and the bitmap belong to the caller and must
// outlive the run; stripes must not overlap, since Execute writes its rows without a lock.
TSNNThread::TSNNThread(bool useThread, int32_t Radius_, const SNNPaddedCopy& oldbmp_, TVXBitmap* Bitmap_, int32_t y1_,
                       int32_t y2_, const TVXProgressEvent& OnProgress_, TObject* Sender_, int32_t threadIndex_)
    : TVXExecutor(useThread),
      fRadius(Radius_),
      fOld(oldbmp_),
      fBitmap(Bitmap_),
      fY1(y1_),
      fY2(y2_),
      fThreadIndex(threadIndex_),
      fOnProgress(OnProgress_),
      fSender(Sender_),
      fInCallingThread(!useThread) {}

void TSNNThread::DoProgress() {
  if (fOnProgress) fOnProgress(fSender, fPercentage);
}

void TSNNThread::Execute() {
  if (fBitmap == nullptr || fOld.Pixels == nullptr) return;
  const int32_t width = fBitmap->Width();
  const int64_t stride = fOld.Width;
  // Uses the full radius even if the padding was cut to the image size: the pairs left out would
  // both lie outside the image and add only black.
  const int64_t divisor = (int64_t{fRadius} + 1) * (int64_t{fRadius} + 1);
  const bool reports = fThreadIndex == 0 && fInCallingThread && fOnProgress;
  for (int32_t y = fY1; y <= fY2; ++y) {
    auto* out = reinterpret_cast<TRGB*>(detail::rowAt(fBitmap, y));
    if (out != nullptr) {
      // The padding lets every pixel reach PadX and PadY away without a bounds check.
      const TRGB* centreRow = fOld.Pixels + (int64_t{y} + fOld.PadY) * stride + fOld.PadX;
      for (int32_t x = 0; x < width; ++x) {
        const TRGB c = centreRow[x];
        int64_t sumR = 0, sumG = 0, sumB = 0;
        // Each pixel up and to the left is paired with its mirror image through the centre. Radius
        // 1 makes 4 pairs, the last being the centre with itself, which matches the divisor of 4.
        for (int32_t dy = -fOld.PadY; dy <= 0; ++dy) {
          const TRGB* rowA = centreRow + dy * stride + x;
          const TRGB* rowB = centreRow - dy * stride + x;
          for (int32_t dx = -fOld.PadX; dx <= 0; ++dx) {
            const TRGB& a = rowA[dx];
            const TRGB& b = rowB[-dx];
            // The one closer in colour to the centre is summed, so across an edge the side the
            // centre belongs to wins; on a tie the lower right one is taken.
            const TRGB& pick = snnDistance(c, a) < snnDistance(c, b) ? a : b;
            sumR += pick.r;
            sumG += pick.g;
            sumB += pick.b;
          }
        }
        out[x] = TRGB{static_cast<uint8_t>(sumB / divisor), static_cast<uint8_t>(sumG / divisor),
                      static_cast<uint8_t>(sumR / divisor)};
      }
    }
    if (reports) {
      const auto per = static_cast<int32_t>(Trunc(y / ((fY2 - fY1) + 0.5) * 100.0));
      // Reports a percentage only when the whole number has changed, not on every row.
      if (per != fPercentage) {
        fPercentage = per;
        DoProgress();
      }
    }
  }
}

void VXSymmetricNearestNeighbour(TVXBitmap* Bitmap, int32_t Radius, TObject* Sender, const TVXProgressEvent& OnProgress) {
  if (Bitmap == nullptr || Radius < 0 || Bitmap->IsEmpty() || Bitmap->PixelFormat() != vx24RGB) return;
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  // The padding adds less than twice the image size, so this bound keeps the padded width within
  // 32 bits.
  if (int64_t{width} * 3 > INT32_MAX || int64_t{height} * 3 > INT32_MAX) return;
  SNNPaddedCopy padded;
  padded.PadX = std::min(Radius, width - 1);
  padded.PadY = std::min(Radius, height - 1);
  padded.Width = width + 2 * padded.PadX;
  const int64_t paddedHeight = int64_t{height} + 2 * int64_t{padded.PadY};
  // The border around the copied image stays black, as do rows that cannot be read.
  std::vector<TRGB> pixels(static_cast<size_t>(padded.Width) * static_cast<size_t>(paddedHeight), TRGB{});
  for (int32_t y = 0; y < height; ++y)
    if (const auto* row = reinterpret_cast<const TRGB*>(detail::rowAt(Bitmap, y)))
      std::memcpy(pixels.data() + (int64_t{y} + padded.PadY) * padded.Width + padded.PadX, row,
                  static_cast<size_t>(width) * sizeof(TRGB));
  padded.Pixels = pixels.data();

  // Rows that may move in memory cannot be shared between threads, so such bitmaps are done in one
  // stripe. Holding the count to the height gives every stripe at least one row.
  const int32_t n = rowsStayInPlace(*Bitmap) ? std::clamp(VXGetThreadCount(width, height), 1, height) : 1;
  // The last stripe takes the remainder: 10 rows over 3 stripes make 0..2, 3..5 and 6..9.
  const int32_t q = height / n;
  TVXThreadPool pool;
  // The other stripes start on threads of their own; stripe 0 runs last, in
  // this thread, which alone reports progress. Running it here, rather than
  // on a thread of its own as well, keeps a many-worker run reporting
  // progress instead of staying silent until the end.
  for (int32_t i = 1; i < n; ++i)
    pool.Add(std::make_unique<TSNNThread>(true, Radius, padded, Bitmap, i * q, i == n - 1 ? height - 1 : (i + 1) * q - 1,
                                          OnProgress, Sender, i));
  pool.Add(std::make_unique<TSNNThread>(false, Radius, padded, Bitmap, 0, n == 1 ? height - 1 : q - 1, OnProgress,
                                        Sender, 0));
  // Must come before the return, because the stripes read from the local pixels vector, and before
  // Changed, so that the bitmap is complete when it is announced.
  pool.Join();
  Bitmap->Changed();
}

}  // namespace varnexa
