// Gaussian blur: the profile of an impulse against the Gaussian computed
// in double precision, rectangles that keep to themselves, and the formats
// and radii that change nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "processing/gaussian_blur.h"

namespace varnexa::testing {
namespace {

std::unique_ptr<TVXBitmap> grey(int32_t Width, int32_t Height, uint8_t Value) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  EXPECT_TRUE(b->Allocate(Width, Height, vx8g));
  b->Fill(Value);
  return b;
}

uint8_t at(TVXBitmap& B, int32_t x, int32_t y) { return static_cast<const uint8_t*>(B.ScanLine(y))[x]; }
void put(TVXBitmap& B, int32_t x, int32_t y, uint8_t v) { static_cast<uint8_t*>(B.ScanLine(y))[x] = v; }

std::vector<uint8_t> bytes(TVXBitmap& B) {
  std::vector<uint8_t> v;
  for (int32_t y = 0; y < B.Height(); ++y)
    for (int32_t x = 0; x < B.Width(); ++x) v.push_back(at(B, x, y));
  return v;
}

// 255 x the normalised Gaussian weight at distance d.
double expectedImpulse(double Radius, int32_t d) {
  double sum = 0;
  for (int32_t i = -100; i <= 100; ++i) sum += std::exp(-(i / Radius) * (i / Radius) / 2);
  return 255.0 * std::exp(-(d / Radius) * (d / Radius) / 2) / sum;
}

TEST(GaussianBlur, AnImpulseSpreadsAsTheGaussian) {
  for (double radius : {0.8, 1.5, 2.5, 4.0}) {
    SCOPED_TRACE(radius);
    // One row: the column pass sees runs of one pixel and keeps them.
    auto row = grey(61, 1, 0);
    put(*row, 30, 0, 255);
    VXGaussianBlurGrayRect(row.get(), 0, 0, 60, 0, radius);
    for (int32_t x = 0; x < 61; ++x) EXPECT_NEAR(at(*row, x, 0), expectedImpulse(radius, x - 30), 1.0) << x;

    // The separable blur of a point in a plane is the product of the two
    // profiles.
    auto plane = grey(41, 41, 0);
    put(*plane, 20, 20, 255);
    VXGaussianBlur(plane.get(), nullptr, radius, nullptr);
    for (int32_t d = 0; d <= 6; ++d) {
      const double along = expectedImpulse(radius, d);
      EXPECT_NEAR(at(*plane, 20 + d, 20), along * expectedImpulse(radius, 0) / 255.0, 1.5) << d;
      EXPECT_EQ(at(*plane, 20 + d, 20), at(*plane, 20 - d, 20)) << d;
      // The passes round one after the other, so the axes agree to 1.
      EXPECT_NEAR(at(*plane, 20, 20 + d), at(*plane, 20 + d, 20), 1) << d;
    }
  }
}

TEST(GaussianBlur, UniformAreasAndEdgesKeepTheirLevel) {
  // The weights add up to 65536 within rounding and the edges repeat
  // outward, so a flat image stays flat to its borders.
  for (uint8_t level : {uint8_t{0}, uint8_t{1}, uint8_t{128}, uint8_t{254}, uint8_t{255}}) {
    auto b = grey(9, 7, level);
    VXGaussianBlur(b.get(), nullptr, 3.0, nullptr);
    for (uint8_t v : bytes(*b)) EXPECT_EQ(v, level);
  }
}

TEST(GaussianBlur, ARectangleIsBlurredAloneAndNothingOutsideIsReadOrWritten) {
  auto b = grey(20, 16, 0);
  // Outside the rectangle (4,3)-(12,10): bright; inside: a vertical edge.
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      const bool inside = x >= 4 && x <= 12 && y >= 3 && y <= 10;
      put(*b, x, y, inside ? (x < 8 ? 0 : 200) : uint8_t(250 - x - y));
    }
  const auto before = bytes(*b);
  VXGaussianBlurGrayRect(b.get(), 4, 3, 12, 10, 2.0);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      const bool inside = x >= 4 && x <= 12 && y >= 3 && y <= 10;
      if (!inside) {
        EXPECT_EQ(at(*b, x, y), before[size_t(y * 20 + x)]) << x << "," << y;
        continue;
      }
      // Every row of the rectangle holds the same edge, and the bright
      // surroundings would lift the dark side if they were read.
      EXPECT_EQ(at(*b, x, y), at(*b, x, 3)) << x << "," << y;
    }
  // Four pixels from the edge the Gaussian tail is small; bright pixels
  // read from outside would lift the dark end far more.
  EXPECT_LE(at(*b, 4, 5), 10);
  EXPECT_GE(at(*b, 12, 5), 190);
  EXPECT_GT(at(*b, 7, 5), 0);
  EXPECT_LT(at(*b, 8, 5), 200);
  EXPECT_LT(at(*b, 6, 5), at(*b, 7, 5));
}

TEST(GaussianBlur, RectangleCornersAreHeldInsideTheImage) {
  auto b = grey(6, 5, 0);
  put(*b, 5, 4, 255);
  VXGaussianBlurGrayRect(b.get(), -10, -10, 100, 100, 1.0);
  EXPECT_LT(at(*b, 5, 4), 255);
  EXPECT_GT(at(*b, 4, 4), 0);
  // An inverted rectangle changes nothing.
  auto c = grey(6, 5, 0);
  put(*c, 2, 2, 255);
  const auto before = bytes(*c);
  VXGaussianBlurGrayRect(c.get(), 4, 4, 1, 1, 1.0);
  EXPECT_EQ(bytes(*c), before);
}

TEST(GaussianBlur, ColourChannelsAreBlurredEachOnItsOwn) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  ASSERT_TRUE(b->Allocate(21, 21, vx24RGB));
  for (int32_t y = 0; y < 21; ++y)
    for (int32_t x = 0; x < 21; ++x) b->SetPixels_vx24RGB(x, y, TRGB{40, 90, uint8_t(x == 10 && y == 10 ? 255 : 0)});
  std::vector<int32_t> progress;
  VXGaussianBlur(b.get(), nullptr, 1.5, [&](TObject*, int32_t per) { progress.push_back(per); });
  for (int32_t y = 0; y < 21; ++y)
    for (int32_t x = 0; x < 21; ++x) {
      const TRGB p = b->GetPixels_vx24RGB(x, y);
      EXPECT_EQ(p.b, 40);
      EXPECT_EQ(p.g, 90);
    }
  EXPECT_EQ(b->GetPixels_vx24RGB(11, 10).r, b->GetPixels_vx24RGB(9, 10).r);
  EXPECT_NEAR(b->GetPixels_vx24RGB(10, 10).r, expectedImpulse(1.5, 0) * expectedImpulse(1.5, 0) / 255.0, 1.5);
  // One report per row and per column, never going back, the last below 100.
  ASSERT_EQ(progress.size(), 42u);
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(progress.back(), 97);  // Trunc((20 + 21) x 100 / 42)
}

TEST(GaussianBlur, OtherFormatsAndRadiiChangeNothing) {
  auto bits = std::make_unique<TVXBitmap>();
  bits->SetLocation(vxMemory);
  ASSERT_TRUE(bits->Allocate(8, 8, vx1g));
  bits->Fill(0.0);
  bits->SetPixels_vx1g(3, 3, true);
  VXGaussianBlur(bits.get(), nullptr, 2.0, nullptr);
  VXGaussianBlurGrayRect(bits.get(), 0, 0, 7, 7, 2.0);
  EXPECT_TRUE(bits->GetPixels_vx1g(3, 3));
  EXPECT_FALSE(bits->GetPixels_vx1g(4, 3));

  for (double radius : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    auto b = grey(7, 7, 0);
    put(*b, 3, 3, 255);
    const auto before = bytes(*b);
    VXGaussianBlur(b.get(), nullptr, radius, nullptr);
    VXGaussianBlurGrayRect(b.get(), 0, 0, 6, 6, radius);
    EXPECT_EQ(bytes(*b), before) << radius;
  }
  VXGaussianBlur(nullptr, nullptr, 1.0, nullptr);
  VXGaussianBlurGrayRect(nullptr, 0, 0, 1, 1, 1.0);
}

}  // namespace
}  // namespace varnexa::testing
