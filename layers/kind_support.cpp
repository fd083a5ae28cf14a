/*
 * Shared plumbing for layer kinds: drawing targets, PDF shapes, font properties, bounded reading
 * of stored records, and holders for a kind's font and bitmap. A rendering goes through
 * prepareKindTarget, then the drawing, then finishKindTarget with the same EnableAlpha. A record
 * is read through KindRecordBounds, which works directly on the parent stream and lends its
 * RecordPartStream to the string and font readers, so both share one position; finish then moves
 * to the record's end. KindFont and KindBitmap give value-like copying to objects held by pointer,
 * and KindBitmap also tracks who frees the bitmap.
 */
#include "layers/kind_support.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "docwriters/pdf_document.h"
#include "foundation/stream_records.h"
#include "io/io_params.h"
#include "layers/kind_values.h"
#include "layers/layer_property_values.h"
#include "layers/layer_viewer.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/string_utils.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/streams.h"

namespace varnexa::detail {

namespace {
[[noreturn]] void corrupted() { throw EVXException("VXN File has been corrupted"); }
}  // namespace

// Sizes below 1 are raised to 1, so a request for 0 x -5 gives a 1 x 1 target. If Dest was null,
// the caller gets the new bitmap through the reference. The result is white, and fully transparent
// when EnableAlpha is set, so only what is drawn afterwards becomes visible.
TVXCanvas& prepareKindTarget(TVXBitmap*& Dest, int32_t Width, int32_t Height, bool EnableAlpha) {
  Width = std::max(Width, 1);
  Height = std::max(Height, 1);
  // Dest is reused, never replaced: callers pass bitmaps that others own
  // (the shared scratch bitmap among them).
  if (!Dest) Dest = new TVXBitmap();
  const TVXPixelFormat format = EnableAlpha ? vx32RGB : vx24RGB;
  // A reused bitmap with matching geometry and format skips the allocation, so it may still hold
  // old pixels; the fill below clears them.
  if (Dest->Width() != Width || Dest->Height() != Height || Dest->PixelFormat() != format) {
    if (!Dest->Allocate(Width, Height, format)) throw EVXException("Cannot allocate the layer bitmap");
  }
  Dest->Fill(double(clWhite));
  if (EnableAlpha)
    Dest->AlphaChannel()->Fill(0.0);
  else if (Dest->HasAlphaChannel())
    Dest->RemoveAlphaChannel(false, clWhite);
  TVXCanvas* canvas = Dest->VXCanvas();
  if (!canvas) throw EVXException("Cannot draw the layer");
  return *canvas;
}

// Without alpha the channel is removed again here, so that none created during drawing stays in
// the result.
void finishKindTarget(TVXBitmap* Dest, bool EnableAlpha) {
  if (!Dest) return;
  if (EnableAlpha)
    Dest->SynchronizeRGBA(true, true);
  else
    Dest->RemoveAlphaChannel(false, clWhite);
}

// Both axes start at 96 and are settled separately: a stored resolution below 1 is ignored, and so
// is a scale that is not finite and positive. With 300 dpi and a scale of 0.5 the result is 150.
// Without an owner or its parameters the scale is not applied.
void ownerResolution(IVXLayerViewer* Owner, double& DpiX, double& DpiY) {
  DpiX = DpiY = 96;
  if (!Owner) return;
  TIOParams* params = Owner->IOParams();
  if (!params) return;
  if (params->DpiX() >= 1) DpiX = params->DpiX();
  if (params->DpiY() >= 1) DpiY = params->DpiY();
  // The view's measuring scale makes the resolution the measures use.
  const double sx = Owner->ScaleX(), sy = Owner->ScaleY();
  if (std::isfinite(sx) && sx > 0) DpiX *= sx;
  if (std::isfinite(sy) && sy > 0) DpiY *= sy;
}

void setLabelFont(TFont& Font, const std::string& Name, int32_t Size) {
  Font.SetName(Name);
  Font.SetSize(Size);
  Font.SetColor(clBlack);
  Font.SetCharset(DEFAULT_CHARSET);
  Font.SetStyle(TFontStyles{});
}

// Converts points to pixels at the font's own resolution, then scales: size 12 at 96 pixels per
// inch and Scale 1 gives 12 * 96 / 72 = 16. The sign of the size is dropped.
double pdfFontSize(TFont& Font, double Scale) {
  const double ppi = Font.PixelsPerInch() > 0 ? Font.PixelsPerInch() : 96;
  return std::fabs(double(Font.Size())) * Scale * ppi / 72.0;
}

// Unturned ellipses and rectangles at any angle are written as PDF primitives; other shapes,
// turned ellipses included, go to AddShape. Angle is in whole degrees, and multiples of 360 count
// as unturned.
void addPdfShape(TVXPaginor& Dest, double X1, double Y1, double X2, double Y2, TVXShape Shape, int32_t Angle,
                 TColor LineColor, double LineWidth, double LineOpacity, bool Filled, TColor FillColor,
                 double FillOpacity) {
  if (Shape == vxsEllipse && Angle % 360 == 0) {
    Dest.AddEllipse(X1, Y1, X2, Y2, LineColor, LineWidth, LineOpacity, Filled, FillColor, FillOpacity);
  } else if (Shape == vxsRectangle) {
    std::vector<TDPoint> corners{{X1, Y1}, {X2, Y1}, {X2, Y2}, {X1, Y2}};
    if (Angle % 360 != 0) {
      // Turned anticlockwise on the page (y grows downwards) about the centre.
      const double cx = (X1 + X2) / 2, cy = (Y1 + Y2) / 2, r = Angle * std::numbers::pi / 180;
      for (TDPoint& p : corners) {
        const double dx = p.X - cx, dy = p.Y - cy;
        // For a box (0, 0)-(4, 2) turned by 90 the centre is (2, 1), and the corner (0, 0) lands
        // on (1, 3).
        p = TDPoint{cx + dx * std::cos(r) + dy * std::sin(r), cy - dx * std::sin(r) + dy * std::cos(r)};
      }
    }
    // A closed path; an unfilled one is closed by repeating its first corner.
    if (!Filled) corners.push_back(corners.front());
    Dest.AddLinePath(corners, LineColor, LineWidth, LineOpacity, vxpdfButtCaps, Filled, FillColor, FillOpacity);
  } else {
    (void)Dest.AddShape(X1, Y1, X2, Y2, Shape, Angle, LineColor, LineWidth, LineOpacity, Filled, FillColor,
                        FillOpacity);
  }
}

void addFontProperties(TStrings* Props, TFont& Font) {
  const std::string sep(1, Props->NameValueSeparator());
  Props->Add("VXLP_FontName" + sep + Font.Name());
  Props->Add("VXLP_FontSize" + sep + propertyText(Font.Size()));
  Props->Add("VXLP_FontColor" + sep + propertyColorText(Font.Color()));
}

// Returns false for a key that is not a font property, leaving Font untouched, so a caller can try
// the key elsewhere. The keys match those written by addFontProperties, compared without regard to
// case.
bool setFontProperty(TFont& Font, const std::string& Key, const std::string& Value) {
  if (SameText(Key, "VXLP_FontName"))
    Font.SetName(Value);
  else if (SameText(Key, "VXLP_FontSize"))
    Font.SetSize(propertyInt(Value));
  else if (SameText(Key, "VXLP_FontColor"))
    Font.SetColor(propertyColor(Value));
  else
    return false;
  return true;
}

TStream& streamOf(TStream* Stream) {
  if (!Stream) throw EVXException("Stream expected, nil given");
  return *Stream;
}

// NaN and infinities become 0, and values outside the 32-bit range stick to its limits: 3e9 gives
// 2147483647.
int32_t roundInt(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp<double>(double(Round(v)), -2147483648.0, 2147483647.0));
}

// Opacity counts only when Transparency is 255: 0.2 then gives 51. Any other Transparency is
// returned as it is.
int32_t svgAlpha(int32_t Transparency, double Opacity) {
  return Transparency == 255 ? static_cast<int32_t>(Round(Opacity * 255)) : Transparency;
}

// Cuts the request at the end of the part: with 3 bytes left, a read of 8 asks the parent for 3.
// At or past the end it returns 0.
int64_t RecordPartStream::Read(void* Buffer, int64_t Count) {
  const int64_t left = fEnd - fParent.Position();
  if (Count <= 0 || left <= 0) return 0;
  return fParent.Read(Buffer, std::min(Count, left));
}

int64_t RecordPartStream::Write(const void*, int64_t) { return 0; }

// Positions are those of the parent stream, not relative to the part; only soEnd is measured from
// the part's end. Size follows the same convention and returns an end position, not a length.
int64_t RecordPartStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (Origin == soEnd) return fParent.Seek(fEnd + Offset, soBeginning);
  return fParent.Seek(Offset, Origin);
}

int64_t RecordPartStream::Size() { return std::min(fEnd, fParent.Size()); }

KindRecordBounds::KindRecordBounds(TStream& Stream, int64_t Start, int32_t Size, const char* Damaged)
    : fStream(Stream), fPart(Stream, Start + Size), fEnd(Start + Size), fDamaged(Damaged) {}

void KindRecordBounds::damaged() const { throw EVXException(fDamaged); }

// Checked before the bytes are consumed. For a record at 100 of 20 bytes, an i32 at position 117
// fails because only 3 bytes remain. A parent stream that ends early lowers the limit too.
void KindRecordBounds::need(int64_t Count) {
  if (Count < 0 || Count > fPart.Size() - fStream.Position()) damaged();
}

uint8_t KindRecordBounds::u8() {
  need(1);
  return fStream.ReadValue<uint8_t>();
}

int32_t KindRecordBounds::i32() {
  need(4);
  return fStream.ReadValue<int32_t>();
}

double KindRecordBounds::f64() {
  need(8);
  const double d = fStream.ReadValue<double>();
  if (!std::isfinite(d)) damaged();
  return d;
}

void KindRecordBounds::bytes(void* Buffer, int64_t Count) {
  need(Count);
  fStream.ReadBuffer(Buffer, Count);
}

// The stored string and font readers raise a read error at the end of the
// part; that is damaged data of the kind.
std::string KindRecordBounds::wideText() {
  try {
    return VXReadWideStringAsString(&fPart);
  } catch (const EReadError&) {
    damaged();
  }
}

void KindRecordBounds::font(TFont& Font) {
  try {
    VXLoadFontFromStream(&fPart, &Font);
  } catch (const EReadError&) {
    damaged();
  }
}

void KindRecordBounds::skip(int64_t Count) {
  need(Count);
  fStream.Seek(Count, soCurrent);
}

// Jumps to the declared end however much was read, so unread trailing data is skipped and the next
// record starts in the right place.
void KindRecordBounds::finish() { fStream.SetPosition(fEnd); }

uint8_t storedOrdinal(uint8_t Value, uint8_t Last) {
  if (Value > Last) corrupted();
  return Value;
}

}  // namespace varnexa::detail

namespace varnexa::detail {

KindFont::KindFont() : fFont(std::make_unique<TFont>()) {}

KindFont::KindFont(const KindFont& Other) : KindFont() { fFont->Assign(Other.fFont.get()); }

// The handler is detached during Assign, so copying does not notify, and it is put back even when
// Assign throws. This font therefore keeps its own handler.
KindFont& KindFont::operator=(const KindFont& Other) {
  if (this == &Other) return *this;
  TNotifyEvent handler = std::move(fFont->OnChange);
  fFont->OnChange = nullptr;
  try {
    fFont->Assign(Other.fFont.get());
  } catch (...) {
    fFont->OnChange = std::move(handler);
    throw;
  }
  fFont->OnChange = std::move(handler);
  return *this;
}

KindFont::~KindFont() = default;

KindBitmap::KindBitmap() : fBitmap(new TVXBitmap()) {}

KindBitmap::KindBitmap(TVXBitmap* Bitmap, bool Owned) : fBitmap(Bitmap), fOwned(Owned) {
  if (!fBitmap) {
    fBitmap = new TVXBitmap();
    fOwned = true;
  }
}

// The copy lives in fOwnBitmap, whose unique_ptr frees it whatever fOwned says; the flag is only
// carried along from Other.
KindBitmap::KindBitmap(const KindBitmap& Other)
    : fOwned(Other.fOwned), fOwnBitmap(std::make_unique<TVXBitmap>()) {
  fBitmap = fOwnBitmap.get();
  fBitmap->AssignEx(Other.fBitmap, true);
}

KindBitmap::KindBitmap(KindBitmap&& Other) : fOwned(Other.fOwned), fOwnBitmap(std::make_unique<TVXBitmap>()) {
  fBitmap = fOwnBitmap.get();
  Other.fBitmap->SwitchTo(fBitmap);
}

// Copies into the bitmap already held, so pointers to it stay valid and the ownership flag does
// not change.
KindBitmap& KindBitmap::operator=(const KindBitmap& Other) {
  if (this != &Other) fBitmap->AssignEx(Other.fBitmap, true);
  return *this;
}

KindBitmap& KindBitmap::operator=(KindBitmap&& Other) {
  if (this == &Other) return *this;
  Other.fBitmap->SwitchTo(fBitmap);
  fOwned = Other.fOwned;
  return *this;
}

KindBitmap::~KindBitmap() { release(); }

void KindBitmap::release() noexcept {
  // A bitmap held by fOwnBitmap is left to its unique_ptr; deleting it here would free it twice.
  if (fBitmap != fOwnBitmap.get() && fOwned) delete fBitmap;
  fBitmap = nullptr;
}

// Passing the bitmap already held changes only the flag. Null is replaced by a new empty bitmap
// that is always owned, so fBitmap stays non-null.
void KindBitmap::reset(TVXBitmap* Value, bool Owned) {
  if (Value != fBitmap) {
    if (fBitmap != fOwnBitmap.get() && fOwned) delete fBitmap;
    if (!Value) {
      Value = new TVXBitmap();
      Owned = true;
    }
    fBitmap = Value;
  }
  fOwned = Owned;
}

}  // namespace varnexa::detail
