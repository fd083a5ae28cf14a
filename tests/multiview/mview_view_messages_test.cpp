// The window messages of the grid's operations: hints, the pointer leaving,
// the navigation keys and the key handlers, enabling, touch gestures and
// dragging the selection.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/pack_startup.h"
#include "multiview/vxmview.h"
#include "platform/gui/keyboard.h"
#include "platform/gui/pointer_input.h"
#include "platform/gui/window.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/std_controls.h"
#include "tests/multiview/mview_view_ops_fixture.h"
#include "tests/support/event_loop.h"

namespace varnexa {
namespace {

using testing::OpsOnForm;

// Asks the grid for its hint at a client point as the platform does; the
// hint shown, or "<none>".
std::string hintAt(OpsOnForm& f, int32_t X, int32_t Y, TRect* CursorRect = nullptr) {
  THintInfo info;
  info.HintControl = f.view;
  info.CursorPos = TPoint{X, Y};
  info.HintStr = f.view->Hint();
  const LRESULT refused = f.send(CM_HINTSHOW, 0, LPARAM(&info));
  if (CursorRect) *CursorRect = info.CursorRect;
  return refused != 0 ? std::string("<none>") : info.HintStr;
}

TEST(MViewMessages, HintsNameTheThumbnailUnderThePointer) {
  OpsOnForm f(500, 300, 3);
  f.view->SetImageFileName(1, "/pictures/two.png");
  f.view->SetHint("the grid");
  f.view->SetShowThumbnailHint(true);
  EXPECT_TRUE(f.view->ShowHint());
  const int32_t x = f.view->ImageX(1) + 5, y = f.view->ImageY(1) + 5;
  TRect cursor;
  const std::string full = f.view->GetThumbnailHintText(1);
  EXPECT_NE(full.find("two.png"), std::string::npos);
  EXPECT_EQ(hintAt(f, x, y, &cursor), full);
  // The hint holds while the pointer stays over that cell.
  EXPECT_EQ(cursor.Left, f.view->ImageX(1));
  EXPECT_EQ(cursor.Width(), f.view->ThumbSizeInfo(itsCell).X);
  // No file name: no hint over the thumbnail; beside the cells the control's.
  EXPECT_EQ(hintAt(f, f.view->ImageX(0) + 5, y), "<none>");
  EXPECT_EQ(hintAt(f, 2, 290), "the grid");

  std::vector<TVXHintSource> sources;
  std::vector<int32_t> indexes;
  f.view->OnGetHint = [&](TObject*, TVXHintSource Source, int32_t Idx, int32_t, std::string& Text) {
    sources.push_back(Source);
    indexes.push_back(Idx);
    Text = "[" + Text + "]";
  };
  EXPECT_EQ(hintAt(f, x, y), "[" + full + "]");
  EXPECT_EQ(hintAt(f, 2, 290), "[the grid]");
  EXPECT_EQ(sources, (std::vector<TVXHintSource>{vxhsThumbnail, vxhsControl}));
  EXPECT_EQ(indexes, (std::vector<int32_t>{1, -1}));

  // Changing the display mode clears the control's hint; single display
  // shows the control's own hint only.
  f.view->SetDisplayMode(mdSingle);
  EXPECT_EQ(f.view->Hint(), "");
  f.view->SetHint("single");
  sources.clear();
  EXPECT_EQ(hintAt(f, x, y), "single");
  EXPECT_TRUE(sources.empty());
  f.view->SetDisplayMode(mdGrid);
  f.view->SetShowThumbnailHint(false);
  f.view->SetHint("plain");
  EXPECT_EQ(hintAt(f, x, y), "plain");
}

TEST(MViewMessages, PointerLeavingKeysAndEnabling) {
  OpsOnForm f(300, 200, 4);
  f.view->setHoverIndex(2);
  int32_t left = 0;
  f.view->OnMouseLeave = [&](TObject*) { ++left; };
  f.send(WM_MOUSELEAVE);
  EXPECT_EQ(f.view->hoverIndex(), -1);
  EXPECT_EQ(left, 1);

  // The arrows are asked for; Tab is left to the form.
  EXPECT_NE(f.send(CM_WANTSPECIALKEY, VK_LEFT), 0);
  EXPECT_NE(f.send(CM_WANTSPECIALKEY, VK_DOWN), 0);
  EXPECT_EQ(f.send(CM_WANTSPECIALKEY, VK_TAB), 0);

  std::vector<TVXAfterEvent> events;
  std::vector<uint16_t> keys;
  f.view->OnAfterEvent = [&](TObject*, TVXAfterEvent Event) { events.push_back(Event); };
  f.view->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) { keys.push_back(Key); };
  f.send(WM_KEYDOWN, VK_RIGHT);
  f.send(WM_KEYUP, VK_RIGHT);
  EXPECT_EQ(keys, (std::vector<uint16_t>{uint16_t(VK_RIGHT)}));
  EXPECT_EQ(events, (std::vector<TVXAfterEvent>{vxaeKeyDown, vxaeKeyUp}));

  // Disabling repaints.
  f.form->Show();
  testing::processPending();
  events.clear();
  f.view->SetEnabled(false);
  EXPECT_TRUE(testing::processEventsUntil([&] { return !events.empty(); }));
  EXPECT_EQ(events.front(), vxaePaint);
}

struct OpsGestureBinding {
  OpsGestureBinding() { VXBindGestureFunctions(); }
  ~OpsGestureBinding() { VXUnbindGestureFunctions(); }
};

// One gesture message as the platform sends it; true when the grid closed
// the information handle itself (it took the gesture).
bool sendGesture(OpsOnForm& f, uint32_t Id, uint32_t Flags, int32_t X, int32_t Y, uint64_t Arguments) {
  GESTUREINFO info;
  info.dwID = Id;
  info.dwFlags = Flags;
  info.ptsLocation.x = int16_t(X);
  info.ptsLocation.y = int16_t(Y);
  info.ullArguments = Arguments;
  const HGESTUREINFO h = detail::openGestureInfo(info);
  (void)f.send(WM_GESTURE, Id, LPARAM(h));
  return !CloseGestureInfoHandle(h);
}

TEST(MViewMessages, GesturesPanAndZoomAsTheirOptionsAllow) {
  OpsGestureBinding binding;
  OpsOnForm f(300, 200, 60);
  f.view->SetViewXY(0, 100);
  // Switched off: nothing moves and the gesture goes on.
  EXPECT_FALSE(sendGesture(f, GID_PAN, GF_BEGIN, 100, 100, 0));
  EXPECT_FALSE(sendGesture(f, GID_PAN, 0, 100, 60, 0));
  EXPECT_EQ(f.view->ViewY(), 100);

  f.view->Gestures()->Pan()->SetEnabled(true);
  EXPECT_FALSE(sendGesture(f, GID_PAN, GF_BEGIN, 100, 100, 0));
  EXPECT_TRUE(sendGesture(f, GID_PAN, 0, 100, 60, 0));
  EXPECT_EQ(f.view->ViewY(), 140);
  // The bounding box holds the view.
  f.view->Gestures()->Pan()->BoundingBox = TRect{0, 0, 0, 150};
  EXPECT_TRUE(sendGesture(f, GID_PAN, 0, 100, 20, 0));
  EXPECT_EQ(f.view->ViewY(), 150);

  // Zoom: the distance between the fingers scales the zoom from its start.
  f.view->Gestures()->Zoom()->SetEnabled(true);
  f.view->Gestures()->Zoom()->SetSnapValues(false);
  EXPECT_FALSE(sendGesture(f, GID_ZOOM, GF_BEGIN, 150, 100, 100));
  EXPECT_TRUE(sendGesture(f, GID_ZOOM, 0, 150, 100, 150));
  EXPECT_DOUBLE_EQ(f.view->Zoom(), 150);
  f.view->Gestures()->Zoom()->Max = 120;
  EXPECT_TRUE(sendGesture(f, GID_ZOOM, 0, 150, 100, 300));
  EXPECT_DOUBLE_EQ(f.view->Zoom(), 120);

  // The application sees every gesture first and may take it over.
  std::vector<TVXGestureID> seen;
  int32_t value = 0;
  f.view->OnVarnexaGesture = [&](TObject*, TVXGestureFlags, TVXGestureID ID, TSmallPoint, int32_t Value, int32_t,
                                 int32_t, int32_t, bool& Handled) {
    seen.push_back(ID);
    value = Value;
    Handled = true;
  };
  const int32_t before = f.view->ViewY();
  EXPECT_TRUE(sendGesture(f, GID_PAN, GF_BEGIN, 100, 100, 0));
  EXPECT_TRUE(sendGesture(f, GID_PAN, 0, 100, 50, 0));
  EXPECT_TRUE(sendGesture(f, GID_ZOOM, 0, 100, 50, 77));
  EXPECT_EQ(f.view->ViewY(), before);
  EXPECT_EQ(seen, (std::vector<TVXGestureID>{vxgiPan, vxgiPan, vxgiZoom}));
  EXPECT_EQ(value, 77);
}

TEST(MViewMessages, DraggingTheSelection) {
  OpsOnForm f(300, 200, 4);
  int32_t started = 0, ended = 0;
  TObject* endTarget = reinterpret_cast<TObject*>(1);
  f.view->OnStartDrag = [&](TObject*) { ++started; };
  f.view->OnEndDrag = [&](TObject*, TObject* Target, int32_t, int32_t) {
    ++ended;
    endTarget = Target;
  };
  // Nothing selected: nothing to drag.
  f.view->SetSelectedImage(-1);
  f.view->VXBeginDrag(true);
  EXPECT_FALSE(f.view->Dragging());
  f.view->SetSelectedImage(1);
  f.view->VXBeginDrag(true);
  EXPECT_TRUE(f.view->Dragging());
  EXPECT_EQ(started, 1);
  f.view->VXEndDrag();
  EXPECT_FALSE(f.view->Dragging());
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(endTarget, nullptr);

  // With a threshold the drag waits for the pointer to move that far.
  TPoint cursor{0, 0};
  ASSERT_TRUE(GetCursorPos(cursor));
  const TPoint at = f.view->ScreenToClient(cursor);
  f.view->VXBeginDrag(false, 8);
  f.send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(uint32_t(at.X + 3), uint32_t(at.Y)));
  EXPECT_FALSE(f.view->Dragging());
  f.send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(uint32_t(at.X + 9), uint32_t(at.Y)));
  EXPECT_TRUE(f.view->Dragging());
  EXPECT_EQ(started, 2);
  // Released over nothing that takes it: the end has no target.
  f.send(WM_LBUTTONUP, 0, MAKELPARAM(uint32_t(at.X + 9), uint32_t(at.Y)));
  EXPECT_FALSE(f.view->Dragging());
  EXPECT_EQ(ended, 2);
  EXPECT_EQ(endTarget, nullptr);
}

}  // namespace
}  // namespace varnexa
