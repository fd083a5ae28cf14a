// TVarnexaProc's colour and alpha casting: the operation protocol around the
// tolerant flood fill of processing/region_growing.h, which marks the area
// in a mask that the member then paints.

#include <algorithm>
#include <cstdint>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/colour_spaces.h"
#include "foundation/word_ids.h"
#include "processing/region_growing.h"
#include "procfront/proc_component.h"
#include "procfront/region_operation_p.h"

namespace varnexa {

namespace {

// Operation codes recorded in the undo steps.
constexpr int32_t kOpAlphaCast = 16;
constexpr int32_t kOpColorCast = 17;

// The area around the seed as 255 in an 8-bit mask of the bitmap's size;
// empty when the seed lies outside.
void markCastArea(TVarnexaProc& Proc, TVXBitmap& Bitmap, int32_t BmpX, int32_t BmpY, int32_t Tolerance,
                  TVXMask& Area) {
  Area.AllocateBits(Bitmap.Width(), Bitmap.Height(), 8);
  Area.Fill(0);
  VXFloodFillMask(&Bitmap, BmpX, BmpY, Proc.floodFillFlag(), Tolerance, &Area, 255, Proc.floodFillValue());
}

// Calls Paint(row, x) for every marked pixel of the area's box, row by row,
// reporting after each row y the absolute row's share: Trunc(y x (100 /
// rows)), so an area below the top row passes 100 near its end.
template <typename PaintFn>
void paintCastArea(TVarnexaProc& Proc, TVXMask& Area, PaintFn&& Paint) {
  if (Area.IsEmpty()) return;
  const int32_t rows = Area.Y2() - Area.Y1() + 1;
  for (int32_t y = Area.Y1(); y <= Area.Y2(); ++y) {
    const uint8_t* marks = Area.GetScanLine(y);
    for (int32_t x = Area.X1(); x <= Area.X2(); ++x)
      if (marks[x] != 0) Paint(y, x);
    if (Proc.OnProgress) Proc.OnProgress(&Proc, static_cast<int32_t>(y * (100.0 / rows)));
  }
}

}  // namespace

void TVarnexaProc::CastColor(int32_t BmpX, int32_t BmpY, const TRGB& newColor, int32_t Tolerance) {
  detail::runRegionOperation(
      *this, detail::rgbFormats(), VXMsg_FloodFill, kOpColorCast,
      [&](TVXBitmap& Bitmap, int32_t, int32_t, int32_t, int32_t) {
        TVXMask area;
        markCastArea(*this, Bitmap, BmpX, BmpY, Tolerance, area);
        const int64_t step = Bitmap.PixelFormat() == vx32RGB ? 4 : 3;
        paintCastArea(*this, area, [&](int32_t y, int32_t x) {
          auto* row = static_cast<uint8_t*>(Bitmap.ScanLine(y));
          if (row == nullptr) return;
          uint8_t* p = row + x * step;
          p[0] = newColor.b;
          p[1] = newColor.g;
          p[2] = newColor.r;
          if (step == 4) p[3] = 255;
        });
      });
}

void TVarnexaProc::CastColor(int32_t BmpX, int32_t BmpY, TColor newColor, int32_t Tolerance) {
  CastColor(BmpX, BmpY, VXColorToRGB(newColor), Tolerance);
}

void TVarnexaProc::CastAlpha(int32_t BmpX, int32_t BmpY, int32_t newAlpha, int32_t tolerance) {
  // An alpha byte holds 0..255; a value beyond does not wrap round to its
  // low byte.
  const auto alphaValue = static_cast<uint8_t>(std::clamp(newAlpha, 0, 255));
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_AlphaFill, kOpAlphaCast,
                             [&](TVXBitmap& Bitmap, int32_t, int32_t, int32_t, int32_t) {
                               TVXMask area;
                               markCastArea(*this, Bitmap, BmpX, BmpY, tolerance, area);
                               if (area.IsEmpty()) return;
                               TVXBitmap* alpha = Bitmap.AlphaChannel();
                               if (alpha == nullptr) return;
                               paintCastArea(*this, area, [&](int32_t y, int32_t x) {
                                 auto* row = static_cast<uint8_t*>(alpha->ScanLine(y));
                                 if (row != nullptr) row[x] = alphaValue;
                               });
                               alpha->SyncFull();
                             });
}

}  // namespace varnexa
