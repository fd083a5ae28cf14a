// Icons and cursors as drawing objects: a one-bit mask and a colour bitmap,
// held as private copies.

#include <cstring>
#include <exception>
#include <memory>

#include "platform/gui/gdi.h"
#include "platform/gui/gdi_objects_p.h"

namespace varnexa {

namespace {

using detail::BitmapObject;
using detail::IconObject;

// Makes, reads, copies and frees icons and cursors, which share one object type told apart by a
// flag. Bitmaps are deep-copied in both directions: makeIcon stores copies marked as owned by the
// icon, while GetIconInfo gives out unmarked copies that the caller owns. An icon therefore does
// not depend on the bitmaps it was made from. Creation and CopyIcon both end in makeIcon, which
// turns a failed allocation into a null handle.
std::unique_ptr<BitmapObject> copyOf(const BitmapObject& Source) {
  auto copy = std::make_unique<BitmapObject>(Source.width(), Source.height(), Source.bitCount(), Source.topDown(),
                                             Source.rgb565());
  if (Source.byteSize() > 0) std::memcpy(copy->bits(), Source.bits(), static_cast<size_t>(Source.byteSize()));
  copy->colors() = Source.colors();
  return copy;
}

// The icon's own bitmap: never handed out, so it refuses DeleteObject.
std::unique_ptr<BitmapObject> privateCopyOf(const BitmapObject& Source) {
  std::unique_ptr<BitmapObject> copy = copyOf(Source);
  copy->life.ownedByGraphic = true;
  return copy;
}

HICON makeIcon(const BitmapObject& Mask, const BitmapObject* Color, bool IsIcon, uint32_t XHotspot,
               uint32_t YHotspot) {
  try {
    auto icon = std::make_unique<IconObject>(privateCopyOf(Mask), Color ? privateCopyOf(*Color) : nullptr);
    icon->isIcon = IsIcon;
    icon->xHotspot = XHotspot;
    icon->yHotspot = YHotspot;
    return icon.release();
  } catch (const std::exception&) {
    return nullptr;  // no memory for the copies
  }
}

}  // namespace

HICON CreateIconIndirect(const ICONINFO* info) {
  if (info == nullptr) return nullptr;
  const BitmapObject* mask = detail::asBitmap(info->hbmMask);
  // Without a colour bitmap the mask carries both halves stacked, so a 32 x 64 mask describes a 32
  // x 32 icon. With one, the two sizes must match exactly.
  if (mask == nullptr || mask->bitCount() != 1 || mask->width() == 0 || mask->height() == 0) return nullptr;
  const BitmapObject* color = nullptr;
  if (info->hbmColor != nullptr) {
    color = detail::asBitmap(info->hbmColor);
    if (color == nullptr || color->width() != mask->width() || color->height() != mask->height()) return nullptr;
  } else if (mask->height() % 2 != 0) {
    return nullptr;  // the AND and XOR halves must be equally high
  }
  return makeIcon(*mask, color, info->fIcon, info->xHotspot, info->yHotspot);
}

bool GetIconInfo(HICON icon, ICONINFO* info) {
  IconObject* source = detail::asIcon(icon);
  if (source == nullptr || info == nullptr) return false;
  try {
    // Both copies are made before info is touched, so a failed allocation leaves the caller's
    // record unchanged and frees any copy already made.
    std::unique_ptr<BitmapObject> mask = copyOf(*source->mask);
    std::unique_ptr<BitmapObject> color = source->color ? copyOf(*source->color) : nullptr;
    info->fIcon = source->isIcon;
    info->xHotspot = source->xHotspot;
    info->yHotspot = source->yHotspot;
    // From here the caller owns the bitmaps and must free them with DeleteObject. The colour
    // handle is null for an icon without a colour bitmap.
    info->hbmMask = mask.release();
    info->hbmColor = color.release();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

bool DestroyIcon(HICON icon) {
  IconObject* source = detail::asIcon(icon);
  if (source == nullptr) return false;
  // The icon holds its bitmaps through unique_ptr, so they go with it.
  delete source;
  return true;
}

HICON CopyIcon(HICON icon) {
  IconObject* source = detail::asIcon(icon);
  if (source == nullptr) return nullptr;
  return makeIcon(*source->mask, source->color.get(), source->isIcon, source->xHotspot, source->yHotspot);
}

}  // namespace varnexa
