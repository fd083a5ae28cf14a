#pragma once
// 24-bit pages for the viewer's painters and their pixels read back from the
// rows as platform colours (0x00BBGGRR).

#include <cstdint>
#include <memory>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"

namespace varnexa::testing {

inline std::unique_ptr<TBitmap> filledBitmap(int32_t w, int32_t h, TColor color) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  bmp->SetSize(w, h);
  bmp->Canvas()->Brush()->SetStyle(bsSolid);
  bmp->Canvas()->Brush()->SetColor(color);
  bmp->Canvas()->FillRect(TRect{0, 0, w, h});
  return bmp;
}

inline TColor pixel(TBitmap& bmp, int32_t x, int32_t y) {
  const auto* p = static_cast<const uint8_t*>(bmp.ScanLine(y)) + std::size_t(x) * 3;
  return TColor(p[2] | (p[1] << 8) | (p[0] << 16));
}

inline TColor grey(uint8_t v) { return TColor(v | (v << 8) | (v << 16)); }

}  // namespace varnexa::testing
