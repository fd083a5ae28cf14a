// The platform icon graphic.

#include "platform/gui/icon.h"

#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/gui/gdi_objects_p.h"

namespace varnexa {

TIcon::~TIcon() {
  if (fHandle != nullptr) DestroyIcon(fHandle);
}

// Copies the source's handle instead of sharing it, since each icon destroys its own handle in its
// destructor. A source that is not an icon is left to the base class.
void TIcon::Assign(TPersistent* Source) {
  if (Source == nullptr) {
    SetHandle(nullptr);
    return;
  }
  if (auto* icon = dynamic_cast<TIcon*>(Source)) {
    if (icon == this) return;
    SetHandle(icon->fHandle != nullptr ? CopyIcon(icon->fHandle) : nullptr);
    return;
  }
  TGraphic::Assign(Source);
}

void TIcon::SetWidth(int32_t /*Value*/) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }

void TIcon::SetHeight(int32_t /*Value*/) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }

void TIcon::SetHandle(HICON Value) {
  // Setting the current handle again must stop here, or the code below would destroy the handle it
  // is about to keep.
  if (Value == fHandle) return;
  int32_t width = 0;
  int32_t height = 0;
  if (Value != nullptr) {
    const detail::IconObject* icon = detail::asIcon(Value);
    // Thrown before any member changes, so a rejected handle leaves the old icon in place and
    // stays with the caller.
    if (icon == nullptr) throw EInvalidGraphic("Invalid icon handle");
    // A mask of 32 by 64 without a colour bitmap gives a 32 by 32 icon.
    width = icon->mask->width();
    // Without a colour bitmap the mask holds the AND and the XOR half.
    height = icon->color ? icon->mask->height() : icon->mask->height() / 2;
  }
  if (fHandle != nullptr) DestroyIcon(fHandle);
  fHandle = Value;
  fWidth = width;
  fHeight = height;
  Changed(this);
}

// The caller must destroy the returned handle. Unlike SetHandle(nullptr), this neither destroys it
// nor calls Changed.
HICON TIcon::ReleaseHandle() noexcept {
  HICON handle = fHandle;
  fHandle = nullptr;
  fWidth = 0;
  fHeight = 0;
  return handle;
}

void TIcon::Draw(TCanvas* ACanvas, const TRect& Rect) {
  detail::IconObject* icon = detail::asIcon(fHandle);
  if (ACanvas == nullptr || icon == nullptr) return;
  detail::DeviceContext* dc = detail::asDc(ACanvas->Handle());
  detail::BitmapObject* target = dc != nullptr ? dc->target() : nullptr;
  if (target == nullptr) return;
  detail::StretchRequest q;
  q.xDest = Rect.Left;
  q.yDest = Rect.Top;
  // Widened before subtracting, so far-apart edges cannot overflow 32 bits.
  q.destWidth = int64_t{Rect.Right} - Rect.Left;
  q.destHeight = int64_t{Rect.Bottom} - Rect.Top;
  q.srcWidth = fWidth;
  q.srcHeight = fHeight;
  q.stretchMode = COLORONCOLOR;
  // The mask keeps the background where it is set and clears it elsewhere;
  // the colour (or the mask's XOR half) is then combined in.
  q.rop = SRCAND;
  (void)detail::stretchTransfer(*target, dc->drawableRect(), icon->mask.get(), q);
  // The first pass left zeros where the mask is clear, so XOR puts the colour there unaltered;
  // where the mask is set, a black source pixel leaves the background as it was.
  q.rop = SRCINVERT;
  if (icon->color) {
    (void)detail::stretchTransfer(*target, dc->drawableRect(), icon->color.get(), q);
  } else {
    // The XOR half starts right below the AND half, at row 32 of a 64-row mask.
    q.ySrc = fHeight;
    (void)detail::stretchTransfer(*target, dc->drawableRect(), icon->mask.get(), q);
  }
}

}  // namespace varnexa
