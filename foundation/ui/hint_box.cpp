// The hint box of the viewers.

#include "foundation/ui/hint_box.h"

#include <algorithm>

#include "bitmap/canvas.h"
#include "foundation/ui/dpi_placement.h"
#include "foundation/vxsettings.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"

namespace varnexa {

void VXDrawHintBox(TControl* Control, TCanvas* Canvas, int32_t X, int32_t Y, const std::string& Text1,
                   const std::string& Text2, bool Centered) {
  if (!Canvas) return;
  const TVXHintStyle* style = VXGetGlobalSettings()->HintStyle();
  // The font must be chosen before the texts are measured, since the box's size follows from these
  // widths and heights.
  Canvas->SetFont(VXGetDialogFont(Control));
  const int32_t w1 = Canvas->TextWidth(Text1);
  // With Text1 100 wide and Text2 140, the box is 156 wide and Text1 starts at X + 6 + 28, centred
  // in it.
  const int32_t boxWidth = std::max(w1 + 16, Canvas->TextWidth(Text2) + 16);
  const int32_t boxHeight = Canvas->TextHeight(Text1) + 6;
  // Takes back the 6 pixel offset too: a 156 wide box moves X by 84, and its left edge ends 78
  // left of the given X.
  if (Centered) X -= boxWidth / 2 + 6;
  // Clamping follows centring, so the box's left and top edges never come nearer than 6 to the
  // canvas origin. The right and bottom edges are not limited.
  X = std::max(X, 0);
  Y = std::max(Y, 0);
  const int32_t textX = X + 6 + (boxWidth - w1) / 2;
  if (style->Transparency >= 255) {
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetColor(style->BorderColor);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(style->FillColor);
    Canvas->Rectangle(X + 6, Y + 6, X + boxWidth + 6, Y + boxHeight + 6);
    // A clear brush keeps TextOut from painting a background over the fill.
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->TextOut(textX, Y + 9, Text1);
    return;
  }
  TVXCanvas canvas(Canvas, true, true);
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetColor(style->BorderColor);
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(style->FillColor);
  // Only the brush gets the transparency; the pen keeps its own setting.
  canvas.Brush()->SetTransparency(style->Transparency);
  canvas.Rectangle(X + 6, Y + 6, X + boxWidth + 6, Y + boxHeight + 6);
  canvas.Brush()->SetStyle(bsClear);
  canvas.TextOut(textX, Y + 9, Text1);
}

}  // namespace varnexa
