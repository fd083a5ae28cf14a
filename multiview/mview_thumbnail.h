#pragma once
// How the thumbnail grid reduces an image to the thumbnail it stores when
// its StoreType asks for thumbnails.

#include <cstdint>
#include <memory>

#include "bitmap/bitmap.h"
#include "platform/rtl/export.h"

namespace varnexa {

// The thumbnail of Source for a box of BoxWidth x BoxHeight, or nullptr when
// none is needed: for an empty source, for a source that already fits the
// box (unless StretchSmall), or when the fitted size is the source's own.
// The size is the whole fitted size of VXFitSizeClipped with Clipping (the
// cut to the box is left to painting). A 1-bit source is stretched by
// nearest-neighbour sampling; another source is resampled with Filter as a
// 24-bit image (stretched in its own format with rfNone, or when it cannot
// become 24-bit). Fully transparent pixels of a 24-bit source with alpha
// turn grey (128, 128, 128) first, in a copy: Source is never changed. An
// alpha channel is resampled with Filter (rfFastLinear for rfNone) and keeps
// the source alpha's Full flag.
VARNEXA_API std::unique_ptr<TVXBitmap> VXMViewMakeThumbnail(TVXBitmap* Source, int32_t BoxWidth, int32_t BoxHeight,
                                                            int32_t Clipping, bool StretchSmall,
                                                            TResampleFilter Filter);

}  // namespace varnexa
