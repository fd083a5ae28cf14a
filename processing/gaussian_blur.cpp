// Gaussian blur by an integer kernel, rows first, then columns.

#include "processing/gaussian_blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bitmap/bitmap.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace detail {

GaussianKernel buildGaussianKernel(double Radius) {
  GaussianKernel kernel;
  float weights[201];
  float sum = 0.0f;
  for (int32_t i = -100; i <= 100; ++i) {
    const double t = i / Radius;
    weights[i + 100] = static_cast<float>(std::exp(-(t * t) / 2.0));
    sum += weights[i + 100];
  }
  for (int32_t i = 0; i < 201; ++i)
    kernel.Weights[i] = static_cast<int32_t>(Round(static_cast<double>(weights[i]) * 65536.0 / sum));
  int32_t h = 100;
  while (h > 1 && kernel.at(h) == 0 && kernel.at(-h) == 0) --h;
  kernel.h = h;
  return kernel;
}

void blurRun(const GaussianKernel& Kernel, const uint8_t* Source, uint8_t* Dest, int32_t Count, int32_t Stride) {
  const int32_t last = Count - 1;
  for (int32_t x = 0; x < Count; ++x) {
    int64_t acc = 32768;
    for (int32_t j = -Kernel.h; j <= Kernel.h; ++j) {
      const int32_t at = std::clamp(x + j, 0, last);
      acc += static_cast<int64_t>(Kernel.at(j)) * Source[static_cast<int64_t>(at) * Stride];
    }
    // The weights add up to about 65536, so the result stays in a byte; the
    // bound only guards the rounding of a few weights upward.
    Dest[static_cast<int64_t>(x) * Stride] = static_cast<uint8_t>(std::min<int64_t>(acc >> 16, 255));
  }
}

}  // namespace detail

namespace {

// Blurs a run of Count pixels of Channels interleaved channels in place
// through Work (Count x Channels bytes).
void blurPixels(const detail::GaussianKernel& Kernel, uint8_t* Pixels, int32_t Count, int32_t Channels,
                std::vector<uint8_t>& Work) {
  for (int32_t c = 0; c < Channels; ++c) detail::blurRun(Kernel, Pixels + c, Work.data() + c, Count, Channels);
  std::memcpy(Pixels, Work.data(), static_cast<size_t>(Count) * static_cast<size_t>(Channels));
}

}  // namespace

void VXGaussianBlur(TVXBitmap* Bitmap, TObject* Sender, double Radius, const TVXProgressEvent& OnProgress) {
  if (Bitmap == nullptr || !(Radius > 0.0)) return;
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  if (width <= 0 || height <= 0) return;
  const TVXPixelFormat format = Bitmap->PixelFormat();
  if (format != vx8g && format != vx24RGB) return;
  const int32_t channels = format == vx24RGB ? 3 : 1;
  const detail::GaussianKernel kernel = detail::buildGaussianKernel(Radius);
  const double step = 100.0 / (static_cast<double>(width) + height);

  const size_t longest = static_cast<size_t>(std::max(width, height)) * static_cast<size_t>(channels);
  std::vector<uint8_t> work(longest);
  for (int32_t y = 0; y < height; ++y) {
    if (auto* row = static_cast<uint8_t*>(Bitmap->ScanLine(y))) blurPixels(kernel, row, width, channels, work);
    if (OnProgress) OnProgress(Sender, static_cast<int32_t>(Trunc(y * step)));
  }

  std::vector<uint8_t> column(static_cast<size_t>(height) * static_cast<size_t>(channels));
  for (int32_t x = 0; x < width; ++x) {
    const int64_t offset = static_cast<int64_t>(x) * channels;
    for (int32_t y = 0; y < height; ++y)
      if (const auto* row = static_cast<const uint8_t*>(Bitmap->ScanLine(y)))
        std::memcpy(column.data() + static_cast<size_t>(y) * channels, row + offset, static_cast<size_t>(channels));
    blurPixels(kernel, column.data(), height, channels, work);
    for (int32_t y = 0; y < height; ++y)
      if (auto* row = static_cast<uint8_t*>(Bitmap->ScanLine(y)))
        std::memcpy(row + offset, column.data() + static_cast<size_t>(y) * channels, static_cast<size_t>(channels));
    if (OnProgress) OnProgress(Sender, static_cast<int32_t>(Trunc((static_cast<double>(x) + height) * step)));
  }
  Bitmap->Changed();
}

void VXGaussianBlurGrayRect(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Radius) {
  // A NaN radius would make every weight NaN: it is refused with the others
  // that are not above 0.
  if (Bitmap == nullptr || !(Radius > 0.0) || Bitmap->PixelFormat() != vx8g || Bitmap->IsEmpty()) return;
  const int32_t width = Bitmap->Width();
  const int32_t height = Bitmap->Height();
  x1 = std::clamp(x1, 0, width - 1);
  x2 = std::clamp(x2, 0, width - 1);
  y1 = std::clamp(y1, 0, height - 1);
  y2 = std::clamp(y2, 0, height - 1);
  if (x2 < x1 || y2 < y1) return;
  const detail::GaussianKernel kernel = detail::buildGaussianKernel(Radius);
  const int32_t columns = x2 - x1 + 1;
  const int32_t rows = y2 - y1 + 1;
  std::vector<uint8_t> work(static_cast<size_t>(std::max(columns, rows)));
  for (int32_t y = y1; y <= y2; ++y)
    if (auto* row = static_cast<uint8_t*>(Bitmap->ScanLine(y))) blurPixels(kernel, row + x1, columns, 1, work);

  std::vector<uint8_t> column(static_cast<size_t>(rows));
  for (int32_t x = x1; x <= x2; ++x) {
    for (int32_t y = y1; y <= y2; ++y)
      if (const auto* row = static_cast<const uint8_t*>(Bitmap->ScanLine(y))) column[static_cast<size_t>(y - y1)] = row[x];
    blurPixels(kernel, column.data(), rows, 1, work);
    for (int32_t y = y1; y <= y2; ++y)
      if (auto* row = static_cast<uint8_t*>(Bitmap->ScanLine(y))) row[x] = column[static_cast<size_t>(y - y1)];
  }
  Bitmap->Changed();
}

}  // namespace varnexa
