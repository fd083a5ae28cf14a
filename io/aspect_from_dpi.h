#pragma once

#include "platform/rtl/export.h"
// Square pixels from an image's resolutions: an image whose horizontal and
// vertical resolutions differ is resized so that both become the same.

namespace varnexa {

class TIOParams;
class TVXBitmap;

// Nothing unless DpiX and DpiY of Params differ and are both positive, and
// Bitmap and Params' Width and Height are positive. Then the shorter side of
// Params (the width when both are equal) is scaled by the ratio of the
// resolutions (rounded, halves to even), the resolution of that side
// becomes the other one, and Bitmap is resized to Params' new Width and
// Height in place: Filtered resamples it to vx24RGB with the settings'
// DefaultResampleFilter, otherwise the nearest pixels keep its format. An
// alpha channel is resized with the nearest pixels. A new size outside the
// pack's image limit leaves the image and Params as they were.
// Resizing needs the processing module's engines (started with the pack);
// without them EVXException, with nothing changed.
VARNEXA_API void VXAdjustAspectToDPI(TVXBitmap* Bitmap, TIOParams* Params, bool Filtered);

}  // namespace varnexa
