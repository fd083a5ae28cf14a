#pragma once
// Output of bitmaps onto a platform canvas through packed DIBs, as printing
// uses it (TVXBitmap::RenderToCanvas and DrawToCanvas).

#include <cstdint>
#include <vector>

#include "platform/rtl/export.h"

namespace varnexa {

class TCanvas;
class TVXBitmap;

// Draws the rectangle (SrcX, SrcY, SrcWidth, SrcHeight) of Bitmap at its
// size at (DestX, DestY) of Canvas, through a packed DIB at 200 dpi.
VARNEXA_API void PrintPict(TCanvas* Canvas, int32_t DestX, int32_t DestY, TVXBitmap* Bitmap, int32_t SrcX, int32_t SrcY,
               int32_t SrcWidth, int32_t SrcHeight);

// Stretches the rectangle (xSrc, ySrc, SrcWidth, SrcHeight) of a packed DIB
// (header, colour table, rows) onto the destination rectangle of Canvas,
// nearest pixels (COLORONCOLOR). A block too short for its header, colour
// table or rows draws nothing.
VARNEXA_API void _DIBDrawTo(TCanvas* Canvas, const std::vector<uint8_t>& DIB, int32_t xSrc, int32_t ySrc, int32_t SrcWidth,
                int32_t SrcHeight, int32_t xDest, int32_t yDest, int32_t DestWidth, int32_t DestHeight);

namespace detail {

// Rows per strip of RenderToCanvas for a dxDst x dyDst result: a quarter of
// MinFileSize over the 24-bit row length (BitAlignment), held to 1..dyDst,
// then lowered until a strip is at most 40 MiB (or one row).
int32_t canvasStripHeight(int64_t MinFileSize, int32_t dxDst, int32_t dyDst, int32_t BitAlignment);

}  // namespace detail
}  // namespace varnexa
