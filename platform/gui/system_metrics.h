#pragma once
// Sizes and settings of the desktop that the pack's layout code asks for.
// Frame and edge widths are the classic fixed values; scroll bar extents
// come from the running application's widget style (17 without one);
// screen sizes follow Screen().
//
// SM_REMOTESESSION reports 1 when the display is an X11 display forwarded
// over SSH (SSH_CONNECTION or SSH_CLIENT set and DISPLAY naming
// "localhost:N"), the one remote case that can be told cheaply; 0 otherwise.

#include <cstdint>

#include "platform/rtl/export.h"

namespace varnexa {

inline constexpr int32_t SM_CXSCREEN = 0;
inline constexpr int32_t SM_CYSCREEN = 1;
inline constexpr int32_t SM_CXVSCROLL = 2;
inline constexpr int32_t SM_CYHSCROLL = 3;
inline constexpr int32_t SM_CYCAPTION = 4;
inline constexpr int32_t SM_CXBORDER = 5;
inline constexpr int32_t SM_CYBORDER = 6;
inline constexpr int32_t SM_CXDLGFRAME = 7;
inline constexpr int32_t SM_CYDLGFRAME = 8;
inline constexpr int32_t SM_CYVTHUMB = 9;
inline constexpr int32_t SM_CXHTHUMB = 10;
inline constexpr int32_t SM_CXICON = 11;
inline constexpr int32_t SM_CYICON = 12;
inline constexpr int32_t SM_CXCURSOR = 13;
inline constexpr int32_t SM_CYCURSOR = 14;
inline constexpr int32_t SM_CYMENU = 15;
inline constexpr int32_t SM_CYVSCROLL = 20;
inline constexpr int32_t SM_CXHSCROLL = 21;
inline constexpr int32_t SM_SWAPBUTTON = 23;
inline constexpr int32_t SM_CXDOUBLECLK = 36;
inline constexpr int32_t SM_CYDOUBLECLK = 37;
inline constexpr int32_t SM_CMOUSEBUTTONS = 43;
inline constexpr int32_t SM_CXEDGE = 45;
inline constexpr int32_t SM_CYEDGE = 46;
inline constexpr int32_t SM_CXSMICON = 49;
inline constexpr int32_t SM_CYSMICON = 50;
inline constexpr int32_t SM_CXDRAG = 68;
inline constexpr int32_t SM_CYDRAG = 69;
inline constexpr int32_t SM_CXMENUCHECK = 71;
inline constexpr int32_t SM_CYMENUCHECK = 72;
inline constexpr int32_t SM_CXVIRTUALSCREEN = 78;
inline constexpr int32_t SM_CYVIRTUALSCREEN = 79;
inline constexpr int32_t SM_CMONITORS = 80;
inline constexpr int32_t SM_REMOTESESSION = 0x1000;

// 0 for an index it does not know.
VARNEXA_API int32_t GetSystemMetrics(int32_t Index);

}  // namespace varnexa
