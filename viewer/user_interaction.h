#pragma once
// The base of the view's mouse tools (crop, brush, clone, layer creation,
// navigation buttons ...). The view keeps them in its UserInteractions list
// and fans paint and key requests out to the enabled ones. The tools
// themselves are built by the mouse-tools work; until then the list stays
// empty and only this base (and the button tool's settings) exist.

#include <cstdint>
#include <functional>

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

  virtual void VirtualKey(uint32_t VKey, uint32_t KeyData, bool KeyDown) {
    (void)VKey;
    (void)KeyData;
    (void)KeyDown;
  }
  virtual void MouseLeave() {}
  // Draws into the freshly rendered back buffer.
  virtual void PaintBackBuffer(TVXBitmap* BackBuffer) { (void)BackBuffer; }
  // Draws on the window canvas after the blit.
  virtual void PaintRect(TCanvas* Canvas) { (void)Canvas; }
  // True when the tool paints the window itself instead of the blit.
  virtual bool PaintRectExclusive(TCanvas* Canvas) {
    (void)Canvas;
    return false;
  }
  virtual bool NeedBackBufferUpdate() { return false; }
  virtual bool NeedLayerBox(int32_t LayerIndex) {
    (void)LayerIndex;
    return false;
  }
  virtual void ImageChanged() {}
  // True for tools that a change of the view's mouse modes (or a new layer)
  // cancels; Cancel then ends what the tool is doing.
  bool CancelOnModeChange() const noexcept { return fCancelOnModeChange; }
  virtual void Cancel() {}

protected:
  bool fCancelOnModeChange = false;

private:
  TVarnexaView* fOwner;
  bool fEnabled = false;
};

// The on-image navigation buttons. Only the settings exist so far: the
// button tool's hit tests, drawing and clicks are not built yet (incomplete:
// waits for the mouse-tools work).
class VARNEXA_API TVXButtonInteraction : public TVXUserInteraction {
public:
  using TButtonClickEvent = std::function<void(TObject* Sender, TVXVButton Button, TMouseButton MouseButton,
                                               TShiftState Shift, bool& Handled)>;
  using TButtonStateEvent = std::function<void(TObject* Sender, TVXVButton Button, bool& Enabled, bool& Visible)>;

  using TVXUserInteraction::TVXUserInteraction;

  TVXVButtons Buttons() const noexcept { return fButtons; }
  void SetButtons(TVXVButtons Value) noexcept { fButtons = Value; }

  TButtonClickEvent OnButtonClick;
  TButtonStateEvent OnButtonState;

private:
  TVXVButtons fButtons;
};

}  // namespace varnexa
