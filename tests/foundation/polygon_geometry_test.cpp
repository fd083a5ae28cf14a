/*
 * Pins down the results of the line, polygon, ellipse and arc helpers with small figures whose
 * answers can be worked out by hand. Tables of cases run through one loop, and polygon cases are
 * converted so that the integer, real and scaled hit tests have to agree on the same points. Y
 * grows downwards while angles count anticlockwise on the screen, so an angle of 90 leads to a
 * smaller Y. Misses and degenerate input are covered too, including which outputs are still
 * written when there is no proper result.
 */
#include "foundation/polygon_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace varnexa {
namespace {

TEST(PolygonGeometryLines, ProjectionAndIntersections) {
  // The last argument acts as the slope of a line through the first point, and the second point is
  // dropped onto that line at a right angle. With slope 1 through the origin, (2, 0) lands on (1,
  // 1).
  EXPECT_EQ(VXProjectPointOnLine({0, 0}, {3, 4}, 0), (TDPoint{3, 0}));
  EXPECT_EQ(VXProjectPointOnLine({0, 0}, {2, 0}, 1), (TDPoint{1, 1}));
  EXPECT_EQ(VXProjectPointOnLine({0, 5}, {4, 0}, 0), (TDPoint{4, 5}));

  struct Case {
    TDPoint p0, p1, q0, q1;
    bool hits;
    TDPoint hit;
  };
  // Ends belong to their segments, so touching counts as a hit, while a crossing that needs either
  // segment extended does not.
  const Case cases[] = {
      {{0, 0}, {10, 0}, {5, -5}, {5, 5}, true, {5, 0}},
      {{0, 0}, {10, 0}, {10, 0}, {10, 5}, true, {10, 0}},  // touching at an end
      {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true, {5, 5}},
      {{0, 0}, {10, 0}, {0, 1}, {10, 1}, false, {}},        // parallel
      {{0, 0}, {10, 0}, {5, 1}, {5, 5}, false, {}},         // would cross beyond Q's end
      {{0, 0}, {4, 0}, {5, -5}, {5, 5}, false, {}},         // would cross beyond P's end
  };
  for (const Case& c : cases) {
    TDPoint hit{-99, -99};
    EXPECT_EQ(VXSegmentIntersection(c.p0, c.p1, c.q0, c.q1, hit), c.hits) << c.q0.X << "," << c.q0.Y;
    if (c.hits) {
      EXPECT_EQ(hit, c.hit);
    }
  }
  EXPECT_TRUE(VXDPointsEqual({1.5, 2}, {1.5, 2}));
  // Equality is exact, so even a difference of 0.0000001 counts.
  EXPECT_FALSE(VXDPointsEqual({1.5, 2}, {1.5, 2.0000001}));
}

TEST(PolygonGeometryLines, SegmentQuadIntersectionSkipsTheSegmentsOwnEnds) {
  const TVXDPointArray quad = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  struct Case {
    TDPoint p0, p1;
    bool hits;
    TDPoint hit;
  };
  // A hit that coincides with an end of the segment is passed over and the search goes on, which
  // lets a line starting on one side find the opposite one. The third segment crosses two sides,
  // at (5, 0) and (5, 10), and the side tested first wins.
  const Case cases[] = {
      {{0, 5}, {20, 5}, true, {10, 5}},   // starts on side 0-3, crosses side 1-2
      {{10, 5}, {-5, 5}, true, {0, 5}},   // starts on side 1-2, crosses side 0-3
      {{5, -5}, {5, 20}, true, {5, 0}},   // side 0-1 comes first
      {{2, 2}, {8, 8}, false, {}},        // inside, crossing nothing
      {{5, 5}, {5, 10}, false, {5, 10}},  // ends on side 3-2: the hit is kept though false
  };
  for (const Case& c : cases) {
    TDPoint hit{-99, -99};
    EXPECT_EQ(VXSegmentQuadIntersection(quad, c.p0, c.p1, hit), c.hits) << c.p0.X << "," << c.p0.Y;
    // A nonzero X in the expected hit marks the row that returns false yet still leaves a point
    // behind. For the plain miss the output is not checked.
    if (c.hits || c.hit.X != 0) {
      EXPECT_EQ(hit, c.hit) << c.p0.X << "," << c.p0.Y;
    }
  }
  TDPoint hit{};
  // The segment would cross the line between the two points at (5, 0), but fewer than four corners
  // are no quad.
  EXPECT_FALSE(VXSegmentQuadIntersection({{0, 0}, {10, 0}}, {5, -5}, {5, 5}, hit));
}

TEST(PolygonGeometryInside, EdgesAndSelfIntersectingPolygons) {
  const std::vector<TPoint> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const std::vector<TPoint> bowtie = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
  // The star's edges join every second tip, so its middle is enclosed twice.
  const std::vector<TPoint> star = {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
  struct Case {
    const std::vector<TPoint>* poly;
    int32_t x, y;
    bool in;
  };
  // Left and top edges belong to the polygon, right and bottom edges do not, so squares laid side
  // by side never both claim a point on their common edge. Crossings are counted as even or odd: a
  // doubly enclosed area is outside, which explains the middle of the star.
  const Case cases[] = {
      {&square, 5, 5, true},    {&square, 0, 5, true},    // left edge inside
      {&square, 10, 5, false},  {&square, 5, 0, true},    // right edge outside, top edge inside
      {&square, 5, 10, false},  {&square, 15, 5, false},  // bottom edge outside
      {&square, 0, 0, true},    {&square, -1, 5, false},
      {&bowtie, 2, 5, true},    {&bowtie, 8, 5, true},    // the two lobes
      {&bowtie, 5, 2, false},   {&bowtie, 5, 8, false},   // between the lobes
      {&star, 50, 10, true},    {&star, 10, 37, true},    // tips
      {&star, 50, 50, false},   {&star, 50, 95, false},   // the doubly covered centre is outside
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VXPointInPolygon(c.x, c.y, *c.poly), c.in) << c.x << "," << c.y;
    std::vector<TDPoint> d;
    for (const TPoint& p : *c.poly) d.push_back({double(p.X), double(p.Y)});
    EXPECT_EQ(VXPointInDPolygon(d, c.x, c.y), c.in) << c.x << "," << c.y;
    // Zero origin, zero offset and scale 1 leave the vertices as they are, so the scaled test must
    // agree with the other two.
    EXPECT_EQ(VXPointInScaledPolygon(c.x, c.y, c.poly->data(), int32_t(c.poly->size()), 0, 0, 0, 0, 1, 1), c.in)
        << c.x << "," << c.y;
  }
  EXPECT_FALSE(VXPointInPolygon(0, 0, {}));
  EXPECT_TRUE(VXPointInDPolygon(std::vector<TDPoint>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0.5, 0.25));
  EXPECT_FALSE(VXPointInDPolygon(std::vector<TDPoint>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1.5, 0.25));
  // Large coordinates: the integer product must not wrap.
  const std::vector<TPoint> big = {{0, 0}, {2000000000, 0}, {2000000000, 2000000000}, {0, 2000000000}};
  EXPECT_TRUE(VXPointInPolygon(1999999999, 1999999999, big));
}

TEST(PolygonGeometryInside, ScaledPolygonMapsVerticesToTheCallersCoordinates) {
  // A bitmap square 10..20 shown at offset (100, 50) and scale 2 with the
  // view's origin at (10, 10): the screen square is 100..120 x 50..70.
  const TPoint poly[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  struct Case {
    int32_t x, y;
    bool in;
  };
  // A vertex maps to offset + (vertex - origin) * scale, so 20 becomes 100 + 10 * 2 = 120. That is
  // the excluded right edge, and 119 is the last column inside. The point (15, 15) would lie
  // inside the unscaled square, but the point is already in screen coordinates.
  const Case cases[] = {{110, 60, true}, {100, 50, true}, {119, 69, true}, {120, 60, false},
                        {15, 15, false}, {99, 60, false}, {110, 70, false}};
  for (const Case& c : cases)
    EXPECT_EQ(VXPointInScaledPolygon(c.x, c.y, poly, 4, 10, 10, 100, 50, 2, 2), c.in) << c.x << "," << c.y;
  // A missing array gives false even with a nonzero count, and so does a count of zero with a
  // valid array.
  EXPECT_FALSE(VXPointInScaledPolygon(110, 60, nullptr, 4, 10, 10, 100, 50, 2, 2));
  EXPECT_FALSE(VXPointInScaledPolygon(110, 60, poly, 0, 10, 10, 100, 50, 2, 2));
}

TEST(PolygonGeometryDirections, PointsAtAngles) {
  struct Case {
    double radius, angle;
    TPoint expected;
  };
  // Y is subtracted because the screen points down, and results are rounded: 10 * cos 45 = 7.07
  // becomes 7, and -90 degrees leads to Y = +10.
  const Case cases[] = {{10, 90, {0, -10}}, {10, 0, {10, 0}}, {10, 180, {-10, 0}}, {10, -90, {0, 10}},
                        {10, 45, {7, -7}},  {10, 135, {-7, -7}}};
  for (const Case& c : cases) EXPECT_EQ(VXPointAtAngle({0, 0}, c.radius, c.angle), c.expected) << c.angle;
  EXPECT_EQ(VXPointOnEllipseAtAngle({10, 10}, 20, 5, 90), (TPoint{10, 5}));
  EXPECT_EQ(VXPointOnEllipseAtAngle({10, 10}, 20, 5, 180), (TPoint{-10, 10}));
  // The real variant keeps fractions: at 30 degrees the sine is one half, so Y is 2 - 2 * 0.5 = 1.
  const TDPoint d = VXDPointOnEllipseAtAngle({1.5, 2}, 4, 2, 30);
  EXPECT_NEAR(d.X, 1.5 + 4 * std::sqrt(3.0) / 2, 1e-12);
  EXPECT_NEAR(d.Y, 2 - 1, 1e-12);
}

TEST(PolygonGeometryDirections, RectPointAtAngle) {
  struct Case {
    double angle;
    TPoint expected;
  };
  // The ray starts at the middle (50, 25) and stops at the first side it meets. At 45 degrees it
  // climbs 25 to the top and moves 25 across, giving (75, 0). At 20 degrees it meets the right
  // side 50 * tan 20 = 18.2 higher, at 6.8, rounded to 7. Angles outside one turn wrap around.
  const Case cases[] = {{0, {100, 25}},  {90, {50, 0}},   {180, {0, 25}},  {-90, {50, 50}}, {270, {50, 50}},
                        {45, {75, 0}},   {-30, {93, 50}}, {20, {100, 7}},  {200, {0, 43}},  {-180, {0, 25}},
                        {720, {100, 25}}};
  for (const Case& c : cases) {
    TPoint p{-1, -1};
    VXEllipseRectPointAtAngle({0, 0, 100, 50}, p, c.angle);
    EXPECT_EQ(p, c.expected) << c.angle;
  }
}

TEST(PolygonGeometryDirections, AngleLineInRect) {
  struct Case {
    TRect r;
    int32_t angle;
    TPoint p1, p2;
  };
  // The line passes through the middle and runs from p1 to p2 in the direction of the angle, so
  // 180 swaps the ends of 0. At 30 degrees it rises 50 * tan 30 = 28.9 on either side, giving 79
  // and 21. In the 200 x 20 case, 100 * tan 40 = 83.9 exceeds the half height 10, so the ends go
  // to top and bottom, 10 / tan 40 = 11.9 from the middle. Rectangles with swapped edges give (-1,
  // -1) for both ends.
  const Case cases[] = {
      {{0, 0, 100, 100}, 0, {0, 50}, {100, 50}},
      {{0, 0, 100, 100}, 180, {100, 50}, {0, 50}},
      {{0, 0, 100, 100}, 90, {50, 100}, {50, 0}},
      {{0, 0, 100, 100}, 45, {0, 100}, {100, 0}},
      {{0, 0, 100, 100}, -45, {0, 0}, {100, 100}},
      {{0, 0, 100, 100}, 30, {0, 79}, {100, 21}},
      {{0, 0, 200, 100}, 60, {71, 100}, {129, 0}},
      {{0, 0, 200, 20}, 40, {88, 20}, {112, 0}},  // flat leaves the rectangle: steep instead
      {{0, 0, 20, 200}, 50, {0, 112}, {20, 88}},  // steep leaves it: flat instead
      {{10, 0, 0, 10}, 30, {-1, -1}, {-1, -1}},
      {{0, 10, 10, 0}, 30, {-1, -1}, {-1, -1}},
  };
  for (const Case& c : cases) {
    TPoint p1{}, p2{};
    VXAngleLineInRect(c.r, c.angle, p1, p2);
    EXPECT_EQ(p1, c.p1) << c.angle << " in " << c.r.Right << "x" << c.r.Bottom;
    EXPECT_EQ(p2, c.p2) << c.angle << " in " << c.r.Right << "x" << c.r.Bottom;
  }
}

TEST(PolygonGeometryDistances, EllipseAndRectangleHitTests) {
  struct RectCase {
    int32_t x, y;
    bool filled;
    int32_t pen;
    double expected;
  };
  // A pen of width 3 reaches 1 beyond the edge on either side, so a point 5 away is only 4 from
  // the stroke. Inside, an unfilled rectangle reports the distance to its nearest edge and a
  // filled one reports 0.
  const RectCase rects[] = {{3, 5, true, 1, 0},   {3, 5, false, 1, 3}, {15, 5, false, 1, 5},
                            {15, 5, true, 1, 5},  {15, 5, false, 3, 4}, {5, -2, false, 1, 2},
                            {11, 11, true, 3, 0}};  // inside the rectangle shifted by (1, 1)
  for (const RectCase& c : rects)
    EXPECT_DOUBLE_EQ(VXDistanceToRectEdges(c.x, c.y, 0, 0, 10, 10, c.filled, c.pen), c.expected)
        << c.x << "," << c.y << " pen " << c.pen;

  struct EllipseCase {
    int32_t x, y, right, bottom;
    bool filled;
    double expected;
  };
  // The outline is a chain of sampled points, so distances can differ slightly from the true
  // curve. In the last case the centre is (100, 50) and the chord lies at 50 - 49 = 1, which is 21
  // from -20; the exact ellipse top at 0 would give 20.
  const EllipseCase ellipses[] = {
      {100, 50, 100, 100, false, 0},   // on sample 0
      {150, 50, 100, 100, false, 50},
      {50, 50, 100, 100, true, 0},     // the centre of a filled ellipse
      {150, 50, 100, 100, true, 51},   // spoke to sample 1 = (49, 0)
      {100, -20, 200, 100, false, 21}, // chord at y = -49 between samples 29 and 30
  };
  for (const EllipseCase& c : ellipses)
    EXPECT_DOUBLE_EQ(VXDistanceToEllipse(c.x, c.y, 0, 0, c.right, c.bottom, c.filled, 1), c.expected)
        << c.x << "," << c.y;
  // A wider pen reaches further out.
  EXPECT_LT(VXDistanceToEllipse(150, 50, 0, 0, 100, 100, false, 9), 50);
}

TEST(PolygonGeometryDistances, TrianglesAndOffsets) {
  EXPECT_NEAR(VXDistanceToLine(TDPoint{0, 0}, TDPoint{10, 0}, TDPoint{5, 5}), 5, 1e-12);
  EXPECT_NEAR(VXDistanceToLine(TDPoint{0, 0}, TDPoint{4, 4}, TDPoint{0, 4}), std::sqrt(8.0), 1e-12);
  // The distance is to the endless line, not to the segment: (20, 0) lies 10 past the end and
  // still gives 0.
  EXPECT_EQ(VXDistanceToLine(TDPoint{0, 0}, TDPoint{10, 0}, TDPoint{20, 0}), 0);  // collinear: never NaN
  EXPECT_EQ(VXDistanceToLine(TDPoint{0.1, 0.2}, TDPoint{0.3, 0.6}, TDPoint{0.7, 1.4}), 0);
  // Two equal points define no line, so the distance to that point is expected: offsets 3 and 4
  // give 5.
  EXPECT_EQ(VXDistanceToLine(TDPoint{1, 1}, TDPoint{1, 1}, TDPoint{4, 5}), 5);
  EXPECT_EQ(VXTriangleSignedArea({0, 0}, {10, 0}, {0, 10}), 50);
  // Swapping two corners reverses the winding and flips the sign.
  EXPECT_EQ(VXTriangleSignedArea({0, 0}, {0, 10}, {10, 0}), -50);

  struct Case {
    TDPoint c;
    double dx, dy;
  };
  // The offset leads from the line to the point. The foot may lie beyond the segment, as for (50,
  // 3), where the result is still (0, 3).
  const Case cases[] = {{{5, 5}, 0, 5}, {{5, -5}, 0, -5}, {{50, 3}, 0, 3}};
  for (const Case& c : cases) {
    double dx = -1, dy = -1;
    VXPerpendicularOffset({0, 0}, {10, 0}, c.c, dx, dy);
    EXPECT_NEAR(dx, c.dx, 1e-12) << c.c.X << "," << c.c.Y;
    EXPECT_NEAR(dy, c.dy, 1e-12) << c.c.X << "," << c.c.Y;
  }
  double dx = -1, dy = -1;
  VXPerpendicularOffset({0, 0}, {0, 10}, {3, 5}, dx, dy);
  EXPECT_NEAR(dx, 3, 1e-12);
  EXPECT_NEAR(dy, 0, 1e-12);
  // Coinciding line points have no direction. The earlier call left dx at 3, so the zero shows
  // that the output is written.
  VXPerpendicularOffset({2, 2}, {2, 2}, {3, 5}, dx, dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
}

TEST(PolygonGeometryCurves, CurvedLineArc) {
  struct Case {
    TDPoint p1, p2;
    double curvature, start, sweep, radius;
  };
  // The sign of the curvature picks the side and the direction of the sweep, and a larger
  // magnitude gives a flatter arc: 0.5 sweeps about 244 degrees, 1 sweeps 180 and 2 sweeps 90. For
  // 0.5 the centre is 50 * 5 / 8 = 31.25 off the chord, and atan(31.25 / 50) = 32.005 degrees is
  // added at both ends of the half circle.
  const Case cases[] = {
      {{0, 0}, {100, 0}, 1, 180, 180, 50},
      {{0, 0}, {100, 0}, -1, 180, -180, 50},
      {{0, 0}, {0, 100}, 1, 90, 180, 50},
      // k = 5/8: the centre lies 31.25 below the chord's middle.
      {{0, 0}, {100, 0}, 0.5, 180 - 32.005383208083494, 180 + 2 * 32.005383208083494,  // beyond a half circle
       std::sqrt(50.0 * 50 + 31.25 * 31.25)},
      // k = -1: the centre lies 50 above the chord's middle; a quarter circle.
      {{0, 0}, {100, 0}, 2, 225, 90, std::sqrt(5000.0)},
      {{0, 0}, {100, 0}, -2, 135, -90, std::sqrt(5000.0)},
  };
  for (const Case& c : cases) {
    double start = -1, sweep = -1, radius = -1;
    VXCurvedLineArc(c.p1, c.p2, start, c.curvature, sweep, radius);
    EXPECT_NEAR(radius, c.radius, 1e-9) << c.curvature;
    EXPECT_NEAR(start, c.start, 1e-6) << c.curvature;
    EXPECT_NEAR(sweep, c.sweep, 1e-6) << c.curvature;
  }
  // Radius 0 reports that there is no arc, and start and sweep keep their old values. Callers have
  // to look at the radius before using the angles.
  double start = 12, sweep = 34, radius = -1;
  VXCurvedLineArc({5, 5}, {5, 5}, start, 1, sweep, radius);
  EXPECT_EQ(radius, 0);
  EXPECT_EQ(start, 12);
  EXPECT_EQ(sweep, 34);
  VXCurvedLineArc({0, 0}, {10, 0}, start, 0, sweep, radius);  // a straight line is no arc
  EXPECT_EQ(radius, 0);
  EXPECT_EQ(start, 12);

  double istart = 0, isweep = 0, iradius = 0;
  // The start angle comes before the curvature and the other two outputs after it, so arguments of
  // the same type are easily swapped.
  VXCurvedLineArcInt({0, 0}, {100, 0}, istart, -1, isweep, iradius);
  EXPECT_EQ(iradius, 50);
  EXPECT_EQ(isweep, -180);
}

TEST(PolygonGeometryRecords, PointsAndRectangles) {
  EXPECT_TRUE(VXPointsEqual({1, 2}, {1, 2}));
  EXPECT_FALSE(VXPointsEqual({1, 2}, {2, 1}));
  EXPECT_TRUE(VXRectsEqual({1, 2, 3, 4}, {1, 2, 3, 4}));
  EXPECT_FALSE(VXRectsEqual({1, 2, 3, 4}, {1, 2, 3, 5}));
  EXPECT_EQ(VXMakeRect(1, 2, 3, 4), (TRect{1, 2, 3, 4}));
  // The second form stores width and height in place of right and bottom: 15 - 10 = 5 and 40 - 20
  // = 20.
  EXPECT_EQ(VXRectToRectangle({10, 20, 15, 40}), (TVXRectangle{10, 20, 5, 20}));
}

}  // namespace
}  // namespace varnexa
