#pragma once
// Colour inversion of a rectangle of a bitmap, per pixel format.

#include <cstdint>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TObject;
class TVXBitmap;

// Inverts the colours of the rectangle (x1, y1)-(x2, y2) of Bitmap, right and
// bottom excluded, clipped to the image. vx8p inverts its palette instead of
// the pixels; vx32RGB keeps its fourth byte; vxCMYK and vxCIELab are inverted
// in RGB and converted back.
VARNEXA_API void VXNegative(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                const TVXProgressEvent& OnProgress, TObject* Sender);

}  // namespace varnexa
