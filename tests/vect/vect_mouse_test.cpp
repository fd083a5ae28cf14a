// The mouse interaction of the vector viewer driven by window messages:
// selecting by click, Shift-click and band, moving and resizing the
// selection (undone exactly), inserting shapes, polylines and angles,
// editing polyline points, measuring a dragged length, the hover feedback
// and the mouse events of user-defined objects.

#include <gtest/gtest.h>

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/window.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "tests/support/event_loop.h"
#include "tests/vect/vect_test_support.h"
#include "tests/viewer/view_test_support.h"
#include "tests/widgets/widget_test_support.h"
#include "procfront/proc_component.h"
#include "foundation/ui/vx_edit.h"
#include "vect/extended_object.h"
#include "vect/varnexa_vect.h"

namespace varnexa {
namespace {

struct VmtForm {
  VmtForm() : form(std::make_unique<TForm>(nullptr)) {
    Application()->Initialize();
    form->SetBounds(0, 0, 200, 200);
    v = new testing::ProbeVect(form.get());
    v->SetParent(form.get());
    v->SetBounds(0, 0, 160, 160);
    EXPECT_TRUE(v->OwnBitmap()->Allocate(80, 80, vx24RGB));
    v->OwnBitmap()->Fill(TRGBA{255, 255, 255, 255});
    v->SetMaxSelectionDistance(3);
    v->SetMouseInteractVt(TVXMouseInteractVt{miObjectSelect});
    v->Update();
    form->Show();
    testing::processPending();
    v->OnUserSelectObject = [this](TObject*, int32_t h) { log += "+" + std::to_string(h); };
    v->OnUserDeselectObject = [this](TObject*, int32_t h) { log += "-" + std::to_string(h); };
  }
  ~VmtForm() { form.reset(); }
  int32_t box(const TRect& r) {
    const int32_t h = v->AddNewObject(vxkBOX, r, clRed);
    v->SetObjBrushStyle(h, bsSolid);
    return h;
  }
  // Mouse messages at the screen place of bitmap point (X, Y).
  LPARAM at(int32_t X, int32_t Y) const { return testing::clientPointParam(v->XBmp2Scr(X), v->YBmp2Scr(Y)); }
  void press(int32_t X, int32_t Y, WPARAM keys = 0) { v->Perform(WM_LBUTTONDOWN, keys | MK_LBUTTON, at(X, Y)); }
  void move(int32_t X, int32_t Y, WPARAM keys = 0) { v->Perform(WM_MOUSEMOVE, keys | MK_LBUTTON, at(X, Y)); }
  void release(int32_t X, int32_t Y, WPARAM keys = 0) { v->Perform(WM_LBUTTONUP, keys, at(X, Y)); }
  void hover(int32_t X, int32_t Y, WPARAM keys = 0) { v->Perform(WM_MOUSEMOVE, keys, at(X, Y)); }
  void click(int32_t X, int32_t Y, WPARAM keys = 0) {
    press(X, Y, keys);
    release(X, Y, keys);
  }
  void drag(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1) {
    press(X0, Y0);
    move((X0 + X1) / 2, (Y0 + Y1) / 2);
    move(X1, Y1);
    release(X1, Y1);
  }
  QImage shot() {
    testing::processPending();
    return testing::widgetOf(v)->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  bool darkAt(const QImage& img, int32_t X, int32_t Y) const {
    return QColor(img.pixel(v->XBmp2Scr(X), v->YBmp2Scr(Y))).lightness() < 100;
  }
  TRect rect(int32_t h) {
    TRect r;
    v->GetObjRect(h, r);
    return r;
  }
  std::vector<int32_t> selection() const {
    std::vector<int32_t> s;
    for (int32_t i = 0; i < v->SelObjectsCount(); ++i) s.push_back(v->GetSelObjects(i));
    return s;
  }
  std::unique_ptr<TForm> form;
  testing::ProbeVect* v = nullptr;  // owned by the form
  std::string log;
};

TEST(VectMouse, ClickShiftClickAndEmptyClickSelect) {
  VmtForm f;
  const int32_t a = f.box({10, 10, 30, 30});
  const int32_t b = f.box({40, 40, 60, 60});
  f.click(20, 20);
  EXPECT_EQ(f.selection(), (std::vector<int32_t>{a}));
  f.click(50, 50);  // a plain click replaces the selection
  EXPECT_EQ(f.selection(), (std::vector<int32_t>{b}));
  f.click(20, 20, MK_SHIFT);  // Shift adds
  EXPECT_EQ(f.selection(), (std::vector<int32_t>{b, a}));
  f.click(50, 50, MK_SHIFT);  // Shift on a selected object removes it
  EXPECT_EQ(f.selection(), (std::vector<int32_t>{a}));
  f.click(75, 5);  // nothing there: all deselected
  EXPECT_TRUE(f.selection().empty());
  const std::string expected = "+" + std::to_string(a) + "-" + std::to_string(a) + "+" + std::to_string(b) + "+" +
                               std::to_string(a) + "-" + std::to_string(b) + "-" + std::to_string(a);
  EXPECT_EQ(f.log, expected);
}

// Dragging from empty space selects the objects wholly inside the band;
// with Shift the earlier selection stays.
TEST(VectMouse, RangeSelectionTakesObjectsInsideTheBand) {
  VmtForm f;
  const int32_t a = f.box({10, 10, 30, 30});
  const int32_t b = f.box({40, 40, 60, 60});
  const int32_t c = f.box({20, 50, 35, 75});
  f.drag(5, 5, 62, 60);  // b's far corner on the edge counts
  EXPECT_EQ(f.selection(), (std::vector<int32_t>{a, b}));
  f.click(25, 60);
  EXPECT_EQ(f.selection(), (std::vector<int32_t>{c}));
  f.press(36, 36, MK_SHIFT);
  f.move(50, 50, MK_SHIFT);
  f.move(61, 61, MK_SHIFT);
  f.release(61, 61, MK_SHIFT);
  EXPECT_EQ(f.selection(), (std::vector<int32_t>{c, b}));
  EXPECT_EQ(f.rect(b), (TRect{40, 40, 60, 60}));  // selected, not moved
}

TEST(VectMouse, DragMovesSelectionAndUndoRestoresIt) {
  VmtForm f;
  f.v->SetObjAutoUndo(true);
  const int32_t a = f.box({10, 10, 30, 30});
  const int32_t b = f.box({40, 40, 60, 60});
  f.click(20, 20);
  f.click(50, 50, MK_SHIFT);
  // A click that changed nothing leaves no undo step.
  EXPECT_EQ(f.v->ObjUndoCount(), 0);
  int changes = 0;
  f.v->OnVectorialChanged = [&](TObject*) { ++changes; };
  f.drag(20, 20, 27, 15);  // on a selected object: both move
  EXPECT_EQ(f.rect(a), (TRect{17, 5, 37, 25}));
  EXPECT_EQ(f.rect(b), (TRect{47, 35, 67, 55}));
  EXPECT_EQ(f.selection().size(), 2u);
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(f.v->ObjUndoCount(), 1);
  f.v->ObjUndo();
  EXPECT_EQ(f.rect(a), (TRect{10, 10, 30, 30}));
  EXPECT_EQ(f.rect(b), (TRect{40, 40, 60, 60}));
}

TEST(VectMouse, MoveAndResizeFollowTheStyle) {
  VmtForm f;
  const int32_t a = f.box({10, 10, 30, 30});
  f.click(20, 20);
  f.drag(30, 30, 45, 50);  // the bottom-right grip
  EXPECT_EQ(f.rect(a), (TRect{10, 10, 45, 50}));
  f.drag(10, 10, 14, 12);  // the top-left grip
  EXPECT_EQ(f.rect(a), (TRect{14, 12, 45, 50}));
  // Dragged past the opposite corner, the corners are put in order.
  f.drag(45, 50, 4, 6);
  EXPECT_EQ(f.rect(a), (TRect{4, 6, 14, 12}));
  // Not sizeable: a grip only moves the object; not moveable: nothing moves.
  TVXVStyle st = f.v->GetObjStyle(a);
  st.Exclude(vxvsSizeable);
  f.v->SetObjStyle(a, st);
  f.drag(14, 12, 20, 20);
  EXPECT_EQ(f.rect(a), (TRect{10, 14, 20, 20}));
  st.Exclude(vxvsMoveable);
  f.v->SetObjStyle(a, st);
  f.drag(15, 17, 30, 30);
  EXPECT_EQ(f.rect(a), (TRect{10, 14, 20, 20}));
}

// An object keeping its aspect follows the width at a corner and at the
// left or right grip, the height at the upper or bottom grip.
TEST(VectMouse, ResizingKeepsTheAspectRatio) {
  struct Case {
    int32_t fromX, fromY, toX, toY;
    TRect expected;
  };
  const Case cases[] = {{50, 30, 70, 32, {10, 10, 70, 40}},  // bottom-right: by the width
                        {10, 10, 0, 13, {0, 5, 50, 30}},     // top-left: by the width
                        {30, 30, 30, 40, {10, 10, 70, 40}},  // bottom: by the height
                        {50, 20, 60, 20, {10, 10, 60, 35}}};  // right: by the width
  for (const Case& c : cases) {
    VmtForm f;
    const int32_t h = f.box({10, 10, 50, 30});
    f.v->SetObjAspectRatio(h, true);
    f.click(30, 20);
    f.drag(c.fromX, c.fromY, c.toX, c.toY);
    EXPECT_EQ(f.rect(h), c.expected) << c.fromX << "," << c.fromY;
  }
}

// With Ctrl the dragged end of a line snaps to the horizontal through its
// other end.
TEST(VectMouse, CtrlSnapsTheDraggedLineEnd) {
  VmtForm f;
  const int32_t h = f.v->AddNewObject(vxkLINE, TRect{10, 40, 40, 40}, clRed);
  f.click(25, 40);
  ASSERT_EQ(f.selection(), (std::vector<int32_t>{h}));
  f.press(40, 40, MK_CONTROL);
  f.move(55, 43, MK_CONTROL);
  f.move(70, 45, MK_CONTROL);
  f.release(70, 45, MK_CONTROL);
  EXPECT_EQ(f.rect(h), (TRect{10, 40, 70, 40}));
}

TEST(VectMouse, BoxToolInsertsByDragAndByClick) {
  VmtForm f;
  f.v->SetMouseInteractVt(TVXMouseInteractVt{miPutBox});
  std::vector<int32_t> made;
  f.v->OnNewObject = [&](TObject*, int32_t h) { made.push_back(h); };
  f.drag(10, 12, 40, 35);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(f.v->GetObjKind(made[0]), vxkBOX);
  EXPECT_EQ(f.rect(made[0]), (TRect{10, 12, 40, 35}));
  EXPECT_EQ(f.selection(), made);
  // A click places the template's size at the point, or centred on it.
  TRect t;
  f.v->GetObjRect(-1, t);
  const int32_t w = t.Right - t.Left, h = t.Bottom - t.Top;
  f.click(50, 50);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(f.rect(made[1]), (TRect{50, 50, 50 + w, 50 + h}));
  f.v->SetCenterNewObjects(true);
  f.click(50, 50);
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(f.rect(made[2]), (TRect{50 - w / 2, 50 - h / 2, 50 - w / 2 + w, 50 - h / 2 + h}));
}

// The inverting rubber band shows while the box is dragged, moves with the
// mouse and is gone after the release.
TEST(VectMouse, RubberBandFollowsTheDrag) {
  VmtForm f;
  f.v->SetMouseInteractVt(TVXMouseInteractVt{miPutBox});
  const auto shot = [&] {
    testing::processPending();
    return testing::widgetOf(f.v)->grab().toImage().convertToFormat(QImage::Format_RGB32);
  };
  const auto dark = [](const QImage& img, int32_t x, int32_t y) { return QColor(img.pixel(x, y)).lightness() < 100; };
  const int32_t x0 = f.v->XBmp2Scr(10), y0 = f.v->YBmp2Scr(10);
  f.press(10, 10);
  f.move(40, 30);
  QImage img = shot();
  const int32_t x1 = f.v->XBmp2Scr(40), y1 = f.v->YBmp2Scr(30);
  EXPECT_TRUE(dark(img, (x0 + x1) / 2, y0));
  EXPECT_TRUE(dark(img, x1, (y0 + y1) / 2));
  f.move(30, 20);
  img = shot();
  EXPECT_FALSE(dark(img, x1, (y0 + y1) / 2));  // the old band is gone
  EXPECT_TRUE(dark(img, f.v->XBmp2Scr(30), (y0 + f.v->YBmp2Scr(20)) / 2));
  f.v->SetObjPenColor(-1, clRed);
  f.release(30, 20);
  img = shot();
  EXPECT_FALSE(dark(img, (x0 + f.v->XBmp2Scr(30)) / 2, y0));
}

// A polyline is built click by click and finished by a double click (closed
// when it ends near its start with vxcmOnNearFinish) or by Escape.
TEST(VectMouse, PolylineClicksEndByDoubleClickOrEscape) {
  struct Case {
    int32_t endX;  // where the last click falls (y 10)
    bool escape;  // finished by Escape instead of a double click
    int32_t points;
    bool closed;
  };
  const Case cases[] = {{15, false, 4, true}, {25, false, 4, false}, {15, true, 4, false}};
  for (const Case& c : cases) {
    VmtForm f;
    f.v->SetMouseInteractVt(TVXMouseInteractVt{miPutPolyLine});
    f.v->SetPolylineClosingMode(c.escape ? vxcmManual : vxcmOnNearFinish);
    std::vector<int32_t> made;
    f.v->OnNewObject = [&](TObject*, int32_t h) { made.push_back(h); };
    f.click(10, 10);
    f.click(40, 10);
    f.click(40, 30);
    f.click(c.endX, 10);
    EXPECT_TRUE(made.empty());
    if (c.escape) {
      f.v->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
    } else {
      f.v->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, f.at(c.endX, 10));
      f.release(c.endX, 10);
    }
    ASSERT_EQ(made.size(), 1u) << c.endX;
    const int32_t h = made[0];
    EXPECT_EQ(f.v->GetObjKind(h), vxkPOLYLINE);
    EXPECT_EQ(f.v->GetObjPolylinePointsCount(h), c.points) << c.endX;
    EXPECT_EQ(f.v->GetObjPolylineClosed(h), c.closed) << c.endX;
    EXPECT_EQ(f.v->GetObjPolylinePoints(h, 2), (TPoint{40, 30}));
    EXPECT_EQ(f.selection(), made);
    // The next click starts a new polyline.
    f.click(60, 60);
    EXPECT_EQ(f.v->ObjectsCount(), 2);
  }
}

// While a polygon selection is drawn its length runs on to the mouse, unless
// MeasureTrack is off.
TEST(VectMouse, SelectionLengthTracksTheMouse) {
  VmtForm f;
  TVXMouseInteractGeneral mi;
  mi.Include(miSelectPolygon);
  f.v->SetMouseInteract(mi);
  f.click(10, 10);
  f.click(50, 10);
  ASSERT_TRUE(f.v->PolySelecting());
  f.v->Perform(WM_MOUSEMOVE, 0, f.at(50, 40));
  EXPECT_DOUBLE_EQ(f.v->GetSelectionLen(), 70.0);
  f.v->SetMeasureTrack(false);
  EXPECT_DOUBLE_EQ(f.v->GetSelectionLen(), 40.0);
}

// With Ctrl a box becomes a square and a line snaps to horizontal or to a
// diagonal; the drags are given in client pixels.
TEST(VectMouse, CtrlConstrainsInsertedShapes) {
  struct Case {
    TVXMouseInteractVtItem Tool;
    int32_t dx, dy;  // the drag in client pixels
    int32_t ex, ey;  // the far corner it gives, relative to the press
  };
  const Case cases[] = {{miPutBox, 30, 12, 30, 30},  {miPutBox, -10, 25, -25, 25}, {miPutLine, 50, 10, 50, 0},
                        {miPutLine, 50, 40, 50, 50}, {miPutLine, 5, 45, 0, 45},    {miPutLine, -40, 30, -40, 40}};
  for (const Case& c : cases) {
    VmtForm f;
    f.v->SetMouseInteractVt(TVXMouseInteractVt{c.Tool});
    const int32_t x0 = f.v->XBmp2Scr(40), y0 = f.v->YBmp2Scr(20);
    f.v->Perform(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, testing::clientPointParam(x0, y0));
    f.v->Perform(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, testing::clientPointParam(x0 + c.dx / 2, y0 + c.dy / 2));
    f.v->Perform(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, testing::clientPointParam(x0 + c.dx, y0 + c.dy));
    f.v->Perform(WM_LBUTTONUP, MK_CONTROL, testing::clientPointParam(x0 + c.dx, y0 + c.dy));
    ASSERT_EQ(f.v->ObjectsCount(), 1) << c.dx << "," << c.dy;
    const int32_t h = f.v->GetObjFromIndex(0);
    TRect expected{40, 20, f.v->XScr2Bmp(x0 + c.ex), f.v->YScr2Bmp(y0 + c.ey)};
    if (c.Tool == miPutBox)  // a box keeps its corners in order
      expected = TRect{std::min(expected.Left, expected.Right), std::min(expected.Top, expected.Bottom),
                       std::max(expected.Left, expected.Right), std::max(expected.Top, expected.Bottom)};
    EXPECT_EQ(f.rect(h), expected) << c.dx << "," << c.dy;
  }
}

// An angle is placed click by click: its arms' ends and the vertex, the
// last one snapped with Ctrl; it becomes a new object once complete, and
// one undo step takes it away.
TEST(VectMouse, AngleIsPlacedPointByPoint) {
  VmtForm f;
  f.v->SetObjAutoUndo(true);
  f.v->SetMouseInteractVt(TVXMouseInteractVt{miPutAngle});
  std::vector<int32_t> made;
  f.v->OnNewObject = [&](TObject*, int32_t h) { made.push_back(h); };
  f.click(10, 40);
  ASSERT_EQ(f.v->ObjectsCount(), 1);
  const int32_t h = f.v->GetObjFromIndex(0);
  EXPECT_EQ(f.v->GetObjKind(h), vxkANGLE);
  f.click(40, 40);
  EXPECT_TRUE(made.empty());
  // Nearly vertical from the vertex: Ctrl makes it vertical.
  f.click(42, 0, MK_CONTROL);
  EXPECT_EQ(made, std::vector<int32_t>{h});
  EXPECT_EQ(f.v->ObjectsCount(), 1);
  EXPECT_EQ(f.v->GetObjAnglePoints(h, 0), (TPoint{10, 40}));
  EXPECT_EQ(f.v->GetObjAnglePoints(h, 1), (TPoint{40, 40}));
  EXPECT_EQ(f.v->GetObjAnglePoints(h, 2), (TPoint{40, 0}));
  EXPECT_EQ(f.rect(h), (TRect{10, 0, 40, 40}));
  EXPECT_NEAR(f.v->GetAngleValue(h), 90.0, 1e-9);
  EXPECT_EQ(f.selection(), made);
  f.v->ObjUndo();
  EXPECT_EQ(f.v->ObjectsCount(), 0);
}

// The ruler and the angle being inserted are drawn while the mouse moves,
// and vanish when the insertion ends.
TEST(VectMouse, RulerAndAngleAreDrawnWhileInserted) {
  VmtForm f;
  f.v->SetObjPenColor(-1, clBlack);
  f.v->SetMouseInteractVt(TVXMouseInteractVt{miPutRuler});
  f.press(10, 40);
  f.move(40, 40);
  f.move(70, 40);
  EXPECT_TRUE(f.darkAt(f.shot(), 55, 40));
  f.release(70, 40);
  ASSERT_EQ(f.v->ObjectsCount(), 1);
  EXPECT_EQ(f.v->GetObjKind(f.v->GetObjFromIndex(0)), vxkRULER);
  f.v->RemoveAllObjects();

  f.v->SetMouseInteractVt(TVXMouseInteractVt{miPutAngle});
  f.click(10, 60);
  f.click(40, 60);
  EXPECT_FALSE(f.darkAt(f.shot(), 40, 40));
  f.hover(40, 20);
  EXPECT_TRUE(f.darkAt(f.shot(), 40, 40));  // the arm to the mouse
  f.hover(70, 60);
  const QImage img = f.shot();
  EXPECT_FALSE(f.darkAt(img, 40, 40));
  EXPECT_TRUE(f.darkAt(img, 55, 60));
}

// With the polyline editing tool a point of the selected polyline is
// dragged (one undo step), removed by Ctrl-click while more than two are
// left, and a click on a segment inserts one.
TEST(VectMouse, PolylinePointsAreDraggedRemovedAndInserted) {
  VmtForm f;
  f.v->SetObjAutoUndo(true);
  const auto polyline = [&f] {
    const int32_t h = f.v->GetObjFromIndex(0);
    f.v->UnSelAllObjects();
    f.v->AddSelObject(h);
    (void)f.shot();  // the drawn points are where the mouse finds them
    return h;
  };
  f.v->AddNewObject(vxkPOLYLINE, TRect{10, 10, 50, 50}, clBlack);
  f.v->SetObjPolylinePoints(f.v->GetObjFromIndex(0), {TPoint{10, 10}, TPoint{50, 10}, TPoint{50, 50}});
  f.v->SetMouseInteractVt(TVXMouseInteractVt{miEditPolyline});
  int32_t h = polyline();
  f.press(50, 10);
  f.move(55, 15);
  f.move(60, 20);
  f.release(60, 20);
  EXPECT_EQ(f.v->GetObjPolylinePoints(h, 1), (TPoint{60, 20}));
  EXPECT_EQ(f.rect(h), (TRect{10, 10, 60, 50}));
  f.v->ObjUndo();
  h = polyline();
  EXPECT_EQ(f.v->GetObjPolylinePoints(h, 1), (TPoint{50, 10}));

  f.click(50, 10, MK_CONTROL);
  ASSERT_EQ(f.v->GetObjPolylinePointsCount(h), 2);
  EXPECT_EQ(f.v->GetObjPolylinePoints(h, 1), (TPoint{50, 50}));
  h = polyline();
  f.click(50, 50, MK_CONTROL);  // two points are kept
  EXPECT_EQ(f.v->GetObjPolylinePointsCount(h), 2);

  f.click(30, 30);  // on the segment from (10, 10) to (50, 50)
  ASSERT_EQ(f.v->GetObjPolylinePointsCount(h), 3);
  EXPECT_EQ(f.v->GetObjPolylinePoints(h, 1), (TPoint{30, 30}));
  f.click(70, 10);  // away from the polyline: nothing
  EXPECT_EQ(f.v->GetObjPolylinePointsCount(h), 3);
}

// A dragged length is measured and told at the release; no object is made
// and no undo step is left behind.
TEST(VectMouse, DragLengthIsToldAtTheRelease) {
  VmtForm f;
  f.v->SetMouseInteractVt(TVXMouseInteractVt{miDragLen});
  double told = -1;
  f.v->OnDragLenEnd = [&](TObject*, double Value) { told = Value; };
  f.press(10, 10);
  f.move(20, 20);
  f.move(40, 50);
  f.release(40, 50);
  EXPECT_NEAR(told, 50.0, 2.0);
  EXPECT_EQ(f.v->ObjectsCount(), 0);
  EXPECT_EQ(f.v->ObjUndoCount(), 0);
}

// A picture being inserted keeps its proportion while the aspect is locked.
TEST(VectMouse, InsertedPictureKeepsItsAspect) {
  VmtForm f;
  TVXBitmap picture;
  ASSERT_TRUE(picture.Allocate(40, 20, vx24RGB));
  picture.Fill(TRGBA{0, 0, 255, 255});
  f.v->SetObjBitmap(-1, &picture);
  f.v->SetShiftKeyLock(TVXShiftLock{vxssAlt_MaintainAR});
  f.v->SetMouseInteractVt(TVXMouseInteractVt{miPutBitmap});
  f.press(10, 10);
  f.move(30, 60);
  f.move(50, 70);
  f.release(50, 70);
  ASSERT_EQ(f.v->ObjectsCount(), 1);
  EXPECT_EQ(f.rect(f.v->GetObjFromIndex(0)), (TRect{10, 10, 50, 30}));
}

// Without a button the mouse reports the object under it and shows the
// cursor of the grip a press would take; away from them the cursor is
// restored.
TEST(VectMouse, HoverReportsObjectsAndGripCursors) {
  VmtForm f;
  f.v->SetAutoCursors(true);
  const TCursor base = f.v->Cursor();
  const int32_t h = f.box(TRect{20, 20, 50, 50});
  f.v->AddSelObject(h);
  (void)f.shot();
  std::vector<int32_t> over;
  f.v->OnObjectOver = [&](TObject*, int32_t o) { over.push_back(o); };
  f.hover(20, 20);
  EXPECT_EQ(f.v->Cursor(), 1786);
  f.hover(35, 20);
  EXPECT_EQ(f.v->Cursor(), 1787);
  f.hover(20, 35);
  EXPECT_EQ(f.v->Cursor(), 1789);
  f.hover(35, 35);
  EXPECT_EQ(f.v->Cursor(), 1790);
  EXPECT_FALSE(over.empty());
  EXPECT_EQ(over.back(), h);
  f.hover(70, 70);
  EXPECT_EQ(f.v->Cursor(), base);
}

// A user-defined object that notes the mouse events it gets.
class VmtUserShape : public TVXExtendedObject {
public:
  explicit VmtUserShape(std::string& Log) : fLog(Log) {}
  void MouseDown(TMouseButton, TShiftState, int32_t, int32_t) override { fLog += "down "; }
  void MouseUp(TMouseButton, TShiftState, int32_t, int32_t) override { fLog += "up "; }
  void MouseMove(TShiftState, int32_t, int32_t) override { fLog += "move "; }
  void MouseEnter() override {
    TVXExtendedObject::MouseEnter();
    fLog += "enter ";
  }
  void MouseLeave() override {
    TVXExtendedObject::MouseLeave();
    fLog += "leave ";
  }

private:
  std::string& fLog;
};

TEST(VectMouse, UserDefinedObjectsGetTheirMouseEvents) {
  VmtForm f;
  std::string events;
  const int32_t h = f.box(TRect{20, 20, 40, 40});
  TVXVObject* o = f.v->GetObjRecord(h);
  o->Kind = vxkEXTENDED;
  auto* shape = new VmtUserShape(events);
  o->extendedObject.reset(shape);
  f.hover(10, 10);
  EXPECT_EQ(events, "");
  f.hover(30, 30);
  f.hover(31, 31);
  EXPECT_TRUE(shape->MouseOver());
  f.hover(60, 60);
  EXPECT_EQ(events, "enter move move leave ");
  EXPECT_FALSE(shape->MouseOver());
  events.clear();
  f.click(30, 30);
  EXPECT_EQ(events, "down up ");
}

// A grip dragged past the edge of the view scrolls it, and the drag goes
// on to the image point under the mouse.
TEST(VectMouse, DraggingPastTheEdgeScrollsTheView) {
  VmtForm f;
  ASSERT_TRUE(f.v->OwnBitmap()->Allocate(400, 400, vx24RGB));
  f.v->OwnBitmap()->Fill(TRGBA{255, 255, 255, 255});
  f.v->Update();
  ASSERT_EQ(f.v->ViewX(), 0);
  const int32_t h = f.box(TRect{100, 40, 120, 60});
  f.press(110, 50);
  const int32_t x0 = f.v->XBmp2Scr(110), y0 = f.v->YBmp2Scr(50);
  f.v->Perform(WM_MOUSEMOVE, MK_LBUTTON, testing::clientPointParam(x0 + 30, y0));
  f.v->Perform(WM_MOUSEMOVE, MK_LBUTTON, testing::clientPointParam(x0 + 90, y0));
  f.v->Perform(WM_LBUTTONUP, 0, testing::clientPointParam(x0 + 90, y0));
  EXPECT_GT(f.v->ViewX(), 0);
  EXPECT_EQ(f.rect(h), (TRect{190 + f.v->ViewX(), 40, 210 + f.v->ViewX(), 60}));
}

// With the undo shared with the image processor, a click that changes
// nothing leaves no step there; a move leaves one.
TEST(VectMouse, SharedUndoKeepsOnlySteps) {
  VmtForm f;
  f.v->SetObjAutoUndo(true);
  f.v->SetObjUndoMode(vxumShared);
  TVarnexaProc* proc = f.v->Proc();
  ASSERT_NE(proc, nullptr);
  const int32_t h = f.box(TRect{20, 20, 40, 40});
  const int32_t before = proc->UndoCount();
  f.click(70, 70);
  EXPECT_EQ(proc->UndoCount(), before);
  f.drag(30, 30, 40, 35);
  EXPECT_EQ(proc->UndoCount(), before + 1);
  EXPECT_EQ(f.rect(h), (TRect{30, 25, 50, 45}));
}

// A click that changes nothing gives back the undo step it made room for;
// an insertion by click takes the template's own size whatever was inserted
// before it.
TEST(VectMouse, ClicksKeepUndoStepsAndTheTemplateSize) {
  VmtForm f;
  f.v->SetObjAutoUndo(true);  // one step kept (the default limit)
  f.v->SetObjRect(-1, TRect{0, 0, 20, 10});
  f.v->SetMouseInteractVt(TVXMouseInteractVt{miPutBox});
  f.drag(60, 60, 30, 40);
  ASSERT_EQ(f.v->ObjectsCount(), 1);
  f.v->SetMouseInteractVt(TVXMouseInteractVt{miObjectSelect});
  f.click(5, 75);  // empty space
  ASSERT_EQ(f.v->ObjUndoCount(), 1);
  f.v->ObjUndo();
  EXPECT_EQ(f.v->ObjectsCount(), 0);

  f.v->SetMouseInteractVt(TVXMouseInteractVt{miPutAngle});
  f.click(10, 10);
  f.click(20, 20);
  f.click(30, 10);
  f.v->SetMouseInteractVt(TVXMouseInteractVt{miPutBox});
  f.drag(60, 60, 30, 40);
  f.click(50, 5);
  const int32_t last = f.v->GetObjFromIndex(f.v->ObjectsCount() - 1);
  EXPECT_EQ(f.rect(last), (TRect{50, 5, 70, 15}));
  EXPECT_EQ(f.v->GetObjKind(last), vxkBOX);
}

// A text edited in place and ended by a click elsewhere is undone to the
// text it had before the edit.
TEST(VectMouse, AnEditEndedByAClickIsUndone) {
  VmtForm f;
  f.v->SetObjAutoUndo(true);
  const int32_t h = f.v->AddNewObject(vxkTEXT, TRect{10, 10, 60, 30}, clBlack);
  f.v->SetObjText(h, u"Hello");
  TObject* editor = nullptr;
  f.v->OnTextEdit = [&](TObject*, int32_t, TObject* Editor) { editor = Editor; };
  f.click(30, 20);
  f.v->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, f.at(30, 20));
  f.release(30, 20);
  auto* edit = dynamic_cast<TVXEdit*>(editor);
  ASSERT_NE(edit, nullptr);
  edit->SetText("HelloXY");
  f.click(70, 70);
  EXPECT_EQ(f.v->GetObjText(h), u"HelloXY");
  f.v->ObjUndo();
  ASSERT_EQ(f.v->ObjectsCount(), 1);
  EXPECT_EQ(f.v->GetObjText(f.v->GetObjFromIndex(0)), u"Hello");
}

// Dragging an angle's point keeps its rectangle the box of its points; with
// polyline editing and selection both on, the grips still show their
// cursors.
TEST(VectMouse, AngleGripsKeepTheBoxAndCursorsShowWithBothTools) {
  VmtForm f;
  f.v->SetMouseInteractVt(TVXMouseInteractVt{miPutAngle});
  f.click(10, 40);
  f.click(40, 10);
  f.click(70, 40);
  const int32_t a = f.v->GetObjFromIndex(0);
  ASSERT_EQ(f.rect(a), (TRect{10, 10, 70, 40}));
  f.v->SetMouseInteractVt(TVXMouseInteractVt{miObjectSelect});
  (void)f.shot();
  f.press(40, 10);
  f.move(40, 30);
  f.move(40, 75);
  f.release(40, 75);
  EXPECT_EQ(f.v->GetObjAnglePoints(a, 1), (TPoint{40, 75}));
  EXPECT_EQ(f.rect(a), (TRect{10, 40, 70, 75}));

  f.v->SetMouseInteractVt(TVXMouseInteractVt{miObjectSelect, miEditPolyline});
  f.v->SetAutoCursors(true);
  (void)f.shot();
  ASSERT_EQ(f.selection(), std::vector<int32_t>{a});
  f.hover(10, 40);
  EXPECT_EQ(f.v->Cursor(), 1788);
}

// A handler that frees the viewer ends the interaction at once, whichever
// step gave it the word.
TEST(VectMouse, HandlersThatFreeTheViewerEndTheInteraction) {
  enum Step { SaveUndo, EditEnded, Deactivated };
  for (Step step : {SaveUndo, EditEnded, Deactivated}) {
    VmtForm f;
    f.v->SetObjAutoUndo(true);
    const int32_t h = f.v->AddNewObject(vxkTEXT, TRect{10, 10, 60, 30}, clBlack);
    f.v->SetObjText(h, u"Hello");
    // The handler is the viewer's own: it touches nothing once it freed it.
    const auto freeIt = [&f](TObject*) {
      TVarnexaVect* v = f.v;
      f.v = nullptr;
      delete v;
    };
    if (step == SaveUndo) {
      f.v->SetOnSaveUndo([freeIt](TObject* S, TVXUndoSource) { freeIt(S); });
      f.v->Perform(WM_LBUTTONDOWN, MK_LBUTTON, f.at(70, 70));
    } else {
      f.v->SetObjTextEditMode(h);
      ASSERT_EQ(f.v->ObjTextEditMode(), h);
      if (step == EditEnded) {
        f.v->OnVectorialChanged = freeIt;
        f.v->Perform(WM_LBUTTONDOWN, MK_LBUTTON, f.at(70, 70));
      } else {
        f.v->OnDeactivateTextEdit = freeIt;
        f.v->SetMouseInteractVt(TVXMouseInteractVt{miPutBox});
      }
    }
    EXPECT_EQ(f.v, nullptr) << step;
  }
}

}  // namespace
}  // namespace varnexa
