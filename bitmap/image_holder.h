#pragma once

#include "platform/rtl/export.h"
// What a single-image viewer offers the bitmap model: its current image. The
// viewer lies above the bitmap, so the bitmap's copies (AssignRect) reach it
// through this interface, which the viewer implements.

namespace varnexa {

class TVXBitmap;

class VARNEXA_API IVXImageHolder {
public:
  virtual ~IVXImageHolder() = default;
  // The image bitmap of the current layer; nullptr when it holds none.
  virtual TVXBitmap* HeldImage() = 0;
};

}  // namespace varnexa
