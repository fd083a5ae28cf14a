#pragma once
// EXIF blocks: the small TIFF structure (header, main directory with the
// EXIF, GPS and interoperability sub-directories, optionally a second
// directory with a JPEG thumbnail) that JPEG files carry in an APP1 marker
// behind "Exif" 0 0, and that camera RAW files hold in their own TIFF
// structure. These routines turn the EXIF group of a parameter set into such
// a block and back, test markers and find the EXIF data of RAW streams.
//
// Blocks are written little-endian ("II"); both byte orders are read. The
// thumbnail goes through the registered JPEG codec: with none registered no
// thumbnail is written or read.

#include <cstdint>
#include <vector>

#include "platform/rtl/export.h"

namespace varnexa {

class TIOParams;
class TStream;

// Copies the EXIF group of Source into Dest (TIOParams::AssignEXIF): the
// tag list, every field (orientation and resolutions through their setters,
// so Dest's TIFF_Orientation, DpiX and DpiY follow), the maker note, and with
// CopyBitmap the thumbnail (Dest's is freed when Source has none). Without
// CopyBitmap Dest's thumbnail is left alone.
VARNEXA_API void VXCopyEXIF(TIOParams& Source, TIOParams& Dest, bool CopyBitmap);

// Replaces Buffer by the EXIF block of Params: with AddHeader "Exif" 0 0
// first, then the TIFF structure. The EXIF tags are written only when
// EXIF_HasEXIFData is set; the thumbnail (EXIF_Bitmap, when not empty) as a
// second directory with an old-style JPEG image. EVXException when the block
// would not fit 32-bit offsets.
VARNEXA_API void VXBuildEXIFBlock(TIOParams& Params, std::vector<uint8_t>& Buffer, bool AddHeader);

// True when the Len bytes at Data begin with the zero-terminated text
// "Exif" (the terminator inside the data); false for nullptr.
[[nodiscard]] VARNEXA_API bool VXIsEXIFMarker(const void* Data, int32_t Len);

// Reads an EXIF block (with HasHeader it starts with "Exif" 0 0) into the
// EXIF group of Params, replacing it, and sets EXIF_HasEXIFData. The
// thumbnail, when the block has one the JPEG codec can read, becomes
// EXIF_Bitmap turned by Params' TIFF_Orientation; otherwise EXIF_Bitmap is
// left existing and empty. False, and Params unchanged, when the header is
// missing or no TIFF header and main directory can be read. Never raises on
// bad data.
[[nodiscard]] VARNEXA_API bool VXLoadEXIFFromBuffer(TIOParams& Params, const void* Buffer, int32_t Length, bool HasHeader);

// Reads the EXIF group of the TIFF structure at the stream's position (a
// camera RAW file; offsets are relative to that position) into Params, with
// ReadXMP also its XMP packet (tag 700). The thumbnail is the narrower of
// the JPEG images of the first two directories that is not entirely black;
// none when both are as wide. The position is restored. False, and Params
// unchanged, when no TIFF structure stands there.
[[nodiscard]] VARNEXA_API bool VXLoadEXIFFromTIFFStream(TStream* Stream, TIOParams& Params, bool ReadXMP);

// The position of the TIFF header of the EXIF data in a camera RAW stream:
// a header within 128 bytes of the current position, else the first one
// behind an "Exif" 0 marker, else the last plausible bare header; -1 when
// there is none. The position is restored.
VARNEXA_API int64_t VXFindEXIFInRawStream(TStream* Stream);

}  // namespace varnexa
