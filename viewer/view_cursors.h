#pragma once
// The viewers' cursors: 37 images drawn here and registered with the
// platform's cursor table at ids 1778..1814 (kVXFirstViewerCursor on), in the
// order of the viewers' cursor names: zoom out, zoom in, crosses, eraser,
// hand, pen, move arrows, crosses with plus and minus, the numbered tool
// cursors and the four corner rotations. The view's default cursor is 1785.

#include <cstdint>

#include "platform/rtl/export.h"

namespace varnexa {

inline constexpr int16_t kVXFirstViewerCursor = 1778;
inline constexpr int16_t kVXLastViewerCursor = 1814;
// The cross the views show by default.
inline constexpr int16_t kVXViewerCrossCursor = 1785;

// Draws and registers the cursors; only the first call in a process does
// anything. Call it from the GUI thread.
void loadViewerCursors();

}  // namespace varnexa
