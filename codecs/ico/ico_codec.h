#pragma once
// Icons and cursors: one image of an icon (ICO) or cursor (CUR) file read
// into a TVXBitmap, one bitmap written as an icon at several sizes and bit
// depths, and platform icon handles turned into bitmaps with alpha.
//
// Each image of a file is a device-independent bitmap (1, 4, 8, 24 or 32
// bits) with an AND mask, or a PNG stream that the PNG codec reads. The
// readers never raise on bad data: an unreadable image sets
// *Progress.Aborting. They raise EVXException only where asked to judge the
// image: "Unsupported pixel format" for an unusual bit count read with
// NativePixelFormat, and "Not valid 256x256 Icon" with Check256 = 1.
//
// The content tests VXIsICOStream and VXIsCURStream are the front end's
// detection tests (io/format_detection.h).

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "foundation/definitions.h"
#include "io/format_detection.h"
#include "io/io_params.h"
#include "platform/gui/gdi_handles.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TStream;
class TVXBitmap;
class TVXMask;

// What the readers do with a broken 256 x 256 image (a 32-bit image of a
// file whose entries all claim 256 pixels, whose lower 190 rows are fully
// transparent): accept it, raise "Not valid 256x256 Icon", or crop it to
// its non-transparent area.
inline constexpr int32_t kIcoCheck256Accept = 0;
inline constexpr int32_t kIcoCheck256Raise = 1;
inline constexpr int32_t kIcoCheck256Crop = 2;

// Reads image ICO_ImageIndex of the icon at the stream's position (with
// IsResource: the one image of an icon resource, no directory). A stream
// that starts with "BM" is read as a plain bitmap. An index outside the
// directory reads nothing and reports no failure. The entries' sizes and
// bit counts go to ICO_Sizes and ICO_BitCount (at most 16). With Preview
// only the parameters (and the palette) are read. Unless IgnoreAlpha the
// transparency comes back in AlphaChannel (created when the caller passed
// none), which is emptied when the image is fully opaque; a PNG image keeps
// its transparency in the bitmap's own alpha channel.
VARNEXA_API void VXReadICOStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, bool Preview, TProgressRec& Progress,
                     std::unique_ptr<TVXMask>& AlphaChannel, bool IgnoreAlpha, int32_t Check256);

// Reads image CUR_ImageIndex of a cursor file, its hotspot going to
// CUR_XHotSpot and CUR_YHotSpot; transparent pixels take CUR_Background.
VARNEXA_API void VXReadCURStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, bool Preview, TProgressRec& Progress,
                     std::unique_ptr<TVXMask>& AlphaChannel, bool IgnoreAlpha);

// Writes Bitmap as one icon with one image per leading entry of Sizes whose
// width is above 0 (an empty list writes a directory with no image), each
// resampled to its size. BitCounts[i] chooses the depth of image i: 1, 4,
// 8, 24 or 32 (15 counts as 24); 0 takes the parameters' BitsPerSample and
// SamplesPerPixel, which are set to 1 first when Bitmap is not vx24RGB.
// With ICO_Format vxifPNG the images are PNG streams.
VARNEXA_API void VXWriteICOStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress,
                      std::span<const ICOSize> Sizes, std::span<const int32_t> BitCounts);

// One image of an icon written from several images: Bitmap resampled to
// Size at the depth BitCount chooses (as above, 0 taking Params'), with
// Params' ICO_Format and resolution. Params is written to as above.
struct VARNEXA_API ICOImage {
  TVXBitmap* Bitmap = nullptr;
  TIOParams* Params = nullptr;
  ICOSize Size{};
  int32_t BitCount = 0;
};
// Writes one icon holding one image per entry of Images, in their order.
// An empty or missing image, or a size that is not 1 to 256 pixels a side,
// writes nothing and sets Aborting with the reason.
VARNEXA_API void VXWriteICOImages(TStream* Stream, std::span<const ICOImage> Images, TProgressRec& Progress);

// The count of the directory at the stream's position; 0 when there is no
// directory to read. The position is restored.
VARNEXA_API int32_t VXICOImageCount(TStream* Stream);

// The icon behind Icon as a bitmap with alpha: its colour and mask bitmaps
// become a one-image icon that VXReadICOStream reads into Bitmap with fresh
// parameters. An invalid handle leaves Bitmap as it is.
VARNEXA_API void VXIconToBitmap(HICON Icon, TVXBitmap& Bitmap, int32_t Check256);

// The desktop's large (32 x 32) icon of FileName's type from the icon
// theme, as a 32-bit icon with alpha; nullptr when the theme has none. The
// caller destroys it with DestroyIcon.
VARNEXA_API HICON VXGetFileIcon(const std::string& FileName);
// That icon through VXIconToBitmap; false (Bitmap as it was) without one.
VARNEXA_API bool VXFileIconToBitmap(const std::string& FileName, TVXBitmap& Bitmap);

// Icon sizes of the system image lists: 32, 16, 48, 16 and 256 pixels.
inline constexpr int32_t SHIL_LARGE = 0;
inline constexpr int32_t SHIL_SMALL = 1;
inline constexpr int32_t SHIL_EXTRALARGE = 2;
inline constexpr int32_t SHIL_SYSSMALL = 3;
inline constexpr int32_t SHIL_JUMBO = 4;
// The desktop's icon of FileName's type at the image list's size; true when
// the bitmap is wider than 10 pixels. An unknown size gives false.
VARNEXA_API bool VXGetShellFileIcon(const std::string& FileName, TVXBitmap& Bitmap, int32_t ImageListSize);

// Stock icons known here, from the theme's icons of the same meaning.
inline constexpr int32_t SIID_DOCNOASSOC = 0;
inline constexpr int32_t SIID_DOCASSOC = 1;
inline constexpr int32_t SIID_APPLICATION = 2;
inline constexpr int32_t SIID_FOLDER = 3;
inline constexpr int32_t SIID_FOLDEROPEN = 4;
inline constexpr int32_t SIID_DRIVEREMOVE = 7;
inline constexpr int32_t SIID_DRIVEFIXED = 8;
inline constexpr int32_t SIID_DRIVENET = 9;
inline constexpr int32_t SIID_DRIVECD = 11;
inline constexpr int32_t SIID_DESKTOPPC = 15;
inline constexpr int32_t SIID_RECYCLER = 31;
inline constexpr int32_t SIID_RECYCLERFULL = 32;
// The stock icon at the largest size (256); false for an id not listed
// above or one the theme has no icon for, and when the bitmap is not wider
// than 10 pixels.
VARNEXA_API bool VXGetShellStockIcon(int32_t StockIconId, TVXBitmap& Bitmap);
// The computer's display name (VXGetThisPCDisplayName) and, when Bitmap is
// given, its icon at the largest size; false when the icon was asked for
// and the theme has none.
VARNEXA_API bool VXGetThisPCInfo(TVXBitmap* Bitmap, std::string& Name);

}  // namespace varnexa
