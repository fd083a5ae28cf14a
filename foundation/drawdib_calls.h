#pragma once
// The pack's DrawDib entry points: each passes its arguments unchanged to the
// platform layer's DrawDib call of the same name and returns its result.

#include <cstdint>

#include "platform/gui/drawdib.h"
#include "platform/rtl/export.h"

namespace varnexa {

VARNEXA_API HDRAWDIB VXDrawDibOpen();
VARNEXA_API bool VXDrawDibClose(HDRAWDIB hdd);
VARNEXA_API bool VXDrawDibDraw(HDRAWDIB hdd, HDC dc, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                   const BITMAPINFOHEADER* lpbi, const void* Bits, int32_t xSrc, int32_t ySrc, int32_t dxSrc,
                   int32_t dySrc, uint32_t wFlags);
VARNEXA_API uint32_t VXDrawDibRealize(HDRAWDIB hdd, HDC dc, bool Background);

}  // namespace varnexa
