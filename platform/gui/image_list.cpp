/*
 * Stores bitmap copies scaled to one common size and draws them by index. Add brings each image to
 * the list's size before storing it, and changing the size or colour depth drops what is stored,
 * so entries of different sizes never mix. Draw copies an image straight to the canvas when it
 * can; alpha or disabled images are blended in a temporary bitmap first.
 */
#include "platform/gui/image_list.h"

#include <string>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/rtl/exceptions.h"

namespace varnexa {

struct TCustomImageList::Entry {
  TBitmap image;
  std::unique_ptr<TBitmap> mask;
};

namespace {

// A copy of Source at the list's size and Source's pixel format.
void copySized(const TBitmap& Source, TBitmap& Dest, int32_t Width, int32_t Height) {
  Dest.Assign(const_cast<TBitmap*>(&Source));
  if (Dest.Width() == Width && Dest.Height() == Height) return;
  // Scaled in a second bitmap, because Dest is itself the source of the stretch.
  TBitmap scaled;
  scaled.SetPixelFormat(Source.PixelFormat());
  scaled.SetSize(Width, Height);
  scaled.Canvas()->StretchDraw(Rect(0, 0, Width, Height), &Dest);
  Dest.Assign(&scaled);
}

}  // namespace

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomImageList::~TCustomImageList() = default;

void TCustomImageList::SetWidth(int32_t Value) {
  if (Value < 0) throw EInvalidOperation("Invalid image size");
  if (Value == fWidth) return;
  fWidth = Value;
  Clear();
}

void TCustomImageList::SetHeight(int32_t Value) {
  if (Value < 0) throw EInvalidOperation("Invalid image size");
  if (Value == fHeight) return;
  fHeight = Value;
  Clear();
}

void TCustomImageList::SetColorDepth(TColorDepth Value) {
  if (Value == fColorDepth) return;
  fColorDepth = Value;
  Clear();
}

int32_t TCustomImageList::Add(const TBitmap* Image, const TBitmap* Mask) {
  if (Image == nullptr || Image->Width() <= 0 || Image->Height() <= 0) return -1;
  // A zero in either dimension is enough for both to be replaced by the image's own size.
  if (fImages.empty() && (fWidth == 0 || fHeight == 0)) {
    fWidth = Image->Width();
    fHeight = Image->Height();
  }
  auto entry = std::make_unique<Entry>();
  copySized(*Image, entry->image, fWidth, fHeight);
  if (Mask != nullptr && Mask->Width() > 0 && Mask->Height() > 0) {
    entry->mask = std::make_unique<TBitmap>();
    copySized(*Mask, *entry->mask, fWidth, fHeight);
  }
  // Appended only once image and mask are both ready, so an exception while copying adds no
  // half-built entry.
  fImages.push_back(std::move(entry));
  return Count() - 1;
}

bool TCustomImageList::GetBitmap(int32_t Index, TBitmap* Image) const {
  if (Image == nullptr || Index < 0 || Index >= Count()) return false;
  Image->Assign(&fImages[static_cast<size_t>(Index)]->image);
  return true;
}

void TCustomImageList::Draw(TCanvas* Canvas, int32_t X, int32_t Y, int32_t Index, bool Enabled) const {
  if (Canvas == nullptr || Index < 0 || Index >= Count()) return;
  const TBitmap& image = fImages[static_cast<size_t>(Index)]->image;
  const int32_t w = image.Width(), h = image.Height();
  if (w <= 0 || h <= 0) return;
  // The fourth byte counts as alpha only if both the list's depth and the image's format are
  // 32-bit.
  const bool alpha = fColorDepth == cd32Bit && image.PixelFormat() == pf32bit;
  if (!alpha && Enabled) {
    Canvas->Draw(X, Y, const_cast<TBitmap*>(&image));
    return;
  }
  TBitmap source;
  source.Assign(const_cast<TBitmap*>(&image));
  // The conversion works on a copy, so the stored image keeps its format and the loop can read
  // four bytes per pixel whatever that format is.
  source.SetPixelFormat(pf32bit);
  // What the canvas shows there, blended with the image and put back.
  TBitmap back;
  back.SetPixelFormat(pf24bit);
  back.SetSize(w, h);
  BitBlt(back.Canvas()->Handle(), 0, 0, w, h, Canvas->Handle(), X, Y, SRCCOPY);
  for (int32_t y = 0; y < h; ++y) {
    const auto* s = static_cast<const uint8_t*>(static_cast<const TBitmap&>(source).ScanLine(y));
    auto* d = static_cast<uint8_t*>(back.ScanLine(y));
    for (int32_t x = 0; x < w; ++x, s += 4, d += 3) {
      uint32_t b = s[0], g = s[1], r = s[2];
      uint32_t a = alpha ? s[3] : 255;
      if (!Enabled) {
        // Grey, lifted towards white, at half strength.
        const uint32_t grey = (b * 29 + g * 150 + r * 77) >> 8;
        // The weights above add up to 256, so grey stays within 0 to 255. Black becomes 96 and
        // white 96 + 159 = 255; an opaque pixel's alpha drops to 127.
        b = g = r = 96 + grey * 5 / 8;
        a /= 2;
      }
      // Adding 127 rounds the division to nearest. Colour 200 at alpha 128 over 100 gives (25600 +
      // 12700 + 127) / 255 = 150.
      d[0] = uint8_t((b * a + d[0] * (255 - a) + 127) / 255);
      d[1] = uint8_t((g * a + d[1] * (255 - a) + 127) / 255);
      d[2] = uint8_t((r * a + d[2] * (255 - a) + 127) / 255);
    }
  }
  BitBlt(Canvas->Handle(), X, Y, w, h, back.Canvas()->Handle(), 0, 0, SRCCOPY);
}

// Images after the deleted one move down by one index. A bad index throws here, whereas GetBitmap
// and Draw tolerate it.
void TCustomImageList::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  fImages.erase(fImages.begin() + Index);
}

void TCustomImageList::Clear() { fImages.clear(); }

}  // namespace varnexa
