#pragma once
// Alpha channel edits driven by the alpha itself or by colour: softening the
// edges of the opaque area, and giving every pixel inside a colour box a
// chosen alpha. TVXBitmap::FeatherAlphaEdges and SetTransparentColors run
// these once the processing module has started; the chroma-key removal
// feathers its cut with the same routine.

#include <cstdint>

#include "foundation/definitions.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TObject;
class TVXBitmap;

// Softens the edges of Bitmap's alpha channel within Rect (inclusive bounds,
// held inside the channel); a bitmap without an alpha channel is left alone.
// With FeatherDepth above 0 alpha may rise by at most 256 div FeatherDepth
// per pixel away from a lower value, along rows and columns both ways. With
// Smooth, or FeatherDepth 0, each non-transparent pixel then becomes the
// mean of its four neighbours (a neighbour past the rectangle's left or right
// edge counts 0, rows past the top or bottom repeat the edge row). The
// channel's Full flag is cleared.
VARNEXA_API void VXFeatherAlphaEdges(TVXBitmap* Bitmap, const TRect& Rect, int32_t FeatherDepth, bool Smooth);

// Gives alpha Alpha (held to 0..255) to every pixel of the rectangle
// (X1, Y1)-(X2, Y2), right and bottom excluded, whose colour lies between
// MinColor and MaxColor on red, green and blue (inclusive). vx1g images key
// on one level: black pixels when MinColor's red is 0, white ones otherwise.
// Other formats are left alone. OnProgress hears after each row; the alpha
// channel's Full flag is recomputed at the end.
VARNEXA_API void VXSetTransparentColors(TVXBitmap* Bitmap, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                                        const TRGB& MinColor, const TRGB& MaxColor, int32_t Alpha,
                                        const TVXProgressEvent& OnProgress, TObject* Sender);

}  // namespace varnexa
