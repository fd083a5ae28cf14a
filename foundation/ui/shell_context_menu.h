#pragma once
// The files' context menu: what the desktop offers for a list of files.

#include <cstdint>

#include "platform/gui/window.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TStrings;

// Shows a popup menu for the files at (X, Y) in the window's client
// coordinates (the screen's without a window): open them with the desktop's
// program for the first file's type and with each of the other programs
// registered for it, cut or copy them to the clipboard, move them to the
// trash; and runs the chosen command. True when the menu was shown; false
// for an empty list or on any failure (never raises).
VARNEXA_API bool VXShowShellContextMenu(HWND Wnd, TStrings* FileList, int32_t X, int32_t Y);

}  // namespace varnexa
