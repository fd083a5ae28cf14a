/*
 * Checks plane helpers for angles, distances, snapping, fitting and hit tests by running tables of
 * inputs against expected results. Y grows downward, so a line towards negative y has an angle
 * between 0 and pi, and angles grow counter-clockwise on screen. The tests share only the constant
 * kPi, so their order does not matter. Where a helper writes through its arguments, the test hands
 * it local variables and compares those afterwards.
 */
#include "foundation/plane_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace varnexa {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(PlaneGeometryAngles, ArcCosAndConversions) {
  EXPECT_DOUBLE_EQ(VXDegToRad(180), kPi);
  EXPECT_DOUBLE_EQ(VXRadToDeg(kPi / 2), 90);
  struct Case {
    long double x, expected;
  };
  // Arguments at -1 and beyond either end of the cosine range expect 0, so -1 does not give pi
  // here.
  const Case cases[] = {{1, 0}, {-1, 0}, {2, 0}, {-1.5L, 0}, {0, kPi / 2}, {0.5L, kPi / 3}, {-0.5L, 2 * kPi / 3}};
  for (const Case& c : cases) EXPECT_NEAR(double(VXArcCos(c.x)), double(c.expected), 1e-12) << double(c.x);
}

TEST(PlaneGeometryAngles, LineAngleCoversEveryDirection) {
  struct Case {
    double x2, y2, expected;
  };
  // The two nearly axial directions must land on the axis itself: (1e-9, -2) is about 5e-10
  // radians off vertical, far more than the 1e-12 tolerance forgives. A zero-length line has angle
  // 0.
  const Case cases[] = {
      {1, -1, kPi / 4},      {-1, 1, 5 * kPi / 4}, {-1, -1, 3 * kPi / 4}, {1, 1, 7 * kPi / 4},
      {0, -5, kPi / 2},      {0, 5, 3 * kPi / 2},  {-3, 0, kPi},          {3, 0, 0},
      {0, 0, 0},             {1e-9, -2, kPi / 2},  {2, -1e-9, 0},         {std::sqrt(3.0), -1, kPi / 6},
  };
  for (const Case& c : cases) EXPECT_NEAR(VXCalcLineAngle(0, 0, c.x2, c.y2), c.expected, 1e-12) << c.x2 << "," << c.y2;
  // Axis directions are exact, not merely close.
  EXPECT_EQ(VXCalcLineAngle(0, 0, 0, -5), kPi / 2);
  EXPECT_EQ(VXCalcLineAngle(7, 7, 2, 7), kPi);
}

TEST(PlaneGeometryAngles, SegmentsAngleIsTheTurnAtTheMiddlePoint) {
  struct Case {
    double x1, y1, x2, y2, x3, y3, expected;
  };
  // The result is the change of heading, not the angle between the sides: the last case goes along
  // (2, 0) and then (-1, 1), a turn of 135 degrees, although the corner itself measures 45.
  const Case cases[] = {
      {0, 0, 1, 0, 2, 0, 0},          // straight on
      {0, 0, 1, 0, 1, 1, kPi / 2},    // right angle
      {0, 0, 1, 0, 0, 0, 0},          // reversal reports 0
      {0, 0, 0, 0, 1, 1, 0},          // zero-length side
      {0, 0, 1, 0, 2, 1, kPi / 4},    // 45 degree turn
      {0, 0, 2, 0, 1, 1, 3 * kPi / 4},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(VXCalcSegmentsAngle(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3), c.expected, 1e-12) << c.x3 << "," << c.y3;
}

TEST(PlaneGeometryAngles, TurnDirectionAndVertexAngle) {
  struct Case {
    TPoint a, b, c;
    int32_t turn;
    double vertex;
  };
  // The turn decides which side of the corner is measured. The first two cases swap A and C around
  // the same right angle, so turn -1 reads 2 pi - pi / 2 = 3 pi / 2 and turn 1 reads pi / 2.
  const Case cases[] = {
      {{1, 0}, {0, 0}, {0, 1}, -1, 3 * kPi / 2},
      {{0, 1}, {0, 0}, {1, 0}, 1, kPi / 2},
      {{0, 0}, {5, 0}, {10, 0}, 1, kPi},  // B strictly between, horizontal
      {{0, 0}, {0, 5}, {0, 10}, 1, kPi},  // vertical
      {{0, 0}, {1, 1}, {2, 2}, 1, 0},     // a diagonal straight angle is not treated as pi
      {{0, 0}, {1, 0}, {-1, 0}, -1, 2 * kPi},  // C behind A: 2 pi - 0
      {{0, 0}, {2, 0}, {1, 0}, 0, 0},     // C between A and B
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VXTurnDirection(c.a, c.b, c.c), c.turn) << c.c.X << "," << c.c.Y;
    EXPECT_NEAR(VXCalcVertexAngle(c.a, c.b, c.c), c.vertex, 1e-9) << c.c.X << "," << c.c.Y;
  }
}

TEST(PlaneGeometryDistances, PointsLinesAndSegments) {
  EXPECT_DOUBLE_EQ(VXCalcDistance(0, 0, 3, 4), 5);
  EXPECT_DOUBLE_EQ(VXCalcDistance(0, 0, 60000, 80000), 100000);  // beyond 32-bit squares
  EXPECT_DOUBLE_EQ(VXCalcDistanceD(1.5, 0, 1.5, -2.5), 2.5);
  EXPECT_DOUBLE_EQ(VXDistanceToLine(0, 5, 0, 0, 10, 0), 5);
  EXPECT_DOUBLE_EQ(VXDistanceToLine(20, -3, 0, 0, 10, 0), 3);  // the line, not the segment
  // Two equal points define no line, so the distance to that point is expected.
  EXPECT_DOUBLE_EQ(VXDistanceToLine(3, 4, 0, 0, 0, 0), 5);

  struct Case {
    int32_t x, y, ax, ay, bx, by;
    double expected;
  };
  // The two far points expect 1000000 in place of their true distances, 99990 and 50000. The
  // polyline test expects the same value when there is no segment to measure.
  const Case cases[] = {
      {0, 0, 10, 0, 10, 10, 10},      {5, 5, 0, 0, 10, 0, 5},   {20, 0, 0, 0, 10, 0, 10},
      {-3, 4, 0, 0, 10, 0, 5},        {3, 4, 0, 0, 0, 0, 5},    {100000, 0, 0, 0, 10, 0, 1000000},
      {-50000, 0, 0, 0, 10, 0, 1000000}, {5, 0, 0, 0, 10, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(VXCalcDistanceToSegment(c.x, c.y, c.ax, c.ay, c.bx, c.by), c.expected) << c.x << "," << c.y;
}

TEST(PlaneGeometryDistances, Polyline) {
  const std::vector<TPoint> pts = {{0, 0}, {10, 0}, {10, 10}};
  struct Case {
    int32_t x, y;
    double offset, scale, origin;
    int32_t pen;
    bool closed;
    double expected;
  };
  // A stored x is mapped to (x - offset) * scale + origin before measuring: with offset 2, scale 2
  // and origin 100, x = 10 becomes 116. The tested point is already in mapped coordinates.
  const Case cases[] = {
      {5, 3, 0, 1, 0, 1, false, 3},
      {0, 10, 0, 1, 0, 1, false, 10},
      {0, 10, 0, 1, 0, 1, true, 10 / std::sqrt(2.0)},  // the closing segment
      {110, 5, 0, 2, 100, 1, false, 5},                // x mapped: (100,0)-(120,0)-(120,10)
      {104, 7, 2, 2, 100, 1, false, 7},                // x offset 2: (96,0)-(116,0)-(116,10)
      {5, 5, 0, 1, 0, 3, false, 5},                    // widths below 4 add nothing
      {5, 5, 0, 1, 0, 4, false, 3},                    // shifted down by 2
  };
  for (const Case& c : cases)
    EXPECT_NEAR(VXCalcDistanceToPolyline(c.x, c.y, pts, 3, c.offset, 0, c.scale, 1, c.origin, 0, c.pen, c.closed),
                c.expected, 1e-9)
        << c.x << "," << c.y << " pen " << c.pen;
  EXPECT_EQ(VXCalcDistanceToPolyline(1, 1, {}, 0, 0, 0, 1, 1, 0, 0, 1, true), 1000000);
  EXPECT_EQ(VXCalcDistanceToPolyline(3, 4, pts, 1, 0, 0, 1, 1, 0, 0, 1, false), 1000000);
  // A single point has no open segment, but closing it gives a zero-length one, so the distance to
  // the point counts.
  EXPECT_EQ(VXCalcDistanceToPolyline(3, 4, pts, 1, 0, 0, 1, 1, 0, 0, 1, true), 5);
  EXPECT_EQ(VXCalcDistanceToPolyline(3, 4, pts, 99, 0, 0, 1, 1, 0, 0, 1, false), 4);  // count cut to the array
}

TEST(PlaneGeometrySnapping, SnapToGrid) {
  struct Case {
    int32_t mode;
    double value, step;
    int64_t expected;
  };
  // Mode 0 rounds to the nearest multiple, halves away from zero. Mode 1 moves on late, between 16
  // and 17 for step 10, and mode -1 early, between 3 and 4; negative values mirror this. A grid
  // value of 7.5 comes back as 7 because the result is whole, and step 0 leaves the value
  // unsnapped.
  const Case cases[] = {
      {0, 14, 10, 10},  {0, 15, 10, 20},  {0, -15, 10, -20}, {0, -14, 10, -10}, {1, 16, 10, 10},
      {1, 17, 10, 20},  {1, -17, 10, -20}, {-1, 3, 10, 0},   {-1, 4, 10, 10},  {-1, -4, 10, -10},
      {0, 7.5, 2.5, 7}, {0, 12.3, 0, 12},
  };
  for (const Case& c : cases) EXPECT_EQ(VXSnapToGrid(c.mode, c.value, c.step), c.expected) << c.mode << " " << c.value;
}

TEST(PlaneGeometrySnapping, SnapToAxisOrDiagonal) {
  struct Case {
    TPoint p, expected;
  };
  // Near an axis the small offset is dropped, as in (5, 50). On a diagonal both offsets take the
  // longer length, so (10, 20) becomes (20, 20), except when both are negative: (-20, -10) becomes
  // (-10, -10).
  const Case cases[] = {
      {{40, 0}, {40, 0}},     {{-10, 0}, {-10, 10}},  {{5, 50}, {0, 50}},      {{50, 5}, {50, 0}},
      {{10, 20}, {20, 20}},   {{20, 10}, {20, 20}},   {{-20, -10}, {-10, -10}}, {{-10, -20}, {-10, -10}},
      {{-10, 20}, {-20, 20}}, {{10, -20}, {20, -20}}, {{20, -10}, {20, -20}},  {{0, 0}, {0, 0}},
      {{0, 10}, {0, 10}},
  };
  for (const Case& c : cases) {
    // The helper overwrites the coordinates, so it works on a copy and the failure message can
    // still show the input.
    TPoint p = c.p;
    VXSnapToAxisOrDiagonal(0, 0, p.X, p.Y);
    EXPECT_EQ(p, c.expected) << c.p.X << "," << c.p.Y;
  }
  TPoint p{110, 120};  // the same with the anchor elsewhere
  VXSnapToAxisOrDiagonal(100, 100, p.X, p.Y);
  EXPECT_EQ(p, (TPoint{120, 120}));
}

TEST(PlaneGeometryFitting, FitSizeWithCrop) {
  struct Case {
    int32_t sw, sh, bw, bh, crop;
    TSize visible, full;
  };
  // Crop is the percentage of the full picture that may fall outside the box. At 50, a 400x100
  // source grows to 200x50 and shows 100x50 of it; a 200x100 source already fills the box at
  // 200x100, so a higher limit changes nothing. A zero side gives zero sizes.
  const Case cases[] = {
      {200, 100, 100, 100, 0, {100, 50}, {100, 50}},
      {200, 100, 100, 100, 50, {100, 100}, {200, 100}},
      {200, 100, 100, 100, 100, {100, 100}, {200, 100}},
      {200, 100, 100, 100, 150, {100, 100}, {200, 100}},  // crop limited to 100
      {400, 100, 100, 100, 50, {100, 50}, {200, 50}},
      {100, 400, 100, 100, 50, {50, 100}, {50, 200}},
      {100, 400, 100, 100, 0, {25, 100}, {25, 100}},
      {0, 400, 100, 100, 50, {0, 0}, {0, 0}},
      {100, 400, 100, 0, 50, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    // Starting at -1 proves that the zero results are written, not left over.
    int32_t vw = -1, vh = -1, fw = -1, fh = -1;
    VXFitSizeWithCrop(c.sw, c.sh, c.bw, c.bh, vw, vh, c.crop, fw, fh);
    EXPECT_EQ((TSize{vw, vh}), c.visible) << c.sw << "x" << c.sh << " crop " << c.crop;
    EXPECT_EQ((TSize{fw, fh}), c.full) << c.sw << "x" << c.sh << " crop " << c.crop;
  }
}

TEST(PlaneGeometryFitting, ExtendRectAndEllipseProfile) {
  // The rectangle is carried from call to call, so each expectation includes the earlier growth.
  TRect r{10, 10, 20, 20};
  VXExtendRect(r, 15, 15);
  EXPECT_EQ(r, (TRect{10, 10, 20, 20}));
  VXExtendRect(r, 5, 30);
  EXPECT_EQ(r, (TRect{5, 10, 20, 30}));
  VXExtendRect(r, 40, -2);
  EXPECT_EQ(r, (TRect{5, -2, 40, 30}));

  struct Case {
    int32_t value, size, position, expected;
  };
  // The factor is sqrt(1 - 4 d^2 / (size + 1)^2), with d the distance from the middle position
  // (size - 1) / 2. For size 3 and position 0, d is 1, the factor is sqrt(0.75) and 86.6 rounds to
  // 87. Positions from size upwards give 0.
  const Case cases[] = {{100, 3, 1, 100}, {100, 3, 0, 87}, {100, 3, 2, 87}, {100, 3, 3, 0}, {100, 3, 7, 0},
                        {255, 4, 2, 250}, {255, 4, 0, 204}};  // sqrt(0.96) and sqrt(1 - 4 * 1.5^2 / 25) = 0.8
  for (const Case& c : cases)
    EXPECT_EQ(VXApplyEllipseProfile(c.value, c.size, c.position), c.expected) << c.size << " " << c.position;
}

TEST(PlaneGeometryTests, RectanglesAndPoints) {
  const TRect a{0, 0, 10, 10};
  struct Case {
    TRect b;
    bool intersects, inside;
  };
  // The inside flag asks whether a lies within b, not the reverse, so the smaller {2, 2, 8, 8}
  // expects false; equal rectangles count as inside.
  const Case cases[] = {
      {{10, 0, 20, 10}, false, false},  // touching along an edge
      {{9, 9, 20, 20}, true, false},     {{-5, -5, 15, 15}, true, true},  {{2, 2, 8, 8}, true, false},
      {{0, 0, 10, 10}, true, true},      {{20, 20, 30, 30}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VXRectsIntersect(a, c.b), c.intersects) << c.b.Left;
    EXPECT_EQ(VXRectInsideRect(a, c.b), c.inside) << c.b.Left;
  }
  struct PointCase {
    int32_t x, y;
    bool in;
  };
  // Points on the right and bottom edges count as inside, although rectangles that merely touch do
  // not intersect.
  const PointCase points[] = {{0, 0, true}, {10, 10, true}, {10, 5, true}, {11, 5, false}, {5, -1, false}};
  for (const PointCase& p : points) {
    EXPECT_EQ(VXPointInRect(p.x, p.y, 0, 0, 10, 10), p.in) << p.x << "," << p.y;
    EXPECT_EQ(VXPointInRectRec(p.x, p.y, a), p.in) << p.x << "," << p.y;
    EXPECT_EQ(VXPointInAnyOrderRect(p.x, p.y, 10, 10, 0, 0), p.in) << p.x << "," << p.y;
    EXPECT_EQ(VXPointInAnyOrderRect(p.x, p.y, 0, 10, 10, 0), p.in) << p.x << "," << p.y;
  }
  // Only the bounding box is compared, edges included: this segment reaches x = 0 at y = 20 and
  // misses the rectangle, yet its box touches the left edge.
  EXPECT_TRUE(VXSegmentBoundsIntersectRect(-5, 5, 0, 20, 0, 0, 10, 10));
  EXPECT_TRUE(VXSegmentBoundsIntersectRect(15, 15, 5, 5, 0, 0, 10, 10));
  EXPECT_FALSE(VXSegmentBoundsIntersectRect(11, 0, 20, 10, 0, 0, 10, 10));
  EXPECT_FALSE(VXSegmentBoundsIntersectRect(0, -5, 10, -1, 0, 0, 10, 10));
}

TEST(PlaneGeometryTests, PointInEllipse) {
  struct Case {
    int32_t x, y;
    TRect r;
    bool in;
  };
  // The outline belongs to the ellipse. In the 10x10 circle around (5, 5), (3, 1) gives 4 + 16 =
  // 20, within 25, while (1, 1) gives 32 and is out. A rectangle without width contains nothing.
  const Case cases[] = {
      {5, 5, {0, 0, 10, 10}, true},   {0, 5, {0, 0, 10, 10}, true},  {10, 5, {0, 0, 10, 10}, true},
      {1, 1, {0, 0, 10, 10}, false},  {2, 0, {0, 0, 10, 10}, false}, {3, 1, {0, 0, 10, 10}, true},
      {20, 2, {0, 0, 40, 4}, true},   {20, 5, {0, 0, 40, 4}, false}, {0, 0, {0, 0, 0, 10}, false},
      {5, 5, {10, 10, 0, 0}, true},   // corners in reverse order describe the same ellipse
  };
  for (const Case& c : cases) EXPECT_EQ(VXPointInEllipse(c.x, c.y, c.r), c.in) << c.x << "," << c.y;
}

TEST(PlaneGeometryTests, RectOverlapState) {
  struct Case {
    TRect r2;
    int32_t expected;
  };
  // The expected state follows the corners of r2: 2 when they all lie in the first rectangle, 1
  // when some do, 0 when none does. A bar crossing right through, or an r2 covering the first
  // rectangle, therefore expects 0 despite the overlap.
  const Case cases[] = {
      {{2, 2, 8, 8}, 2},      {{0, 0, 10, 10}, 2},    {{5, 5, 15, 15}, 1},  {{-5, 2, 5, 8}, 1},
      {{2, 5, 8, 15}, 1},     {{2, -5, 8, 15}, 0},    {{-5, -5, 15, 15}, 0}, {{20, 20, 30, 30}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VXRectOverlapState(0, 0, 10, 10, c.r2.Left, c.r2.Top, c.r2.Right, c.r2.Bottom), c.expected)
        << c.r2.Left << "," << c.r2.Top << "," << c.r2.Right << "," << c.r2.Bottom;
}

}  // namespace
}  // namespace varnexa
