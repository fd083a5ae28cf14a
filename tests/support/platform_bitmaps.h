#pragma once
// Platform bitmaps for the drawing tests: a white 24-bit page to draw on and
// its pixels read back as 0xRRGGBB.

#include <cstdint>
#include <memory>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"

namespace varnexa::testing {

// A 24-bit bitmap of w x h pixels, all white.
inline std::unique_ptr<TBitmap> whiteBitmap(int32_t w, int32_t h) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  bmp->SetSize(w, h);
  bmp->Canvas()->Brush()->SetColor(clWhite);
  bmp->Canvas()->FillRect(TRect{0, 0, w, h});
  return bmp;
}

// 0xRRGGBB of a pixel of a 24-bit bitmap.
inline uint32_t rgb(TBitmap& bmp, int32_t x, int32_t y) {
  const auto* p = static_cast<const uint8_t*>(bmp.ScanLine(y)) + x * 3;
  return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

}  // namespace varnexa::testing
