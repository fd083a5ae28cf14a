// The palette dialog and the colour prompts placed at a control or a point.

#include "foundation/ui/palette_dialog.h"

#include <cmath>
#include <memory>

#include "foundation/definitions.h"
#include "foundation/measure_units.h"
#include "foundation/prompts.h"
#include "foundation/ui/dpi_placement.h"
#include "foundation/vxsettings.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/gui/screen.h"
#include "platform/rtl/rtl_math.h"
#include "platform/widgets/application.h"
#include "platform/widgets/std_controls.h"

namespace varnexa {

namespace {

// Stays unscaled in both paintGrid and trackMouse; the two must use the same value, or the marked
// cell would not be the one under the pointer.
constexpr int32_t kMargin = 8;
constexpr int32_t kCellsPerRow = 32;

int32_t scaled(int32_t Length, double Scale) { return int32_t(Round(Length * Scale)); }

}  // namespace

// The form is laid out twice: here, so that SetCustomPos can already test a real size, and again
// in OnShow against the form itself. The Cancel button belongs to the form, which frees it.
TVarnexaPaletteDialog::TVarnexaPaletteDialog(TComponent* AOwner) : TForm(AOwner) {
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetBorderStyle(bsDialog);
  SetCaption("Palette");
  SetPosition(poScreenCenter);
  fCancelButton = new TButton(this);
  fCancelButton->SetParent(this);
  fCancelButton->SetCaption(VXGetGlobalSettings()->GetLanguageWord(VXMSG_CANCEL));
  fCancelButton->SetModalResult(mrCancel);
  fCancelButton->SetCancel(true);
  layOut(activeCustomForm());
  OnShow = [this](TObject*) { layOut(this); };
  OnPaint = [this](TObject* Sender) { paintGrid(Sender); };
  OnMouseMove = [this](TObject* Sender, TShiftState Shift, int32_t X, int32_t Y) { trackMouse(Sender, Shift, X, Y); };
  OnClick = [this](TObject* Sender) { choose(Sender); };
}

void TVarnexaPaletteDialog::layOut(TControl* Reference) {
  const double s = VXGetDPIScale(Reference);
  SetFont(VXGetDialogFont(Reference));
  // At 96 DPI 528 is 32 cells of 16 plus a margin of 8 on either side. The height leaves room for
  // 8 rows (256 colours) ending at 136, with the button from 144 to 169.
  SetClientSize(scaled(528, s), scaled(177, s));
  const int32_t width = scaled(75, s), height = scaled(25, s), inset = scaled(kMargin, s);
  fCancelButton->SetBounds(ClientWidth() - inset - width, ClientHeight() - inset - height, width, height);
  // Never below 1, because trackMouse divides by it.
  fCellSize = std::max(1, int32_t(std::trunc(16 * s)));
}

void TVarnexaPaletteDialog::SetPalette(const TRGB& Palette, int32_t NumCol) {
  fPalette = &Palette;
  // A negative count becomes 0, which shows an empty grid.
  fColorCount = NumCol < 0 ? 0 : NumCol;
}

void TVarnexaPaletteDialog::SetCustomPos(int32_t PosX, int32_t PosY) {
  if (PosX == 0 && PosY == 0) return;
  // The comparison is strict: on a screen 1920 wide, a form 540 wide is refused at PosX 1380 and
  // accepted at 1379.
  if (Screen()->Width() > Width() + PosX && Screen()->Height() > Height() + PosY) {
    // The centred position has to be given up, or showing the form would override the bounds set
    // next.
    SetPosition(poDesigned);
    SetBounds(PosX, PosY, Width(), Height());
  }
}

bool TVarnexaPaletteDialog::Execute() {
  // Only a missing palette raises; an empty one with a valid address still shows the form.
  if (!fPalette) throw EVXException("Invalid Palette!");
  return ShowModal() == mrOk;
}

void TVarnexaPaletteDialog::paintGrid(TObject*) {
  TCanvas* canvas = Canvas();
  const int32_t c = fCellSize;
  for (int32_t i = 0; i < fColorCount; ++i) {
    const TColor color = VXSwapRedBlue(fPalette[i]);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(color);
    // The cell under the pointer takes precedence over the chosen colour's grey outline, and every
    // cell of that same colour gets the grey one.
    if (i == fMouseCell) canvas->Pen()->SetColor(clBlack);
    else if (color == fSelectedColor) canvas->Pen()->SetColor(TColor(0x555555));
    else canvas->Pen()->SetColor(clWhite);
    // With 16 pixel cells, entry 33 falls in column 1 of row 1, at (24, 24). Drawing one pixel
    // short of the cell's side separates the neighbours.
    const int32_t x = kMargin + (i % kCellsPerRow) * c, y = kMargin + (i / kCellsPerRow) * c;
    canvas->Rectangle(x, y, x + c - 1, y + c - 1);
  }
}

void TVarnexaPaletteDialog::trackMouse(TObject*, TShiftState, int32_t X, int32_t Y) {
  // Integer division toward zero: the margin left of and above the grid still
  // maps to the first column and row.
  const int32_t cell = (X - kMargin) / fCellSize + ((Y - kMargin) / fCellSize) * kCellsPerRow;
  // At (50, 30) with 16 pixel cells this gives 2 + 1 * 32 = 34. Repainting only when the cell
  // changes spares a redraw of the grid at each mouse move.
  if (cell >= 0 && cell < fColorCount && cell != fMouseCell) {
    fMouseCell = cell;
    Invalidate();
  }
}

void TVarnexaPaletteDialog::choose(TObject*) {
  // A click before the pointer was over any cell chooses nothing.
  if (fMouseCell < 0 || fMouseCell >= fColorCount) return;
  // OnClick brings no coordinates, so the choice is the cell trackMouse last recorded. Setting
  // mrOk then ends the modal loop and makes Execute return true.
  fSelectedColor = VXSwapRedBlue(fPalette[fMouseCell]);
  SetModalResult(mrOk);
}

bool VXPromptForColorBelowControl(TControl* Control, TColor& Color) {
  TPoint point{0, 0};
  if (Control) VXPosCodeToPoint(VXPosCodeBelowControl(Control), point);
  return VXPromptForColor(Color, point.X, point.Y);
}

bool VXPromptForPaletteColor(TColor& Color, const TRGB* Palette, int32_t Count, int32_t X, int32_t Y) {
  TComponent* owner = activeCustomForm();
  if (!owner) owner = Application();
  // The unique_ptr frees the dialog on each way out, also when Execute raises for a null Palette;
  // the owner does not have to. Color is written only after a choice.
  auto dialog = std::make_unique<TVarnexaPaletteDialog>(owner);
  dialog->SetCustomPos(X, Y);
  if (Palette) dialog->SetPalette(*Palette, Count);
  if (!dialog->Execute()) return false;
  Color = dialog->SelectedColor();
  return true;
}

}  // namespace varnexa
