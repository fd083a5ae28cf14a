#pragma once
// Packed device-independent bitmaps, the byte block other applications, the
// clipboard (CF_DIB) and printers exchange, and the bit-run copy of 1-bit
// rows. A global memory handle of the platform is here a byte vector that
// the caller owns.
//
// Layout written, little-endian, field by field:
//
//   offset  size  field
//   0       4     biSize (40)
//   4       4     biWidth
//   8       4     biHeight (positive: rows bottom-up)
//   12      2     biPlanes (1)
//   14      2     biBitCount (1, 8 or 24)
//   16      4     biCompression (BI_RGB)
//   20      4     biSizeImage (row bytes x height)
//   24      4     biXPelsPerMeter
//   28      4     biYPelsPerMeter
//   32      4     biClrUsed (2 or 256 for 1 and 8 bits, else 0)
//   36      4     biClrImportant (0)
//   40      4N    colour table: blue, green, red, 0
//   then          rows, bottom row first, each padded to 4 bytes
//
// Read: headers of 40, 52, 56, 108 or 124 bytes (the fields above first);
// 1, 4, 8, 16, 24 and 32 bits; BI_RGB, and BI_BITFIELDS for 16 and 32 bits
// (masks after a 40-byte header, inside the longer ones). Compressed DIBs
// are refused.

#include <cstdint>
#include <vector>

#include "platform/gui/colors.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TVXBitmap;
class TVXDibbitmap;
class TVXMask;

// Copies Count bits (most significant bit = leftmost pixel) from Source at
// bit SourceBitOffset to Dest at bit DestBitOffset; the other bits of Dest
// keep their values. No byte of Source at or past SourceBytes is read: the
// run ends there. Nothing when Count <= 0 or an offset is negative.
VARNEXA_API void VXCopyBitRun(void* Dest, const void* Source, int32_t DestBitOffset, int32_t SourceBitOffset, int32_t Count,
                  int32_t SourceBytes);

// A packed DIB of the rectangle x1..x2-1 x y1..y2-1 of Bitmap (x2 or y2 = 0:
// the image's width or height) with the resolution DpiX, DpiY. vx1g, vx8p,
// vx8g and vx24RGB are written as they are, every other format as vx24RGB.
// Empty for an empty image or a rectangle that does not lie inside it.
VARNEXA_API std::vector<uint8_t> _CopyBitmaptoDIBEx(TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                        int32_t DpiX, int32_t DpiY);

// Fills Bitmap from the packed DIB of DIBSize bytes at DIB; the rows follow
// the header and colour table, or lie at Pixels (PixelsSize bytes) when
// Pixels is given. 1-bit DIBs with a black and white table give vx1g, other
// 1, 4 and 8-bit ones vx8p (8-bit with the grey ramp vx8g), 16 and 24 bits
// vx24RGB, 32 bits vx32RGB (the fourth bytes as they are). With attached
// parameters their DpiX and DpiY come from the header when it gives a
// resolution. A compression that names a YUV video layout (see
// video_frames.h) decodes the frame at Pixels into vx24RGB; without Pixels
// there is nothing to decode. False, with Bitmap unchanged, for a header
// that is not valid, an unknown compression or data that end early; false
// too when no storage can be had.
[[nodiscard]] VARNEXA_API bool VXCopyDIBToBitmap(const void* DIB, int64_t DIBSize, TVXBitmap& Bitmap, const void* Pixels,
                                     int64_t PixelsSize);

// Draws the packed DIB (rows at Pixels when given, as VXCopyDIBToBitmap
// reads them) into Dest at its own size: a new 1-bit section for a black and
// white 1-bit DIB, a 24-bit one for every other. The DIB's bit count; 0,
// with Dest unchanged, for a DIB that cannot be read.
VARNEXA_API int32_t VXDrawDIBToDibBitmap(const void* DIB, int64_t DIBSize, TVXDibbitmap& Dest, const void* Pixels,
                             int64_t PixelsSize);

// Maps every pixel byte of an uncompressed 24-bit DIB through the gamma
// table round(power(i / 255, 1 / Gamma) x 255), clamped to 0..255; other
// DIBs, a block too short for its rows and a Gamma not above 0 are left
// alone.
VARNEXA_API void VXGammaCorrectDIB(std::vector<uint8_t>& DIB, double Gamma);

// The clipboard format name of PNG files, and the input/output front end's
// file type that reads and writes them (ioPNG).
inline constexpr const char* kPngClipboardFormatName = "PNG";
inline constexpr int32_t kPngFileType = 8;

// Puts Bitmap on the platform clipboard as CF_DIB, with
// IncludeVarnexaFormat as the raw bitmap record, and with IncludePNGFormat,
// when Bitmap has an alpha channel that is not fully opaque, as a PNG file
// (written through the installed image input/output; without it no PNG is
// offered). OpenClipboard opens (and clears) the clipboard around it,
// otherwise the caller holds it open. False for an image smaller than 2 x 2
// pixels.
[[nodiscard]] VARNEXA_API bool VXCopyBitmapToClipboard(TVXBitmap& Bitmap, bool OpenClipboard, bool IncludeVarnexaFormat,
                                           bool IncludePNGFormat, int32_t DpiX, int32_t DpiY);

// The same for a part of Bitmap. With a non-empty Mask the part is the
// mask's bounding box: the selected pixels over FillColor for the DIB, the
// selected pixels over the image's own for the raw record and the PNG file.
// Without one it is the rectangle x1..x2-1 x y1..y2-1 (x2 or y2 of 0: the
// image's width or height) in every format. OpenAndEmpty opens the
// clipboard (false when it stays unavailable), empties it and closes it
// again on every path. PolySel and PolySelCount are carried for callers
// that hand their selection over whole; the mask alone decides. False for
// an image smaller than 2 x 2 pixels, a rectangle outside the image or a
// DIB that cannot be made; a raw record whose storage cannot be had is left
// out.
[[nodiscard]] VARNEXA_API bool VXCopyBitmapToClipboard(TVXBitmap& Bitmap, bool OpenAndEmpty, bool IncludeRaw, bool IncludePNG,
                                           int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TPoint* PolySel,
                                           int32_t PolySelCount, TVXMask* Mask, TColor FillColor, int32_t DpiX,
                                           int32_t DpiY);

}  // namespace varnexa
