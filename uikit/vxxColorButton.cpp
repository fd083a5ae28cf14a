/*
 * Shows one colour as a filled control and lets the user replace it. Mouse and key handlers both
 * end in PromptForColor, which runs a palette dialog or the colour dialog and stores a confirmed
 * choice. The stored colour, the frame colour and the enabled state are all that Paint reads, so
 * whatever changes one of them calls Invalidate.
 */
#include "uikit/vxxColorButton.h"

#include "foundation/prompts.h"
#include "foundation/ui/palette_dialog.h"
#include "foundation/vxsettings.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/lists.h"

namespace varnexa {

TVXColorButton::TVXColorButton(TComponent* AOwner)
    : TCustomControl(AOwner), fCustomColors(std::make_unique<TStringList>()) {
  // Paint covers the whole control, so its window's background is never
  // filled first.
  TControlStyle style = ControlStyle();
  style.Include(csAcceptsControls);
  style.Include(csOpaque);
  SetControlStyle(style);
  Canvas()->Brush()->SetStyle(bsClear);
  SetBounds(Left(), Top(), 50, 25);
}

TVXColorButton::~TVXColorButton() = default;

void TVXColorButton::SetSelectedColor(TColor Value) {
  if (Value == fSelectedColor) return;
  fSelectedColor = Value;
  Invalidate();
  if (OnChange) OnChange(this);
}

void TVXColorButton::SetFrameColor(TColor Value) {
  fFrameColor = Value;
  Invalidate();
}

void TVXColorButton::Paint() {
  TCanvas* canvas = Canvas();
  const bool enabled = Enabled();
  canvas->Pen()->SetColor(enabled ? fFrameColor : clBtnShadow);
  canvas->Pen()->SetStyle(fFrameColor == clNone ? psClear : psSolid);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(enabled ? fSelectedColor : clBtnFace);
  // Without a pen the rectangle would leave the right and bottom edge
  // unpainted; the fill alone covers the whole control.
  if (fFrameColor == clNone)
    canvas->FillRect(TRect{0, 0, Width(), Height()});
  else
    canvas->Rectangle(0, 0, Width(), Height());
}

// Writes fSelectedColor itself instead of calling SetSelectedColor, so OnChange fires on every
// confirmed prompt, even when the user confirms the colour already shown.
bool TVXColorButton::PromptForColor(bool Centered) {
  bool result = false;
  PRGBROW palette = nullptr;
  int32_t count = 0;
  if (OnGetPalette) OnGetPalette(this, palette, count);
  // Stays 0,0 for a centred dialog. Otherwise a client origin of 100,200 and a height of 25 give
  // 98,227.
  TPoint pos{0, 0};
  if (!Centered) {
    const TPoint origin = ClientOrigin();
    pos = TPoint{origin.X - 2, origin.Y + Height() + 2};
  }
  if (palette != nullptr && count > 0) {
    result = VXPromptForPaletteColor(fSelectedColor, palette, count, pos.X, pos.Y);
  } else {
    TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
    // The dialog takes its custom colours from the global settings, so this button's own list is
    // put there first and read back afterwards, also after a cancel.
    settings->SetColorDialogCustomColors(fCustomColors->Text());
    // A copy, so a cancelled dialog leaves the selection untouched.
    TColor color = fSelectedColor;
    if (VXPromptForColor(color, pos.X, pos.Y)) {
      fSelectedColor = color;
      result = true;
    }
    // Keeps the custom colours the user defined in the dialog with the button.
    fCustomColors->SetText(settings->ColorDialogCustomColors());
  }
  if (result) {
    if (OnChange) OnChange(this);
    Invalidate();
  }
  return result;
}

void TVXColorButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  PromptForColor(false);
}

void TVXColorButton::KeyUp(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyUp(Key, Shift);
  PromptForColor(false);
}

void TVXColorButton::EnabledChanged() {
  TCustomControl::EnabledChanged();
  Invalidate();
}

}  // namespace varnexa
