// The process's caret: its state, and repaints of the owner where it was
// and where it is.

#include "platform/widgets/caret.h"

#include <algorithm>

#include "platform/gui/window.h"
#include "platform/widgets/caret_p.h"

namespace varnexa {

namespace {

// Keeps one caret record for the whole process and reaches the screen only by invalidating the
// caret's rectangle in its owner window. The painting code then asks shownCaretRect whether a
// caret is to be drawn there, and where. The public calls go through caretOwnerIsLive, so a caret
// whose window has died counts as gone. A new caret starts with a hide count of 1, so it appears
// after the first ShowCaret.
struct CaretState {
  HWND owner = nullptr;
  int32_t width = 1;
  int32_t height = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t hideCount = 1;  // shown at 0
};

CaretState& caretState() {
  static CaretState state;
  return state;
}

TRect caretRectOfState(const CaretState& s) { return TRect{s.x, s.y, s.x + s.width, s.y + s.height}; }

void repaintCaretArea() {
  const CaretState& s = caretState();
  if (!s.owner || !IsWindow(s.owner)) return;
  const TRect r = caretRectOfState(s);
  InvalidateRect(s.owner, &r, false);
}

// Resets the whole record when the owner window no longer exists, so a later call finds no stale
// owner, position or hide count.
bool caretOwnerIsLive() {
  CaretState& s = caretState();
  if (s.owner && !IsWindow(s.owner)) s = CaretState{};
  return s.owner != nullptr;
}

}  // namespace

bool CreateCaret(HWND Wnd, void* Bitmap, int32_t Width, int32_t Height) {
  if (!Wnd || !IsWindow(Wnd) || Bitmap) return false;
  if (caretOwnerIsLive()) DestroyCaret();
  CaretState& s = caretState();
  s = CaretState{};
  s.owner = Wnd;
  s.width = std::max(Width, 1);
  s.height = std::max(Height, 0);
  return true;
}

bool DestroyCaret() {
  if (!caretOwnerIsLive()) return false;
  // The repaint reads owner and rectangle from the record, so it must come before the reset.
  if (caretState().hideCount == 0) repaintCaretArea();
  caretState() = CaretState{};
  return true;
}

bool SetCaretPos(int32_t X, int32_t Y) {
  if (!caretOwnerIsLive()) return false;
  CaretState& s = caretState();
  if (s.x == X && s.y == Y) return true;
  // Invalidates the old place before x and y change; the second call below covers the new one.
  if (s.hideCount == 0) repaintCaretArea();
  s.x = X;
  s.y = Y;
  if (s.hideCount == 0) repaintCaretArea();
  return true;
}

HWND CaretWindow() { return caretOwnerIsLive() ? caretState().owner : nullptr; }

int32_t CaretHeight() { return caretOwnerIsLive() ? caretState().height : 0; }

bool GetCaretPos(TPoint& Point) {
  if (!caretOwnerIsLive()) return false;
  Point = TPoint{caretState().x, caretState().y};
  return true;
}

bool ShowCaret(HWND Wnd) {
  if (!caretOwnerIsLive()) return false;
  CaretState& s = caretState();
  if (Wnd && Wnd != s.owner) return false;
  // Extra shows are not saved up: after two shows in a row, one hide still hides the caret.
  if (s.hideCount == 0) return true;
  if (--s.hideCount == 0) repaintCaretArea();
  return true;
}

bool HideCaret(HWND Wnd) {
  if (!caretOwnerIsLive()) return false;
  CaretState& s = caretState();
  if (Wnd && Wnd != s.owner) return false;
  if (s.hideCount++ == 0) repaintCaretArea();
  return true;
}

namespace detail {

bool shownCaretRect(HWND Wnd, TRect& Rect) {
  const CaretState& s = caretState();
  if (!Wnd || s.owner != Wnd || s.hideCount != 0 || s.height <= 0) return false;
  Rect = caretRectOfState(s);
  return true;
}

}  // namespace detail

}  // namespace varnexa
