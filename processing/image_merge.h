#pragma once
// Painting into a rectangle of an image: blending a second image in by a
// percentage or through a grey mask, and filling with one colour.
//
// Rectangles run from x1, y1 inclusive to x2, y2 exclusive. They are cut to
// the bitmap on every side (x1 and y1 raised to 0, x2 and y2 held to the
// size), so nothing outside the image is read or written; a rectangle
// wholly outside, an empty bitmap or a pixel format a core does not take
// changes nothing.
//
// Progress "R" goes through OnProgress (when assigned) with Sender after
// each row y of the cut rectangle: Trunc((y - y1 + 1) x 100 / (rows - 0.5)),
// so a one-row rectangle reports 200.

#include <cstdint>

#include "foundation/definitions.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TObject;
class TVXBitmap;

// Percentage blend of two vx24RGB bitmaps. Stretched holds the second image
// already brought to the cut rectangle's size; its pixel (x - x1, y - y1)
// meets the pixel (x, y) of Bitmap. Every channel becomes
// ClampByte(Round(dst x pcf / 100 + src x (100 - pcf) / 100)) with Round
// halving to even, so pcf is the share of Bitmap kept: 100 leaves it, 0
// copies the source, 50 of black and white gives 128. A pcf outside 0..100
// is not limited; the clamp holds the results. Nothing unless both bitmaps
// are vx24RGB and Stretched has exactly the cut rectangle's size. Progress R.
VARNEXA_API void VXMergeStretched(TVXBitmap* Bitmap, TVXBitmap* Stretched, int32_t pcf, int32_t x1, int32_t y1,
                                  int32_t x2, int32_t y2, const TVXProgressEvent& OnProgress, TObject* Sender);

// Mask blend: with a = mask / 255.0 every channel of the rectangle becomes
// Trunc(dst x (1 - a) + src x a), src and mask read at the same position as
// dst. Nothing unless Bitmap and Source are vx24RGB, Mask is vx8g and all
// three have the same width and height. No progress.
VARNEXA_API void VXMergeWithMask(TVXBitmap* Bitmap, TVXBitmap* Source, TVXBitmap* Mask, int32_t x1, int32_t y1,
                                 int32_t x2, int32_t y2);

// Fills the rectangle with Color: vx24RGB takes the colour, vx8g its grey
// level by the global weights (held to 0..255), vx1g a set bit when the red
// component is not 0 and a clear one otherwise, each with progress R. Any
// other format goes through TVXBitmap::FillRect with the colour's platform
// value, read by the format as the bitmap's fills read it (vx32RGB keeps its
// fourth byte), without progress.
VARNEXA_API void VXFillColor(TVXBitmap* Bitmap, const TRGB& Color, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                             const TVXProgressEvent& OnProgress, TObject* Sender);

}  // namespace varnexa
