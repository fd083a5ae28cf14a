// TVXRichEdit's rendering: the document laid out and drawn into a device
// context, a platform bitmap or a TVXBitmap at a scale and alignment, and
// its measures.

#include <algorithm>
#include <cmath>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "uikit/vx_rich_edit.h"

namespace varnexa {
namespace {

int32_t vrpRound(double Value) { return int32_t(std::clamp(std::round(Value), -1.0e9, 1.0e9)); }
int32_t vrpTrunc(double Value) { return int32_t(std::clamp(std::trunc(Value), -1.0e9, 1.0e9)); }

bool vrpEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

// Lays Edit's document out in R (pixels of DC), aligned, and draws it.
void vrpRender(TVXRichEdit& Edit, HDC DC, TRect R, TVXHAlign HAlign, TVXVAlign VAlign, double ScaleX, double ScaleY,
               bool StraightAlpha) {
  if (!(ScaleX > 0) || !(ScaleY > 0) || !std::isfinite(ScaleX) || !std::isfinite(ScaleY)) return;
  const int32_t twipsX = 1440 / std::max(1, GetDeviceCaps(DC, LOGPIXELSX));
  const int32_t twipsY = 1440 / std::max(1, GetDeviceCaps(DC, LOGPIXELSY));
  TRect rect{vrpRound(R.Left * double(twipsX) / ScaleX), vrpRound(R.Top * double(twipsY) / ScaleY),
             vrpTrunc(R.Right * double(twipsX) / ScaleX), vrpTrunc(R.Bottom * double(twipsY) / ScaleY)};
  const TRect used = Edit.FormatRange(DC, rect, false, ScaleX, ScaleY);
  const int32_t usedWidth = used.Right - used.Left, usedHeight = used.Bottom - used.Top;
  if (HAlign == vxhCenter) rect.Left += (rect.Right - rect.Left - usedWidth) / 2;
  else if (HAlign == vxhRight) rect.Left = rect.Right - usedWidth;
  if (VAlign == vxvCenter) rect.Top += (rect.Bottom - rect.Top - usedHeight) / 2;
  else if (VAlign == vxvBottom) rect.Top = rect.Bottom - usedHeight;
  // Moved right, the layout takes the width it used (and a little more, so
  // that rounding wraps no line anew).
  if (HAlign == vxhRight || HAlign == vxhCenter) rect.Right = rect.Left + std::max(usedWidth, 1) + 2 * twipsX;
  (void)Edit.FormatRange(DC, rect, true, ScaleX, ScaleY, StraightAlpha);
}

}  // namespace

void TVXRichEdit::PaintTo(HDC DestDC, TRect R, TVXHAlign HAlign, TVXVAlign VAlign, double ScaleX, double ScaleY) {
  if (!DestDC || !HandleAllocated() || ClientWidth() <= 0 || ClientHeight() <= 0) return;
  if (vrpEmpty(R)) {
    R.Right = ClientWidth();
    R.Bottom = ClientHeight();
  }
  vrpRender(*this, DestDC, R, HAlign, VAlign, ScaleX, ScaleY, false);
}

void TVXRichEdit::PaintTo(TBitmap* Bitmap, TRect R, TVXHAlign HAlign, TVXVAlign VAlign, bool PaintBackground,
                          double ScaleX, double ScaleY) {
  if (!Bitmap || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return;
  if (vrpEmpty(R)) {
    R.Right = Bitmap->Width();
    R.Bottom = Bitmap->Height();
  }
  if (Bitmap->PixelFormat() == pfDevice) Bitmap->SetPixelFormat(pf24bit);
  TCanvas* canvas = Bitmap->Canvas();
  if (PaintBackground) {
    canvas->Brush()->SetColor(Color());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FillRect(TRect{0, 0, Bitmap->Width(), Bitmap->Height()});
  }
  // The document is drawn without the window: no second editor is needed.
  vrpRender(*this, canvas->Handle(), R, HAlign, VAlign, ScaleX, ScaleY, false);
}

void TVXRichEdit::PaintTo(TVXBitmap* Bitmap, TRect R, TVXHAlign HAlign, TVXVAlign VAlign, bool PaintBackground,
                          bool EnableAlpha, double ScaleX, double ScaleY) {
  if (!Bitmap || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return;
  if (vrpEmpty(R)) {
    R.Right = Bitmap->Width();
    R.Bottom = Bitmap->Height();
  }
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  const bool alpha = EnableAlpha && !PaintBackground;
  if (PaintBackground) {
    if (!Bitmap->Allocate(w, h, vx24RGB)) return;
    Bitmap->Fill(double(Color()));
  } else if (alpha) {
    // The text's own shape makes the alpha: a transparent near-white
    // ground whose alpha the drawn text raises to its coverage, the text's
    // colour staying undimmed.
    if (!Bitmap->Allocate(w, h, vx32RGB)) return;
    Bitmap->Fill(double(TColor(0xFFFEFF)));
    Bitmap->AlphaChannel()->Fill(0.0);
    Bitmap->SynchronizeRGBA(false, false);
  }
  TVXCanvas* canvas = Bitmap->VXCanvas();
  if (!canvas) return;
  vrpRender(*this, canvas->Handle(), R, HAlign, VAlign, ScaleX, ScaleY, alpha);
  if (alpha) {
    Bitmap->SynchronizeRGBA(true, true);
    Bitmap->SyncFull();
  } else {
    Bitmap->RemoveAlphaChannel(false, clWhite);
  }
}

void TVXRichEdit::PaintTo(TBitmap* Bitmap, int32_t Margin, TVXHAlign HAlign, TVXVAlign VAlign, bool PaintBackground,
                          double ScaleX, double ScaleY) {
  if (!Bitmap) return;
  // The margin lies inside the bitmap on every side.
  PaintTo(Bitmap, TRect{Margin, Margin, Bitmap->Width() - Margin, Bitmap->Height() - Margin}, HAlign, VAlign,
          PaintBackground, ScaleX, ScaleY);
}

void TVXRichEdit::PaintTo(TVXBitmap* Bitmap, int32_t Margin, TVXHAlign HAlign, TVXVAlign VAlign,
                          bool PaintBackground, bool EnableAlpha, double ScaleX, double ScaleY) {
  if (!Bitmap) return;
  PaintTo(Bitmap, TRect{Margin, Margin, Bitmap->Width() - Margin, Bitmap->Height() - Margin}, HAlign, VAlign,
          PaintBackground, EnableAlpha, ScaleX, ScaleY);
}

int32_t TVXRichEdit::TextHeight(HDC DestDC, int32_t Width) {
  TBitmap scratch(1, 1);
  HDC dc = DestDC ? DestDC : scratch.Canvas()->Handle();
  const int32_t twipsX = 1440 / std::max(1, GetDeviceCaps(dc, LOGPIXELSX));
  const int32_t twipsY = 1440 / std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
  const int64_t right = Width > 0 ? int64_t(Width) * twipsX : 0;
  const TRect used = FormatRange(dc, TRect{0, 0, int32_t(std::min<int64_t>(right, 1 << 30)), 100000 * twipsY}, false);
  return (used.Bottom - used.Top) / twipsY;
}

int32_t TVXRichEdit::TextWidth() {
  // The widest line laid out without wrapping, measured on the document.
  const TRect used = FormatRange(nullptr, TRect{0, 0, 0, 0}, false);
  return (used.Right - used.Left + 14) / 15 + 1;
}

}  // namespace varnexa
