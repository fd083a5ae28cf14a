#pragma once
// The pack's use of the anti-aliased drawing layer (platform/gui/gdiplus.h):
// one start-up shared by every canvas, pen, brush and metafile through a
// usage count under a lock, and the colour routines that make its ARGB
// values. The layer is part of the pack, so "loading" it cannot fail here;
// it is still started only when the global setting UseGDIPlus is on.

#include <cstdint>

#include "platform/gui/colors.h"

namespace varnexa {

// Takes one use; starts the layer when it is not started and the setting is
// on. Every call counts, also while the setting is off; balance each with
// VXGdiPlusUnload(false).
void VXGdiPlusLoad();
// Gives one use back. The pack runs as a program, so the layer stays started
// until the pack's finalisation calls this with Force.
void VXGdiPlusUnload(bool Force);

// A << 24 | R << 16 | G << 8 | B.
uint32_t VXMakeARGB(uint8_t R, uint8_t G, uint8_t B, uint8_t A) noexcept;
// The platform colour (system colours resolved) with the given alpha.
uint32_t VXColorToARGB(TColor Color, uint8_t Alpha) noexcept;

namespace detail {
// The binding's state, for the canvas and for tests: whether the layer is
// started by the binding, and the uses taken and not given back.
bool gdiPlusLoaded() noexcept;
int32_t gdiPlusUsageCount() noexcept;
// Whether the running module counts as a library (unloads when the count
// reaches 0) or as a program (unloads only when forced); a program unless
// changed, which only tests do.
void setGdiPlusLibraryModule(bool Library) noexcept;
}  // namespace detail

// Registers the binding's start (count to 0) and end (VXGdiPlusUnload(true))
// in the GdiPlus place of the pack start-up.
void registerGdiPlusModule();

}  // namespace varnexa
