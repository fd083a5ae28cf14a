#pragma once
// Colour sets and colour distances the pixel-rule tests share.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/pixel_records.h"

namespace varnexa::testing {

// Every colour whose red, green and blue are multiples of Step from 0 to
// 255, red changing slowest and blue fastest.
inline std::vector<TRGB> colourGrid(int Step) {
  std::vector<TRGB> grid;
  for (int r = 0; r <= 255; r += Step)
    for (int g = 0; g <= 255; g += Step)
      for (int b = 0; b <= 255; b += Step)
        grid.push_back(TRGB{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)});
  return grid;
}

// The largest difference of red, green or blue between two colours.
inline int worstChannelDifference(const TRGB& A, const TRGB& B) {
  return std::max({std::abs(A.r - B.r), std::abs(A.g - B.g), std::abs(A.b - B.b)});
}

}  // namespace varnexa::testing
