/*
 * Checks the rotation, sizing, fitting and mask routines against small hand-worked inputs. Most
 * tests run a table of cases through a single loop and name the failing case in the message. Many
 * output variables start with values that no expected result uses, so a routine that forgets to
 * write them is caught. Point angles turn anticlockwise on a screen whose Y grows downwards, while
 * bit masks turn clockwise, so expectations cannot be carried from one group to the other. The
 * mask tests build their input from text rows and turn the result back into text for comparison.
 */
#include "foundation/point_rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace varnexa {
namespace {

// Negative extremes are written as -kMax, which always fits in int32_t, whereas negating the
// type's minimum would overflow.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// ---- Rotation -----------------------------------------------------------------

TEST(PointRotationPoints, IntegerPointsTruncateOrRound) {
  // The same input has two expected results because the single-point routine cuts fractions off
  // while the array routine rounds to the nearest integer.
  struct Case {
    TPoint p;
    double angle;
    TPoint centre, truncated, rounded;
  };
  // With Y pointing down, a turn maps an offset (x, y) to (x cos + y sin, y cos - x sin). In the
  // case about (5, 5) the offset is again (10, 5), giving -3.536 down. Truncation applies to that
  // offset before the centre is added: 5 + (-3) = 2, whereas truncating the sum 1.464 would give
  // 1.
  const Case cases[] = {
      {{10, 0}, 90, {0, 0}, {0, -10}, {0, -10}},  // anticlockwise on the screen
      {{10, 0}, -90, {0, 0}, {0, 10}, {0, 10}},
      {{10, 0}, 180, {0, 0}, {-10, 0}, {-10, 0}},
      {{10, 0}, 270, {0, 0}, {0, 10}, {0, 10}},
      {{10, 5}, 45, {0, 0}, {10, -3}, {11, -4}},  // 10.607, -3.536
      {{15, 10}, 45, {5, 5}, {15, 2}, {16, 1}},   // the same about another centre
      {{7, 7}, 0, {3, 2}, {7, 7}, {7, 7}},
  };
  for (const Case& c : cases) {
    TPoint p = c.p;
    VXRotatePoint(p.X, p.Y, c.angle, c.centre.X, c.centre.Y);
    EXPECT_EQ(p, c.truncated) << c.angle;
    // An array of one element sends the same point through the rounding routine.
    TPoint q[1] = {c.p};
    VXRotatePoints(q, 1, c.angle, c.centre.X, c.centre.Y);
    EXPECT_EQ(q[0], c.rounded) << c.angle;
  }
}

TEST(PointRotationPoints, CountLimitsTheRotatedPoints) {
  std::vector<TPoint> pts = {{10, 0}, {10, 0}, {10, 0}};
  // The third point equals the others at the start, so its unchanged value shows that the count
  // ended the loop.
  VXRotatePoints(pts, 2, 90, 0, 0);
  EXPECT_EQ(pts, (std::vector<TPoint>{{0, -10}, {0, -10}, {10, 0}}));
  // A count beyond the array stops at its end.
  std::vector<TPoint> two = {{10, 0}, {0, 10}};
  VXRotatePoints(two, 1000, 180, 0, 0);
  EXPECT_EQ(two, (std::vector<TPoint>{{-10, 0}, {0, -10}}));
  // A negative count rotates nothing, so the result of the previous call is still expected.
  VXRotatePoints(two, -1, 180, 0, 0);
  EXPECT_EQ(two, (std::vector<TPoint>{{-10, 0}, {0, -10}}));
  // Far from the centre the results saturate instead of wrapping.
  TPoint far[1] = {{-kMax, 0}};
  // The offset from the centre is -2 * kMax, already outside int32_t, and the exact result would
  // be 3 * kMax. The arithmetic therefore needs a wider type, with clamping on the way back.
  VXRotatePoints(far, 1, 180, kMax, 0);
  EXPECT_EQ(far[0], (TPoint{kMax, 0}));
  int32_t x = -kMax, y = 0;
  VXRotatePoint(x, y, 180, kMax, 0);
  EXPECT_EQ(x, kMax);
}

// The tolerance is needed because the cosine of 90 degrees computed in floating point is a tiny
// nonzero number, so rotated coordinates miss whole values by a few last digits.
void expectNear(const TDPoint& actual, const TDPoint& expected, const char* what) {
  EXPECT_NEAR(actual.X, expected.X, 1e-9) << what;
  EXPECT_NEAR(actual.Y, expected.Y, 1e-9) << what;
}

TEST(PointRotationPoints, RealPoints) {
  double x = 10, y = 0;
  VXRotateDPoint(x, y, 90, 0, 0);
  expectNear({x, y}, {0, -10}, "one point");
  x = 3.5, y = 2;
  // The offset (2, 1) turns into (1, -2), and adding the centre (1.5, 1) gives (2.5, -1).
  VXRotateDPoint(x, y, 90, 1.5, 1);
  expectNear({x, y}, {2.5, -1}, "about a centre");

  std::vector<TDPoint> pts = {{1, 0}, {0, 1}};
  // This array routine takes no count and turns the whole array.
  VXRotateDPoints(pts, 30, 0, 0);
  expectNear(pts[0], {std::sqrt(3.0) / 2, -0.5}, "30 degrees, x axis");
  expectNear(pts[1], {0.5, std::sqrt(3.0) / 2}, "30 degrees, y axis");

  std::vector<TDPoint> square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  // The centroid is (1, 1). Corner 0 has the offset (-1, -1), which turns into (-1, 1) and lands
  // on (0, 2).
  VXRotateDPointsAroundCentroid(square, 90);
  expectNear(square[0], {0, 2}, "square corner 0");
  expectNear(square[1], {0, 0}, "square corner 1");
  expectNear(square[2], {2, 0}, "square corner 2");
  expectNear(square[3], {2, 2}, "square corner 3");

  std::vector<TDPoint> offCentre = {{10, 10}, {16, 10}, {10, 13}};  // centroid (12, 11)
  VXRotateDPointsAroundCentroid(offCentre, 180);
  // A half turn mirrors a point through the centre: 2 * 12 - 10 = 14 and 2 * 11 - 10 = 12. The
  // middle of the bounding box, (13, 11.5), would give (16, 13) instead, so this case tells the
  // two centres apart.
  expectNear(offCentre[0], {14, 12}, "triangle about its centroid");
}

TEST(PointRotationPoints, SegmentAroundItsMiddle) {
  TDPoint q1, q2;
  // The angle stands between the two outputs in the argument list. The middle is (5, 0), so the
  // first end has the offset (-5, 0), which turns into (0, 5).
  VXRotateSegmentAroundMiddle({0, 0}, {10, 0}, q1, 90, q2);
  expectNear(q1, {5, 5}, "q1");
  expectNear(q2, {5, -5}, "q2");
  // The outputs may be the inputs themselves.
  TDPoint p1{0, 0}, p2{10, 0};
  // The outputs are crossed on purpose: the first result goes into p2 and the second into p1.
  // Storing the first result must not disturb the input still needed for the second.
  VXRotateSegmentAroundMiddle(p1, p2, p2, 90, p1);
  expectNear(p2, {5, 5}, "aliased q1");
  expectNear(p1, {5, -5}, "aliased q2");
}

TEST(PointRotationPoints, PolygonCentroid) {
  struct Case {
    const char* what;
    std::vector<TDPoint> pts;
    TDPoint expected;
  };
  // The L splits into a 4 x 1 bar and a 1 x 3 bar, 7 units of area in total. The X moments are 4 *
  // 2 + 3 * 0.5 = 9.5, hence 9.5 / 7; averaging the six vertices would give 10 / 6. Shapes without
  // area would divide by zero and are expected to yield (0, 0).
  const Case cases[] = {
      {"square", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {1, 1}},
      {"square, other winding", {{0, 2}, {2, 2}, {2, 0}, {0, 0}}, {1, 1}},
      {"triangle", {{0, 0}, {3, 0}, {0, 3}}, {1, 1}},
      {"L shape weighs by area", {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}}, {9.5 / 7, 9.5 / 7}},
      {"collinear points", {{0, 0}, {1, 1}, {2, 2}}, {0, 0}},
      {"one point", {{5, 5}}, {0, 0}},
      {"no point", {}, {0, 0}},
  };
  for (const Case& c : cases) {
    // The start value differs from (0, 0), so the cases without area also prove that the output is
    // written.
    TDPoint centre{-1, -1};
    VXPolygonCentroid(c.pts, centre);
    expectNear(centre, c.expected, c.what);
  }
}

// ---- Sizes of rotated rectangles ------------------------------------------------

TEST(PointRotationSizes, RotatedSize) {
  struct Case {
    int32_t x1, y1, x2;
    double angle;
    int32_t y2;
    TSize expected;
  };
  // Results are truncated: a 100 x 50 box at 30 degrees is 100 cos + 50 sin = 111.6 wide and
  // expected as 111. In the last case the side lengths of 2 * kMax already exceed int32_t, and the
  // size saturates. Naming Case in the first element lets the loop deduce the list's type, to
  // which the bare braces contribute nothing.
  for (const Case c : {Case{100, 50, 0, 0, 0, {100, 50}}, {100, 50, 0, 90, 0, {50, 100}},
                       {0, 0, 100, 90, 50, {50, 100}},  // corners in either order
                       {100, 50, 0, 45, 0, {106, 106}}, {110, 70, 10, 30, 20, {111, 93}},
                       {kMax, kMax, -kMax, 45, -kMax, {kMax, kMax}}})
    EXPECT_EQ(VXRotatedSize(c.x1, c.y1, c.x2, c.angle, c.y2), c.expected) << c.angle;
}

TEST(PointRotationSizes, RotatedDRectBounds) {
  TVXDRect b;
  // Corner (10, 0) goes to (0, -10) and corner (0, 20) to (20, 0), which sets the bounds. Top is
  // negative because the box turns about the origin and not about its own middle.
  VXRotatedDRectBounds({0, 0, 10, 20}, {0, 0}, b, 90);
  EXPECT_NEAR(b.Left, 0, 1e-9);
  EXPECT_NEAR(b.Top, -10, 1e-9);
  EXPECT_NEAR(b.Right, 20, 1e-9);
  EXPECT_NEAR(b.Bottom, 0, 1e-9);
  // The corners of this square lie sqrt(2) from the centre, and at 45 degrees they point straight
  // along the axes.
  VXRotatedDRectBounds({-1, -1, 1, 1}, {0, 0}, b, 45);
  EXPECT_NEAR(b.Left, -std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(b.Right, std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(b.Top, -std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(b.Bottom, std::sqrt(2.0), 1e-9);
}

TEST(PointRotationSizes, RotatedBoundsSize) {
  struct Case {
    int32_t w, h;
    TDPoint centre;
    double angle;
    int32_t nw, nh;
  };
  const double nan = std::nan("");
  // Sizes count pixels, so the span between the outer pixel centres is one less than the side and
  // 1 is added back at the end. For 100 x 50 at 90 degrees the width is 99 * 0 + 49 * 1 + 1 = 50.
  // A single pixel has span 0 and stays 1 x 1 at 30 degrees. Empty sizes and non-finite arguments
  // give 0 x 0, and huge ones saturate.
  const Case cases[] = {
      {100, 50, {49.5, 24.5}, 90, 50, 100},
      {100, 50, {0, 0}, 90, 50, 100},  // the centre moves the box, not its size
      {100, 50, {49.5, 24.5}, 0, 100, 50},
      {100, 50, {49.5, 24.5}, 180, 100, 50},
      {100, 100, {49.5, 49.5}, 45, 141, 141},  // 99 * sqrt(2) + 1 = 141.007
      {1, 1, {0, 0}, 30, 1, 1},
      {0, 50, {0, 0}, 30, 0, 0},
      {100, -1, {0, 0}, 30, 0, 0},
      {100, 50, {0, 0}, nan, 0, 0},
      {100, 50, {std::numeric_limits<double>::infinity(), 0}, 30, 0, 0},
      {kMax, kMax, {0, 0}, 45, kMax, kMax},
  };
  for (const Case& c : cases) {
    int32_t nw = -7, nh = -7;
    VXRotatedBoundsSize(c.w, c.h, c.centre, c.angle, nw, nh);
    EXPECT_EQ(nw, c.nw) << c.w << "x" << c.h << " by " << c.angle;
    EXPECT_EQ(nh, c.nh) << c.w << "x" << c.h << " by " << c.angle;
  }
}

TEST(PointRotationSizes, RotatedDSize) {
  // The same pixel-counting rule holds here, but the fraction is kept: a 10 x 10 square at 45
  // degrees gives 9 * sqrt(2) + 1, about 13.73.
  TDPoint s = VXRotatedDSize(100, 50, 90);
  EXPECT_NEAR(s.X, 50, 1e-9);
  EXPECT_NEAR(s.Y, 100, 1e-9);
  s = VXRotatedDSize(10, 10, 45);
  EXPECT_NEAR(s.X, 9 * std::sqrt(2.0) + 1, 1e-9);
  EXPECT_NEAR(s.Y, 9 * std::sqrt(2.0) + 1, 1e-9);
  // A zero side makes the whole size zero, without the extra 1 being added.
  EXPECT_EQ(VXRotatedDSize(0, 10, 45), (TDPoint{0, 0}));
}

TEST(PointRotationSizes, RotatedAspectRatio) {
  struct Case {
    double aspect, angle, expected;
  };
  // An angle of 179.6 gives exactly 2, although the bounds at that angle would give about 1.98, so
  // angles this close to a half turn count as one. A negative aspect keeps its sign.
  for (const Case c : {Case{2, 90, 0.5}, {2, 270, 0.5}, {2, 180, 2}, {2, 0, 2}, {2, 179.6, 2}, {2, -360, 2},
                       {0, 45, 0}, {2, 45, 1}, {-1, 45, -1},
                       {2, -90, 0.5},   // through the bounds: 1000 / 2000
                       {1, 30, 1}}) {  // a square's bounds stay square
    EXPECT_NEAR(VXRotatedAspectRatio(c.aspect, c.angle), c.expected, 1e-12) << c.aspect << " by " << c.angle;
  }
  // 2000 x 1000 turned by 30 degrees: bounds 1999 cos + 999 sin + 1 = 2231.7
  // by 1999 sin + 999 cos + 1 = 1865.7, each rounded.
  EXPECT_EQ(VXRotatedAspectRatio(2, 30), 2232.0 / 1866.0);
  EXPECT_TRUE(std::isnan(VXRotatedAspectRatio(std::nan(""), 30))) << "NaN passes through";
  // Ratios this extreme may leave one side with next to no length, and the quotient must still be
  // finite and, for the thin shape, above zero.
  const double thin = VXRotatedAspectRatio(1e-9, 45);
  EXPECT_TRUE(std::isfinite(thin) && thin > 0);
  EXPECT_TRUE(std::isfinite(VXRotatedAspectRatio(1e12, 45)));
}

// ---- Bounds and fitting of point arrays -------------------------------------------

TEST(PointRotationBounds, IntegerBounds) {
  // Starting at 1 shows that the zeros expected for an empty range are really written.
  int32_t a = 1, b = 1, c = 1, d = 1;
  VXPointsBounds(std::vector<TPoint>{{5, 5}}, 0, a, b, c, d);
  EXPECT_EQ((TRect{a, b, c, d}), (TRect{0, 0, 0, 0}));
  VXPointsBounds({}, 3, a, b, c, d);
  EXPECT_EQ((TRect{a, b, c, d}), (TRect{0, 0, 0, 0})) << "a count beyond an empty array";

  // The break marker separates parts of a polyline and is no position, so it must not stretch the
  // bounds.
  const std::vector<TPoint> withBreak = {{5, 5}, {kPolylineBreak, kPolylineBreak}, {9, 1}};
  VXPointsBounds(withBreak, 3, a, b, c, d);
  EXPECT_EQ((TRect{a, b, c, d}), (TRect{5, 1, 9, 5})) << "the break is no maximum";
  VXPointsBounds(withBreak, 2, a, b, c, d);
  EXPECT_EQ((TRect{a, b, c, d}), (TRect{5, 5, 5, 5})) << "only the first count points";
  VXPointsBounds(withBreak, 100, a, b, c, d);
  EXPECT_EQ((TRect{a, b, c, d}), (TRect{5, 1, 9, 5})) << "count cut to the array";
  // The marker is tested per coordinate: the second point's Y is skipped while its X of -4 still
  // becomes the left edge. One above the marker is an ordinary value and sets the right edge.
  VXPointsBounds(std::vector<TPoint>{{kPolylineBreak + 1, 3}, {-4, kPolylineBreak}}, 2, a, b, c, d);
  EXPECT_EQ((TRect{a, b, c, d}), (TRect{-4, 3, kPolylineBreak + 1, 3}));
  // With nothing but a break the edges come out inverted, left greater than right, which differs
  // from the zeros of an empty range.
  VXPointsBounds(std::vector<TPoint>{{kPolylineBreak, kPolylineBreak}}, 1, a, b, c, d);
  EXPECT_EQ((TRect{a, b, c, d}), (TRect{kPolylineBreak, kPolylineBreak, -2147483647, -2147483647}));
}

TEST(PointRotationBounds, RealBounds) {
  double a = 1, b = 1, c = 1, d = 1;
  VXDPointsBounds(std::vector<TDPoint>{}, 1, a, b, c, d);
  EXPECT_EQ(a + b + c + d, 0);
  VXDPointsBounds(std::vector<TDPoint>{{5.5, 5}, {1048575.0, 1048575.0}, {9, 0.25}}, 3, a, b, c, d);
  // Bounds are picked from the input and not computed, so they can be compared without tolerance.
  EXPECT_EQ(a, 5.5);
  EXPECT_EQ(b, 0.25);
  EXPECT_EQ(c, 9);
  EXPECT_EQ(d, 5);
}

TEST(PointRotationBounds, FitIntegerPoints) {
  struct Case {
    const char* what;
    std::vector<TPoint> pts;
    TRect rect;
    bool keep;
    std::vector<TPoint> expected;
  };
  // Keeping the aspect takes the smaller scale: 10 x 20 in 100 x 100 allows 10 across and 5 down,
  // so 5 is used and the width becomes 50. The spare 50 is split, giving 25 to 75. The vertical
  // line uses 1 across and 10 down, hence scale 1 and 45 to 55. In the halves case 0.5 goes to 0
  // and 1.5 to 2.
  const Case cases[] = {
      {"keep aspect, centred across", {{0, 0}, {10, 20}}, {0, 0, 100, 100}, true, {{25, 0}, {75, 100}}},
      {"keep aspect, centred down", {{0, 0}, {20, 10}}, {0, 0, 100, 100}, true, {{0, 25}, {100, 75}}},
      {"stretched", {{0, 0}, {10, 20}}, {10, 10, 30, 50}, false, {{10, 10}, {30, 50}}},
      {"moved only", {{3, 4}, {5, 8}}, {0, 0, 2, 4}, false, {{0, 0}, {2, 4}}},
      {"vertical line: scale 1 across", {{5, 0}, {5, 10}}, {0, 0, 100, 100}, false, {{0, 0}, {0, 100}}},
      {"vertical line, keep aspect", {{5, 0}, {5, 10}}, {0, 0, 100, 100}, true, {{0, 45}, {0, 55}}},
      {"halves round to even", {{0, 0}, {1, 1}, {3, 3}, {4, 4}}, {0, 0, 2, 2}, false,
       {{0, 0}, {0, 0}, {2, 2}, {2, 2}}},
      {"breaks stay", {{0, 0}, {kPolylineBreak, kPolylineBreak}, {10, 20}}, {0, 0, 20, 40}, false,
       {{0, 0}, {kPolylineBreak, kPolylineBreak}, {20, 40}}},
      {"only breaks: nothing moves", {{kPolylineBreak, kPolylineBreak}}, {0, 0, 20, 40}, true,
       {{kPolylineBreak, kPolylineBreak}}},
  };
  for (const Case& c : cases) {
    std::vector<TPoint> pts = c.pts;
    VXFitPointsToRect(pts, static_cast<int32_t>(pts.size()), c.rect.Left, c.rect.Top, c.rect.Right, c.rect.Bottom,
                      c.keep);
    EXPECT_EQ(pts, c.expected) << c.what;
  }
  std::vector<TPoint> pts = {{0, 0}, {10, 20}, {40, 40}};
  // The third point neither moves nor counts towards the bounds; including it would make them 40 x
  // 40 and change the scale.
  VXFitPointsToRect(pts, 2, 0, 0, 100, 100, true);
  EXPECT_EQ(pts, (std::vector<TPoint>{{25, 0}, {75, 100}, {40, 40}})) << "only the first count points";
  VXFitPointsToRect(pts, 0, 0, 0, 1, 1, true);
  EXPECT_EQ(pts[0], (TPoint{25, 0})) << "count 0 does nothing";
}

TEST(PointRotationBounds, FitRealPoints) {
  std::vector<TDPoint> pts = {{0, 0}, {10, 20}};
  VXFitDPointsToRect(pts, 2, 0, 0, 100, 100, true);
  expectNear(pts[0], {25, 0}, "keep aspect 0");
  expectNear(pts[1], {75, 100}, "keep aspect 1");

  // The scale is the smaller of 1/3 and 1/2, so the height becomes 2/3 and half of the remaining
  // 1/3 is 1/6.
  pts = {{0, 0}, {3, 0}, {3, 2}};
  VXFitDPointsToRect(pts, 3, 0, 0, 1, 1, true);
  expectNear(pts[0], {0, 1.0 / 6}, "unrounded 0");
  expectNear(pts[1], {1, 1.0 / 6}, "unrounded 1");
  expectNear(pts[2], {1, 5.0 / 6}, "unrounded 2");

  // Coordinates are judged one by one here too: the first point keeps its marker in Y, while its X
  // of 2 is the left bound and maps to 0.
  pts = {{2, 1048575.0}, {4, 3}, {6, 5}};
  VXFitDPointsToRect(pts, 3, 0, 0, 1, 1, false);
  expectNear(pts[0], {0, 1048575.0}, "break kept");
  expectNear(pts[2], {1, 1}, "scaled");
}

// ---- One-bit masks ------------------------------------------------------------------

// Mask rows as strings of '0' and '1', packed most significant bit first with
// rows padded to Alignment bits.
std::vector<uint8_t> packMask(const std::vector<const char*>& rows, int32_t alignment) {
  // The first row sets the width, so the list must not be empty and no later row may be shorter.
  const size_t width = std::strlen(rows.at(0));
  // Rounds the width up to whole alignment units and converts to bytes: 5 pixels take 1 byte at
  // alignment 8 and 4 bytes at 32.
  const size_t rowLen = (width + alignment - 1) / alignment * alignment / 8;
  // Zeroed bytes keep the padding bits clear, which lets tests compare whole buffers.
  std::vector<uint8_t> bytes(rows.size() * rowLen, 0);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < width; ++x)
      if (rows[y][x] == '1') bytes[y * rowLen + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  return bytes;
}

// Reverses packMask but leaves the padding out. The checked access throws when the buffer is too
// short, so a wrong size cannot pass as a picture.
std::vector<std::string> unpackMask(const std::vector<uint8_t>& bytes, int32_t width, int32_t height,
                                    int32_t alignment) {
  const size_t rowLen = (static_cast<size_t>(width) + alignment - 1) / alignment * alignment / 8;
  std::vector<std::string> rows;
  for (int32_t y = 0; y < height; ++y) {
    std::string row;
    for (int32_t x = 0; x < width; ++x) row += (bytes.at(y * rowLen + x / 8) & (0x80 >> (x % 8))) ? '1' : '0';
    rows.push_back(row);
  }
  return rows;
}

TEST(PointRotationBitMask, QuarterAndHalfTurns) {
  // The pattern has no rotational symmetry, so a turn in the wrong direction cannot match by
  // accident.
  const std::vector<const char*> src = {"11000", "10000", "00001", "00011", "00111"};
  struct Case {
    double angle;
    std::vector<std::string> expected;
  };
  // For 90 degrees the first result row is the source's first column read from the bottom up: 0,
  // 0, 0, 1, 1.
  const Case cases[] = {
      // Clockwise on the screen, unlike the point routines.
      {90, {"00011", "00001", "10000", "11000", "11100"}},
      {180, {"11100", "11000", "10000", "00001", "00011"}},
      {-90, {"00111", "00011", "00001", "10000", "11000"}},
      {360, {"11000", "10000", "00001", "00011", "00111"}},
  };
  for (const int32_t alignment : {8, 32}) {
    const std::vector<uint8_t> bytes = packMask(src, alignment);
    for (const Case& c : cases) {
      TVXArrayOfByte dest;
      int32_t nw = 0, nh = 0;
      // Pixel (2, 2) is the exact middle of a 5 x 5 mask, so quarter turns map pixels onto pixels
      // and nothing falls outside. A failure ends the test here because the checks below depend on
      // dest.
      ASSERT_TRUE(VXRotateBitMask(bytes, 5, 5, alignment, {2, 2}, c.angle, 0, true, dest, nw, nh));
      EXPECT_EQ(nw, 5);
      EXPECT_EQ(nh, 5);
      EXPECT_EQ(dest.size(), bytes.size());
      EXPECT_EQ(unpackMask(dest, 5, 5, alignment), c.expected) << c.angle << " alignment " << alignment;
    }
  }
}

TEST(PointRotationBitMask, AngleZeroCopiesAndBackgroundFillsTheUncovered) {
  const std::vector<uint8_t> bytes = packMask({"1010", "0101"}, 8);
  std::vector<uint8_t> withSlack = bytes;
  withSlack.push_back(0xAB);  // bytes beyond the mask are not part of it
  // Old contents of a different length must be replaced, not extended.
  TVXArrayOfByte dest = {1, 2, 3, 4, 5};
  int32_t nw = 0, nh = 0;
  ASSERT_TRUE(VXRotateBitMask(withSlack, 4, 2, 8, {1.5, 0.5}, 0, 1, false, dest, nw, nh));
  EXPECT_EQ(dest, bytes);
  EXPECT_EQ(nw, 4);
  EXPECT_EQ(nh, 2);

  // Turned by 45 degrees an all-clear square leaves its corners uncovered.
  const std::vector<uint8_t> clear = packMask({"0000", "0000", "0000", "0000"}, 8);
  // Corner pixel (0, 0) lies 2.12 from the centre. Turned back, it falls on an axis at 1.5 - 2.12
  // = -0.62, outside the source, and takes the background bit 1. Pixel (1, 1) is 0.71 away and
  // stays covered.
  ASSERT_TRUE(VXRotateBitMask(clear, 4, 4, 8, {1.5, 1.5}, 45, 1, true, dest, nw, nh));
  std::vector<std::string> rows = unpackMask(dest, 4, 4, 8);
  EXPECT_EQ(rows[0][0], '1');
  EXPECT_EQ(rows[3][3], '1');
  EXPECT_EQ(rows[1][1], '0');
  EXPECT_EQ(rows[2][2], '0');
  ASSERT_TRUE(VXRotateBitMask(clear, 4, 4, 8, {1.5, 1.5}, 45, 0, true, dest, nw, nh));
  EXPECT_EQ(dest, clear) << "background 0";
}

TEST(PointRotationBitMask, WithoutKeepSizeTheBoundsAreTaken) {
  // 4 x 2 turned a quarter about its middle: 2 x 4, mapped about the same
  // centre, so only the part turned into non-negative coordinates arrives.
  const std::vector<uint8_t> bytes = packMask({"1111", "1111"}, 32);
  TVXArrayOfByte dest;
  int32_t nw = 0, nh = 0;
  ASSERT_TRUE(VXRotateBitMask(bytes, 4, 2, 32, {1.5, 0.5}, 90, 0, false, dest, nw, nh));
  EXPECT_EQ(nw, 2);
  EXPECT_EQ(nh, 4);
  EXPECT_EQ(dest.size(), 4u * 4u) << "rows padded to 32 bits";
  // A clockwise quarter turn sends source column x to row x - 1 and source row y to column 2 - y.
  // The image would fill columns 1 to 2 and rows -1 to 2, of which column 1 in rows 0 to 2 fits
  // the result.
  EXPECT_EQ(unpackMask(dest, 2, 4, 32), (std::vector<std::string>{"01", "01", "01", "00"}));
}

TEST(PointRotationBitMask, BadArgumentsGiveFalseAndNothing) {
  const std::vector<uint8_t> bytes = packMask({"1010", "0101"}, 8);
  struct Case {
    const char* what;
    size_t size;
    int32_t w, h, alignment;
    TDPoint centre;
    double angle;
  };
  const double nan = std::nan("");
  // At alignment 8 the mask needs one byte per row, so two bytes cover 4 x 2 but not three rows.
  // The length is also checked at angle 0, where the rows would merely be copied.
  const Case cases[] = {
      {"source shorter than the rows", 1, 4, 2, 8, {0, 0}, 90},
      {"source shorter, angle 0", 1, 4, 2, 8, {0, 0}, 0},
      {"alignment not a multiple of 8", 2, 4, 2, 12, {0, 0}, 90},
      {"alignment 0", 2, 4, 2, 0, {0, 0}, 90},
      {"negative width", 2, -4, 2, 8, {0, 0}, 90},
      {"negative height", 2, 4, -2, 8, {0, 0}, 90},
      {"angle not a number", 2, 4, 2, 8, {0, 0}, nan},
      {"centre not a number", 2, 4, 2, 8, {nan, 0}, 90},
      {"taller than the source", 2, 4, 3, 8, {0, 0}, 90},
  };
  for (const Case& c : cases) {
    // Filled outputs show that a failing call clears them and leaves no stale data behind.
    TVXArrayOfByte dest = {9, 9};
    int32_t nw = 7, nh = 7;
    EXPECT_FALSE(VXRotateBitMask(std::span(bytes).first(c.size), c.w, c.h, c.alignment, c.centre, c.angle, 0, true,
                                 dest, nw, nh))
        << c.what;
    EXPECT_TRUE(dest.empty()) << c.what;
    EXPECT_EQ(nw, 0) << c.what;
    EXPECT_EQ(nh, 0) << c.what;
  }
  TVXArrayOfByte dest;
  int32_t nw = 7, nh = 7;
  EXPECT_TRUE(VXRotateBitMask({}, 0, 0, 8, {0, 0}, 30, 0, false, dest, nw, nh)) << "an empty mask is a mask";
  EXPECT_TRUE(dest.empty());
  EXPECT_EQ(nw + nh, 0);
}

}  // namespace
}  // namespace varnexa
