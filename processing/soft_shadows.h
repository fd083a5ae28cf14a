#pragma once
// Soft shadows painted around an object on a 24-bit platform bitmap.

#include <cstdint>

#include "platform/rtl/export.h"

namespace varnexa {

class TBitmap;

// Darkens the pixels of the 24-bit Bitmap around the object rectangle
// (Left, Top)-(Right, Bottom), right and bottom excluded, by a blurred
// shadow: the object's rectangle grown by 2 pixels to the right and
// downward, blurred with a Gaussian of radius 2.5 within a margin of 5
// pixels. Each channel becomes Trunc(value x (1 - shadow / 255)). Pixels of
// the object and pixels outside Bitmap are left alone; other formats, an
// empty object and one whose shadow plane cannot be had change nothing.
VARNEXA_API void VXDrawBlurredShadow(TBitmap* Bitmap, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);

}  // namespace varnexa
