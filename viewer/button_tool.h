#pragma once
// The view's on-image navigation buttons: previous and next image at the
// left and right edges and a zoom button in the bottom-right corner, drawn
// over the image, with a hint while the mouse is over one of them. A click
// moves through the frames of a multi-image file or toggles the zoom
// between the fit zoom and 100 %.

#include <cstdint>
#include <functional>

#include "platform/gui/colors.h"
#include "platform/rtl/export.h"
#include "viewer/user_interaction.h"
#include "viewer/varnexa_view_types.h"

namespace varnexa {

using TVXVButtonClickEvent = std::function<void(TObject* Sender, TVXVButton Button, TMouseButton MouseButton,
                                                TShiftState Shift, bool& Handled)>;
using TVXVButtonStateEvent = std::function<void(TObject* Sender, TVXVButton Button, bool& Visible, bool& Enabled)>;

class VARNEXA_API TVXButtonInteraction : public TVXUserInteraction {
public:
  using TButtonClickEvent = TVXVButtonClickEvent;
  using TButtonStateEvent = TVXVButtonStateEvent;

  using TVXUserInteraction::TVXUserInteraction;

  TVXVButtons Buttons() const noexcept { return fButtons; }
  void SetButtons(TVXVButtons Value) noexcept { fButtons = Value; }
  // The colour of an enabled button; disabled ones take the dark 3-D
  // shadow colour.
  TColor Color() const noexcept { return fButtonColor; }
  void SetColor(TColor Value) noexcept { fButtonColor = Value; }
  // Button size and distance from the image area's edge, in pixels before
  // the DPI scale.
  int32_t Size() const noexcept { return fButtonSize; }
  void SetSize(int32_t Value) noexcept { fButtonSize = Value; }
  int32_t Offset() const noexcept { return fButtonOffset; }
  void SetOffset(int32_t Value) noexcept { fButtonOffset = Value; }
  // The button under the mouse (a TVXVButton ordinal), -1 for none.
  int32_t ActiveButton() const noexcept { return fActiveButton; }
  void SetActiveButton(int32_t Value) noexcept { fActiveButton = Value; }
  // Buttons are drawn only while the mouse is over one of their side.
  bool OnlyOnHover() const noexcept { return fOnlyOnHover; }
  void SetOnlyOnHover(bool Value) noexcept { fOnlyOnHover = Value; }

  // 0 hidden, 1 disabled, 2 enabled, as OnButtonState and then
  // OnButtonState2 answer (both start from visible and enabled).
  int32_t GetButtonState(TVXVButton Button);
  // Offers the click to OnButtonClick, then OnButtonClick2; when neither
  // handles it, a left click seeks (previous / next, first / last with
  // Shift) or toggles the zoom between the fit zoom and 100 %.
  void ClickButton(TVXVButton Button, TMouseButton MouseButton, TShiftState Shift);

  bool MouseDownExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  bool MouseMoveExclusive(TShiftState Shift, int32_t X, int32_t Y, bool Captured) override;
  bool MouseUpExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseLeave() override;
  void PaintRect(TCanvas* Canvas) override;
  void Reset() override;

  TVXVButtonClickEvent OnButtonClick;
  TVXVButtonStateEvent OnButtonState;
  // Asked after the first handlers.
  TVXVButtonClickEvent OnButtonClick2;
  TVXVButtonStateEvent OnButtonState2;

private:
  // The owner's client area, edges and the scaled button size and offset.
  struct Geometry {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t clientWidth = 0, clientHeight = 0;
    // 64-bit: sums of absurd sizes must not wrap.
    int64_t size = 0, offset = 0;
  };
  Geometry geometry();
  // The zoom button in use, -1 when Buttons holds neither.
  int32_t zoomButton();
  // The button whose area holds (X, Y), whether usable or not; -1 for none.
  int32_t buttonArea(const Geometry& G, int32_t X, int32_t Y);
  // The enabled button in use under (X, Y), -1 for none.
  int32_t buttonAt(int32_t X, int32_t Y);

  TVXVButtons fButtons;
  TColor fButtonColor = clWhite;
  int32_t fButtonSize = 20;
  int32_t fButtonOffset = 40;
  int32_t fActiveButton = -1;
  bool fOnlyOnHover = false;
};

}  // namespace varnexa
