// Push buttons over the toolkit's, and the labels and panels painted here.

#include "platform/widgets/std_controls.h"

#include <QtWidgets/QPushButton>

#include <string>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/widgets/caption_fit_p.h"
#include "platform/widgets/control_window_p.h"

namespace varnexa {

// ---- TButton -----------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 75, 25);
  SetTabStop(true);
}

// Before the window exists only the field changes, and CreateWnd passes it on. The cast holds
// because CreatePlatformWindow makes a QPushButton.
void TButton::SetDefault(bool Value) {
  fDefault = Value;
  if (HandleAllocated()) static_cast<QPushButton*>(platformWindow()->widget())->setDefault(Value);
}

void TButton::Click() {
  // The form's result is set before the inherited Click, so code run by the click finds it in
  // place and can still change it.
  if (TCustomForm* form = GetParentForm(this); form && fModalResult != mrNone) form->SetModalResult(fModalResult);
  TWinControl::Click();
}

void TButton::WndProc(TMessage& Message) {
  // The inherited handling goes first, so that clearing the flag afterwards overrides whatever it
  // did to it.
  TWinControl::WndProc(Message);
  // The toolkit button reports its own clicks (keyboard ones too); the mouse
  // messages must not make a second one.
  if (Message.Msg == WM_LBUTTONDOWN) fMousePressed = false;
}

detail::ControlWindow* TButton::CreatePlatformWindow(detail::ControlWindow* ParentWindow) {
  auto* button = new detail::ControlWidget<QPushButton>(ParentWindow ? ParentWindow->widget() : nullptr, this);
  button->ownsPainting = false;
  // The button is also the connection's context, so the connection ends with it. Exceptions are
  // caught here because they must not pass through Qt's signal delivery.
  QObject::connect(button, &QPushButton::clicked, button, [button] {
    TWinControl* control = button->control();
    if (!control) return;
    try {
      control->Click();
    } catch (...) {
      detail::reportEventException(control);
    }
  });
  return button;
}

void TButton::CreateWnd() {
  auto* button = static_cast<QPushButton*>(platformWindow()->widget());
  button->setText(QString::fromStdString(Caption()));
  button->setDefault(fDefault);
  // Qt would otherwise let a button in a dialog become the default by taking the focus; here only
  // SetDefault decides.
  button->setAutoDefault(false);
  TWinControl::CreateWnd();
}

void TButton::TextChanged() {
  if (HandleAllocated())
    static_cast<QPushButton*>(platformWindow()->widget())->setText(QString::fromStdString(Caption()));
}

// ---- TLabel ------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 65, 17); }

// Switching it on fits the label at once; switching it off leaves the current bounds.
void TLabel::SetAutoSize(bool Value) {
  fAutoSize = Value;
  adjustSize();
}

void TLabel::SetAlignment(TAlignment Value) {
  fAlignment = Value;
  Invalidate();
}

void TLabel::SetTransparent(bool Value) {
  fTransparent = Value;
  Invalidate();
}

void TLabel::SetWordWrap(bool Value) {
  if (Value == fWordWrap) return;
  fWordWrap = Value;
  adjustSize();
  Invalidate();
}

// Fits the bounds to the caption when automatic sizing is on. The text is measured on a small
// bitmap with the label's font, so the label's own canvas is not needed.
void TLabel::adjustSize() {
  if (!fAutoSize) return;
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas()->SetFont(Font());
  if (fWordWrap) {
    const auto lines = detail::wrapCaption(*measure.Canvas(), Caption(), Width());
    // Wrapped text keeps its width and changes only its height: three lines of 17 give 51.
    SetBounds(Left(), Top(), Width(), int32_t(lines.size()) * measure.Canvas()->TextExtent("Wg").cy);
    return;
  }
  // An empty caption is measured as a space, which keeps the label one line high; its width stays
  // as it was.
  const TSize extent = measure.Canvas()->TextExtent(Caption().empty() ? std::string(" ") : Caption());
  const int32_t width = Caption().empty() ? Width() : extent.cx;
  // Right to left the text starts at the right edge, which stays put.
  SetBounds(UseRightToLeftAlignment() ? Left() + Width() - width : Left(), Top(), width, extent.cy);
}

void TLabel::TextChanged() {
  adjustSize();
  TGraphicControl::TextChanged();
}

void TLabel::FontChanged() {
  adjustSize();
  TGraphicControl::FontChanged();
}

void TLabel::Paint() {
  TCanvas* canvas = Canvas();
  if (fTransparent) {
    canvas->Brush()->SetStyle(bsClear);
  } else {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FillRect(ClientRect());
  }
  // Wraps with the same function and width as adjustSize, and steps by the same "Wg" height, so an
  // automatically sized label has room for each line.
  const std::vector<std::string> lines =
      fWordWrap ? detail::wrapCaption(*canvas, Caption(), Width()) : std::vector<std::string>{Caption()};
  const int32_t lineHeight = canvas->TextExtent("Wg").cy;
  // Right to left the justification is mirrored: left-justified text starts
  // at the right edge.
  TAlignment alignment = fAlignment;
  if (UseRightToLeftAlignment() && alignment != taCenter)
    alignment = alignment == taLeftJustify ? taRightJustify : taLeftJustify;
  int32_t y = 0;
  for (const std::string& line : lines) {
    const int32_t textWidth = canvas->TextWidth(line);
    int32_t x = 0;
    if (alignment == taRightJustify) x = Width() - textWidth;
    else if (alignment == taCenter) x = (Width() - textWidth) / 2;
    canvas->TextOut(x, y, line);
    y += lineHeight;
  }
}

// ---- TPanel ------------------------------------------------------------------

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) { SetBounds(0, 0, 185, 41); }

void TPanel::SetBevelOuter(TBevelCut Value) {
  fBevelOuter = Value;
  Invalidate();
}

// Light and dark swap between raised and lowered, and other bevel values draw no edge. The caption
// goes on last, over the edge.
void TPanel::Paint() {
  TCanvas* canvas = Canvas();
  const int32_t w = ClientWidth(), h = ClientHeight();
  if (fBevelOuter == bvRaised || fBevelOuter == bvLowered) {
    const TColor light = fBevelOuter == bvRaised ? clBtnHighlight : clBtnShadow;
    const TColor dark = fBevelOuter == bvRaised ? clBtnShadow : clBtnHighlight;
    canvas->Pen()->SetColor(light);
    canvas->MoveTo(0, h - 1);
    canvas->LineTo(0, 0);
    // This line stops short of its end point, as in GDI, which leaves the top right corner to the
    // dark edge.
    canvas->LineTo(w - 1, 0);
    canvas->Pen()->SetColor(dark);
    canvas->MoveTo(w - 1, 0);
    canvas->LineTo(w - 1, h - 1);
    // Running on to -1 paints the pixel at x = 0, since the end point itself is not drawn.
    canvas->LineTo(-1, h - 1);
  }
  if (!Caption().empty()) {
    canvas->Brush()->SetStyle(bsClear);
    const TSize extent = canvas->TextExtent(Caption());
    // Centred both ways: in a panel 185 wide, a caption of 65 starts at 60.
    canvas->TextOut((w - extent.cx) / 2, (h - extent.cy) / 2, Caption());
  }
}

}  // namespace varnexa
