#pragma once
// Windows bitmaps (BMP, DIB, RLE): one image per stream, read into a
// TVXBitmap with its parameters and written from one.
//
// Read: file header optional (NoFileHeader or the parameters' IsResource),
// info headers of every size (OS/2 1.x core, Windows 3, OS/2 2.x, V4, V5 and
// others read as Windows 3), 1, 4, 8, 16, 24 and 32 bits, palettes, bit
// fields, RLE4 and RLE8, bottom-up and top-down rows, the resolution, and
// the alpha of 32-bit files as an 8-bit mask.
// Write: 1, 4, 8, 24 and 32 bits, uncompressed or RLE4/RLE8, with the 12,
// 40 or 64-byte info header chosen by BMP_Version.
//
// Neither raises. An unreadable or unwritable image sets *Progress.Aborting;
// the caller may then find a partly filled parameter set and bitmap.

#include <cstdint>
#include <memory>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TIOParams;
class TStream;
class TVXBitmap;
class TVXMask;

// Reads one bitmap from the stream's position. Size is the byte length of the
// BMP data in the stream, 0 when unknown. With Preview (or an image of width
// or height 0) only the parameters are read. Unless IgnoreAlpha, a 32-bit
// image whose alpha is neither all opaque nor all 0 leaves its alpha in
// AlphaChannel (created when the caller passed none); otherwise AlphaChannel
// is emptied.
VARNEXA_API void VXReadBMPStream(TStream* Stream, TVXBitmap* Bitmap, int32_t Size, TIOParams* IOParams, TProgressRec& Progress,
                     bool Preview, bool NoFileHeader, std::unique_ptr<TVXMask>& AlphaChannel, bool IgnoreAlpha);

// Writes Bitmap as a complete BMP file at the stream's position. With
// SaveAlpha a bitmap with an alpha channel is written at 32 bits with it;
// without, the alpha is merged onto white for the file and the bitmap keeps
// it.
VARNEXA_API void VXWriteBMPStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress,
                      bool SaveAlpha);

}  // namespace varnexa
