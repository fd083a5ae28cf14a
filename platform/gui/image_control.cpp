/*
 * Makes a picture's bitmap on first request and keeps it until the picture goes.
 */
#include "platform/gui/image_control.h"

#include "platform/gui/bitmap.h"

namespace varnexa {

// Defined where TBitmap is complete, as unique_ptr's deleter requires.
TPicture::TPicture() = default;
TPicture::~TPicture() = default;

TBitmap* TPicture::Bitmap() {
  if (!fBitmap) fBitmap = std::make_unique<TBitmap>();
  return fBitmap.get();
}

TImage::TImage(TComponent* AOwner) : TComponent(AOwner) {}

TImage::~TImage() = default;

}  // namespace varnexa
