/*
 * Answers three yes-or-no questions by asking the system metrics, the key state or the processor
 * afresh on each call, keeping no result.
 */
#include "foundation/system_queries.h"

#include "platform/gui/keyboard.h"
#include "platform/gui/system_metrics.h"

namespace varnexa {

bool VXIsLeftButtonDown() {
  const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
  // Bit 15 alone means the button is down now.
  return (GetAsyncKeyState(swapped ? VK_RBUTTON : VK_LBUTTON) & 0x8000) != 0;
}

bool VXIsRemoteDesktop() { return GetSystemMetrics(SM_REMOTESESSION) != 0; }

bool VXCPUHasMMX() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("mmx") != 0;
#else
  return false;
#endif
}

}  // namespace varnexa
