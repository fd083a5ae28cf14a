// The timed run of the transition engine on its owner: the 20 ms timer, the
// frames drawn onto the owner's window, the paint lock and the events.

#include <algorithm>
#include <cmath>

#include "foundation/definitions.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/gui/graphics.h"
#include "platform/gui/gui_timers_p.h"
#include "platform/gui/window.h"
#include "platform/rtl/threads.h"
#include "procfront/transition_engine.h"
#include "procfront/transition_owner.h"
#include "procfront/transition_p.h"

namespace varnexa {

namespace {

constexpr uint32_t kTransitionTimerInterval = 20;
constexpr double kTransitionEuler = 2.718281828459045;

// The picture brought to the frame size at 24 bits (kept when it is so).
void fitPictureToFrame(TBitmap& Picture, int32_t Width, int32_t Height) {
  if (Picture.PixelFormat() != pf24bit) Picture.SetPixelFormat(pf24bit);
  if (Picture.Width() != Width || Picture.Height() != Height) Picture.SetSize(Width, Height);
}

}  // namespace

int32_t detail::transitionTimingStep(TVXTransitionTiming Timing, uint32_t Elapsed, int32_t Duration) {
  const double ratio = double(Elapsed) / double(std::max(Duration, 1));
  double step = 0.0;
  switch (Timing) {
    case vxttExponential: step = std::exp(5.0 * ratio - kTransitionEuler) / 10.0 * 1024.0; break;
    // ln(0) has no value: the start is step 0.
    case vxttLogarithmic: step = Elapsed == 0 ? 0.0 : (std::log(10.0 * ratio) + kTransitionEuler) / 5.0 * 1024.0; break;
    default: step = ratio * 1024.0; break;
  }
  if (!(step > 0.0)) return 0;
  return step >= 1024.0 ? 1024 : static_cast<int32_t>(std::trunc(step));
}

void TVXTransitionEffects::setTimerEnabled(bool Value) {
  if (!Value) {
    detail::stopGuiTimer(fTimer);
    fTimer = 0;
    return;
  }
  if (fTimer != 0) return;
  const std::weak_ptr<int> alive = fAlive;
  fTimer = detail::startGuiTimer(kTransitionTimerInterval, [this, alive] {
    if (!alive.expired()) timerTick();
  });
}

void TVXTransitionEffects::Run(bool UpdateOnStop) {
  if (fTransition == vxttNone) return;
  // Refused before anything is locked: every frame of it would raise.
  if (fTransition > vxttPanZoom) throw EVXException("Unknown Transition!");
  // Frames go to the owner's window: without an owner there is none.
  if (fOwnerServices == nullptr) return;
  // A run in progress gives its paint lock back; its timer goes on for this
  // one.
  if (fPaintLocked) {
    fPaintLocked = false;
    fOwnerServices->transitionUnlockPaint();
  }
  fUpdateOnStop = UpdateOnStop;
  fRunning = true;
  fStep = 0;
  fFirstStep = true;
  fAccum1 = 0;
  if ((fWidth < 2 && fHeight < 2) || fSourceShot->Height() != fHeight) {
    fRunning = false;
    setTimerEnabled(false);
    return;
  }
  // The caller fills SourceShot and TargetShot; the effects read whole
  // frame rows of all three pictures, so none may be of another size.
  for (TBitmap* picture : {fSourceShot.get(), fTargetShot.get(), fCurrentView.get()})
    fitPictureToFrame(*picture, fWidth, fHeight);
  fRandomSeed = detail::transitionRandomSeed(fWidth, fHeight);
  fRandomOrderReady = false;
  fOwnerServices->transitionLockPaint();
  fPaintLocked = true;
  fStartTick = GetTickCount();
  setTimerEnabled(true);
  // No timer (no event loop on this thread): the run cannot go on.
  if (fTimer == 0) Stop();
}

void TVXTransitionEffects::Stop() {
  // Any run in progress ends, whatever Transition was set to meanwhile: a
  // run left going would keep its timer and the owner's paint lock.
  if (!fRunning) return;
  setTimerEnabled(false);
  fRunning = false;
  for (TBitmap* picture : {fCurrentView.get(), fSourceShot.get(), fTargetShot.get()}) picture->SetSize(1, 1);
  // Only a timed run has a lock to give back and an end to tell of.
  if (!fPaintLocked || fOwnerServices == nullptr) return;
  fPaintLocked = false;
  fOwnerServices->transitionUnlockPaint();
  const std::weak_ptr<int> alive = fAlive;
  if (fUpdateOnStop) fOwnerServices->transitionUpdate();
  if (alive.expired()) return;
  // A copy: the handler may free the engine, and with it the event.
  if (const TNotifyEvent handler = OnTransitionStop) handler(fOwner);
}

void TVXTransitionEffects::showOnOwner(TBitmap& Picture) {
  if (fOwnerServices == nullptr) return;
  HWND window = fOwnerServices->transitionWindow();
  if (window == nullptr || !IsWindow(window)) return;
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  BitBlt(dc, 0, 0, fWidth, fHeight, Picture.Canvas()->Handle(), 0, 0, SRCCOPY);
  ReleaseDC(window, dc);
  // The window shows its buffer when it paints; the owner's own painting is
  // locked, so the frame stays as drawn.
  InvalidateRect(window, nullptr, false);
}

void TVXTransitionEffects::timerTick() {
  if (!fRunning) return;
  const std::weak_ptr<int> alive = fAlive;
  // A handler may free the engine or stop the run: after each one the tick
  // goes on only while both live.
  const auto goesOn = [&] { return !alive.expired() && fRunning; };
  if (const TVXTransitionStepEvent handler = OnTransitionStep) {
    handler(fOwner, fStep);
    if (!goesOn()) return;
  }
  drawFrame();
  showOnOwner(*fCurrentView);
  if (const TVXOnTransitionPaint handler = OnTransitionPaint) {
    handler(fOwner, fCurrentView.get(), this, fStep);
    if (!goesOn()) return;
  }
  // Unsigned: right across the wrap of the tick counter.
  const uint32_t elapsed = GetTickCount() - fStartTick;
  if (elapsed >= uint32_t(std::max(fDuration, 0))) {
    // The pan-zoom leaves its last frame: the view has moved to the end
    // rectangle already.
    if (fUpdateOnStop && fTransition != vxttPanZoom) {
      showOnOwner(*fTargetShot);
      if (const TVXOnTransitionPaint handler = OnTransitionPaint) {
        handler(fOwner, fTargetShot.get(), this, 1024);
        if (!goesOn()) return;
      }
    }
    Stop();
    return;
  }
  fStep = detail::transitionTimingStep(fTiming, elapsed, fDuration);
  fFirstStep = false;
}

}  // namespace varnexa
