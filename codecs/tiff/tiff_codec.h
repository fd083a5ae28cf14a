#pragma once
// The TIFF codec: one page of a TIFF (classic or BigTIFF, either byte order)
// read into a TVXBitmap with its parameters, one page written as a classic
// little-endian TIFF (a new file, or a page linked into an existing one),
// and the page count of a TIFF stream.
//
// Read: strips and tiles, contiguous and separate planes; uncompressed,
// PackBits, LZW (with the horizontal and floating-point predictors), Deflate,
// CCITT Modified Huffman, Group 3 (one- and two-dimensional) and Group 4 in
// both fill orders, JPEG in strips and tiles, and the old JPEG form whose
// interchange data holds a whole JPEG stream; bilevel, grey (2 to 16 bits,
// 32-bit float), palette, RGB (8 and 16 bits, with alpha), CMYK, CIE L*a*b*
// and subsampled YCbCr; resolution, texts, ICC profile, XMP, IPTC and EXIF.
// Write: bilevel, grey, palette, RGB (with alpha), 48-bit RGB and CMYK,
// uncompressed, PackBits, LZW with predictor, Deflate, CCITT MH/G3/G4 and
// JPEG.
//
// Neither raises on bad data: an unreadable page or a short write sets
// Progress.Aborting with the reason (foundation/failure.h).

#include <cstdint>
#include <memory>

#include "foundation/definitions.h"
#include "io/io_params.h"
#include "io/tiff_ifd.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TStream;
class TVXBitmap;
class TVXMask;

// Reads page TIFF_ImageIndex (sub-directory TIFF_SubIndex when above -1,
// only tile TIFF_GetTile when above -1) at the stream's position. numi
// receives the number of pages. With Preview only the parameters are filled.
// TranslateBase: offsets count from the stream's position (else from 0).
// IsExifThumb: a thumbnail of an EXIF block (at most 1024 x 1024).
// IsEXIFData: the structure is an EXIF block. ProvidedHeader: the header
// when the stream does not hold it.
VARNEXA_API void VXReadTIFFStream(TVXBitmap* Bitmap, TStream* Stream, int32_t& numi, TIOParams* IOParams,
                      TProgressRec& Progress, bool Preview, std::unique_ptr<TVXMask>& AlphaChannel,
                      bool TranslateBase, bool IgnoreAlpha, bool IsExifThumb, bool IsEXIFData,
                      const TTIFFHeader* ProvidedHeader);

// The header at the stream's position (or ProvidedHeader): byte order,
// first-directory offset, offset size and BigTIFF. False when it is none.
[[nodiscard]] VARNEXA_API bool VXTIFFReadHeader(TStream* Stream, const TTIFFHeader* ProvidedHeader, bool& LittleEndian,
                                    int64_t& FirstIFD, int32_t& OffsetSize, bool& BigTIFF);

VARNEXA_API TIOTIFFCompression VXTIFFCompressionToEnum(int32_t Code) noexcept;
VARNEXA_API TIOTIFFPhotometInterpret VXTIFFPhotometricToEnum(int32_t Code) noexcept;

// Writes Bitmap (nullptr: the metadata tags alone) as one page. Insert: the
// page is linked into the TIFF the stream holds from position 0, at place
// TIFF_ImageIndex (the end when beyond). Returns the pages of the stream
// after writing (0 when an insertion is refused).
VARNEXA_API int32_t VXWriteTIFFStream(TStream* Stream, bool Insert, TVXBitmap* Bitmap, TIOParams* IOParams,
                          TProgressRec& Progress);

// The pages of the TIFF at the stream's position; 0 when it is none. The
// position is restored.
VARNEXA_API int32_t VXTIFFPageCount(TStream* Stream);

}  // namespace varnexa
