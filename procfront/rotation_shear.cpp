// The shear engine: a rotation by three fixed-point shears (weights in
// 1/4096), quarter turns taken out beforehand so that the shears never turn
// by more than 45 degrees.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_format.h"
#include "procfront/rotation.h"
#include "procfront/rotation_p.h"

namespace varnexa {

namespace detail {

namespace {

constexpr int32_t kOne = 4096;
constexpr int32_t kHalf = 2048;
// Columns sheared together in the vertical pass, so that its rows are read
// a cache line at a time.
constexpr int32_t kStrip = 16;

int32_t checkedSize(int64_t Value) {
  if (Value < 1 || Value > std::numeric_limits<int32_t>::max())
    throw EVXException(Format("A rotated image cannot be %d pixels wide or high", {Value}));
  return static_cast<int32_t>(Value);
}

template <int32_t Bytes>
inline void blend(uint8_t* Dst, const uint8_t* Left, const uint8_t* Pixel, int32_t F, int32_t G) {
  for (int32_t i = 0; i < Bytes; ++i) Dst[i] = VXClampByte((Left[i] * F + Pixel[i] * G + kHalf) / kOne);
}

template <int32_t Bytes>
void fillPixels(uint8_t* Dst, int64_t Count, const uint8_t* Background) {
  for (int64_t i = 0; i < Count; ++i) std::memcpy(Dst + i * Bytes, Background, Bytes);
}

// The whole part and the 1/4096 fraction of a skew.
struct Skew {
  int64_t whole;
  int32_t fraction;
};

Skew splitSkew(double Value) {
  const int64_t whole = Trunc(Value);
  return Skew{whole, static_cast<int32_t>(Trunc((Value - static_cast<double>(whole)) * kOne))};
}

// Count source pixels, Step bytes apart, go to positions Offset .. Offset +
// Count - 1 of a line of Length pixels (DstStep bytes apart), each blended
// with the last pixel that landed inside (the background at first); a
// trailing pixel blends the last one with the background. Positions outside
// the line are skipped.
template <int32_t Bytes>
void shearLine(const uint8_t* Src, ptrdiff_t SrcStep, int64_t Count, uint8_t* Dst, ptrdiff_t DstStep,
               int64_t Length, int64_t Offset, int32_t Fraction, bool Antialias, const uint8_t* Background) {
  const int32_t g = kOne - Fraction;
  const int64_t first = std::max<int64_t>(0, -Offset);
  const int64_t last = std::min<int64_t>(Count, Length - Offset);
  const uint8_t* left = Background;
  for (int64_t i = first; i < last; ++i) {
    const uint8_t* pixel = Src + i * SrcStep;
    uint8_t* dst = Dst + (Offset + i) * DstStep;
    if (Antialias)
      blend<Bytes>(dst, left, pixel, Fraction, g);
    else
      std::memcpy(dst, pixel, Bytes);
    left = pixel;
  }
  const int64_t trailing = Offset + Count;
  if (Antialias && Fraction > 0 && trailing >= 0 && trailing < Length)
    blend<Bytes>(Dst + trailing * DstStep, left, Background, Fraction, g);
}

template <int32_t Bytes>
void shearPasses(const PixelBuffer& T, double Angle, bool Antialias, const uint8_t* Background,
                 ProgressSteps& Progress, TVXBitmap& Result, TVXPixelFormat PixelFormat) {
  const int32_t w = T.width;
  const int32_t h = T.height;
  const double r = Angle * std::numbers::pi / 180;
  const double t = std::fabs(std::sin(r / 2) / std::cos(r / 2));
  const double s = std::fabs(std::sin(r));
  const int32_t w1 = checkedSize(Round(w + h * t + 1));
  const int64_t off2 = Round((w1 - w) * s);
  const int64_t h2 = Round(w1 * s + h + 1);
  const int64_t off3 = Round(static_cast<double>(h2 - h - off2) * t);
  const int32_t h2s = checkedSize(Round(static_cast<double>(h2 - 2 * off2)));
  const int32_t w3 = checkedSize(Round(h2s * t + w1 + 1 - 2 * static_cast<double>(off3)));
  const double per1 = 100.0 / (static_cast<double>(h) + w1 + h2s);

  // Pass 1: rows of T sheared horizontally into B1 (W1 x H).
  PixelBuffer b1(w1, h, Bytes);
  fillPixels<Bytes>(b1.data.data(), int64_t{w1} * h, Background);
  for (int32_t y = 0; y < h; ++y) {
    const Skew skew = splitSkew(r > 0 ? y * t : (h - y) * t);
    shearLine<Bytes>(T.row(y), Bytes, w, b1.row(y), Bytes, w1, skew.whole, skew.fraction, Antialias, Background);
    Progress.report(y * per1);
  }

  // Pass 2: columns of B1 sheared vertically into B2 (W1 x H2'), a strip of
  // columns at a time; each column keeps its own last pixel.
  PixelBuffer b2(w1, h2s, Bytes);
  fillPixels<Bytes>(b2.data.data(), int64_t{w1} * h2s, Background);
  for (int32_t x0 = 0; x0 < w1; x0 += kStrip) {
    const int32_t columns = std::min(kStrip, w1 - x0);
    int64_t offset[kStrip];
    int32_t fraction[kStrip];
    const uint8_t* left[kStrip];
    for (int32_t c = 0; c < columns; ++c) {
      const int32_t x = x0 + c;
      const Skew skew = splitSkew(r > 0 ? (w1 - x) * s : x * s);
      offset[c] = skew.whole - off2;
      fraction[c] = skew.fraction;
      left[c] = Background;
    }
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* srcRow = b1.row(y) + static_cast<ptrdiff_t>(x0) * Bytes;
      for (int32_t c = 0; c < columns; ++c) {
        const int64_t target = offset[c] + y;
        if (target < 0 || target >= h2s) continue;
        const uint8_t* pixel = srcRow + static_cast<ptrdiff_t>(c) * Bytes;
        uint8_t* dst = b2.row(static_cast<int32_t>(target)) + static_cast<ptrdiff_t>(x0 + c) * Bytes;
        if (Antialias)
          blend<Bytes>(dst, left[c], pixel, fraction[c], kOne - fraction[c]);
        else
          std::memcpy(dst, pixel, Bytes);
        left[c] = pixel;
      }
    }
    for (int32_t c = 0; c < columns; ++c) {
      const int64_t trailing = offset[c] + h;
      if (Antialias && fraction[c] > 0 && trailing >= 0 && trailing < h2s)
        blend<Bytes>(b2.row(static_cast<int32_t>(trailing)) + static_cast<ptrdiff_t>(x0 + c) * Bytes, left[c],
                     Background, fraction[c], kOne - fraction[c]);
      Progress.report((h + x0 + c) * per1);
    }
  }

  // Pass 3: rows of B2 sheared horizontally into the result (W3 x H2').
  allocateRotated(Result, w3, h2s, PixelFormat);
  RowTable rows(Result);
  for (int32_t y = 0; y < h2s; ++y) {
    const Skew skew = splitSkew(r > 0 ? y * t : (h2s - y) * t);
    fillPixels<Bytes>(rows[y], w3, Background);
    shearLine<Bytes>(b2.row(y), Bytes, w1, rows[y], Bytes, w3, skew.whole - off3, skew.fraction, Antialias,
                     Background);
    Progress.report((static_cast<double>(h) + w1 + y) * per1);
  }
  rows.release();
}

}  // namespace

void shearRotate(TVXBitmap& Bitmap, int32_t Bytes, bool Antialias, double Angle, const uint8_t* Background,
                 ProgressSteps& Progress) {
  if (Angle == 0 || Bitmap.IsEmpty()) return;
  double a = static_cast<double>(reducedThousandths(Angle)) / 1000;
  PixelBuffer pixels = readPixels(Bitmap);
  int32_t quarters = 0;
  while (a > 45) {
    a -= 90;
    ++quarters;
  }
  while (a < -45) {
    a += 90;
    --quarters;
  }
  if (quarters % 4 != 0) pixels = turnBuffer(pixels, quarters);
  if (a == 0 && quarters % 4 == 0) return;

  const TVXPixelFormat format = Bitmap.GetPixelFormat();
  auto result = newRotationBitmap(Bitmap);
  if (a == 0) {
    allocateRotated(*result, pixels.width, pixels.height, format);
    writePixels(pixels, *result);
  } else if (Bytes == 3) {
    shearPasses<3>(pixels, a, Antialias, Background, Progress, *result, format);
  } else {
    shearPasses<1>(pixels, a, Antialias, Background, Progress, *result, format);
  }
  if (format == vx8p) Bitmap.CopyPaletteTo(result.get());
  takeRotated(Bitmap, std::move(result));
}

}  // namespace detail

void VXRotateFast8Bit(TVXBitmap* Bitmap, bool Antialias, uint8_t Background, double Angle,
                      const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (!Bitmap || Angle == 0) return;
  const TVXPixelFormat format = Bitmap->GetPixelFormat();
  if (format != vx8g && format != vx8p) return;
  detail::requireFiniteAngle(Angle);
  detail::ProgressSteps progress(OnProgress, Sender, false);
  detail::shearRotate(*Bitmap, 1, Antialias, Angle, &Background, progress);
}

}  // namespace varnexa
