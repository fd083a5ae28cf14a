#pragma once
// Mirroring, cropping and tiling of whole bitmaps: the cores behind the
// geometry methods of TVarnexaProc (proc_geometry.cpp, crop_transform.cpp).

#include <cstdint>
#include <memory>
#include <span>

#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "platform/gui/colors.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TVXBitmap;

// Mirrors Bitmap and its alpha channel in place; fdNone and an empty or
// null bitmap do nothing. Pixels move whole in every format; vx1g rows move
// bit by bit.
VARNEXA_API void VXFlipBitmap(TVXBitmap* Bitmap, TFlipDir Dir);

// The inclusive rectangle left after removing fully transparent border rows
// and columns; the whole image without an alpha channel. A fully transparent
// image gives Right = -1 and Bottom = -1.
VARNEXA_API TRect VXCalcNonTransparentRect(TVXBitmap* Bitmap);

// Border detection by row and column brightness sums (inclusive result).
VARNEXA_API TRect VXAutoCrop2Rect(TVXBitmap* Bitmap, double BorderRate);

// Keeps the inclusive Rectangle turned by Rotation degrees (positive:
// counter-clockwise) about its centre, straightened by the bitmap's rotation
// with AntialiasMode; parts of it outside the image come out transparent.
// An empty or null bitmap is left alone; EVXException for an inverted
// rectangle or a size the storage cannot hold.
VARNEXA_API void VXCropRotatedRect(TVXBitmap* Bitmap, const TRect& Rectangle, TVXAntialiasMode AntialiasMode, double Rotation);

// Keeps the quadrilateral Points (top-left, top-right, bottom-right,
// bottom-left of the wanted result) corrected for perspective, bilinearly
// sampled; samples outside the image are 0 with alpha 0. vx8g, vx24RGB,
// vxCMYK, vxCIELab and vx32RGB. A quadrilateral of no height or no size
// leaves the image unchanged; EVXException for another count of points,
// another pixel format or a size the storage cannot hold.
VARNEXA_API void VXCropQuadrilateral(TVXBitmap* Bitmap, std::span<const TDPoint> Points);

// The upright rectangle whose turn by Angle degrees fills a W x H image.
// Where no such rectangle exists (or near +-45 and +-135 degrees, where the
// formula grows without bound) each side is held to 1 .. the side of the
// turned image's bounding box.
VARNEXA_API void VXSkewedDocumentSize(int32_t W, int32_t H, double Rate, double Angle, int32_t& NewW, int32_t& NewH);
// The largest rectangle of W:H proportions inside the image turned by Angle.
VARNEXA_API void VXAngledPhotoSize(int32_t W, int32_t H, double Angle, int32_t& NewW, int32_t& NewH);

namespace detail {

// Every pixel format the geometry methods work on.
const TVXPixelFormatSet& geometryFormats();

// The value Fill takes to paint Colour in Bitmap's pixel format: the red
// level for grey formats (scaled to vx16g and vx32f), the palette entry
// nearest to Colour for vx8p, set bits for any colour but black in vx1g, the
// colour itself otherwise.
double fillLevel(TVXBitmap& Bitmap, TColor Colour);

// A new memory bitmap of Width x Height in Bitmap's pixel format with its
// palette; with an opaque alpha channel when Bitmap has one.
std::unique_ptr<TVXBitmap> newLike(TVXBitmap& Bitmap, int32_t Width, int32_t Height);

// Bitmap takes Source's image and alpha channel (none when Source has none);
// Bitmap's colour profile stays.
void takeImage(TVXBitmap& Bitmap, TVXBitmap& Source);

// Repeats the image Columns x Rows times, alpha included. EVXException for a
// count below 1 or a result wider or taller than 32 bits allow.
void tileBitmap(TVXBitmap& Bitmap, int32_t Columns, int32_t Rows);

// The inclusive rectangle of pixels that differ from Background by more
// than Tolerance in some channel; the whole image when every pixel is
// background.
TRect autoCropRect(TVXBitmap& Bitmap, int32_t Tolerance, const TRGB& Background);

}  // namespace detail
}  // namespace varnexa
