#pragma once
// A small windowed control showing one colour as a filled, framed rectangle;
// a click (or releasing a key while it has the focus) lets the user pick
// another colour: from the palette the application offers through
// OnGetPalette, otherwise with the platform's colour dialog.

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/pixel_records.h"
#include "platform/gui/colors.h"
#include "platform/rtl/export.h"
#include "platform/widgets/controls.h"

namespace varnexa {

class TStringList;

// Palette and NumCol start as nullptr and 0; the handler may point Palette at
// NumCol colours that stay valid until the prompt closes.
using TGetPaletteEvent = std::function<void(TObject* Sender, PRGBROW& Palette, int32_t& NumCol)>;

class VARNEXA_API TVXColorButton : public TCustomControl {
public:
  explicit TVXColorButton(TComponent* AOwner);
  ~TVXColorButton() override;

  TColor SelectedColor() const noexcept { return fSelectedColor; }
  // Stores, repaints and fires OnChange only when the value differs.
  void SetSelectedColor(TColor Value);
  // clNone draws no frame.
  TColor FrameColor() const noexcept { return fFrameColor; }
  void SetFrameColor(TColor Value);
  // The colour dialog's custom colours, one "ColorA=BBGGRR" line each; loaded
  // into the dialog and read back from it on every prompt.
  TStringList* CustomColors() const noexcept { return fCustomColors.get(); }

  // Runs the palette dialog (when OnGetPalette supplies colours) or the
  // colour dialog, just below the control or, when Centered, centred; true
  // when the user confirmed a colour, which is then SelectedColor.
  bool PromptForColor(bool Centered);

  TNotifyEvent OnChange;
  TGetPaletteEvent OnGetPalette;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  void EnabledChanged() override;

private:
  TColor fSelectedColor = 0xFFFFFF;
  TColor fFrameColor = cl3DDkShadow;
  std::unique_ptr<TStringList> fCustomColors;
};

}  // namespace varnexa
