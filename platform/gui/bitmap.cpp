// The platform bitmap and its canvas.

#include "platform/gui/bitmap.h"

#include <algorithm>
#include <cstring>

#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/gui/gdi_objects_p.h"
#include "platform/rtl/row_length.h"

namespace varnexa {

using detail::BitmapObject;

namespace {

// pf15bit and pf16bit both occupy 16 bits, so the bit count alone cannot tell them apart; allocate
// passes the difference on as the 565 flag.
int32_t bitsOf(TPixelFormat f) noexcept {
  switch (f) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf32bit: return 32;
    default: return 24;  // pfDevice: see the header
  }
}

BitmapObject* imageOf(HBITMAP h) noexcept { return detail::asBitmap(h); }

}  // namespace

// Rounds a row up to whole alignment units, given in bits: 10 pixels of 24 bits are 240 bits,
// which take 8 units of 32, so 32 bytes. Arguments out of range give -1, and the limits keep the
// product well inside 64 bits.
int64_t BytesPerScanline(int64_t PixelsPerScanline, int64_t BitsPerPixel, int64_t Alignment) noexcept {
  if (PixelsPerScanline < 0 || PixelsPerScanline > 0x7FFFFFFF || BitsPerPixel <= 0 ||
      BitsPerPixel > 64 || (Alignment != 8 && Alignment != 16 && Alignment != 32))
    return -1;
  const int64_t bits = PixelsPerScanline * BitsPerPixel;
  return ((bits + Alignment - 1) / Alignment) * (Alignment / 8);
}

// The canvas of a bitmap: a memory context with the bitmap's pixels
// selected, made on first drawing and following the pixels when a size or
// format change replaces them.
class TBitmapCanvas : public TCanvas {
public:
  explicit TBitmapCanvas(TBitmap* Bitmap) : fBitmap(Bitmap) {}
  ~TBitmapCanvas() override {
    if (fDC) {
      // The base canvas lets go of the handle before the context is deleted, and the original
      // bitmap is selected back so that the image is no longer in use by a context when its owner
      // deletes it.
      HDC dc = fDC;
      SetHandle(nullptr);
      SelectObject(dc, fOldBitmap);
      DeleteDC(dc);
    }
  }

  // Has to run while the previous image still exists, because that one is still selected in the
  // context; replaceImage therefore deletes it only afterwards. Before the first drawing there is
  // no context and nothing to do.
  void imageChanged() {
    if (!fDC) return;
    Refresh();
    if (fBitmap->fImage)
      SelectObject(fDC, fBitmap->fImage);
    else
      SelectObject(fDC, fOldBitmap);
  }

protected:
  void CreateHandle() override {
    if (fDC) return;
    fDC = CreateCompatibleDC(nullptr);
    fOldBitmap = fBitmap->fImage ? SelectObject(fDC, fBitmap->fImage) : nullptr;
    // An empty bitmap selects nothing, so there is no previous object to remember; the stock
    // bitmap takes that place and is what gets selected when the image goes away.
    if (!fOldBitmap) fOldBitmap = detail::stockMonoBitmap();
    SetHandle(fDC);
  }

private:
  TBitmap* fBitmap;
  HDC fDC = nullptr;
  HGDIOBJ fOldBitmap = nullptr;
};

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int32_t AWidth, int32_t AHeight) { SetSize(AWidth, AHeight); }

TBitmap::~TBitmap() {
  // The canvas goes first, as its destructor deselects fImage, which must still be alive at that
  // point.
  fCanvas.reset();
  if (fImage) detail::deleteOwnedObject(fImage);
}

// Takes ownership of the image, which may be null for an empty bitmap, and frees the one it
// replaces. The caller sets the size and format fields itself.
void TBitmap::replaceImage(HBITMAP image) {
  HBITMAP old = fImage;
  fImage = image;
  if (BitmapObject* b = imageOf(image)) b->life.ownedByGraphic = true;
  if (fCanvas) static_cast<TBitmapCanvas*>(fCanvas.get())->imageChanged();
  if (old) detail::deleteOwnedObject(old);
}

// Every change of size or format ends up here. The new pixels are completed before any field is
// touched, so an exception leaves the bitmap as it was. If either side is 0 there is no image, yet
// the size and format are still recorded.
void TBitmap::allocate(int32_t width, int32_t height, TPixelFormat format, bool keepPixels) {
  if (width < 0 || height < 0)
    throw EInvalidGraphic("Invalid bitmap size " + std::to_string(width) + " x " +
                          std::to_string(height));
  if (format == pfCustom || format > pfCustom) throw EInvalidGraphic("Invalid pixel format");
  BitmapObject* old = imageOf(fImage);
  std::unique_ptr<BitmapObject> fresh;
  if (width > 0 && height > 0) {
    fresh = std::make_unique<BitmapObject>(width, height, uint16_t(bitsOf(format)), false,
                                           format == pf16bit);
    // Device-independent bitmaps tell their pixel address, as DIB sections do.
    fresh->dibSection = format != pfDevice;
    // Comparing bit counts is not enough: a change from pf15bit to pf16bit keeps 16 bits but moves
    // the colour fields, so it needs the conversion through RGB.
    const bool sameLayout = old && old->bitCount() == fresh->bitCount() &&
                            old->rgb565() == fresh->rgb565();
    // A palette format that grows keeps the old entries (and so the pixel
    // indices) in front of its default table.
    const bool keepIndices = old && old->isPaletted() && fresh->isPaletted() &&
                             old->bitCount() <= fresh->bitCount();
    if (keepIndices) {
      std::copy(old->colors().begin(), old->colors().begin() + old->colorCount(),
                fresh->colors().begin());
    } else if (fresh->isPaletted() && !fPendingPalette.empty()) {
      std::copy(fPendingPalette.begin(),
                fPendingPalette.begin() + std::min<int64_t>(int64_t(fPendingPalette.size()), fresh->colorCount()),
                fresh->colors().begin());
    }
    if (keepPixels && old) {
      const int32_t rows = std::min(old->height(), height);
      const int32_t cols = std::min(old->width(), width);
      for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* in = old->row(y);
        uint8_t* out = fresh->row(y);
        // Only formats with whole bytes per pixel can be copied this way; for 1 and 4 bits the
        // division by 8 gives 0 and nothing would be copied, so those go pixel by pixel.
        if (sameLayout && old->bitCount() >= 8) {
          std::memcpy(out, in, size_t(int64_t(cols) * (old->bitCount() / 8)));
        } else if (keepIndices || sameLayout) {
          for (int32_t x = 0; x < cols; ++x) fresh->setRaw(out, x, old->rawAt(in, x));
        } else {
          // Layouts that differ meet in RGB: each old value is decoded with the old image's format
          // and colours, then encoded for the new one. Going from 8 to 4 bits takes this path too,
          // because the old indices may not fit.
          for (int32_t x = 0; x < cols; ++x)
            fresh->setRaw(out, x, fresh->rawFromRgb(old->rgbFromRaw(old->rawAt(in, x))));
        }
      }
    }
  }
  // The waiting palette is dropped once a paletted image exists; until then it survives empty
  // sizes and true-colour formats.
  if (fresh && fresh->isPaletted()) fPendingPalette.clear();
  fWidth = width;
  fHeight = height;
  fPixelFormat = format;
  replaceImage(fresh.release());
}

// Makes a deep copy, so later drawing on either bitmap does not affect the other. A null source
// empties this one but keeps its pixel format; a source of another class is left to TGraphic.
void TBitmap::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (!Source) {
    allocate(0, 0, fPixelFormat, false);
    Changed(this);
    return;
  }
  auto* src = dynamic_cast<TBitmap*>(Source);
  if (!src) {
    TGraphic::Assign(Source);
    return;
  }
  std::unique_ptr<BitmapObject> copy;
  if (BitmapObject* s = imageOf(src->fImage)) {
    copy = std::make_unique<BitmapObject>(s->width(), s->height(), s->bitCount(), s->topDown(),
                                          s->rgb565());
    copy->colors() = s->colors();
    copy->dibSection = s->dibSection;
    // One block copy is enough because the new object was made with the same size, depth, row
    // direction and 565 flag.
    std::memcpy(copy->bits(), s->bits(), size_t(s->byteSize()));
  }
  fWidth = src->fWidth;
  fHeight = src->fHeight;
  fPixelFormat = src->fPixelFormat;
  fPendingPalette = src->fPendingPalette;
  fAlphaFormat = src->fAlphaFormat;
  fTransparentColor = src->fTransparentColor;
  fTransparentMode = src->fTransparentMode;
  replaceImage(copy.release());
  if (Transparent() != src->Transparent()) SetTransparent(src->Transparent());
  Changed(this);
}

// Setting the sides one at a time works from empty: width 100 gives 100 x 0 without pixels, then
// height 50 allocates 100 x 50.
void TBitmap::SetWidth(int32_t Value) { SetSize(Value, fHeight); }
void TBitmap::SetHeight(int32_t Value) { SetSize(fWidth, Value); }

void TBitmap::SetSize(int32_t AWidth, int32_t AHeight) {
  if (AWidth == fWidth && AHeight == fHeight) return;
  allocate(AWidth, AHeight, fPixelFormat, true);
  Changed(this);
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
  if (Value == fPixelFormat) return;
  allocate(fWidth, fHeight, Value, true);
  Changed(this);
}

void TBitmap::SetHandleType(TBitmapHandleType Value) {
  if (Value == HandleType()) return;
  if (Value == bmDIB) {
    fPixelFormat = pf24bit;  // the rows of pfDevice are already 24-bit
    if (BitmapObject* b = imageOf(fImage)) b->dibSection = true;
    Changed(this);
  } else {
    SetPixelFormat(pfDevice);
  }
}

void TBitmap::SetMonochrome(bool Value) {
  if (Value == Monochrome()) return;
  SetPixelFormat(Value ? pf1bit : pfDevice);
}

int32_t TBitmap::BitsPerPixel() const noexcept { return bitsOf(fPixelFormat); }

int64_t TBitmap::RowBytes() const noexcept {
  const BitmapObject* b = imageOf(fImage);
  return b ? b->stride() : detail::dibRowLength(fWidth, bitsOf(fPixelFormat));
}

// The pointer is good only until the image is replaced, as a change of size or format or an Assign
// does. An empty bitmap has no valid row, so each index throws.
void* TBitmap::ScanLine(int32_t Row) {
  BitmapObject* b = imageOf(fImage);
  if (!b || Row < 0 || Row >= b->height())
    throw EInvalidGraphicOperation("Scan line index out of range");
  return b->row(Row);
}

const void* TBitmap::ScanLine(int32_t Row) const {
  return const_cast<TBitmap*>(this)->ScanLine(Row);
}

std::vector<TRGBQuad> TBitmap::GetPalette() const {
  const BitmapObject* b = imageOf(fImage);
  if (!b) return fPendingPalette;
  if (!b->isPaletted()) return {};
  return std::vector<TRGBQuad>(b->colors().begin(), b->colors().begin() + b->colorCount());
}

// Without an image the colours, at most 256, wait for the next paletted allocation. With one, the
// leading entries are overwritten and the pixel indices stay, so existing pixels change colour; a
// true-colour image ignores the call.
void TBitmap::SetPalette(std::span<const TRGBQuad> Colors) {
  BitmapObject* b = imageOf(fImage);
  if (!b) {
    fPendingPalette.assign(Colors.begin(), Colors.begin() + std::min<size_t>(Colors.size(), 256));
    return;
  }
  if (!b->isPaletted()) return;
  const size_t n = std::min<size_t>(Colors.size(), size_t(b->colorCount()));
  std::copy(Colors.begin(), Colors.begin() + n, b->colors().begin());
  Changed(this);
}

TColor TBitmap::TransparentColor() const {
  if (fTransparentMode == tmFixed) return fTransparentColor;
  const BitmapObject* b = imageOf(fImage);
  if (!b) return clDefault;
  // In automatic mode the colour is read from the first pixel of the last row at each call, so
  // drawing there changes it.
  const detail::Rgb c = b->rgbFromRaw(b->rawAt(b->row(b->height() - 1), 0));
  return TColor(detail::colorRefFromRgb(c));
}

// The colour also decides the mode: clDefault means automatic, anything else fixed.
void TBitmap::SetTransparentColor(TColor Value) {
  if (Value == fTransparentColor && fTransparentMode == (Value == clDefault ? tmAuto : tmFixed))
    return;
  fTransparentColor = Value;
  fTransparentMode = Value == clDefault ? tmAuto : tmFixed;
  Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode Value) {
  if (Value == fTransparentMode) return;
  if (Value == tmAuto)
    SetTransparentColor(clDefault);
  else
    SetTransparentColor(TransparentColor());
}

TCanvas* TBitmap::Canvas() {
  if (!fCanvas) {
    fCanvas = std::make_unique<TBitmapCanvas>(this);
    // Drawing on the canvas is reported as a change of the bitmap. Capturing this is sound because
    // the bitmap owns the canvas and destroys it first.
    fCanvas->OnChange = [this](TObject*) { Changed(this); };
  }
  return fCanvas.get();
}

// Hands the image to the caller, who must free it from now on. With fImage already null,
// imageChanged puts the original bitmap back into the canvas context, so the released one is not
// left selected there. The pixel format stays.
HBITMAP TBitmap::ReleaseHandle() {
  HBITMAP h = fImage;
  if (!h) return nullptr;
  if (BitmapObject* b = imageOf(h)) b->life.ownedByGraphic = false;
  fImage = nullptr;
  if (fCanvas) static_cast<TBitmapCanvas*>(fCanvas.get())->imageChanged();
  fWidth = 0;
  fHeight = 0;
  Changed(this);
  return h;
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) {
  BitmapObject* image = imageOf(fImage);
  if (!ACanvas || !image) return;
  detail::DeviceContext* dc = detail::asDc(ACanvas->Handle());
  BitmapObject* target = dc ? dc->target() : nullptr;
  if (!target) return;
  detail::StretchRequest q;
  q.xDest = Rect.Left;
  q.yDest = Rect.Top;
  // Widened before subtracting, as the distance between two 32-bit edges can exceed 32 bits.
  q.destWidth = int64_t(Rect.Right) - Rect.Left;
  q.destHeight = int64_t(Rect.Bottom) - Rect.Top;
  q.srcWidth = image->width();
  q.srcHeight = image->height();
  q.rop = ACanvas->CopyMode();
  q.stretchMode = COLORONCOLOR;
  if (Transparent()) {
    q.useKey = true;
    // In a 16-bit image a stored colour has lost its low bits, so an unrounded key might match no
    // pixel; encoding and decoding it with the image's own format gives it the same loss.
    const TColor key = ColorToRGB(TransparentColor());
    // The key is compared with source colours as the source stores them.
    q.key = image->rgbFromRaw(image->rawFromColorRef(COLORREF(key)));
  }
  (void)detail::stretchTransfer(*target, dc->drawableRect(), image, q);
}

}  // namespace varnexa
