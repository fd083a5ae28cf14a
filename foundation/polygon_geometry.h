#pragma once
// Plane geometry of the layers, vector objects and the drawing canvas:
// perpendicular feet, segment intersections, point-in-polygon tests,
// points in a direction, distances for hit testing, the arc of a curved
// line, and small point and rectangle records.
//
// Angles are in degrees unless a routine says otherwise; a positive angle
// turns anticlockwise on the screen (0 points right, 90 up).

#include <cstdint>
#include <span>

#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

// The value standing for "no distance found".
inline constexpr double kVXNoDistance = 2147483647.0;

// ---- Lines, segments and polygons --------------------------------------------

// Foot of the perpendicular from p onto the line through LinePoint with the
// given slope (dy/dx).
VARNEXA_API TDPoint VXProjectPointOnLine(const TDPoint& LinePoint, const TDPoint& p, double Slope) noexcept;
// Segments p0 p1 and q0 q1, end points included; Hit receives the crossing.
// False for parallel segments.
VARNEXA_API bool VXSegmentIntersection(const TDPoint& p0, const TDPoint& p1, const TDPoint& q0, const TDPoint& q1,
                           TDPoint& Hit) noexcept;
VARNEXA_API bool VXDPointsEqual(const TDPoint& a, const TDPoint& b) noexcept;
// The segment p0 p1 against the sides 0-1, 1-2, 3-2, 0-3 of the quadrilateral;
// true at the first crossing that is neither p0 nor p1. Hit keeps the last
// crossing computed. False for fewer than four corners.
VARNEXA_API bool VXSegmentQuadIntersection(const TVXDPointArray& Quad, const TDPoint& p0, const TDPoint& p1,
                               TDPoint& Hit) noexcept;

// ---- Point in polygon (even-odd, ray toward +x) ---------------------------------
// A point on a left or top edge counts as inside, on a right or bottom edge
// as outside.

VARNEXA_API bool VXPointInPolygon(int32_t x, int32_t y, std::span<const TPoint> Points) noexcept;
VARNEXA_API bool VXPointInDPolygon(std::span<const TDPoint> Points, double x, double y) noexcept;
// Each of the first Count vertices is mapped to ((vx - OriginX) * ScaleX +
// OffsetX, (vy - OriginY) * ScaleY + OffsetY) before the test.
VARNEXA_API bool VXPointInScaledPolygon(int32_t x, int32_t y, const TPoint* Points, int32_t Count, int32_t OriginX,
                            int32_t OriginY, int32_t OffsetX, int32_t OffsetY, double ScaleX, double ScaleY) noexcept;

// ---- Directions ---------------------------------------------------------------------

// Centre + (Trunc(cos a * Radius), Trunc(sin a * Radius)), a = -Angle * pi / 180.
VARNEXA_API TPoint VXPointAtAngle(const TPoint& Center, double Radius, double Angle) noexcept;
VARNEXA_API TPoint VXPointOnEllipseAtAngle(const TPoint& Center, double RadiusX, double RadiusY, double Angle) noexcept;
VARNEXA_API TDPoint VXDPointOnEllipseAtAngle(const TDPoint& Center, double RadiusX, double RadiusY, double Angle) noexcept;
// Where the ray from the rectangle's centre in direction Angle meets its border.
VARNEXA_API void VXEllipseRectPointAtAngle(const TRect& R, TPoint& p, double Angle) noexcept;
// The ends, on the rectangle's border, of the line through its centre at
// Angle; both (-1, -1) for an inverted rectangle.
VARNEXA_API void VXAngleLineInRect(const TRect& R, int32_t Angle, TPoint& p1, TPoint& p2) noexcept;

// ---- Distances for hit testing ---------------------------------------------------

// Distance to the ellipse inscribed in (Left, Top, Right, Bottom), outline
// or filled, for a pen of PenWidth.
VARNEXA_API double VXDistanceToEllipse(int32_t x, int32_t y, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                           bool Filled, int32_t PenWidth) noexcept;
// Distance to the rectangle's edges; 0 inside a filled rectangle.
VARNEXA_API double VXDistanceToRectEdges(int32_t x, int32_t y, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                             bool Filled, int32_t PenWidth) noexcept;
// Distance from c to the line through a and b (Heron); |ac| when a = b.
VARNEXA_API double VXDistanceToLine(const TDPoint& a, const TDPoint& b, const TDPoint& c) noexcept;
VARNEXA_API double VXTriangleSignedArea(const TDPoint& a, const TDPoint& b, const TDPoint& c) noexcept;
// The offset from the line ab to c, perpendicular to ab; (0, 0) when a = b.
VARNEXA_API void VXPerpendicularOffset(const TDPoint& a, const TDPoint& b, const TDPoint& c, double& dx, double& dy) noexcept;

// ---- Curved lines ------------------------------------------------------------------

// The circle arc of a curved line from p1 to p2 with signed Curvature (1 is a
// half circle, larger magnitudes give flatter arcs, smaller ones arcs beyond
// a half circle; the sign picks the side). StartAngle and Sweep in
// degrees. Identical points give Radius 0 and leave the angles; so does a
// curvature of 0, which is a straight line rather than an arc.
VARNEXA_API void VXCurvedLineArc(const TDPoint& p1, const TDPoint& p2, double& StartAngle, double Curvature, double& Sweep,
                     double& Radius) noexcept;
VARNEXA_API void VXCurvedLineArcInt(const TPoint& p1, const TPoint& p2, double& StartAngle, double Curvature, double& Sweep,
                        double& Radius) noexcept;

// ---- Points and rectangles -----------------------------------------------------------

VARNEXA_API bool VXPointsEqual(const TPoint& a, const TPoint& b) noexcept;
VARNEXA_API bool VXRectsEqual(const TRect& a, const TRect& b) noexcept;
VARNEXA_API TRect VXMakeRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) noexcept;
VARNEXA_API TVXRectangle VXRectToRectangle(const TRect& R) noexcept;

}  // namespace varnexa
