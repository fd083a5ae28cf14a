/*
 * Computes angles, distances, snapped positions, scaled sizes and overlap tests from plain
 * coordinates, holding no state between calls. The angle functions build on one another: corner
 * and segment angles end in VXArcCos, and the corner angle then takes its side from
 * VXTurnDirection. Hit testing is layered the same way, with polyline calling segment, segment
 * calling line or point distance, and the smallest result winning. Coordinate differences are
 * taken in 64 bits or in double, because two int32 values can lie further apart than int32 holds.
 * Degenerate input such as zero lengths or steps gets a fixed answer before any division.
 */
#include "foundation/plane_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/colour_spaces.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

constexpr double kPi = std::numbers::pi;
// Doubles as the starting minimum of the polyline search, so that search never reports more than
// this.
constexpr double kNoDistance = 1000000.0;
// Beyond this offset along an axis the end of a segment is too far to hit.
constexpr int64_t kFarOffset = 45000;

// Casting an out-of-range value straight to int32 could wrap to the opposite sign; saturating
// keeps far points and sizes at the correct end.
int32_t clampToInt32(int64_t v) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The result fits for magnitudes up to 3037000499, so callers must widen before subtracting, not
// after.
int64_t sq(int64_t v) noexcept { return v * v; }

}  // namespace

// ---- Angles -----------------------------------------------------------------

double VXDegToRad(double x) noexcept { return x * kPi / 180.0; }

double VXRadToDeg(double x) noexcept { return x * 180.0 / kPi; }

long double VXArcCos(long double x) noexcept {
  if (x == 1.0L || x == -1.0L) return 0;
  // Written as a negated comparison so that NaN also ends here rather than reaching the square
  // root.
  if (!(std::fabs(x) < 1.0L)) return 0;
  return std::atan2(std::sqrt(1.0L - x * x), x);
}

double VXCalcSegmentsAngle(double x1, double y1, double x2, double y2, double x3, double y3) noexcept {
  const double ux = x2 - x1, uy = y2 - y1;
  const double vx = x3 - x2, vy = y3 - y2;
  const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  if (!(lu > 0) || !(lv > 0) || !std::isfinite(lu) || !std::isfinite(lv)) return 0;
  const double c = (ux * vx + uy * vy) / (lu * lv);
  // Rounding can push the cosine of parallel segments just above 1; returning 0 is then the right
  // angle for them.
  if (!(std::fabs(c) <= 1.0)) return 0;
  return static_cast<double>(VXArcCos(c));
}

double VXCalcLineAngle(double x1, double y1, double x2, double y2) noexcept {
  // Snapping nearly equal coordinates together sends almost axis-parallel lines to the exact
  // branches below instead of atan2.
  if (std::fabs(x2 - x1) < 1e-8) x2 = x1;
  if (std::fabs(y2 - y1) < 1e-8) y2 = y1;
  if (x2 == x1) {
    if (y2 < y1) return kPi / 2;
    if (y2 > y1) return 3 * kPi / 2;
    return 0;
  }
  if (y2 == y1) return x2 < x1 ? kPi : 0;
  // y is subtracted the other way round because screen y grows downwards: (0,0) to (10,-10) points
  // up and right and gives atan2(10, 10), a quarter of pi.
  double a = std::atan2(y1 - y2, x2 - x1);
  if (a < 0) a += 2 * kPi;
  return a;
}

// The sign of the cross product of AB and AC decides; A (0,0), B (10,0), C (10,10) gives 100 > 0,
// so 1. Only when it is zero do the sign and length comparisons sort out the collinear cases.
int32_t VXTurnDirection(const TPoint& A, const TPoint& B, const TPoint& C) noexcept {
  const int64_t d1x = int64_t{B.X} - A.X, d1y = int64_t{B.Y} - A.Y;
  const int64_t d2x = int64_t{C.X} - A.X, d2y = int64_t{C.Y} - A.Y;
  if (d1x * d2y > d1y * d2x) return 1;
  if (d1x * d2y < d1y * d2x) return -1;
  if (d1x * d2x < 0 || d1y * d2y < 0) return -1;
  if (sq(d1x) + sq(d1y) < sq(d2x) + sq(d2y)) return 1;
  return 0;
}

double VXCalcVertexAngle(const TPoint& A, const TPoint& B, const TPoint& C) noexcept {
  auto length = [](const TPoint& p, const TPoint& q) {
    const double l = std::sqrt(static_cast<double>(sq(int64_t{p.X} - q.X) + sq(int64_t{p.Y} - q.Y)));
    // A zero side counts as 1 so that the division by 2ac below stays defined.
    return l == 0 ? 1.0 : l;
  };
  const double a = length(B, C), b = length(A, C), c = length(A, B);
  auto strictlyBetween = [](int32_t lo, int32_t mid, int32_t hi) {
    return (lo < mid && mid < hi) || (hi < mid && mid < lo);
  };
  double angle;
  // A straight corner has cosine -1, for which VXArcCos returns 0, so axis-parallel straight
  // corners must be caught here and given pi.
  if (a + c == b && ((A.X == B.X && B.X == C.X && strictlyBetween(A.Y, B.Y, C.Y)) ||
                     (A.Y == B.Y && B.Y == C.Y && strictlyBetween(A.X, B.X, C.X)))) {
    angle = kPi;
  } else {
    angle = static_cast<double>(VXArcCos((a * a + c * c - b * b) / (2 * a * c)));
  }
  // The law of cosines cannot tell the two sides apart. A (10,0), B (0,0), C (0,10) yields about
  // pi/2 and turn -1, hence 3pi/2; swapping A and C leaves pi/2.
  if (VXTurnDirection(A, B, C) == -1) angle = 2 * kPi - angle;
  return angle;
}

// ---- Distances --------------------------------------------------------------

double VXCalcDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) noexcept {
  // Squares summed in 64 bits: 32 bits overflow for points 46341 apart.
  return std::sqrt(static_cast<double>(sq(int64_t{x2} - x1) + sq(int64_t{y2} - y1)));
}

double VXCalcDistanceD(double x1, double y1, double x2, double y2) noexcept {
  return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

double VXDistanceToLine(int32_t x, int32_t y, int32_t ax, int32_t ay, int32_t bx, int32_t by) noexcept {
  const double a = static_cast<double>(ay) - by;
  const double b = static_cast<double>(bx) - ax;
  const double c = static_cast<double>(ax) * by - static_cast<double>(bx) * ay;
  const double n = std::sqrt(a * a + b * b);
  if (n == 0) return VXCalcDistance(x, y, ax, ay);
  return std::fabs(a * x + b * y + c) / n;
}

double VXCalcDistanceToSegment(int32_t x, int32_t y, int32_t ax, int32_t ay, int32_t bx, int32_t by) noexcept {
  if (ax == bx && ay == by) return VXCalcDistance(x, y, ax, ay);
  const int64_t ex = int64_t{bx} - ax, ey = int64_t{by} - ay;
  // t is the position of the point's projection along the segment, 0 at A and 1 at B. For A (0,0),
  // B (10,0) and point (13,4) it is 130/100 = 1.3, so the distance is taken to B and is 5.
  const double t = static_cast<double>((int64_t{x} - ax) * ex + (int64_t{y} - ay) * ey) /
                   static_cast<double>(sq(ex) + sq(ey));
  auto toEnd = [&](int32_t px, int32_t py) {
    if (std::llabs(int64_t{x} - px) > kFarOffset || std::llabs(int64_t{y} - py) > kFarOffset) return kNoDistance;
    return VXCalcDistance(x, y, px, py);
  };
  if (t > 1) return toEnd(bx, by);
  if (t < 0) return toEnd(ax, ay);
  const double d = VXDistanceToLine(x, y, ax, ay, bx, by);
  return std::isfinite(d) ? d : kNoDistance;
}

double VXCalcDistanceToPolyline(int32_t x, int32_t y, std::span<const TPoint> Points, int32_t Count, double OffsetX,
                                double OffsetY, double ScaleX, double ScaleY, double OriginX, double OriginY,
                                int32_t PenWidth, bool Closed) noexcept {
  // A negative Count becomes 0 and one beyond the span is cut, so the indexing below stays in
  // range.
  const std::size_t n = std::min<std::size_t>(Points.size(), static_cast<std::size_t>(std::max(Count, 0)));
  auto mapped = [&](std::size_t i) {
    return TPoint{clampToInt32(Round((Points[i].X - OffsetX) * ScaleX + OriginX)),
                  clampToInt32(Round((Points[i].Y - OffsetY) * ScaleY + OriginY))};
  };
  const int32_t half = PenWidth / 2;
  double best = kNoDistance;
  auto measure = [&](const TPoint& a, const TPoint& b) {
    best = std::min(best, VXCalcDistanceToSegment(x, y, a.X, a.Y, b.X, b.Y));
    if (PenWidth <= 1) return;
    // With v starting at 2, pens of width 2 and 3 (half = 1) add nothing. Width 6 has half = 3 and
    // measures 7 x 2 = 14 extra shifted copies of each segment.
    for (int32_t h = -half; h <= half; ++h)
      for (int32_t v = 2; v <= half; ++v)
        best = std::min(best, VXCalcDistanceToSegment(x, y, a.X + h, a.Y + v, b.X + h, b.Y + v));
  };
  for (std::size_t i = 1; i < n; ++i) measure(mapped(i - 1), mapped(i));
  // A single point with Closed set is measured against itself and so gives the plain point
  // distance.
  if (Closed && n > 0) measure(mapped(n - 1), mapped(0));
  return best;
}

// ---- Snapping and fitting ---------------------------------------------------

int64_t VXSnapToGrid(int32_t Mode, double Value, double Step) noexcept {
  if (Step == 0 || !std::isfinite(Step)) return Trunc(Value);
  // With Step 10 and mode 0, 17 becomes Trunc(2.2) = 2, so 20. A positive mode keeps 16 at 10 and
  // moves 17 to 20; a negative one already moves 14 to 20.
  double bias = Mode > 0 ? Step / 3 : Mode < 0 ? 0.66 * Step : Step / 2;
  if (Value < 0) bias = -bias;
  // The outer Trunc makes the result whole, so with Step 2.5 a Value of 3 gives 2.
  return Trunc(static_cast<double>(Trunc((Value + bias) / Step)) * Step);
}

void VXSnapToAxisOrDiagonal(int32_t AX, int32_t AY, int32_t& PX, int32_t& PY) noexcept {
  const int64_t dx = int64_t{AX} - PX, dy = int64_t{AY} - PY;
  const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
  if (ady > adx + 30) {
    PX = AX;
    return;
  }
  if (ady < adx - 30) {
    PY = AY;
    return;
  }
  // Both offsets are within 30 of each other here, so diff is at most 30. For anchor (0,0),
  // (50,40) becomes (50,50) while (-50,-40) becomes (-40,-40). A point exactly right of or exactly
  // below the anchor matches no branch and stays on its axis.
  const int32_t diff = static_cast<int32_t>(std::llabs(adx - ady));
  if (dx < 0 && dy < 0) {  // right of and below: the smaller offset grows
    if (adx < ady) PX += diff; else PY += diff;
  } else if (dx > 0 && dy > 0) {  // left of and above: the larger offset shrinks
    if (adx > ady) PX += diff; else PY += diff;
  } else if (dx > 0 && dy <= 0) {  // left, level with or below
    if (adx < ady) PX -= diff; else PY += diff;
  } else if (dy > 0 && dx <= 0) {  // above, level with or right
    if (adx < ady) PX += diff; else PY -= diff;
  }
}

void VXFitSizeWithCrop(int32_t SrcWidth, int32_t SrcHeight, int32_t BoxWidth, int32_t BoxHeight,
                       int32_t& VisibleWidth, int32_t& VisibleHeight, int32_t CropPercent, int32_t& FullWidth,
                       int32_t& FullHeight) noexcept {
  VisibleWidth = VisibleHeight = FullWidth = FullHeight = 0;
  if (SrcWidth == 0 || SrcHeight == 0 || BoxWidth == 0 || BoxHeight == 0) return;
  const double crop = std::min(CropPercent, 100);
  const double sw = SrcWidth, sh = SrcHeight, bw = BoxWidth, bh = BoxHeight;
  const bool wider = sw / bw > sh / bh;
  // Along the leading side (width when wider, else height).
  const double leadSrc = wider ? sw : sh, leadBox = wider ? bw : bh;
  const double otherSrc = wider ? sh : sw, otherBox = wider ? bh : bw;
  double s;
  if (crop > 0) {
    const double visible = (100 - crop) * leadSrc / 100;
    // At 100 % crop nothing of the leading side must stay visible; 1000 replaces the division by
    // zero, and the next line lowers it if the other side overflows the box.
    s = visible == 0 ? 1000.0 : leadBox / visible;
    // Source 200x100 in box 100x100 with crop 60 gives s = 100/80 = 1.25, making the height 125; s
    // falls back to 1, so Full is 200x100 and Visible 100x100.
    if (static_cast<double>(Round(otherSrc * s)) > otherBox) s = otherBox / otherSrc;
  } else {
    s = leadBox / leadSrc;
  }
  FullWidth = clampToInt32(Round(sw * s));
  FullHeight = clampToInt32(Round(sh * s));
  if (crop > 0) {
    VisibleWidth = std::min(FullWidth, BoxWidth);
    VisibleHeight = std::min(FullHeight, BoxHeight);
  } else {
    VisibleWidth = FullWidth;
    VisibleHeight = FullHeight;
  }
}

// R must already hold a real point: starting from an all-zero rectangle keeps the origin inside
// the result.
void VXExtendRect(TRect& R, int32_t x, int32_t y) noexcept {
  R.Left = std::min(R.Left, x);
  R.Right = std::max(R.Right, x);
  R.Top = std::min(R.Top, y);
  R.Bottom = std::max(R.Bottom, y);
}

int32_t VXApplyEllipseProfile(int32_t Value, int32_t Size, int32_t Position) noexcept {
  const double s1 = static_cast<double>(Size) + 1;
  const double d = (static_cast<double>(Position) + 1) - s1 / 2;
  // For Size 3, Position 1 is the centre with f = 1, and Position 0 has d = -1 and f = 0.75,
  // turning a Value of 100 into 87.
  const double f = 1 - 4 * d * d / (s1 * s1);
  // Outside the brush (or a brush of size -1) nothing is left.
  if (!(f > 0) || !std::isfinite(f)) return 0;
  return clampToInt32(Round(Value * std::sqrt(f)));
}

// ---- Tests ------------------------------------------------------------------

bool VXRectsIntersect(const TRect& A, const TRect& B) noexcept {
  return A.Left < B.Right && A.Right > B.Left && A.Top < B.Bottom && A.Bottom > B.Top;
}

bool VXPointInRect(int32_t x, int32_t y, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) noexcept {
  return Left <= x && x <= Right && Top <= y && y <= Bottom;
}

bool VXPointInRectRec(int32_t x, int32_t y, const TRect& R) noexcept {
  return VXPointInRect(x, y, R.Left, R.Top, R.Right, R.Bottom);
}

bool VXPointInAnyOrderRect(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2) noexcept {
  // Ordering comes first because VXPointInRect accepts nothing when Left exceeds Right or Top
  // exceeds Bottom.
  VXOrderCorners(x1, y1, x2, y2);
  return VXPointInRect(x, y, x1, y1, x2, y2);
}

bool VXRectInsideRect(const TRect& A, const TRect& B) noexcept {
  return VXPointInRectRec(A.Left, A.Top, B) && VXPointInRectRec(A.Right, A.Bottom, B);
}

// Compares bounding boxes only, so true means a possible hit: the segment (0,10)-(10,0) passes for
// the rectangle 8,8,12,12 without touching it.
bool VXSegmentBoundsIntersectRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Left, int32_t Top,
                                  int32_t Right, int32_t Bottom) noexcept {
  return std::max(x1, x2) >= Left && std::min(x1, x2) <= Right && std::max(y1, y2) >= Top &&
         std::min(y1, y2) <= Bottom;
}

bool VXPointInEllipse(int32_t x, int32_t y, const TRect& R) noexcept {
  const double ax = (static_cast<double>(R.Right) - R.Left) / 2;
  const double ay = (static_cast<double>(R.Bottom) - R.Top) / 2;
  if (ax == 0 || ay == 0) return false;
  const double cx = (static_cast<double>(R.Left) + R.Right) / 2;
  const double cy = (static_cast<double>(R.Top) + R.Bottom) / 2;
  // Dividing by the semi-axes maps the ellipse to the unit circle. In 0,0,10,4 the point (10,2)
  // gives 1 and is inside, the corner (10,4) gives 2 and is not.
  const double u = (x - cx) / ax, v = (y - cy) / ay;
  return u * u + v * v <= 1;
}

int32_t VXRectOverlapState(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Left, int32_t Top, int32_t Right,
                           int32_t Bottom) noexcept {
  auto within = [](int32_t v, int32_t lo, int32_t hi) { return lo <= v && v <= hi; };
  // h and v count how many edges of the second rectangle fall within the first one's range.
  // Against 0,0,10,10, the rectangle 5,5,15,15 has h = v = 1 and gives 1. One that encloses the
  // first has both at 0, so a result of 0 does not prove the two are apart.
  const int h = int{within(Left, x1, x2)} + int{within(Right, x1, x2)};
  const int v = int{within(Top, y1, y2)} + int{within(Bottom, y1, y2)};
  if (h == 2 && v == 2) return 2;
  if ((h == 1 && v >= 1) || (h >= 1 && v == 1)) return 1;
  return 0;
}

}  // namespace varnexa
