#pragma once
// PaintBrush images (PCX) and their multi-page container (DCX).
//
// PCX: 1, 4 and 8 bits per pixel in one plane, 24 bits in three planes of 8
// bits and 16 colours in four planes of 1 bit, raw or run-length coded. The
// reader gives vx1g for one plane of 1 bit and vx24RGB for everything else;
// the writer stores 1, 4, 8 or 24 bits.
//
// DCX: the magic 0x3ADE68B1, a table of at most 1024 page offsets counted
// from the start of the stream and ended by 0, then the pages, each a whole
// PCX image. The DCX routines work on the whole stream from its first byte.
//
// Failures are reported through the progress record's Aborting flag (set,
// never cleared); nothing is raised. A record without a flag works, but its
// caller cannot learn of a failure.

#include <cstdint>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TIOParams;
class TStream;
class TVXBitmap;

// Reads the PCX image of Size bytes at the stream's position into Bitmap and
// its properties (size, resolution, bits and planes, PCX_Version, the
// palette as ColorMap, ImageCount 1) into IOParams; with Preview only the
// properties. Other combinations of bits and planes than those above are
// read but leave the rows as allocated. Aborts on a block shorter than the
// header (or than header and palette for 256 colours), a header that is not
// PCX, describes no image or has plane lines too short for a row, coded data
// that cannot fill the image, and any failure while decoding. The stream is
// left after the block on success.
VARNEXA_API void VXReadPCXStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, int64_t Size, TProgressRec& Progress,
                     bool Preview);

// Writes Bitmap as one PCX image at the stream's position: at 1 bit when
// BitsPerSample is 1, otherwise at BitsPerSample x SamplesPerPixel bits (a
// SamplesPerPixel above 3 is lowered to 3), 4, 8 or 24; run-length coded unless
// PCX_Compression is ioPCX_UNCOMPRESSED. Palettes come from the colour
// quantizer. Another depth writes the header alone and aborts; so does an
// image wider or higher than 65536 pixels (nothing written), or a stream
// that takes fewer bytes than given.
VARNEXA_API void VXWritePCXStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress);

// True when the stream starts with the DCX magic and every offset of its
// table lies inside the stream. The position is restored.
[[nodiscard]] VARNEXA_API bool VXIsDCXStream(TStream* Stream);
// The number of pages of a DCX stream (0 for anything else). The position is
// restored.
VARNEXA_API int32_t VXDCXPageCount(TStream* Stream);

// Reads page DCX_ImageIndex (held within 0 .. count - 1 and stored back) as
// VXReadPCXStream does; ImageCount becomes the page count. Aborts for a
// stream that is not a DCX or holds no page.
VARNEXA_API void VXReadDCXStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, bool Preview, TProgressRec& Progress);

// Inserts Bitmap, written by VXWritePCXStream, as page DCX_ImageIndex of the
// DCX held by the stream (an empty stream starts a new one) and rewrites the
// whole stream; an index equal to the page count appends. Aborts, leaving
// the stream as it was, for a non-empty stream that is not a DCX, an index
// outside 0 .. count, a container already holding 1024 pages, pages that
// overlap, or a page the writer could not write.
VARNEXA_API void VXWriteDCXStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress);

}  // namespace varnexa
