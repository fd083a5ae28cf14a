// The shape catalogue: every shape's outline inside its box, the point counts
// the arc quality gives, the orientation of variants and angles, the custom
// parameters, the failures, and the path primitives' geometry.

#include "bitmap/shape_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bitmap/shape_outlines_p.h"
#include "foundation/definitions.h"
#include "foundation/vxsettings.h"
#include "tests/support/restorer.h"

namespace varnexa {
namespace {

struct Outline {
  std::vector<TPoint> pts;
  TRect bounds{};
};

Outline outlineOf(TVXShape shape, int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle = 0,
                  int32_t modifier = 0, bool keep = false, double aspect = 1.0) {
  std::vector<TPoint> buf(kVXMaxShapePoints);
  int32_t count = 0;
  VXGetShapePoints(buf, count, shape, x, y, w, h, angle, keep, modifier, aspect);
  Outline o;
  o.pts.assign(buf.begin(), buf.begin() + count);
  o.bounds = TRect{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const TPoint& p : o.pts) {
    o.bounds.Left = std::min(o.bounds.Left, p.X);
    o.bounds.Top = std::min(o.bounds.Top, p.Y);
    o.bounds.Right = std::max(o.bounds.Right, p.X);
    o.bounds.Bottom = std::max(o.bounds.Bottom, p.Y);
  }
  return o;
}

int32_t countOf(TVXShape shape, int32_t modifier = 0) { return int32_t(outlineOf(shape, 0, 0, 1000, 1000, 0, modifier).pts.size()); }

// Twice the signed area (shoelace); 0 for a degenerate outline.
double doubleArea(const std::vector<TPoint>& pts) {
  double a = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const TPoint& p = pts[i];
    const TPoint& q = pts[(i + 1) % pts.size()];
    a += double(p.X) * q.Y - double(q.X) * p.Y;
  }
  return a;
}

class ShapeCatalogue : public ::testing::Test {
protected:
  void SetUp() override { keep.keep(VXGetGlobalSettings()->LayerCurveQuality); }
  void setQuality(int32_t q) { VXGetGlobalSettings()->LayerCurveQuality = q; }
  testing::Restorer keep;
};

// Every shape, in boxes of several proportions and at several angles, is a
// closed polygon of at least three points with an area, inside its box; at
// quarter turns it reaches all four sides.
TEST_F(ShapeCatalogue, EveryShapeFillsItsBoxWithAnOutline) {
  struct Box {
    int32_t x, y, w, h;
  };
  const Box boxes[] = {{0, 0, 100, 100}, {20, 10, 301, 101}, {-5, 7, 61, 240}};
  for (int s = 0; s < 100; ++s) {
    const auto shape = TVXShape(s);
    for (const Box& b : boxes) {
      for (const int32_t angle : {0, 90, 180, 270, 30}) {
        const std::string what = VXShapeName(shape) + " in " + std::to_string(b.w) + "x" + std::to_string(b.h) +
                                 " at " + std::to_string(angle);
        Outline o;
        ASSERT_NO_THROW(o = outlineOf(shape, b.x, b.y, b.w, b.h, angle)) << what;
        ASSERT_GE(o.pts.size(), 3u) << what;
        ASSERT_LE(o.pts.size(), size_t(kVXMaxShapePoints)) << what;
        // The frames run round their outer and inner edge in opposite
        // directions: their signed area nets to nothing.
        if (shape < vxsFrame || shape > vxsCircularFrame) {
          EXPECT_NE(doubleArea(o.pts), 0.0) << what;
        }
        EXPECT_GE(o.bounds.Left, b.x) << what;
        EXPECT_GE(o.bounds.Top, b.y) << what;
        EXPECT_LE(o.bounds.Right, b.x + b.w - 1) << what;
        EXPECT_LE(o.bounds.Bottom, b.y + b.h - 1) << what;
        // The lightning bolts narrow a wide box to a centred square.
        const bool bolt = shape == vxsLightningLeft || shape == vxsLightningRight;
        const int32_t side = bolt ? std::min(b.w, b.h) : b.w;
        const int32_t left = bolt ? b.x + (b.w - side) / 2 : b.x;
        if (angle % 90 == 0) {
          EXPECT_EQ(o.bounds.Left, left) << what;
          EXPECT_EQ(o.bounds.Top, b.y) << what;
          EXPECT_EQ(o.bounds.Right, left + side - 1) << what;
          EXPECT_EQ(o.bounds.Bottom, b.y + b.h - 1) << what;
        }
      }
    }
  }
}

TEST_F(ShapeCatalogue, PointCountsFollowTheCurveQuality) {
  struct Case {
    int32_t quality;
    TVXShape shape;
    int32_t modifier;
    int32_t count;
  };
  const Case cases[] = {
      {4, vxsHeart, 0, 92},           {4, vxsCloud, 0, 361},       {4, vxsThoughtBubbleLeft, 0, 676},
      {4, vxsPower, 0, 220},          {4, vxsMusic, 0, 146},       {4, vxsPinLeft, 0, 92},
      {4, vxsEllipse, 0, 91},         {4, vxsHalfEllipse, 0, 47},  {4, vxsEllipseSegment, 0, 13},
      {4, vxsCustomRadiance, 20, 961}, {1, vxsThoughtBubbleLeft, 0, 991}, {1, vxsCloud, 0, 993},
      // Sides and points: 3 or fewer become 10, more than 50 become 50.
      {4, vxsCustomShape, 3, 10},     {4, vxsCustomShape, 60, 50}, {4, vxsCustomStar, 0, 20},
      {4, vxsCustomExplosion, 2, 25}, {4, vxsPentagon, 0, 5},      {4, vxsOctagon, 0, 8},
      // Teeth: 7 is raised to 8, 1 and 40 become 12 (teeth, gap arcs, sides).
      {4, vxsCustomCog, 7, 8 * 2 + 8 * 5 + 8},  {4, vxsCustomCog, 1, 12 * 2 + 12 * 3 + 12},
      {4, vxsCustomCog, 40, 12 * 2 + 12 * 3 + 12},
  };
  for (const Case& c : cases) {
    setQuality(c.quality);
    EXPECT_EQ(countOf(c.shape, c.modifier), c.count) << VXShapeName(c.shape) << " quality " << c.quality;
  }
}

TEST_F(ShapeCatalogue, VariantsAndQuarterTurnsAreOneOrientation) {
  const auto same = [](const Outline& a, const Outline& b) { return a.pts == b.pts; };
  EXPECT_TRUE(same(outlineOf(vxsArrowUp, 3, 4, 120, 80, 90), outlineOf(vxsArrowRight, 3, 4, 120, 80, 0)));
  for (const int32_t angle : {360, 450, -90})
    EXPECT_TRUE(same(outlineOf(vxsStar5, 0, 0, 90, 70, angle), outlineOf(vxsStar5, 0, 0, 90, 70, 0))) << angle;

  // Mirrored variants: every point reflected in the box's middle.
  const Outline nw = outlineOf(vxsArrowNW, 0, 0, 101, 101);
  const Outline ne = outlineOf(vxsArrowNE, 0, 0, 101, 101);
  ASSERT_EQ(nw.pts.size(), ne.pts.size());
  for (size_t i = 0; i < nw.pts.size(); ++i) {
    EXPECT_EQ(ne.pts[i].X, 100 - nw.pts[i].X) << i;
    EXPECT_EQ(ne.pts[i].Y, nw.pts[i].Y) << i;
  }
  // The up arrow's tip is at the top middle; turned right it points right.
  const Outline up = outlineOf(vxsArrowUp, 0, 0, 101, 101);
  EXPECT_NEAR(up.pts[3].X, 50, 1);
  EXPECT_EQ(up.pts[3].Y, 0);
  const Outline right = outlineOf(vxsArrowRight, 0, 0, 101, 101);
  EXPECT_EQ(right.pts[3].X, 100);
  EXPECT_NEAR(right.pts[3].Y, 50, 1);
}

// Whether (x, y) lies inside the outline, by the alternate rule.
bool inside(const std::vector<TPoint>& pts, double x, double y) {
  bool in = false;
  for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
    const TPoint& a = pts[i];
    const TPoint& c = pts[j];
    if ((a.Y > y) != (c.Y > y) && x < double(c.X - a.X) * (y - a.Y) / double(c.Y - a.Y) + a.X) in = !in;
  }
  return in;
}

// The straight arrows have a shaft of even width down to their base, in
// every direction.
TEST_F(ShapeCatalogue, ArrowShaftsAreStraight) {
  struct Case {
    TVXShape shape;
    double x, y;  // near the base, inside the shaft's far edge
  };
  for (const Case& c : {Case{vxsArrowUp, 60.5, 95.5}, Case{vxsArrowDown, 60.5, 4.5}, Case{vxsArrowLeft, 95.5, 60.5},
                        Case{vxsArrowRight, 4.5, 60.5}, Case{vxsFatArrowUp, 80.5, 95.5},
                        Case{vxsFatArrowDown, 80.5, 4.5}, Case{vxsFatArrowLeft, 95.5, 80.5},
                        Case{vxsFatArrowRight, 4.5, 80.5}}) {
    const Outline o = outlineOf(c.shape, 0, 0, 101, 101);
    EXPECT_TRUE(inside(o.pts, c.x, c.y)) << VXShapeName(c.shape);
  }
}

// The double arrows are mirror images of themselves: both heads span the
// whole width (or height), on both sides of the shaft.
TEST_F(ShapeCatalogue, DoubleArrowsAreSymmetric) {
  for (TVXShape shape : {vxsArrowUpDown, vxsArrowLeftRight}) {
    SCOPED_TRACE(VXShapeName(shape));
    const Outline o = outlineOf(shape, 0, 0, 101, 101);
    const bool upDown = shape == vxsArrowUpDown;
    for (double along : {27.5, 73.5})
      for (double across : {10.5, 90.5}) {
        const double x = upDown ? across : along, y = upDown ? along : across;
        EXPECT_TRUE(inside(o.pts, x, y)) << x << "," << y;
      }
    // Beside the shaft, between the heads, lies outside on both sides.
    for (double across : {10.5, 90.5})
      EXPECT_FALSE(inside(o.pts, upDown ? across : 50.5, upDown ? 50.5 : across));
  }
}

// Drawn with the alternate rule a frame is hollow: the middle lies outside,
// a point between the edges inside.
TEST_F(ShapeCatalogue, FramesEncloseOnlyTheirRim) {
  for (const TVXShape s : {vxsFrame, vxsNarrowFrame, vxsFatFrame, vxsCircularFrame}) {
    const Outline o = outlineOf(s, 0, 0, 401, 401);
    EXPECT_FALSE(inside(o.pts, 200.5, 200.5)) << VXShapeName(s);
    EXPECT_TRUE(inside(o.pts, 5.5, 200.5)) << VXShapeName(s);
  }
}

TEST_F(ShapeCatalogue, OddAnglesTurnAndRefitKeepingTheRatioWhenAsked) {
  // A square turned by 45 degrees and stretched back: a diamond on the box's
  // side middles.
  const Outline d = outlineOf(vxsRectangle, 0, 0, 101, 101, 45);
  std::vector<std::pair<int32_t, int32_t>> corners;
  for (const TPoint& p : d.pts) corners.push_back({p.X, p.Y});
  std::sort(corners.begin(), corners.end());
  EXPECT_EQ(corners, (std::vector<std::pair<int32_t, int32_t>>{{0, 50}, {50, 0}, {50, 100}, {100, 50}}));
  // Kept ratio: the turned square stays square, centred in the wide box.
  const Outline k = outlineOf(vxsRectangle, 0, 0, 201, 101, 45, 0, true);
  EXPECT_EQ(k.bounds.Right - k.bounds.Left, k.bounds.Bottom - k.bounds.Top);
  EXPECT_EQ(k.bounds.Left + k.bounds.Right, 200);
}

TEST_F(ShapeCatalogue, NamePlateNotchesAreMeasuredInTheShorterSide) {
  // In a wide box the side notches are 0.12 of the height wide; in a square
  // box 0.12 of the side.
  for (const auto& [w, h] : {std::pair{301, 101}, std::pair{101, 101}}) {
    const Outline o = outlineOf(vxsNamePlate, 0, 0, w, h);
    // Points 16..19 are the left notch: x 0 and 0.12 units of the short side.
    const int32_t notch = o.pts[17].X - o.pts[16].X;
    EXPECT_NEAR(notch, 0.12 * (h - 1), 1.0) << w << "x" << h;
    EXPECT_NEAR(o.pts[7].X, (w - 1) - 0.12 * (h - 1), 1.0) << "right notch, " << w << "x" << h;
  }
}

TEST_F(ShapeCatalogue, FailuresRaiseAndLeaveTheOutputAlone) {
  std::vector<TPoint> buf(kVXMaxShapePoints, TPoint{7, 7});
  int32_t count = 42;
  const auto message = [&](TVXShape shape, int32_t modifier, size_t room = kVXMaxShapePoints) -> std::string {
    std::vector<TPoint> small(buf.begin(), buf.begin() + std::ptrdiff_t(room));
    try {
      VXGetShapePoints(small, count, shape, 0, 0, 100, 100, 0, false, modifier, 1.0);
    } catch (const EVXException& e) {
      EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](const TPoint& p) { return p == TPoint{7, 7}; }));
      return e.what();
    }
    return "no failure";
  };
  EXPECT_EQ(message(TVXShape(100), 0), "Unexpected Shape");
  EXPECT_EQ(message(vxsCustomRadiance, 24), "Too many points to generate shape array (1153)");
  EXPECT_EQ(message(vxsCustomFlower, 30), "Too many points to generate shape array (1441)");
  // A segment swept back beyond a full turn has no arc.
  EXPECT_EQ(message(vxsEllipseSegment, -400), "Unexpected SweepAngle");
  // A buffer too small for the outline is refused, not overrun.
  EXPECT_EQ(message(vxsHeart, 0, 50), "Too many points to generate shape array (92)");
  EXPECT_EQ(count, 42);
  VXGetGlobalSettings()->LayerCurveQuality = 1;
  EXPECT_EQ(message(vxsCrown, 0), "Too many points to generate shape array (1981)");
}

TEST_F(ShapeCatalogue, DegenerateBoxesGiveBoundedOutlines) {
  for (const auto& [w, h] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{5, 0}, std::pair{2147483647, 3},
                             std::pair{-20, 10}}) {
    for (const TVXShape s : {vxsHeart, vxsCog, vxsNamePlate, vxsRoundRect, vxsLightningLeft}) {
      Outline o;
      ASSERT_NO_THROW(o = outlineOf(s, 10, 10, w, h, 0)) << w << "x" << h;
      EXPECT_FALSE(o.pts.empty());
    }
  }
}

TEST(ShapeNames, NamesAndRadialCounts) {
  EXPECT_EQ(VXShapeName(vxsEllipse), "Ellipse");
  EXPECT_EQ(VXShapeName(vxsSpeechBubbleRightOutLong), "Wide Right Speech Bubble Out");
  EXPECT_EQ(VXShapeName(vxsTag2Down), "Shopping Tag Down");
  EXPECT_EQ(VXShapeName(TVXShape(100)), "");
  const std::pair<int32_t, int32_t> counts[] = {{-5, 12}, {1, 12}, {2, 3}, {3, 3}, {7, 8}, {11, 12},
                                                {13, 15}, {25, 30}, {30, 30}, {31, 12}};
  for (const auto& [in, out] : counts) EXPECT_EQ(VXNormaliseRadialCount(in), out) << in;
}

// The path primitives: arcs continue from the last point on their ellipse,
// curves end at their target, and every arc point lies on its circle.
TEST(ShapePrimitives, ArcsAndCurvesJoinUp) {
  detail::ShapeOutline b(4);
  b.init(1 + 10 + 8);
  b.point(1, 0.5);
  b.arc(10, 0, 180, 1, 1);  // anticlockwise over the top to the left side
  const TDPoint top = b.pts[5];
  EXPECT_NEAR(top.X, 0.5, 1e-9);
  EXPECT_NEAR(top.Y, 0, 1e-9);
  EXPECT_NEAR(b.pts[10].X, 0, 1e-9);
  EXPECT_NEAR(b.pts[10].Y, 0.5, 1e-9);
  b.curve(1, 0.5, -1, 8);
  EXPECT_NEAR(b.pts[18].X, 1, 1e-9);
  EXPECT_NEAR(b.pts[18].Y, 0.5, 1e-9);
  for (int i = 11; i <= 18; ++i) EXPECT_NEAR(std::hypot(b.pts[size_t(i)].X - 0.5, b.pts[size_t(i)].Y - 0.5), 0.5, 1e-9);
  EXPECT_NO_THROW(b.checkCount(false));
  b.point(0, 0);
  EXPECT_THROW(b.checkCount(false), EVXException);
  EXPECT_THROW(b.arc(1, 0, 0, 1, 1), EVXException);
  EXPECT_THROW(b.arc(1, 0, 361, 1, 1), EVXException);
  EXPECT_THROW(b.init(1001), EVXException);
}

TEST(ShapeRatios, NaturalRatiosAndFittedBoxes) {
  EXPECT_EQ(VXShapeAspectRatio(vxsFemale), 0.45);
  EXPECT_EQ(VXShapeAspectRatio(vxsHeart), 1);
  EXPECT_EQ(VXShapeAspectRatio(vxsRectangle), 0);
  EXPECT_DOUBLE_EQ(VXShapeAspectRatio(vxsCrown), 5.0 / 3.0);

  struct Case {
    TVXShape shape;
    int32_t angle, mode;
    TRect expected;  // X, Y, W, H
  };
  const Case cases[] = {
      {vxsFemale, 0, 2, {27, 0, 45, 100}},
      {vxsRectangle, 0, 2, {0, 0, 100, 60}},
      {vxsRectangle, 0, 1, {20, 0, 60, 60}},
      {vxsFemale, 0, 0, {0, 0, 100, 100}},
      // Turned a quarter, the tall figure lies on its side.
      {vxsTag2Left, 90, 2, {25, 0, 50, 100}},
  };
  for (const Case& c : cases) {
    int32_t x = 0, y = 0, w = 100, h = c.shape == vxsRectangle ? 60 : 100;
    VXAdjustShapeRect(x, y, w, h, c.angle, c.mode, c.shape);
    EXPECT_EQ((TRect{x, y, w, h}), c.expected) << VXShapeName(c.shape) << " mode " << c.mode;
  }
}

}  // namespace
}  // namespace varnexa
