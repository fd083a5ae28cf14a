// What the view does for polylines in particular: the hit test of their
// segments, closing segment included; baking their turn into the points;
// and the measures the point kinds take with the view's measuring scale.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "layers/polyline_layer.h"
#include "tests/viewer/view_layers_support.h"

namespace varnexa::testing {
namespace {

class ViewPolyline : public ViewLayers {
protected:
  // A 40 x 30 rectangle outline at (10, 10), open or closed.
  TVXPolylineLayer* rectangle(bool Closed) {
    const int32_t idx = view->LayersAddEx(vxlkPolyline, -1, -1, 0, 0, nullptr, false, false, false, true);
    auto* p = static_cast<TVXPolylineLayer*>(view->GetLayer(idx));
    const std::vector<TDPoint> pts = {{10, 10}, {50, 10}, {50, 40}, {10, 40}};
    p->SetPointsD(pts, vxpbBitmap);
    p->SetPolylineClosed(Closed);
    p->SetBorderWidth(1);
    view->Update();
    // What painting the view leaves: the drawn outline and the box.
    p->RunMeasurePass();
    p->CalcClientAreaBox(false);
    index = idx;
    return p;
  }
  // Client pixels of a bitmap point.
  TPoint client(double X, double Y) { return TPoint{view->XBmp2Scr(int32_t(X)), view->YBmp2Scr(int32_t(Y))}; }
  int32_t index = -1;
};

// Between the last and the first point a closed polyline is hit on its
// closing segment (reported before the last point); an open one is not.
TEST_F(ViewPolyline, ClosingSegmentIsHitOnlyWhenClosed) {
  for (bool closed : {true, false}) {
    SCOPED_TRACE(closed);
    SetUp();
    rectangle(closed);
    int32_t found = -1, point = -1, before = -1;
    const TPoint onClosing = client(10, 25);
    view->FindLayerPointAt(onClosing.X, onClosing.Y, index, found, point, true, before, false);
    EXPECT_EQ(found, closed ? index : -1);
    EXPECT_EQ(before, closed ? 3 : -1);
    EXPECT_EQ(point, -1);
    // The other segments are found either way.
    const TPoint onTop = client(30, 10);
    view->FindLayerPointAt(onTop.X, onTop.Y, index, found, point, true, before, false);
    EXPECT_EQ(found, index);
    EXPECT_EQ(before, 0);
  }
}

// Differing pixels of two renders placed at their layers' positions on
// the bitmap (white outside a render).
int64_t differingPixels(TVXBitmap* A, TDPoint AtA, TVXBitmap* B, TDPoint AtB) {
  const auto at = [](TVXBitmap* R, TDPoint At, int32_t X, int32_t Y) {
    const int32_t x = X - int32_t(std::lround(At.X)), y = Y - int32_t(std::lround(At.Y));
    if (x < 0 || y < 0 || x >= R->Width() || y >= R->Height()) return TRGB{255, 255, 255};
    return R->GetPixels_vx24RGB(x, y);
  };
  int64_t n = 0;
  for (int32_t y = 0; y < 80; ++y)
    for (int32_t x = 0; x < 80; ++x) n += !(at(A, AtA, x, y) == at(B, AtB, x, y));
  return n;
}

std::unique_ptr<TVXBitmap> render(TVXPolylineLayer* P) {
  TVXBitmap* b = nullptr;
  P->CopyToBitmap(b, P->Width(), P->Height(), false, false);
  return std::unique_ptr<TVXBitmap>(b);
}

// Baking a quarter turn (by the view's fix, or by a hit test) draws the
// same picture, up to a pixel along the edges, from new points with no
// turn left.
TEST_F(ViewPolyline, TurnIsBakedIntoThePoints) {
  for (bool byHitTest : {false, true}) {
    SCOPED_TRACE(byHitTest);
    SetUp();
    TVXPolylineLayer* p = rectangle(true);
    const std::vector<TDPoint> triangle = {{10, 10}, {50, 10}, {10, 40}};
    p->SetPointsD(triangle, vxpbBitmap);
    p->SetFillColor(TColor(0x0000FF));
    p->SetAntiAlias(false);
    const auto plain = render(p);
    const TDPoint plainAt{p->PosXD(), p->PosYD()};
    p->SetRotate(90);
    view->Update();
    const auto turned = render(p);
    const TDPoint turnedAt{p->PosXD(), p->PosYD()};
    const int64_t turning = differingPixels(plain.get(), plainAt, turned.get(), turnedAt);
    ASSERT_GT(turning, 200);
    if (byHitTest) {
      int32_t found, point, before;
      const TPoint centre = client(20, 20);
      view->FindLayerPointAt(centre.X, centre.Y, index, found, point, true, before, false);
    } else {
      view->LayersFixRotations(index);
    }
    EXPECT_EQ(p->Rotate(), 0);
    const auto baked = render(p);
    // The same picture up to a pixel along the edges.
    EXPECT_LT(differingPixels(turned.get(), turnedAt, baked.get(), TDPoint{p->PosXD(), p->PosYD()}), turning / 4);
  }
}

// The measuring scale of the view divides what a pixel spans: at 100 DPI a
// 100 pixel line is one inch, half an inch when two image pixels make one.
TEST_F(ViewPolyline, MeasuresFollowTheViewsScale) {
  view->SetDPI(100, 100);
  const int32_t idx = view->LayersAddEx(vxlkPolyline, -1, -1, 0, 0, nullptr, false, false, false, true);
  auto* p = static_cast<TVXPolylineLayer*>(view->GetLayer(idx));
  const std::vector<TDPoint> across = {{0, 0}, {100, 0}}, down = {{0, 0}, {0, 100}};
  p->SetPointsD(across, vxpbBitmap);
  EXPECT_NEAR(p->CalculateLength(vxuInches), 1.0, 1e-6);
  view->SetScaleX(2);
  EXPECT_NEAR(p->CalculateLength(vxuInches), 0.5, 1e-6);
  p->SetPointsD(down, vxpbBitmap);
  EXPECT_NEAR(p->CalculateLength(vxuInches), 1.0, 1e-6);
  view->SetScaleY(4);
  EXPECT_NEAR(p->CalculateLength(vxuInches), 0.25, 1e-6);
}

}  // namespace
}  // namespace varnexa::testing
