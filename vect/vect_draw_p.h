#pragma once
// Helpers the drawing of the vector viewer's objects shares between its
// files, private to the library.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/gui/gdi_types.h"

namespace varnexa::vectdetail {

// Widens plim, the box of what an object's drawing touched, by (X, Y).
inline void growDrawnBox(TRect& plim, int32_t X, int32_t Y) noexcept {
  plim.Left = std::min(plim.Left, X);
  plim.Top = std::min(plim.Top, Y);
  plim.Right = std::max(plim.Right, X);
  plim.Bottom = std::max(plim.Bottom, Y);
}

// A measured coordinate as a whole pixel: truncated toward zero, held within
// a billion, a non-finite one 0.
inline int32_t truncDrawnCoordinate(double V) noexcept {
  if (!std::isfinite(V)) return 0;
  return static_cast<int32_t>(std::clamp(V, -1e9, 1e9));
}

}  // namespace varnexa::vectdetail
