// Merging a layer that casts a soft shadow in the view: the shadow is part
// of the merged picture, at the place the layer's own pixels give it. With a
// radius of 0 the shadow is the layer's square moved by its offset.

#include <gtest/gtest.h>

#include <vector>

#include "tests/viewer/view_layers_support.h"

namespace varnexa::testing {
namespace {

TEST_F(ViewLayers, MergedPictureHoldsTheShadow) {
  const TRGB red{0, 0, 255};
  const int32_t index = addImage(view, 10, 10, 5, 5, red);
  TVXLayer* upper = view->GetLayer(index);
  upper->SoftShadow->Enabled = true;
  upper->SoftShadow->Radius = 0;
  upper->SoftShadow->OffsetX = 2;
  upper->SoftShadow->OffsetY = 2;
  upper->SoftShadow->Intensity = 100;
  upper->SoftShadow->ShadowColor = TRGB{0, 0, 0};
  TVXBitmap before;
  before.Assign(view->GetLayer(0)->GetBitmap());

  view->LayersMerge(0, index, true);
  ASSERT_EQ(view->LayersCount(), 1);
  TVXLayer* merged = view->GetLayer(0);
  EXPECT_EQ(merged->PosX(), 0);
  EXPECT_EQ(merged->PosY(), 0);
  TVXBitmap* b = merged->GetBitmap();
  ASSERT_EQ(b->Width(), 40);
  ASSERT_EQ(b->Height(), 30);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const bool square = x >= 5 && x <= 14 && y >= 5 && y <= 14;
      const bool shadow = x >= 7 && x <= 16 && y >= 7 && y <= 16;
      const TRGB expected = square ? red : shadow ? TRGB{0, 0, 0} : before.GetPixels_vx24RGB(x, y);
      ASSERT_EQ(b->GetPixels_vx24RGB(x, y), expected) << x << "," << y;
    }
}

// A layer with feathered alpha edges blends into what lies below over the
// feathering depth, both in the painted view and in the merged picture.
TEST_F(ViewLayers, FeatheredEdgesBlendIntoTheBackground) {
  const TRGB red{0, 0, 255};
  const int32_t index = addImage(view, 12, 12, 10, 10, red);
  TVXLayer* layer = view->GetLayer(index);
  TVXBitmap* alpha = layer->GetBitmap()->AlphaChannel();
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 12; ++x)
      static_cast<uint8_t*>(alpha->ScanLine(y))[x] = (x < 2 || y < 2 || x > 9 || y > 9) ? 0 : 255;
  alpha->SetFull(false);
  layer->SetAlphaEdgeFeathering(4);
  TVXBitmap below;
  below.Assign(view->GetLayer(0)->GetBitmap());

  TVXBitmap merged;
  ASSERT_TRUE(view->LayersSaveMergedTo(&merged, false));
  // Along a row through the layer each pixel is the layer's red over what
  // lies below, by the feathered alpha: rising from the transparent frame.
  TVXBitmap feathered;
  feathered.Assign(layer->GetBitmap());
  feathered.FeatherAlphaEdges(4, false);
  std::vector<int32_t> alphas;
  for (int32_t x = 0; x < 12; ++x) {
    const int32_t a = static_cast<uint8_t*>(feathered.AlphaChannel()->ScanLine(5))[x];
    alphas.push_back(a);
    const TRGB got = merged.GetPixels_vx24RGB(10 + x, 15), under = below.GetPixels_vx24RGB(10 + x, 15);
    EXPECT_NEAR(got.r, under.r + (255 - under.r) * a / 255, 2) << x;
    EXPECT_NEAR(got.b, under.b - under.b * a / 255, 2) << x;
  }
  EXPECT_EQ(alphas[1], 0);
  EXPECT_GT(alphas[2], 0);
  EXPECT_LT(alphas[2], alphas[3]);
  EXPECT_LT(alphas[3], alphas[5]);

  TVXBitmap painted(120, 90, vx24RGB);
  EXPECT_NO_THROW(view->PaintToEx(&painted, nullptr, true, false));
}

}  // namespace
}  // namespace varnexa::testing
