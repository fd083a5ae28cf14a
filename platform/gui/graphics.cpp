// Font, pen and brush attributes and the graphic base.

#include "platform/gui/graphics.h"

#include <algorithm>
#include <cstring>

#include "platform/gui/bitmap.h"
#include "platform/gui/gdi.h"
#include "platform/gui/gdi_objects_p.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

// Sets the ownership flag on the object behind a handle that a Handle method has just built. A
// null object is skipped.
template <typename T>
void markOwned(T* object) {
  if (object) object->life.ownedByGraphic = true;
}

// Takes the handle by reference because null is the state the Handle methods read as "not built
// yet". Leaving the old value would make them return a deleted handle. Calling it with nothing
// built does nothing.
template <typename H>
void dropHandle(H& handle) {
  if (handle) detail::deleteOwnedObject(handle);
  handle = nullptr;
}

}  // namespace

int32_t PenModeToRop2(TPenMode Mode) noexcept {
  // Indexed by the numeric value of TPenMode, so the entries must stay in the enumeration's order:
  // pmCopy is 4 and finds R2_COPYPEN, pmXor is 14 and finds R2_XORPEN.
  static constexpr int32_t kRop2[] = {R2_BLACK,       R2_WHITE,      R2_NOP,        R2_NOT,
                                      R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                                      R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,   R2_NOTMERGEPEN,
                                      R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,     R2_NOTXORPEN};
  // The bound keeps a value cast from outside the enumeration from reading past the table; it
  // becomes a plain copy.
  return Mode <= pmNotXor ? kRop2[Mode] : R2_COPYPEN;
}

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

// ---- font ------------------------------------------------------------------

TFont::TFont()
    : fName("Tahoma"), fHeight(-MulDiv(8, 96, 72)), fColor(clWindowText), fCharset(DEFAULT_CHARSET),
      fPitch(fpDefault) {}

TFont::~TFont() { dropHandle(fHandle); }

// Writes the fields directly instead of using the setters, so OnChange fires once for the whole
// copy, even if nothing differed. This font keeps its own resolution. Between resolutions the
// height passes through whole points and may round: -11 at 96 is size 8, which at 192 becomes -21,
// not -22.
void TFont::Assign(TPersistent* Source) {
  if (auto* f = dynamic_cast<TFont*>(Source)) {
    if (f == this) return;
    fName = f->fName;
    // The same size in points on a device of another resolution.
    fHeight = f->fPixelsPerInch == fPixelsPerInch ? f->fHeight
                                                  : -MulDiv(f->Size(), fPixelsPerInch, 72);
    fStyle = f->fStyle;
    fColor = f->fColor;
    fCharset = f->fCharset;
    fPitch = f->fPitch;
    fOrientation = f->fOrientation;
    fQuality = f->fQuality;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

void TFont::SetName(const std::string& Value) {
  if (Value.empty() || Value == fName) return;
  fName = Value;
  Changed();
}

int32_t TFont::Size() const noexcept { return -MulDiv(fHeight, 72, fPixelsPerInch); }

// Size 8 at 96 pixels per inch is 10.67 pixels, stored as height -11, which Size reads back as 8.
// A negative size gives a positive height, meaning a cell height.
void TFont::SetSize(int32_t Value) { SetHeight(-MulDiv(Value, fPixelsPerInch, 72)); }

void TFont::SetHeight(int32_t Value) {
  if (Value == fHeight) return;
  fHeight = Value;
  Changed();
}

void TFont::SetStyle(TFontStyles Value) {
  if (Value == fStyle) return;
  fStyle = Value;
  Changed();
}

void TFont::SetColor(TColor Value) {
  if (Value == fColor) return;
  fColor = Value;
  Changed();
}

void TFont::SetCharset(TFontCharset Value) {
  if (Value == fCharset) return;
  fCharset = Value;
  Changed();
}

void TFont::SetPitch(TFontPitch Value) {
  if (Value == fPitch) return;
  fPitch = Value;
  Changed();
}

void TFont::SetOrientation(int32_t Value) {
  if (Value == fOrientation) return;
  fOrientation = Value;
  Changed();
}

void TFont::SetQuality(TFontQuality Value) {
  if (Value == fQuality) return;
  fQuality = Value;
  Changed();
}

// The value is a divisor in Size, so zero must not get in. The built handle stays valid because
// LogFont uses the height and not the resolution, hence no call to Changed.
void TFont::SetPixelsPerInch(int32_t Value) {
  if (Value <= 0) throw EInvalidOperation("Font resolution must be positive");
  fPixelsPerInch = Value;
}

LOGFONT TFont::LogFont() const {
  LOGFONT lf;
  lf.lfHeight = fHeight;
  // Escapement and orientation get the same angle, so the baseline and the characters turn
  // together.
  lf.lfEscapement = fOrientation;
  lf.lfOrientation = fOrientation;
  lf.lfWeight = fStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = fStyle.Contains(fsItalic) ? 1 : 0;
  lf.lfUnderline = fStyle.Contains(fsUnderline) ? 1 : 0;
  lf.lfStrikeOut = fStyle.Contains(fsStrikeOut) ? 1 : 0;
  lf.lfCharSet = fCharset;
  lf.lfQuality = uint8_t(fQuality);  // the enumeration follows the quality values
  lf.lfPitchAndFamily = fPitch == fpFixed ? FIXED_PITCH : fPitch == fpVariable ? VARIABLE_PITCH
                                                                                : DEFAULT_PITCH;
  // Cut at a character boundary so the face name stays valid UTF-8.
  size_t n = std::min(fName.size(), size_t(LF_FACESIZE - 1));
  while (n > 0 && n < fName.size() && (uint8_t(fName[n]) & 0xC0) == 0x80) --n;
  std::memcpy(lf.lfFaceName, fName.data(), n);
  // n is at most LF_FACESIZE - 1, so the terminator always fits.
  lf.lfFaceName[n] = '\0';
  return lf;
}

// Built on first use and kept until the next Changed or the destructor, so callers must neither
// delete it nor hold it across a change of the font.
HFONT TFont::Handle() {
  if (!fHandle) {
    const LOGFONT lf = LogFont();
    fHandle = CreateFontIndirect(&lf);
    markOwned(detail::asFont(fHandle));
  }
  return fHandle;
}

// The old handle goes first, so an OnChange handler that asks for Handle gets one built from the
// new attributes. TPen and TBrush keep the same order.
void TFont::Changed() {
  dropHandle(fHandle);
  TGraphicsObject::Changed();
}

// Not marked as owned and not cached, so later changes to the font leave this handle as it was.
HFONT CreateFont(const TFont& Font) {
  const LOGFONT lf = Font.LogFont();
  return CreateFontIndirect(&lf);
}

// ---- pen -------------------------------------------------------------------

TPen::TPen() = default;
TPen::~TPen() { dropHandle(fHandle); }

void TPen::Assign(TPersistent* Source) {
  if (auto* p = dynamic_cast<TPen*>(Source)) {
    if (p == this) return;
    fColor = p->fColor;
    fWidth = p->fWidth;
    fStyle = p->fStyle;
    fMode = p->fMode;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

void TPen::SetColor(TColor Value) {
  if (Value == fColor) return;
  fColor = Value;
  Changed();
}

// Negative widths are ignored; zero is accepted and passed on to CreatePen.
void TPen::SetWidth(int32_t Value) {
  if (Value < 0 || Value == fWidth) return;
  fWidth = Value;
  Changed();
}

void TPen::SetStyle(TPenStyle Value) {
  if (Value == fStyle) return;
  fStyle = Value;
  Changed();
}

void TPen::SetMode(TPenMode Value) {
  if (Value == fMode) return;
  fMode = Value;
  Changed();
}

// Styles without a case, psSolid and psUserStyle, keep PS_SOLID, and psAlternate is drawn as dots.
// The colour is converted here, so the result holds until the next change.
HPEN TPen::Handle() {
  if (!fHandle) {
    uint32_t style = PS_SOLID;
    switch (fStyle) {
      case psDash: style = PS_DASH; break;
      case psDot: style = PS_DOT; break;
      case psDashDot: style = PS_DASHDOT; break;
      case psDashDotDot: style = PS_DASHDOTDOT; break;
      case psClear: style = PS_NULL; break;
      case psInsideFrame: style = PS_INSIDEFRAME; break;
      case psAlternate: style = PS_DOT; break;
      default: break;
    }
    fHandle = CreatePen(style, fWidth, COLORREF(ColorToRGB(fColor)));
    markOwned(detail::asPen(fHandle));
  }
  return fHandle;
}

void TPen::Changed() {
  dropHandle(fHandle);
  TGraphicsObject::Changed();
}

// ---- brush -----------------------------------------------------------------

TBrush::TBrush() = default;
TBrush::~TBrush() { dropHandle(fHandle); }

void TBrush::Assign(TPersistent* Source) {
  if (auto* b = dynamic_cast<TBrush*>(Source)) {
    if (b == this) return;
    fColor = b->fColor;
    fStyle = b->fStyle;
    // Only the pointer is copied: both brushes then refer to the same bitmap, which must outlive
    // its use by either.
    fBitmap = b->fBitmap;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

void TBrush::SetColor(TColor Value) {
  // A clear brush passes this test even with an unchanged colour, so setting white on a clear
  // white brush still makes it solid.
  if (Value == fColor && fStyle != bsClear) return;
  fColor = Value;
  if (fStyle == bsClear) fStyle = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle Value) {
  if (Value == fStyle) return;
  fStyle = Value;
  Changed();
}

void TBrush::SetBitmap(TBitmap* Value) {
  // Compares pointers, not pixels: setting the same bitmap again keeps the handle already built.
  if (Value == fBitmap) return;
  fBitmap = Value;
  Changed();
}

HBRUSH TBrush::Handle() {
  if (!fHandle) {
    const COLORREF color = COLORREF(ColorToRGB(fColor));
    if (fBitmap && !fBitmap->Empty())
      fHandle = CreatePatternBrush(fBitmap->Handle());
    // Reached with no handle when there is no bitmap, when it is empty, or when the pattern brush
    // could not be made; the style then decides.
    if (!fHandle) {
      switch (fStyle) {
        case bsSolid: fHandle = CreateSolidBrush(color); break;
        case bsClear: {
          LOGBRUSH lb{BS_NULL, 0, 0};
          fHandle = CreateBrushIndirect(&lb);
          break;
        }
        default:
          // Relies on the hatch styles following bsHorizontal in the order of the HS_ values:
          // bsCross is 6, less 2 gives 4, which is HS_CROSS.
          fHandle = CreateHatchBrush(uint32_t(fStyle - bsHorizontal) + HS_HORIZONTAL, color);
          break;
      }
    }
    markOwned(detail::asBrush(fHandle));
  }
  return fHandle;
}

void TBrush::Changed() {
  dropHandle(fHandle);
  TGraphicsObject::Changed();
}

// ---- graphic ---------------------------------------------------------------

void TGraphic::SetTransparent(bool Value) {
  if (Value == fTransparent) return;
  fTransparent = Value;
  Changed(this);
}

// Setting true goes through Changed and so notifies each time, even if the flag was already set;
// clearing it is silent.
void TGraphic::SetModified(bool Value) {
  if (Value)
    Changed(this);
  else
    fModified = false;
}

// The flag is set before the event, so a handler already sees Modified as true. The handler
// receives this graphic, whatever sender was passed in.
void TGraphic::Changed(TObject*) {
  fModified = true;
  if (OnChange) OnChange(this);
}

}  // namespace varnexa
