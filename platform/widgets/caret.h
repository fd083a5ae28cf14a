#pragma once
// The caret: the text cursor of the window that has the keyboard. There is
// one for the process, owned by the window that created it last; it is drawn
// over that window's client area (inverting the pixels under it) while it is
// shown. Show and hide calls nest: a caret hidden twice needs two shows.
// All of it belongs to the GUI thread.

#include <cstdint>

#include "platform/gui/handles.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

// Makes Wnd the caret's owner with a Width x Height caret (a width of 0 or
// less means one pixel), hidden, at (0, 0); a caret of another window is
// destroyed first. Bitmap carets are not supported: Bitmap must be nullptr.
// False for a window that is not live.
VARNEXA_API bool CreateCaret(HWND Wnd, void* Bitmap, int32_t Width, int32_t Height);
// Removes the caret; false when there is none.
VARNEXA_API bool DestroyCaret();
// Client coordinates of the owner; false when there is no caret.
VARNEXA_API bool SetCaretPos(int32_t X, int32_t Y);
VARNEXA_API bool GetCaretPos(TPoint& Point);
// The window owning the caret and the caret's height; nullptr and 0 when
// there is none.
VARNEXA_API HWND CaretWindow();
VARNEXA_API int32_t CaretHeight();
// Wnd must own the caret (nullptr: whoever owns it).
VARNEXA_API bool ShowCaret(HWND Wnd);
VARNEXA_API bool HideCaret(HWND Wnd);

}  // namespace varnexa
