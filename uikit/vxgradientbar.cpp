/*
 * Draws a bar of 256 colours blended between two end colours and lets the user pick one by
 * pressing or dragging the left button. Changing an end colour rebuilds the table that both
 * painting and the colour getters read. Mouse input becomes an index into that table, and the
 * marker is drawn from the same index, so the ramp must be painted before the marker.
 */
#include "uikit/vxgradientbar.h"

#include <algorithm>

#include "foundation/colour_spaces.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

TVXGradientBar::TVXGradientBar(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(Left(), Top(), 40, 300);
  // The table starts zeroed, so it is built here for Color() to be right before any setter runs.
  BuildColorTable();
}

TVXGradientBar::~TVXGradientBar() = default;

void TVXGradientBar::BuildColorTable() {
  const TRGB b = VXColorToRGB(fBeginColor);
  const TRGB e = VXColorToRGB(fEndColor);
  // Steps run from the end colour towards the begin colour. With black as begin and white as end
  // each step is -1, so index 0 gives 255, index 100 gives 155 and index 255 gives 0.
  const double dR = (int32_t(b.r) - int32_t(e.r)) / 255.0;
  const double dG = (int32_t(b.g) - int32_t(e.g)) / 255.0;
  const double dB = (int32_t(b.b) - int32_t(e.b)) / 255.0;
  for (int32_t i = 0; i < 256; ++i) {
    const auto r = std::clamp<int64_t>(e.r + Trunc(i * dR), 0, 255);
    const auto g = std::clamp<int64_t>(e.g + Trunc(i * dG), 0, 255);
    const auto bl = std::clamp<int64_t>(e.b + Trunc(i * dB), 0, 255);
    fColorTable[size_t(i)] = VXMakeColor(int32_t(r), int32_t(g), int32_t(bl));
  }
}

void TVXGradientBar::SetBeginColor(TColor Value) {
  fBeginColor = Value;
  BuildColorTable();
  Invalidate();
}

void TVXGradientBar::SetEndColor(TColor Value) {
  fEndColor = Value;
  BuildColorTable();
  Invalidate();
}

void TVXGradientBar::SetDirection(TVXGradientDir Value) {
  fDirection = Value;
  Invalidate();
}

// Unlike a pick with the mouse, this does not fire OnChange.
void TVXGradientBar::SetColorIndex(int32_t Value) {
  fColorIndex = std::clamp(Value, 0, 255);
  Invalidate();
}

TRGB TVXGradientBar::RGB() const noexcept { return VXColorToRGB(Color()); }

void TVXGradientBar::Paint() {
  TCanvas* c = Canvas();
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetMode(pmCopy);
  c->Pen()->SetWidth(1);
  const int32_t w = ClientWidth();
  const int32_t h = ClientHeight();
  if (fDirection == gdVertical) {
    // Avoids dividing by zero below; the marker is skipped too.
    if (h < 2) return;
    // Stretches the table over the height: at 300 pixels, row 150 gives 127.9 and so takes entry
    // 127.
    const double k = 255.0 / (h - 1);
    for (int32_t y = 0; y < h; ++y) {
      c->Pen()->SetColor(fColorTable[size_t(std::clamp<int64_t>(Trunc(y * k), 0, 255))]);
      c->MoveTo(0, y);
      c->LineTo(w, y);
    }
  } else {
    if (w < 2) return;
    const double k = 255.0 / (w - 1);
    for (int32_t x = 0; x < w; ++x) {
      c->Pen()->SetColor(fColorTable[size_t(std::clamp<int64_t>(Trunc(x * k), 0, 255))]);
      c->MoveTo(x, 0);
      c->LineTo(x, h);
    }
  }
  if (!ComponentState().Contains(csDesigning) && fMouseInteract.Contains(migDragGrip)) DrawMarker();
}

void TVXGradientBar::DrawMarker() {
  TCanvas* c = Canvas();
  c->Pen()->SetStyle(psSolid);
  // Inverts the pixels beneath, whatever the pen's colour, so a second pass over the same ramp
  // would erase the marker.
  c->Pen()->SetMode(pmNot);
  c->Brush()->SetStyle(bsClear);
  const int32_t w = ClientWidth();
  const int32_t h = ClientHeight();
  if (fDirection == gdVertical) {
    // Maps index to pixel, the reverse of pickAt: index 128 in 300 rows lands on row 150.
    const auto p = int32_t(Trunc(fColorIndex * double(h - 1) / 255.0));
    c->Rectangle(0, p - 3, w, p + 3);
  } else {
    const auto p = int32_t(Trunc(fColorIndex * double(w - 1) / 255.0));
    c->Rectangle(p - 3, 0, p + 3, h);
  }
  c->Pen()->SetMode(pmCopy);
}

void TVXGradientBar::pickAt(int32_t X, int32_t Y) {
  if (!fMouseInteract.Contains(migDragGrip)) return;
  const int32_t w = ClientWidth();
  const int32_t h = ClientHeight();
  // A captured drag can leave the bar; the inner max keeps the clamp's bounds in order when the
  // width is zero.
  X = std::clamp(X, 0, std::max(0, w - 1));
  Y = std::clamp(Y, 0, std::max(0, h - 1));
  // A bar one pixel across has a single place: index 0.
  if (fDirection == gdVertical)
    fColorIndex = h > 1 ? int32_t(Trunc(double(Y) / (h - 1) * 255)) : 0;
  else
    fColorIndex = w > 1 ? int32_t(Trunc(double(X) / (w - 1) * 255)) : 0;
  // The marker moves with the next paint, which draws the ramp and then it.
  Repaint();
  // Fires on every pick, even when the index is unchanged; handlers already see the new colour.
  if (OnChange) OnChange(this);
}

void TVXGradientBar::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft) pickAt(X, Y);
}

void TVXGradientBar::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (MouseCapture()) pickAt(X, Y);
}

void TVXGradientBar::WndProc(TMessage& Message) {
  // Paint covers every pixel; erasing first would only flicker.
  if (Message.Msg == WM_ERASEBKGND) {
    Message.Result = 0;
    return;
  }
  TCustomControl::WndProc(Message);
}

}  // namespace varnexa
