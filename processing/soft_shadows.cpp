// The blurred drop shadow of the thumbnail and viewer decorations.

#include "processing/soft_shadows.h"

#include <algorithm>
#include <cstdint>

#include "bitmap/bitmap.h"
#include "platform/gui/bitmap.h"
#include "platform/rtl/rtl_math.h"
#include "processing/gaussian_blur.h"

namespace varnexa {

namespace {

// Builds the shadow in a temporary 8-bit plane, blurs it there, and then uses each plane value as
// a darkening factor for the matching pixel of the target. Plane and target coordinates differ by
// the object's corner less the margin, so the plane is sized from the object alone and the
// target's edges matter only in the final loop. Every early return comes before the first write to
// the target.
constexpr int32_t kShadowMargin = 5;
constexpr double kShadowRadius = 2.5;

}  // namespace

void VXDrawBlurredShadow(TBitmap* Bitmap, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  if (Bitmap == nullptr || Bitmap->PixelFormat() != pf24bit || Bitmap->Empty()) return;
  // Taken in 64 bits, since the difference of two 32-bit coordinates may not fit in 32.
  const int64_t width = int64_t{Right} - Left;
  const int64_t height = int64_t{Bottom} - Top;
  constexpr int32_t m = kShadowMargin;
  if (width <= 0 || height <= 0 || width + 2 * m > INT32_MAX || height + 2 * m > INT32_MAX) return;

  // The shadow plane: the object grown by 2 pixels to the right and
  // downward, on a margin of m all round, then blurred.
  TVXBitmap shadow;
  shadow.SetLocation(vxMemory);
  const auto planeWidth = static_cast<int32_t>(width + 2 * m);
  const auto planeHeight = static_cast<int32_t>(height + 2 * m);
  if (!shadow.Allocate(planeWidth, planeHeight, vx8g)) return;
  shadow.Fill(0.0);
  // For an object 10 pixels wide, the object covers plane columns 5 to 14 and the fill goes on to
  // column 16.
  shadow.FillRect(m, m, static_cast<int32_t>(width) + m + 1, static_cast<int32_t>(height) + m + 1, 255);
  VXGaussianBlurGrayRect(&shadow, 0, 0, planeWidth - 1, planeHeight - 1, kShadowRadius);

  const int64_t yFrom = std::max<int64_t>(int64_t{Top} - m, 0);
  const int64_t yTo = std::min<int64_t>(int64_t{Bottom} + m, Bitmap->Height() - 1);
  const int64_t xFrom = std::max<int64_t>(int64_t{Left} - m, 0);
  const int64_t xTo = std::min<int64_t>(int64_t{Right} + m, Bitmap->Width() - 1);
  for (int64_t y = yFrom; y <= yTo; ++y) {
    const int64_t sy = y - Top + m;
    // Bottom is exclusive but the loop includes Bottom + m, which lies one row past the plane: Top
    // 20 and Bottom 30 give y = 35 and sy = 20, equal to planeHeight. The test on sx does the same
    // for columns.
    if (sy < 0 || sy >= planeHeight) continue;
    const auto* plane = static_cast<const uint8_t*>(shadow.ScanLine(static_cast<int32_t>(sy)));
    auto* row = static_cast<uint8_t*>(Bitmap->ScanLine(static_cast<int32_t>(y)));
    if (plane == nullptr) continue;
    for (int64_t x = xFrom; x <= xTo; ++x) {
      if (x >= Left && x < Right && y >= Top && y < Bottom) continue;
      const int64_t sx = x - Left + m;
      if (sx < 0 || sx >= planeWidth) continue;
      // A shadow of 0 keeps the pixel and 255 makes it black; 128 keeps about 0.498, so a channel
      // of 200 becomes 99.
      const double keep = 1.0 - plane[sx] / 255.0;
      uint8_t* pixel = row + 3 * x;
      for (int32_t c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>(Trunc(pixel[c] * keep));
    }
  }
}

}  // namespace varnexa
