// One-bit expansion, luminance and the nearest palette colour by absolute
// distance.

#include "procfront/pixel_format_helpers.h"

#include <cstdlib>
#include <cstring>

#include "bitmap/bitmap.h"
#include "procfront/pixel_rows_p.h"

namespace varnexa {

// Expands one-bit images to colour row by row, weighs a colour into a grey level and searches a
// palette by summed channel differences; the expansion table and the grey weights are obtained
// from shared helpers, not kept here.
void VXBuildExpansionTable() { (void)detail::oneBitExpansionTable(); }

void VXExpand1BitTo24Bit(TVXBitmap* Source, TVXBitmap* Dest, TProgressRec& Progress) {
  if (Source == nullptr || Dest == nullptr || Source->PixelFormat() != vx1g || Source == Dest) return;
  const int32_t width = Source->Width();
  const int32_t height = Source->Height();
  detail::allocateOrThrow(*Dest, width, height, vx24RGB);
  // The extra half row keeps the last report below 100: a single row reports 66, and 100 rows end
  // at 99.
  const double perRow = 100.0 / (height + 0.5);
  for (int32_t y = 0; y < height; ++y) {
    VXGetRowAsRGB(Source, y, static_cast<TRGB*>(Dest->ScanLine(y)), false);
    detail::reportProgress(Progress, (y + 1) * perRow);
  }
}

int32_t VXRGBLuminance(const TRGB& Color) { return detail::GrayWeights::Current().Level(Color); }

int32_t VXNearestPaletteColorAbs(std::span<const TRGB> Palette, int32_t Count, const TRGB& Color) {
  // The minimum is taken in signed 64 bits, so a negative Count skips the loop and yields 0, like
  // an empty palette.
  const auto n = std::min<int64_t>(Count, static_cast<int64_t>(Palette.size()));
  int32_t best = 0;
  int32_t bestDistance = INT32_MAX;
  for (int32_t i = 0; i < n; ++i) {
    const TRGB& p = Palette[i];
    const int32_t d = std::abs(p.b - Color.b) + std::abs(p.g - Color.g) + std::abs(p.r - Color.r);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

}  // namespace varnexa
