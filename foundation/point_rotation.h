#pragma once
// Rotation of points and point arrays, the bounds of rotated rectangles and
// of point arrays, fitting point arrays into rectangles, and the rotation of
// one-bit masks.
//
// Angles are in degrees. Every routine except VXRotateBitMask turns by
// a = -Angle * pi / 180 with the standard matrix
//   x' = cx + cos(a) dx - sin(a) dy,  y' = cy + sin(a) dx + cos(a) dy,
// so that with the y axis pointing down, as on the screen, a positive angle
// turns anticlockwise.
//
// Point arrays are spans; a Count beyond the span's size is cut to it.
// Integer results that would leave the 32-bit range saturate at its ends.

#include <cstdint>
#include <span>

#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

// A rectangle of four doubles.
struct VARNEXA_API TVXDRect {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
  friend bool operator==(const TVXDRect&, const TVXDRect&) = default;
};

// Coordinate value that separates the parts of a multi-part point array. The
// bounds routines leave it out of the maxima, the fitting routines leave it
// unchanged.
inline constexpr int32_t kPolylineBreak = 1048575;

// ---- Rotation -----------------------------------------------------------------

// One integer point about (CX, CY): the rotated offset cut toward zero, then
// the centre added.
VARNEXA_API void VXRotatePoint(int32_t& X, int32_t& Y, double Angle, int32_t CX, int32_t CY);
// The first Count points about (CX, CY): the rotated offsets rounded (halves
// to even), then the centre added.
VARNEXA_API void VXRotatePoints(std::span<TPoint> Points, int32_t Count, double Angle, int32_t CX, int32_t CY);
VARNEXA_API void VXRotateDPoint(double& X, double& Y, double Angle, double CX, double CY);
VARNEXA_API void VXRotateDPoints(std::span<TDPoint> Points, double Angle, double CX, double CY);
// Rotates the polygon about its centroid (VXPolygonCentroid).
VARNEXA_API void VXRotateDPointsAroundCentroid(std::span<TDPoint> Points, double Angle);
// Q1 and Q2 are P1 and P2 rotated about the midpoint of P1 P2.
VARNEXA_API void VXRotateSegmentAroundMiddle(const TDPoint& P1, const TDPoint& P2, TDPoint& Q1, double Angle, TDPoint& Q2);

// The centroid of the polygon (area-weighted); (0, 0) when its area is 0
// (fewer than three points, or all on one line).
VARNEXA_API void VXPolygonCentroid(std::span<const TDPoint> Points, TDPoint& Center);

// ---- Sizes of rotated rectangles ------------------------------------------------

// With w = X1 - X2 and h = Y1 - Y2: (Trunc(|w cos a| + |h sin a|),
// Trunc(|w sin a| + |h cos a|)) as cx, cy.
VARNEXA_API TSize VXRotatedSize(int32_t X1, int32_t Y1, int32_t X2, double Angle, int32_t Y2);

// The bounding box of Rect's four corners rotated about Center.
VARNEXA_API void VXRotatedDRectBounds(const TVXDRect& Rect, const TDPoint& Center, TVXDRect& Bounds, double Angle);

// The bounds of the rectangle (0, 0)-(Width - 1, Height - 1) turned by
// Angle about Center: NewWidth = Round(right - left + 1), NewHeight =
// Round(bottom - top + 1). A Width or Height of 0 or less (nothing to turn),
// or an angle or centre that is not finite, gives 0 x 0.
VARNEXA_API void VXRotatedBoundsSize(int32_t Width, int32_t Height, const TDPoint& Center, double Angle, int32_t& NewWidth,
                         int32_t& NewHeight);

// The same about the rectangle's own centre, unrounded: X is the width, Y
// the height.
VARNEXA_API TDPoint VXRotatedDSize(int32_t Width, int32_t Height, double Angle);

// The width-to-height ratio of the bounding box of a rectangle of ratio
// Aspect turned by Angle. Aspect comes back unchanged for whole half turns
// (Round(Angle) mod 180 = 0), and when it is 0 or less or not finite, or the
// angle is not finite; 1 / Aspect for exactly 90 and 270.
VARNEXA_API double VXRotatedAspectRatio(double Aspect, double Angle);

// ---- Bounds and fitting of point arrays -------------------------------------------

// Bounds of the first Count points; all 0 when there is none. Coordinates
// equal to kPolylineBreak take part in the minima but not in the maxima, so
// that when every point is a break the maxima stay at -2147483647.
VARNEXA_API void VXPointsBounds(std::span<const TPoint> Points, int32_t Count, int32_t& MinX, int32_t& MinY, int32_t& MaxX,
                    int32_t& MaxY);
VARNEXA_API void VXDPointsBounds(std::span<const TDPoint> Points, int32_t Count, double& MinX, double& MinY, double& MaxX,
                     double& MaxY);

// Scales and moves the first Count points so that their bounds fill the
// rectangle; a side whose bounds or rectangle has no extent is scaled by 1.
// KeepAspect scales both ways by the smaller factor and centres along the
// other side. Break coordinates are left as they are. Integer coordinates are
// rounded, halves to even.
VARNEXA_API void VXFitPointsToRect(std::span<TPoint> Points, int32_t Count, int32_t Left, int32_t Top, int32_t Right,
                       int32_t Bottom, bool KeepAspect);
VARNEXA_API void VXFitDPointsToRect(std::span<TDPoint> Points, int32_t Count, double Left, double Top, double Right,
                        double Bottom, bool KeepAspect);

// ---- One-bit masks ------------------------------------------------------------------

// Rotates the one-bit mask Source (Width x Height, rows padded to Alignment
// bits, most significant bit first) by Angle about Center into Dest, which
// gets NewHeight rows of NewWidth pixels with the same alignment.
// Unlike the routines above, a positive angle turns clockwise on the screen:
// destination pixel (x, y) takes the source pixel at
//   (Round(cos a dx + sin a dy + cx), Round(cos a dy - sin a dx + cy)),
// a = Angle * pi / 180, dx = x - cx, dy = y - cy, or the Background bit (any
// non-zero value sets it) when that lies outside the source.
// With KeepSize the destination has the source's size; otherwise the size of
// the rotated bounds (VXRotatedBoundsSize), mapped about the same centre
// without re-centring, so content turned to negative coordinates is cut.
// Angle 0 copies the mask's Height rows as they are.
// False, with Dest empty and both sizes 0, for a negative size, an alignment
// that is not a positive multiple of 8, a Source shorter than Height rows, or
// an angle or centre that is not finite. Raises EOutOfMemory for a
// destination beyond what memory could hold.
[[nodiscard]] VARNEXA_API bool VXRotateBitMask(std::span<const uint8_t> Source, int32_t Width, int32_t Height, int32_t Alignment,
                                   const TDPoint& Center, double Angle, uint8_t Background, bool KeepSize,
                                   TVXArrayOfByte& Dest, int32_t& NewWidth, int32_t& NewHeight);

}  // namespace varnexa
