#pragma once
// The desktop's cached thumbnail of a file as a TVXBitmap.

#include <cstdint>
#include <string>

#include "platform/rtl/export.h"

namespace varnexa {

class TVXBitmap;

// The desktop's thumbnail (VXGetShellThumbnail) of at least 12 x 12 pixels
// into Bitmap as vx24RGB; with KeepAlpha a 32-bit thumbnail's fourth bytes
// become Bitmap's alpha channel. Rows keep their order at every size (the
// platform bitmap addresses its rows from the top). True when there was a
// thumbnail and it is wider than 10 pixels.
[[nodiscard]] VARNEXA_API bool VXGetExplorerThumbnail(const std::string& FileName, TVXBitmap& Bitmap, int32_t Width,
                                          int32_t Height, bool KeepAlpha);

}  // namespace varnexa
