#pragma once
// The virtual-key codes of the toolkit's keys, and the state of the keys the
// program's windows have seen pressed and let go, which GetKeyState reads.

#include <cstdint>

#include "platform/rtl/export.h"

namespace varnexa::detail {

// The virtual-key code of a toolkit key (Qt::Key), 0 for keys without one.
VARNEXA_INTERNAL_API uint16_t virtualKeyOf(int Key) noexcept;

// Starts following the keys delivered to the application's windows; called
// from the main thread once the toolkit's application exists, again is
// harmless.
void watchKeyStates();

}  // namespace varnexa::detail
