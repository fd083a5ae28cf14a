/*
 * Pins down the numeric results of the fitting, aspect, zoom, angle, interpolation and centring
 * functions, mainly with tables of inputs and expected values. The rows fix the details that are
 * easy to change by accident: which way halves round, where integer division cuts, and what empty,
 * negative, huge or non-finite input gives. Many of the functions write through their arguments,
 * so the loops pass fresh copies of the table values. The perspective tests instead compute their
 * input with projectedRectangle, a small camera model, and check that the known side ratio comes
 * back.
 */
#include "foundation/fitting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace varnexa {
namespace {

// ---- Fitting ------------------------------------------------------------------

TEST(FittingFitRect, Table) {
  // A row gives the source size, the box size and position, the switches, the overflow percentage
  // and the rectangle wanted.
  struct Case {
    const char* what;
    int32_t sw, sh, bw, bh, bx, by;
    bool enlarge, shrink, ch, cv;
    int32_t overflow;
    bool fill;
    TRect expected;
  };
  // First row: 200 x 100 in a 100 x 100 box scales by 0.5 to 100 x 50, and the spare 50 rows are
  // split, so the top is 20 + 25 = 45. Fill takes the larger of the two ratios instead of the
  // smaller. Overflow 50 turns the ratio 0.25 into 0.25 / (1 - 0.5) = 0.5, limited by the ratio
  // that fills the other side. A zero or negative size gives an empty rectangle at the box's
  // corner.
  const Case cases[] = {
      {"wide image shrunk by width", 200, 100, 100, 100, 10, 20, false, true, true, true, 0, false, {10, 45, 110, 95}},
      {"shrink off keeps the size", 200, 100, 100, 100, 10, 20, false, false, true, true, 0, false, {-40, 20, 160, 120}},
      {"fill, enlarge off", 200, 100, 100, 100, 10, 20, false, true, true, true, 0, true, {-40, 20, 160, 120}},
      {"fill, enlarge on", 200, 100, 100, 100, 10, 20, true, true, true, true, 0, true, {-40, 20, 160, 120}},
      {"tall image shrunk by height", 50, 200, 100, 100, 0, 0, false, true, true, false, 0, false, {37, 0, 62, 100}},
      {"small image enlarged", 50, 25, 100, 100, 0, 0, true, true, true, true, 0, false, {0, 25, 100, 75}},
      {"small image kept, centre cut toward zero", 50, 25, 100, 100, 0, 0, false, true, true, true, 0, false,
       {25, 37, 75, 62}},
      {"fill covers the box", 50, 200, 100, 100, 0, 0, true, true, true, true, 0, true, {0, -150, 100, 250}},
      {"no centring starts at the box", 200, 100, 100, 100, 10, 20, false, true, false, false, 0, false,
       {10, 20, 110, 70}},
      {"sizes round halves to even (0.5)", 4, 1, 2, 2, 0, 0, false, true, false, false, 0, false, {0, 0, 2, 0}},
      {"sizes round halves to even (1.5)", 4, 3, 2, 2, 0, 0, false, true, false, false, 0, false, {0, 0, 2, 2}},
      {"overflow 50 lets half the image out", 400, 100, 100, 100, 0, 0, false, true, false, false, 50, false,
       {0, 0, 200, 50}},
      {"overflow 100 grows until the other side fills", 200, 100, 100, 100, 0, 0, false, true, false, false, 100,
       false, {0, 0, 200, 100}},
      {"overflow beyond 100 counts as 100", 200, 100, 100, 100, 0, 0, false, true, false, false, 250, false,
       {0, 0, 200, 100}},
      {"overflow limited by the other side", 400, 100, 100, 100, 0, 0, false, true, false, false, 90, false,
       {0, 0, 400, 100}},
      {"zero source width", 0, 100, 100, 100, 10, 20, true, true, true, true, 0, false, {10, 20, 10, 20}},
      {"zero box height", 200, 100, 100, 0, -40, 20, true, true, true, true, 0, false, {-40, 20, -40, 20}},
      {"negative box width", 200, 100, -100, 100, 10, 20, true, true, true, true, 0, false, {10, 20, 10, 20}},
      {"negative source height", 200, -100, 100, 100, 10, 20, true, true, true, true, 0, false, {10, 20, 10, 20}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VXFitRectInArea(c.sw, c.sh, c.bw, c.bh, c.bx, c.by, c.enlarge, c.shrink, c.ch, c.cv, c.overflow, c.fill),
              c.expected)
        << c.what;
    // The form taking a rectangle must agree with the one taking position and size.
    EXPECT_EQ(VXFitRectInRect(c.sw, c.sh, Bounds(c.bx, c.by, c.bw, c.bh), c.enlarge, c.shrink, c.ch, c.cv,
                              c.overflow, c.fill),
              c.expected)
        << c.what;
    // The box goes in and the fitted rectangle comes out through the same four variables, so each
    // case needs its own copies.
    int32_t x = c.bx, y = c.by, w = c.bw, h = c.bh;
    VXFitRectInAreaXYWH(c.sw, c.sh, x, y, w, h, c.enlarge, c.shrink, c.ch, c.cv, c.overflow, c.fill);
    EXPECT_EQ(Bounds(x, y, w, h), c.expected) << c.what;
  }
}

TEST(FittingFitRect, HugeSizesSaturate) {
  const int32_t big = std::numeric_limits<int32_t>::max();
  // Overflow 100 with a tiny source scales by 1000: far beyond 32 bits.
  const TRect r = VXFitRectInArea(big / 2, 1, 10, big, big - 5, 0, false, true, false, false, 100, false);
  // The left edge is kept, and the right edge stops at the largest 32-bit value instead of
  // wrapping to a negative one.
  EXPECT_EQ(r.Left, big - 5);
  EXPECT_EQ(r.Right, big);
  // Only the order of the edges is checked here, not an exact height.
  EXPECT_GE(r.Bottom, r.Top);
}

TEST(FittingFittedSize, Table) {
  struct Case {
    int32_t sw, sh, bw, bh;
    bool enlarge, fill;
    TSize expected;
  };
  // Without fill the smaller ratio decides, with fill the larger: 400 x 100 in 100 x 50 has ratios
  // 0.25 and 0.5, so fill gives 200 x 50. The last row needs a scale of 2147483647 to come through
  // exactly, which single precision cannot hold.
  const Case cases[] = {
      {200, 100, 100, 100, false, false, {100, 50}},  // shrunk
      {100, 200, 100, 100, false, false, {50, 100}},
      {50, 25, 100, 100, false, false, {50, 25}},    // smaller image kept
      {50, 25, 100, 100, true, false, {100, 50}},    // enlarged
      {200, 100, 100, 100, false, true, {200, 100}},  // fill: the height already covers the box
      {400, 100, 100, 50, false, true, {200, 50}},   // fill shrinks by the other side
      {0, 100, 100, 100, true, false, {0, 0}},
      {100, 100, 0, 100, true, false, {0, 0}},
      {100, 100, 100, -5, true, false, {0, 0}},
      {1, 1, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), true, false,
       {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VXFittedSize(c.sw, c.sh, c.bw, c.bh, c.enlarge, c.fill), c.expected)
        << c.sw << "x" << c.sh << " in " << c.bw << "x" << c.bh << " enlarge " << c.enlarge << " fill " << c.fill;
}

// ---- Aspect ---------------------------------------------------------------------

TEST(FittingFitSize, GrowsOrShrinksToTheBoxAndKeepsSidesOfOne) {
  struct Case {
    int32_t w, h, maxW, maxH, outW, outH;
  };
  // The first row has ratios 5.95 and 21.05; the smaller one gives 40 * 5.95 = 238. Only the first
  // element has to name Case, as the list's type is deduced from it.
  for (const Case c : {Case{100, 40, 595, 842, 595, 238},  // enlarged to the page width
                       {1190, 1684, 595, 842, 595, 842},   // halved
                       {1, 1000, 100, 100, 1, 100},        // width raised from 0 to 1
                       {0, 50, 100, 100, -7, -7}}) {       // no size: outputs untouched
    // The value -7 is no possible size, so it shows whether the call left the outputs alone.
    int32_t w = -7, h = -7;
    VXFitSize(c.w, c.h, c.maxW, c.maxH, w, h);
    EXPECT_EQ(w, c.outW) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.outH) << c.w << "x" << c.h;
  }
}

// Full and cut sizes of a clipped fit: contained at 0, the limiting side
// spanning the box from (100 - clip) percent of it, covering at 100, never
// past the box on the other side; halves round to even.
TEST(FittingFitSizeClipped, Table) {
  struct Case {
    int32_t w, h, boxW, boxH, clip;
    int32_t outW, outH, fullW, fullH;
  };
  // With clip 20 the full width is 100 / 0.8 = 125 and the full height 62.5, rounded to 62; the
  // cut size is then 100 x 62. A clip of 150 acts like 100, and a zero side in the source or the
  // box sets all four outputs to 0.
  const Case cases[] = {
      {400, 200, 100, 100, 0, 100, 50, 100, 50},    {40, 30, 100, 100, 0, 100, 75, 100, 75},
      {400, 200, 100, 100, 100, 100, 100, 200, 100}, {400, 200, 100, 100, 50, 100, 100, 200, 100},
      {400, 200, 100, 100, 20, 100, 62, 125, 62},    {200, 400, 100, 100, 20, 62, 100, 62, 125},
      {400, 200, 100, 100, 150, 100, 100, 200, 100}, {0, 200, 100, 100, 0, 0, 0, 0, 0},
      {400, 200, 0, 100, 0, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    // Starting from -1 proves that the zeros expected for empty input are really written.
    int32_t outW = -1, outH = -1, fullW = -1, fullH = -1;
    VXFitSizeClipped(c.w, c.h, c.boxW, c.boxH, outW, outH, c.clip, fullW, fullH);
    // Comparing the four numbers as one vector makes a failure print them together.
    EXPECT_EQ((std::vector<int32_t>{outW, outH, fullW, fullH}), (std::vector<int32_t>{c.outW, c.outH, c.fullW, c.fullH}))
        << c.w << "x" << c.h << " in " << c.boxW << "x" << c.boxH << " clip " << c.clip;
  }
}

TEST(FittingAspectCropRect, Table) {
  struct Case {
    const char* what;
    TRect source;
    int32_t maxW, maxH, tw, th;
    bool inside;
    TRect expected;
  };
  // Inside cuts the source down to the target ratio, outside grows it, both about the centre. For
  // 5 x 2 to a square, inside takes 2 x 2 with left 3 / 2 = 1, and outside takes 5 x 5 with top -3
  // / 2 = -1. The limits apply to the source, so an outside result may pass them, as the top of
  // -150 shows. A rectangle beyond a limit is moved before it is cut: 300 to 400 under a limit of
  // 350 becomes 250 to 350.
  const Case cases[] = {
      {"inside: wide to square", {0, 0, 400, 100}, 400, 100, 1, 1, true, {150, 0, 250, 100}},
      {"outside: wide to square grows around the centre", {0, 0, 400, 100}, 400, 100, 1, 1, false,
       {0, -150, 400, 250}},
      {"inside: tall to square", {0, 0, 100, 400}, 100, 400, 1, 1, true, {0, 150, 100, 250}},
      {"outside: tall to square", {0, 0, 100, 400}, 100, 400, 1, 1, false, {-150, 0, 250, 400}},
      {"inside: square to 2:1", {0, 0, 100, 100}, 100, 100, 2, 1, true, {0, 25, 100, 75}},
      {"inside: halving cuts toward zero", {0, 0, 5, 2}, 5, 2, 1, 1, true, {1, 0, 3, 2}},
      {"outside: halving cuts toward zero", {0, 0, 5, 2}, 5, 10, 1, 1, false, {0, -1, 5, 4}},
      {"inside: pushed back within the limits", {300, 0, 400, 100}, 350, 100, 2, 1, true, {250, 25, 350, 75}},
      {"negative origin and oversize are limited first", {-10, -10, 500, 90}, 400, 100, 4, 1, true,
       {0, 0, 400, 100}},
      {"inside: width limited, then cropped in height", {0, 0, 100, 100}, 50, 100, 1, 1, true, {0, 25, 50, 75}},
      {"zero target width returns the limited source", {-5, 3, 50, 60}, 40, 100, 0, 1, true, {0, 3, 40, 60}},
      {"negative target height likewise", {2, 3, 50, 60}, 400, 100, 1, -1, false, {2, 3, 50, 60}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VXAspectCropRect(c.source, c.maxW, c.maxH, c.tw, c.th, c.inside), c.expected) << c.what;
}

// Corners of a W x H rectangle centred at depth Z, turned about the y and x
// axes, seen by a pinhole camera of focal length f with principal point
// (cx, cy); in order top-left, top-right, bottom-right, bottom-left.
std::vector<double> projectedRectangle(double W, double H, double turnY, double turnX, double Z, double f, double cx,
                                       double cy) {
  // The corners lie around the origin, so the turns below pivot about the rectangle's centre.
  const double corners[4][2] = {{-W / 2, -H / 2}, {W / 2, -H / 2}, {W / 2, H / 2}, {-W / 2, H / 2}};
  std::vector<double> out;
  for (const auto& c : corners) {
    const double x = c[0] * std::cos(turnY);
    const double z = c[0] * std::sin(turnY);
    const double y2 = c[1] * std::cos(turnX) - z * std::sin(turnX);
    // The depth is added after both turns. It has to be larger than the turned corners reach
    // towards the camera, or z2 would drop to zero or below and the division would fail.
    const double z2 = c[1] * std::sin(turnX) + z * std::cos(turnX) + Z;
    out.push_back(f * x / z2 + cx);
    out.push_back(f * y2 / z2 + cy);
  }
  return out;
}

TEST(FittingPerspectiveCoefficients, RecoversTheRatioOfARectangleInPerspective) {
  struct Case {
    double ratio, turnY, turnX;
  };
  // Both turns are non-zero in each row, so neither pair of opposite sides stays parallel in the
  // image. That keeps these cases apart from the parallel ones tested below.
  for (const Case c : {Case{2, 0.5, 0.3}, {2, 0.2, -0.3}, {0.5, -0.4, 0.25}, {1.5, 0.35, 0.45}}) {
    // The height is 1, so the width is the ratio itself. The focal length of 500 shapes the
    // corners but is not passed to the function under test, which gets only the corners and the
    // principal point.
    const std::vector<double> p = projectedRectangle(c.ratio, 1, c.turnY, c.turnX, 10, 500, 320, 240);
    EXPECT_NEAR(VXPerspectiveCoefficients(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 320, 240), c.ratio, 1e-9)
        << c.ratio << " " << c.turnY << " " << c.turnX;
  }
}

TEST(FittingPerspectiveCoefficients, ParallelSidesGiveTheSideRatio) {
  // Axis-aligned: third to fourth corner over first to fourth.
  EXPECT_DOUBLE_EQ(VXPerspectiveCoefficients(10, 20, 110, 20, 110, 70, 10, 70, 50, 50), 2.0);
  // Here the sides are 30 and 120, so the ratio is below one: 30 / 120 = 0.25.
  EXPECT_DOUBLE_EQ(VXPerspectiveCoefficients(0, 0, 30, 0, 30, 120, 0, 120, 15, 60), 0.25);
}

TEST(FittingPerspectiveCoefficients, DegenerateQuadrilateralsGiveAFinitePositiveRatio) {
  struct Case {
    const char* what;
    double q[8];
    double expected;  // 0: any finite positive value
  };
  const Case cases[] = {
      {"all corners coincide", {5, 5, 5, 5, 5, 5, 5, 5}, 1},
      {"first and fourth corners coincide", {0, 0, 10, 0, 10, 10, 0, 0}, 0},
      {"third and fourth corners coincide", {0, 0, 10, 0, 0, 10, 0, 10}, 0},
      {"three corners on a line", {0, 0, 10, 0, 20, 0, 0, 10}, 0},
      {"all on a line", {0, 0, 10, 0, 20, 0, 30, 0}, 0},
      {"corner at the principal point", {50, 50, 60, 50, 60, 60, 50, 60}, 0},
  };
  for (const Case& c : cases) {
    // The principal point is (50, 50), which the last row uses as its first corner.
    const double r = VXPerspectiveCoefficients(c.q[0], c.q[1], c.q[2], c.q[3], c.q[4], c.q[5], c.q[6], c.q[7], 50, 50);
    EXPECT_TRUE(std::isfinite(r) && r > 0) << c.what << ": " << r;
    // Zero marks rows where the exact ratio is left open; the check above still applies to them.
    if (c.expected != 0) {
      EXPECT_EQ(r, c.expected) << c.what;
    }
  }
}

// ---- Zoom -------------------------------------------------------------------------

TEST(FittingNextZoom, Table) {
  struct Case {
    bool in;
    double current, snap, expected;
  };
  // The result is the next step strictly beyond the current zoom, so 32.9 goes in to 33 but 33
  // goes on to 50. From 500 upwards the steps are 250 apart, and zooming out stops at 1. A snap
  // value between the current zoom and that step wins, as 120 does on the way from 100 to 150. One
  // equal to the current zoom, negative, or as close as 100.5 to 100 is passed over.
  const Case cases[] = {
      {true, 100, 0, 150},   {true, 150, 0, 200},   {true, 499, 0, 500},  {true, 500, 0, 750},
      {true, 0.5, 0, 1},     {true, 33, 0, 50},     {true, 32.9, 0, 33},  {true, 260.7, 0, 300},
      {true, 1000, 0, 1250}, {true, -20, 0, 1},     {false, 150, 0, 100}, {false, 200, 0, 150},
      {false, 250, 0, 200},  {false, 501, 0, 500},  {false, 1, 0, 1},     {false, 0.5, 0, 1},
      {false, 201, 0, 200},  {false, 500, 0, 400},  {false, 750, 0, 500}, {false, 33.5, 0, 33},
      // Snapping to the fit zoom on the way.
      {true, 100, 120, 120}, {true, 100, 150, 150}, {true, 100, -5, 150}, {true, 100, 100.5, 150},
      {false, 150, 120, 120}, {false, 600, 510, 510}, {true, 120, 120, 150},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VXNextZoom(c.in, c.current, c.snap), c.expected)
        << (c.in ? "in from " : "out from ") << c.current << " snap " << c.snap;
}

TEST(FittingNextZoom, AbsurdZoomsStayDefined) {
  // Input that is not a finite number falls back to 100 in either direction.
  EXPECT_EQ(VXNextZoom(true, std::nan(""), 0), 100);
  EXPECT_EQ(VXNextZoom(false, std::numeric_limits<double>::infinity(), 0), 100);
  // At this size adding 250 no longer changes a double, so the test asks only for a finite result
  // above 500.
  const double far = VXNextZoom(true, 1e300, 0);
  EXPECT_TRUE(std::isfinite(far) && far > 500);
  EXPECT_TRUE(std::isfinite(VXNextZoom(false, 1e300, 0)));
}

// ---- Angles -----------------------------------------------------------------------

TEST(FittingAngles, Normalize180) {
  struct Case {
    double angle, expected;
  };
  // Both ends of the range are kept with the sign of the input: 540 gives 180 and -540 gives -180.
  // For 1e6 the nearest multiple is 2778 * 360 = 1000080, which leaves -80.
  for (const Case c : {Case{180, 180}, {-180, -180}, {540, 180}, {181, -179}, {-181, 179}, {0, 0}, {359.5, -0.5},
                       {360, 0}, {-360, 0}, {-540, -180}, {900.25, 180.25 - 360}, {1e6, 1e6 - 2778 * 360.0},
                       {1e300, std::fmod(1e300, 360.0) - 360 * (std::fmod(1e300, 360.0) > 180)}}) {
    double a = c.angle;
    VXNormalizeAngle180(a);
    EXPECT_EQ(a, c.expected) << c.angle;
    // A comparison treats -0 and 0 as equal, so the sign needs its own check; -360 is a row where
    // a plain remainder would be -0.
    EXPECT_FALSE(std::signbit(a) && a == 0) << c.angle << " gives -0";
  }
  // NaN and infinity have no remainder, and the agreed result is 0.
  for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    double a = bad;
    VXNormalizeAngle180(a);
    EXPECT_EQ(a, 0);
  }
}

TEST(FittingAngles, Normalize360) {
  struct Case {
    double angle, expected;
  };
  // The row -1e-20 guards the upper end: adding 360 to it rounds to exactly 360, which is outside
  // the range, so 0 is expected.
  for (const Case c : {Case{0, 0}, {360, 0}, {359.5, 359.5}, {-0.5, 359.5}, {-360, 0}, {720.25, 0.25}, {-1e-20, 0},
                       {-725, 355}}) {
    double a = c.angle;
    VXNormalizeAngle360(a);
    EXPECT_EQ(a, c.expected) << c.angle;
    EXPECT_TRUE(a >= 0 && a < 360 && !std::signbit(a)) << c.angle;
  }
  double bad = -std::numeric_limits<double>::infinity();
  VXNormalizeAngle360(bad);
  EXPECT_EQ(bad, 0);
}

TEST(FittingAngles, IntegerNormalizations) {
  struct Case {
    int32_t angle, to360, to180;
  };
  // The smallest integer leaves a remainder of -128, hence 232 in one range and -128 in the other;
  // the largest leaves 127. Neither may overflow on the way.
  for (const Case c : {Case{0, 0, 0}, {180, 180, 180}, {-180, 180, -180}, {181, 181, -179}, {540, 180, 180},
                       {-540, 180, -180}, {360, 0, 0}, {-1, 359, -1}, {-361, 359, -1},
                       {std::numeric_limits<int32_t>::min(), 232, -128},
                       {std::numeric_limits<int32_t>::max(), 127, 127}}) {
    int32_t a = c.angle;
    VXNormalizeAngle360Int(a);
    EXPECT_EQ(a, c.to360) << c.angle;
    // The first call overwrote a, so the second starts again from the table value.
    a = c.angle;
    VXNormalizeAngle180Int(a);
    EXPECT_EQ(a, c.to180) << c.angle;
  }
}

TEST(FittingAngles, NegateAndWrap) {
  struct Case {
    double angle, negated, wrapped;
  };
  // Negating also takes off whole turns: 370 becomes -10. Wrapping keeps the sign, so -370 becomes
  // -10, and -360 comes back unchanged while 720 gives 0.
  for (const Case c : {Case{-180, 180, -180}, {180, -180, 180}, {90, -90, 90}, {370, -10, 10}, {-30, 30, -30},
                       {-360, 0, -360}, {720, 0, 0}, {-370, 10, -10}, {0, 0, 0}}) {
    EXPECT_EQ(VXNegateAngle(c.angle), c.negated) << c.angle;
    EXPECT_EQ(VXWrapAngleTurns(c.angle), c.wrapped) << c.angle;
  }
  EXPECT_EQ(VXNegateAngle(std::nan("")), 0);
  EXPECT_EQ(VXWrapAngleTurns(std::numeric_limits<double>::infinity()), 0);
}

// ---- Others -----------------------------------------------------------------------

TEST(FittingBilinearInterpolate, Table) {
  struct Case {
    double x, y;
    int32_t a, b, c, d, expected;
  };
  // The fraction of x blends the first value into the second and the third into the fourth; the
  // fraction of y blends those two results. In the first row -0.25 becomes 0.75, giving 75. A NaN
  // counts as fraction 0, so that row averages only 10 and 30. Four equal values at the integer
  // limit must come back unchanged.
  for (const Case c : {Case{-0.25, 0.5, 0, 100, 0, 100, 75},  // negative fraction + 1
                       {0, 0, 10, 20, 30, 40, 10},
                       {3.5, 7.5, 0, 100, 100, 200, 100},     // only fractions count
                       {0.5, 0.999, 0, 0, 0, 9, 4},           // 4.4955 cut toward zero
                       {0.5, 0.5, -10, -10, -10, -11, -10},   // -10.25 cut toward zero
                       {std::nan(""), 0.5, 10, 90, 30, 70, 20},
                       {0.5, 0.5, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                        std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                        std::numeric_limits<int32_t>::max()}})
    EXPECT_EQ(VXBilinearInterpolate(c.x, c.y, c.a, c.b, c.c, c.d), c.expected) << c.x << ", " << c.y;
}

TEST(FittingCenterRectOn, Table) {
  struct Case {
    TRect r1, r2, expected;  // inclusive corners
  };
  // Inclusive corners make 0 to 9 ten wide and 100 to 104 five wide, so the offset is (10 - 5) div
  // 2 = 2 and the result runs from 2 to 6. The second rectangle keeps its size and only its
  // position changes, even when it is larger than the first.
  for (const Case c : {Case{{0, 0, 9, 9}, {100, 100, 104, 104}, {2, 2, 6, 6}},
                       {{0, 0, 9, 9}, {0, 0, 12, 12}, {-1, -1, 11, 11}},  // -3 div 2 = -1
                       {{10, 20, 19, 20}, {0, 0, 3, 0}, {13, 20, 16, 20}},
                       {{0, 0, 9, 9}, {0, 0, 9, 9}, {0, 0, 9, 9}}}) {
    // The second rectangle is moved in place, so the call works on a copy.
    TRect r = c.r2;
    VXCenterRectOn(c.r1.Left, c.r1.Top, c.r1.Right, c.r1.Bottom, r.Left, r.Top, r.Right, r.Bottom);
    EXPECT_EQ(r, c.expected);
  }
}

}  // namespace
}  // namespace varnexa
