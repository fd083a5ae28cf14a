/*
 * Defines the exported DrawDib wrappers as plain forwards that keep no state of their own, so the
 * handle from VXDrawDibOpen stays with the caller, who passes it to the other calls and finally to
 * VXDrawDibClose.
 */
#include "foundation/drawdib_calls.h"

namespace varnexa {

HDRAWDIB VXDrawDibOpen() { return DrawDibOpen(); }

bool VXDrawDibClose(HDRAWDIB hdd) { return DrawDibClose(hdd); }

bool VXDrawDibDraw(HDRAWDIB hdd, HDC dc, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                   const BITMAPINFOHEADER* lpbi, const void* Bits, int32_t xSrc, int32_t ySrc, int32_t dxSrc,
                   int32_t dySrc, uint32_t wFlags) {
  return DrawDibDraw(hdd, dc, xDst, yDst, dxDst, dyDst, lpbi, Bits, xSrc, ySrc, dxSrc, dySrc, wFlags);
}

uint32_t VXDrawDibRealize(HDRAWDIB hdd, HDC dc, bool Background) { return DrawDibRealize(hdd, dc, Background); }

}  // namespace varnexa
