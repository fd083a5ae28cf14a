// The view's mouse and keyboard, driven through its window procedure with
// the platform's mouse and key messages: zoom clicks, scroll drags,
// selection drags at several zooms and scroll positions, the mode sets, the
// dispatch to the mouse tools, the keyboard shortcuts and the double click.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/mask.h"
#include "foundation/colour_spaces.h"
#include "layers/image_layer.h"
#include "layers/layer.h"
#include "platform/gui/window.h"
#include "tests/viewer/view_test_support.h"
#include "viewer/crop_tool.h"
#include "viewer/fill_tool.h"
#include "viewer/user_interaction.h"

namespace varnexa {
namespace {

using testing::ViewOnForm;
using testing::clientPointParam;

// A view of 200 x 150 client pixels showing a pattern, with helpers that
// send the mouse messages a real window would get.
struct DispatchView : ViewOnForm {
  // The window is fixed at 200 x 150; w and h size the picture. The default 120 x 80 fits at 100 %
  // and is centred, while 400 x 300 leaves room to scroll.
  explicit DispatchView(int32_t w = 120, int32_t h = 80) : ViewOnForm(200, 150) {
    setPattern(w, h);
    show();
  }
  void press(int32_t x, int32_t y, WPARAM keys = 0, bool right = false) {
    // A button-down message carries the button's own flag among its keys; the release leaves it
    // out, since the button is then already up.
    view->Perform(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, keys | (right ? MK_RBUTTON : MK_LBUTTON),
                  clientPointParam(x, y));
  }
  // The default keys hold the left button; a hover has to pass 0.
  void move(int32_t x, int32_t y, WPARAM keys = MK_LBUTTON) { view->Perform(WM_MOUSEMOVE, keys, clientPointParam(x, y)); }
  void release(int32_t x, int32_t y, WPARAM keys = 0, bool right = false) {
    view->Perform(right ? WM_RBUTTONUP : WM_LBUTTONUP, keys, clientPointParam(x, y));
  }
  // The halfway move gives each drag two move messages, so the code that follows a drag runs more
  // than once before the release.
  void drag(int32_t x1, int32_t y1, int32_t x2, int32_t y2, WPARAM keys = 0) {
    press(x1, y1, keys);
    move((x1 + x2) / 2, (y1 + y2) / 2, keys | MK_LBUTTON);
    move(x2, y2, keys | MK_LBUTTON);
    release(x2, y2, keys);
  }
  void click(int32_t x, int32_t y, WPARAM keys = 0, bool right = false) {
    press(x, y, keys, right);
    release(x, y, keys, right);
  }
  // The bitmap column / row under a client pixel, worked out from the
  // geometry alone (the image starts at OffsetX and is scrolled by ViewX).
  int32_t bmpX(int32_t x) {
    // Offset and scroll turn the client pixel into a pixel of the zoomed image, and expectedColumn
    // takes out the zoom. At 100 % with offset 40 and no scroll, client 50 is column 10.
    return testing::expectedColumn(x - view->OffsetX() + view->ViewX(), view->Zoom(), view->OwnBitmap()->Width());
  }
  int32_t bmpY(int32_t y) {
    return testing::expectedColumn(y - view->OffsetY() + view->ViewY(), view->Zoom(), view->OwnBitmap()->Height());
  }
  TVXMask& mask() { return *view->SelectionMask(); }
  bool selected(int32_t x, int32_t y) { return mask().GetPixel(x, y) != 0; }
  int32_t count() { return testing::selectedPixelCount(mask()); }
};

TVXMouseInteractGeneral dispatchGeneralSet(std::initializer_list<TVXMouseInteractItems> items) {
  TVXMouseInteractGeneral s;
  for (auto i : items) s.Include(i);
  return s;
}

TVXMouseInteractLayers dispatchLayerSet(std::initializer_list<TVXMouseInteractLayerItems> items) {
  TVXMouseInteractLayers s;
  for (auto i : items) s.Include(i);
  return s;
}

// ---- zoom and scroll ----------------------------------------------------------------------

TEST(ViewMouseDispatch, ZoomClicksStepInAndOutAndADragDoesNotZoom) {
  DispatchView f;
  f.view->SetMouseInteract(dispatchGeneralSet({miZoom}));
  // A left click goes one step up, a right click one down: 100, 150, 100, 75.
  f.click(100, 75);
  EXPECT_DOUBLE_EQ(f.view->Zoom(), 150);  // the step after 100 %
  f.click(100, 75, 0, true);
  EXPECT_DOUBLE_EQ(f.view->Zoom(), 100);
  f.click(100, 75, 0, true);
  EXPECT_DOUBLE_EQ(f.view->Zoom(), 75);
  // The mouse travels 30 by 20 pixels between press and release, which makes it a drag and not a
  // click.
  f.drag(60, 50, 90, 70);
  EXPECT_DOUBLE_EQ(f.view->Zoom(), 75);
  // The application may change the step.
  f.view->OnZoomIn = [](TObject*, double& z) { z = 400; };
  f.click(100, 75);
  EXPECT_DOUBLE_EQ(f.view->Zoom(), 400);
}

TEST(ViewMouseDispatch, ZoomClickKeepsThePixelUnderTheMouse) {
  DispatchView f(400, 300);
  f.view->SetMouseInteract(dispatchGeneralSet({miZoom}));
  // Taken before the click, since the zoom changes what lies under the point. The picture is
  // larger than the view so that scrolling can hold the point in place.
  const int32_t bx = f.bmpX(50), by = f.bmpY(40);
  f.click(50, 40);
  ASSERT_DOUBLE_EQ(f.view->Zoom(), 150);
  EXPECT_NEAR(f.bmpX(50), bx, 1);
  EXPECT_NEAR(f.bmpY(40), by, 1);
}

TEST(ViewMouseDispatch, ScrollDragMovesTheViewByTheDraggedDistance) {
  DispatchView f(400, 300);
  f.view->SetMouseInteract(dispatchGeneralSet({miScroll}));
  ASSERT_EQ(f.view->ViewX(), 0);
  f.press(150, 120);
  // The picture follows the mouse, so moving 30 left and 20 up raises the scroll by 30 and 20.
  f.move(120, 100);
  EXPECT_EQ(f.view->ViewX(), 30);
  EXPECT_EQ(f.view->ViewY(), 20);
  f.move(100, 80);
  f.release(100, 80);
  EXPECT_EQ(f.view->ViewX(), 50);
  EXPECT_EQ(f.view->ViewY(), 40);
  // Twice the rate, and beyond the end: held at the limit.
  f.view->SetMouseScrollRate(2.0);
  // 10 left and 5 up count double: 50 + 20 = 70 and 40 + 10 = 50.
  f.drag(100, 100, 90, 95);
  EXPECT_EQ(f.view->ViewX(), 70);
  EXPECT_EQ(f.view->ViewY(), 50);
  int32_t mx = 0, my = 0;
  f.view->GetMaxViewXY(mx, my);
  f.drag(190, 140, 0, 0);
  EXPECT_EQ(f.view->ViewX(), mx);
  EXPECT_EQ(f.view->ViewY(), my);
}

// ---- selections ---------------------------------------------------------------------------

TEST(ViewMouseDispatch, RectangleDragSelectsTheRectangleUnderTheMouse) {
  struct Case {
    double zoom;
    int32_t viewX, viewY;
    int32_t x1, y1, x2, y2;
  };
  const Case cases[] = {
      {100, 0, 0, 50, 40, 120, 90},     // centred image, dragged down-right
      {200, 30, 20, 150, 120, 20, 10},  // magnified and scrolled, dragged up-left
      {75, 0, 0, 70, 50, 130, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    DispatchView f;
    f.view->SetZoom(c.zoom);
    // The zoom has to come first, as it decides how far the view can scroll: at 200 % the 240
    // pixel wide picture exceeds the view by 40, so 30 fits. The expected rows read the scroll
    // back from the view.
    f.view->SetViewXY(c.viewX, c.viewY);
    ASSERT_EQ(f.view->ViewX(), c.viewX);
    f.view->SetMouseInteract(dispatchGeneralSet({miSelect}));
    // Sorted, because a drag up and to the left ends at the smaller coordinates. They are worked
    // out before the drag from the geometry it will meet.
    const int32_t bx1 = std::min(f.bmpX(c.x1), f.bmpX(c.x2)), bx2 = std::max(f.bmpX(c.x1), f.bmpX(c.x2));
    const int32_t by1 = std::min(f.bmpY(c.y1), f.bmpY(c.y2)), by2 = std::max(f.bmpY(c.y1), f.bmpY(c.y2));
    int changes = 0, changing = 0;
    f.view->OnSelectionChange = [&](TObject*) { ++changes; };
    f.view->OnSelectionChanging = [&](TObject*) { ++changing; };
    f.drag(c.x1, c.y1, c.x2, c.y2);
    ASSERT_TRUE(f.view->Selected());
    // The column and row under the far corner are left out. In the first case client 50..120 by
    // 40..90 is bitmap 10..80 by 5..55, so 70 x 50 pixels.
    EXPECT_EQ(f.count(), (bx2 - bx1) * (by2 - by1));
    EXPECT_TRUE(f.selected(bx1, by1));
    EXPECT_TRUE(f.selected(bx2 - 1, by2 - 1));
    EXPECT_FALSE(f.selected(bx2, by1));
    EXPECT_FALSE(f.selected(bx1, by2));
    // One drag gives one final notice however many moves it had.
    EXPECT_EQ(changes, 1);
    EXPECT_GE(changing, 2);  // the press and each move
    // The application's SelectionBase is left as it was.
    EXPECT_EQ(f.view->SelectionBase(), vxsbClientArea);
  }
}

TEST(ViewMouseDispatch, ShiftAddsCtrlSubtractsAndAClickDeselects) {
  DispatchView f;
  f.view->SetSelectionBase(vxsbBitmap);
  f.view->SetMouseInteract(dispatchGeneralSet({miSelect}));
  // 100 %, image 120 x 80 centred in 200 x 150: bitmap = client - offset.
  const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
  f.drag(ox + 10, oy + 10, ox + 30, oy + 30);
  ASSERT_EQ(f.count(), 400);
  f.drag(ox + 50, oy + 10, ox + 60, oy + 20, MK_SHIFT);
  EXPECT_EQ(f.count(), 500);
  EXPECT_TRUE(f.selected(15, 15));
  EXPECT_TRUE(f.selected(55, 15));
  // This drag starts inside the selection, yet with Ctrl it takes 5 x 5 pixels away instead of
  // moving it: 500 - 25 = 475.
  f.drag(ox + 15, oy + 15, ox + 20, oy + 20, MK_CONTROL);
  EXPECT_EQ(f.count(), 475);
  EXPECT_FALSE(f.selected(17, 17));
  EXPECT_TRUE(f.selected(12, 12));
  // Bitmap coordinates for the application, client ones for the mouse.
  EXPECT_EQ(f.view->SelectionBase(), vxsbBitmap);
  // A new drag replaces.
  f.drag(ox + 70, oy + 40, ox + 80, oy + 50);
  EXPECT_EQ(f.count(), 100);
  // The point lies outside the selection, and a press and release without travel drops it.
  f.click(ox + 5, oy + 60);
  EXPECT_FALSE(f.view->Selected());
  EXPECT_EQ(f.count(), 0);
  // Unless a click may not deselect.
  f.drag(ox + 70, oy + 40, ox + 80, oy + 50);
  // o is a copy, so the changed set has to be handed back to take effect.
  TVXSelectionOptions o = f.view->SelectionOptions();
  o.Include(vxsoDisableOneClickDeselect);
  f.view->SetSelectionOptions(o);
  f.click(ox + 5, oy + 60);
  EXPECT_EQ(f.count(), 100);
}

TEST(ViewMouseDispatch, DraggingInsideTheSelectionMovesIt) {
  DispatchView f;
  f.view->SetMouseInteract(dispatchGeneralSet({miSelect}));
  const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
  f.drag(ox + 10, oy + 10, ox + 30, oy + 30);
  // The press at (20, 20) falls inside the selected square, so the drag shifts it by (25, 5)
  // instead of starting a new one. Its left edge goes from 10 to 35, its top to 15, and its last
  // pixel from (29, 29) to (54, 34).
  f.drag(ox + 20, oy + 20, ox + 45, oy + 25);
  EXPECT_EQ(f.count(), 400);
  EXPECT_TRUE(f.selected(35, 15));
  EXPECT_FALSE(f.selected(34, 15));
  EXPECT_TRUE(f.selected(54, 34));
}

TEST(ViewMouseDispatch, ZoomSelectDragZoomsToTheRectangleAndKeepsTheSelection) {
  DispatchView f(400, 300);
  f.view->SetSelectionBase(vxsbBitmap);
  // A selection made beforehand, outside the rectangle dragged below, so that the two cannot be
  // mixed up.
  f.view->Select(10, 10, 20, 20, vxspReplace);
  ASSERT_EQ(f.count(), 100);
  f.view->SetMouseInteract(dispatchGeneralSet({miSelectZoom}));
  // Bitmap 100..150 x 60..97 at 100 % and no scroll.
  f.drag(f.view->OffsetX() + 100, f.view->OffsetY() + 60, f.view->OffsetX() + 150, f.view->OffsetY() + 97);
  // A box of 50 x 37 in a view of 200 x 150 allows about 400 %; the check leaves room for rounding
  // and steps.
  EXPECT_GT(f.view->Zoom(), 300);
  // The middle of the dragged box is in the middle of the view.
  EXPECT_NEAR(f.bmpX(f.view->OffsetX() + f.view->ExtentX() / 2), 125, 2);
  EXPECT_NEAR(f.bmpY(f.view->OffsetY() + f.view->ExtentY() / 2), 78, 2);
  // The selection there was before is back.
  EXPECT_EQ(f.count(), 100);
  EXPECT_TRUE(f.selected(15, 15));
}

TEST(ViewMouseDispatch, PolygonClicksEndWithADoubleClick) {
  DispatchView f;
  f.view->SetMouseInteract(dispatchGeneralSet({miSelectPolygon}));
  std::vector<int32_t> notified;
  f.view->OnLayerNotify = [&](TObject*, int32_t, TVXLayerEvent e) { notified.push_back(int32_t(e)); };
  const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
  // Each click adds one corner, and the selection stays open between them.
  f.click(ox + 10, oy + 10);
  f.click(ox + 50, oy + 10);
  f.click(ox + 50, oy + 40);
  EXPECT_TRUE(f.view->PolySelecting());
  // The clicks may have been reported; from here on the double click's own notices count.
  notified.clear();
  // A double click: a press and release, then the message and a release.
  f.click(ox + 10, oy + 40);
  // The click before has set the fourth corner at this point, so this message has only to close
  // the outline.
  f.view->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, clientPointParam(ox + 10, oy + 40));
  f.release(ox + 10, oy + 40);
  EXPECT_FALSE(f.view->PolySelecting());
  ASSERT_TRUE(f.view->Selected());
  // The outline (10,10) (50,10) (50,40) (10,40): a 40 x 30 rectangle.
  EXPECT_EQ(f.count(), 40 * 30);
  // The polygon uses up the double click, so no layer may report it as well.
  for (int32_t e : notified) EXPECT_NE(e, int32_t(vxlDblClicked));
}

TEST(ViewMouseDispatch, PolygonsEndByTheRightButtonOrNearTheirFirstPoint) {
  // Each pass switches on one of the two options and ends the polygon its way.
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right);
    DispatchView f;
    TVXSelectionOptions o = f.view->SelectionOptions();
    o.Include(right ? vxsoRightButtonTerminatePolySelect : vxsoAutoTerminatePolySelect);
    f.view->SetSelectionOptions(o);
    f.view->SetMouseInteract(dispatchGeneralSet({miSelectPolygon}));
    int changes = 0;
    f.view->OnSelectionChange = [&](TObject*) { ++changes; };
    const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
    f.click(ox + 10, oy + 10);
    f.click(ox + 50, oy + 10);
    f.click(ox + 50, oy + 40);
    // Far from the first point: the polygon goes on.
    f.click(ox + 30, oy + 40);
    EXPECT_TRUE(f.view->PolySelecting());
    // The right click ends it at some other place; the left one lies 2 and 3 pixels from the first
    // corner (10, 10).
    if (right)
      f.click(ox + 80, oy + 60, 0, true);
    else
      f.click(ox + 12, oy + 13);
    EXPECT_FALSE(f.view->PolySelecting());
    EXPECT_TRUE(f.view->Selected());
    EXPECT_TRUE(f.selected(45, 15));
    EXPECT_FALSE(f.selected(5, 5));
    EXPECT_GE(changes, 1);
  }
}

TEST(ViewMouseDispatch, MagicWandClickSelectsTheRegion) {
  DispatchView f;
  TVXBitmap* bmp = f.view->OwnBitmap();
  // A red 30 x 30 square, columns 40 to 69 and rows 20 to 49, on white.
  for (int32_t y = 0; y < 80; ++y)
    for (int32_t x = 0; x < 120; ++x)
      bmp->SetPixels_vx24RGB(x, y, x >= 40 && x < 70 && y >= 20 && y < 50 ? TRGB{0, 0, 255} : TRGB{255, 255, 255});
  // The pixels were written straight into the bitmap, so the view has to be brought up to date.
  f.view->Update();
  f.view->SetMagicWandMode(vxwExclusive);
  f.view->SetMouseInteract(dispatchGeneralSet({miSelectMagicWand}));
  const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
  f.click(ox + 50, oy + 30);
  EXPECT_EQ(f.count(), 30 * 30);
  EXPECT_TRUE(f.selected(40, 20));
  // Shift adds the background.
  f.click(ox + 5, oy + 5, MK_SHIFT);
  // The 900 pixels of the square and the 8700 around it make up the whole 120 x 80 picture.
  EXPECT_EQ(f.count(), 120 * 80);
}

TEST(ViewMouseDispatch, AViewClearedByAHandlerInMidDragKeepsItsSelectionInside) {
  DispatchView f;
  f.view->SetMouseInteract(dispatchGeneralSet({miSelect}));
  const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
  bool cleared = false;
  // The first notice comes with the press, so the clearing happens while the drag is still to be
  // followed. The flag keeps it to once.
  f.view->OnSelectionChanging = [&](TObject*) {
    if (cleared) return;
    cleared = true;
    f.view->Clear();
  };
  f.drag(ox + 10, oy + 10, ox + 100, oy + 70);
  ASSERT_TRUE(cleared);
  TVXBitmap* bmp = f.view->OwnBitmap();
  ASSERT_NE(bmp, nullptr);
  // Compared with the bitmap as it is now, since clearing may have changed its size.
  EXPECT_EQ(f.mask().Width(), bmp->Width());
  EXPECT_EQ(f.mask().Height(), bmp->Height());
  // No selection at all is allowed; if one remains, it must lie within the bitmap.
  if (f.view->Selected()) {
    EXPECT_LE(f.view->SelX2(), bmp->Width());
    EXPECT_LE(f.view->SelY2(), bmp->Height());
  }
}

TEST(ViewMouseDispatch, AViewFreedByAHandlerInMidDragIsNotTouched) {
  DispatchView f;
  f.view->SetMouseInteract(dispatchGeneralSet({miSelect}));
  TVarnexaView* view = f.view;
  const int32_t ox = view->OffsetX(), oy = view->OffsetY();
  f.press(ox + 10, oy + 10);
  // Set after the press, so that the move triggers it. Resetting the form frees the view while its
  // own window procedure is still running.
  view->OnSelectionChanging = [&f](TObject*) { f.form.reset(); };
  view->Perform(WM_MOUSEMOVE, MK_LBUTTON, clientPointParam(ox + 40, oy + 30));
  // This shows that the handler ran. Reaching it is the other half of the test: the move has to
  // return without using the freed view.
  EXPECT_EQ(f.form, nullptr);
}

TEST(ViewMouseDispatch, ADragBeyondTheImageScrollsAndTheRectangleFollows) {
  DispatchView f(400, 300);
  f.view->SetMouseInteract(dispatchGeneralSet({miSelect}));
  int32_t mx = 0, my = 0;
  f.view->GetMaxViewXY(mx, my);
  ASSERT_GT(mx, 0);
  int changing = 0;
  f.view->OnSelectionChanging = [&](TObject*) { ++changing; };
  f.press(50, 50);
  // 250 lies 50 pixels beyond the right side of the 200 pixel view.
  f.move(250, 60);
  // Scrolled as far as it goes; the press point moved with the image.
  EXPECT_EQ(f.view->ViewX(), mx);
  EXPECT_EQ(f.view->ViewY(), 0);
  EXPECT_EQ(f.view->SelX1(), 50);
  f.release(250, 60);
  ASSERT_TRUE(f.view->Selected());
  // From column 50 to the picture's right edge and from row 50 to 60: 350 x 10 = 3500 pixels.
  EXPECT_EQ(f.count(), (400 - 50) * 10);
  EXPECT_TRUE(f.selected(399, 55));
  EXPECT_FALSE(f.selected(49, 55));
  EXPECT_GE(changing, 2);
}

TEST(ViewMouseDispatch, RectanglesAtExtremeZoomsStayInsideTheBitmap) {
  struct Case {
    double zoom;
    int32_t x1, y1, x2, y2;
  };
  // At 6400 % one bitmap pixel covers 64 client pixels; at 1 % the whole picture shrinks to about
  // one. Points outside the window, negative ones included, can arrive once a drag has left it.
  const Case cases[] = {{6400, 10, 10, 190, 140},
                        {6400, -50, -50, 500, 400},
                        {1, 0, 0, 199, 149},
                        {1, -300, -300, 900, 900},
                        {100, -100, 20, 150, 900}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    DispatchView f;
    f.view->SetZoom(c.zoom);
    f.view->SetMouseInteract(dispatchGeneralSet({miSelect}));
    f.drag(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(f.mask().Width(), 120);
    EXPECT_EQ(f.mask().Height(), 80);
    EXPECT_LE(f.count(), 120 * 80);
    // A drag may select nothing, so the limits are read only with a selection. They name the last
    // pixel, hence 119 and 79.
    if (f.view->Selected()) {
      EXPECT_GE(f.view->SelX1(), 0);
      EXPECT_GE(f.view->SelY1(), 0);
      EXPECT_LE(f.view->SelX2(), 119);
      EXPECT_LE(f.view->SelY2(), 79);
    }
  }
}

TEST(ViewMouseDispatch, DraggingALayerMovesItUnlessLocked) {
  DispatchView f;
  const int32_t added = f.view->LayersAdd(vxlkShape, 10, 10, 30, 20);
  // Painted before each drag, so the press lands on a layer drawn where the test reckons it.
  f.repaintNow();
  f.view->SetMouseInteractLayers(dispatchLayerSet({mlMoveLayers}));
  std::vector<int32_t> events;
  f.view->OnLayerNotify = [&](TObject*, int32_t l, TVXLayerEvent e) {
    if (l == added) events.push_back(int32_t(e));
  };
  const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
  // 25 right and 15 down at 100 %: (10, 10) becomes (35, 25).
  f.drag(ox + 20, oy + 20, ox + 45, oy + 35);
  TVXLayer* layer = f.view->GetLayer(added);
  EXPECT_EQ(layer->PosX(), 35);
  EXPECT_EQ(layer->PosY(), 25);
  EXPECT_NE(std::find(events.begin(), events.end(), int32_t(vxlMoved)), events.end());
  // The application may hold a layer back.
  f.repaintNow();
  // The proposed position comes by reference, so the handler can change it. The drag below asks
  // for 35 + 20 = 55 across and is held at 40; down, 25 + 10 = 35 goes through.
  f.view->OnLayerMoveSize = [](TObject*, int32_t, TVXLayerEvent, double& x, double&, double&, double&) {
    x = std::min(x, 40.0);
  };
  f.drag(ox + 40, oy + 30, ox + 60, oy + 40);
  EXPECT_EQ(layer->PosX(), 40);
  EXPECT_EQ(layer->PosY(), 35);
  f.view->OnLayerMoveSize = nullptr;
  layer->SetLocked(true);
  f.repaintNow();
  f.drag(ox + 50, oy + 40, ox + 80, oy + 60);
  EXPECT_EQ(layer->PosX(), 40);
  EXPECT_EQ(layer->PosY(), 35);
  // A handler that clears the layers in mid-drag ends the drag: the
  // background stays where it is.
  layer->SetLocked(false);
  f.repaintNow();
  // vxlMoving arrives while the drag still refers to the layer that is being removed.
  f.view->OnLayerNotify = [&](TObject*, int32_t, TVXLayerEvent e) {
    if (e == vxlMoving) f.view->LayersClear();
  };
  f.drag(ox + 50, oy + 40, ox + 80, oy + 60);
  // layer points to a removed layer from here on, so the checks go through the view.
  ASSERT_EQ(f.view->LayersCount(), 1);
  EXPECT_EQ(f.view->GetLayer(0)->PosX(), 0);
  EXPECT_EQ(f.view->GetLayer(0)->PosY(), 0);
}

TEST(ViewMouseDispatch, DraggingALayerGripResizesIt) {
  DispatchView f;
  const int32_t added = f.view->LayersAdd(vxlkShape, 10, 10, 30, 20);
  f.view->SetLayersCurrentEx(added, false, true, true);
  f.view->SetMouseInteractLayers(dispatchLayerSet({mlMoveLayers, mlResizeLayers}));
  f.repaintNow();
  TVXLayer* layer = f.view->GetLayer(added);
  std::vector<int32_t> events;
  f.view->OnLayerNotify = [&](TObject*, int32_t l, TVXLayerEvent e) {
    if (l == added) events.push_back(int32_t(e));
  };
  // The grip values start at 1 and the array at 0, hence the - 1. The centre has to be asked for
  // again after each resize, since the grips move with the box.
  const auto gripCentre = [&](TVXGrip g) {
    std::array<TRect, 10> coords;
    f.view->CalcLayerGripCoords(added, coords);
    const TRect& r = coords[size_t(g) - 1];
    return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  };
  // The bottom-right corner follows the mouse; the top-left stays.
  TPoint g = gripCentre(vxBottomRight);
  f.move(g.X, g.Y, 0);
  EXPECT_EQ(f.view->Cursor(), 1786);
  f.drag(g.X, g.Y, g.X + 20, g.Y + 10);
  EXPECT_EQ(layer->PosX(), 10);
  EXPECT_EQ(layer->PosY(), 10);
  EXPECT_EQ(layer->PosX() + layer->Width(), f.bmpX(g.X + 20));
  EXPECT_EQ(layer->PosY() + layer->Height(), f.bmpY(g.Y + 10));
  EXPECT_NE(std::find(events.begin(), events.end(), int32_t(vxlResized)), events.end());
  // The left side: only the left edge moves, and never past the minimum
  // width.
  f.repaintNow();
  const int32_t right = layer->PosX() + layer->Width(), bottom = layer->PosY() + layer->Height();
  g = gripCentre(vxLeftSide);
  // A side grip acts across one axis, so the 9 pixels down must change nothing.
  f.drag(g.X, g.Y, g.X - 6, g.Y + 9);
  EXPECT_EQ(layer->PosX(), f.bmpX(g.X - 6));
  EXPECT_EQ(layer->PosX() + layer->Width(), right);
  EXPECT_EQ(layer->PosY(), 10);
  EXPECT_EQ(layer->PosY() + layer->Height(), bottom);
  f.repaintNow();
  g = gripCentre(vxLeftSide);
  // 500 pixels would carry the left edge far past the right one; the width stops at its minimum
  // and the right edge stays.
  f.drag(g.X, g.Y, g.X + 500, g.Y);
  EXPECT_EQ(layer->PosX() + layer->Width(), right);
  EXPECT_GE(layer->Width(), std::max(1, layer->MinWidth()));
  EXPECT_LT(layer->PosX(), right);
  // Alt (here its lock) keeps the ratio on a corner grip: the mouse's
  // height is replaced by the one the width asks for.
  layer->SetBounds(10, 10, 40, 20);
  f.repaintNow();
  TVXShiftLock alt;
  alt.Include(vxssAlt_MaintainAR);
  f.view->SetShiftKeyLock(alt);
  g = gripCentre(vxBottomRight);
  // The width grows from 40 to about 80. The mouse alone would make the height about 5, but the
  // ratio of 20 to 40 makes it about 40.
  f.drag(g.X, g.Y, g.X + 40, g.Y - 15);
  EXPECT_EQ(layer->PosX() + layer->Width(), f.bmpX(g.X + 40));
  EXPECT_NEAR(layer->Height(), layer->Width() * 0.5, 1.0);
}

// An image layer drawn turned a quarter: its grips act on the edges they
// show on screen, and the drawn corner opposite the grip stays put.
TEST(ViewMouseDispatch, ResizingATurnedImageLayerKeepsTheOppositeCorner) {
  for (const double zoom : {100.0, 200.0}) {
    SCOPED_TRACE(zoom);
    DispatchView f;
    f.view->SetZoom(zoom);
    const int32_t added = f.view->LayersAddEx(vxlkImage, 10, 10, 30, 14, nullptr, false, false, false, false);
    TVXLayer* layer = f.view->GetLayer(added);
    layer->GetBitmap()->Fill(TRGBA{0, 0, 255, 255});
    layer->SetRotate(90);
    f.view->SetLayersCurrentEx(added, false, true, true);
    f.view->SetMouseInteractLayers(dispatchLayerSet({mlMoveLayers, mlResizeLayers}));
    f.repaintNow();
    ASSERT_TRUE(layer->ImageDrawingIsRotated());
    const auto drawnBox = [&] {
      // Painted first, so that the corner points belong to the layer's present size.
      f.repaintNow();
      const std::array<TPoint, 4> c = static_cast<TVXImageLayer*>(layer)->RotatedClientAreaPts;
      TRect r{c[0].X, c[0].Y, c[0].X, c[0].Y};
      // The box is the smallest upright one around the four corners, whatever order they come in.
      for (const TPoint& p : c) {
        r.Left = std::min(r.Left, p.X), r.Top = std::min(r.Top, p.Y);
        r.Right = std::max(r.Right, p.X), r.Bottom = std::max(r.Bottom, p.Y);
      }
      return r;
    };
    const TRect before = drawnBox();
    // Turned, the 30 x 14 layer stands 14 wide and 30 high.
    EXPECT_NEAR(before.Width(), 14 * zoom / 100, 2);
    EXPECT_NEAR(before.Height(), 30 * zoom / 100, 2);
    std::array<TRect, 10> coords;
    f.view->CalcLayerGripCoords(added, coords);
    const TRect& gr = coords[size_t(vxBottomRight) - 1];
    const TPoint g{(gr.Left + gr.Right) / 2, (gr.Top + gr.Bottom) / 2};
    // 8 bitmap pixels in client pixels: 8 at 100 % and 16 at 200 %, so both passes expect the same
    // layer size.
    const int32_t step = int32_t(8 * zoom / 100);
    f.drag(g.X, g.Y, g.X + step, g.Y + step / 2);
    const TRect after = drawnBox();
    // The grip is the one at the bottom right, so the drawn top left corner is the one to stay.
    EXPECT_NEAR(after.Left, before.Left, 1);
    EXPECT_NEAR(after.Top, before.Top, 1);
    EXPECT_NEAR(after.Right, before.Right + step, 2);
    EXPECT_NEAR(after.Bottom, before.Bottom + step / 2, 2);
    // Its own frame: the height (drawn across) grew by 8, the width by 4.
    EXPECT_NEAR(layer->HeightD(), 22, 1);
    EXPECT_NEAR(layer->WidthD(), 34, 1);
  }
}

// On the eighth turns the grips keep the roles of the nearer quarter below:
// at 45 degrees the top-right grip still moves the right and the top edges,
// and the left side grip the left edge alone.
TEST(ViewMouseDispatch, ResizingAnImageLayerTurnedAnEighthKeepsTheUnturnedGripRoles) {
  // dx and dy are the screen move; width and height are what its parts along the layer's own axes
  // make of 40 x 20. 10 / sqrt(2) is 7.07.
  struct Case {
    TVXGrip grip;
    int32_t dx, dy;
    double width, height;  // the layer's own size afterwards
  };
  // Turned 45 degrees anticlockwise, a screen move (0, -10) is (7.07,
  // -7.07) in the layer's frame and (-10, 0) is (-7.07, -7.07).
  const Case cases[] = {
      {vxTopRight, 0, -10, 40 + 7.07, 20 + 7.07},
      {vxLeftSide, -10, 0, 40 + 7.07, 20},
      {vxTopSide, 0, -10, 40, 20 + 7.07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.grip));
    DispatchView f(200, 150);
    const int32_t added = f.view->LayersAddEx(vxlkImage, 60, 50, 40, 20, nullptr, false, false, false, false);
    TVXLayer* layer = f.view->GetLayer(added);
    layer->GetBitmap()->Fill(TRGBA{0, 0, 255, 255});
    layer->SetRotate(45);
    f.view->SetLayersCurrentEx(added, false, true, true);
    f.view->SetMouseInteractLayers(dispatchLayerSet({mlMoveLayers, mlResizeLayers}));
    f.repaintNow();
    ASSERT_TRUE(layer->ImageDrawingIsRotated());
    std::array<TRect, 10> coords;
    f.view->CalcLayerGripCoords(added, coords);
    const TRect& gr = coords[size_t(c.grip) - 1];
    const TPoint g{(gr.Left + gr.Right) / 2, (gr.Top + gr.Bottom) / 2};
    f.drag(g.X, g.Y, g.X + c.dx, g.Y + c.dy);
    // A side grip drops the part of the move along the other axis: the left one gains 7.07 in
    // width and keeps the height of 20.
    EXPECT_NEAR(layer->WidthD(), c.width, 1.0);
    EXPECT_NEAR(layer->HeightD(), c.height, 1.0);
  }
}

// A layer whose box follows its turns (ratio locked, resize on rotation)
// is fitted to the size it had when the turn began, not to nothing.
TEST(ViewMouseDispatch, TurningALockedShapeFitsItsBoxToTheTurn) {
  DispatchView f;
  TVXLayerOptions o = f.view->LayerOptions();
  o.Include(loResizeOnRotate);
  f.view->SetLayerOptions(o);
  const int32_t added = f.view->LayersAdd(vxlkShape, 20, 20, 40, 20);
  TVXLayer* layer = f.view->GetLayer(added);
  layer->SetAspectRatioLocked(true);
  f.view->SetLayersCurrentEx(added, false, true, true);
  f.view->SetMouseInteractLayers(dispatchLayerSet({mlMoveLayers, mlRotateLayers}));
  f.repaintNow();
  std::array<TRect, 10> coords;
  f.view->CalcLayerGripCoords(added, coords);
  // Entry 9 is the rotation grip and entry 8 the centre one; the angle is measured around the
  // centre.
  const TPoint grip{(coords[9].Left + coords[9].Right) / 2, (coords[9].Top + coords[9].Bottom) / 2};
  const TPoint centre{(coords[8].Left + coords[8].Right) / 2, (coords[8].Top + coords[8].Bottom) / 2};
  // A quarter turn: the 40 x 20 box becomes 20 x 40.
  f.press(grip.X, grip.Y);
  // A stop halfway, at 45 degrees, so the box is fitted more than once during the turn and has to
  // start from its first size each time.
  f.move(centre.X + 20, centre.Y + 20);
  f.move(centre.X + 40, centre.Y);
  f.release(centre.X + 40, centre.Y);
  // The end point lies exactly level with the centre, so the angle carries no rounding and can be
  // checked tightly.
  ASSERT_NEAR(layer->GetUIRotateValue(false), 90, 1e-9);
  EXPECT_NEAR(layer->WidthD(), 20, 1);
  EXPECT_NEAR(layer->HeightD(), 40, 1);
}

TEST(ViewMouseDispatch, DraggingTheRotationGripRotatesTheLayer) {
  DispatchView f;
  const int32_t added = f.view->LayersAdd(vxlkShape, 20, 20, 40, 20);
  f.view->SetLayersCurrentEx(added, false, true, true);
  f.view->SetMouseInteractLayers(dispatchLayerSet({mlMoveLayers, mlRotateLayers}));
  f.repaintNow();
  TVXLayer* layer = f.view->GetLayer(added);
  ASSERT_TRUE(layer->SupportsFeature(vxlfRotation));
  std::array<TRect, 10> coords;
  f.view->CalcLayerGripCoords(added, coords);
  const TPoint grip{(coords[9].Left + coords[9].Right) / 2, (coords[9].Top + coords[9].Bottom) / 2};
  const TPoint centre{(coords[8].Left + coords[8].Right) / 2, (coords[8].Top + coords[8].Bottom) / 2};
  std::vector<int32_t> events;
  f.view->OnLayerNotify = [&](TObject*, int32_t l, TVXLayerEvent e) {
    if (l == added) events.push_back(int32_t(e));
  };
  // Hovering the grip (below the layer) shows the rotation cursor of its
  // quadrant, right of the centre and below it; over the layer the move
  // cursor.
  ASSERT_GT(grip.Y, centre.Y);
  // One pixel to the right of the centre settles which quadrant the point is in.
  f.move(grip.X + 1, grip.Y, 0);
  EXPECT_EQ(f.view->Cursor(), 1813);
  f.move(centre.X + 3, centre.Y + 3, 0);
  EXPECT_EQ(f.view->Cursor(), 1790);
  // Taking the grip does not turn the layer; straight right of the centre
  // is a quarter turn counter-clockwise, as the layer's angles go.
  f.press(grip.X, grip.Y);
  f.move(centre.X, grip.Y + 1);
  EXPECT_NEAR(layer->GetUIRotateValue(false), 0, 2.0);
  f.move(centre.X + 40, centre.Y);
  f.release(centre.X + 40, centre.Y);
  EXPECT_NEAR(layer->GetUIRotateValue(false), 90, 1e-9);
  EXPECT_NE(std::find(events.begin(), events.end(), int32_t(vxlRotated)), events.end());
  // With Shift the angle snaps to the rotation step.
  f.view->SetLayersRotateStep(15);
  f.repaintNow();
  // The turn has moved the grip, so its place is asked for again.
  f.view->CalcLayerGripCoords(added, coords);
  const TPoint grip2{(coords[9].Left + coords[9].Right) / 2, (coords[9].Top + coords[9].Bottom) / 2};
  // From the centre this points about 32 degrees off the horizontal, which is no multiple of 15,
  // so a result on a multiple has to come from the snapping.
  f.drag(grip2.X, grip2.Y, centre.X - 37, centre.Y - 23, MK_SHIFT);
  const double a = layer->GetUIRotateValue(false);
  EXPECT_GT(a, -360);
  EXPECT_LT(a, 360);
  EXPECT_NEAR(std::fmod(a, 15.0), 0.0, 1e-9);
  // 90 is itself a multiple of 15, so a layer that had not turned would pass the line above.
  EXPECT_NE(a, 90);
}

// A tool that frees the view's form when it is asked.
// The mode sets enable the view's own tools, and the mouse reaches them.
TEST(ViewMouseDispatch, ToolModesReachTheCropAndFillToolsThroughTheMouse) {
  DispatchView f;
  const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
  f.view->SetMouseInteract(dispatchGeneralSet({miSelect}));
  f.drag(ox + 5, oy + 5, ox + 30, oy + 30);
  ASSERT_TRUE(f.view->Selected());
  // A tool that works on the image takes the selection's place.
  f.view->SetMouseInteract(dispatchGeneralSet({miCropTool}));
  EXPECT_TRUE(f.view->CropTool()->Enabled());
  EXPECT_FALSE(f.view->FillTool()->Enabled());
  EXPECT_FALSE(f.view->Selected());
  f.drag(ox + 10, oy + 8, ox + 50, oy + 40);
  ASSERT_TRUE(f.view->CropTool()->Selected());
  // Enacting carries out the crop: the 40 x 32 rectangle dragged above becomes the whole picture.
  EXPECT_TRUE(f.view->EnactCurrentTool());
  EXPECT_NEAR(f.view->OwnBitmap()->Width(), 40, 1);
  EXPECT_NEAR(f.view->OwnBitmap()->Height(), 32, 1);

  f.view->SetMouseInteract(dispatchGeneralSet({miColorFill}));
  EXPECT_FALSE(f.view->CropTool()->Enabled());
  ASSERT_TRUE(f.view->FillTool()->Enabled());
  EXPECT_EQ(f.view->FillTool()->Mode(), vxftmColorFill);
  f.view->FillTool()->SetColorFillValue(VXMakeColor(1, 254, 3));
  f.view->Update();
  // The crop has changed the picture's size, so the offsets are read again after the update.
  const int32_t cx = f.view->OffsetX() + 12, cy = f.view->OffsetY() + 9;
  const int32_t bx = f.bmpX(cx), by = f.bmpY(cy);
  f.click(cx, cy);
  EXPECT_TRUE(VXSameRGB(f.view->OwnBitmap()->GetPixels(bx, by), VXMakeRGB(1, 254, 3)));
  f.view->SetMouseInteract(dispatchGeneralSet({miAlphaFill}));
  EXPECT_EQ(f.view->FillTool()->Mode(), vxftmAlphaFill);
  f.view->SetMouseInteract(dispatchGeneralSet({miScroll}));
  EXPECT_FALSE(f.view->FillTool()->Enabled());
}

// Frees the form at one chosen step: 0 for the press, 1 for the move, 2 for the release. It holds
// the test's own form pointer by reference, so the reset is seen there as well.
struct DispatchFreeingTool : TVXUserInteraction {
  DispatchFreeingTool(TVarnexaView* v, std::unique_ptr<TForm>& f, int when)
      : TVXUserInteraction(v), form(f), at(when) {}
  bool MouseDownExclusive(TMouseButton, TShiftState, int32_t, int32_t) override { return freeAt(0); }
  void MouseMove(TShiftState, int32_t, int32_t, bool) override { (void)freeAt(1); }
  void MouseUp(TMouseButton, TShiftState, int32_t, int32_t) override { (void)freeAt(2); }
  bool freeAt(int step) {
    // The view owns this tool, so the reset can destroy it too; after it, freeAt reads no member
    // and returns a constant.
    if (step == at) form.reset();
    return false;
  }
  std::unique_ptr<TForm>& form;
  int at;
};

TEST(ViewMouseDispatch, AToolThatFreesTheViewEndsTheDispatch) {
  for (int when = 0; when < 3; ++when) {
    SCOPED_TRACE(when);
    DispatchView f;
    TVarnexaView* view = f.view;
    view->SetMouseInteract(dispatchGeneralSet({miSelect}));
    auto tool = std::make_unique<DispatchFreeingTool>(view, f.form, when);
    tool->SetEnabled(true);
    // The view takes over the tool, which is why it was enabled first through the test's own
    // pointer.
    view->UserInteractions().push_back(std::move(tool));
    // The right button: the platform's left release goes on to the click.
    view->Perform(WM_RBUTTONDOWN, MK_RBUTTON, clientPointParam(60, 50));
    // Once the form is gone, view points to nothing usable, so a further message goes out only
    // while the form is held.
    if (f.form) view->Perform(WM_MOUSEMOVE, MK_RBUTTON, clientPointParam(90, 80));
    if (f.form) view->Perform(WM_RBUTTONUP, 0, clientPointParam(90, 80));
    EXPECT_EQ(f.form, nullptr);
  }
}

// ---- the mode sets ------------------------------------------------------------------------

TEST(ViewMouseDispatch, ModeSetsKeepOneExclusiveItem) {
  DispatchView f;
  f.view->SetMouseInteract(dispatchGeneralSet({miZoom, miScroll}));
  EXPECT_EQ(f.view->MouseInteract(), dispatchGeneralSet({miZoom, miScroll}));
  // miZoom and miScroll may be held together, but miSelect drives out both.
  f.view->SetMouseInteract(dispatchGeneralSet({miZoom, miScroll, miSelect}));
  EXPECT_EQ(f.view->MouseInteract(), dispatchGeneralSet({miSelect}));
  // Set first, to show that the general set clears the layer modes.
  f.view->SetMouseInteractLayers(dispatchLayerSet({mlMoveLayers}));
  f.view->SetMouseInteract(dispatchGeneralSet({miZoom, miSmoothZoom}));
  EXPECT_EQ(f.view->MouseInteract(), dispatchGeneralSet({miSmoothZoom}));
  EXPECT_TRUE(f.view->MouseInteractLayers().Empty());
  // The picker keeps the pair in use before it.
  f.view->SetMouseInteract(dispatchGeneralSet({miSelectPolygon}));
  f.view->SetMouseInteract(dispatchGeneralSet({miColorPicker}));
  EXPECT_EQ(f.view->MouseInteract(), dispatchGeneralSet({miColorPicker}));
  f.view->RestorePrevMouseInteractions();
  EXPECT_EQ(f.view->MouseInteract(), dispatchGeneralSet({miSelectPolygon}));
  // A creation item: the general set keeps only the combinable items; the
  // rotate item goes only without the rotation grip.
  f.view->SetMouseInteract(dispatchGeneralSet({miZoom, miMovingScroll}));
  f.view->SetMouseInteractLayers(dispatchLayerSet({mlMoveLayers, mlRotateLayers, mlCreateTextLayers}));
  EXPECT_EQ(f.view->MouseInteractLayers(), dispatchLayerSet({mlMoveLayers, mlRotateLayers, mlCreateTextLayers}));
  // miMovingScroll may go with a creation item, miZoom may not.
  EXPECT_EQ(f.view->MouseInteract(), dispatchGeneralSet({miMovingScroll}));
  TVXLayerOptions lo = f.view->LayerOptions();
  lo.Exclude(loShowRotationGrip);
  f.view->SetLayerOptions(lo);
  f.view->SetMouseInteractLayers(dispatchLayerSet({mlMoveLayers, mlRotateLayers, mlCreateShapeLayers}));
  EXPECT_EQ(f.view->MouseInteractLayers(), dispatchLayerSet({mlMoveLayers, mlCreateShapeLayers}));
}

// ---- the dispatch to the tools --------------------------------------------------------------

// A tool that writes what it is asked into a shared log and takes the
// exclusive calls it is told to.
struct DispatchLogTool : TVXUserInteraction {
  // The log belongs to the test and is shared by its tools, so it shows the order of calls across
  // all of them.
  DispatchLogTool(TVarnexaView* v, std::string n, std::vector<std::string>& l)
      : TVXUserInteraction(v), name(std::move(n)), log(l) {}
  void note(const std::string& what) { log.push_back(name + ":" + what); }
  bool MouseDownExclusive(TMouseButton, TShiftState, int32_t X, int32_t Y) override {
    note("downX " + std::to_string(X) + "," + std::to_string(Y));
    return takeAll;
  }
  void MouseDown(TMouseButton, TShiftState, int32_t, int32_t) override { note("down"); }
  bool MouseMoveExclusive(TShiftState, int32_t, int32_t, bool Captured) override {
    note(Captured ? "moveX held" : "moveX");
    return takeAll;
  }
  void MouseMove(TShiftState, int32_t, int32_t, bool) override { note("move"); }
  bool MouseUpExclusive(TMouseButton, TShiftState, int32_t, int32_t) override {
    note("upX");
    return takeAll;
  }
  void MouseUp(TMouseButton, TShiftState, int32_t, int32_t) override { note("up"); }
  void MouseLeave() override { note("leave"); }
  void VirtualKey(uint32_t VKey, uint32_t, bool KeyDown) override {
    note((KeyDown ? "key " : "keyup ") + std::to_string(VKey));
  }
  bool DoubleClickExclusive() override {
    note("dblX");
    return takeAll;
  }
  bool Enact() override {
    note("enact");
    return takeAll;
  }
  void Cancel() override { note("cancel"); }
  // Gives the test access to a flag of the base class that makes a mode change cancel the tool.
  void setCancelOnModeChange() { fCancelOnModeChange = true; }
  std::string name;
  std::vector<std::string>& log;
  // The one answer to the exclusive calls and to Enact, so a tool takes all of them or none.
  bool takeAll = false;
};

TEST(ViewMouseDispatch, ExclusiveCallsStopAtTheFirstToolAndSharedOnesReachAll) {
  DispatchView f;
  std::vector<std::string> log;
  // a and b take what they are asked, c takes nothing but wants to be cancelled on a mode change,
  // and off is not enabled.
  auto a = std::make_unique<DispatchLogTool>(f.view, "a", log);
  auto b = std::make_unique<DispatchLogTool>(f.view, "b", log);
  auto off = std::make_unique<DispatchLogTool>(f.view, "off", log);
  auto c = std::make_unique<DispatchLogTool>(f.view, "c", log);
  a->takeAll = true;
  b->takeAll = true;
  c->setCancelOnModeChange();
  a->SetEnabled(true);
  b->SetEnabled(true);
  c->SetEnabled(true);
  // Ownership goes to the view below, so a plain pointer is kept to change the tool later.
  DispatchLogTool* pa = a.get();
  DispatchLogTool* pb = b.get();
  f.view->UserInteractions().push_back(std::move(a));
  f.view->UserInteractions().push_back(std::move(b));
  f.view->UserInteractions().push_back(std::move(off));
  f.view->UserInteractions().push_back(std::move(c));
  // A taken press is not the view's: no zoom.
  f.view->SetMouseInteract(dispatchGeneralSet({miZoom, miSelect}));
  // These mode changes can write to the log through c, so it is emptied afterwards.
  f.view->SetMouseInteract(dispatchGeneralSet({miZoom}));
  log.clear();
  f.press(30, 40);
  f.move(35, 45);
  f.release(35, 45);
  // The exclusive call ends at a, which takes it, while the shared call reaches a, b and c in the
  // order they were added.
  const std::vector<std::string> expected{"a:downX 30,40", "a:down", "b:down", "c:down", "a:moveX held", "a:move",
                                          "b:move",        "c:move", "a:upX",  "a:up",   "b:up",         "c:up"};
  EXPECT_EQ(log, expected);
  EXPECT_DOUBLE_EQ(f.view->Zoom(), 100);
  // Keys, leaving, enacting and cancelling; the key also reaches the
  // application after the tools.
  log.clear();
  f.view->OnVirtualKey = [&](TObject*, uint32_t k, uint32_t, bool d) {
    log.push_back("app:" + std::string(d ? "key " : "keyup ") + std::to_string(k));
  };
  f.view->Perform(WM_KEYDOWN, 65, 0);
  f.view->Perform(WM_KEYUP, 65, 0);
  f.view->Perform(CM_MOUSELEAVE, 0, 0);
  // Unlike the exclusive mouse calls, enacting asks b and c even though a has already said yes.
  EXPECT_TRUE(f.view->EnactCurrentTool());
  // Only c writes a cancel entry, as it is the one with the flag set.
  f.view->CancelTools();
  const std::vector<std::string> expected2{"a:key 65",   "b:key 65",   "c:key 65",     "app:key 65", "a:keyup 65",
                                           "b:keyup 65", "c:keyup 65", "app:keyup 65", "a:leave",    "b:leave",
                                           "c:leave",    "a:enact",    "b:enact",      "c:enact",    "c:cancel"};
  EXPECT_EQ(log, expected2);
  // A mode change cancels the tools that ask for it.
  log.clear();
  f.view->SetMouseInteract(dispatchGeneralSet({miScroll}));
  EXPECT_EQ(log, std::vector<std::string>{"c:cancel"});
  // With the first tool letting the press go, the second one takes it; and
  // the double click stops at the first tool that takes it.
  pa->takeAll = false;
  log.clear();
  f.press(10, 10);
  f.release(10, 10);
  // a lets the press go and b takes it, so c is not asked; the shared calls then begin again with
  // a.
  EXPECT_EQ(log[0], "a:downX 10,10");
  EXPECT_EQ(log[1], "b:downX 10,10");
  EXPECT_EQ(log[2], "a:down");
  log.clear();
  f.view->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, clientPointParam(10, 10));
  EXPECT_NE(std::find(log.begin(), log.end(), "a:dblX"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "b:dblX"), log.end());
  EXPECT_EQ(std::find(log.begin(), log.end(), "c:dblX"), log.end());
  (void)pb;
  // The disabled tool was never asked anything.
  for (const std::string& entry : log) EXPECT_NE(entry.rfind("off:", 0), 0u) << entry;
}

TEST(ViewMouseDispatch, DisabledToolsGetNothing) {
  DispatchView f;
  std::vector<std::string> log;
  // SetEnabled is not called, so the tool keeps the state it is created in, which is off.
  f.view->UserInteractions().push_back(std::make_unique<DispatchLogTool>(f.view, "off", log));
  f.view->SetMouseInteract(dispatchGeneralSet({miSelect}));
  f.drag(50, 50, 80, 70);
  f.view->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, clientPointParam(10, 10));
  f.view->Perform(WM_KEYDOWN, 65, 0);
  f.view->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(f.view->EnactCurrentTool());
  f.view->CancelTools();
  f.repaintNow();
  EXPECT_TRUE(log.empty());
}

// ---- keyboard -----------------------------------------------------------------------------

TEST(ViewMouseDispatch, SelectionCursorsFollowTheModifierLocks) {
  DispatchView f;
  f.view->SetMouseInteract(dispatchGeneralSet({miSelect}));
  ASSERT_EQ(f.view->Cursor(), 1785);
  TVXShiftLock lock;
  lock.Include(vxssShift_AddToSel);
  f.view->SetShiftKeyLock(lock);
  // The key message makes the view choose its cursor again, now with the lock counted in.
  f.view->Perform(WM_KEYDOWN, VK_SHIFT, 0);
  EXPECT_EQ(f.view->Cursor(), 1791);
  // The lock holds the plus after the key is released.
  f.view->Perform(WM_KEYUP, VK_SHIFT, 0);
  EXPECT_EQ(f.view->Cursor(), 1791);
  f.view->SetShiftKeyLock(TVXShiftLock());
  f.view->Perform(WM_KEYUP, VK_SHIFT, 0);
  EXPECT_EQ(f.view->Cursor(), 1785);
  TVXShiftLock ctrl;
  ctrl.Include(vxssCtrl_SubFromSel);
  f.view->SetShiftKeyLock(ctrl);
  f.view->Perform(WM_KEYDOWN, VK_CONTROL, 0);
  EXPECT_EQ(f.view->Cursor(), 1792);
  f.view->SetShiftKeyLock(TVXShiftLock());
  f.view->Perform(WM_KEYUP, VK_CONTROL, 0);
  EXPECT_EQ(f.view->Cursor(), 1785);
}

TEST(ViewMouseDispatch, DeleteRemovesSelectedLayersUnlessProtected) {
  DispatchView f;
  // Only the background: consumed, nothing removed.
  EXPECT_EQ(f.view->Perform(WM_KEYDOWN, VK_DELETE, 0), 0);
  EXPECT_EQ(f.view->LayersCount(), 1);
  const int32_t added = f.view->LayersAdd(vxlkShape, 10, 10, 30, 20);
  f.view->SetLayersCurrentEx(added, false, true, true);
  TVXLayerOptions lo = f.view->LayerOptions();
  lo.Include(loProtectBackground);
  f.view->SetLayerOptions(lo);
  // The background is made current, so the delete meets the protected layer: the key is used up
  // but both layers stay.
  f.view->SetLayersCurrentEx(0, false, false, true);
  EXPECT_EQ(f.view->Perform(WM_KEYDOWN, VK_DELETE, 0), 0);
  EXPECT_EQ(f.view->LayersCount(), 2);
  lo.Exclude(loProtectBackground);
  f.view->SetLayerOptions(lo);
  f.view->SetLayersCurrentEx(added, false, true, true);
  f.view->Perform(WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(f.view->LayersCount(), 1);
  // Without keyboard shortcuts the key passes.
  lo.Exclude(loKeyboardShortcuts);
  f.view->SetLayerOptions(lo);
  // The key code coming back, instead of 0, means that the view did not use the key.
  EXPECT_EQ(f.view->Perform(WM_KEYDOWN, VK_DELETE, 0), VK_DELETE);
}

TEST(ViewMouseDispatch, CtrlCommaAndPeriodChangeAShapeBorder) {
  DispatchView f;
  const int32_t added = f.view->LayersAdd(vxlkShape, 10, 10, 30, 20);
  f.view->SetLayersCurrentEx(added, false, true, true);
  TVXLayer* shape = f.view->GetLayer(added);
  shape->SetBorderWidth(1);
  std::vector<int32_t> events;
  f.view->OnLayerNotify = [&](TObject*, int32_t, TVXLayerEvent e) { events.push_back(int32_t(e)); };
  TShiftState ctrl;
  ctrl.Include(ssCtrl);
  // 188 and 190 are the key codes of comma and period. key is set again before each call, so
  // nothing the call does to it carries over.
  uint16_t key = 188;
  f.view->LayersProcessKeyDown(key, ctrl, true, true, true);
  EXPECT_EQ(shape->BorderWidth(), 0);
  key = 188;
  f.view->LayersProcessKeyDown(key, ctrl, true, true, true);
  EXPECT_EQ(shape->BorderWidth(), 0);  // never below 0
  key = 190;
  f.view->LayersProcessKeyDown(key, ctrl, true, true, true);
  EXPECT_EQ(shape->BorderWidth(), 1);
  // The second press left the width at 0 and was still reported, so three presses give three
  // notices.
  EXPECT_EQ(events, (std::vector<int32_t>{vxlEdited, vxlEdited, vxlEdited}));
}

// The shortcut's undo step runs OnSaveUndo first: a handler there that
// frees the view ends the shortcut.
TEST(ViewMouseDispatch, ShortcutEndsWhenItsUndoHandlerFreesTheView) {
  // 188 narrows the border and 190 widens it; both save an undo step first.
  for (const uint16_t shortcut : {uint16_t(188), uint16_t(190)}) {
    DispatchView f;
    const int32_t added = f.view->LayersAdd(vxlkShape, 10, 10, 30, 20);
    f.view->SetLayersCurrentEx(added, false, true, true);
    TVXLayerOptions o = f.view->LayerOptions();
    o.Include(loAutoUndoChangesByUser);
    o.Include(loKeyboardShortcuts);
    f.view->SetLayerOptions(o);
    // The handler runs when an undo step is saved, so automatic undo is switched on for changes by
    // the user.
    f.view->Proc()->SetAutoUndo(true);
    bool fired = false;
    f.view->SetOnSaveUndo([&](TObject*, TVXUndoSource) {
      fired = true;
      f.form.reset();
    });
    TShiftState ctrl;
    ctrl.Include(ssCtrl);
    uint16_t key = shortcut;
    f.view->LayersProcessKeyDown(key, ctrl, true, true, true);
    // Guards against a pass in which no undo step was saved and nothing was freed.
    EXPECT_TRUE(fired);
    EXPECT_EQ(f.form, nullptr);
  }
}

TEST(ViewMouseDispatch, DoubleClickReportsTheLayerUnderThePress) {
  DispatchView f;
  std::vector<std::pair<int32_t, int32_t>> events;
  f.view->OnLayerNotify = [&](TObject*, int32_t l, TVXLayerEvent e) { events.emplace_back(l, int32_t(e)); };
  const int32_t added = f.view->LayersAdd(vxlkShape, 10, 10, 30, 20);
  f.repaintNow();
  const int32_t ox = f.view->OffsetX(), oy = f.view->OffsetY();
  // Adding and painting the layer may have given notices of their own.
  events.clear();
  f.click(ox + 20, oy + 20);
  // (20, 20) lies in the shape's box of 10..40 by 10..30.
  f.view->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, clientPointParam(ox + 20, oy + 20));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), (std::pair<int32_t, int32_t>{added, vxlDblClicked}));
  events.clear();
  // (100, 70) is outside the shape but still on the 120 x 80 background, which is layer 0.
  f.view->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, clientPointParam(ox + 100, oy + 70));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), (std::pair<int32_t, int32_t>{0, vxlDblClicked}));
}

}  // namespace
}  // namespace varnexa
