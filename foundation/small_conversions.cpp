/*
 * Turns pixel formats and bitmap bit counts into sample layouts, samples a cubic Bezier curve into
 * integer points and copies raw bytes into a string. The functions share no state and can be
 * called in any order.
 */
#include "foundation/small_conversions.h"

#include "platform/rtl/rtl_math.h"

namespace varnexa {

void VXPixelFormatToBitsAndSamples(TVXPixelFormat PixelFormat, int32_t& BitsPerSample, int32_t& SamplesPerPixel) {
  switch (PixelFormat) {
    case vx1g: BitsPerSample = 1; SamplesPerPixel = 1; break;
    case vx8p:
    case vx8g: BitsPerSample = 8; SamplesPerPixel = 1; break;
    case vx16g: BitsPerSample = 16; SamplesPerPixel = 1; break;
    case vx32RGB: BitsPerSample = 8; SamplesPerPixel = 4; break;
    // Writers store every other format as three 8-bit samples.
    default: BitsPerSample = 8; SamplesPerPixel = 3; break;
  }
}

void VXBitCountToBitsAndSamples(int32_t BitCount, bool HasAlpha, int32_t& BitsPerSample, int32_t& SamplesPerPixel) {
  switch (BitCount) {
    case 1: BitsPerSample = 1; SamplesPerPixel = 1; break;
    case 4: BitsPerSample = 4; SamplesPerPixel = 1; break;
    case 8: BitsPerSample = 8; SamplesPerPixel = 1; break;
    case 15: BitsPerSample = 5; SamplesPerPixel = 3; break;
    default:
      BitsPerSample = 8;
      // A 32-bit count gives four samples only with HasAlpha; without it the result is 8 and 3,
      // the same as for 24.
      SamplesPerPixel = (BitCount == 32 && HasAlpha) ? 4 : 3;
      break;
  }
}

void VXBezierPoints(const TPoint& P0, const TPoint& P1, const TPoint& P2, const TPoint& P3, TPoint* Points,
                    int32_t n) {
  if (n <= 0 || Points == nullptr) return;
  const double step = 1.0 / n;
  // t is accumulated, not recomputed from i, so the last point lands at t ~ 1.
  double t = step;
  for (int32_t i = 0; i < n; ++i) {
    // The weights are the Bernstein polynomials in expanded form and add up to 1. With n = 2 the
    // first t is 0.5 and they are 0.125, 0.375, 0.375, 0.125, so X values 0, 0, 8, 8 give 4.
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double b0 = 1 - 3 * t + 3 * t2 - t3;
    const double b1 = 3 * t - 6 * t2 + 3 * t3;
    const double b2 = 3 * t2 - 3 * t3;
    const double b3 = t3;
    Points[i].X = static_cast<int32_t>(Round(P0.X * b0 + P1.X * b1 + P2.X * b2 + P3.X * b3));
    Points[i].Y = static_cast<int32_t>(Round(P0.Y * b0 + P1.Y * b1 + P2.Y * b2 + P3.Y * b3));
    t += step;
  }
}

void VXBufferToAnsiString(std::string& Text, const void* Buffer, int32_t Length) {
  // A negative Length must not reach the cast below, where it would become a huge size.
  if (Length <= 0 || Buffer == nullptr) {
    Text.clear();
    return;
  }
  Text.assign(static_cast<const char*>(Buffer), static_cast<size_t>(Length));
}

bool VXRectIsZero(const TRect& R) { return R.Left == 0 && R.Top == 0 && R.Right == 0 && R.Bottom == 0; }

}  // namespace varnexa
