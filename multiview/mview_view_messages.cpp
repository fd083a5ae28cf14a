// The window messages of the grid's operations: the play timer, the hint
// request, the pointer leaving, the navigation keys the grid asks for, the
// key handlers' closing notification, touch gestures and enabling.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pack_startup.h"
#include "multiview/varnexa_mview.h"
#include "platform/gui/keyboard.h"
#include "platform/gui/pointer_input.h"
#include "platform/gui/window.h"
#include "platform/rtl/rtl_math.h"
#include "platform/widgets/controls.h"
#include "viewer/view_gestures.h"

namespace varnexa {

namespace {

// A value kept inside the 32-bit range, rounded.
int32_t msgRoundClamped(double Value) {
  // NaN and both infinities become 0 instead of a range limit. The test comes first because a NaN
  // would pass through clamp and has no defined conversion to int32_t.
  if (!std::isfinite(Value)) return 0;
  return int32_t(Round(std::clamp(Value, double(INT32_MIN), double(INT32_MAX))));
}

// Value held between Low and High; an upside-down pair holds it at High.
double msgWithin(double Value, double Low, double High) { return std::min(std::max(Value, Low), High); }

}  // namespace

// True means the message is finished with, false leaves it to the caller. A timer with another
// identifier is therefore declined, so that other timers still work.
bool TVXCustomMView::handleViewOpsMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_TIMER:
      if (Message.WParam != kPlayTimerID) return false;
      playNextFrame();
      return true;
    case CM_HINTSHOW: handleHintShow(Message); return true;
    case CM_MOUSELEAVE: {
      // The base handling can run application code that frees the grid. This copy of the shared
      // flag outlives the grid, so it can be tested afterwards without touching a member.
      const std::shared_ptr<bool> alive = fAlive;
      TVXView::WndProc(Message);
      if (*alive) handleMouseLeave();
      return true;
    }
    case CM_WANTSPECIALKEY: {
      TVXView::WndProc(Message);
      // The arrows reach the keyboard navigation instead of moving the focus.
      const auto key = uint16_t(Message.WParam);
      // The four arrow codes are contiguous (left, up, right, down). The result is set after the
      // base call so that it overrides the base's answer for them; other keys keep that answer.
      if (key >= VK_LEFT && key <= VK_DOWN) Message.Result = 1;
      return true;
    }
    case WM_GESTURENOTIFY: {
      const std::shared_ptr<bool> alive = fAlive;
      TVXView::WndProc(Message);
      if (*alive) handleGestureNotify();
      return true;
    }
    case WM_GESTURE: handleGesture(Message); return true;
    default: return false;
  }
}

// ---- hints ------------------------------------------------------------------------------------

void TVXCustomMView::handleHintShow(TMessage& Message) {
  auto* info = reinterpret_cast<THintInfo*>(Message.LParam);
  // Without thumbnail hints, or with a single image displayed, the control's ordinary hint
  // handling applies.
  if (info == nullptr || !fShowThumbnailHint || fDisplayMode == mdSingle) {
    TVXView::WndProc(Message);
    return;
  }
  const std::shared_ptr<bool> alive = fAlive;
  const int32_t idx = DoImageAtPos(info->CursorPos.X, info->CursorPos.Y, true, true);
  if (!*alive) return;
  // Over a thumbnail, its check box or one of its buttons.
  int32_t button = -1;
  TRect area{0, 0, 0, 0};
  const TVXHintSource source = hintSourceAt(info->CursorPos.X, info->CursorPos.Y, idx, button, area);
  std::string text;
  if (source != vxhsControl) {
    GetThumbnailHint(this, source, idx, button, text);
    if (!*alive) return;
  } else {
    text = Hint();
  }
  if (OnGetHint) {
    // A copy is called, so the function stays valid if the handler reassigns OnGetHint or frees
    // the grid.
    const TVXGetHintEvent handler = OnGetHint;
    // The handler receives the text by reference and can replace or empty it. Outside the parts of
    // a cell it gets index -1.
    handler(this, source, source != vxhsControl ? idx : -1, button, text);
    if (!*alive) return;
  }
  info->HintStr = text;
  // The hint stays while the pointer is over the same cell, check box or
  // button: moving to another asks again.
  if (source != vxhsControl) info->CursorRect = area;
  // Result 1 suppresses the hint and 0 shows it, so an empty text brings up no window.
  Message.Result = text.empty() ? 1 : 0;
}

// ---- pointer, keys, enabling ---------------------------------------------------------------------

void TVXCustomMView::handleMouseLeave() {
  const int32_t old = fHoverIndex;
  // Cleared before the repaint is requested, so that the old cell is no longer the hovered one
  // when it is drawn.
  fHoverIndex = -1;
  if (old >= 0) InvalidateImage(old);
}

void TVXCustomMView::KeyDown(uint16_t& Key, TShiftState Shift) {
  const std::shared_ptr<bool> alive = fAlive;
  TVXView::KeyDown(Key, Shift);
  if (!*alive) return;
  // The keys of KeyInteract move the selection (letters come as KeyPress).
  if (Key != 0 && keyboardNavigation(Key, Shift)) {
    if (!*alive) return;
    // Zero tells the caller that navigation used the key. The after-event below still runs in
    // either case.
    Key = 0;
  }
  DoAfterEvent(vxaeKeyDown);
}

void TVXCustomMView::KeyUp(uint16_t& Key, TShiftState Shift) {
  const std::shared_ptr<bool> alive = fAlive;
  TVXView::KeyUp(Key, Shift);
  if (!*alive) return;
  DoAfterEvent(vxaeKeyUp);
}

void TVXCustomMView::EnabledChanged() {
  TVXView::EnabledChanged();
  if (!fDestroying) Invalidate();
}

// ---- touch gestures -------------------------------------------------------------------------------

void TVXCustomMView::handleGestureNotify() {
  TVXMViewerGestures* g = fGestures.get();
  if (g == nullptr || !HandleAllocated() || !(g->Pan()->Enabled() || g->Zoom()->Enabled()) || !VXGesturesAvailable())
    return;
  // A window registered for touch receives raw touch messages instead of gestures, so the
  // registration is dropped before the gestures are configured.
  const HWND wnd = Handle();
  (void)UnregisterTouchWindow(wnd);
  std::vector<GESTURECONFIG> configs;
  if (g->Pan()->Enabled()) {
    GESTURECONFIG c{GID_PAN, GC_PAN | GC_PAN_WITH_INERTIA, GC_PAN_WITH_GUTTER};
    if (g->Pan()->PanWithSingleFingerVertically) c.dwWant |= GC_PAN_WITH_SINGLE_FINGER_VERTICALLY;
    if (g->Pan()->PanWithSingleFingerHorizontally) c.dwWant |= GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY;
    configs.push_back(c);
  }
  // The check at the top requires pan or zoom to be enabled, so the list passed on holds one or
  // two entries.
  if (g->Zoom()->Enabled()) configs.push_back(GESTURECONFIG{GID_ZOOM, GC_ZOOM, 0});
  (void)SetGestureConfig(wnd, 0, uint32_t(configs.size()), configs.data(), sizeof(GESTURECONFIG));
}

void TVXCustomMView::handleGesture(TMessage& Message) {
  // 1 stands for "not taken" and 0 for "taken". The closing of the handle and the default handling
  // below both depend on this value.
  Message.Result = 1;
  auto handle = reinterpret_cast<HGESTUREINFO>(Message.LParam);
  TVXMViewerGestures* g = fGestures.get();
  GESTUREINFO info;
  // GetGestureInfo requires the structure size to be filled in beforehand.
  info.cbSize = sizeof(GESTUREINFO);
  const std::shared_ptr<bool> alive = fAlive;
  if (g != nullptr && (g->Pan()->Enabled() || g->Zoom()->Enabled()) && VXGesturesAvailable() &&
      GetGestureInfo(handle, &info)) {
    // A gesture the grid (or the application) took is closed here; one it
    // left goes on to the default handling.
    struct CloseWhenTaken {
      TMessage& message;
      HGESTUREINFO handle;
      // Refers only to the message and the handle, not to the grid, so it can still run after a
      // handler has freed the grid.
      ~CloseWhenTaken() {
        if (message.Result == 0) (void)CloseGestureInfoHandle(handle);
      }
    } closer{Message, handle};
    try {
      bool handled = false;
      if (OnVarnexaGesture) {
        TVXGestureFlags flags;
        if (info.dwFlags & GF_BEGIN) flags.Include(vxgfBegin);
        if (info.dwFlags & GF_INERTIA) flags.Include(vxgfInertia);
        if (info.dwFlags & GF_END) flags.Include(vxgfEnd);
        // Windows numbers gestures from 1 and the enumeration from 0: GID_PAN, 4, becomes 3.
        // Identifiers outside the known range are held at its ends.
        const auto id = TVXGestureID(std::clamp<uint32_t>(info.dwID, GID_BEGIN, GID_PRESSANDTAP) - 1);
        const uint64_t arg = info.ullArguments;
        const TVXVarnexaGestureEvent handler = OnVarnexaGesture;
        // The 64-bit argument is passed as its low half, the two 16-bit words of its high half,
        // and that half whole. For 0x0002000300000064 these are 100, 3, 2 and 131075.
        handler(this, flags, id, TSmallPoint{info.ptsLocation.x, info.ptsLocation.y},
                int32_t(uint32_t(arg & 0xFFFFFFFFu)), int32_t(uint16_t((arg >> 32) & 0xFFFF)),
                int32_t(uint16_t((arg >> 48) & 0xFFFF)), int32_t(uint32_t(arg >> 32)), handled);
        if (!*alive) return;
      }
      // When the handler has taken the gesture, applyGesture is skipped. Taking a begin also means
      // that no start values are recorded for the updates that follow.
      if (handled || applyGesture(info.dwID, info.dwFlags, info.ptsLocation.x, info.ptsLocation.y,
                                  info.ullArguments)) {
        Message.Result = 0;
      }
      if (!*alive) return;
    } catch (...) {
      // Marked as taken so that the closer releases the handle while the exception passes through.
      Message.Result = 0;
      throw;
    }
    if (Message.Result == 0) return;
  }
  if (*alive) TVXView::WndProc(Message);
}

// Returns true only when it has set the view. A begin just records the starting state and returns
// false, so the message continues to the default handling.
bool TVXCustomMView::applyGesture(uint32_t ID, uint32_t Flags, int32_t X, int32_t Y, uint64_t Arguments) {
  const bool begin = (Flags & GF_BEGIN) != 0;
  const bool inertia = (Flags & GF_INERTIA) != 0;
  const auto arg = uint32_t(Arguments & 0xFFFFFFFFu);
  switch (ID) {
    case GID_ZOOM: {
      if (begin) {
        fGestureStartDistance = int32_t(std::min<uint32_t>(arg, INT32_MAX));
        fGestureStartZoom = fZoom;
        return false;
      }
      TVXGestureZoomOptions* o = fGestures->Zoom();
      // An update without a begin has no distance to scale from.
      if (!o->Enabled() || (inertia && !o->Inertia()) || fGestureStartDistance <= 0) return false;
      // Scaled from the state at the begin, not from the previous update, so rounding does not
      // build up. Starting at distance 200 and zoom 50, a distance of 300 gives 75.
      double z = double(arg) / fGestureStartDistance * fGestureStartZoom;
      // Min and Max bound the zoom before the multiplier is applied; snapping then looks at the
      // product.
      z = msgWithin(z, o->Min, o->Max) * o->Multiplier();
      // With a SnapDelta of 5, a zoom of 96 becomes 100 while 94 stays.
      if (o->SnapValues() && std::fabs(z - 100) <= o->SnapDelta()) z = 100;
      // Written as a negation so that a NaN is rejected along with zero and negative values.
      if (!(z > 0)) return false;
      UserAction user(*this);
      SetZoom(z);
      DoViewChange(1);
      return true;
    }
    case GID_PAN: {
      if (begin) {
        fGestureStartX = X;
        fGestureStartY = Y;
        fGestureStartViewX = fViewX;
        fGestureStartViewY = fViewY;
        return false;
      }
      TVXGesturePanOptions* o = fGestures->Pan();
      if (!o->Enabled() || (inertia && !o->Inertia())) return false;
      const TRect& box = o->BoundingBox;
      // The view moves against the finger: from 300 to 250 with a starting view of 100 gives 150.
      // Working in double keeps the sum from overflowing 32 bits.
      const double vx = double(fGestureStartX) - X + fGestureStartViewX;
      const double vy = double(fGestureStartY) - Y + fGestureStartViewY;
      UserAction user(*this);
      SetViewXY(msgRoundClamped(msgWithin(vx, box.Left, box.Right) * o->Multiplier()),
                msgRoundClamped(msgWithin(vy, box.Top, box.Bottom) * o->Multiplier()));
      DoViewChange(0);
      return true;
    }
    default: return false;
  }
}

}  // namespace varnexa
