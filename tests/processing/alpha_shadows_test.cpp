// Drop shadows, inner shadows and rounded corners. The expected pixels are
// worked out here from the picture: with a radius of 0 the blur leaves the
// alpha as it is, so the shadow is the alpha moved by the offset; a blurred
// shadow is checked against the blur of the alpha done on its own.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "processing/alpha_shadows.h"
#include "processing/gaussian_blur.h"

namespace varnexa::testing {
namespace {

constexpr TRGB kShadow{10, 20, 30};  // b, g, r

// A vx24RGB picture of one colour, fully transparent but for an opaque
// rectangle (inclusive).
std::unique_ptr<TVXBitmap> picture(int32_t Width, int32_t Height, TRGB Colour, int32_t x1, int32_t y1, int32_t x2,
                                   int32_t y2, TVXPixelFormat Format = vx24RGB) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      if (Format == vx24RGB) b->SetPixels_vx24RGB(x, y, Colour);
  if (Format == vx1g) b->Fill(1.0);
  if (Format == vx8g) b->Fill(200.0);
  b->AlphaChannel()->Fill(0.0);
  for (int32_t y = y1; y <= y2; ++y)
    for (int32_t x = x1; x <= x2; ++x) b->SetAlpha(x, y, 255);
  return b;
}

bool same(const TRGB& a, const TRGB& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

TEST(ShadowMargin, Values) {
  struct Case {
    int32_t dx, dy;
    double radius;
    int32_t margin;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {{0, 0, 0.0, 1},      {-3, 2, 1.5, 13},   {0, 0, 0.19, 1},        {4, 4, 2.0, 18},
                        {0, -7, 0.0, 14},    {0, 0, -3.0, 1},    {0, 0, nan, 1},         {0, 0, 1e300, INT32_MAX},
                        {INT32_MIN, 0, 0.0, INT32_MAX}};
  for (const Case& c : cases) EXPECT_EQ(VXCalcShadowMargin(c.dx, c.dy, c.radius), c.margin) << c.dx << "," << c.dy;
}

TEST(SoftShadow, AdaptSizeCentresThePictureOnTheLargerCanvas) {
  auto b = std::make_unique<TVXBitmap>();
  ASSERT_TRUE(b->Allocate(100, 80, vx24RGB));
  b->Fill(0.0);
  b->SetPixels_vx24RGB(0, 0, TRGB{1, 2, 3});
  VXRenderSoftShadow(b.get(), 4, 4, 2.0, 100, true, kShadow, 0, nullptr, nullptr);
  ASSERT_EQ(b->Width(), 118);
  ASSERT_EQ(b->Height(), 98);
  EXPECT_TRUE(same(b->GetPixels_vx24RGB(9, 9), TRGB{1, 2, 3}));
  EXPECT_EQ(b->GetAlpha(9, 9), 255);
  EXPECT_EQ(b->GetAlpha(108, 88), 255);
  EXPECT_FALSE(b->AlphaChannel()->Full());
  // Beyond the reach of the blurred, offset shadow the new area stays clear.
  EXPECT_EQ(b->GetAlpha(0, 0), 0);
  EXPECT_EQ(b->GetAlpha(117, 0), 0);
}

// A sharp shadow (radius 0) of an opaque square moved by (2, 1): pure
// shadow where the moved square leaves the picture's own area.
TEST(SoftShadow, SharpShadowTakesTheColourAndTheIntensity) {
  struct Case {
    int32_t intensity;
    uint8_t alpha;
  };
  const Case cases[] = {{100, 255}, {0, 85}, {50, 127}, {150, 255}, {-5, 85}};
  const TRGB colour{200, 150, 100};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intensity);
    auto b = picture(12, 10, colour, 2, 2, 5, 5);
    VXRenderSoftShadow(b.get(), 2, 1, 0.0, c.intensity, false, kShadow, 0, nullptr, nullptr);
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 12; ++x) {
        const bool own = x >= 2 && x <= 5 && y >= 2 && y <= 5;
        const bool shadow = x >= 4 && x <= 7 && y >= 3 && y <= 6;
        const uint8_t alpha = own ? 255 : shadow ? c.alpha : 0;
        ASSERT_EQ(b->GetAlpha(x, y), alpha) << x << "," << y;
        ASSERT_TRUE(same(b->GetPixels_vx24RGB(x, y), shadow && !own ? kShadow : colour)) << x << "," << y;
      }
  }
}

// A soft edge lies over the shadow: its colour is tinted by the shadow below
// and its alpha rises; the intensity does not weaken it.
TEST(SoftShadow, SoftEdgesAreTintedByTheShadowBelow) {
  const TRGB colour{200, 150, 100};
  auto b = picture(8, 3, colour, 0, 0, -1, -1);
  b->SetAlpha(3, 1, 64);   // casts a shadow of 64 onto (4, 1)
  b->SetAlpha(4, 1, 128);  // the soft edge that receives it
  VXRenderSoftShadow(b.get(), 1, 0, 0.0, 0, false, kShadow, 0, nullptr, nullptr);
  const double fo = 128 / 255.0, fa = 64 / 255.0;
  auto expect = [&](uint8_t p, uint8_t c) {
    const double t = std::trunc((1 - fa) * p + fa * c);
    return uint8_t(std::trunc((1 - fo) * t + fo * p));
  };
  const TRGB edge = b->GetPixels_vx24RGB(4, 1);
  EXPECT_EQ(edge.b, expect(colour.b, kShadow.b));
  EXPECT_EQ(edge.g, expect(colour.g, kShadow.g));
  EXPECT_EQ(edge.r, expect(colour.r, kShadow.r));
  EXPECT_EQ(b->GetAlpha(4, 1), uint8_t(std::trunc((fo + (1 - fo) * fa) * 255)));
  // The pixel that casts the shadow has none below it: colour and alpha
  // unchanged, though the floating-point sums may leave them one short.
  const TRGB caster = b->GetPixels_vx24RGB(3, 1);
  EXPECT_NEAR(caster.b, colour.b, 1);
  EXPECT_NEAR(caster.g, colour.g, 1);
  EXPECT_NEAR(caster.r, colour.r, 1);
  EXPECT_NEAR(b->GetAlpha(3, 1), 64, 1);
  // The pixel under the soft edge's own shadow: pure shadow of 128 / 3.
  EXPECT_TRUE(same(b->GetPixels_vx24RGB(5, 1), kShadow));
  EXPECT_EQ(b->GetAlpha(5, 1), 42);
}

TEST(SoftShadow, AlphaBelowTheThresholdCountsAsBackground) {
  const TRGB colour{200, 150, 100};
  for (int32_t threshold : {0, 10}) {
    SCOPED_TRACE(threshold);
    auto b = picture(4, 1, colour, 0, 0, -1, -1);
    b->SetAlpha(1, 0, 9);
    VXRenderSoftShadow(b.get(), 0, 0, 0.0, 100, false, kShadow, threshold, nullptr, nullptr);
    // As background it receives its own (unmoved) shadow colour; otherwise
    // it is a soft edge over its own shadow.
    EXPECT_EQ(same(b->GetPixels_vx24RGB(1, 0), kShadow), threshold == 10);
    const double f = 9 / 255.0;
    EXPECT_EQ(b->GetAlpha(1, 0), threshold == 10 ? 9 : uint8_t(std::trunc((f + (1 - f) * f) * 255)));
    EXPECT_EQ(b->GetAlpha(0, 0), 0);
  }
}

TEST(SoftShadow, AnOpaquePictureWithoutOffsetShowsNoShadow) {
  const TRGB colour{1, 2, 3};
  auto b = picture(9, 7, colour, 0, 0, 8, 6);
  VXRenderSoftShadow(b.get(), 0, 0, 2.5, 100, false, kShadow, 0, nullptr, nullptr);
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 9; ++x) {
      ASSERT_EQ(b->GetAlpha(x, y), 255);
      ASSERT_TRUE(same(b->GetPixels_vx24RGB(x, y), colour));
    }
}

// With a radius the shadow alpha is the blurred alpha moved by the offset.
TEST(SoftShadow, BlurredShadowFollowsTheBlurOfTheAlpha) {
  const TRGB colour{200, 150, 100};
  auto b = picture(30, 30, colour, 10, 10, 15, 15);
  auto blurred = std::make_unique<TVXBitmap>();
  blurred->Assign(b->AlphaChannel());
  VXGaussianBlur(blurred.get(), nullptr, 2.0, nullptr);
  int32_t reports = 0;
  VXRenderSoftShadow(b.get(), 3, -2, 2.0, 100, false, kShadow, 0, [&](TObject*, int32_t) { ++reports; }, nullptr);
  EXPECT_GT(reports, 0);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      const bool own = x >= 10 && x <= 15 && y >= 10 && y <= 15;
      const int32_t sx = x - 3, sy = y + 2;
      const uint8_t a = sx >= 0 && sy < 30 ? blurred->GetPixels_vx8(sx, sy) : 0;
      ASSERT_EQ(b->GetAlpha(x, y), own ? 255 : a) << x << "," << y;
      if (!own && a != 0) {
        ASSERT_TRUE(same(b->GetPixels_vx24RGB(x, y), kShadow)) << x << "," << y;
      }
    }
}

TEST(SoftShadow, OtherFormatsChangeOnlyTheirAlpha) {
  // One bit: the pure shadow clears the pixel's bit; other pixels keep theirs
  // and get their own alpha back.
  auto bits = picture(16, 2, TRGB{}, 0, 0, 3, 0, vx1g);
  VXRenderSoftShadow(bits.get(), 5, 1, 0.0, 0, false, kShadow, 0, nullptr, nullptr);
  for (int32_t x = 0; x < 16; ++x) {
    const bool shadow = x >= 5 && x <= 8;
    EXPECT_EQ(bits->GetPixels_vx1g(x, 1), !shadow) << x;
    EXPECT_EQ(bits->GetAlpha(x, 1), shadow ? 85 : 0) << x;
    EXPECT_TRUE(bits->GetPixels_vx1g(x, 0));
    EXPECT_EQ(bits->GetAlpha(x, 0), x <= 3 ? 255 : 0) << x;
  }
  // Grey: the pixels stay, the alpha is the moved shadow alpha.
  auto grey = picture(6, 1, TRGB{}, 0, 0, 1, 0, vx8g);
  VXRenderSoftShadow(grey.get(), 2, 0, 0.0, 0, false, kShadow, 0, nullptr, nullptr);
  const uint8_t alphas[] = {0, 0, 255, 255, 0, 0};
  for (int32_t x = 0; x < 6; ++x) {
    EXPECT_EQ(grey->GetPixels_vx8(x, 0), 200);
    EXPECT_EQ(grey->GetAlpha(x, 0), alphas[x]) << x;
  }
}

TEST(SoftShadowInRect, RadiusZeroAveragesAndReturnsTheMargin) {
  const TRGB colour{200, 150, 100};
  // A 3 x 3 opaque block at (10..12, 10..12) in a larger picture.
  auto b = picture(40, 40, colour, 10, 10, 12, 12);
  EXPECT_EQ(VXRenderSoftShadowInRect(b.get(), 0, 0, 0.0, 100, kShadow, 10, 10, 12, 12), 10);
  // The average of the 3 x 3 neighbourhood: 255 x (count of opaque) / 9.
  struct Probe {
    int32_t x, y;
    int32_t opaqueNeighbours;
  };
  const Probe probes[] = {{9, 9, 1}, {9, 11, 3}, {13, 10, 2}, {8, 8, 0}, {11, 13, 3}};
  for (const Probe& p : probes) {
    const uint8_t a = uint8_t(255 * p.opaqueNeighbours / 9);
    EXPECT_EQ(b->GetAlpha(p.x, p.y), a) << p.x << "," << p.y;
    EXPECT_TRUE(same(b->GetPixels_vx24RGB(p.x, p.y), a ? kShadow : colour)) << p.x << "," << p.y;
  }
  EXPECT_EQ(b->GetAlpha(11, 11), 255);
  EXPECT_EQ(VXRenderSoftShadowInRect(b.get(), -3, 1, 0.0, 100, kShadow, 10, 10, 12, 12), 16);
}

TEST(SoftShadowInRect, WorksOnlyNearTheRectangle) {
  const TRGB colour{200, 150, 100};
  // Two shapes: only the one named by the rectangle casts a shadow.
  auto b = picture(60, 20, colour, 5, 5, 8, 8);
  for (int32_t y = 5; y <= 8; ++y)
    for (int32_t x = 45; x <= 48; ++x) b->SetAlpha(x, y, 255);
  const int32_t m = VXRenderSoftShadowInRect(b.get(), 2, 2, 1.0, 100, kShadow, 5, 5, 8, 8);
  EXPECT_EQ(m, 9);
  EXPECT_GT(b->GetAlpha(10, 10), 0);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 30; x < 60; ++x) {
      const bool own = x >= 45 && x <= 48 && y >= 5 && y <= 8;
      ASSERT_EQ(b->GetAlpha(x, y), own ? 255 : 0) << x << "," << y;
      ASSERT_TRUE(same(b->GetPixels_vx24RGB(x, y), colour));
    }
  // A rectangle at the image's edge and one outside it are held inside.
  EXPECT_EQ(VXRenderSoftShadowInRect(b.get(), 0, 0, 1.0, 100, kShadow, 55, 15, 80, 30), 5);
  EXPECT_EQ(VXRenderSoftShadowInRect(b.get(), 0, 0, 1.0, 100, kShadow, -100, -100, -90, -90), 5);
}

// Moved by (2, 0) with a radius of 0 the work alpha leaves the two left
// columns of an opaque picture uncovered (w = 0): fully tinted there,
// untouched elsewhere.
TEST(InnerShadow, TintsWhereTheMovedAlphaIsLow) {
  struct Case {
    TRGB pixel, colour, tinted;
  };
  // p + floor((c - p) x 255 / 256) for each channel.
  const Case cases[] = {{{200, 100, 0}, {0, 255, 255}, {0, 254, 254}},
                        {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}},
                        {{255, 0, 128}, {0, 255, 129}, {0, 254, 128}}};
  for (const Case& c : cases) {
    auto b = picture(6, 3, c.pixel, 0, 0, 5, 2);
    VXRenderInnerShadow(b.get(), 2, 0, 0.0, c.colour, nullptr, nullptr);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 6; ++x) {
        ASSERT_TRUE(same(b->GetPixels_vx24RGB(x, y), x < 2 ? c.tinted : c.pixel)) << x << "," << y;
        ASSERT_EQ(b->GetAlpha(x, y), 255);
      }
    EXPECT_FALSE(b->AlphaChannel()->Full());
  }
}

TEST(InnerShadow, BlurredEdgesGlowGradually) {
  auto b = picture(21, 21, TRGB{0, 0, 0}, 0, 0, 20, 20);
  VXRenderInnerShadow(b.get(), 0, 0, 2.0, TRGB{255, 255, 255}, nullptr, nullptr);
  // Brightest at the border, fading inward, untouched in the middle.
  const uint8_t edge = b->GetPixels_vx24RGB(0, 10).r, next = b->GetPixels_vx24RGB(1, 10).r;
  EXPECT_GT(edge, next);
  EXPECT_GT(next, 0);
  EXPECT_EQ(b->GetPixels_vx24RGB(10, 10).r, 0);
  EXPECT_EQ(b->GetPixels_vx24RGB(0, 10).r, b->GetPixels_vx24RGB(20, 10).r);
  // Grey pictures keep their pixels.
  auto grey = picture(5, 5, TRGB{}, 0, 0, 4, 4, vx8g);
  VXRenderInnerShadow(grey.get(), 1, 1, 0.0, TRGB{255, 255, 255}, nullptr, nullptr);
  EXPECT_EQ(grey->GetPixels_vx8(0, 0), 200);
}

// The pixel (col, row) of the top-left corner is cleared when a point of the
// curve from (0, h) to (w, 0), control points (0, 0) and (w, 0), lies at or
// beyond it in both directions; the other corners mirror it.
std::vector<std::pair<int32_t, int32_t>> curve(double x0, double y0, double x1, double y1, double x2, double y2,
                                               double x3, double y3, int32_t n) {
  std::vector<std::pair<int32_t, int32_t>> points;
  for (int32_t i = 1; i <= n; ++i) {
    const double t = double(i) / n, u = 1 - t;
    const double x = u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3;
    const double y = u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3;
    points.emplace_back(int32_t(std::nearbyint(x)), int32_t(std::nearbyint(y)));  // halves to even
  }
  return points;
}

TEST(RoundCorners, CornersFollowTheCurve) {
  const int32_t W = 30, H = 20, rw = 6, rh = 4;
  auto b = picture(W, H, TRGB{}, 0, 0, W - 1, H - 1);
  VXRoundCorners(b.get(), rw, rh, nullptr, nullptr);
  std::vector<std::vector<bool>> clear(H, std::vector<bool>(W, false));
  auto clearPixel = [&](int32_t col, int32_t row) {
    clear[size_t(row)][size_t(col)] = true;
    clear[size_t(row)][size_t(W - 1 - col)] = true;
  };
  for (auto [X, Y] : curve(0, rh, 0, 0, rw, 0, rw, 0, rw + rh))
    for (int32_t row = 0; row <= std::min(Y, H - 1); ++row)
      for (int32_t col = 0; col <= std::min(X, W - 1); ++col) clearPixel(col, row);
  for (auto [X, Y] : curve(W, H - rh, W, H, W - rw, H, W - rw, H, rw + rh))
    for (int32_t row = std::max(Y, 1) - 1; row < H; ++row)
      for (int32_t col = std::max(X, 1) - 1; col < W; ++col) clearPixel(col, row);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) ASSERT_EQ(b->GetAlpha(x, y), clear[size_t(y)][size_t(x)] ? 0 : 255) << x << "," << y;
  EXPECT_EQ(b->GetAlpha(0, 0), 0);
  EXPECT_EQ(b->GetAlpha(W - 1, H - 1), 0);
  EXPECT_EQ(b->GetAlpha(W / 2, 0), 255);
  EXPECT_FALSE(b->AlphaChannel()->Full());
}

TEST(RoundCorners, NothingForZeroSizesOrAnEmptyImage) {
  for (auto [rw, rh] : {std::pair{0, 5}, std::pair{5, 0}}) {
    auto b = std::make_unique<TVXBitmap>();
    ASSERT_TRUE(b->Allocate(10, 10, vx24RGB));
    VXRoundCorners(b.get(), rw, rh, nullptr, nullptr);
    EXPECT_FALSE(b->HasAlphaChannel());
  }
  TVXBitmap empty;
  VXRoundCorners(&empty, 3, 3, nullptr, nullptr);
  VXRenderSoftShadow(&empty, 1, 1, 1.0, 100, true, kShadow, 0, nullptr, nullptr);
  VXRenderInnerShadow(&empty, 1, 1, 1.0, kShadow, nullptr, nullptr);
  EXPECT_TRUE(empty.IsEmpty());
  // Round sizes beyond the image make it transparent at the corners, never
  // write outside.
  auto small = picture(4, 4, TRGB{}, 0, 0, 3, 3);
  VXRoundCorners(small.get(), 50, 50, nullptr, nullptr);
  EXPECT_EQ(small->GetAlpha(0, 0), 0);
}

}  // namespace
}  // namespace varnexa::testing
