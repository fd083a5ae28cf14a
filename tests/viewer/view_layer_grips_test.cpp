// Hit tests, grips and boxes of the layers in client pixels, at several
// zooms and rotations.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "layers/image_layer.h"
#include "tests/viewer/view_layers_support.h"

namespace varnexa::testing {
namespace {

TPoint centreOf(const TRect& r) { return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

class ViewLayerGrips : public ViewLayers {
protected:
  int32_t gripLayer(int32_t W, int32_t H) {
    const int32_t idx = addImage(view, W, H, 10, 8, TRGB{0, 0, 200});
    view->SetLayersCurrent(idx);
    TVXLayerOptions o = view->LayerOptions();
    o.Include(loShowRotationGrip);
    view->SetLayerOptions(o);
    return idx;
  }
  void interact(std::initializer_list<TVXMouseInteractLayerItems> Items) {
    TVXMouseInteractLayers mi;
    for (auto i : Items) mi.Include(i);
    view->SetMouseInteractLayers(mi);
  }
};

// The eight box grips sit on the box corners and edge midpoints, the
// rotation grip six grip sizes out along the displayed rotation, the
// rotation centre on the layer's centre.
TEST_F(ViewLayerGrips, GripPlacesAtZoomsAndRotations) {
  const int32_t s = view->LayersGripStyle().Size;
  for (double zoom : {50.0, 100.0, 200.0}) {
    for (int rotation : {0, 90, 180, 270}) {
      SCOPED_TRACE(std::to_string(zoom) + "% " + std::to_string(rotation) + " deg");
      SetUp();
      const int32_t idx = gripLayer(20, 16);
      view->SetZoom(zoom);
      TVXLayer* l = view->GetLayer(idx);
      l->SetRotate(rotation);
      std::array<TRect, 10> g;
      view->CalcLayerGripCoords(idx, g);
      const TRect b = l->ClientAreaBox();
      EXPECT_NEAR(b.Right - b.Left, 20 * zoom / 100, 1);
      EXPECT_NEAR(b.Bottom - b.Top, 16 * zoom / 100, 1);
      const int32_t xm = (b.Left + b.Right) / 2, ym = (b.Top + b.Bottom) / 2;
      const std::vector<TPoint> boxGrips = {{b.Left, b.Top}, {b.Right, b.Top}, {b.Right, b.Bottom}, {b.Left, b.Bottom},
                                            {b.Left, ym},    {b.Right, ym},    {xm, b.Top},         {xm, b.Bottom}};
      for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(centreOf(g[i]), boxGrips[i]) << "grip " << i;
        EXPECT_EQ(g[i].Right - g[i].Left, 2 * s);
      }
      EXPECT_NEAR(centreOf(g[8]).X, xm, 1);
      EXPECT_NEAR(centreOf(g[8]).Y, ym, 1);
      const std::map<int, TPoint> rotationGrip = {{0, {xm, b.Bottom + 6 * s}},
                                                  {90, {b.Right + 6 * s, ym}},
                                                  {180, {xm, b.Top - 6 * s}},
                                                  {270, {b.Left - 6 * s, ym}}};
      const TPoint want = rotationGrip.at(rotation);
      EXPECT_NEAR(centreOf(g[9]).X, want.X, 1);
      EXPECT_NEAR(centreOf(g[9]).Y, want.Y, 1);
      EXPECT_EQ(g[9].Right - g[9].Left, 4 * s);
    }
  }
}

// An image layer drawn turned takes its grips from its four drawn corners.
TEST_F(ViewLayerGrips, GripsOfATurnedImageLayer) {
  for (double zoom : {100.0, 150.0}) {
    SetUp();
    const int32_t idx = gripLayer(30, 20);
    view->SetZoom(zoom);
    TVXLayer* l = view->GetLayer(idx);
    l->SetRotate(30);
    TVXBitmap back(120, 90, vx24RGB);
    view->PaintToEx(&back, nullptr, true, false);
    ASSERT_TRUE(l->ImageDrawingIsRotated());
    const std::array<TPoint, 4> c = static_cast<TVXImageLayer*>(l)->RotatedClientAreaPts;
    std::array<TRect, 10> g;
    view->CalcLayerGripCoords(idx, g);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(centreOf(g[i]), c[i]) << i;
    EXPECT_EQ(centreOf(g[4]), (TPoint{(c[0].X + c[3].X) / 2, (c[0].Y + c[3].Y) / 2}));
    EXPECT_EQ(centreOf(g[6]), (TPoint{(c[0].X + c[1].X) / 2, (c[0].Y + c[1].Y) / 2}));
    // The rotation grip goes out from the bottom edge's midpoint, six grip
    // sizes along the turned downward direction.
    const int32_t s = view->LayersGripStyle().Size;
    const double r = l->GetUIRotateValue(false) * M_PI / 180;
    const TPoint bottom{(c[2].X + c[3].X) / 2, (c[2].Y + c[3].Y) / 2};
    EXPECT_NEAR(centreOf(g[9]).X, bottom.X + 6 * s * std::cos(-(r - M_PI / 2)), 1.5);
    EXPECT_NEAR(centreOf(g[9]).Y, bottom.Y + 6 * s * std::sin(-(r - M_PI / 2)), 1.5);
    // Its layer is found inside the turned outline only.
    const TPoint mid{(c[0].X + c[2].X) / 2, (c[0].Y + c[2].Y) / 2};
    EXPECT_EQ(view->FindLayerAt(mid.X, mid.Y, true), idx);
  }
}

TEST_F(ViewLayerGrips, GripTestsFollowTheInteractions) {
  const int32_t idx = gripLayer(40, 30);
  std::array<TRect, 10> g;
  view->CalcLayerGripCoords(idx, g);
  const TPoint centre = centreOf(g[8]), rotate = centreOf(g[9]), corner = centreOf(g[0]);
  struct Case {
    std::vector<TVXMouseInteractLayerItems> items;
    TPoint at;
    TVXGrip grip;
  } cases[] = {
      {{mlResizeLayers}, corner, vxTopLeft},
      {{mlRotateLayers}, centre, vxRotationCenter},
      {{mlRotateLayers, mlMoveLayers}, centre, vxNone},
      {{mlRotateLayers}, rotate, vxRotate},
      {{mlResizeLayers}, rotate, vxNone},
      {{mlResizeLayers}, TPoint{-500, -500}, vxNone},
  };
  for (const Case& c : cases) {
    TVXMouseInteractLayers mi;
    for (auto i : c.items) mi.Include(i);
    view->SetMouseInteractLayers(mi);
    EXPECT_EQ(view->FindGripOfCurrentLayer(c.at.X, c.at.Y), c.grip) << c.at.X << "," << c.at.Y;
    int32_t layer = -7;
    EXPECT_EQ(view->FindGripOfAnySelLayer(c.at.X, c.at.Y, layer, true), c.grip);
    // A miss names no layer while several layers can be selected.
    const bool multi = view->LayerOptions().Contains(loAllowMultiSelect);
    EXPECT_EQ(layer, c.grip != vxNone || !multi ? idx : -1);
  }
  double distance = 0;
  EXPECT_EQ(view->DistToGripOfCurrentLayer(corner.X + 3, corner.Y, distance), vxTopLeft);
  EXPECT_DOUBLE_EQ(distance, 3.0);
  TVXGrip grip = vxRotate;
  EXPECT_EQ(view->DistToGripOfLayer(-1, 0, 0, grip), 2147483647.0);
  EXPECT_EQ(grip, vxNone);
}

// A layer under 10 pixels on a side, or without loShowRotationGrip, has no
// rotation grip anywhere.
TEST_F(ViewLayerGrips, NoRotationGripOnNarrowLayers) {
  for (bool narrow : {true, false}) {
    SetUp();
    const int32_t idx = gripLayer(narrow ? 9 : 30, 25);
    if (!narrow) {
      TVXLayerOptions o = view->LayerOptions();
      o.Exclude(loShowRotationGrip);
      view->SetLayerOptions(o);
    }
    interact({mlRotateLayers, mlResizeLayers});
    std::array<TRect, 10> g;
    view->CalcLayerGripCoords(idx, g);
    EXPECT_EQ(g[9].Left, -1);
    EXPECT_EQ(g[9].Right, -1);
    for (int32_t y = -40; y < 160; y += 2)
      for (int32_t x = -40; x < 160; x += 2) ASSERT_NE(view->FindGripOfCurrentLayer(x, y), vxRotate);
  }
}

TEST_F(ViewLayerGrips, GripDrawingCallbacks) {
  const int32_t idx = gripLayer(30, 30);
  std::vector<int32_t> seen;
  view->OnDrawLayerGrip = [&](TObject*, TVXBitmap*, int32_t layer, int32_t g, const TRect&) {
    EXPECT_EQ(layer, idx);
    seen.push_back(g);
  };
  TVXBitmap back(120, 90, vx24RGB);
  view->DrawLayerGrips(&back, idx);
  view->DrawLayerRotationGrip(&back, idx);
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // The default painter fills a grip with the style's colour.
  view->OnDrawLayerGrip = nullptr;
  back.Fill(TRGBA{0, 0, 0, 255});
  TVXGripStyle style = view->LayersGripStyle();
  style.Shape = vxgsBox;
  style.FillColor = TColor(0x0000FF);  // red
  view->SetLayersGripStyle(style);
  view->DrawLayerGrips(&back, idx);
  std::array<TRect, 10> g;
  view->CalcLayerGripCoords(idx, g);
  const TPoint c = centreOf(g[2]);
  EXPECT_EQ(back.GetPixels_vx24RGB(c.X, c.Y).r, 255);
  EXPECT_EQ(back.GetPixels_vx24RGB(c.X, c.Y).g, 0);
  // The shade outside a layer: a grey checker everywhere outside its box.
  back.Fill(TRGBA{255, 255, 255, 255});
  view->DrawLayerOuter(&back, idx);
  const TRect b = view->GetLayer(idx)->ClientAreaBox();
  EXPECT_EQ(back.GetPixels_vx24RGB(b.Left, b.Top).r, 255);
  const int32_t ox = b.Right + 2, oy = b.Top;
  const bool grey = (ox & 1) == (oy & 1);
  EXPECT_EQ(back.GetPixels_vx24RGB(ox, oy).r, grey ? 97 : 255);
  EXPECT_EQ(back.GetPixels_vx24RGB(ox + 1, oy).r, grey ? 255 : 97);
}

// Painting with gadgets draws the grips of the selected layer when the
// resize interaction is on, and none for a layer without a visible box.
TEST_F(ViewLayerGrips, PaintingDrawsTheGripsOfSelectedLayers) {
  const int32_t idx = gripLayer(30, 20);
  TVXGripStyle style = view->LayersGripStyle();
  style.Shape = vxgsBox;
  style.FillColor = TColor(0x00FF00);  // green
  view->SetLayersGripStyle(style);
  std::array<TRect, 10> g;
  view->CalcLayerGripCoords(idx, g);
  struct Case {
    bool resize, visibleBox, green;
  } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}, {false, true, false}};
  std::vector<std::unique_ptr<TVXBitmap>> backs;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.resize) + std::to_string(c.visibleBox));
    TVXMouseInteractLayers mi;
    if (c.resize) mi.Include(mlResizeLayers);
    view->SetMouseInteractLayers(mi);
    view->GetLayer(idx)->SetVisibleBox(c.visibleBox);
    backs.push_back(std::make_unique<TVXBitmap>(120, 90, vx24RGB));
    TVXBitmap& back = *backs.back();
    back.Fill(TRGBA{0, 0, 0, 255});
    view->PaintToEx(&back, nullptr, true, false);
    view->PaintToEx(&back, nullptr, true, true);
    for (int k : {0, 2, 5}) {
      const TPoint p = centreOf(g[size_t(k)]);
      const TRGB px = back.GetPixels_vx24RGB(p.X, p.Y);
      EXPECT_EQ(px.g == 255 && px.r == 0 && px.b == 0, c.green) << "grip " << k;
    }
  }
}

// The default layer box is a dotted line that inverts what it crosses, so
// it shows on any image: along the box's top edge some pixels are inverted
// and others left, and drawing it twice gives the image back.
TEST_F(ViewLayerGrips, DefaultBoxIsADottedInvertingLine) {
  const int32_t idx = gripLayer(40, 30);
  EXPECT_EQ(view->LayerBoxPen()->Style(), psDot);
  EXPECT_EQ(view->LayerBoxPen()->Mode(), pmNot);
  TVXBitmap back(120, 90, vx24RGB);
  back.Fill(TRGBA{160, 90, 40, 255});  // b, g, r
  view->DrawLayerBox(back.Canvas(), idx);
  const TRect b = view->GetLayer(idx)->ClientAreaBox();
  int inverted = 0, kept = 0;
  for (int32_t x = b.Left + 2; x < b.Right - 2; ++x) {
    const TRGB px = back.GetPixels_vx24RGB(x, b.Top);
    if (px.r == 255 - 40 && px.g == 255 - 90 && px.b == 255 - 160) ++inverted;
    else if (px.r == 40 && px.g == 90 && px.b == 160) ++kept;
  }
  EXPECT_GT(inverted, 4);
  EXPECT_GT(kept, 4);
  EXPECT_EQ(inverted + kept, b.Right - b.Left - 4);
  view->DrawLayerBox(back.Canvas(), idx);
  for (int32_t x = b.Left; x < b.Right; ++x) EXPECT_EQ(back.GetPixels_vx24RGB(x, b.Top).r, 40) << x;
}

// The hit test reads the layers' drawn boxes and, for layers with an alpha
// channel, their opaque pixels within two pixels.
TEST_F(ViewLayerGrips, FindLayerAtReadsOpaquePixels) {
  view->SetZoom(100);
  const int32_t idx = addImage(view, 20, 20, 10, 5, TRGB{});
  TVXBitmap* b = view->GetLayer(idx)->GetBitmap();
  b->AlphaChannel()->Fill(0.0);
  b->SetAlpha(10, 10, 255);
  f->show();
  view->PaintToEx(view->BackBuffer(), nullptr, true, false);
  TVXLayer* l = view->GetLayer(idx);
  const int32_t x = l->ConvXBmp2Scr(10) + l->ClientAreaBox().Left - l->ConvXBmp2Scr(0);
  const int32_t y = l->ConvYBmp2Scr(10) + l->ClientAreaBox().Top - l->ConvYBmp2Scr(0);
  EXPECT_EQ(view->FindLayerAt(x, y, true), idx);
  EXPECT_EQ(view->FindLayerAt(x + 2, y, true), idx);
  EXPECT_EQ(view->FindLayerAt(x, y - 2, true), idx);
  EXPECT_EQ(view->FindLayerAt(x + 3, y, true), 0);
  // With transparent layers selectable the whole box counts.
  TVXSelectionOptions so = view->SelectionOptions();
  so.Include(vxsoSelectTranspLayers);
  view->SetSelectionOptions(so);
  EXPECT_EQ(view->FindLayerAt(x + 3, y, true), idx);
  // Invisible layers are never found; unselectable ones only when asked.
  l->SetSelectable(false);
  EXPECT_EQ(view->FindLayerAt(x, y, true), 0);
  EXPECT_EQ(view->FindLayerAt(x, y, false), idx);
  l->SetVisible(false);
  EXPECT_EQ(view->FindLayerAt(x, y, false), 0);
}

}  // namespace
}  // namespace varnexa::testing
