#pragma once
// Selecting pixels by their likeness to a seed pixel's colour: the region
// grown around the seed as an outline polygon (the magic wand's outline
// mode, the polyline made from the edge of an area) or written into a mask
// (the magic wand's mask mode, the fill tools' colour and alpha casting),
// and every like pixel of the image, connected or not (the global magic
// wand).
//
// The reference colour is the seed's own colour for WindowSize below 2;
// otherwise the average over the circle of diameter 2 x (WindowSize div 2)
// + 1 around the seed, cut to the image. A pixel is like it when its red,
// green and blue each differ by at most Tolerance (a negative Tolerance
// matches nothing). The bitmap is never changed, and a mask is never
// cleared first.
//
// The region grows 4-connected by a scanline fill over a stack of row
// segments: no recursion, one mark bit per pixel, and a stack that grows
// with the number of pending segments only.

#include <cstdint>
#include <vector>

#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TVXBitmap;
class TVXMask;

// The outer outline of the region grown from (x, y), along the outer pixel
// edges in bitmap pixels (a single pixel (px, py) gives the corners of
// (px, py)..(px + 1, py + 1), some repeated). With MaxFilter the region is
// first widened by one pixel within its bounding box. Polygon is emptied
// first and stays empty when the seed lies outside the image, when nothing
// grows, or when the region's bounding box is too large to outline (its
// outline map of 16 cells per pixel would pass 2^30 cells: a box of about
// 8190 x 8190 pixels).
VARNEXA_API void VXMagicWandRegion(TVXBitmap* Bitmap, int32_t x, int32_t y, bool MaxFilter, int32_t Tolerance,
                                   int32_t WindowSize, std::vector<TPoint>& Polygon);

// Sets the region grown from (x, y) to Value in Mask (TVXMask::SetPixel;
// pixels beyond the mask are skipped); with MaxFilter the 3 x 3 block around
// each region pixel, cut to the image. Nothing happens when the seed lies
// outside the image.
VARNEXA_API void VXFloodFillMask(TVXBitmap* Bitmap, int32_t x, int32_t y, bool MaxFilter, int32_t Tolerance,
                                 TVXMask* Mask, int32_t Value, int32_t WindowSize);

// Sets Value in Mask at every pixel of the image like the reference colour
// taken at (x, y). A seed outside the image gives no reference colour, and
// nothing is marked.
VARNEXA_API void VXSelectSimilarColors(TVXBitmap* Bitmap, int32_t x, int32_t y, int32_t Tolerance, TVXMask* Mask,
                                       int32_t Value, int32_t WindowSize);

}  // namespace varnexa
