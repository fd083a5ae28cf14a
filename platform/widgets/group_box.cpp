// The group box, painted by the control itself.

#include "platform/widgets/group_box.h"

#include <algorithm>

#include "platform/gui/canvas.h"
#include "platform/gui/colors.h"

namespace varnexa {

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomControl(AOwner) { SetBounds(0, 0, 185, 105); }

void TGroupBox::TextChanged() { Invalidate(); }

void TGroupBox::Paint() {
  TCanvas* canvas = Canvas();
  const int32_t w = ClientWidth(), h = ClientHeight();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(TRect{0, 0, w, h});
  const int32_t textH = canvas->TextHeight("Ag");
  const int32_t lineY = textH / 2;
  // An etched frame: shadow, and the highlight one pixel right and below.
  canvas->Brush()->SetStyle(bsClear);
  canvas->Pen()->SetColor(clBtnHighlight);
  // The highlight goes down first so that the shadow, drawn next and offset by one pixel, stays on
  // top where the two frames cross.
  canvas->Rectangle(TRect{1, lineY + 1, w, h});
  canvas->Pen()->SetColor(clBtnShadow);
  canvas->Rectangle(TRect{0, lineY, w - 1, h - 1});
  if (Caption().empty()) return;
  // Eight pixels stay free on each side: a box 185 wide gives the caption at most 169, and one
  // narrower than 16 gives it 0, not a negative width.
  const int32_t textW = std::min(canvas->TextWidth(Caption()), std::max(w - 16, 0));
  const int32_t left = UseRightToLeftAlignment() ? w - 8 - textW : 8;
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  // Painting the caption's rectangle in the box colour cuts a gap in the frame, which runs behind
  // the text at half its height.
  canvas->FillRect(TRect{left, 0, left + textW, textH});
  canvas->Brush()->SetStyle(bsClear);
  canvas->Font()->SetColor(Enabled() ? clBtnText : clGrayText);
  canvas->TextRect(TRect{left, 0, left + textW, textH}, left, 0, Caption());
}

}  // namespace varnexa
