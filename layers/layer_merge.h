#pragma once
// Unit-level routines beside the layer classes: the bitmap a kind renders
// into, and merging two layers into one bitmap (the viewer flattens layers
// with it).

#include <cstdint>

#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "platform/gui/colors.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TVXBitmap;
class TVXLayer;

// Dest becomes a Width x Height 24-bit bitmap filled with Background: it is
// freed and created anew when its size or format differs (created when
// nullptr).
VARNEXA_API void VXPrepareLayerBitmap(TVXBitmap*& Dest, int32_t Width, int32_t Height, TColor Background);
// The same in 32 bits, white, with a fully transparent alpha channel.
VARNEXA_API void VXPrepareLayerBitmapAlpha(TVXBitmap*& Dest, int32_t Width, int32_t Height);

// Blends Upper over Lower into Dest (24 bits with an alpha channel), each at
// its position, size, flip, transparency and opacity, Upper through its
// render operation and, when given, the mask layer UpperMask. Layers of
// other kinds are rendered into temporary image layers first. The layers
// keep their own bitmaps: the preparation works on copies.
VARNEXA_API void VXMergeLayers(TVXLayer* Lower, TVXLayer* Upper, TVXLayer* UpperMask, TVXBitmap* Dest, TResampleFilter Filter,
                   TColor Background, bool LowerIsNotBackground, bool CropAll);

// Enlarges Dest's bitmap to the union of both image layers' rectangles and
// merges Src's bitmap into it with the maximum of the two values (uniting two
// mask layers). Dest moves to the union's corner.
VARNEXA_API void VXMergeLayerInto(TVXLayer* Dest, TVXLayer* Src);

namespace detail {
// An unfilled rectangle X1, Y1 - X2, Y2 (X2 and Y2 just outside) drawn on
// Target with a solid, unsmoothed pen, as the layers draw their frames.
VARNEXA_INTERNAL_API void drawFrameRect(TVXBitmap& Target, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Color,
                   int32_t PenWidth);

// A layer's effects, applied to the copy of its picture made for the drawing
// (an empty picture is left alone). The picture is brought to 24 bits first,
// its alpha kept, since the shadow routines colour nothing else.
// The inner glow darkens the inside of the opaque area's edges.
void renderLayerInnerGlow(TVXBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, TRGB Color, int32_t Radius);
// The soft drop shadow grows the picture to hold it and goes below the
// content; a one-bit picture keeps its format.
void renderLayerSoftShadow(TVXBitmap* Bitmap, int32_t Radius, int32_t OffsetX, int32_t OffsetY,
                           int32_t AlphaThreshold, TRGB Color, int32_t Intensity);
}  // namespace detail

}  // namespace varnexa
