#pragma once
// What a timed transition needs of the control it is drawn on. The viewers
// (TVXView and its descendants) implement it; the transition engine lies
// below them and sees its owner only through this.

#include "platform/gui/handles.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TBitmap;

class VARNEXA_API TransitionOwner {
public:
  virtual ~TransitionOwner();

  // The window the frames go to; nullptr while the control has none.
  virtual HWND transitionWindow() = 0;
  // Takes one lock on the control's own painting (LockPaint).
  virtual void transitionLockPaint() = 0;
  // Releases one lock without repainting (NPUnlockPaint).
  virtual void transitionUnlockPaint() = 0;
  // Repaints the control with what it shows now (Update).
  virtual void transitionUpdate() = 0;
  // Paints the control's own background over the whole of Picture; false
  // when the control has no background of its own to paint, so that the
  // engine fills with its Background colour instead.
  virtual bool transitionBackground(TBitmap& Picture);
};

}  // namespace varnexa
