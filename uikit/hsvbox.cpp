/*
 * Draws a colour picker into a back bitmap and turns mouse presses, drags and setter calls into a
 * hue, saturation and value with matching red, green and blue. A press chooses the square or the
 * hue bar, later moves are clamped to that area, and SelectAt converts the point, fires OnChange
 * and repaints. Markers are drawn by inverting pixels, so a second drawing at the same place
 * removes them: code that changes hue, saturation or value must call DrawMarkers before the change
 * and again after it. Painting just copies the bitmap to the control.
 */
#include "uikit/hsvbox.h"

#include <algorithm>

#include "foundation/colour_spaces.h"
#include "foundation/pixel_records.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

// One 24-bit pixel of a platform bitmap row, stored blue, green, red.
inline void hsvbPut(uint8_t* Row, int32_t X, const TRGB& C) noexcept {
  uint8_t* p = Row + int64_t(X) * 3;
  p[0] = C.b;
  p[1] = C.g;
  p[2] = C.r;
}

}  // namespace

// The bitmap is sized before the first drawing because the geometry is derived from it: 105
// columns less a gap of 5 and a bar of 20 leave a square 80 wide.
THSVBox::THSVBox(TComponent* AOwner) : TCustomControl(AOwner), fBack(std::make_unique<TBitmap>()) {
  fBack->SetPixelFormat(pf24bit);
  SetBounds(Left(), Top(), 105, 105);
  colourFromHSV();
  sizeBackBitmap();
  redrawAll();
}

THSVBox::~THSVBox() = default;

int32_t THSVBox::squareWidth() const { return fBack->Width() - fBarsDistance - fHueBarWidth; }

// Positions are scaled by width - 1 and height - 1, so a single column or row would divide by
// zero.
bool THSVBox::markersFit() const { return squareWidth() > 1 && fBack->Height() > 1; }

void THSVBox::sizeBackBitmap() { fBack->SetSize(std::max(0, Width()), std::max(0, Height())); }

void THSVBox::colourFromHSV() {
  TRGB c{};
  VXHSV2RGB(c, fHue, fSat, fVal);
  fRed = c.r;
  fGreen = c.g;
  fBlue = c.b;
  fColor = VXSwapRedBlue(c);
}

// Row i counts from the bottom, so value rises upwards. For a square 80 wide xs is 1.25, and
// column 79 gets saturation Trunc(98.75) = 98.
void THSVBox::DrawSatValArea() {
  const int32_t s = squareWidth();
  const int32_t h = fBack->Height();
  if (s <= 0 || h <= 0) return;
  const double xs = 100.0 / s;
  const double ys = 100.0 / h;
  for (int32_t i = 0; i < h; ++i) {
    auto* row = static_cast<uint8_t*>(fBack->ScanLine(h - 1 - i));
    const auto v = int32_t(Trunc(i * ys));
    for (int32_t x = 0; x < s; ++x) {
      TRGB c{};
      VXHSV2RGB(c, fHue, int32_t(Trunc(x * xs)), v);
      hsvbPut(row, x, c);
    }
  }
}

void THSVBox::DrawHueBar() {
  const int32_t s = squareWidth();
  const int32_t w = fBack->Width();
  const int32_t h = fBack->Height();
  if (s <= 0 || h <= 0) return;
  const TRGB gap = VXColorToRGB(fBackground);
  const double k = 360.0 / h;
  const int32_t barStart = s + fBarsDistance;
  for (int32_t i = 0; i < h; ++i) {
    auto* row = static_cast<uint8_t*>(fBack->ScanLine(h - 1 - i));
    for (int32_t x = s; x < std::min(barStart, w); ++x) hsvbPut(row, x, gap);
    TRGB c{};
    VXHSV2RGB(c, int32_t(Round(i * k)), 99, 99);
    for (int32_t x = barStart; x < w; ++x) hsvbPut(row, x, c);
  }
}

void THSVBox::DrawMarkers() {
  if (!markersFit()) return;
  const int32_t s = squareWidth();
  const int32_t h = fBack->Height();
  TCanvas* c = fBack->Canvas();
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetWidth(1);
  // pmNot inverts what lies beneath, so a repeat call with the same values erases the outlines.
  c->Pen()->SetMode(pmNot);
  c->Brush()->SetStyle(bsClear);
  const auto hy = int32_t(Round(double(h - 1) * (359 - fHue) / 360.0));
  c->Rectangle(s + fBarsDistance, hy - 2, Width(), hy + 2);
  const auto sx = int32_t(Round(fSat / 99.0 * (s - 1)));
  const auto sy = h - int32_t(Round(double(h - 1) * fVal / 99.0)) - 1;
  c->Rectangle(sx - 3, sy - 3, sx + 3, sy + 3);
  c->Pen()->SetMode(pmCopy);
}

// Both areas are overwritten first, which drops the old markers, so a single DrawMarkers call
// leaves them shown.
void THSVBox::redrawAll() {
  DrawHueBar();
  DrawSatValArea();
  DrawMarkers();
}

// The hue bar is not redrawn here, so the first DrawMarkers must run while the old hue still gives
// its marker's place. fColor is left to the callers.
void THSVBox::setFromRGB(uint8_t r, uint8_t g, uint8_t b) {
  DrawMarkers();
  fRed = r;
  fGreen = g;
  fBlue = b;
  VXRGB2HSV(TRGB{b, g, r}, fHue, fSat, fVal);
  DrawSatValArea();
  DrawMarkers();
}

void THSVBox::SetRGB(uint8_t r, uint8_t g, uint8_t b) {
  setFromRGB(r, g, b);
  fColor = VXMakeColor(r, g, b);
  Repaint();
}

void THSVBox::SetColor(TColor cl) {
  const TRGB c = VXColorToRGB(cl);
  setFromRGB(c.r, c.g, c.b);
  fColor = cl;
  Repaint();
}

TColor THSVBox::GetColorAt(int32_t X, int32_t Y) {
  const int32_t s = squareWidth();
  const int32_t h = fBack->Height();
  if (s > 1 && X < s && h > 1) {
    TRGB c{};
    VXHSV2RGB(c, fHue, int32_t(Round(double(X) / (s - 1) * 99)), 99 - int32_t(Round(double(Y) / (h - 1) * 99)));
    return VXSwapRedBlue(c);
  }
  return fColor;
}

void THSVBox::SetHue(int32_t Value) {
  DrawMarkers();
  const int32_t v = std::clamp(Value, 0, 359);
  const bool changed = v != fHue;
  fHue = v;
  colourFromHSV();
  // The square's colours depend on the hue alone, so an unchanged hue saves recomputing them.
  if (changed) DrawSatValArea();
  DrawMarkers();
  Repaint();
}

void THSVBox::SetSat(int32_t Value) {
  DrawMarkers();
  fSat = std::clamp(Value, 0, 99);
  colourFromHSV();
  DrawMarkers();
  Repaint();
}

void THSVBox::SetVal(int32_t Value) {
  DrawMarkers();
  fVal = std::clamp(Value, 0, 99);
  colourFromHSV();
  DrawMarkers();
  Repaint();
}

void THSVBox::SetBackground(TColor Value) {
  fBackground = Value;
  redrawAll();
  Invalidate();
}

void THSVBox::SetHueBarWidth(int32_t Value) {
  if (Value < 0) return;
  fHueBarWidth = Value;
  redrawAll();
  Invalidate();
}

void THSVBox::SetBarsDistance(int32_t Value) {
  if (Value < 0) return;
  fBarsDistance = Value;
  redrawAll();
  Invalidate();
}

// With a square 80 wide, X = 79 gives saturation 99; Y = 0 gives value 99, or hue 359 on the bar.
// A point in the gap changes nothing.
void THSVBox::SelectAt(int32_t X, int32_t Y) {
  const int32_t s = squareWidth();
  const int32_t h = fBack->Height();
  if (!markersFit()) return;
  if (X < s) {
    DrawMarkers();
    fSat = int32_t(Round(double(X) / (s - 1) * 99));
    fVal = 99 - int32_t(Round(double(Y) / (h - 1) * 99));
  } else if (X >= s + fBarsDistance) {
    DrawMarkers();
    fHue = 359 - int32_t(Round(double(Y) / (h - 1) * 359));
    DrawSatValArea();
  } else {
    return;
  }
  colourFromHSV();
  // Handlers already see the new colour in the properties; the repaint follows once they return.
  if (OnChange) OnChange(this);
  DrawMarkers();
  Repaint();
}

void THSVBox::Paint() { Canvas()->Draw(0, 0, fBack.get()); }

void THSVBox::Resize() {
  sizeBackBitmap();
  redrawAll();
  Invalidate();
  TCustomControl::Resize();
}

void THSVBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  const int32_t s = squareWidth();
  if (Button != mbLeft || s <= 0) return;
  if (X < s) {
    fDrag = dragSquare;
    SelectAt(X, Y);
  } else if (X >= s + fBarsDistance) {
    fDrag = dragBar;
    SelectAt(X, Y);
  } else {
    fDrag = dragNone;
  }
}

// Clamping to the area where the drag began lets the pointer leave it: in a square 80 wide, X =
// 200 picks column 79.
void THSVBox::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  const int32_t s = squareWidth();
  if (!MouseCapture() || s <= 0) return;
  X = std::max(X, 0);
  Y = std::clamp(Y, 0, std::max(0, fBack->Height() - 1));
  if (fDrag == dragSquare) {
    SelectAt(std::min(X, s - 1), Y);
  } else if (fDrag == dragBar) {
    SelectAt(std::min(std::max(X, s + fBarsDistance), fBack->Width() - 1), Y);
  }
}

void THSVBox::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  fDrag = dragNone;
}

void THSVBox::WndProc(TMessage& Message) {
  // Everything shown comes from the back bitmap: the background is never
  // erased first, which would flicker.
  if (Message.Msg == WM_ERASEBKGND) {
    Message.Result = 0;
    return;
  }
  TCustomControl::WndProc(Message);
}

}  // namespace varnexa
