// A layer's soft drop shadow and inner glow, drawn by the processing cores, in
// the merged and the painted picture. With a radius of 0 the shadow is the
// layer's alpha moved by the offset, so every pixel is known: the picture grows
// by the margin 2 x max(|dx|, |dy|) (the picture centred), the colour goes
// below the picture and the layer moves up and left by half the growth.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "layers/image_layer.h"
#include "layers/layer_merge.h"
#include "test_layers.h"

namespace varnexa {
namespace {

using testing::kRed;
using testing::TestViewer;

constexpr TColor kWhite = 0xFFFFFF;

class LayerEffectsDrawn : public ::testing::Test {
protected:
  void SetUp() override {
    background.Bitmap()->Fill(double(kWhite));
    upper.Bitmap()->Fill(double(kRed));
    upper.SetPosX(5);
    upper.SetPosY(5);
    viewer.layers = {&background, &upper};
  }
  void castShadow(int32_t dx, int32_t dy) {
    upper.SoftShadow->Enabled = true;
    upper.SoftShadow->Radius = 0;
    upper.SoftShadow->OffsetX = dx;
    upper.SoftShadow->OffsetY = dy;
    upper.SoftShadow->Intensity = 100;
    upper.SoftShadow->ShadowColor = TRGB{0, 0, 0};
  }

  void paint(TVXBitmap& Dst) {
    std::vector<int32_t> xl, yl;
    upper.PaintTo(&Dst, 1, xl, yl, nullptr, 0, 0, Dst.Width(), Dst.Height(), 0, 0, Dst.Width(), Dst.Height(), true,
                  false, rfNone, vxrNone, false);
  }

  TestViewer viewer;
  TVXImageLayer background{&viewer, 20, 20};
  TVXImageLayer upper{&viewer, 6, 6};
};

// The red 6 x 6 square at (5, 5) with its shadow moved by (2, 2).
TRGB expectedWithShadow(int32_t x, int32_t y) {
  const bool square = x >= 5 && x <= 10 && y >= 5 && y <= 10;
  const bool shadow = x >= 7 && x <= 12 && y >= 7 && y <= 12;
  return square ? TRGB{0, 0, 255} : shadow ? TRGB{0, 0, 0} : TRGB{255, 255, 255};
}

TEST_F(LayerEffectsDrawn, MergingCastsTheShadow) {
  castShadow(2, 2);
  TVXBitmap dest;
  VXMergeLayers(&background, &upper, nullptr, &dest, rfNone, kWhite, false, false);
  ASSERT_EQ(dest.Width(), 20);
  ASSERT_EQ(dest.Height(), 20);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      ASSERT_EQ(dest.GetPixels_vx24RGB(x, y), expectedWithShadow(x, y)) << x << "," << y;
      ASSERT_EQ(dest.GetAlpha(x, y), 255) << x << "," << y;
    }
  // The layer moved by half the growth of its picture; the picture itself
  // is untouched.
  EXPECT_EQ(upper.PosX(), 3);
  EXPECT_EQ(upper.PosY(), 3);
  EXPECT_EQ(upper.Bitmap()->Width(), 6);
  EXPECT_FALSE(upper.Bitmap()->HasAlphaChannel() && !upper.Bitmap()->AlphaChannel()->Full());
}

TEST_F(LayerEffectsDrawn, PaintingCastsTheSameShadow) {
  castShadow(2, 2);
  TVXBitmap dst(20, 20, vx24RGB);
  dst.Fill(double(kWhite));
  paint(dst);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(dst.GetPixels_vx24RGB(x, y), expectedWithShadow(x, y)) << x << "," << y;
  EXPECT_EQ(upper.PosX(), 5);
  EXPECT_EQ(upper.Bitmap()->Width(), 6);
}

TEST_F(LayerEffectsDrawn, TheBackgroundCastsNoShadow) {
  background.SoftShadow->Enabled = true;
  background.SoftShadow->Radius = 0;
  background.SoftShadow->OffsetX = 3;
  upper.SetVisible(false);
  TVXBitmap dest;
  VXMergeLayers(&background, &upper, nullptr, &dest, rfNone, kWhite, false, false);
  ASSERT_EQ(dest.Width(), 20);
  EXPECT_EQ(dest.GetPixels_vx24RGB(0, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(background.PosX(), 0);
}

// A picture in 32 bits with its alpha apart (as shapes render) keeps its
// pixels opaque where they were and gets its coloured shadow.
TEST_F(LayerEffectsDrawn, FourByteRenderingsKeepTheirPicture) {
  castShadow(2, 0);
  ASSERT_TRUE(upper.Bitmap()->SetPixelFormat(vx32RGB));
  upper.Bitmap()->Fill(TRGBA{0, 0, 255, 255});
  upper.Bitmap()->AlphaChannel()->Fill(255.0);
  TVXBitmap dest(20, 20, vx24RGB);
  dest.Fill(double(kWhite));
  paint(dest);
  EXPECT_EQ(dest.GetPixels_vx24RGB(5, 7), (TRGB{0, 0, 255}));
  EXPECT_EQ(dest.GetPixels_vx24RGB(10, 7), (TRGB{0, 0, 255}));
  EXPECT_EQ(dest.GetPixels_vx24RGB(11, 7), (TRGB{0, 0, 0}));
  EXPECT_EQ(dest.GetPixels_vx24RGB(13, 7), (TRGB{255, 255, 255}));
}

// The glow moved by (2, 0) with a radius of 0 leaves the two left columns
// of the opaque layer uncovered: there each channel becomes
// 0 + floor(255 x 255 / 256) = 254.
TEST_F(LayerEffectsDrawn, GlowTintsTheInsideOfTheEdges) {
  upper.Bitmap()->Fill(0.0);
  upper.InnerGlow->Enabled = true;
  upper.InnerGlow->Radius = 0;
  upper.InnerGlow->OffsetX = 2;
  upper.InnerGlow->OffsetY = 0;
  auto expected = [](int32_t x, int32_t y) {
    if (x < 5 || x > 10 || y < 5 || y > 10) return TRGB{255, 255, 255};
    return x <= 6 ? TRGB{254, 254, 254} : TRGB{0, 0, 0};
  };
  TVXBitmap dest;
  VXMergeLayers(&background, &upper, nullptr, &dest, rfNone, kWhite, false, false);
  TVXBitmap painted(20, 20, vx24RGB);
  painted.Fill(double(kWhite));
  paint(painted);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      ASSERT_EQ(dest.GetPixels_vx24RGB(x, y), expected(x, y)) << x << "," << y;
      ASSERT_EQ(painted.GetPixels_vx24RGB(x, y), expected(x, y)) << x << "," << y;
    }
  EXPECT_EQ(upper.PosX(), 5);
}

}  // namespace
}  // namespace varnexa
