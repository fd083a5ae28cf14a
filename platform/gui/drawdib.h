#pragma once
// Drawing a DIB onto a device context, stretched to a destination rectangle:
// the small set of DrawDib calls the pack's viewers use, over StretchDIBits.
// A DrawDib handle holds no state beyond being open; palettes are not
// realized on this platform (DrawDibRealize answers 0).

#include <cstdint>

#include "platform/gui/gdi_types.h"
#include "platform/gui/gdi_handles.h"
#include "platform/rtl/export.h"

namespace varnexa {

struct TDrawDibState;
using HDRAWDIB = TDrawDibState*;

VARNEXA_API HDRAWDIB DrawDibOpen();
// False for a handle that is not open.
VARNEXA_API bool DrawDibClose(HDRAWDIB hdd);
// Draws the source rectangle (xSrc, ySrc, dxSrc, dySrc) of the DIB, in image
// coordinates from its top-left corner, into (xDst, yDst, dxDst, dyDst) of
// dc, stretched by nearest pixels. A destination width or height of -1
// takes the source's. The header is followed by its colour table (palette
// formats) or bit masks (BI_BITFIELDS), as in a packed DIB; Bits holds the
// rows. False for a closed handle, a missing header or bits, an empty
// rectangle or a source rectangle outside the image. wFlags is accepted and
// ignored.
VARNEXA_API bool DrawDibDraw(HDRAWDIB hdd, HDC dc, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                 const BITMAPINFOHEADER* lpbi, const void* Bits, int32_t xSrc, int32_t ySrc, int32_t dxSrc,
                 int32_t dySrc, uint32_t wFlags);
// The number of palette entries mapped anew: always 0 here.
VARNEXA_API uint32_t DrawDibRealize(HDRAWDIB hdd, HDC dc, bool Background);

}  // namespace varnexa
