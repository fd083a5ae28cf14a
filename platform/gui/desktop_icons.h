#pragma once
// File icons from the desktop's icon theme (the freedesktop icon theme
// folders under $XDG_DATA_HOME/icons and $XDG_DATA_DIRS/icons), and file
// thumbnails from the desktop's thumbnail cache ($XDG_CACHE_HOME/thumbnails).

#include <cstdint>
#include <string>

#include "platform/gui/gdi_handles.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TBitmap;

// The desktop's cached thumbnail of FileName, scaled to fit Width x Height
// (aspect kept), into Bitmap: 32 bits with alpha when KeepAlpha, else 24
// bits. Only a thumbnail whose recorded URI and modification time match the
// file counts. False (Bitmap untouched) when there is none or the sizes are
// not positive.
[[nodiscard]] VARNEXA_API bool VXGetShellThumbnail(const std::string& FileName, TBitmap* Bitmap, int32_t Width, int32_t Height,
                                       bool KeepAlpha);

}  // namespace varnexa

namespace varnexa::detail {

// The icon of FileName's type (by name and content), Size pixels square,
// as a 32-bit icon with alpha; nullptr when no theme has one. The caller
// destroys it with DestroyIcon.
HICON desktopFileIcon(const std::string& FileName, int32_t Size);

// The icon of that name from the theme's mimetypes, places and devices
// icons; nullptr when no theme has one.
HICON desktopThemedIcon(const std::string& IconName, int32_t Size);

// The environment variable's value, or Fallback when it is unset or empty.
std::string envOr(const char* Name, const std::string& Fallback);

}  // namespace varnexa::detail
