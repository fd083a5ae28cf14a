// New layers from the selection, its outlines, a file, the edge of a region,
// a line of text and the alpha channel, and an image copied into another
// layer's alpha channel.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "layers/polyline_layer.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/exceptions.h"
#include "tests/support/files.h"
#include "tests/support/reference_image.h"
#include "tests/support/tools.h"
#include "tests/viewer/view_layers_support.h"

namespace varnexa::testing {
namespace {

// Drives calls that make a new layer and checks the index, place, size and pixels of what comes
// out. ViewLayers supplies a view with one 40 x 30 background layer, so the first layer a test
// adds has index 1. Many of the calls take their input from the current layer and the selection,
// so a test sets those first and sets them again before a second call, as a creation can change
// both. Several sources have pixels that encode their own position, so a copied pixel shows where
// it came from.
class ViewLayerSources : public ViewLayers {
protected:
  void SetUp() override {
    // The base set-up creates the view, so it has to run before the selection base is set on it.
    ViewLayers::SetUp();
    // Select and SelX1 then speak in bitmap pixels of the current layer, whatever its position or
    // scale.
    view->SetSelectionBase(vxsbBitmap);
  }
  // A W x H image layer whose pixel (x, y) is (x, y, 7), made current.
  int32_t gradientLayer(int32_t W, int32_t H, int32_t X, int32_t Y) {
    const int32_t idx = addImage(view, W, H, X, Y, TRGB{0, 0, 0});
    TVXBitmap* b = view->GetLayer(idx)->GetBitmap();
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) b->SetPixels_vx24RGB(x, y, TRGB{uint8_t(x), uint8_t(y), 7});
    // addImage leaves the current layer alone, and the creation calls read the current one.
    view->SetLayersCurrent(idx);
    return idx;
  }
};

// A layer shown at twice its size: the new layer sits over the selected
// area at the same place and scale, with the area's pixels.
TEST_F(ViewLayerSources, FromSelectionKeepsPlaceAndScale) {
  const int32_t src = gradientLayer(20, 16, 5, 7);
  // This stretches the shown size while the bitmap stays 20 x 16, a scale of 2 in both directions.
  view->GetLayer(src)->SetWidth(40);
  view->GetLayer(src)->SetHeight(32);
  view->Select(10, 10, 14, 13);
  ASSERT_TRUE(view->Selected());
  // SelX2 and SelY2 name the last selected pixel, hence the + 1. Both are read now because the
  // creation drops the selection.
  const int32_t w = view->SelX2() - view->SelX1() + 1, h = view->SelY2() - view->SelY1() + 1;
  const int32_t idx = view->LayersCreateFromSelection(-1);
  ASSERT_EQ(idx, view->LayersCount() - 1);
  EXPECT_EQ(view->LayersCurrent(), idx);
  EXPECT_FALSE(view->Selected());
  TVXLayer* l = view->GetLayer(idx);
  // The area starts at bitmap pixel 10, which at scale 2 lies 20 into the layer, so 5 + 20 = 25
  // across and 7 + 20 = 27 down.
  EXPECT_EQ(l->PosX(), 5 + 20);
  EXPECT_EQ(l->PosY(), 7 + 20);
  ASSERT_EQ(l->GetBitmap()->Width(), w);
  ASSERT_EQ(l->GetBitmap()->Height(), h);
  EXPECT_EQ(l->Width(), 2 * w);
  EXPECT_EQ(l->Height(), 2 * h);
  EXPECT_EQ(l->GetBitmap()->GetPixels_vx24RGB(0, 0), (TRGB{10, 10, 7}));
  // Column w - 1 of the copy comes from source column 10 + w - 1 = 9 + w; the rows go the same
  // way.
  EXPECT_EQ(l->GetBitmap()->GetPixels_vx24RGB(w - 1, h - 1), (TRGB{uint8_t(9 + w), uint8_t(9 + h), 7}));
}

TEST_F(ViewLayerSources, FromSelectionWithoutSelectionCopiesTheLayer) {
  const int32_t src = gradientLayer(9, 6, 3, 4);
  // Inserting at 1 pushes the source from index 1 to 2, which is why it is found at src + 1 below.
  const int32_t idx = view->LayersCreateFromSelection(1);
  ASSERT_EQ(idx, 1);
  TVXLayer* l = view->GetLayer(idx);
  EXPECT_EQ(l->PosX(), 3);
  EXPECT_EQ(l->PosY(), 4);
  EXPECT_EQ(l->GetBitmap()->Width(), 9);
  EXPECT_EQ(l->GetBitmap()->GetPixels_vx24RGB(8, 5), (TRGB{8, 5, 7}));
  // The copy has to own a bitmap of its own; a shared one would let an edit of either layer change
  // both.
  EXPECT_NE(l->GetBitmap(), view->GetLayer(src + 1)->GetBitmap());
}

// Outside an ellipse the copied box is transparent with the alpha channel
// enabled, and the background colour without it.
TEST_F(ViewLayerSources, FromSelectionFillsOrClearsTheUnselected) {
  gradientLayer(30, 30, 0, 0);
  view->SetBackground(TColor(0x00FF00));
  for (bool alpha : {false, true}) {
    SCOPED_TRACE(alpha ? "alpha enabled" : "alpha disabled");
    // The layer made in the first pass lies on top and is current, so the source at index 1 has to
    // be chosen again.
    view->SetLayersCurrent(1);
    view->SetEnableAlphaChannel(alpha);
    // A curved selection leaves unselected pixels in the corners of its box; a rectangle would
    // leave none to check.
    view->SelectEllipse(15, 15, 20, 20);
    ASSERT_TRUE(view->Selected());
    const int32_t x1 = view->SelX1();
    const int32_t idx = view->LayersCreateFromSelection(-1);
    TVXBitmap* b = view->GetLayer(idx)->GetBitmap();
    ASSERT_GT(b->Width(), 10);
    const int32_t cx = b->Width() / 2, cy = b->Height() / 2;
    // TRGB lists blue first, so the blue value holds the source column, here the box's left edge
    // plus cx.
    EXPECT_EQ(b->GetPixels_vx24RGB(cx, cy).b, x1 + cx);
    if (alpha) {
      ASSERT_TRUE(b->HasAlphaChannel());
      EXPECT_EQ(b->AlphaChannel()->GetPixels_vx8(0, 0), 0);
      EXPECT_EQ(b->AlphaChannel()->GetPixels_vx8(cx, cy), 255);
    } else {
      const TRGB corner = b->GetPixels_vx24RGB(0, 0);
      EXPECT_EQ((std::array<int, 3>{corner.r, corner.g, corner.b}), (std::array<int, 3>{0, 255, 0}));
    }
  }
}

// One polyline layer per outline large enough, inserted upwards from idx.
TEST_F(ViewLayerSources, PolylinesFromTheSelectionsOutlines) {
  struct Case {
    const char* name;
    TRect first, second;  // bitmap pixels, inclusive; empty second: none
    int32_t idx;
    int32_t made;
  };
  // The two small cases mark the size limit: an outline of 2 x 2 pixels makes no layer, one of 2 x
  // 5 does.
  const Case cases[] = {
      {"two blobs on top", {2, 2, 8, 6}, {20, 10, 30, 20}, -1, 2},
      {"two blobs from 1", {2, 2, 8, 6}, {20, 10, 30, 20}, 1, 2},
      {"2 x 2 pixels", {4, 4, 5, 5}, {}, -1, 0},
      {"2 x 5 pixels", {4, 4, 5, 8}, {}, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->LayersClear(false);
    addImage(view, 5, 5, 0, 0, TRGB{1, 1, 1});
    addImage(view, 5, 5, 0, 0, TRGB{2, 2, 2});
    view->SetLayersCurrent(0);
    // Counted after the rebuild, so the checks do not depend on how many layers LayersClear
    // leaves.
    const int32_t count = view->LayersCount();
    // Select excludes its right and bottom ends while the cases include theirs, hence the + 1: {2,
    // 2, 8, 6} becomes 2..9 by 2..7, an area of 7 x 5 pixels.
    view->Select(c.first.Left, c.first.Top, c.first.Right + 1, c.first.Bottom + 1);
    if (c.second.Right > 0)
      view->Select(c.second.Left, c.second.Top, c.second.Right + 1, c.second.Bottom + 1, vxspAdd);
    const int32_t result = view->LayersCreatePolylineFromSelection(c.idx, true);
    ASSERT_EQ(view->LayersCount(), count + c.made);
    EXPECT_FALSE(view->Selected());
    if (c.made == 0) {
      EXPECT_EQ(result, -1);
      continue;
    }
    const int32_t firstAt = c.idx == -1 ? count : c.idx;
    // The result is the index of the last layer inserted: two layers from index 1 give 1 + 2 - 1 =
    // 2.
    EXPECT_EQ(result, firstAt + c.made - 1);
    for (int32_t k = 0; k < c.made; ++k) EXPECT_EQ(view->GetLayer(firstAt + k)->Kind(), vxlkPolyline);
    // The first outline's layer covers the first blob.
    TVXLayer* l = view->GetLayer(firstAt);
    EXPECT_NEAR(l->PosX(), c.first.Left, 1);
    EXPECT_NEAR(l->PosY(), c.first.Top, 1);
    EXPECT_NEAR(l->PosX() + l->Width(), c.first.Right + 1, 1);
    EXPECT_NEAR(l->PosY() + l->Height(), c.first.Bottom + 1, 1);
    auto* poly = dynamic_cast<TVXPolylineLayer*>(l);
    ASSERT_NE(poly, nullptr);
    EXPECT_GE(poly->PointCount(), 4);
  }
}

// The layer from a file holds what ImageMagick decodes from it; a file that
// does not load leaves nothing behind.
TEST_F(ViewLayerSources, FromFileMatchesImageMagick) {
  TempFolder folder("vxsources");
  const std::string file = folder.path("plasma.png");
  // The fixed seed makes the same picture on each run, and 8 bits per channel let the decoded
  // values be compared exactly.
  ASSERT_TRUE(runImageMagick({"-seed", "3", "-size", "17x11", "plasma:fractal", "-depth", "8", file}));
  const ReferenceImage ref = decodeWithImageMagick(file);
  const int32_t count = view->LayersCount();
  const int32_t idx = view->LayersCreateFromFile(file, -1);
  ASSERT_EQ(idx, count);
  TVXBitmap* b = view->GetLayer(idx)->GetBitmap();
  ASSERT_EQ(b->Width(), ref.Width);
  ASSERT_EQ(b->Height(), ref.Height);
  for (int32_t y = 0; y < ref.Height; ++y)
    for (int32_t x = 0; x < ref.Width; ++x) {
      const uint8_t* r = ref.at(x, y);
      const TRGB p = b->GetPixels_vx24RGB(x, y);
      ASSERT_EQ((std::array<int, 3>{p.r, p.g, p.b}), (std::array<int, 3>{r[0], r[1], r[2]})) << x << "," << y;
    }

  // One file exists but holds no image, the other does not exist, so both the decoding and the
  // opening get to fail.
  const std::string junk = folder.write("junk.png", std::string("not an image at all"));
  for (const std::string& bad : {junk, folder.path("missing.png")}) {
    SCOPED_TRACE(bad);
    const StackState before = stateOf(view);
    EXPECT_EQ(view->LayersCreateFromFile(bad, 1), -1);
    EXPECT_EQ(stateOf(view).layers, before.layers);
  }
}

TEST_F(ViewLayerSources, FromEdgeOutlinesTheRegion) {
  const int32_t src = addImage(view, 30, 20, 6, 3, TRGB{255, 255, 255});
  TVXBitmap* b = view->GetLayer(src)->GetBitmap();
  // The region spans columns 4 to 15 and rows 5 to 12, so it is 12 x 8 pixels; the layer's offset
  // of (6, 3) is added for the position.
  for (int32_t y = 5; y <= 12; ++y)
    for (int32_t x = 4; x <= 15; ++x) b->SetPixels_vx24RGB(x, y, TRGB{200, 10, 10});
  view->SetLayersCurrent(src);
  // The seed (8, 8) is a bitmap pixel inside the region, not a view position.
  const int32_t idx = view->LayersCreateFromEdge(8, 8, 10, false, -1);
  ASSERT_EQ(idx, view->LayersCount() - 1);
  TVXLayer* l = view->GetLayer(idx);
  ASSERT_EQ(l->Kind(), vxlkPolyline);
  // The outline runs along the region's outer pixel edges.
  EXPECT_EQ(l->PosX(), 6 + 4);
  EXPECT_EQ(l->PosY(), 3 + 5);
  EXPECT_EQ(l->Width(), 12);
  EXPECT_EQ(l->Height(), 8);
  // A seed outside the image makes nothing.
  view->SetLayersCurrent(src);
  const int32_t count = view->LayersCount();
  EXPECT_EQ(view->LayersCreateFromEdge(500, 8, 10, false, -1), -1);
  EXPECT_EQ(view->LayersCount(), count);
}

// Unturned text: a layer cut to the text on a transparent background.
TEST_F(ViewLayerSources, FromTextIsCutToTheText) {
  const int32_t count = view->LayersCount();
  const int32_t idx =
      view->LayersCreateFromText("Hg", "DejaVu Sans", 24, TColor(0x0000FF), TFontStyles{}, false, 0, 0, 0, true);
  ASSERT_EQ(idx, count);
  TVXBitmap* b = view->GetLayer(idx)->GetBitmap();
  ASSERT_GT(b->Width(), 4);
  ASSERT_GT(b->Height(), 4);
  ASSERT_TRUE(b->HasAlphaChannel());
  TVXBitmap* a = b->AlphaChannel();
  // Every border row and column touches the text; some pixels stay clear.
  auto rowInked = [&](int32_t y) {
    for (int32_t x = 0; x < a->Width(); ++x)
      if (a->GetPixels_vx8(x, y) != 0) return true;
    return false;
  };
  auto columnInked = [&](int32_t x) {
    for (int32_t y = 0; y < a->Height(); ++y)
      if (a->GetPixels_vx8(x, y) != 0) return true;
    return false;
  };
  // An empty margin on any side would leave its outermost row or column without ink and fail here.
  EXPECT_TRUE(rowInked(0));
  EXPECT_TRUE(rowInked(a->Height() - 1));
  EXPECT_TRUE(columnInked(0));
  EXPECT_TRUE(columnInked(a->Width() - 1));
  // Without this a fully opaque box would pass the four border checks.
  int32_t clear = 0;
  for (int32_t y = 0; y < a->Height(); ++y)
    for (int32_t x = 0; x < a->Width(); ++x) clear += a->GetPixels_vx8(x, y) == 0;
  EXPECT_GT(clear, 0);
}

// Turned text is keyed out by white: the background and white ink alike
// become clear. A shadow widens the layer.
TEST_F(ViewLayerSources, FromTurnedTextAndWithShadow) {
  auto opaqueCount = [](TVXBitmap* b) {
    int32_t n = 0;
    // A bitmap without alpha counts as fully opaque, so a lost alpha channel fails the white
    // text's check below rather than passing it.
    if (!b->HasAlphaChannel()) return b->Width() * b->Height();
    for (int32_t y = 0; y < b->Height(); ++y)
      for (int32_t x = 0; x < b->Width(); ++x) n += b->AlphaChannel()->GetPixels_vx8(x, y) != 0;
    return n;
  };
  const int32_t red = view->LayersCreateFromText("Ij", "DejaVu Sans", 30, TColor(0x0000FF), TFontStyles{}, false, 0,
                                                 0, 45, true);
  TVXBitmap* turned = view->GetLayer(red)->GetBitmap();
  ASSERT_TRUE(turned->HasAlphaChannel());
  EXPECT_GT(opaqueCount(turned), 0);
  EXPECT_LT(opaqueCount(turned), turned->Width() * turned->Height());
  EXPECT_EQ(turned->AlphaChannel()->GetPixels_vx8(0, 0), 0);

  // Kept to show that the keying by white leaves the view's own background as it was.
  const TColor background = view->Background();
  const int32_t white = view->LayersCreateFromText("Ij", "DejaVu Sans", 30, TColor(0xFFFFFF), TFontStyles{}, false,
                                                   0, 0, 45, true);
  EXPECT_EQ(opaqueCount(view->GetLayer(white)->GetBitmap()), 0);
  EXPECT_EQ(view->Background(), background);

  const int32_t plain =
      view->LayersCreateFromText("Ij", "DejaVu Sans", 30, TColor(0), TFontStyles{}, false, 0, 0, 0, true);
  const int32_t shadowed =
      view->LayersCreateFromText("Ij", "DejaVu Sans", 30, TColor(0), TFontStyles{}, true, 3, 4, 0, true);
  EXPECT_GT(view->GetLayer(shadowed)->GetBitmap()->Width(), view->GetLayer(plain)->GetBitmap()->Width());
  EXPECT_GT(view->GetLayer(shadowed)->GetBitmap()->Height(), view->GetLayer(plain)->GetBitmap()->Height());
}

// An image on the clipboard becomes a new image layer on top.
TEST_F(ViewLayerSources, FromClipboard) {
  ViewOnForm source(40, 40);
  source.setPattern(11, 7);
  ASSERT_TRUE(source.view->Proc()->CopyToClipboard(vxcpFullImage));
  const int32_t count = view->LayersCount();
  const int32_t idx = view->LayersCreateFromClipboard();
  ASSERT_EQ(idx, count);
  TVXBitmap* b = view->GetLayer(idx)->GetBitmap();
  ASSERT_EQ(b->Width(), 11);
  ASSERT_EQ(b->Height(), 7);
  EXPECT_EQ(b->GetPixels_vx24RGB(10, 6), source.view->OwnBitmap()->GetPixels_vx24RGB(10, 6));
}

TEST_F(ViewLayerSources, AlphaToLayerAndImageToAlpha) {
  const int32_t src = gradientLayer(6, 4, 0, 0);
  TVXBitmap* a = view->GetLayer(src)->GetBitmap()->AlphaChannel();
  // Each alpha value 10 * x + y is unique as y stays below 10, so pixel (5, 3) holds 53.
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) a->SetPixels_vx8(x, y, uint8_t(10 * x + y));
  const int32_t idx = view->LayersCreateFromAlpha();
  TVXBitmap* made = view->GetLayer(idx)->GetBitmap();
  ASSERT_EQ(made->Width(), 6);
  ASSERT_EQ(made->GetPixelFormat(), vx8g);
  EXPECT_EQ(made->GetPixels_vx8(5, 3), 53);

  // The alpha layer (grey) into a larger layer's alpha, clear beyond it.
  const int32_t dest = addImage(view, 10, 7, 0, 0, TRGB{1, 2, 3});
  // LayersCopyToAlpha reads the current layer and writes to the one given.
  view->SetLayersCurrent(idx);
  view->LayersCopyToAlpha(dest);
  TVXBitmap* da = view->GetLayer(dest)->GetBitmap()->AlphaChannel();
  // The alpha channel takes the size of its own 10 x 7 layer, not of the 6 x 4 source.
  ASSERT_EQ(da->Width(), 10);
  ASSERT_EQ(da->Height(), 7);
  EXPECT_EQ(da->GetPixelFormat(), vx8g);
  EXPECT_EQ(da->GetPixels_vx8(5, 3), 53);
  EXPECT_EQ(da->GetPixels_vx8(1, 2), 12);
  EXPECT_EQ(da->GetPixels_vx8(8, 6), 0);

  // The last argument makes the shape current, which both calls need in order to be refused.
  const int32_t shape = view->LayersAddEx(vxlkShape, 1, 1, 5, 5, nullptr, false, false, false, true);
  ASSERT_EQ(view->LayersCurrent(), shape);
  EXPECT_TRUE(raises<EVXException>([&] { (void)view->LayersCreateFromAlpha(); },
                                    "Method only supported for image layers"));
  EXPECT_TRUE(raises<EVXException>([&] { view->LayersCopyToAlpha(dest); }, "Method only supported for image layers"));
}

}  // namespace
}  // namespace varnexa::testing
