#pragma once
// A deterministic photo-like picture for the rendering and viewer
// benchmarks: gradients with fine texture and a coarse check, so that no
// row repeats and resamplers have detail to work on.

#include <cstdint>

#include "bitmap/bitmap.h"

namespace varnexa::bench {

// Fills Bitmap (already allocated as vx24RGB) with the picture.
inline void fillPicture(TVXBitmap& Bitmap) {
  const int32_t w = Bitmap.Width(), h = Bitmap.Height();
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(Bitmap.GetScanLine(y));
    for (int32_t x = 0; x < w; ++x) {
      row[3 * x] = static_cast<uint8_t>(x * 255 / w + ((x * 7) ^ (y * 13)));
      row[3 * x + 1] = static_cast<uint8_t>(y * 255 / h + (((x / 97 + y / 89) & 1) != 0 ? 40 : 0));
      row[3 * x + 2] = static_cast<uint8_t>((x + y) * 255 / (w + h));
    }
  }
}

}  // namespace varnexa::bench
