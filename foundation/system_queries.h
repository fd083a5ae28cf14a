#pragma once

#include "platform/rtl/export.h"
// Mouse buttons, remote sessions and processor features.

namespace varnexa {

// Whether the logical left button is down: the physical left button, or the
// right one when the buttons are swapped.
VARNEXA_API bool VXIsLeftButtonDown();

// Whether the display is a remote one (an X11 display forwarded over SSH is
// the case the system can tell).
VARNEXA_API bool VXIsRemoteDesktop();

// Whether the processor has the MMX instructions; false on processors that
// are not x86.
VARNEXA_API bool VXCPUHasMMX();

}  // namespace varnexa
