#pragma once
// Angles of lines and corners, distances for hit testing, snapping, fitting
// with a crop, and tests between points, rectangles and ellipses.
//
// Angles are in radians, counter-clockwise as seen on the screen (whose y
// axis points down). Rectangles are TRect with Left, Top, Right, Bottom.

#include <cstdint>
#include <span>

#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

// ---- Angles -----------------------------------------------------------------

VARNEXA_API double VXDegToRad(double x) noexcept;
VARNEXA_API double VXRadToDeg(double x) noexcept;
// atan2(sqrt(1 - x^2), x); 0 for x = 1, x = -1 and |x| > 1.
VARNEXA_API long double VXArcCos(long double x) noexcept;
// The turn at P2 between P1->P2 and P2->P3, 0..pi; 0 for a zero-length side
// and for a reversal.
VARNEXA_API double VXCalcSegmentsAngle(double x1, double y1, double x2, double y2, double x3, double y3) noexcept;
// The direction of P1->P2 in [0, 2 pi); axis-parallel directions exact.
VARNEXA_API double VXCalcLineAngle(double x1, double y1, double x2, double y2) noexcept;
// Orientation of A->B->C: 1, -1, or 0 (collinear with C between A and B or
// on B); collinear points with B between A and C give 1, with B and C on
// opposite sides of A -1.
VARNEXA_API int32_t VXTurnDirection(const TPoint& A, const TPoint& B, const TPoint& C) noexcept;
// The angle at B between BA and BC in [0, 2 pi), oriented by VXTurnDirection.
VARNEXA_API double VXCalcVertexAngle(const TPoint& A, const TPoint& B, const TPoint& C) noexcept;

// ---- Distances --------------------------------------------------------------

VARNEXA_API double VXCalcDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) noexcept;
VARNEXA_API double VXCalcDistanceD(double x1, double y1, double x2, double y2) noexcept;
// Distance from (x, y) to the line through A and B; the distance to A when
// A and B coincide.
VARNEXA_API double VXDistanceToLine(int32_t x, int32_t y, int32_t ax, int32_t ay, int32_t bx, int32_t by) noexcept;
// Distance from (x, y) to the segment A B; 1,000,000 when the nearer end
// lies more than 45000 away along an axis.
VARNEXA_API double VXCalcDistanceToSegment(int32_t x, int32_t y, int32_t ax, int32_t ay, int32_t bx, int32_t by) noexcept;
// Smallest distance from (x, y) to the polyline of the first Count points,
// each mapped to (Round((P.x - OffsetX) * ScaleX + OriginX), likewise y);
// the segment last->first too when Closed. A pen wider than 3 also measures
// the segments shifted by (h, v), h in -w/2..w/2 and v in 2..w/2.
// 1,000,000 when there is no segment.
VARNEXA_API double VXCalcDistanceToPolyline(int32_t x, int32_t y, std::span<const TPoint> Points, int32_t Count, double OffsetX,
                                double OffsetY, double ScaleX, double ScaleY, double OriginX, double OriginY,
                                int32_t PenWidth, bool Closed) noexcept;

// ---- Snapping and fitting ---------------------------------------------------

// Mode 0 rounds Value to the nearest multiple of Step; a positive mode moves
// to the next multiple only past two thirds of a step, a negative one past
// 0.34 of a step. A Step of 0 (or not finite) gives Trunc(Value).
VARNEXA_API int64_t VXSnapToGrid(int32_t Mode, double Value, double Step) noexcept;
// Moves (PX, PY) onto the vertical, the horizontal or a 45 degree diagonal
// through the anchor (AX, AY).
VARNEXA_API void VXSnapToAxisOrDiagonal(int32_t AX, int32_t AY, int32_t& PX, int32_t& PY) noexcept;
// Scales Src into Box so that (100 - CropPercent) % of the longer relative
// side fills the box; Full receives the scaled size, Visible the part of it
// within the box. All outputs 0 when any size is 0.
VARNEXA_API void VXFitSizeWithCrop(int32_t SrcWidth, int32_t SrcHeight, int32_t BoxWidth, int32_t BoxHeight,
                       int32_t& VisibleWidth, int32_t& VisibleHeight, int32_t CropPercent, int32_t& FullWidth,
                       int32_t& FullHeight) noexcept;
// Grows R to include (x, y).
VARNEXA_API void VXExtendRect(TRect& R, int32_t x, int32_t y) noexcept;
// Value scaled by the half-circle fall-off of a brush of Size at Position:
// Round(Value * sqrt(1 - 4 d^2 / (Size + 1)^2)), d = (Position + 1) -
// (Size + 1) / 2; 0 outside the circle.
VARNEXA_API int32_t VXApplyEllipseProfile(int32_t Value, int32_t Size, int32_t Position) noexcept;

// ---- Tests ------------------------------------------------------------------

// Strict overlap: rectangles that only touch do not intersect.
VARNEXA_API bool VXRectsIntersect(const TRect& A, const TRect& B) noexcept;
// Edges inclusive.
VARNEXA_API bool VXPointInRect(int32_t x, int32_t y, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) noexcept;
VARNEXA_API bool VXPointInRectRec(int32_t x, int32_t y, const TRect& R) noexcept;
VARNEXA_API bool VXPointInAnyOrderRect(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2) noexcept;
// A's corners both lie in B (edges inclusive).
VARNEXA_API bool VXRectInsideRect(const TRect& A, const TRect& B) noexcept;
VARNEXA_API bool VXSegmentBoundsIntersectRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Left, int32_t Top,
                                  int32_t Right, int32_t Bottom) noexcept;
// Inside the ellipse inscribed in R (boundary included); false when a
// semi-axis is 0.
VARNEXA_API bool VXPointInEllipse(int32_t x, int32_t y, const TRect& R) noexcept;
// 2 when rectangle 2 lies inside rectangle 1 (x1, y1, x2, y2), 1 when an
// edge of it crosses rectangle 1, else 0.
VARNEXA_API int32_t VXRectOverlapState(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Left, int32_t Top, int32_t Right,
                           int32_t Bottom) noexcept;

}  // namespace varnexa
