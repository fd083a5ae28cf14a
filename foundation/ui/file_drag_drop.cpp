// File lists dropped onto a control and dragged from the program.

#include "foundation/ui/file_drag_drop.h"

#include <exception>
#include <vector>

#include "foundation/failure.h"
#include "platform/rtl/lists.h"
#include "platform/widgets/controls.h"

namespace varnexa {

TVXFileDragDrop::TVXFileDragDrop(TComponent* AOwner) : TComponent(AOwner) {}

TVXFileDragDrop::~TVXFileDragDrop() { unregisterTarget(); }

// Moving from one control to another keeps EnableDropping as it was, so a target that was on is
// registered again for the new window.
void TVXFileDragDrop::SetDropControl(TWinControl* Value) {
  if (Value == fDropControl) return;
  // This has to come first: registerTarget returns at once while fDropHandle is set, so the new
  // control would otherwise never be registered.
  unregisterTarget();
  if (fDropControl) fDropControl->RemoveFreeNotification(this);
  fDropControl = Value;
  if (!fDropControl) {
    fEnableDropping = false;
    return;
  }
  // Asks the control to announce its destruction, which arrives in Notification. Without it
  // fDropControl would be left pointing at a freed control.
  fDropControl->FreeNotification(this);
  if (fEnableDropping) registerTarget();
}

void TVXFileDragDrop::SetEnableDropping(bool Value) {
  if (Value && !fDropControl) return;
  if (Value == fEnableDropping) return;
  fEnableDropping = Value;
  if (Value) registerTarget();
  else unregisterTarget();
}

void TVXFileDragDrop::registerTarget() {
  if (fDropHandle || !fDropControl) return;
  HWND handle = fDropControl->Handle();
  // The handle is kept only when registration succeeded, so unregisterTarget revokes just what was
  // registered. It revokes that very window, whatever handle the control has by then.
  if (RegisterDragDrop(handle, this) == S_OK) fDropHandle = handle;
}

void TVXFileDragDrop::unregisterTarget() {
  if (!fDropHandle) return;
  // A window destroyed meanwhile took its registration with it.
  if (IsWindow(fDropHandle)) RevokeDragDrop(fDropHandle);
  fDropHandle = nullptr;
}

void TVXFileDragDrop::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == fDropControl) {
    unregisterTarget();
    fDropControl = nullptr;
    fEnableDropping = false;
  }
}

int32_t TVXFileDragDrop::EffectOfKeyState(uint32_t KeyState) const {
  const bool copy = fDropActions.Contains(vxdaCopy), move = fDropActions.Contains(vxdaMove);
  // With both actions allowed, a key state of MK_LBUTTON | MK_SHIFT gives DROPEFFECT_MOVE (2), and
  // MK_LBUTTON alone gives DROPEFFECT_COPY (1).
  if (copy && move) return (KeyState & MK_SHIFT) ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
  if (copy) return DROPEFFECT_COPY;
  if (move) return DROPEFFECT_MOVE;
  return DROPEFFECT_NONE;
}

HRESULT TVXFileDragDrop::QueryContinueDrag(bool EscapePressed, uint32_t KeyState) const {
  // Cancelling is tested before dropping: Escape pressed as the left button is released cancels
  // the drag instead of dropping the files.
  if (EscapePressed || ((KeyState & MK_LBUTTON) && (KeyState & MK_RBUTTON))) return DRAGDROP_S_CANCEL;
  if (!(KeyState & MK_LBUTTON)) return DRAGDROP_S_DROP;
  return S_OK;
}

HRESULT TVXFileDragDrop::GiveFeedback(uint32_t) const { return DRAGDROP_S_USEDEFAULTCURSORS; }

// The answer depends on the keys and DropActions alone; the dragged files and the pointer's
// position play no part.
HRESULT TVXFileDragDrop::DragEnter(const std::vector<std::string>&, uint32_t KeyState, TPoint, uint32_t& Effect) {
  Effect = uint32_t(EffectOfKeyState(KeyState));
  return S_OK;
}

HRESULT TVXFileDragDrop::DragOver(uint32_t KeyState, TPoint, uint32_t& Effect) {
  Effect = uint32_t(EffectOfKeyState(KeyState));
  return S_OK;
}

HRESULT TVXFileDragDrop::DragLeave() { return S_OK; }

HRESULT TVXFileDragDrop::Drop(const std::vector<std::string>& Files, uint32_t KeyState, TPoint Point,
                              uint32_t& Effect) {
  // Set before the handler runs, so the drag's source gets the effect even when the handler
  // raises. The handler receives a copy and cannot change it.
  Effect = uint32_t(EffectOfKeyState(KeyState));
  // A failing handler must not unwind into the toolkit's event loop: it is
  // reported, and the drop still counts as handled.
  try {
    // This list lives only for the handler's call; a handler that needs the names later must copy
    // them.
    TStringList files;
    for (const std::string& f : Files) files.Add(f);
    if (OnFileDrop) OnFileDrop(this, Point.X, Point.Y, &files, int32_t(Effect));
  } catch (const std::exception& e) {
    noteFailure(e.what());
  }
  return S_OK;
}

void TVXFileDragDrop::InitiateDragging(TStrings* ssFilenames, TVXFileDragDropActions DragActions) {
  if (!ssFilenames || ssFilenames->Count() == 0) return;
  std::vector<std::string> files;
  for (int32_t i = 0; i < ssFilenames->Count(); ++i) files.push_back(ssFilenames->Strings(i));
  // The two tests below narrow this only when exactly one action is given, so an empty set still
  // allows both.
  uint32_t allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  if (DragActions.Contains(vxdaCopy) && !DragActions.Contains(vxdaMove)) allowed = DROPEFFECT_COPY;
  if (DragActions.Contains(vxdaMove) && !DragActions.Contains(vxdaCopy)) allowed = DROPEFFECT_MOVE;
  uint32_t effect = DROPEFFECT_NONE;
  DoDragDrop(files, allowed, effect);
}

}  // namespace varnexa
