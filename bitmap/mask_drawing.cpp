// TVXMask drawing: the scaled mask, the animated outline, the shading of the
// unselected area and the inverting overlay.

#include <algorithm>
#include <cstring>

#include "bitmap/mask.h"
#include "bitmap/mask_p.h"
#include "foundation/colour_spaces.h"
#include "foundation/pixel_formats.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/rtl/memory_limit.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

// Scaled positions step in fixed point with this many fraction bits.
constexpr int kFixedShift = 14;
// Held as a double so a ratio keeps its fraction until it is truncated: 300 mask columns over 200
// drawn ones step by 1.5 * 16384 = 24576.
constexpr double kFixedOne = 1 << kFixedShift;

}  // namespace

// The buffer is kept while the wanted size stays the same; its contents are rebuilt separately by
// VXStretchMaskBits. At least one byte is assigned, because an empty vector is what marks the
// cache as not yet made.
void TVXMask::makeStretchCache(int32_t w, int32_t h) {
  if (!fStretchBits.empty() && w == fStretchWidth && h == fStretchHeight) return;
  const int64_t rowlen = std::max<int64_t>(VXCalcRowLen(w, std::max(fBitsPerPixel, 0), 32), 0);
  detail::checkMemoryRequest(rowlen * h);
  fStretchBits.assign(static_cast<size_t>(std::max<int64_t>(rowlen * h, 1)), 0);
  fStretchRowlen = rowlen;
  fStretchWidth = w;
  fStretchHeight = h;
}

// Rows lie bottom-up: with a height of 10, row 0 starts at 9 * fStretchRowlen.
uint8_t* TVXMask::stretchRow(int32_t Row) noexcept {
  return fStretchBits.data() + (int64_t{fStretchHeight} - Row - 1) * fStretchRowlen;
}

// Nearest-neighbour scaling into the cache, which makeStretchCache must have sized first. Mask
// values are copied, not averaged, and cells outside the scaled selection box stay 0, that is
// unselected.
void TVXMask::VXStretchMaskBits(int32_t xMask, int32_t yMask, int32_t dxMask, int32_t dyMask) {
  // The buffer may hold the previous drawing, and the 1-bit branch below can only set bits, so an
  // old selection would show through without this.
  std::fill(fStretchBits.begin(), fStretchBits.end(), uint8_t{0});
  const int32_t dw = fStretchWidth;
  const int32_t dh = fStretchHeight;
  if (dw <= 0 || dh <= 0 || dxMask <= 0 || dyMask <= 0 || IsEmpty()) return;
  if (fBitsPerPixel != 1 && fBitsPerPixel != 8) return;
  const int64_t xs = Trunc(static_cast<double>(dxMask) / dw * kFixedOne);
  const int64_t ys = Trunc(static_cast<double>(dyMask) / dh * kFixedOne);
  // The selection box in cache columns bounds the work: fX1 = 10, xMask = 0 and 100 mask columns
  // over 200 cache columns start at 20. The + 1 in cx2 covers the full scaled width of the last
  // selected column.
  const int64_t cx1 = std::max<int64_t>(0, Trunc(static_cast<double>(int64_t{fX1} - xMask) * dw / dxMask));
  const int64_t cx2 = std::min<int64_t>(dw - 1, Trunc(static_cast<double>(int64_t{fX2} - xMask + 1) * dw / dxMask));
  const int64_t cy1 = std::max<int64_t>(0, Trunc(static_cast<double>(int64_t{fY1} - yMask) * dh / dyMask));
  const int64_t cy2 = std::min<int64_t>(dh - 1, Trunc(static_cast<double>(int64_t{fY2} - yMask + 1) * dh / dyMask));
  for (int64_t yd = cy1; yd <= cy2; ++yd) {
    // A row past the bottom repeats the last mask row, while a column outside the mask is skipped
    // below.
    const int64_t row = std::min<int64_t>(fHeight - 1, ((yd * ys) >> kFixedShift) + yMask);
    if (row < 0) continue;
    const uint8_t* src = GetScanLine(static_cast<int32_t>(row));
    uint8_t* dst = stretchRow(static_cast<int32_t>(yd));
    for (int64_t xd = cx1; xd <= cx2; ++xd) {
      const int64_t col = ((xd * xs) >> kFixedShift) + xMask;
      if (col < 0 || col >= fWidth) continue;
      if (fBitsPerPixel == 8)
        dst[xd] = src[col];
      else if (detail::getBit(src, col))
        detail::putBit(dst, xd, true);
    }
  }
}

// Paints the selected pixels that touch an unselected one, found in the scaled cache, by drawing
// fPixelBitmap at each place. A changed AniCounter shifts the colour pattern, which makes the
// outline move. An early return leaves actualRect as it was.
void TVXMask::DrawOutline(TCanvas* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xMask,
                          int32_t yMask, int32_t dxMask, int32_t dyMask, int32_t AniCounter, TColor Color1,
                          TColor Color2, TRect* actualRect) {
  if (Dest == nullptr || dxDst < 1 || dyDst < 1 || IsEmpty()) return;
  if (fBitsPerPixel != 1 && fBitsPerPixel != 8) return;
  makeStretchCache(dxDst, dyDst);
  VXStretchMaskBits(xMask, yMask, dxMask, dyMask);
  const int64_t xs = Trunc(static_cast<double>(dxMask) / dxDst * kFixedOne);
  const int64_t ys = Trunc(static_cast<double>(dyMask) / dyDst * kFixedOne);
  // The steps are divisors below; one becomes 0 when the mask part is less than 1/16384 of the
  // drawn size.
  if (xs <= 0 || ys <= 0) return;
  const int64_t x1d = std::max<int64_t>(0, ((int64_t{fX1} - xMask) * (1 << kFixedShift)) / xs);
  const int64_t x2d = std::min<int64_t>(dxDst - 1, ((int64_t{fX2} - xMask + 1) * (1 << kFixedShift)) / xs + 1);
  const int64_t y1d = std::max<int64_t>(0, ((int64_t{fY1} - yMask) * (1 << kFixedShift)) / ys);
  const int64_t y2d = std::min<int64_t>(dyDst - 1, ((int64_t{fY2} - yMask + 1) * (1 << kFixedShift)) / ys + 1);
  if (actualRect != nullptr) {
    *actualRect = TRect{static_cast<int32_t>(xDst + x1d + 1), static_cast<int32_t>(yDst + y1d + 1),
                        static_cast<int32_t>(xDst + x2d - 1), static_cast<int32_t>(yDst + y2d - 1)};
  }
  Dest->Pen()->SetStyle(psSolid);
  Dest->Pen()->SetMode(pmCopy);
  const auto value = [this](int64_t xd, int64_t yd) {
    const uint8_t* row = stretchRow(static_cast<int32_t>(yd));
    return fBitsPerPixel == 8 ? row[xd] != 0 : detail::getBit(row, xd);
  };
  auto* pixel = static_cast<uint8_t*>(fPixelBitmap->ScanLine(0));
  for (int64_t yd = y1d; yd <= y2d; ++yd) {
    for (int64_t xd = x1d; xd <= x2d; ++xd) {
      if (!value(xd, yd)) continue;
      bool outline = false;
      // At the border of the scanned range a full neighbourhood may lie outside the cache, so the
      // mask box decides instead. With xMask beyond fX1 the selection goes on to the left of the
      // view, and no line is drawn down column 0. Columns are tested before rows, so a corner
      // pixel follows its column alone.
      if (xd == 0) {
        outline = xMask <= fX1;
      } else if (xd == x2d) {
        outline = ((x2d * xs) >> kFixedShift) + xMask >= fX2 || dxMask == fWidth;
      } else if (yd == 0) {
        outline = yMask <= fY1;
      } else if (yd == y2d) {
        outline = ((y2d * ys) >> kFixedShift) + yMask >= fY2 || dyMask == fHeight;
      } else {
        const int64_t rowFrom = std::max<int64_t>(0, yd - 1);
        const int64_t rowTo = std::min<int64_t>(dyDst - 1, yd + 1);
        for (int64_t ny = rowFrom; ny <= rowTo && !outline; ++ny)
          for (int64_t nx = xd - 1; nx <= xd + 1 && !outline; ++nx) outline = !value(nx, ny);
      }
      if (!outline) continue;
      // Four pixels of Color2 alternate with four of Color1 along both axes. A coordinate sum of
      // 13 gives phase 5 and so Color1. The mask with 7 stays within 0 to 7 for negative sums too,
      // so the pattern runs on unbroken left of the origin.
      const int64_t phase = (int64_t{xDst} + xd + yDst + yd + AniCounter) & 7;
      const TRGB c = VXColorToRGB(phase < 4 ? Color2 : Color1);
      pixel[0] = c.b;
      pixel[1] = c.g;
      pixel[2] = c.r;
      Dest->Draw(static_cast<int32_t>(xDst + xd), static_cast<int32_t>(yDst + yd), fPixelBitmap.get());
    }
  }
}

// Shades the unselected pixels directly in the rows of a 24-bit bitmap. An AlphaBlend of -1 draws
// a grey checkerboard; 0 to 255 mixes Color in, where 0 leaves the pixel alone and 255 replaces
// it.
void TVXMask::DrawOuter(TBitmap* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xMask,
                        int32_t yMask, int32_t dxMask, int32_t dyMask, int32_t AlphaBlend, TColor Color) {
  if (Dest == nullptr || dxDst < 1 || dyDst < 1 || IsEmpty()) return;
  if (Dest->PixelFormat() != pf24bit || (fBitsPerPixel != 1 && fBitsPerPixel != 8)) return;
  // A part above the bitmap is cut off by starting further down in the mask: yDst = -10 at half
  // scale moves yMask by 5. The extents stay unchanged, since the scale is derived from them.
  if (yDst < 0) {
    const double ry = static_cast<double>(dyMask) / dyDst;
    yMask += static_cast<int32_t>(Round(-static_cast<double>(yDst) * ry));
    yDst = 0;
  }
  if (xDst < 0) {
    const double rx = static_cast<double>(dxMask) / dxDst;
    xMask += static_cast<int32_t>(Round(-static_cast<double>(xDst) * rx));
    xDst = 0;
  }
  makeStretchCache(dxDst, dyDst);
  VXStretchMaskBits(xMask, yMask, dxMask, dyMask);
  const int64_t xs = Trunc(static_cast<double>(dxMask) / dxDst * kFixedOne);
  const int64_t ys = Trunc(static_cast<double>(dyMask) / dyDst * kFixedOne);
  if (xs <= 0 || ys <= 0) return;
  // These limits follow the whole mask and not its selection box, because the pixels outside the
  // box are the ones to shade.
  const int64_t y1d = std::max<int64_t>(0, (-int64_t{yMask} * (1 << kFixedShift)) / ys);
  const int64_t y2d = std::min<int64_t>(
      {int64_t{dyDst} - 1, ((int64_t{fHeight} - yMask) * (1 << kFixedShift)) / ys + 1, int64_t{Dest->Height()} - 1});
  const int64_t x1d = std::max<int64_t>(0, (-int64_t{xMask} * (1 << kFixedShift)) / xs);
  const int64_t x2d = std::min<int64_t>(
      {int64_t{dxDst} - 1, ((int64_t{fWidth} - xMask) * (1 << kFixedShift)) / xs + 1, int64_t{Dest->Width()} - 1});
  const TRGB colour = VXColorToRGB(Color);
  const uint8_t colourBytes[3] = {colour.b, colour.g, colour.r};
  const double a = AlphaBlend / 255.0;
  for (int64_t yd = y1d; yd <= y2d; ++yd) {
    const int64_t dy = yDst + yd;
    // Positions only grow along the loop, so the first one past the edge ends it.
    if (dy < 0 || dy >= Dest->Height()) break;
    auto* drow = static_cast<uint8_t*>(Dest->ScanLine(static_cast<int32_t>(dy)));
    const uint8_t* crow = stretchRow(static_cast<int32_t>(yd));
    for (int64_t xd = x1d; xd <= x2d; ++xd) {
      const int64_t dx = xDst + xd;
      if (dx < 0 || dx >= Dest->Width()) break;
      const bool selected = fBitsPerPixel == 8 ? crow[xd] != 0 : detail::getBit(crow, xd);
      if (selected) continue;
      uint8_t* p = drow + dx * 3;
      if (AlphaBlend == -1) {
        if (((xd + yd) & 1) == 0) p[0] = p[1] = p[2] = 97;
      } else {
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(Trunc(p[c] * (1 - a) + colourBytes[c] * a));
      }
    }
  }
}

// Set bits map to white and clear bits to black; XOR with white inverts a canvas pixel and XOR
// with black keeps it. A second call with the same arguments therefore restores the canvas.
void TVXMask::InvertCanvas(TCanvas* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xMask,
                           int32_t yMask, int32_t dxMask, int32_t dyMask) {
  if (Dest == nullptr || fBitsPerPixel != 1 || IsEmpty()) return;
  BITMAPINFO info;
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = fWidth;
  info.bmiHeader.biHeight = fHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 1;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiColors[0] = TRGBQuad{0, 0, 0, 0};
  info.bmiColors[1] = TRGBQuad{255, 255, 255, 0};
  // The positive height declares bottom-up rows, so the source offset counts from the bottom:
  // height 100, yMask 10 and dyMask 30 give 60.
  StretchDIBits(Dest->Handle(), xDst, yDst, dxDst, dyDst, xMask, fHeight - yMask - dyMask, dxMask, dyMask, Bits(),
                &info, DIB_RGB_COLORS, SRCINVERT);
}

}  // namespace varnexa
