#pragma once
// Pictures drawn into quadrilaterals: a projective mapping of a source
// bitmap onto any four-cornered area of a destination, a rectangle turned
// in 3-D and seen in perspective (with a mirrored reflection below it), and
// a fading mirror image added under a bitmap.
//
// The drawing routines work on plain bitmaps, whoever calls them (the
// thumbnail animation as well as the processing component):
// the destination is vx8g, vx24RGB or vx32RGB and the source of the same
// kind (grey into grey; vx24RGB or vx32RGB into either of them, the colour
// in the first three bytes, all four bytes when both are vx32RGB). Any other
// pairing draws nothing. A missing, empty or degenerate input draws nothing;
// corners far outside the destination only cost the rows and columns that
// fall inside it.
//
// A quadrilateral's corners (TVXQuadCoords, foundation/pixel_records.h) go
// round it clockwise: corner 0 receives a source's top-left, 1 its
// top-right, 2 its bottom-right and 3 its bottom-left.

#include <cstdint>

#include "foundation/definitions.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TObject;
class TVXBitmap;

// Draws Source into the quadrilateral (x0, y0) .. (x3, y3) of Dest with the
// projective map of the source rectangle onto it, taking the nearest source
// pixel for every destination pixel the map reaches. Corners are scaled by
// the box (max x + 1) x (max y + 1) of the corners before the map is solved.
//
// Nothing is drawn when the box is empty, x0 = x1, y0 = y2, Opacity <= 0, or
// the sides leave the map undefined (a zero determinant). A zero projective
// denominator counts as 1; destination pixels whose source position is not
// a finite point of the source are skipped.
//
// The source alpha (255 without an alpha channel; the source is never
// changed) is capped by Opacity (held to 255). With MergeAlpha the source is
// blended over Dest by that alpha, Dest's alpha channel untouched; without
// it Dest's pixel and alpha take the source's (Dest's alpha channel is
// created when missing and its Full flag cleared at the end).
// AlphaMin and AlphaMax, both >= 0, turn on a vertical fade of the source
// alpha (opaque at the source's top when y0 < y3, at its bottom otherwise),
// limited to AlphaMin..AlphaMax and then to a byte; a negative one turns it
// off.
VARNEXA_API void VXDrawToQuadrilateral(TVXBitmap* Source, TVXBitmap* Dest, int32_t x0, int32_t y0, int32_t x1,
                                       int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t AlphaMin,
                                       int32_t AlphaMax, bool MergeAlpha, int32_t Opacity);

// Mode 0 and 2: Quad becomes the rectangle DestWidth x DestHeight turned
// about the vertical axis by RotateY and then about the horizontal one by
// RotateX (degrees) around its centre moved by (-TranslateX, -TranslateY),
// seen from the distance Depth, and placed with its centre on
// (CenterDestX, CenterDestY). A corner that the turn brings to or behind
// the viewer (its depth + Depth <= 0) or that does not project to a finite
// point makes all four corners (CenterDestX, CenterDestY), a quadrilateral
// that draws nothing. Corners are held to +-2^28 so that sums of them stay
// in range.
// Mode 1 and 2: Source is drawn into Quad (VXDrawToQuadrilateral, fade off)
// and, when SpecularAlphaMin and SpecularAlphaMax are both >= 0, a second
// time upside down below it, faded between the two. Mode 0 (and any mode
// other than 1 and 2 for the drawing) leaves the bitmaps alone, which may
// then be nullptr.
VARNEXA_API void VXDrawRotated3D(TVXBitmap* Source, TVXBitmap* Dest, int32_t CenterDestX, int32_t CenterDestY,
                                 int32_t DestWidth, int32_t DestHeight, int32_t TranslateX, int32_t TranslateY,
                                 double Depth, double RotateX, double RotateY, int32_t SpecularAlphaMin,
                                 int32_t SpecularAlphaMax, TVXQuadCoords& Quad, uint8_t Mode, bool MergeAlpha,
                                 int32_t Opacity);

// Doubles the height of Bitmap (any pixel format) and fills the new lower
// half with the image mirrored upside down, whose alpha fades from about
// Percentage % of the source alpha next to the image to 0 Percentage % of
// the way down, then held to MinAlpha..MaxAlpha and to a byte. Percentage is
// held to -100..200. An empty bitmap, or one whose doubled height would
// pass INT32_MAX, is left alone. Progress: Trunc(y / H x 100) after each
// row when it changes.
VARNEXA_API void VXReflection(TVXBitmap* Bitmap, int32_t MinAlpha, int32_t MaxAlpha, int32_t Percentage,
                              const TVXProgressEvent& OnProgress, TObject* Sender);

}  // namespace varnexa
