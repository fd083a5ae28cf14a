#pragma once
// Copies and conversions of platform bitmaps (TBitmap) row by row.

#include <cstdint>
#include <memory>

#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TBitmap;

// Dest takes Source's width, height, pixel format and pixel rows; the colour
// table is not copied. An empty Source leaves Dest 1 x 1 in Source's format.
VARNEXA_API void VXCopyTBitmap(const TBitmap* Source, TBitmap* Dest);
// A new platform bitmap holding a copy of Source (VXCopyTBitmap).
VARNEXA_API std::unique_ptr<TBitmap> VXCloneTBitmap(const TBitmap* Source);
// Dest becomes a 24-bit copy of the 1-bit Source: a set bit white, a clear
// bit black. Nothing when Source is not 1-bit.
VARNEXA_API void VXTBitmap1BitTo24Bit(const TBitmap* Source, TBitmap* Dest);
// Dest becomes an 8-bit grey copy of the 24-bit Source with the grey ramp as
// its colour table; each pixel is the grey level by the settings' weights.
// Nothing when Source is not 24-bit.
VARNEXA_API void VXTBitmap24BitToGray8(const TBitmap* Source, TBitmap* Dest);

// Polygon copies. Points holds Count points of one or more polygons, each
// ended by a point whose X is 1048575 (0xFFFFF, which takes no part in the
// bounding box) or by the end of the list; a polygon covers the pixels
// inside it by the alternate (even-odd) rule, its right and bottom
// boundaries left out. The polygons' bounding box is spanned by the first
// two points and every further one. Fewer than 3 points copy nothing.
// Pixels cross formats as the canvas copies them; source pixels outside
// Source leave Dest's pixels as they are.
//
// The box's area of Source goes to the box-sized rectangle at DestPos in
// Dest, only where the polygons moved to DestPos cover it; Dest grows to
// hold that rectangle.
VARNEXA_API void VXCopyFromPolygon(TBitmap* Source, const TPoint* Points, int32_t Count, TBitmap* Dest, const TPoint& DestPos);
// The box-sized rectangle at SourcePos in Source goes to the box in Dest,
// only where the polygons (where they stand) cover it; Dest grows to hold
// the box.
VARNEXA_API void VXCopyToPolygon(TBitmap* Source, const TPoint* Points, int32_t Count, TBitmap* Dest, const TPoint& SourcePos);

}  // namespace varnexa
