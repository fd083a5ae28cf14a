// Merging a layer that casts a soft shadow in the view: the shadow is part
// of the merged picture, at the place the layer's own pixels give it. With a
// radius of 0 the shadow is the layer's square moved by its offset.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace varnexa::testing
