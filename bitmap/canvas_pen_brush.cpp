// The canvas's pen and brush: platform attributes mirrored into the layer's
// objects.

#include "bitmap/canvas.h"
#include "bitmap/gdiplus_binding.h"
#include "foundation/definitions.h"
#include "foundation/vxsettings.h"
#include <algorithm>
#include "platform/gui/gdiplus.h"

namespace varnexa {

namespace {

// The layer is there to use: the global setting on and the layer started by
// the binding.
bool gdiPlusAvailable() { return VXGetGlobalSettings()->UseGDIPlus() && detail::gdiPlusLoaded(); }

// Maps any stored alpha into a byte: -5 gives 0 and 300 gives 255. The setters keep the raw value,
// so Transparency() can return a number outside 0 to 255.
uint8_t alphaOf(int32_t Transparency) noexcept { return uint8_t(std::clamp(Transparency, 0, 255)); }

}  // namespace

// ---- pen -------------------------------------------------------------------

TVXPen::TVXPen(TPen* Pen)
    : fVclPen(Pen),
      fColor(Pen ? Pen->Color() : TColor(0xFFFFFF)),
      fWidth(Pen ? float(Pen->Width()) : 1.0f),
      fStyle(Pen ? Pen->Style() : psSolid),
      fMode(Pen ? Pen->Mode() : pmCopy) {
  // When the layer is not available the pointer stays nullptr, and the setters then only store
  // values and pass some of them to the platform pen.
  if (gdiPlusAvailable()) RecreateGDIPlusPen();
}

TVXPen::~TVXPen() {
  if (fGdiPlusPen) gdiplus::GdipDeletePen(fGdiPlusPen);
}

// psClear forces alpha 0 without touching fTransparency, so the chosen alpha is still there when
// the style changes back.
uint32_t TVXPen::GetARGB() const noexcept {
  return VXColorToARGB(fColor, fStyle == psClear ? 0 : alphaOf(fTransparency));
}

void TVXPen::RecreateGDIPlusPen() {
  // The pointer is cleared right after the delete, so a failed creation is seen as nullptr below
  // and the destructor cannot free the old pen twice.
  if (fGdiPlusPen) {
    gdiplus::GdipDeletePen(fGdiPlusPen);
    fGdiPlusPen = nullptr;
  }
  gdiplus::GdipCreatePen1(GetARGB(), fWidth, gdiplus::UnitPixel, &fGdiPlusPen);
  if (!fGdiPlusPen) throw EVXException("Cannot create TVXPen. Ensure GDI+ is installed on system.");
  // A new layer pen knows only its colour, width and unit, so dash style, join and caps have to be
  // applied again from the fields.
  applyStyle();
  gdiplus::GdipSetPenLineJoin(fGdiPlusPen, fLineJoin);
  gdiplus::GdipSetPenStartCap(fGdiPlusPen, fLineStartCap);
  gdiplus::GdipSetPenEndCap(fGdiPlusPen, fLineEndCap);
}

void TVXPen::applyStyle() {
  if (!fGdiPlusPen) return;
  // The colour's alpha follows the style both ways: a pen leaving psClear
  // becomes visible again.
  gdiplus::GdipSetPenColor(fGdiPlusPen, GetARGB());
  if (fStyle == psClear) {
    gdiplus::GdipSetPenDashStyle(fGdiPlusPen, gdiplus::DashStyleSolid);
  } else if (fStyle == psInsideFrame) {
    gdiplus::GdipSetPenDashStyle(fGdiPlusPen, gdiplus::DashStyleSolid);
  } else {
    // The ordinal is passed on unchanged as the dash style, so the styles that reach this branch
    // must be numbered as the layer numbers its dashes.
    gdiplus::GdipSetPenDashStyle(fGdiPlusPen, fStyle);
  }
}

void TVXPen::SetColor(TColor Value) {
  if (Value == fColor) return;
  fColor = Value;
  if (fGdiPlusPen) gdiplus::GdipSetPenColor(fGdiPlusPen, GetARGB());
  if (fVclPen) fVclPen->SetColor(Value);
}

// Alpha goes to the layer pen alone; the platform pen is not told.
void TVXPen::SetTransparency(int32_t Value) {
  if (Value == fTransparency) return;
  fTransparency = Value;
  if (fGdiPlusPen) gdiplus::GdipSetPenColor(fGdiPlusPen, GetARGB());
}

void TVXPen::SetWidth(float Value) {
  if (Value == fWidth) return;
  // A width the layer refuses (negative, not finite, absurd) is not taken.
  if (!(Value >= 0 && Value <= 1e6f)) return;
  fWidth = Value;
  if (fGdiPlusPen) gdiplus::GdipSetPenWidth(fGdiPlusPen, Value);
  // The platform pen takes whole pixels and the fraction is cut off: 2.7 stays 2.7 in the layer
  // pen but becomes 2 here.
  if (fVclPen) fVclPen->SetWidth(int32_t(Value));
}

void TVXPen::SetStyle(TPenStyle Value) {
  if (Value == fStyle) return;
  fStyle = Value;
  applyStyle();
  if (fVclPen) fVclPen->SetStyle(Value);
}

// The mode reaches only the platform pen, so it does not change the layer pen.
void TVXPen::SetMode(TPenMode Value) {
  fMode = Value;
  if (fVclPen) fVclPen->SetMode(Value);
}

void TVXPen::SetLineJoin(TVXCanvasPenLineJoin Value) {
  if (Value == fLineJoin) return;
  fLineJoin = Value;
  if (fGdiPlusPen) gdiplus::GdipSetPenLineJoin(fGdiPlusPen, Value);
}

void TVXPen::SetLineStartCap(TVXCanvasPenLineCap Value) {
  if (Value == fLineStartCap) return;
  fLineStartCap = Value;
  if (fGdiPlusPen) gdiplus::GdipSetPenStartCap(fGdiPlusPen, Value);
}

void TVXPen::SetLineEndCap(TVXCanvasPenLineCap Value) {
  if (Value == fLineEndCap) return;
  fLineEndCap = Value;
  if (fGdiPlusPen) gdiplus::GdipSetPenEndCap(fGdiPlusPen, Value);
}

HPEN TVXPen::Handle() const { return fVclPen ? fVclPen->Handle() : nullptr; }

// ---- brush -----------------------------------------------------------------

TVXBrush::TVXBrush(TBrush* Brush)
    : fVclBrush(Brush), fColor(Brush ? Brush->Color() : TColor(0xFFFFFF)), fStyle(Brush ? Brush->Style() : bsSolid) {
  if (gdiPlusAvailable()) RecreateGDIPlusBrush();
}

TVXBrush::~TVXBrush() {
  if (fGdiPlusBrush) gdiplus::GdipDeleteBrush(fGdiPlusBrush);
}

uint32_t TVXBrush::GetARGB() const noexcept {
  return VXColorToARGB(fColor, fStyle == bsClear ? 0 : alphaOf(fTransparency));
}

// The back alpha starts at 0, so the back colour of a hatch or gradient is invisible until
// SetBackTransparency raises it.
uint32_t TVXBrush::GetBackARGB() const noexcept { return VXColorToARGB(fBackColor, alphaOf(fBackTransparency)); }

void TVXBrush::RecreateGDIPlusBrush() {
  if (fGdiPlusBrush) {
    gdiplus::GdipDeleteBrush(fGdiPlusBrush);
    fGdiPlusBrush = nullptr;
  }
  // A gradient takes precedence over the style and is recognised by its end point alone. A
  // horizontal gradient of width 0 ends at (0, 0) and so falls through to the style's brush.
  if (fGradientEnd.X != 0 || fGradientEnd.Y != 0) {
    const gdiplus::GpPointF from{float(fGradientStart.X), float(fGradientStart.Y)};
    const gdiplus::GpPointF to{float(fGradientEnd.X), float(fGradientEnd.Y)};
    // The colour runs from the front colour at the start to the back colour at the end, and the
    // flipped tiling mirrors it beyond that. The centre gradients rely on this: with width 100 the
    // end is at 50, and the colours run back to the front colour at 100.
    gdiplus::GdipCreateLineBrush(&from, &to, GetARGB(), GetBackARGB(), gdiplus::WrapModeTileFlipXY, &fGdiPlusBrush);
    if (!fGdiPlusBrush) throw EVXException("Cannot create TVXBrush (3). Ensure GDI+ is installed on system.");
  } else if (fStyle == bsSolid || fStyle == bsClear) {
    gdiplus::GdipCreateSolidFill(GetARGB(), &fGdiPlusBrush);
    if (!fGdiPlusBrush) throw EVXException("Cannot create TVXBrush (1). Ensure GDI+ is installed on system.");
  } else {
    // Solid and clear are handled above, so the hatch numbers start two ordinals later: style 2
    // gives hatch 0, style 3 gives hatch 1.
    gdiplus::GdipCreateHatchBrush(int32_t(fStyle) - 2, GetARGB(), GetBackARGB(), &fGdiPlusBrush);
    if (!fGdiPlusBrush) throw EVXException("Cannot create TVXBrush (2). Ensure GDI+ is installed on system.");
  }
}

void TVXBrush::SetColor(TColor Value) {
  if (Value == fColor) return;
  fColor = Value;
  if (fVclBrush) {
    // Setting a colour may turn the platform brush solid.
    fVclBrush->SetColor(Value);
    fVclBrush->SetStyle(fStyle);
  }
  // Unlike the pen, which is changed in place, the brush is deleted and made anew, so a pointer
  // taken earlier from GdiPlusBrush() is no longer valid.
  if (gdiPlusAvailable()) RecreateGDIPlusBrush();
}

void TVXBrush::SetTransparency(int32_t Value) {
  if (Value == fTransparency) return;
  fTransparency = Value;
  if (gdiPlusAvailable()) RecreateGDIPlusBrush();
}

void TVXBrush::SetBackColor(TColor Value) {
  if (Value == fBackColor) return;
  fBackColor = Value;
  if (gdiPlusAvailable()) RecreateGDIPlusBrush();
}

void TVXBrush::SetBackTransparency(int32_t Value) {
  if (Value == fBackTransparency) return;
  fBackTransparency = Value;
  if (gdiPlusAvailable()) RecreateGDIPlusBrush();
}

void TVXBrush::SetStyle(TBrushStyle Value) {
  if (Value == fStyle) return;
  fStyle = Value;
  if (fVclBrush) fVclBrush->SetStyle(Value);
  if (gdiPlusAvailable()) RecreateGDIPlusBrush();
}

TBitmap* TVXBrush::Bitmap() const noexcept { return fVclBrush ? fVclBrush->Bitmap() : nullptr; }

// The pattern goes to the platform brush only; neither fStyle nor the layer brush changes.
void TVXBrush::SetBitmap(TBitmap* Value) {
  if (fVclBrush) fVclBrush->SetBitmap(Value);
}

void TVXBrush::SetGradient(TVXGDIPlusGradient Dir, int32_t Width, int32_t Height) {
  // Both points are reset first because the cases below set only the coordinates they need.
  fGradientStart = TDPoint{};
  fGradientEnd = TDPoint{};
  switch (Dir) {
    case gpgNone: break;
    case gpgHorizontal: fGradientEnd.X = Width; break;
    case gpgVertical: fGradientEnd.Y = Height; break;
    // Integer division drops the odd pixel: width 101 ends at 50.
    case gpgHorzCenter: fGradientEnd.X = Width / 2; break;
    case gpgVertCenter: fGradientEnd.Y = Height / 2; break;
    case gpgDiagonal: fGradientEnd = TDPoint{double(Width), double(Height)}; break;
    // Runs from the top right corner to the bottom left: for 100 x 60, from (100, 0) to (0, 60).
    case gpgDiagonal2:
      fGradientStart.X = Width;
      fGradientEnd.Y = Height;
      break;
    case gpgDiagCenter: fGradientEnd = TDPoint{double(Width / 2), double(Height / 2)}; break;
    // Here 100 x 60 gives a start of (0, 30) and an end of (50, 0).
    case gpgDiagCenter2:
      fGradientEnd.X = Width / 2;
      fGradientStart.Y = Height / 2;
      break;
  }
  // With gpgNone both points are zero, so this rebuild brings back the solid or hatch brush of the
  // current style.
  if (gdiPlusAvailable()) RecreateGDIPlusBrush();
}

}  // namespace varnexa
