#pragma once
// The base of the view's mouse tools (crop, brush, clone, layer creation,
// navigation buttons ...). The view keeps one of each in its
// UserInteractions list and consults the enabled ones on every mouse, key
// and paint event.

#include <cstdint>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

#include "platform/gui/cursors.h"
#include "platform/gui/keyboard.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "platform/widgets/controls.h"
#include "viewer/varnexa_view_types.h"

namespace varnexa {

class TCanvas;
class TVarnexaView;
class TVXBitmap;

class VARNEXA_API TVXUserInteraction : public TObject {
public:
  explicit TVXUserInteraction(TVarnexaView* Owner) : fOwner(Owner) {}
  ~TVXUserInteraction() override = default;
  TVXUserInteraction(const TVXUserInteraction&) = delete;
  TVXUserInteraction& operator=(const TVXUserInteraction&) = delete;

  TVarnexaView* Owner() const noexcept { return fOwner; }
  bool Enabled() const noexcept { return fEnabled; }
  virtual void SetEnabled(bool Value) { fEnabled = Value; }

  // The view asks the enabled tools in list order. An exclusive call stops
  // at the first tool that answers true, and the view then skips its own
  // handling of the event; the shared calls reach every enabled tool after
  // the view's own handling. X and Y are client pixels.
  virtual bool MouseDownExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    (void)Button, (void)Shift, (void)X, (void)Y;
    return false;
  }
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    (void)Button, (void)Shift, (void)X, (void)Y;
  }
  virtual bool MouseMoveExclusive(TShiftState Shift, int32_t X, int32_t Y, bool Captured) {
    (void)Shift, (void)X, (void)Y, (void)Captured;
    return false;
  }
  virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y, bool Captured) {
    (void)Shift, (void)X, (void)Y, (void)Captured;
  }
  virtual bool MouseUpExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    (void)Button, (void)Shift, (void)X, (void)Y;
    return false;
  }
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    (void)Button, (void)Shift, (void)X, (void)Y;
  }
  virtual void MouseLeave() {}
  virtual void VirtualKey(uint32_t VKey, uint32_t KeyData, bool KeyDown) {
    (void)VKey, (void)KeyData, (void)KeyDown;
  }
  virtual bool DoubleClickExclusive() { return false; }
  // Draws into the freshly rendered back buffer.
  virtual void PaintBackBuffer(TVXBitmap* BackBuffer) { (void)BackBuffer; }
  // Draws on the window canvas after the blit.
  virtual void PaintRect(TCanvas* Canvas) { (void)Canvas; }
  // True when the tool paints the window itself instead of the blit.
  virtual bool PaintRectExclusive(TCanvas* Canvas) {
    (void)Canvas;
    return false;
  }
  // Polls: any true makes the view render its back buffer again, or draw
  // the box of layer LayerIndex.
  virtual bool NeedBackBufferUpdate() { return false; }
  virtual bool NeedLayerBox(int32_t LayerIndex) {
    (void)LayerIndex;
    return false;
  }
  // The view's image changed: the tool starts over unless the change is
  // its own (fOwnChanges set around its own edits).
  virtual void ImageChanged() {
    if (!fOwnChanges) Reset();
  }
  // Applies what the tool holds (the view's EnactCurrentTool); true when
  // something was done.
  virtual bool Enact() { return false; }
  // True for tools that a change of the view's mouse modes (or a new layer)
  // cancels; Cancel then ends what the tool is doing.
  bool CancelOnModeChange() const noexcept { return fCancelOnModeChange; }
  virtual void Cancel() {}
  virtual void Reset() {}

  // Repaints the owning view.
  void Refresh();
  // Fires the view's OnUserInteraction, the view as Sender, when it has a
  // handler.
  void DoInteractionNotify(TVXUserInteractionEvent Event, int32_t Info);
  // The view's temporary cursor, and back.
  void SetToolCursor(TCursor Cursor);
  void RestoreToolCursor();

protected:
  bool fOwnChanges = false;
  bool fCancelOnModeChange = false;

private:
  TVarnexaView* fOwner;
  bool fEnabled = false;
};

// The one tool of class Tool in a view's list, or nullptr.
template <typename Tool>
Tool* FindUserInteraction(const std::vector<std::unique_ptr<TVXUserInteraction>>& List) {
  for (const auto& ui : List)
    if (ui && typeid(*ui) == typeid(Tool)) return static_cast<Tool*>(ui.get());
  return nullptr;
}

}  // namespace varnexa
