// The rotate tool: drags and arrow keys set an angle and a vertical flip,
// and the image is rendered from the kept unrotated copy through the view's
// processing component.

#include "viewer/rotate_tool.h"

#include <cmath>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "layers/layer.h"
#include "platform/gui/keyboard.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_math.h"
#include "platform/widgets/timers.h"
#include "procfront/proc_component.h"
#include "procfront/undo.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// Delay of the preview while dragging, in milliseconds.
constexpr uint32_t kRotateToolUpdateDelay = 10;
// Operation codes of the undo steps, as the processing component records
// its own rotations.
constexpr int32_t kRotateToolUndoOpRotate = 84;
constexpr int32_t kRotateToolUndoOpRotateAndCrop = 85;
// The accumulated drag angle is folded back by whole turns beyond this, so
// rounding stays exact; no reachable snap changes by it.
constexpr double kRotateToolRawFold = 1e9;

// Into -180 .. 180: 360 taken off while above 180, added while below -180.
int32_t rotateToolNormalized(int64_t Value) {
  int64_t v = Value % 360;
  if (v > 180) v -= 360;
  if (v < -180) v += 360;
  return static_cast<int32_t>(v);
}

// The drag angle rounded, snapped to Step degrees when Step is above 1, and
// normalised.
int32_t rotateToolSnapped(double Raw, int32_t Step) {
  int64_t r = Round(Raw);
  if (Step > 1) r = Round(double(r) / Step) * Step;
  return rotateToolNormalized(r);
}

// Puts the processing component's auto-undo, the view's paint lock and the
// tool's own-change mark back on every path, unless the view went away in
// a handler.
class RotateToolRenderScope {
public:
  RotateToolRenderScope(TVarnexaView& View, bool& OwnChanges)
      : fView(View), fOwnChanges(OwnChanges), fAlive(View.AliveToken()), fAutoUndo(View.Proc()->AutoUndo()) {
    View.Proc()->SetAutoUndo(false);
    View.LockPaint();
    OwnChanges = true;
  }
  ~RotateToolRenderScope() {
    if (!*fAlive) return;
    fView.Proc()->SetAutoUndo(fAutoUndo);
    // Unlocking repaints, and the view's handlers may free it there.
    fView.UnlockPaint();
    if (*fAlive) fOwnChanges = false;
  }
  RotateToolRenderScope(const RotateToolRenderScope&) = delete;
  RotateToolRenderScope& operator=(const RotateToolRenderScope&) = delete;

  bool AutoUndoWasOn() const noexcept { return fAutoUndo; }
  bool Alive() const noexcept { return *fAlive; }

private:
  TVarnexaView& fView;
  bool& fOwnChanges;
  std::shared_ptr<bool> fAlive;
  bool fAutoUndo;
};

}  // namespace

TVXRotateToolInteraction::TVXRotateToolInteraction(TVarnexaView* Owner) : TVXUserInteraction(Owner) {}

TVXRotateToolInteraction::~TVXRotateToolInteraction() = default;

void TVXRotateToolInteraction::SetEnabled(bool Value) {
  if (Value == Enabled()) return;
  TVXUserInteraction::SetEnabled(Value);
  Reset();
  if (!Value) RestoreToolCursor();
}

void TVXRotateToolInteraction::stopUpdateTimer() {
  if (fUpdateTimer) fUpdateTimer->SetEnabled(false);
}

void TVXRotateToolInteraction::startUpdateTimer() {
  if (!fUpdateTimer) {
    fUpdateTimer = std::make_unique<TTimer>(nullptr);
    fUpdateTimer->SetEnabled(false);
    fUpdateTimer->SetInterval(kRotateToolUpdateDelay);
    fUpdateTimer->OnTimer = [this](TObject*) { ApplyRotation(true); };
  }
  // Disabling first restarts the count.
  fUpdateTimer->SetEnabled(false);
  fUpdateTimer->SetEnabled(true);
}

bool TVXRotateToolInteraction::copyOfOtherImage() {
  TVarnexaView* view = Owner();
  if (!fOriginalBitmap || view == nullptr) return false;
  return view->Proc()->AttachedVXBitmap() != fOriginalSource || view->LayersCurrent() != fOriginalLayer;
}

void TVXRotateToolInteraction::followCurrentImage() {
  if (copyOfOtherImage()) Reset();
}

void TVXRotateToolInteraction::ApplyRotation(bool Preview) {
  stopUpdateTimer();
  TVarnexaView* view = Owner();
  if (view == nullptr) return;
  TVarnexaProc* proc = view->Proc();
  RotateToolRenderScope scope(*view, fOwnChanges);
  TVXBitmap* image = proc->AttachedVXBitmap();
  if (image == nullptr) return;
  // The copy of another layer's image would overwrite this one: the current
  // image is taken as the unrotated one instead.
  if (copyOfOtherImage()) fOriginalBitmap.reset();
  if (!fOriginalBitmap) {
    auto copy = std::make_unique<TVXBitmap>();
    copy->Assign(image);
    if (scope.AutoUndoWasOn() && view->LayerOptions().Contains(loAutoUndoChangesByUser)) {
      if (fAutoCrop)
        proc->SaveUndo(VXGetMsgWord(VXMsg_ROTATEANDCROP), vxuImage, true, kRotateToolUndoOpRotateAndCrop);
      else
        proc->SaveUndo(VXGetMsgWord(VXMSG_ROTATE), vxuImage, true, kRotateToolUndoOpRotate);
      if (!scope.Alive()) return;
    }
    fOriginalBitmap = std::move(copy);
    fOriginalSource = image;
    fOriginalLayer = view->LayersCurrent();
  } else {
    image->Assign(fOriginalBitmap.get());
  }
  double angle = fCurrentRotation;
  if (fFlipped) {
    proc->Flip(fdVertical);
    if (!scope.Alive()) return;
    angle = 360 - fCurrentRotation;
  }
  const TVXAntialiasMode antialias = (Preview && !fUseAntialiasOnPreview) ? vxrNone : fAntialiasMode;
  const int32_t width = image->Width(), height = image->Height();
  if (fAutoCrop)
    proc->RotateAndCrop(angle, antialias, width > 0 ? double(height) / width : 1.0, fCropAlgorithm);
  else
    proc->Rotate(angle, antialias, fBackgroundColor);
}

void TVXRotateToolInteraction::SetRotation(int32_t Value) {
  followCurrentImage();
  const int32_t v = rotateToolNormalized(Value);
  if (v == fCurrentRotation) return;
  fCurrentRotationRaw = v;
  fCurrentRotation = v;
  ApplyRotation(false);
}

void TVXRotateToolInteraction::SetFlipped(bool Value) {
  followCurrentImage();
  if (Value == fFlipped) return;
  fFlipped = Value;
  ApplyRotation(false);
}

bool TVXRotateToolInteraction::MouseDownExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  (void)Shift;
  TVarnexaView* view = Owner();
  if (Button != mbLeft || view == nullptr) return false;
  TVXLayer* layer = view->CurrentLayer();
  if (layer == nullptr || layer->Kind() != vxlkImage) throw EVXException("Rotate only supported for image layers");
  followCurrentImage();
  fMouseDownPos = TPoint{X, Y};
  fHaveRotated = false;
  fDragging = true;
  DoInteractionNotify(vxiRotateStart, 0);
  return true;
}

bool TVXRotateToolInteraction::MouseMoveExclusive(TShiftState Shift, int32_t X, int32_t Y, bool Captured) {
  TVarnexaView* view = Owner();
  if (view == nullptr) return false;
  // "ROT4", "ROT1", "ROT2", "ROT3" of the viewer's cursors, by the quadrant
  // of the mouse around the image's centre.
  if (TVXBitmap* image = view->Proc()->AttachedVXBitmap()) {
    const int32_t bx = view->XScr2Bmp(X, true), by = view->YScr2Bmp(Y, true);
    const bool left = 2 * int64_t(bx) < image->Width(), above = 2 * int64_t(by) < image->Height();
    SetToolCursor(left ? (above ? 1814 : 1811) : (above ? 1812 : 1813));
  }
  if (!Captured || !fDragging) return false;
  if (fMouseRotateStep >= 1) {
    double dx = (double(X) - fMouseDownPos.X) * fMouseSensitivity;
    double dy = (double(Y) - fMouseDownPos.Y) * fMouseSensitivity;
    if (2 * int64_t(X) > view->ClientWidth()) dy = -dy;
    if (2 * int64_t(Y) < view->ClientHeight()) dx = -dx;
    double raw = fCurrentRotationRaw + dx + dy;
    // An absurd sensitivity leaves the angle as it is.
    if (std::isfinite(raw)) {
      if (std::abs(raw) > kRotateToolRawFold) raw = std::fmod(raw, 360.0);
      fCurrentRotationRaw = raw;
      const bool snap = Shift.Contains(ssShift) || view->ShiftKeyLock().Contains(vxssShift_RotateLock);
      const int32_t step = (snap && fMouseRotateShiftStep >= 2) ? fMouseRotateShiftStep : fMouseRotateStep;
      const int32_t rotation = rotateToolSnapped(raw, step);
      view->SetInteractionHint(std::to_string(rotation) + "\u00B0", X, Y, "0000\u00B0", false);
      if (rotation != fCurrentRotation) {
        fCurrentRotation = rotation;
        fHaveRotated = true;
        startUpdateTimer();
        view->Invalidate();
        fMouseDownPos = TPoint{X, Y};
        // The handler may free the view and this tool.
        DoInteractionNotify(vxiRotating, rotation);
        return true;
      }
    }
  }
  fMouseDownPos = TPoint{X, Y};
  return true;
}

bool TVXRotateToolInteraction::MouseUpExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  (void)Button, (void)Shift, (void)X, (void)Y;
  TVarnexaView* view = Owner();
  const bool rotated = fDragging && fHaveRotated;
  fDragging = false;
  fHaveRotated = false;
  if (!rotated || view == nullptr) return false;
  const std::shared_ptr<bool> alive = view->AliveToken();
  view->SetInteractionHint("", 0, 0, "", false);
  if (!*alive) return true;
  // A preview still waiting for its timer is rendered now, so the image
  // holds the dragged angle once the drag has ended.
  const bool pending = fUpdateTimer && fUpdateTimer->Enabled();
  if (fAntialiasMode != vxrNone && !fUseAntialiasOnPreview)
    ApplyRotation(false);
  else if (pending)
    ApplyRotation(true);
  else
    view->Invalidate();
  if (!*alive) return true;
  DoInteractionNotify(vxiRotateEnd, 0);
  return true;
}

void TVXRotateToolInteraction::VirtualKey(uint32_t VKey, uint32_t KeyData, bool KeyDown) {
  (void)KeyData;
  TVarnexaView* view = Owner();
  if (!KeyDown || view == nullptr || !view->KeyboardShortcuts()) return;
  if (VKey == uint32_t(VK_ESCAPE)) {
    Cancel();
    return;
  }
  if (fKeyboardRotateStep < 1) return;
  followCurrentImage();
  const std::shared_ptr<bool> alive = view->AliveToken();
  if (VKey == uint32_t(VK_LEFT) || VKey == uint32_t(VK_RIGHT)) {
    const int64_t step = VKey == uint32_t(VK_LEFT) ? -int64_t(fKeyboardRotateStep) : int64_t(fKeyboardRotateStep);
    DoInteractionNotify(vxiRotateStart, 0);
    if (!*alive) return;
    SetRotation(rotateToolNormalized(int64_t(fCurrentRotation) + step));
    if (!*alive) return;
    DoInteractionNotify(vxiRotating, fCurrentRotation);
    if (!*alive) return;
    DoInteractionNotify(vxiRotateEnd, 0);
  } else if (VKey == uint32_t(VK_UP) || VKey == uint32_t(VK_DOWN)) {
    SetFlipped(!fFlipped);
    if (!*alive) return;
    DoInteractionNotify(vxiFlipped, 0);
  }
}

void TVXRotateToolInteraction::Cancel() {
  followCurrentImage();
  fDragging = false;
  fHaveRotated = false;
  if (!fFlipped && fCurrentRotation == 0) {
    stopUpdateTimer();
    return;
  }
  fFlipped = false;
  fCurrentRotation = 0;
  fCurrentRotationRaw = 0;
  TVarnexaView* view = Owner();
  if (view == nullptr) return;
  const std::shared_ptr<bool> alive = view->AliveToken();
  ApplyRotation(false);
  if (!*alive) return;
  DoInteractionNotify(vxiRotateCanceled, 0);
}

void TVXRotateToolInteraction::Reset() {
  fOriginalBitmap.reset();
  fOriginalSource = nullptr;
  fOriginalLayer = -1;
  fUpdateTimer.reset();
  fCurrentRotationRaw = 0;
  fCurrentRotation = 0;
  fFlipped = false;
  fDragging = false;
  fHaveRotated = false;
}

}  // namespace varnexa
