#pragma once
// Dropping file lists onto a windowed control, and dragging file lists from
// the program, in the desktop's file-list format, so that file managers can
// send and receive those files.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"
#include "platform/widgets/drag_drop.h"

namespace varnexa {

class TStrings;
class TWinControl;

enum TVXFileDragDropAction : uint8_t { vxdaCopy, vxdaMove };
using TVXFileDragDropActions = TSet<TVXFileDragDropAction, 2>;

// Called for every drop: the drop point in screen coordinates, the files and
// the effect (1 copy, 2 move, 0 none).
using TVXFileDropEvent =
    std::function<void(TObject* Sender, int32_t X, int32_t Y, TStrings* ssFiles, int32_t dwEffect)>;

class VARNEXA_API TVXFileDragDrop : public TComponent, public IDropTarget {
public:
  explicit TVXFileDragDrop(TComponent* AOwner);
  ~TVXFileDragDrop() override;

  // The control that accepts drops. Changing it drops the old registration;
  // clearing it switches EnableDropping off.
  TWinControl* DropControl() const noexcept { return fDropControl; }
  void SetDropControl(TWinControl* Value);
  // Switching on without a DropControl is ignored; on registers the control's
  // window (made if needed) as a drop target, off unregisters it.
  bool EnableDropping() const noexcept { return fEnableDropping; }
  void SetEnableDropping(bool Value);
  TVXFileDragDropActions DropActions() const noexcept { return fDropActions; }
  void SetDropActions(TVXFileDragDropActions Value) { fDropActions = Value; }

  TVXFileDropEvent OnFileDrop;

  // Drags the files with the effects allowed (both when none or both are
  // given); no files, no drag.
  void InitiateDragging(TStrings* ssFilenames, TVXFileDragDropActions DragActions);

  // The drop effect of a key state (MK_ flags): with both actions allowed
  // Shift moves and anything else copies; with one allowed, that one; with
  // none, 0.
  int32_t EffectOfKeyState(uint32_t KeyState) const;
  // A drag from this program goes on (S_OK), drops (DRAGDROP_S_DROP, the left
  // button released) or is cancelled (DRAGDROP_S_CANCEL: Escape, or both
  // buttons down); the toolkit's drag loop applies the same rule.
  HRESULT QueryContinueDrag(bool EscapePressed, uint32_t KeyState) const;
  HRESULT GiveFeedback(uint32_t Effect) const;

  HRESULT DragEnter(const std::vector<std::string>& Files, uint32_t KeyState, TPoint Point,
                    uint32_t& Effect) override;
  HRESULT DragOver(uint32_t KeyState, TPoint Point, uint32_t& Effect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(const std::vector<std::string>& Files, uint32_t KeyState, TPoint Point, uint32_t& Effect) override;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void registerTarget();
  void unregisterTarget();

  TWinControl* fDropControl = nullptr;
  HWND fDropHandle = nullptr;
  bool fEnableDropping = false;
  TVXFileDragDropActions fDropActions{vxdaCopy, vxdaMove};
};

}  // namespace varnexa
