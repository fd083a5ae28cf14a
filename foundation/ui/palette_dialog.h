#pragma once
// Choosing a colour: the pack's palette dialog (a grid of the palette's
// colour cells and a Cancel button) and the colour prompts placed at a
// control or a screen point.

#include <cstdint>

#include "foundation/colour_spaces.h"
#include "platform/rtl/export.h"
#include "platform/widgets/forms.h"

namespace varnexa {

class TButton;

// A modal form showing up to the palette's entries as cells of 16 x 16
// pixels at 96 DPI, 32 to a row; a click on a cell chooses its colour.
class VARNEXA_API TVarnexaPaletteDialog : public TForm {
public:
  // Laid out against the active form's resolution; shown centred on the
  // screen.
  explicit TVarnexaPaletteDialog(TComponent* AOwner);

  // Keeps the address of the first of NumCol entries (not copied; they must
  // outlive Execute).
  void SetPalette(const TRGB& Palette, int32_t NumCol);
  // Places the form's top-left corner at (PosX, PosY) when not both are 0 and
  // the form fits on the screen there; otherwise it stays centred.
  void SetCustomPos(int32_t PosX, int32_t PosY);
  // Shows the form modally; true when a cell was clicked. Raises EVXException
  // "Invalid Palette!" without a palette.
  bool Execute();

  // The chosen cell's colour, -1 until one is clicked.
  TColor SelectedColor() const noexcept { return fSelectedColor; }
  // The cell under the pointer, -1 when none.
  int32_t MouseCell() const noexcept { return fMouseCell; }
  TButton* CancelButton() const noexcept { return fCancelButton; }
  // The side of a cell in pixels at the dialog's resolution.
  int32_t CellSize() const noexcept { return fCellSize; }

private:
  void layOut(TControl* Reference);
  void paintGrid(TObject* Sender);
  void trackMouse(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y);
  void choose(TObject* Sender);

  int32_t fMouseCell = -1;
  const TRGB* fPalette = nullptr;
  int32_t fColorCount = 0;
  TButton* fCancelButton = nullptr;
  TColor fSelectedColor = -1;
  int32_t fCellSize = 16;
};

// The colour dialog placed just below the control (at the default place
// without one); see VXPromptForColor.
VARNEXA_API bool VXPromptForColorBelowControl(TControl* Control, TColor& Color);
// The palette dialog over Count entries starting at Palette, owned by the
// active form and placed at (X, Y) as SetCustomPos does; true with the chosen
// colour in Color.
VARNEXA_API bool VXPromptForPaletteColor(TColor& Color, const TRGB* Palette, int32_t Count, int32_t X, int32_t Y);

}  // namespace varnexa
