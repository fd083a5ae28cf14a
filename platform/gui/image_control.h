#pragma once
// The image control's model: a component holding a picture whose bitmap
// components can attach to and edit in place. Painting and layout come with
// the controls.

#include <memory>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TBitmap;

class VARNEXA_API TPicture : public TPersistent {
public:
  TPicture();
  ~TPicture() override;
  // The picture's bitmap, created empty on first use.
  TBitmap* Bitmap();
  bool HasBitmap() const noexcept { return fBitmap != nullptr; }

private:
  std::unique_ptr<TBitmap> fBitmap;
};

class VARNEXA_API TImage : public TComponent {
public:
  explicit TImage(TComponent* AOwner = nullptr);
  ~TImage() override;
  TPicture* Picture() noexcept { return &fPicture; }

private:
  TPicture fPicture;
};

}  // namespace varnexa
