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

// The desktop's icon of FileName's type (by name and content), or the
// folder icon when IsFolder, Size pixels square, into Bitmap as 32 bits
// with the icon's alpha in each pixel's fourth byte. Looked up in the icon
// theme folders, then through the toolkit's theme while a GUI application
// runs; a type without an icon of its own takes the theme's generic file
// icon. False (Bitmap untouched) when no theme has one or Size is not
// 1 .. 1024.
[[nodiscard]] VARNEXA_API bool VXGetShellIcon(const std::string& FileName, bool IsFolder, int32_t Size,
                                              TBitmap* Bitmap);
// The theme's icon of that name (for example "computer" or
// "drive-harddisk"), as VXGetShellIcon.
[[nodiscard]] VARNEXA_API bool VXGetThemedIcon(const std::string& IconName, int32_t Size, TBitmap* Bitmap);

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
