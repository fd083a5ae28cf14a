#pragma once
// Private to platform/widgets: small pieces the controls' sources share. The
// scopes around a control's paint on its own canvas give the canvas back in
// every case, a paint that throws included.

#include <QtCore/Qt>

#include <cstdint>

#include "platform/gui/canvas.h"
#include "platform/gui/window.h"
#include "platform/widgets/controls.h"

namespace varnexa::detail {

// The in-program drag (control_drag.cpp) follows its source's pointer
// messages (client coordinates) and forgets a control that goes away.
void dragPointerMoved(TControl* Control, int32_t X, int32_t Y);
void dragButtonReleased(TControl* Control, int32_t X, int32_t Y);
void dragControlGone(TControl* Control) noexcept;

// Watches a control across a call that may free it (a handler of the
// control's own message): the control's destructor marks every watch of it
// on this thread. The watches form a stack on the callers' frames.
class ControlDestroyWatch {
public:
  explicit ControlDestroyWatch(const TControl* Control) noexcept : control(Control), next(top()) { top() = this; }
  ~ControlDestroyWatch() { top() = next; }
  ControlDestroyWatch(const ControlDestroyWatch&) = delete;
  ControlDestroyWatch& operator=(const ControlDestroyWatch&) = delete;
  // Called by the destructor of every control.
  static void controlGone(const TControl* Control) noexcept {
    for (ControlDestroyWatch* w = top(); w != nullptr; w = w->next)
      if (w->control == Control) w->gone = true;
  }
  const TControl* const control;
  bool gone = false;

private:
  static ControlDestroyWatch*& top() noexcept {
    thread_local ControlDestroyWatch* first = nullptr;
    return first;
  }
  ControlDestroyWatch* const next;
};

// The MK_ flags of the mouse buttons held and the Shift and Ctrl keys, as
// mouse messages and drop targets receive them.
inline uint32_t mouseKeyFlags(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Modifiers) {
  uint32_t keys = 0;
  if (Buttons & Qt::LeftButton) keys |= MK_LBUTTON;
  if (Buttons & Qt::RightButton) keys |= MK_RBUTTON;
  if (Buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
  if (Modifiers & Qt::ShiftModifier) keys |= MK_SHIFT;
  if (Modifiers & Qt::ControlModifier) keys |= MK_CONTROL;
  return keys;
}

// Holds the canvas's drawing lock for the scope's life.
class CanvasLockScope {
public:
  explicit CanvasLockScope(TCanvas& Canvas) : fCanvas(Canvas) { fCanvas.Lock(); }
  ~CanvasLockScope() { fCanvas.Unlock(); }
  CanvasLockScope(const CanvasLockScope&) = delete;
  CanvasLockScope& operator=(const CanvasLockScope&) = delete;

private:
  TCanvas& fCanvas;
};

// The canvas draws on DC with the control's font and colour for the scope's
// life, and lets DC go at its end.
class CanvasOnContextScope {
public:
  CanvasOnContextScope(TCanvas& Canvas, HDC DC, const TControl& Control) : fCanvas(Canvas) {
    fCanvas.SetHandle(DC);
    fCanvas.SetFont(Control.Font());
    fCanvas.Brush()->SetColor(Control.Color());
  }
  ~CanvasOnContextScope() { fCanvas.SetHandle(nullptr); }
  CanvasOnContextScope(const CanvasOnContextScope&) = delete;
  CanvasOnContextScope& operator=(const CanvasOnContextScope&) = delete;

private:
  TCanvas& fCanvas;
};

}  // namespace varnexa::detail
