#pragma once
// Unit-level routines beside the layer classes: the bitmap a kind renders
// into, and merging two layers into one bitmap (the viewer flattens layers
// with it).

#include <cstdint>

#include "foundation/enumerations.h"
#include "platform/gui/colors.h"

namespace varnexa {

class TVXBitmap;
class TVXLayer;

// Dest becomes a Width x Height 24-bit bitmap filled with Background: it is
// freed and created anew when its size or format differs (created when
// nullptr).
void VXPrepareLayerBitmap(TVXBitmap*& Dest, int32_t Width, int32_t Height, TColor Background);
// The same in 32 bits, white, with a fully transparent alpha channel.
void VXPrepareLayerBitmapAlpha(TVXBitmap*& Dest, int32_t Width, int32_t Height);

// Blends Upper over Lower into Dest (24 bits with an alpha channel), each at
// its position, size, flip, transparency and opacity, Upper through its
// render operation and, when given, the mask layer UpperMask. Layers of
// other kinds are rendered into temporary image layers first. The layers
// keep their own bitmaps: the preparation works on copies.
void VXMergeLayers(TVXLayer* Lower, TVXLayer* Upper, TVXLayer* UpperMask, TVXBitmap* Dest, TResampleFilter Filter,
                   TColor Background, bool LowerIsNotBackground, bool CropAll);

// Enlarges Dest's bitmap to the union of both image layers' rectangles and
// merges Src's bitmap into it with the maximum of the two values (uniting two
// mask layers). Dest moves to the union's corner.
void VXMergeLayerInto(TVXLayer* Dest, TVXLayer* Src);

}  // namespace varnexa
