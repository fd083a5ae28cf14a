#pragma once
// File icons from the desktop's icon theme (the freedesktop icon theme
// folders under $XDG_DATA_HOME/icons and $XDG_DATA_DIRS/icons).

#include <cstdint>
#include <string>

#include "platform/gui/gdi_handles.h"

namespace varnexa::detail {

// The icon of FileName's type (by name and content), Size pixels square,
// as a 32-bit icon with alpha; nullptr when no theme has one. The caller
// destroys it with DestroyIcon.
HICON desktopFileIcon(const std::string& FileName, int32_t Size);

}  // namespace varnexa::detail
