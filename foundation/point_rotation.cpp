/*
 * Turns points and one-bit masks by an angle in degrees, measures the boxes such turns produce,
 * and fits point arrays into rectangles. The point routines build a Turn, feed it offsets from the
 * centre and add the centre back. The array turn for doubles also serves the centroid turn and the
 * rectangle bounds, and those bounds feed the size and aspect-ratio results. Fitting measures the
 * points first, then scales from their minima. The mask routine instead goes from destination
 * pixel back to source pixel. No state outlives a call.
 */
#include "foundation/point_rotation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "foundation/colour_spaces.h"
#include "foundation/pixel_formats.h"
#include "platform/rtl/memory_limit.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

// Stops at the ends of the 32-bit range: 3000000000 becomes 2147483647 instead of wrapping to a
// negative number.
int32_t pointRotationSaturate(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// cos and sin of the screen-anticlockwise turn by Angle degrees.
struct Turn {
  double cosA;
  double sinA;
  explicit Turn(double Angle) noexcept {
    // The minus sign makes positive angles anticlockwise with y pointing down: for 90, sinA is -1
    // and the offset (1, 0) turns to (0, -1), straight up on the screen.
    const double a = -Angle * std::numbers::pi / 180;
    cosA = std::cos(a);
    sinA = std::sin(a);
  }
  // The turned offset (dx, dy).
  double turnedX(double dx, double dy) const noexcept { return cosA * dx - sinA * dy; }
  double turnedY(double dx, double dy) const noexcept { return sinA * dx + cosA * dy; }
};

// The number of array elements a Count names: never more than there are.
size_t countIn(size_t Size, int32_t Count) noexcept {
  // Count is tested before the cast, because a negative value would become a huge size_t and
  // select the whole span. With 3 elements, a Count of 5 gives 3 and -1 gives 0.
  return Count < 1 ? 0 : std::min(Size, static_cast<size_t>(Count));
}

constexpr double kBoundsStart = 2147483647.0;

}  // namespace

// ---- Rotation -----------------------------------------------------------------

void VXRotatePoint(int32_t& X, int32_t& Y, double Angle, int32_t CX, int32_t CY) {
  const Turn t(Angle);
  const double dx = static_cast<double>(X) - CX;
  const double dy = static_cast<double>(Y) - CY;
  // Trunc works on the offset, not on the final coordinate: an offset of -2.7 about CX = 10 gives
  // -2 + 10 = 8, where cutting 7.3 would give 7.
  X = pointRotationSaturate(Trunc(t.turnedX(dx, dy)) + CX);
  Y = pointRotationSaturate(Trunc(t.turnedY(dx, dy)) + CY);
}

void VXRotatePoints(std::span<TPoint> Points, int32_t Count, double Angle, int32_t CX, int32_t CY) {
  const Turn t(Angle);
  for (TPoint& p : Points.first(countIn(Points.size(), Count))) {
    const double dx = static_cast<double>(p.X) - CX;
    const double dy = static_cast<double>(p.Y) - CY;
    // An offset of 2.7 about 10 gives 13 here but 12 in VXRotatePoint, so the two are not
    // interchangeable.
    p.X = pointRotationSaturate(Round(t.turnedX(dx, dy)) + CX);
    p.Y = pointRotationSaturate(Round(t.turnedY(dx, dy)) + CY);
  }
}

void VXRotateDPoint(double& X, double& Y, double Angle, double CX, double CY) {
  const Turn t(Angle);
  // Both offsets must be taken before X is assigned, because the new Y depends on the old X as
  // well.
  const double dx = X - CX;
  const double dy = Y - CY;
  X = CX + t.turnedX(dx, dy);
  Y = CY + t.turnedY(dx, dy);
}

void VXRotateDPoints(std::span<TDPoint> Points, double Angle, double CX, double CY) {
  const Turn t(Angle);
  for (TDPoint& p : Points) {
    const double dx = p.X - CX;
    const double dy = p.Y - CY;
    p.X = CX + t.turnedX(dx, dy);
    p.Y = CY + t.turnedY(dx, dy);
  }
}

void VXRotateDPointsAroundCentroid(std::span<TDPoint> Points, double Angle) {
  TDPoint centre;
  VXPolygonCentroid(Points, centre);
  VXRotateDPoints(Points, Angle, centre.X, centre.Y);
}

void VXRotateSegmentAroundMiddle(const TDPoint& P1, const TDPoint& P2, TDPoint& Q1, double Angle, TDPoint& Q2) {
  const double cx = (P1.X + P2.X) / 2;
  const double cy = (P1.Y + P2.Y) / 2;
  // Through locals: Q1 or Q2 may be the same object as P1 or P2.
  TDPoint a = P1;
  TDPoint b = P2;
  VXRotateDPoint(a.X, a.Y, Angle, cx, cy);
  VXRotateDPoint(b.X, b.Y, Angle, cx, cy);
  Q1 = a;
  Q2 = b;
}

void VXPolygonCentroid(std::span<const TDPoint> Points, TDPoint& Center) {
  // Twice the signed area, and the first moments times six.
  double area2 = 0;
  double cx = 0;
  double cy = 0;
  if (!Points.empty()) {
    // Starting with the last point as predecessor closes the polygon, so the first point need not
    // be repeated at the end.
    const TDPoint* pj = &Points.back();
    for (const TDPoint& pi : Points) {
      // For the square (0, 0), (2, 0), (2, 2), (0, 2) the products c are 0, 0, 4 and 4, so area2
      // is 8, cx and cy are 24, and the centre is 24 / (3 * 8) = 1 both ways.
      const double c = pj->X * pi.Y - pi.X * pj->Y;
      area2 += c;
      cx += c * (pj->X + pi.X);
      cy += c * (pi.Y + pj->Y);
      pj = &pi;
    }
  }
  Center = area2 != 0 ? TDPoint{cx / (3 * area2), cy / (3 * area2)} : TDPoint{};
}

// ---- Sizes of rotated rectangles ------------------------------------------------

TSize VXRotatedSize(int32_t X1, int32_t Y1, int32_t X2, double Angle, int32_t Y2) {
  const Turn t(Angle);
  const double w = static_cast<double>(X1) - X2;
  const double h = static_cast<double>(Y1) - Y2;
  // Absolute values make the corner order irrelevant. No pixel is added, unlike in
  // VXRotatedBoundsSize: corners (0, 0) and (100, 50) at 90 degrees give 50 x 100.
  return {pointRotationSaturate(Trunc(std::abs(w * t.cosA) + std::abs(h * t.sinA))),
          pointRotationSaturate(Trunc(std::abs(w * t.sinA) + std::abs(h * t.cosA)))};
}

void VXRotatedDRectBounds(const TVXDRect& Rect, const TDPoint& Center, TVXDRect& Bounds, double Angle) {
  // The corners are copied out before Bounds is written, so Bounds may be the same object as Rect.
  TDPoint corners[4] = {{Rect.Left, Rect.Top}, {Rect.Right, Rect.Top}, {Rect.Right, Rect.Bottom},
                        {Rect.Left, Rect.Bottom}};
  VXRotateDPoints(corners, Angle, Center.X, Center.Y);
  TVXDRect r{corners[0].X, corners[0].Y, corners[0].X, corners[0].Y};
  for (const TDPoint& p : std::span(corners).subspan(1)) {
    r.Left = VXDMin(r.Left, p.X);
    r.Top = VXDMin(r.Top, p.Y);
    r.Right = VXDMax(r.Right, p.X);
    r.Bottom = VXDMax(r.Bottom, p.Y);
  }
  Bounds = r;
}

void VXRotatedBoundsSize(int32_t Width, int32_t Height, const TDPoint& Center, double Angle, int32_t& NewWidth,
                         int32_t& NewHeight) {
  NewWidth = 0;
  NewHeight = 0;
  if (Width <= 0 || Height <= 0 || !std::isfinite(Angle) || !std::isfinite(Center.X) || !std::isfinite(Center.Y))
    return;
  TVXDRect bounds;
  // The box spans pixel centres, hence - 1 here and + 1 below: 100 x 50 turned by 90 spans 49 by
  // 99 and gives 50 x 100. Center moves the box but does not change its size.
  VXRotatedDRectBounds({0, 0, Width - 1.0, Height - 1.0}, Center, bounds, Angle);
  NewWidth = pointRotationSaturate(Round(bounds.Right - bounds.Left + 1));
  NewHeight = pointRotationSaturate(Round(bounds.Bottom - bounds.Top + 1));
}

TDPoint VXRotatedDSize(int32_t Width, int32_t Height, double Angle) {
  if (Width <= 0 || Height <= 0 || !std::isfinite(Angle)) return {};
  TVXDRect bounds;
  VXRotatedDRectBounds({0, 0, Width - 1.0, Height - 1.0}, {(Width - 1.0) / 2, (Height - 1.0) / 2}, bounds, Angle);
  return {bounds.Right - bounds.Left + 1, bounds.Bottom - bounds.Top + 1};
}

double VXRotatedAspectRatio(double Aspect, double Angle) {
  if (!(Aspect > 0) || !std::isfinite(Aspect) || !std::isfinite(Angle)) return Aspect;
  // The angle is rounded first, so 180.4 counts as a half turn and leaves the ratio as it is.
  if (Round(Angle) % 180 == 0) return Aspect;
  if (Angle == 90 || Angle == 270) return 1 / Aspect;
  // A width that rounds to 0 would be no rectangle; one pixel stands in.
  const int32_t width = pointRotationSaturate(std::max<int64_t>(Round(Aspect * 1000), 1));
  int32_t newWidth = 0;
  int32_t newHeight = 0;
  // The ratio is measured on a rectangle 1000 high: Aspect 2 at 45 degrees turns 2000 x 1000 into
  // 2121 x 2121, ratio 1. The bounds are at least one pixel high, so the division is defined.
  VXRotatedBoundsSize(width, 1000, TDPoint{0, 0}, Angle, newWidth, newHeight);
  return static_cast<double>(newWidth) / newHeight;
}

// ---- Bounds and fitting of point arrays -------------------------------------------

void VXPointsBounds(std::span<const TPoint> Points, int32_t Count, int32_t& MinX, int32_t& MinY, int32_t& MaxX,
                    int32_t& MaxY) {
  const size_t n = countIn(Points.size(), Count);
  if (n == 0) {
    MinX = MinY = MaxX = MaxY = 0;
    return;
  }
  MinX = MinY = 2147483647;
  MaxX = MaxY = -2147483647;
  for (const TPoint& p : Points.first(n)) {
    // A break is meant to exceed the real coordinates, so only the maxima need the test: (10, 10),
    // (break, break), (30, 20) gives minima 10, 10 and maxima 30, 20.
    if (p.X > MaxX && p.X != kPolylineBreak) MaxX = p.X;
    if (p.X < MinX) MinX = p.X;
    if (p.Y > MaxY && p.Y != kPolylineBreak) MaxY = p.Y;
    if (p.Y < MinY) MinY = p.Y;
  }
}

void VXDPointsBounds(std::span<const TDPoint> Points, int32_t Count, double& MinX, double& MinY, double& MaxX,
                     double& MaxY) {
  const size_t n = countIn(Points.size(), Count);
  if (n == 0) {
    MinX = MinY = MaxX = MaxY = 0;
    return;
  }
  MinX = MinY = kBoundsStart;
  MaxX = MaxY = -kBoundsStart;
  for (const TDPoint& p : Points.first(n)) {
    if (p.X > MaxX && p.X != kPolylineBreak) MaxX = p.X;
    if (p.X < MinX) MinX = p.X;
    if (p.Y > MaxY && p.Y != kPolylineBreak) MaxY = p.Y;
    if (p.Y < MinY) MinY = p.Y;
  }
}

void VXFitPointsToRect(std::span<TPoint> Points, int32_t Count, int32_t Left, int32_t Top, int32_t Right,
                       int32_t Bottom, bool KeepAspect) {
  const size_t n = countIn(Points.size(), Count);
  if (n == 0) return;
  int32_t minX, minY, maxX, maxY;
  VXPointsBounds(Points, static_cast<int32_t>(n), minX, minY, maxX, maxY);

  // In 64 bits: with every point a break the maxima stay at -2147483647.
  const int64_t spanX = int64_t{maxX} - minX;
  const int64_t spanY = int64_t{maxY} - minY;
  const int64_t width = int64_t{Right} - Left;
  const int64_t height = int64_t{Bottom} - Top;
  int64_t offX = int64_t{Left} - minX;
  int64_t offY = int64_t{Top} - minY;
  double sx = width == 0 || spanX == 0 ? 1.0 : static_cast<double>(width) / static_cast<double>(spanX);
  double sy = height == 0 || spanY == 0 ? 1.0 : static_cast<double>(height) / static_cast<double>(spanY);
  if (KeepAspect) {
    // Bounds (0, 0)-(10, 20) fitted into (0, 0)-(100, 100) give sx = 10 and sy = 5. The smaller 5
    // serves both ways, the width becomes 50, and offX grows by (100 - 50) / 2 = 25, so x runs
    // from 25 to 75.
    if (sy > sx) {
      const int64_t extent = Round(static_cast<double>(spanY) * sx);
      offY += (Bottom - (extent + offY + minY)) / 2;
      sy = sx;
    } else {
      const int64_t extent = Round(static_cast<double>(spanX) * sy);
      offX += (Right - (extent + offX + minX)) / 2;
      sx = sy;
    }
  }
  for (TPoint& p : Points.first(n)) {
    // Scaling applies to the distance from the minimum; offX + minX is then Left plus any centring
    // shift. Without the break test a separator would become an ordinary point.
    if (p.X != kPolylineBreak) p.X = pointRotationSaturate(Round(static_cast<double>(int64_t{p.X} - minX) * sx) + offX + minX);
    if (p.Y != kPolylineBreak) p.Y = pointRotationSaturate(Round(static_cast<double>(int64_t{p.Y} - minY) * sy) + offY + minY);
  }
}

void VXFitDPointsToRect(std::span<TDPoint> Points, int32_t Count, double Left, double Top, double Right,
                        double Bottom, bool KeepAspect) {
  const size_t n = countIn(Points.size(), Count);
  if (n == 0) return;
  double minX, minY, maxX, maxY;
  VXDPointsBounds(Points, static_cast<int32_t>(n), minX, minY, maxX, maxY);

  double offX = Left - minX;
  double offY = Top - minY;
  double sx = Right - Left == 0 || maxX - minX == 0 ? 1.0 : (Right - Left) / (maxX - minX);
  double sy = Bottom - Top == 0 || maxY - minY == 0 ? 1.0 : (Bottom - Top) / (maxY - minY);
  if (KeepAspect) {
    if (sy > sx) {
      const double extent = (maxY - minY) * sx;
      offY += (Bottom - (extent + offY + minY)) / 2.0;
      sy = sx;
    } else {
      const double extent = (maxX - minX) * sy;
      offX += (Right - (extent + offX + minX)) / 2.0;
      sx = sy;
    }
  }
  for (TDPoint& p : Points.first(n)) {
    if (p.X != kPolylineBreak) p.X = (p.X - minX) * sx + offX + minX;
    if (p.Y != kPolylineBreak) p.Y = (p.Y - minY) * sy + offY + minY;
  }
}

// ---- One-bit masks ------------------------------------------------------------------

bool VXRotateBitMask(std::span<const uint8_t> Source, int32_t Width, int32_t Height, int32_t Alignment,
                     const TDPoint& Center, double Angle, uint8_t Background, bool KeepSize, TVXArrayOfByte& Dest,
                     int32_t& NewWidth, int32_t& NewHeight) {
  // Dest is emptied before Source is read, so Source must not view Dest's own bytes.
  Dest.clear();
  NewWidth = 0;
  NewHeight = 0;
  if (Width < 0 || Height < 0 || !std::isfinite(Angle) || !std::isfinite(Center.X) || !std::isfinite(Center.Y))
    return false;
  const int64_t srcRowLen = VXCalcRowLen(Width, 1, Alignment);
  if (srcRowLen < 0) return false;
  const int64_t srcBytes = int64_t{Height} * srcRowLen;
  if (static_cast<uint64_t>(srcBytes) > Source.size()) return false;

  if (Angle == 0) {
    Dest.assign(Source.begin(), Source.begin() + srcBytes);
    NewWidth = Width;
    NewHeight = Height;
    return true;
  }

  int32_t width = Width;
  int32_t height = Height;
  if (!KeepSize) VXRotatedBoundsSize(Width, Height, Center, Angle, width, height);
  const int64_t dstRowLen = VXCalcRowLen(width, 1, Alignment);
  const int64_t dstBytes = int64_t{height} * dstRowLen;
  // Checked before the sizes are set, so when this raises, Dest is still empty and both sizes are
  // 0.
  detail::checkMemoryRequest(dstBytes);
  Dest.assign(static_cast<size_t>(dstBytes), 0);
  NewWidth = width;
  NewHeight = height;

  // Not negated: a positive angle turns clockwise on the screen here.
  const double a = Angle * std::numbers::pi / 180;
  const double cosA = std::cos(a);
  const double sinA = std::sin(a);
  const bool background = Background != 0;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = Dest.data() + y * dstRowLen;
    const double dy = y - Center.Y;
    for (int32_t x = 0; x < width; ++x) {
      const double dx = x - Center.X;
      // Looking up a source for each destination pixel leaves no holes. In a 3 x 3 mask turned by
      // 90 about (1, 1), destination (2, 0) has dx = 1, dy = -1 and reads source (0, 0): top left
      // moves to top right.
      const int64_t sx = Round(cosA * dx + sinA * dy + Center.X);
      const int64_t sy = Round(cosA * dy - sinA * dx + Center.Y);
      bool bit = background;
      if (sx >= 0 && sx < Width && sy >= 0 && sy < Height)
        bit = (Source[static_cast<size_t>(sy * srcRowLen + sx / 8)] & (0x80u >> (sx % 8))) != 0;
      // Dest starts as zeros, so only set bits are written and the row padding stays 0. For x = 10
      // that is bit 0x20 of byte 1.
      if (bit) row[x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
    }
  }
  return true;
}

}  // namespace varnexa
