// The picture a new-object template starts with: a drawn error icon.

#include <cmath>
#include <cstdlib>

#include "vect/vect_store_p.h"

namespace varnexa::vectdetail {

void renderErrorIcon(TVXBitmap& Dest, int32_t Size) {
  if (!Dest.Allocate(Size, Size, vx24RGB)) return;
  const double centre = (Size - 1) / 2.0;
  const double radius = Size * 0.46;
  const double armHalfWidth = Size * 0.06;
  const double armReach = radius * 0.55;
  for (int32_t y = 0; y < Size; ++y) {
    auto* row = static_cast<TRGB*>(Dest.GetScanLine(y));
    for (int32_t x = 0; x < Size; ++x) {
      const double dx = x - centre;
      const double dy = y - centre;
      TRGB px{255, 255, 255};
      if (dx * dx + dy * dy <= radius * radius) {
        px = TRGB{0, 0, 210};
        // The two diagonals of the cross, within reach of the centre.
        const bool onDiagonal = std::abs(dx - dy) / std::sqrt(2.0) <= armHalfWidth ||
                                std::abs(dx + dy) / std::sqrt(2.0) <= armHalfWidth;
        if (onDiagonal && std::abs(dx) <= armReach && std::abs(dy) <= armReach) px = TRGB{255, 255, 255};
      }
      row[x] = px;
    }
  }
}

}  // namespace varnexa::vectdetail
