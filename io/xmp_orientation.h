#pragma once
// Small routines the codecs, the bitmap model and the JPEG save path share:
// the XMP packet of a JPEG APP1 marker, turning an image by its EXIF/TIFF
// orientation, the colour table of a platform bitmap, and two choices.

#include <cstdint>
#include <vector>

#include "platform/rtl/export.h"

namespace varnexa {

class TBitmap;
class TIOParams;
class TVXBitmap;

// The APP1 payload of an XMP packet begins with this 28-character namespace
// identifier and a zero byte (29 bytes).
VARNEXA_API extern const char kVXXMPNamespace[29];

// The start of the XMP packet inside an APP1 payload (just after the first
// zero byte), or nullptr when the payload is not longer than the 29-byte
// identifier, does not start with it or holds no zero byte.
VARNEXA_API const uint8_t* VXFindXMPPacket(const void* Data, int32_t Len);
// When the payload holds an XMP packet: stores the bytes from the packet's
// start to the payload's end as Params' XMP_Info (also when the packet does
// not parse) and returns true; otherwise false and nothing changes.
VARNEXA_API bool VXReadXMPFromMarker(const void* Data, int32_t Len, TIOParams& Params);
// Replaces Buffer by an XMP APP1 payload: the identifier with its zero, then
// Params' XMP_Info.
VARNEXA_API void VXBuildXMPMarker(TIOParams& Params, std::vector<uint8_t>& Buffer);

// Turns Bitmap in place so that an image stored with the EXIF/TIFF
// Orientation shows upright: 2 mirror, 3 half turn, 4 vertical mirror, 5 to
// 8 the quarter turns with or without mirror (width and height swap). Any
// other value, and an empty bitmap, change nothing. Needs the geometry
// services of the processing module (EVXException otherwise).
VARNEXA_API void VXApplyOrientation(TVXBitmap& Bitmap, int32_t Orientation);

// Gives an 8-bit platform bitmap the grey ramp as colour table (and its
// drawing surface the colour-on-colour stretch mode).
VARNEXA_API void VXSetGrayColorTable(TBitmap& Bitmap);
// Whether every colour-table entry i is grey level i (true when there is no
// table).
VARNEXA_API bool VXHasGrayColorTable(TBitmap& Bitmap);
// Copies the colour table of an 8-bit platform bitmap into the palette of a
// vx8p Dest; nothing for other formats.
VARNEXA_API void VXCopyColorTableToPalette(TBitmap& Source, TVXBitmap& Dest);
// Whether the alpha channel holds a value other than 0 and 255; false
// without one.
VARNEXA_API bool VXHasPartialAlpha(TVXBitmap& Bitmap);

inline int32_t VXIfThenInt(bool Flag, int32_t a, int32_t b) { return Flag ? a : b; }
inline double VXIfThenDouble(bool Flag, double a, double b) { return Flag ? a : b; }

}  // namespace varnexa
