#pragma once
// Opaque handles of the platform layer's windowing objects. They point at
// objects that the platform layer owns; code above it only passes them on.

#include <cstdint>

namespace varnexa {

struct TPlatformWindow;
using HWND = TPlatformWindow*;

// A keyboard shortcut: a virtual-key code in the low byte, shift-state flags above.
using TShortCut = uint16_t;

}  // namespace varnexa
