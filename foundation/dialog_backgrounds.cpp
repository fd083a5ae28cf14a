/*
 * Paints the two gray backgrounds from one bell-shaped curve of levels. Both painters ignore a
 * null bitmap, size it through prepare, take their levels from VXBellCurve and write rows of gray
 * bytes through fillRow. The striped one spreads the curve over four rows, the gradient one over
 * the width of a row. prepare has to run first, because fillRow writes three bytes per pixel and
 * so relies on pf24bit.
 */
#include "foundation/dialog_backgrounds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "platform/gui/pixel_format.h"
#include "platform/rtl/random.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

uint8_t grayByte(int64_t v) { return static_cast<uint8_t>(v & 0xFF); }

void fillRow(TBitmap* bitmap, int32_t y, const uint8_t* grays, int32_t width) {
  auto* p = static_cast<uint8_t*>(bitmap->ScanLine(y));
  if (p == nullptr) return;
  for (int32_t x = 0; x < width; ++x, p += 3) p[0] = p[1] = p[2] = grays[x];
}

void prepare(TBitmap* bitmap, int32_t width, int32_t height) {
  bitmap->SetSize(std::max(width, 0), std::max(height, 0));
  bitmap->SetPixelFormat(pf24bit);
}

}  // namespace

void VXBellCurve(int32_t Count, int32_t Low, int32_t High, double Sigma, std::span<double> Values) {
  const std::size_t n = std::min<std::size_t>(Values.size(), static_cast<std::size_t>(std::max(Count, 0)));
  if (n == 0) return;
  const double norm = Sigma * std::sqrt(2 * std::numbers::pi);
  double m = -100000;
  for (std::size_t i = 0; i < n; ++i) {
    // Dividing by Count makes x run from -1 to just below 1. Count 4 gives -1, -0.5, 0, 0.5, so
    // with Sigma 0.5, Low 130 and High 255 the first value is exp(-0.125) * 125 + 130, about
    // 240.3.
    const double x = (static_cast<double>(i) / Count) * 2 - 1;
    Values[i] = std::exp(-0.5 * Sigma * Sigma * x * x) / norm;
    m = std::max(m, Values[i]);
  }
  for (std::size_t i = 0; i < n; ++i) Values[i] = Values[i] / m * (High - Low) + Low;
}

void VXPaintStripedGrayBitmap(TBitmap* Bitmap, int32_t Width, int32_t Height) {
  if (Bitmap == nullptr) return;
  prepare(Bitmap, Width, Height);
  double levels[4];
  VXBellCurve(4, 130, 255, 0.5, levels);
  const int32_t w = Bitmap->Width();
  std::vector<uint8_t> row(static_cast<std::size_t>(w));
  for (int32_t y = 0; y < Bitmap->Height(); ++y) {
    std::fill(row.begin(), row.end(), grayByte(Trunc(levels[y % 4])));
    fillRow(Bitmap, y, row.data(), w);
  }
}

void VXPaintGrayGradientBitmap(TBitmap* Bitmap, int32_t Width, int32_t Height) {
  if (Bitmap == nullptr) return;
  prepare(Bitmap, Width, Height);
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  if (w <= 0 || h <= 0) return;
  std::vector<double> levels(static_cast<std::size_t>(w));
  VXBellCurve(w, 160, 208, 3.0, levels);
  std::vector<uint8_t> row(static_cast<std::size_t>(w));
  // Lives outside the row loop, so a row starts with the noise the last one ended on, while run
  // starts over. At a width of 100 or less run never passes the threshold and the noise stays 0.
  int32_t noise = 0;
  for (int32_t y = 0; y < h; ++y) {
    int32_t run = 0;
    for (int32_t x = 0; x < w; ++x) {
      row[static_cast<std::size_t>(x)] = grayByte(Trunc(levels[static_cast<std::size_t>(x)]) + noise);
      ++run;
      if (run > Random(w) + 100) {
        run = 0;
        noise = Random(11);
      }
    }
    fillRow(Bitmap, y, row.data(), w);
  }
}

}  // namespace varnexa
