#pragma once
// Copies and conversions of platform bitmaps (TBitmap) row by row.

#include <memory>

namespace varnexa {

class TBitmap;

// Dest takes Source's width, height, pixel format and pixel rows; the colour
// table is not copied. An empty Source leaves Dest 1 x 1 in Source's format.
void VXCopyTBitmap(const TBitmap* Source, TBitmap* Dest);
// A new platform bitmap holding a copy of Source (VXCopyTBitmap).
std::unique_ptr<TBitmap> VXCloneTBitmap(const TBitmap* Source);
// Dest becomes a 24-bit copy of the 1-bit Source: a set bit white, a clear
// bit black. Nothing when Source is not 1-bit.
void VXTBitmap1BitTo24Bit(const TBitmap* Source, TBitmap* Dest);
// Dest becomes an 8-bit grey copy of the 24-bit Source with the grey ramp as
// its colour table; each pixel is the grey level by the settings' weights.
// Nothing when Source is not 24-bit.
void VXTBitmap24BitToGray8(const TBitmap* Source, TBitmap* Dest);

}  // namespace varnexa
