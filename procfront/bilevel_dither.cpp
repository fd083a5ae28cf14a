// Ordered dither and Floyd-Steinberg error diffusion to one bit per pixel.

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_conversion.h"
#include "procfront/bilevel.h"
#include "procfront/pixel_rows_p.h"
#include "procfront/private_services_p.h"

namespace varnexa {

// Turns an image into one bit per pixel in two ways, by comparing grey levels with an 8 x 8 matrix
// or by passing each pixel's rounding error to its neighbours. Both clear a row of a separate vx1g
// result and then set only its white bits. The in-place entry points hand that result to
// AssignImage as their last step, so the source stays readable while rows are being made.
void VXConvertToBWOrdered(TVXBitmap* Bitmap, TProgressRec& Progress) {
  if (Bitmap == nullptr || Bitmap->PixelFormat() != vx24RGB || Bitmap->IsEmpty()) return;
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  const auto weights = detail::GrayWeights::Current();
  const double perRow = 100.0 / (height + 0.5);
  TVXBitmap result;
  detail::allocateOrThrow(result, width, height, vx1g);
  for (int32_t y = 0; y < height; ++y) {
    const auto* src = static_cast<const TRGB*>(Bitmap->ScanLine(y));
    auto* dst = static_cast<uint8_t*>(result.ScanLine(y));
    std::memset(dst, 0, static_cast<size_t>(result.RowLen()));
    for (int32_t x = 0; x < width; ++x) {
      const TRGB c = src[x];
      // Near-white pixels stay white whatever their matrix cell, so paper
      // backgrounds come out clean.
      const int32_t level = (c.r > 250 && c.g > 250 && c.b > 250) ? 64 : weights.Level(c) >> 2;
      if (detail::orderedWhite(level, x, y)) detail::putBit(dst, x, true);
    }
    detail::reportProgress(Progress, (y + 1) * perRow);
  }
  Bitmap->AssignImage(&result);
}

namespace detail {

void diffuseTo1Bit(TVXBitmap& Source, TVXBitmap& Dest, TProgressRec& Progress) {
  requireOneBitOfSize(Source, Dest);
  const int32_t width = Source.Width();
  const int32_t height = Source.Height();
  const auto weights = GrayWeights::Current();
  // Together with y * perRow below, four rows report 0, 25, 50 and 75.
  const double perRow = 100.0 / height;
  std::vector<TRGB> colours(static_cast<size_t>(width));
  std::vector<double> err(static_cast<size_t>(width), 0.0);
  std::vector<double> next(static_cast<size_t>(width), 0.0);
  int32_t direction = 1;
  for (int32_t y = 0; y < height; ++y) {
    auto* dst = static_cast<uint8_t*>(Dest.ScanLine(y));
    std::memset(dst, 0, static_cast<size_t>(Dest.RowLen()));
    if (!readRowRGB(Source, y, colours)) {
      // A format without colours reads as black; the row stays written.
      std::fill(colours.begin(), colours.end(), TRGB{});
    }
    // After the swap this buffer still holds the errors the finished row has used up, and they
    // must not be added again.
    std::fill(next.begin(), next.end(), 0.0);
    for (int32_t i = 0; i < width; ++i) {
      const int32_t x = direction > 0 ? i : width - 1 - i;
      const double level = weights.Level(colours[x]) + err[x];
      const double out = std::floor(level + 0.5) >= 128 ? 255.0 : 0.0;
      if (out > 0) putBit(dst, x, true);
      // The error is not clamped. Level 100 turns black and leaves 100, which spreads as 43.75
      // ahead, 31.25 below, 18.75 below behind and 6.25 below ahead. Shares that would fall
      // outside the row are dropped.
      const double e = level - out;
      next[x] += e * 5 / 16;
      const int32_t ahead = x + direction;
      const int32_t behind = x - direction;
      if (ahead >= 0 && ahead < width) {
        err[ahead] += e * 7 / 16;
        next[ahead] += e * 1 / 16;
      }
      if (behind >= 0 && behind < width) next[behind] += e * 3 / 16;
    }
    // Ahead and behind follow the direction, so the weights are mirrored on rows that run right to
    // left.
    direction = -direction;
    std::swap(err, next);
    reportProgress(Progress, y * perRow);
  }
}

}  // namespace detail

void VXConvertToBWFloydSteinberg(TVXBitmap* Bitmap, TObject* Sender, const TVXProgressEvent& OnProgress) {
  if (Bitmap == nullptr || Bitmap->IsEmpty() || Bitmap->PixelFormat() == vxnull) return;
  TProgressRec progress;
  progress.fOnProgress = OnProgress;
  progress.Sender = Sender;
  TVXBitmap result;
  detail::allocateOrThrow(result, Bitmap->Width(), Bitmap->Height(), vx1g);
  detail::diffuseTo1Bit(*Bitmap, result, progress);
  Bitmap->AssignImage(&result);
}

}  // namespace varnexa
