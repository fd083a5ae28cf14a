// The layer-points tool driven through the view's mouse and key messages:
// the points of the layers it makes or edits are worked out here from the
// zoom and the scroll position alone. Click and freehand creation, the
// ends of a creation, point dragging and its undo, arcs, point removal,
// ruler mode, and handlers that clear or free the view in mid-drag.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/vxsettings.h"
#include "layers/angle_layer.h"
#include "layers/layer.h"
#include "layers/line_layer.h"
#include "layers/polyline_layer.h"
#include "platform/gui/keyboard.h"
#include "platform/gui/window.h"
#include "procfront/proc_component.h"
#include "tests/viewer/view_test_support.h"
#include "viewer/layer_points_tool.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

using testing::ViewOnForm;
using testing::clientPointParam;

constexpr int32_t kLayerPointsPicW = 120;
constexpr int32_t kLayerPointsPicH = 80;

struct LayerPointsView : ViewOnForm {
  LayerPointsView() : ViewOnForm(200, 150) {
    setPattern(kLayerPointsPicW, kLayerPointsPicH);
    show();
    tool = view->LayerPointsTool();
    view->OnUserInteraction = [this](TObject*, TVXUserInteractionEvent Event, int32_t Info) {
      events.push_back({Event, Info});
    };
  }
  void useLayerItems(std::initializer_list<TVXMouseInteractLayerItems> Items) {
    TVXMouseInteractLayers s;
    for (const auto i : Items) s.Include(i);
    view->SetMouseInteractLayers(s);
  }
  void useGeneralItem(TVXMouseInteractItems Item) {
    TVXMouseInteractGeneral g;
    g.Include(Item);
    view->SetMouseInteract(g);
  }
  void setOption(TVXLayerOptionsItem Option, bool On) {
    TVXLayerOptions o = view->LayerOptions();
    if (On)
      o.Include(Option);
    else
      o.Exclude(Option);
    view->SetLayerOptions(o);
  }
  void autoUndo() {
    view->Proc()->SetAutoUndo(true);
    setOption(loAutoUndoChangesByUser, true);
  }
  void press(int32_t x, int32_t y, WPARAM Keys = 0) {
    if (!form) return;
    view->Perform(WM_LBUTTONDOWN, MK_LBUTTON | Keys, clientPointParam(x, y));
  }
  void move(int32_t x, int32_t y) {
    if (!form) return;
    view->Perform(WM_MOUSEMOVE, MK_LBUTTON, clientPointParam(x, y));
  }
  void hover(int32_t x, int32_t y) {
    if (!form) return;
    view->Perform(WM_MOUSEMOVE, 0, clientPointParam(x, y));
  }
  void release(int32_t x, int32_t y) {
    if (!form) return;
    view->Perform(WM_LBUTTONUP, 0, clientPointParam(x, y));
  }
  // A click at a point reached by a hover, as a real mouse gets there. The
  // steps stop once a handler freed the form.
  void clickAt(int32_t x, int32_t y) {
    hover(x, y);
    press(x, y);
    release(x, y);
  }
  // The messages of a double click: press, release, the double click
  // (itself a press), release.
  void doubleClickAt(int32_t x, int32_t y) {
    hover(x, y);
    press(x, y);
    release(x, y);
    if (form) view->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, clientPointParam(x, y));
    release(x, y);
  }
  void key(int32_t Key) {
    if (!form) return;
    view->Perform(WM_KEYDOWN, WPARAM(Key), 0);
  }
  // The bitmap column / row under a client pixel from the geometry alone;
  // outside the image the scale continues linearly.
  int32_t bmpX(int32_t x) {
    return testing::expectedColumn(x - view->OffsetX() + view->ViewX(), view->ZoomX(), 1 << 30);
  }
  int32_t bmpY(int32_t y) {
    return testing::expectedColumn(y - view->OffsetY() + view->ViewY(), view->ZoomY(), 1 << 30);
  }
  // Client pixel of a bitmap pixel at zoom 100.
  int32_t scrX(int32_t x) { return x + view->OffsetX() - view->ViewX(); }
  int32_t scrY(int32_t y) { return y + view->OffsetY() - view->ViewY(); }
  TVXPolylineLayer* polyline(int32_t Index) { return dynamic_cast<TVXPolylineLayer*>(view->Layer(Index)); }
  static std::vector<TPoint> bitmapPoints(TVXPolylineLayer* Layer) {
    std::vector<TPoint> pts;
    for (int32_t i = 0; i < Layer->PointCount(); ++i) pts.push_back(Layer->GetPoint(i, vxpbBitmap));
    return pts;
  }
  // A polyline through Pts (bitmap pixels), current and drawn once, so that
  // its points can be hit.
  TVXPolylineLayer* addPolyline(const std::vector<TPoint>& Pts) {
    const int32_t idx = view->LayersAddEx(vxlkPolyline, -1, -1, 0, 0, nullptr, false, false, false, true);
    auto* p = polyline(idx);
    std::vector<TDPoint> pts;
    for (const TPoint& q : Pts) pts.push_back(TDPoint{double(q.X), double(q.Y)});
    p->SetPointsD(pts, vxpbBitmap);
    p->SetBorderWidth(1);
    view->Update();
    repaintNow();
    return p;
  }
  int32_t count(TVXUserInteractionEvent E) const {
    return int32_t(std::count_if(events.begin(), events.end(), [E](const auto& e) { return e.first == E; }));
  }
  TVXLayerPointsInteraction* tool = nullptr;
  std::vector<std::pair<TVXUserInteractionEvent, int32_t>> events;
};

// Presses confirm the points of a polyline and a double click ends it with
// the point under it kept, at several zooms and a scroll position; the
// creation is one undo step.
TEST(ViewLayerPointsTool, ClickedPolylineKeepsTheClickedPoints) {
  struct Case {
    double zoom;
    int32_t viewX, viewY;
  };
  const Case cases[] = {{100, 0, 0}, {200, 30, 20}, {50, 0, 0}};
  const TPoint clicks[] = {{30, 30}, {150, 40}, {160, 120}, {40, 110}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    LayerPointsView f;
    f.autoUndo();
    f.view->SetZoom(c.zoom);
    f.view->SetViewXY(c.viewX, c.viewY);
    f.useLayerItems({mlClickCreatePolylineLayers});
    ASSERT_TRUE(f.tool->Enabled());
    ASSERT_TRUE(f.tool->CanCreate());
    ASSERT_EQ(f.tool->LayerKind(), vxlkPolyline);
    const int32_t undoBefore = f.view->Proc()->UndoCount();
    f.clickAt(clicks[0].X, clicks[0].Y);
    EXPECT_TRUE(f.tool->Active());
    f.clickAt(clicks[1].X, clicks[1].Y);
    f.clickAt(clicks[2].X, clicks[2].Y);
    ASSERT_EQ(f.view->LayersCount(), 2);
    f.doubleClickAt(clicks[3].X, clicks[3].Y);
    EXPECT_FALSE(f.tool->Active());
    ASSERT_EQ(f.view->LayersCount(), 2);
    TVXPolylineLayer* p = f.polyline(1);
    ASSERT_NE(p, nullptr);
    std::vector<TPoint> expected;
    for (const TPoint& q : clicks) expected.push_back(TPoint{f.bmpX(q.X), f.bmpY(q.Y)});
    EXPECT_EQ(LayerPointsView::bitmapPoints(p), expected);
    EXPECT_FALSE(p->PolylineClosed());
    EXPECT_EQ(f.count(vxiLayerPointsStart), 1);
    EXPECT_EQ(f.count(vxiLayerPointsCreated), 1);
    EXPECT_EQ(f.count(vxiLayerPointsCanceled), 0);
    EXPECT_EQ(f.view->Proc()->UndoCount(), undoBefore + 1);
    f.view->Proc()->Undo(false);
    EXPECT_EQ(f.view->LayersCount(), 1);
  }
}

// A click without movement leaves a line creation open; the line then
// follows the mouse and a second click ends it. A drag makes a line at once.
TEST(ViewLayerPointsTool, LineEndsAtTheSecondClickOrTheRelease) {
  for (const double zoom : {100.0, 200.0}) {
    SCOPED_TRACE(zoom);
    LayerPointsView f;
    f.view->SetZoom(zoom);
    // A scroll position on a whole bitmap pixel.
    f.view->SetViewXY(0, 0);
    f.useLayerItems({mlClickCreateLineLayers});
    f.clickAt(40, 30);
    EXPECT_TRUE(f.tool->Active());
    EXPECT_EQ(f.view->LayersCount(), 1);
    f.hover(120, 100);
    ASSERT_EQ(f.view->LayersCount(), 2);
    EXPECT_TRUE(f.tool->Active());
    f.hover(150, 110);
    f.press(150, 110);
    EXPECT_FALSE(f.tool->Active());
    f.release(150, 110);
    auto* line = dynamic_cast<TVXLineLayer*>(f.view->Layer(1));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->LinePoint1(), (TPoint{f.bmpX(40), f.bmpY(30)}));
    EXPECT_EQ(line->LinePoint2(), (TPoint{f.bmpX(150), f.bmpY(110)}));
    EXPECT_EQ(f.count(vxiLayerPointsCreated), 1);
    // Press, drag, release.
    f.hover(20, 130);
    f.press(20, 130);
    f.move(60, 140);
    f.move(90, 135);
    f.release(90, 135);
    ASSERT_EQ(f.view->LayersCount(), 3);
    EXPECT_FALSE(f.tool->Active());
    line = dynamic_cast<TVXLineLayer*>(f.view->Layer(2));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->LinePoint1(), (TPoint{f.bmpX(20), f.bmpY(130)}));
    EXPECT_EQ(line->LinePoint2(), (TPoint{f.bmpX(90), f.bmpY(135)}));
  }
}

// Freehand drawing keeps a point only once both axes moved 3 pixels from
// the last kept one; the release drops the unconfirmed last point.
TEST(ViewLayerPointsTool, FreehandKeepsPointsAfterThreePixelsOnBothAxes) {
  LayerPointsView f;
  f.useLayerItems({mlDrawCreatePolylineLayers});
  ASSERT_TRUE(f.tool->Continuous());
  const int32_t x = 30, y = 40;
  f.hover(x, y);
  f.press(x, y);
  for (int32_t dx = 10; dx <= 60; dx += 10) {
    f.move(x + dx, y);
    ASSERT_EQ(f.polyline(1)->PointCount(), 2) << dx;
  }
  f.move(x + 60, y + 2);
  EXPECT_EQ(f.polyline(1)->PointCount(), 2);
  f.move(x + 70, y + 3);  // kept
  EXPECT_EQ(f.polyline(1)->PointCount(), 2);
  f.move(x + 72, y + 5);  // a new moving point, not kept
  EXPECT_EQ(f.polyline(1)->PointCount(), 3);
  f.move(x + 80, y + 10);  // kept
  f.move(x + 90, y + 20);
  EXPECT_EQ(f.polyline(1)->PointCount(), 4);
  f.release(x + 90, y + 20);
  EXPECT_FALSE(f.tool->Active());
  ASSERT_EQ(f.view->LayersCount(), 2);
  const std::vector<TPoint> expected{{f.bmpX(x), f.bmpY(y)}, {f.bmpX(x + 70), f.bmpY(y + 3)},
                                     {f.bmpX(x + 80), f.bmpY(y + 10)}};
  EXPECT_EQ(LayerPointsView::bitmapPoints(f.polyline(1)), expected);
}

// Releasing near the first point closes the polyline and drops the last
// point, which doubles the first.
TEST(ViewLayerPointsTool, ReleaseNearTheFirstPointClosesThePolyline) {
  LayerPointsView f;
  ASSERT_EQ(f.view->LayersAutoClosePolylines(), vxcmOnNearFinish);
  f.useLayerItems({mlClickCreatePolylineLayers});
  f.clickAt(30, 30);
  f.clickAt(130, 35);
  f.clickAt(120, 110);
  EXPECT_TRUE(f.tool->Active());
  const int32_t d = VXGetGlobalSettings()->PolygonAutoCloseDistance;
  ASSERT_GT(d, 3);
  f.clickAt(32, 33);
  EXPECT_FALSE(f.tool->Active());
  ASSERT_EQ(f.view->LayersCount(), 2);
  TVXPolylineLayer* p = f.polyline(1);
  EXPECT_TRUE(p->PolylineClosed());
  const std::vector<TPoint> expected{{f.bmpX(30), f.bmpY(30)}, {f.bmpX(130), f.bmpY(35)}, {f.bmpX(120), f.bmpY(110)}};
  EXPECT_EQ(LayerPointsView::bitmapPoints(p), expected);
}

// A layer that ends smaller than 5 x 5 pixels goes, and its undo step with
// it; so does one whose creation is cancelled by Escape.
TEST(ViewLayerPointsTool, TinyOrCancelledLayersAreRemoved) {
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape);
    LayerPointsView f;
    f.autoUndo();
    f.setOption(loKeyboardShortcuts, true);
    f.useLayerItems({mlClickCreatePolylineLayers});
    const int32_t undoBefore = f.view->Proc()->UndoCount();
    const int32_t x = f.scrX(20), y = f.scrY(20);
    if (escape) {
      f.clickAt(x, y);
      f.clickAt(x + 50, y + 10);
      f.hover(x + 30, y + 40);
      ASSERT_EQ(f.view->LayersCount(), 2);
      f.key(VK_ESCAPE);
    } else {
      f.clickAt(x, y);
      f.clickAt(x + 3, y + 2);
      f.doubleClickAt(x + 1, y + 3);
    }
    EXPECT_FALSE(f.tool->Active());
    EXPECT_EQ(f.view->LayersCount(), 1);
    EXPECT_EQ(f.view->Proc()->UndoCount(), undoBefore);
    EXPECT_EQ(f.count(vxiLayerPointsCanceled), 1);
    EXPECT_EQ(f.count(vxiLayerPointsCreated), 0);
  }
}

// Dragging a point: moves within 2 pixels of its start change nothing;
// the point then follows the mouse, and undo puts it back. A press on a
// segment inserts a point there, which undo also takes away.
TEST(ViewLayerPointsTool, DraggedPointFollowsTheMouseAndUndoRestoresIt) {
  for (const double zoom : {100.0, 200.0}) {
    SCOPED_TRACE(zoom);
    LayerPointsView f;
    f.autoUndo();
    f.view->SetZoom(zoom);
    f.view->SetViewXY(0, 0);
    f.useLayerItems({mlEditLayerPoints});
    ASSERT_TRUE(f.tool->Enabled());
    ASSERT_TRUE(f.tool->CanEdit());
    ASSERT_FALSE(f.tool->CanCreate());
    const std::vector<TPoint> original{{10, 10}, {60, 15}, {40, 60}};
    TVXPolylineLayer* p = f.addPolyline(original);
    const int32_t px = f.view->XBmp2Scr(60), py = f.view->YBmp2Scr(15);
    const int32_t undoBefore = f.view->Proc()->UndoCount();
    f.hover(px, py);
    f.press(px, py);
    EXPECT_TRUE(f.tool->Active());
    f.move(px + 2, py - 2);
    f.move(px - 1, py + 2);
    EXPECT_EQ(LayerPointsView::bitmapPoints(p), original);
    EXPECT_EQ(f.count(vxiLayerPointMoving), 0);
    f.move(px + 20, py + 30);
    std::vector<TPoint> moved = original;
    moved[1] = TPoint{f.bmpX(px + 20), f.bmpY(py + 30)};
    EXPECT_EQ(LayerPointsView::bitmapPoints(p), moved);
    EXPECT_EQ(f.count(vxiLayerPointMoving), 1);
    f.release(px + 20, py + 30);
    EXPECT_FALSE(f.tool->Active());
    EXPECT_EQ(f.count(vxiLayerPointsEdited), 1);
    EXPECT_EQ(f.view->Proc()->UndoCount(), undoBefore + 1);
    f.view->Proc()->Undo(false);
    p = f.polyline(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(LayerPointsView::bitmapPoints(p), original);
    // A press on the middle of the first segment.
    f.repaintNow();
    const int32_t sx = f.view->XBmp2Scr(35), sy = f.view->YBmp2Scr(12);
    f.hover(sx, sy);
    f.press(sx, sy);
    EXPECT_EQ(f.count(vxiLayerPointAdded), 1);
    f.move(sx, sy + 40);
    f.release(sx, sy + 40);
    ASSERT_EQ(p->PointCount(), 4);
    EXPECT_EQ(p->GetPoint(1, vxpbBitmap), (TPoint{f.bmpX(sx), f.bmpY(sy + 40)}));
    f.view->Proc()->Undo(false);
    p = f.polyline(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(LayerPointsView::bitmapPoints(p), original);
  }
}

// The points of an arc through A and B on the side of the mouse.
void expectArcBetween(const std::vector<TPoint>& Pts, const TPoint& A, const TPoint& B, bool Above) {
  ASSERT_GE(Pts.size(), 4u);
  EXPECT_EQ(Pts.front(), A);
  EXPECT_EQ(Pts.back(), B);
  for (size_t i = 1; i + 1 < Pts.size(); ++i) {
    // A and B lie on y = A.Y.
    if (Above)
      EXPECT_LT(Pts[i].Y, A.Y) << i;
    else
      EXPECT_GT(Pts[i].Y, A.Y) << i;
    EXPECT_GT(Pts[i].X, std::min(A.X, B.X) - 30);
    EXPECT_LT(Pts[i].X, std::max(A.X, B.X) + 30);
  }
  // All on one circle: the centre lies on x = (A.X + B.X) / 2.
  const double cx = (A.X + B.X) / 2.0;
  const TPoint& m = Pts[Pts.size() / 2];
  // |C - A| = |C - M| with C = (cx, cy).
  const double cy = ((m.X - cx) * (m.X - cx) + double(m.Y) * m.Y - (A.X - cx) * (A.X - cx) - double(A.Y) * A.Y) /
                    (2.0 * (m.Y - A.Y));
  const double r = std::hypot(A.X - cx, A.Y - cy);
  for (const TPoint& q : Pts) EXPECT_NEAR(std::hypot(q.X - cx, q.Y - cy), r, 1.5);
}

// A press on a point of a line, angle or polyline that is not the current
// layer selects that layer and drags the point.
TEST(ViewLayerPointsTool, PressOnAnotherLayersPointSelectsAndDragsIt) {
  for (const TVXLayerKind kind : {vxlkLine, vxlkAngle, vxlkPolyline}) {
    SCOPED_TRACE(int(kind));
    LayerPointsView f;
    f.useLayerItems({mlEditLayerPoints});
    const std::vector<TPoint> pts{{15, 20}, {70, 25}, {50, 65}};
    const int32_t idx = f.view->LayersAddEx(kind, -1, -1, 0, 0, nullptr, false, false, false, true);
    TVXLayer* layer = f.view->Layer(idx);
    if (auto* line = dynamic_cast<TVXLineLayer*>(layer)) {
      line->SetPoints(15, 20, 70, 25, vxpbBitmap, false, false);
    } else if (auto* angle = dynamic_cast<TVXAngleLayer*>(layer)) {
      angle->SetPoints(pts, vxpbBitmap);
    } else {
      std::vector<TDPoint> d;
      for (const TPoint& q : pts) d.push_back(TDPoint{double(q.X), double(q.Y)});
      static_cast<TVXPolylineLayer*>(layer)->SetPointsD(d, vxpbBitmap);
    }
    layer->SetBorderWidth(1);
    f.view->Update();
    f.view->LayersDeselectAll();
    f.view->SetLayersCurrent(0);
    f.repaintNow();
    ASSERT_EQ(f.view->LayersCurrent(), 0);
    const int32_t x = f.scrX(70), y = f.scrY(25);
    f.hover(x, y);
    f.press(x, y);
    EXPECT_EQ(f.view->LayersCurrent(), idx);
    EXPECT_TRUE(f.tool->Active());
    f.move(x + 10, y + 30);
    f.release(x + 10, y + 30);
    EXPECT_FALSE(f.tool->Active());
    EXPECT_EQ(f.count(vxiLayerPointsEdited), 1);
    ASSERT_EQ(f.view->Layer(idx), layer);
    const TPoint want{f.bmpX(x + 10), f.bmpY(y + 30)};
    if (auto* line = dynamic_cast<TVXLineLayer*>(layer)) {
      EXPECT_EQ(line->LinePoint1(), (TPoint{15, 20}));
      EXPECT_EQ(line->LinePoint2(), want);
    } else if (auto* angle = dynamic_cast<TVXAngleLayer*>(layer)) {
      std::array<TPoint, 3> got{};
      angle->GetPointEx(got, vxpbBitmap);
      EXPECT_EQ(got[0], pts[0]);
      EXPECT_EQ(got[1], want);
      EXPECT_EQ(got[2], pts[2]);
    } else {
      EXPECT_EQ(LayerPointsView::bitmapPoints(static_cast<TVXPolylineLayer*>(layer)),
                (std::vector<TPoint>{pts[0], want, pts[2]}));
    }
  }
}

// With loPreventOutOfBounds the points stay on layer 0.
TEST(ViewLayerPointsTool, PreventOutOfBoundsKeepsThePointsOnLayer0) {
  LayerPointsView f;
  f.setOption(loPreventOutOfBounds, true);
  f.useLayerItems({mlClickCreateLineLayers});
  const int32_t x = f.scrX(100), y = f.scrY(60);
  f.hover(x, y);
  f.press(x, y);
  f.move(x + 60, y + 50);
  f.release(x + 60, y + 50);
  ASSERT_EQ(f.view->LayersCount(), 2);
  auto* line = dynamic_cast<TVXLineLayer*>(f.view->Layer(1));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->LinePoint1(), (TPoint{100, 60}));
  EXPECT_EQ(line->LinePoint2(), (TPoint{kLayerPointsPicW, kLayerPointsPicH}));
}

// The hover cursor over the current polyline: a point, a point with Ctrl
// held (removal), a segment (insertion), and elsewhere the view's own.
TEST(ViewLayerPointsTool, HoverCursorsTellWhatAPressWouldDo) {
  LayerPointsView f;
  f.useLayerItems({mlEditLayerPoints});
  f.addPolyline({{10, 10}, {60, 15}, {40, 60}});
  const TCursor plain = f.view->Cursor();
  f.hover(f.scrX(60), f.scrY(15));
  EXPECT_EQ(f.view->Cursor(), 1790);  // "MOVE"
  f.view->Perform(WM_MOUSEMOVE, MK_CONTROL, clientPointParam(f.scrX(60) + 1, f.scrY(15)));
  EXPECT_EQ(f.view->Cursor(), 1792);  // "CROCE3-"
  f.hover(f.scrX(35), f.scrY(12));
  EXPECT_EQ(f.view->Cursor(), 1791);  // "CROCE3+"
  f.hover(f.scrX(100), f.scrY(70));
  EXPECT_EQ(f.view->Cursor(), plain);
}

// Alt-dragging the middle point of three bends it into an arc between its
// neighbours, on the side of the mouse; each move replaces the arc of the
// move before, and the release keeps the last one.
TEST(ViewLayerPointsTool, CurveDragReplacesThePointByAnArc) {
  LayerPointsView f;
  f.view->SetLayersCurvePoints(10);
  f.view->SetShiftKeyLock(TVXShiftLock{vxssAlt_Curve});
  f.useLayerItems({mlEditLayerPoints});
  const TPoint a{20, 50}, b{100, 50};
  TVXPolylineLayer* p = f.addPolyline({a, {60, 40}, b});
  const int32_t px = f.scrX(60), py = f.scrY(40);
  f.hover(px, py);
  f.press(px, py);
  f.move(px, py - 15);
  const size_t arcSize = size_t(p->PointCount());
  EXPECT_GT(arcSize, 3u);
  EXPECT_LE(arcSize, 12u);
  expectArcBetween(LayerPointsView::bitmapPoints(p), a, b, true);
  f.move(px + 5, py + 50);
  EXPECT_EQ(size_t(p->PointCount()), arcSize);
  expectArcBetween(LayerPointsView::bitmapPoints(p), a, b, false);
  f.move(px - 5, py - 5);
  EXPECT_EQ(size_t(p->PointCount()), arcSize);
  f.release(px - 5, py - 5);
  EXPECT_FALSE(f.tool->Active());
  EXPECT_EQ(size_t(p->PointCount()), arcSize);
  expectArcBetween(LayerPointsView::bitmapPoints(p), a, b, true);
}

// Ctrl-press on a point and the Delete key while creating remove a point
// (the Delete key leaves the layers alone then); a polyline of fewer than
// three points keeps them.
TEST(ViewLayerPointsTool, CtrlPressAndDeleteKeyRemovePoints) {
  LayerPointsView f;
  f.autoUndo();
  f.setOption(loKeyboardShortcuts, true);
  f.useLayerItems({mlEditLayerPoints});
  TVXPolylineLayer* p = f.addPolyline({{10, 10}, {60, 15}, {40, 60}});
  f.hover(f.scrX(60), f.scrY(15));
  f.press(f.scrX(60), f.scrY(15), MK_CONTROL);
  f.release(f.scrX(60), f.scrY(15));
  EXPECT_EQ(LayerPointsView::bitmapPoints(p), (std::vector<TPoint>{{10, 10}, {40, 60}}));
  EXPECT_EQ(f.count(vxiLayerPointRemoved), 1);
  EXPECT_FALSE(f.tool->Active());
  f.repaintNow();
  f.hover(f.scrX(40), f.scrY(60));
  f.press(f.scrX(40), f.scrY(60), MK_CONTROL);
  f.release(f.scrX(40), f.scrY(60));
  EXPECT_EQ(p->PointCount(), 2);
  EXPECT_EQ(f.count(vxiLayerPointRemoved), 1);
  // Back over the refused removal (its press saved a step too) and the
  // removal.
  f.view->Proc()->Undo(false);
  f.view->Proc()->Undo(false);
  ASSERT_NE(f.polyline(1), nullptr);
  EXPECT_EQ(LayerPointsView::bitmapPoints(f.polyline(1)), (std::vector<TPoint>{{10, 10}, {60, 15}, {40, 60}}));

  // While creating: the last confirmed point goes, the layer stays.
  f.view->LayersRemove(1);
  f.useLayerItems({mlClickCreatePolylineLayers});
  f.clickAt(f.scrX(10), f.scrY(10));
  f.clickAt(f.scrX(70), f.scrY(10));
  f.clickAt(f.scrX(70), f.scrY(60));
  f.hover(f.scrX(20), f.scrY(70));
  ASSERT_EQ(f.view->LayersCount(), 2);
  ASSERT_EQ(f.polyline(1)->PointCount(), 4);
  f.events.clear();
  f.key(VK_DELETE);
  ASSERT_EQ(f.view->LayersCount(), 2);
  EXPECT_TRUE(f.tool->Active());
  EXPECT_EQ(LayerPointsView::bitmapPoints(f.polyline(1)),
            (std::vector<TPoint>{{10, 10}, {70, 10}, {20, 70}}));
  ASSERT_EQ(f.count(vxiLayerPointRemoved), 1);
  EXPECT_EQ(f.events.front().second, 2);
  f.key(VK_DELETE);
  EXPECT_EQ(LayerPointsView::bitmapPoints(f.polyline(1)), (std::vector<TPoint>{{10, 10}, {20, 70}}));
  f.key(VK_DELETE);  // two points left: only a beep
  EXPECT_EQ(f.polyline(1)->PointCount(), 2);
  EXPECT_EQ(f.view->LayersCount(), 2);
  EXPECT_EQ(f.count(vxiLayerPointRemoved), 2);
  f.key(VK_RETURN);
  EXPECT_FALSE(f.tool->Active());
  // The moving point was not confirmed and two points cannot lose it: the
  // creation is cancelled.
  EXPECT_EQ(f.view->LayersCount(), 1);
  EXPECT_EQ(f.count(vxiLayerPointsCanceled), 1);
}

// Ruler mode: a red ruler line, or an angle, measured through OnMeasure
// and gone when the measurement ends, the undo list untouched.
TEST(ViewLayerPointsTool, RulerModeMeasuresAndRemovesItsLayer) {
  for (const TVXMouseInteractItems item : {miMeasureLength, miMeasureAngle}) {
    SCOPED_TRACE(int(item));
    LayerPointsView f;
    f.autoUndo();
    f.useGeneralItem(item);
    ASSERT_TRUE(f.tool->Enabled());
    ASSERT_TRUE(f.tool->RulerMode());
    const int32_t undoBefore = f.view->Proc()->UndoCount();
    std::vector<TVXMeasureType> measured;
    f.view->OnMeasure = [&](TObject* Sender, TVXMeasureType Type, TVXLayer* Layer, double, TVXUnits& Units) {
      EXPECT_EQ(Sender, f.view);
      if (auto* line = dynamic_cast<TVXLineLayer*>(Layer)) {
        EXPECT_TRUE(line->IsRuler());
        EXPECT_EQ(line->LineColor(), clRed);
        Units = vxuCentimeters;
      } else {
        EXPECT_NE(dynamic_cast<TVXAngleLayer*>(Layer), nullptr);
      }
      measured.push_back(Type);
    };
    f.hover(30, 30);
    f.press(30, 30);
    f.move(90, 80);
    ASSERT_EQ(f.view->LayersCount(), 2);
    if (item == miMeasureLength) {
      auto* line = dynamic_cast<TVXLineLayer*>(f.view->Layer(1));
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(line->RulerUnits(), vxuCentimeters);
      EXPECT_EQ(line->LinePoint2(), (TPoint{f.bmpX(90), f.bmpY(80)}));
      f.release(90, 80);
    } else {
      f.release(90, 80);
      EXPECT_EQ(f.view->LayersCount(), 2);
      f.press(90, 80);
      f.release(90, 80);
      f.hover(150, 40);
      auto* angle = dynamic_cast<TVXAngleLayer*>(f.view->Layer(1));
      ASSERT_NE(angle, nullptr);
      EXPECT_EQ(angle->PointCount(), 3);
      f.press(150, 40);
      f.release(150, 40);
    }
    EXPECT_FALSE(f.tool->Active());
    EXPECT_EQ(f.view->LayersCount(), 1);
    ASSERT_FALSE(measured.empty());
    EXPECT_EQ(measured.front(), item == miMeasureLength ? vxmLength : vxmAngle);
    EXPECT_GT(f.count(vxiMeasuringLength), 0);
    EXPECT_EQ(f.count(vxiLayerPointsStart), 0);
    EXPECT_EQ(f.count(vxiLayerPointsCanceled), 0);
    EXPECT_EQ(f.view->Proc()->UndoCount(), undoBefore);
  }
}

// Handlers that clear the layers or free the view in the middle of a
// creation or an edit: nothing touches freed memory afterwards.
TEST(ViewLayerPointsTool, HandlersMayClearOrFreeTheViewMidDrag) {
  enum Action { kClear, kFree };
  struct Case {
    bool edit;
    TVXUserInteractionEvent when;
  };
  const Case cases[] = {{false, vxiLayerPointsStart}, {false, vxiLayerPointsCreated}, {true, vxiLayerPointMoving},
                        {true, vxiLayerPointsEdited}, {true, vxiLayerPointAdded}};
  for (const Action action : {kClear, kFree}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(int(action)) + " " + std::to_string(int(c.when)));
      LayerPointsView f;
      f.autoUndo();
      bool fired = false;
      f.view->OnUserInteraction = [&](TObject*, TVXUserInteractionEvent Event, int32_t) {
        if (Event != c.when || fired) return;
        fired = true;
        if (action == kFree)
          f.form.reset();
        else
          f.view->LayersClear();
      };
      if (c.edit) {
        f.useLayerItems({mlEditLayerPoints});
        f.addPolyline({{10, 10}, {60, 15}, {40, 60}});
        const int32_t x = c.when == vxiLayerPointAdded ? f.scrX(35) : f.scrX(60);
        const int32_t y = c.when == vxiLayerPointAdded ? f.scrY(12) : f.scrY(15);
        f.hover(x, y);
        f.press(x, y);
        if (f.form) f.move(x + 20, y + 20);
        if (f.form) f.move(x + 30, y + 25);
        // The release goes to the tool itself: the platform's own handling
        // of a left release goes on with the control after its handler
        // returned.
        if (f.form) (void)f.tool->MouseUpExclusive(mbLeft, TShiftState(), x + 30, y + 25);
      } else {
        f.useLayerItems({mlClickCreatePolylineLayers});
        f.clickAt(30, 30);
        if (f.form) f.clickAt(100, 40);
        if (f.form) f.clickAt(110, 100);
        if (f.form) f.doubleClickAt(40, 110);
      }
      EXPECT_TRUE(fired);
      if (f.form) {
        EXPECT_FALSE(f.tool->Active());
        f.repaintNow();
      }
    }
  }
  // The layer notifications, OnLayerMoveSize and OnMeasure.
  for (const int32_t which : {0, 1, 2}) {
    SCOPED_TRACE(which);
    for (const Action action : {kClear, kFree}) {
      LayerPointsView f;
      bool fired = false;
      auto act = [&] {
        if (fired) return;
        fired = true;
        if (action == kFree)
          f.form.reset();
        else
          f.view->LayersClear();
      };
      if (which == 0) {
        f.view->OnLayerNotify = [&](TObject*, int32_t, TVXLayerEvent Event) {
          if (Event == vxlCreating) act();
        };
      } else if (which == 1) {
        f.view->OnLayerMoveSize = [&](TObject*, int32_t, TVXLayerEvent, double&, double&, double&, double&) { act(); };
      } else {
        f.view->OnMeasure = [&](TObject*, TVXMeasureType, TVXLayer*, double, TVXUnits&) { act(); };
      }
      if (which == 2)
        f.useGeneralItem(miMeasureLength);
      else
        f.useLayerItems({mlClickCreateLineLayers});
      f.hover(30, 30);
      f.press(30, 30);
      if (f.form) f.move(90, 80);
      if (f.form) f.move(120, 100);
      if (f.form) (void)f.tool->MouseUpExclusive(mbLeft, TShiftState(), 120, 100);
      EXPECT_TRUE(fired);
      if (f.form) {
        EXPECT_FALSE(f.tool->Active());
        f.repaintNow();
      }
    }
  }
}

}  // namespace
}  // namespace varnexa
