/*
 * Answers geometric questions about lines, polygons, ellipses and curved lines: where segments
 * meet, whether a point lies inside, which point lies at an angle, how far a point is from a
 * shape. The point-in-polygon functions share one even-odd loop and differ in how they supply
 * vertices and edge crossings. The distances to ellipses and rectangles sweep the outline across
 * the pen width and keep the smallest value found. No function keeps state between calls.
 */
#include "foundation/polygon_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "foundation/plane_geometry.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

constexpr double kPolygonGeometryPi = std::numbers::pi;
// Directions of curved lines are taken on coordinates scaled by this, so
// that fractions of a pixel still turn the angle.
constexpr double kDirectionScale = 1000.0;

int32_t polygonGeometryClampToInt32(int64_t v) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The even-odd test shared by the polygon routines; vertex(i) gives vertex i
// as doubles, crossAt(i, j) the x where edge i-j crosses the row y.
template <typename Vertex, typename CrossAt>
bool evenOdd(std::size_t n, double x, double y, Vertex vertex, CrossAt crossAt) {
  bool inside = false;
  // Must come before n - 1, which would wrap to the largest size_t.
  if (n == 0) return false;
  std::size_t j = n - 1;
  for (std::size_t i = 0; i < n; ++i) {
    const TDPoint vi = vertex(i), vj = vertex(j);
    // An edge owns its end with the smaller Y but not the other, so an outline passing through a
    // vertex on the row is counted once. Horizontal edges are skipped, which keeps the divisor in
    // crossAt from being 0. In the square (0, 0)-(10, 10), (5, 0) is inside and (5, 10) is not.
    if ((vi.Y <= y && y < vj.Y) || (vj.Y <= y && y < vi.Y)) {
      if (x < crossAt(i, j)) inside = !inside;
    }
    j = i;
  }
  return inside;
}

double lineDirectionDegrees(double x1, double y1, double x2, double y2) {
  // Scaling both points alike keeps the direction: (0, 0) to (1, 0.25) is measured as (0, 0) to
  // (1000, 250), where Round alone would flatten 0.25 to 0.
  return VXRadToDeg(VXCalcLineAngle(static_cast<double>(Round(x1 * kDirectionScale)),
                                    static_cast<double>(Round(y1 * kDirectionScale)),
                                    static_cast<double>(Round(x2 * kDirectionScale)),
                                    static_cast<double>(Round(y2 * kDirectionScale))));
}

}  // namespace

// ---- Lines, segments and polygons --------------------------------------------

TDPoint VXProjectPointOnLine(const TDPoint& LinePoint, const TDPoint& p, double Slope) noexcept {
  // The line is held as a * x + b * y + c = 0, and (a, b) * t is the step from its foot to p. With
  // slope 1 through (0, 0), p = (2, 0) gives t = -1 and the foot (1, 1). As b is 1, the divisor
  // cannot be 0.
  const double a = -Slope, b = 1, c = Slope * LinePoint.X - LinePoint.Y;
  const double t = (a * p.X + b * p.Y + c) / (a * a + b * b);
  return {p.X - a * t, p.Y - b * t};
}

bool VXSegmentIntersection(const TDPoint& p0, const TDPoint& p1, const TDPoint& q0, const TDPoint& q1,
                           TDPoint& Hit) noexcept {
  const double px = p1.X - p0.X, py = p1.Y - p0.Y;
  const double qx = q1.X - q0.X, qy = q1.Y - q0.Y;
  // The cross product of the two directions is 0 for parallel segments, even overlapping ones, and
  // for a segment of no length; these report no hit.
  const double e = -qx * py + px * qy;
  if (e == 0) return false;
  const double s = ((p0.X - q0.X) * -py + px * (p0.Y - q0.Y)) / e;
  const double t = (qx * (p0.Y - q0.Y) - qy * (p0.X - q0.X)) / e;
  // s runs along q0-q1 and t along p0-p1, ends included; the negated form also refuses NaN. For
  // (0, 0)-(10, 10) and (0, 10)-(10, 0), e is -200 and t is 0.5, so Hit is (5, 5).
  if (!(s >= 0 && s <= 1 && t >= 0 && t <= 1)) return false;
  Hit = {p0.X + t * px, p0.Y + t * py};
  return true;
}

bool VXDPointsEqual(const TDPoint& a, const TDPoint& b) noexcept { return a.X == b.X && a.Y == b.Y; }

bool VXSegmentQuadIntersection(const TVXDPointArray& Quad, const TDPoint& p0, const TDPoint& p1,
                               TDPoint& Hit) noexcept {
  if (Quad.size() < 4) return false;
  static constexpr std::pair<int, int> kSides[] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}};
  for (const auto& [from, to] : kSides) {
    // The first side in this order wins, not the one nearest p0. A segment starting on a side can
    // still report where it crosses another. Rejected touches have already been written to Hit, so
    // read it only after true.
    if (VXSegmentIntersection(Quad[from], Quad[to], p0, p1, Hit) && !VXDPointsEqual(Hit, p0) &&
        !VXDPointsEqual(Hit, p1))
      return true;
  }
  return false;
}

// ---- Point in polygon -------------------------------------------------------------

bool VXPointInPolygon(int32_t x, int32_t y, std::span<const TPoint> Points) noexcept {
  auto vertex = [&](std::size_t i) { return TDPoint{double(Points[i].X), double(Points[i].Y)}; };
  auto crossAt = [&](std::size_t i, std::size_t j) {
    const TPoint &vi = Points[i], &vj = Points[j];
    // The product is formed in integers (64 bits, so that it cannot wrap).
    const int64_t product = (int64_t{vj.X} - vi.X) * (int64_t{y} - vi.Y);
    return vi.X + static_cast<double>(product) / static_cast<double>(int64_t{vj.Y} - vi.Y);
  };
  return evenOdd(Points.size(), x, y, vertex, crossAt);
}

bool VXPointInDPolygon(std::span<const TDPoint> Points, double x, double y) noexcept {
  auto vertex = [&](std::size_t i) { return Points[i]; };
  auto crossAt = [&](std::size_t i, std::size_t j) {
    const TDPoint &vi = Points[i], &vj = Points[j];
    return vi.X + (vj.X - vi.X) * (y - vi.Y) / (vj.Y - vi.Y);
  };
  return evenOdd(Points.size(), x, y, vertex, crossAt);
}

bool VXPointInScaledPolygon(int32_t x, int32_t y, const TPoint* Points, int32_t Count, int32_t OriginX,
                            int32_t OriginY, int32_t OffsetX, int32_t OffsetY, double ScaleX, double ScaleY) noexcept {
  if (Points == nullptr || Count <= 0) return false;
  auto vertex = [&](std::size_t i) {
    // The polygon is mapped and the test point is not: with origin 10, scale 2 and offset 5, an X
    // of 30 becomes 45 and is compared with x directly.
    return TDPoint{(double(Points[i].X) - OriginX) * ScaleX + OffsetX, (double(Points[i].Y) - OriginY) * ScaleY + OffsetY};
  };
  auto crossAt = [&](std::size_t i, std::size_t j) {
    const TDPoint vi = vertex(i), vj = vertex(j);
    return vi.X + (vj.X - vi.X) * (y - vi.Y) / (vj.Y - vi.Y);
  };
  return evenOdd(static_cast<std::size_t>(Count), x, y, vertex, crossAt);
}

// ---- Directions ---------------------------------------------------------------------

TPoint VXPointAtAngle(const TPoint& Center, double Radius, double Angle) noexcept {
  return VXPointOnEllipseAtAngle(Center, Radius, Radius, Angle);
}

TPoint VXPointOnEllipseAtAngle(const TPoint& Center, double RadiusX, double RadiusY, double Angle) noexcept {
  const double a = -Angle * kPolygonGeometryPi / 180;
  // Each offset is brought into range before the centre is added: huge radii cannot wrap the sum.
  const int64_t dx = polygonGeometryClampToInt32(Trunc(std::cos(a) * RadiusX)), dy = polygonGeometryClampToInt32(Trunc(std::sin(a) * RadiusY));
  return {polygonGeometryClampToInt32(dx + Center.X), polygonGeometryClampToInt32(dy + Center.Y)};
}

TDPoint VXDPointOnEllipseAtAngle(const TDPoint& Center, double RadiusX, double RadiusY, double Angle) noexcept {
  const double a = -Angle * kPolygonGeometryPi / 180;
  return {std::cos(a) * RadiusX + Center.X, std::sin(a) * RadiusY + Center.Y};
}

void VXEllipseRectPointAtAngle(const TRect& R, TPoint& p, double Angle) noexcept {
  double a = Angle * kPolygonGeometryPi / 180;
  if (!std::isfinite(a)) return;
  a = std::remainder(a, 2 * kPolygonGeometryPi);  // into [-pi, pi]; both ends lie on the left edge
  const double w = static_cast<double>(R.Right) - R.Left, h = static_cast<double>(R.Bottom) - R.Top;
  // theta is the angle from the centre to a corner; regions 1 to 4 are the right, top, left and
  // bottom edges. For (0, 0)-(100, 50) theta is about 26.6 degrees, so 45 falls in region 2 and
  // the ray from (50, 25) leaves at (75, 0).
  const double theta = std::atan2(static_cast<float>(h), static_cast<float>(w));
  const double t = std::tan(a);
  int region;
  if (-theta < a && a <= theta) region = 1;
  else if (theta < a && a <= kPolygonGeometryPi - theta) region = 2;
  else if (-(kPolygonGeometryPi - theta) < a && a <= -theta) region = 4;
  else region = 3;
  const double sx = region <= 2 ? 1 : -1, sy = -sx;
  const double cx = R.Left + w / 2, cy = R.Top + h / 2;
  double x, y;
  if (region == 1 || region == 3) {
    x = cx + sx * w / 2;
    y = cy + sy * (w / 2) * t;
  } else {
    x = cx + sx * h / (2 * t);
    y = cy + sy * h / 2;
  }
  p = {polygonGeometryClampToInt32(Round(x)), polygonGeometryClampToInt32(Round(y))};
}

void VXAngleLineInRect(const TRect& R, int32_t Angle, TPoint& p1, TPoint& p2) noexcept {
  if (R.Left > R.Right || R.Top > R.Bottom) {
    p1 = p2 = {-1, -1};
    return;
  }
  const double hw = (static_cast<double>(R.Right) - R.Left) / 2, hh = (static_cast<double>(R.Bottom) - R.Top) / 2;
  int64_t a0 = Angle;
  if (a0 < 0) a0 += ((-a0 + 359) / 360) * 360;
  int64_t a = Angle;
  a = a % 180;  // same residue as repeated steps of 180
  // A line looks the same after a half turn, so a is folded into -90 < a <= 90: 135 becomes -45
  // and 270 becomes 90. The original direction matters again only in the last swap.
  if (a <= -90) a += 180;
  if (a > 90) a -= 180;
  const double rad = VXDegToRad(static_cast<double>(a));
  auto steep = [&](TPoint& q1, TPoint& q2) {
    double d = std::fabs(std::tan(VXDegToRad(90.0 - static_cast<double>(a))) * hh);
    if (a > 45) d = -d;
    q1 = {polygonGeometryClampToInt32(Round(R.Left + hw - d)), R.Top};
    q2 = {polygonGeometryClampToInt32(Round(R.Left + hw + d)), R.Bottom};
  };
  auto flat = [&](TPoint& q1, TPoint& q2) {
    double d = std::fabs(std::tan(rad) * hw);
    if (a < 0) d = -d;
    q1 = {R.Left, polygonGeometryClampToInt32(Round(R.Top + hh + d))};
    q2 = {R.Right, polygonGeometryClampToInt32(Round(R.Top + hh - d))};
  };
  TPoint first1, first2;
  if (a < -45 || a > 45) {
    steep(first1, first2);
    p1 = first1;
    p2 = first2;
    // The ends are symmetric about the centre, so when one passes the right edge the other passes
    // the left, and testing Left is enough.
    if (p1.X < R.Left || p2.X < R.Left) flat(p1, p2);
  } else {
    flat(first1, first2);
    p1 = first1;
    p2 = first2;
    if (p1.Y < R.Top || p2.Y < R.Top) steep(p1, p2);
  }
  auto order = [](int32_t u, int32_t v) { return (u < v) - (u > v); };
  // The second attempt may come out mirrored or with its ends exchanged, so the order of the first
  // is restored. For (0, 0)-(20, 100) at 60, steep gives (39, 0) and (-19, 100), flat gives (0,
  // 67) and (20, 33), and the swaps make that (20, 33) and (0, 67).
  if (order(p1.X, p2.X) * order(first1.X, first2.X) < 0) std::swap(p1.X, p2.X);
  if (order(p1.Y, p2.Y) * order(first1.Y, first2.Y) < 0) std::swap(p1.Y, p2.Y);
  // This makes the line run from p1 towards Angle: at 0 p1 is the left end, at 180 the right one.
  if (45 < a0 && a0 <= 225) std::swap(p1, p2);
}

// ---- Distances for hit testing ---------------------------------------------------

double VXDistanceToEllipse(int32_t x, int32_t y, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                           bool Filled, int32_t PenWidth) noexcept {
  double best = kVXNoDistance;
  const int32_t half = PenWidth / 2;
  const int64_t halfW = (int64_t{Right} - Left) / 2, halfH = (int64_t{Bottom} - Top) / 2;
  const int32_t dx = polygonGeometryClampToInt32(int64_t{x} - (Left + halfW));
  const int32_t dy = polygonGeometryClampToInt32(int64_t{y} - (Top + halfH));
  for (int32_t k = -half; k <= half; ++k) {
    const double rx = static_cast<double>(halfW + k), ry = static_cast<double>(halfH + k);
    // The smaller radius sets the number of samples: radii 40 and 20 give 125, or 15 for an
    // outline, which is measured along chords. The minimum of 2 keeps the loop from being empty.
    int64_t n = Trunc(std::min(rx, ry) * 2 * kPolygonGeometryPi);
    if (!Filled) n /= 8;
    n = std::max<int64_t>(n, 2);
    TPoint previous{polygonGeometryClampToInt32(static_cast<int64_t>(rx)), 0};
    for (int64_t i = 1; i < n; ++i) {
      const double phi = 2 * kPolygonGeometryPi * static_cast<double>(i) / static_cast<double>(n);
      const TPoint sample{polygonGeometryClampToInt32(Trunc(std::cos(phi) * rx)), polygonGeometryClampToInt32(Trunc(std::sin(phi) * ry))};
      double d;
      // A filled ellipse is measured against spokes from the centre to the samples; Trunc turns a
      // distance below one pixel into 0, so points between spokes still hit.
      if (Filled) d = static_cast<double>(Trunc(VXCalcDistanceToSegment(dx, dy, 0, 0, sample.X, sample.Y)));
      else d = VXCalcDistanceToSegment(dx, dy, previous.X, previous.Y, sample.X, sample.Y);
      best = std::min(best, d);
      previous = sample;
    }
  }
  return best;
}

double VXDistanceToRectEdges(int32_t x, int32_t y, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                             bool Filled, int32_t PenWidth) noexcept {
  double best = kVXNoDistance;
  const int32_t half = PenWidth / 2;
  for (int32_t k = -half; k <= half; ++k) {
    // All sides shift by the same k, so each edge sweeps the pen width: Left 10 with PenWidth 4
    // runs from 8 to 12.
    const int32_t l = Left + k, t = Top + k, r = Right + k, b = Bottom + k;
    best = std::min({best, VXCalcDistanceToSegment(x, y, l, t, r, t), VXCalcDistanceToSegment(x, y, r, t, r, b),
                     VXCalcDistanceToSegment(x, y, r, b, l, b), VXCalcDistanceToSegment(x, y, l, b, l, t)});
    if (Filled && VXPointInRect(x, y, l, t, r, b)) return 0;
  }
  return best;
}

double VXDistanceToLine(const TDPoint& a, const TDPoint& b, const TDPoint& c) noexcept {
  const double d1 = VXCalcDistanceD(a.X, a.Y, b.X, b.Y);
  const double d2 = VXCalcDistanceD(b.X, b.Y, c.X, c.Y);
  const double d3 = VXCalcDistanceD(a.X, a.Y, c.X, c.Y);
  if (d1 == 0) return d3;
  const double s = (d1 + d2 + d3) / 2;
  // Rounding can make the product of three collinear points slightly negative.
  const double product = std::max(0.0, s * (s - d1) * (s - d2) * (s - d3));
  // Heron's formula gives the area, and twice the area over the base is the height. For (0, 0),
  // (4, 0) and (0, 3), s is 6, the product 36 and the result 12 / 4 = 3.
  return 2 * std::sqrt(product) / d1;
}

double VXTriangleSignedArea(const TDPoint& a, const TDPoint& b, const TDPoint& c) noexcept {
  return (a.X * (b.Y - c.Y) + b.X * (c.Y - a.Y) + c.X * (a.Y - b.Y)) / 2;
}

void VXPerpendicularOffset(const TDPoint& a, const TDPoint& b, const TDPoint& c, double& dx, double& dy) noexcept {
  const double l = VXCalcDistanceD(a.X, a.Y, b.X, b.Y);
  if (l == 0) {
    dx = dy = 0;
    return;
  }
  double h = VXDistanceToLine(a, b, c);
  // The sign picks the side, so that adding (dx, dy) to a and b moves the line through c: for (0,
  // 0), (4, 0) and (0, 3), h is -3 and the offset (0, 3).
  if (VXTriangleSignedArea(a, b, c) > 0) h = -h;
  dx = (b.Y - a.Y) * h / l;
  dy = (a.X - b.X) * h / l;
}

// ---- Curved lines ------------------------------------------------------------------

void VXCurvedLineArc(const TDPoint& p1, const TDPoint& p2, double& StartAngle, double Curvature, double& Sweep,
                     double& Radius) noexcept {
  Radius = VXCalcDistanceD(p1.X, p1.Y, p2.X, p2.Y) / 2;
  // A Radius of 0 means there is no arc; StartAngle and Sweep then keep their old values.
  if (Radius == 0 || !std::isfinite(Radius)) {
    Radius = 0;
    return;
  }
  // A curvature of 0 is a straight line: no circle passes through it.
  if (Curvature == 0 || !std::isfinite(Curvature)) {
    Radius = 0;
    return;
  }
  TDPoint centre{std::min(p1.X, p2.X) + std::fabs(p1.X - p2.X) / 2, std::min(p1.Y, p2.Y) + std::fabs(p1.Y - p2.Y) / 2};
  const double c = std::fabs(Curvature);
  if (c != 1) {
    const double phi = lineDirectionDegrees(p2.X, p2.Y, p1.X, p1.Y) + 90;
    // k is the centre's shift from the midpoint in half chords; a curvature of 1 is a half circle
    // without shift. At 0.5, k is 0.625: for ends 100 apart the centre moves 31.25 and the radius
    // grows from 50 to about 59. Above 1, k is negative and the centre crosses to the other side.
    const double k = c < 1 ? (1 / c - 1) * 5 / 8 : 1 - c;
    const double dx = std::cos(VXDegToRad(phi)) * Radius * k;
    const double dy = std::sin(VXDegToRad(phi)) * Radius * k;
    if (Curvature > 0) centre = {centre.X + dx, centre.Y - dy};
    else centre = {centre.X - dx, centre.Y + dy};
    Radius = VXCalcDistanceD(centre.X, centre.Y, p1.X, p1.Y);
  }
  StartAngle = lineDirectionDegrees(centre.X, centre.Y, p1.X, p1.Y);
  const double end = lineDirectionDegrees(centre.X, centre.Y, p2.X, p2.Y);
  Sweep = end - StartAngle;
  // The sign of Curvature sets the turning direction: a raw difference of -90 stays for a negative
  // curvature and becomes 270 for a positive one.
  if (Curvature < 0 && Sweep > 0) Sweep -= 360;
  if (Curvature >= 0 && Sweep <= 0) Sweep += 360;
}

void VXCurvedLineArcInt(const TPoint& p1, const TPoint& p2, double& StartAngle, double Curvature, double& Sweep,
                        double& Radius) noexcept {
  VXCurvedLineArc({double(p1.X), double(p1.Y)}, {double(p2.X), double(p2.Y)}, StartAngle, Curvature, Sweep, Radius);
}

// ---- Points and rectangles -----------------------------------------------------------

bool VXPointsEqual(const TPoint& a, const TPoint& b) noexcept { return a.X == b.X && a.Y == b.Y; }

bool VXRectsEqual(const TRect& a, const TRect& b) noexcept {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

TRect VXMakeRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) noexcept {
  return {Left, Top, Right, Bottom};
}

TVXRectangle VXRectToRectangle(const TRect& R) noexcept {
  // Right and Bottom become extents: (10, 20, 30, 50) gives (10, 20, 20, 30). The differences are
  // formed in 32 bits and must fit there.
  return {R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top};
}

}  // namespace varnexa
