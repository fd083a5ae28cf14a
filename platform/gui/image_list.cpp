#include "platform/gui/image_list.h"

#include <string>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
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
  fImages.push_back(std::move(entry));
  return Count() - 1;
}

bool TCustomImageList::GetBitmap(int32_t Index, TBitmap* Image) const {
  if (Image == nullptr || Index < 0 || Index >= Count()) return false;
  Image->Assign(&fImages[static_cast<size_t>(Index)]->image);
  return true;
}

void TCustomImageList::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  fImages.erase(fImages.begin() + Index);
}

void TCustomImageList::Clear() { fImages.clear(); }

}  // namespace varnexa
