#pragma once
// Mirroring, cropping and tiling of whole bitmaps: the cores behind the
// geometry methods of TVarnexaProc (proc_geometry.cpp).

#include <cstdint>

#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "platform/gui/colors.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TVXBitmap;

// Mirrors Bitmap and its alpha channel in place; fdNone and an empty or
// null bitmap do nothing. Pixels move whole in every format; vx1g rows move
// bit by bit.
void VXFlipBitmap(TVXBitmap* Bitmap, TFlipDir Dir);

// The inclusive rectangle left after removing fully transparent border rows
// and columns; the whole image without an alpha channel. A fully transparent
// image gives Right = -1 and Bottom = -1.
TRect VXCalcNonTransparentRect(TVXBitmap* Bitmap);

// Border detection by row and column brightness sums (inclusive result).
TRect VXAutoCrop2Rect(TVXBitmap* Bitmap, double BorderRate);

// The upright rectangle whose turn by Angle degrees fills a W x H image.
void VXSkewedDocumentSize(int32_t W, int32_t H, double Rate, double Angle, int32_t& NewW, int32_t& NewH);
// The largest rectangle of W:H proportions inside the image turned by Angle.
void VXAngledPhotoSize(int32_t W, int32_t H, double Angle, int32_t& NewW, int32_t& NewH);

namespace detail {

// Keeps the inclusive rectangle x1..x2 x y1..y2 of Bitmap, alpha included;
// parts outside the image become Fill (opaque). EVXException for an inverted
// rectangle or a size the storage cannot hold.
void cropBitmap(TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor Fill);

// Repeats the image Columns x Rows times, alpha included. EVXException for a
// count below 1 or a result wider or taller than 32 bits allow.
void tileBitmap(TVXBitmap& Bitmap, int32_t Columns, int32_t Rows);

// The inclusive rectangle of pixels that differ from Background by more
// than Tolerance in some channel.
TRect autoCropRect(TVXBitmap& Bitmap, int32_t Tolerance, const TRGB& Background);

}  // namespace detail
}  // namespace varnexa
