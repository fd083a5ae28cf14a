#pragma once
// Private to the platform layer: repeating timers on the GUI thread, the
// one mechanism behind window timers and the timer component. A timer's
// callback may stop that timer, or any other, and may start new ones.

#include <cstdint>
#include <functional>

#include "platform/rtl/export.h"

namespace varnexa::detail {

// Starts a timer calling Tick every IntervalMs milliseconds (at least 1);
// its handle, or 0 when no toolkit application runs or the caller is not on
// the GUI thread. An exception leaving Tick is caught and logged: the event
// loop cannot unwind.
VARNEXA_INTERNAL_API uintptr_t startGuiTimer(uint32_t IntervalMs, std::function<void()> Tick);
// Stops the timer; a handle that is 0 or already stopped is ignored.
VARNEXA_INTERNAL_API void stopGuiTimer(uintptr_t Timer) noexcept;

}  // namespace varnexa::detail
