#pragma once
// What the window painting needs of the caret.

#include "platform/gui/handles.h"
#include "platform/rtl/types.h"

namespace varnexa::detail {

// The rectangle of the caret when Wnd owns it and it is shown.
bool shownCaretRect(HWND Wnd, TRect& Rect);

}  // namespace varnexa::detail
