/*
 * Checks the bell curve and the two painters that fill a bitmap with gray. The gradient test
 * computes the same curve itself and uses it as the floor for each pixel, with noise allowed on
 * top. Pixels are read straight from the scan lines, so the painters must leave the bitmap in
 * 24-bit format.
 */
#include "foundation/dialog_backgrounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/rtl/random.h"

namespace varnexa {
namespace {

// Steps three bytes per pixel, so it is valid for 24-bit bitmaps only. The first channel is
// returned; uniform tells whether the other two match it.
uint8_t gray(TBitmap& bmp, int32_t x, int32_t y, bool* uniform = nullptr) {
  const auto* p = static_cast<const uint8_t*>(bmp.ScanLine(y)) + x * 3;
  if (uniform) *uniform = p[0] == p[1] && p[1] == p[2];
  return p[0];
}

TEST(DialogBackgrounds, BellCurve) {
  std::vector<double> v(4, -1);
  VXBellCurve(4, 130, 255, 0.5, v);
  // x = -1, -0.5, 0, 0.5: exp(-x^2 / 8) scaled to 130..255.
  const double expected[] = {130 + 125 * std::exp(-0.125), 130 + 125 * std::exp(-0.03125), 255,
                             130 + 125 * std::exp(-0.03125)};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i], expected[i], 1e-9) << i;

  std::vector<double> untouched = {7, 8};
  VXBellCurve(0, 0, 100, 1, untouched);
  EXPECT_EQ(untouched, (std::vector<double>{7, 8}));
  // Only as many values as there are: x = -1 and -0.8, the peak the second.
  VXBellCurve(10, 0, 100, 1, untouched);
  // The raw values are exp(-0.5) and exp(-0.32). Scaled so that the larger reaches 100, the first
  // becomes 100 * exp(-0.18).
  EXPECT_NEAR(untouched[0], 100 * std::exp(-0.18), 1e-9);
  EXPECT_NEAR(untouched[1], 100, 1e-9);
}

TEST(DialogBackgrounds, StripedBitmap) {
  TBitmap bmp;
  // Starts in another format to show that the painter switches it.
  bmp.SetPixelFormat(pf8bit);
  VXPaintStripedGrayBitmap(&bmp, 5, 8);
  ASSERT_EQ(bmp.Width(), 5);
  ASSERT_EQ(bmp.Height(), 8);
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  const uint8_t rows[] = {240, 251, 255, 251, 240, 251, 255, 251};
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      bool uniform = false;
      EXPECT_EQ(gray(bmp, x, y, &uniform), rows[y]) << x << "," << y;
      EXPECT_TRUE(uniform);
    }
}

TEST(DialogBackgrounds, GradientBitmap) {
  // A fixed seed makes the noise repeat from run to run.
  RandSeed = 1234;
  TBitmap bmp;
  VXPaintGrayGradientBitmap(&bmp, 200, 6);
  ASSERT_EQ(bmp.Width(), 200);
  ASSERT_EQ(bmp.Height(), 6);
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  std::vector<double> levels(200);
  VXBellCurve(200, 160, 208, 3.0, levels);
  bool someNoise = false;
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 200; ++x) {
      bool uniform = false;
      const int32_t g = gray(bmp, x, y, &uniform);
      // The curve level is cut to a whole number before noise of 0 to 10 is allowed for; the peak
      // of 208 thus gives at most 218.
      const int32_t base = int32_t(levels[x]);
      EXPECT_TRUE(uniform);
      ASSERT_GE(g, base) << x << "," << y;
      ASSERT_LE(g, base + 10) << x << "," << y;
      ASSERT_LE(g, 218);
      someNoise |= g != base;
    }
    EXPECT_LE(gray(bmp, 0, y), 170);
    EXPECT_GE(gray(bmp, 100, y), 208);
    // The noise changes only after runs of more than 100 pixels.
    for (int32_t x = 1; x <= 100; ++x)
      EXPECT_EQ(gray(bmp, x, y) - int32_t(levels[x]), gray(bmp, 0, y) - int32_t(levels[0])) << x << "," << y;
  }
  EXPECT_TRUE(someNoise);
  EXPECT_EQ(int32_t(levels[100]), 208);
  EXPECT_EQ(int32_t(levels[0]), 160);

  TBitmap empty;
  VXPaintGrayGradientBitmap(&empty, 0, 0);
  EXPECT_EQ(empty.Width(), 0);
  // Passes if the call returns without touching the null bitmap.
  VXPaintGrayGradientBitmap(nullptr, 10, 10);
}

}  // namespace
}  // namespace varnexa
