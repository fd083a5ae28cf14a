// The layer drawing routines: where outlines land in their box, what the end
// shapes record, the geometry of angles, the measures in units, and the
// pixels they leave on a bitmap.

#include "layers/layer_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

#include "bitmap/canvas.h"
#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "tests/support/platform_bitmaps.h"

namespace varnexa {
namespace {

using testing::rgb;
using testing::whiteBitmap;

TDPointArrayRec outline(std::vector<TDPoint> pts) {
  TDPointArrayRec r;
  r.Fill(std::span<const TDPoint>(pts));
  return r;
}

const TDPointArrayRec kSquare = outline({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
const TDPointArrayRec kCorner = outline({{0, 0}, {1000, 0}, {0, 1000}});

// The polygon routine's geometry alone (the measuring purpose draws nothing).
std::vector<TDPoint> mapOutline(const TDPointArrayRec& pts, int32_t x, int32_t y, int32_t w, int32_t h, int32_t angle,
                                double a, TColor border = clNone, int32_t borderWidth = 0, double scale = 1) {
  auto bmp = whiteBitmap(4, 4);
  TVXCanvas canvas(bmp->Canvas(), false, true);
  TDPointArrayRec drawn;
  VXDrawLayerPolygon(canvas, x, y, w, h, scale, scale, pts, true, drawn, border, borderWidth, 1, clNone, clNone,
                     grdNone, 1, false, angle, a, kLayerDrawMeasure);
  return {drawn.Points().begin(), drawn.Points().end()};
}

void expectPoints(const std::vector<TDPoint>& got, const std::vector<TDPoint>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].X, want[i].X, 1e-9) << what << " point " << i;
    EXPECT_NEAR(got[i].Y, want[i].Y, 1e-9) << what << " point " << i;
  }
}

// Box (10, 20) 101 x 51: the outline spans columns 10..110 and rows 20..70.
TEST(LayerPolygon, QuarterTurnsFlipAndExchangeTheOutline) {
  struct Case {
    int32_t angle;
    std::vector<TDPoint> expected;  // the corner triangle's three points
  };
  const std::vector<Case> cases = {
      {0, {{10, 20}, {110, 20}, {10, 70}}},
      // The right angle turns anticlockwise from top-left to bottom-left...
      {90, {{10, 70}, {10, 20}, {110, 70}}},
      {180, {{110, 70}, {10, 70}, {110, 20}}},
      {270, {{110, 20}, {110, 70}, {10, 20}}},
      {-90, {{110, 20}, {110, 70}, {10, 20}}},
      {450, {{10, 70}, {10, 20}, {110, 70}}},
  };
  for (const Case& c : cases)
    expectPoints(mapOutline(kCorner, 10, 20, 101, 51, c.angle, 0), c.expected, std::to_string(c.angle).c_str());
}

TEST(LayerPolygon, OddAnglesRotateAndRefitIntoTheBox) {
  const std::vector<TDPoint> got = mapOutline(kSquare, 0, 0, 101, 101, 45, 0);
  ASSERT_EQ(got.size(), 4u);
  // A square turned by 45 degrees, stretched back over the box: the corners
  // sit on the middles of the box's sides.
  std::set<std::pair<long, long>> corners;
  for (const TDPoint& p : got) corners.insert({std::lround(p.X), std::lround(p.Y)});
  EXPECT_EQ(corners, (std::set<std::pair<long, long>>{{0, 50}, {50, 0}, {100, 50}, {50, 100}}));
}

TEST(LayerPolygon, AspectRatioIsKeptAndCentredAtEveryAngle) {
  for (const int32_t angle : {0, 90, 33, 180, 270}) {
    const std::vector<TDPoint> got = mapOutline(kSquare, 0, 0, 201, 51, angle, 2.0);
    ASSERT_EQ(got.size(), 4u);
    // The square becomes a 2:1 rectangle, turned but not distorted...
    const double side1 = std::hypot(got[1].X - got[0].X, got[1].Y - got[0].Y);
    const double side2 = std::hypot(got[2].X - got[1].X, got[2].Y - got[1].Y);
    EXPECT_NEAR(side1, 2 * side2, 1e-6) << angle;
    EXPECT_NEAR((got[1].X - got[0].X) * (got[2].X - got[1].X) + (got[1].Y - got[0].Y) * (got[2].Y - got[1].Y), 0,
                1e-6)
        << angle;
    // ...as large as the 200 x 50 box allows, centred in it.
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const TDPoint& p : got) {
      minX = std::min(minX, p.X), maxX = std::max(maxX, p.X);
      minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
    }
    EXPECT_NEAR((minX + maxX) / 2, 100, 1e-6) << angle;
    EXPECT_NEAR(minY, 0, 1e-6) << angle;
    EXPECT_NEAR(maxY, 50, 1e-6) << angle;
  }
  // Unturned: 100 x 50 in the middle.
  expectPoints(mapOutline(kSquare, 0, 0, 201, 51, 0, 2.0), {{50, 0}, {150, 0}, {150, 50}, {50, 50}}, "unturned");
}

TEST(LayerPolygon, BorderWidthScalesAndClNoneHasNone) {
  // clNone: no border however wide.
  expectPoints(mapOutline(kSquare, 0, 0, 101, 101, 0, 0, clNone, 9), {{0, 0}, {100, 0}, {100, 100}, {0, 100}},
               "clNone");
  // Width 4 at scale 1: inset by 2, the inner area 96 wide.
  expectPoints(mapOutline(kSquare, 0, 0, 101, 101, 0, 0, 0, 4), {{2, 2}, {98, 2}, {98, 98}, {2, 98}}, "width 4");
  // Width 1 at scale 0.25 stays one pixel: inset by 1, 99 wide; recorded in
  // layer pixels (times 4).
  expectPoints(mapOutline(kSquare, 0, 0, 101, 101, 0, 0, 0, 1, 0.25), {{4, 4}, {400, 4}, {400, 400}, {4, 400}},
               "width 1 at a quarter");
}

TEST(LayerPolygon, DegenerateOutlineSpreadsWithSpanOne) {
  const TDPointArrayRec flat = outline({{5, 7}, {5, 7}, {5, 7}});
  expectPoints(mapOutline(flat, 3, 4, 11, 11, 0, 0), {{3, 4}, {3, 4}, {3, 4}}, "single point");
  const TDPointArrayRec vertical = outline({{5, 0}, {5, 10}});
  expectPoints(mapOutline(vertical, 0, 0, 21, 11, 0, 0), {{0, 0}, {0, 10}}, "vertical line");
}

TEST(LayerPolygon, CopyAtAnotherScaleKeepsTheRecordedOutline) {
  auto bmp = whiteBitmap(60, 60);
  TVXCanvas canvas(bmp->Canvas(), false, true);
  TDPointArrayRec drawn = outline({{1, 2}});
  VXDrawLayerPolygon(canvas, 0, 0, 51, 51, 0.5, 0.5, kSquare, true, drawn, clNone, 0, 1, 0x0000FF, clNone, grdNone,
                     1, false, 0, 0, kLayerDrawCopy);
  expectPoints({drawn.Points().begin(), drawn.Points().end()}, {{1, 2}}, "copy at 0.5");
  EXPECT_EQ(rgb(*bmp, 25, 25), 0xFF0000u) << "the copy draws all the same";

  VXDrawLayerPolygon(canvas, 0, 0, 51, 51, 1, 1, kSquare, true, drawn, clNone, 0, 1, 0x0000FF, clNone, grdNone, 1,
                     false, 0, 0, kLayerDrawCopy);
  expectPoints({drawn.Points().begin(), drawn.Points().end()}, {{0, 0}, {50, 0}, {50, 50}, {0, 50}}, "copy at 1");
}

TEST(LayerPolygon, DrawsFillAndBorderAndRestoresTheCanvasState) {
  auto bmp = whiteBitmap(40, 40);
  {
    TVXCanvas canvas(bmp->Canvas(), false, true);
    canvas.SetSmoothingMode(vxsmBestRenderingQuality);
    TDPointArrayRec drawn;
    VXDrawLayerPolygon(canvas, 5, 5, 31, 31, 1, 1, kSquare, true, drawn, 0x000000, 2, 1, 0x00FF00, clNone, grdNone,
                       1, true, 0, 0, kLayerDrawView);
    EXPECT_EQ(canvas.SmoothingMode(), vxsmBestRenderingQuality);
    // The measuring purpose draws nothing.
    VXDrawLayerPolygon(canvas, 0, 0, 40, 40, 1, 1, kSquare, true, drawn, 0xFF0000, 6, 1, 0xFF0000, clNone, grdNone,
                       1, false, 0, 0, kLayerDrawMeasure);
  }
  EXPECT_EQ(rgb(*bmp, 20, 20), 0x00FF00u);  // fill
  EXPECT_EQ(rgb(*bmp, 2, 2), 0xFFFFFFu);    // outside the box
  EXPECT_EQ(rgb(*bmp, 20, 6), 0x000000u);   // the border along the top (rows 5..7)
}

TEST(LayerShape, BasicShapesAndGradientFallback) {
  struct Case {
    const char* name;
    TVXShape shape;
    TColor fill2;
    TVXLayerGradient gradient;
    bool cornerFilled;
    bool uniform;
  };
  const std::vector<Case> cases = {
      {"rectangle", vxsRectangle, clNone, grdNone, true, true},
      {"other shapes draw as a rectangle", vxsStar5, clNone, grdNone, true, true},
      {"ellipse", vxsEllipse, clNone, grdNone, false, true},
      {"round rectangle", vxsRoundRect, clNone, grdNone, false, true},
      {"gradient of equal colours is plain", vxsRectangle, 0x0000FF, grdHorizontal, true, true},
      {"gradient to clNone is plain", vxsRectangle, clNone, grdVertical, true, true},
      {"gradient", vxsRectangle, 0xFF0000, grdHorizontal, true, false},
  };
  for (const Case& c : cases) {
    auto bmp = whiteBitmap(50, 50);
    {
      TVXCanvas canvas(bmp->Canvas(), false, true);
      VXDrawLayerShape(canvas, 0, 0, 50, 50, clNone, 3, 1, 0x0000FF, c.fill2, c.gradient, 1, 1, 1, c.shape, false);
    }
    EXPECT_EQ(rgb(*bmp, 1, 1) != 0xFFFFFFu, c.cornerFilled) << c.name;
    std::set<uint32_t> colours;
    for (int32_t x = 10; x < 40; ++x) colours.insert(rgb(*bmp, x, 25));
    EXPECT_EQ(colours.size() == 1, c.uniform) << c.name;
    if (c.uniform) {
      EXPECT_EQ(*colours.begin(), 0xFF0000u) << c.name;
    }
  }
}

TEST(LayerEndShape, RecordsItsPointsInLayerPixels) {
  struct Case {
    TVXLineEndShape shape;
    double scale;
    std::vector<TPoint> expected;
  };
  // The line comes from the left into (100, 50); size 20 (10 at scale 0.5).
  const std::vector<Case> cases = {
      {vxesNone, 1, {}},
      {vxesArrow, 1, {{80, 44}, {80, 56}, {100, 50}}},
      {vxesCircle, 1, {{90, 40}, {110, 60}}},
      {vxesDiamond, 1, {{110, 50}, {100, 40}, {90, 50}, {100, 60}}},
      {vxesArrow2, 1, {{80, 42}, {100, 50}, {80, 58}}},
      {vxesReverseArrow, 1, {{100, 44}, {100, 56}, {80, 50}}},
      {vxesBar, 1, {{100, 40}, {100, 60}}},
      {vxesDot, 1, {{97, 47}, {103, 53}}},
      {vxesArrow, 0.5, {{180, 94}, {180, 106}, {200, 100}}},
  };
  for (const Case& c : cases) {
    auto bmp = whiteBitmap(130, 100);
    TVXCanvas canvas(bmp->Canvas(), false, true);
    TVXEndShapeDrawInfo info;
    VXDrawLineEndShape(canvas, 0, 50, 100, 50, c.shape, 20, c.scale, c.scale, info);
    EXPECT_EQ(info.Shape, c.shape);
    ASSERT_EQ(info.PointCount, int32_t(c.expected.size())) << int(c.shape);
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(info.Points[i], c.expected[i]) << int(c.shape) << " " << i;
  }

  // Pointing down: the arrow's base lies above the tip.
  auto bmp = whiteBitmap(100, 100);
  TVXCanvas canvas(bmp->Canvas(), false, true);
  TVXEndShapeDrawInfo info;
  VXDrawLineEndShape(canvas, 50, 0, 50, 80, vxesArrow, 20, 1, 1, info);
  ASSERT_EQ(info.PointCount, 3);
  EXPECT_EQ(info.Points[0].Y, 60);
  EXPECT_EQ(info.Points[1].Y, 60);
  EXPECT_EQ(std::abs(info.Points[0].X - info.Points[1].X), 12);

  // Below two pixels after scaling nothing is drawn or recorded.
  info = TVXEndShapeDrawInfo{};
  info.Shape = vxesBar;
  info.PointCount = 2;
  VXDrawLineEndShape(canvas, 0, 0, 50, 50, vxesArrow, 3, 0.25, 0.25, info);
  EXPECT_EQ(info.PointCount, 0);
  EXPECT_EQ(info.Shape, vxesBar);
}

TEST(LayerEndShape, FilledArrowIsDrawnWithTheCallersBrush) {
  auto bmp = whiteBitmap(130, 100);
  {
    TVXCanvas canvas(bmp->Canvas(), false, true);
    canvas.Pen()->SetColor(0x000000);
    canvas.Brush()->SetColor(0x0000FF);
    canvas.Brush()->SetStyle(bsSolid);
    TVXEndShapeDrawInfo info;
    VXDrawLineEndShape(canvas, 0, 50, 100, 50, vxesArrow, 40, 1, 1, info);
  }
  EXPECT_EQ(rgb(*bmp, 75, 50), 0xFF0000u);  // inside the triangle
  EXPECT_EQ(rgb(*bmp, 50, 50), 0xFFFFFFu);  // behind its base
}

TEST(LayerAngle, GeometryAndOccupiedRectangle) {
  struct Case {
    const char* name;
    std::vector<TPoint> points;
    TRect occupied;
    int32_t recorded;
  };
  // Arms to the right and up from the vertex (100, 100); arc radius 25;
  // line width 2 grows the bounds by 2.
  const std::vector<Case> cases = {
      {"three points", {{200, 100}, {100, 100}, {100, 0}}, {73, -2, 202, 127}, 3},
      {"third unset", {{200, 100}, {100, 100}, {kLayerUnsetPoint, 0}}, {98, 98, 202, 102}, 2},
      {"first unset", {{kLayerUnsetPoint - 5, 0}, {100, 100}, {100, 0}}, {0, 0, 0, 0}, -1},
  };
  for (const Case& c : cases) {
    auto bmp = whiteBitmap(4, 4);
    TVXCanvas canvas(bmp->Canvas(), false, true);
    TDPointArrayRec drawn = outline({{-1, -1}});
    TPoint textPos{-3, -3};
    TRect occupied{9, 9, 9, 9};
    VXDrawLayerAngle(canvas, c.points, 1, 1, 0, 2, vxaNormal, "", 1, nullptr, false, false, textPos, drawn,
                     kLayerDrawMeasure, occupied);
    EXPECT_EQ(occupied, c.occupied) << c.name;
    EXPECT_EQ(drawn.PtCount, c.recorded == -1 ? 1 : c.recorded) << c.name;
    EXPECT_EQ(textPos, (TPoint{-3, -3})) << c.name;
  }
}

TEST(LayerAngle, DrawsArmsAndPlacesTheLabel) {
  auto bmp = whiteBitmap(220, 220);
  TFont font;
  font.SetHeight(-12);
  const std::vector<TPoint> pts = {{200, 100}, {100, 100}, {100, 0}};
  TPoint textPos{};
  TDPointArrayRec drawn;
  TRect occupied;
  {
    TVXCanvas canvas(bmp->Canvas(), false, true);
    VXDrawLayerAngle(canvas, pts, 1, 1, 0x0000FF, 1, vxaNormal, "%s\u00B0", 1, &font, false, false, textPos, drawn,
                     kLayerDrawMeasure, occupied);
    EXPECT_EQ(textPos, (TPoint{100, 100}));
    EXPECT_GT(occupied.Bottom, 126) << "the label below the vertex widens the bounds";
    VXDrawLayerAngle(canvas, pts, 1, 1, 0x0000FF, 1, vxaNormal, "%s\u00B0", 1, &font, false, false, textPos, drawn,
                     kLayerDrawView, occupied);
  }
  EXPECT_EQ(rgb(*bmp, 150, 100), 0xFF0000u);  // the horizontal arm
  EXPECT_EQ(rgb(*bmp, 100, 50), 0xFF0000u);   // the vertical arm
  EXPECT_EQ(rgb(*bmp, 150, 50), 0xFFFFFFu);   // between them
}

TEST(LayerEndShapeItem, PaintsTheSampleLineAndShape) {
  // Entry 100 x 20: sample width 40, the line from x 6 to 94 on row 10;
  // an arrow of size 18 (tip, base 18 back, half-width 5.4).
  struct Case {
    const char* name;
    bool isStart;
    int32_t insideArrowX;  // a column inside the arrow head, off the line row
  };
  for (const Case& c : {Case{"start list", true, 82}, Case{"end list", false, 18}}) {
    auto bmp = whiteBitmap(100, 20);
    bmp->Canvas()->Brush()->SetColor(clWhite);
    VXDrawEndShapeItem(bmp->Canvas(), TRect{0, 0, 100, 20}, true, vxesArrow, 0x000000, 0x0000FF, false, c.isStart);
    EXPECT_EQ(rgb(*bmp, 50, 10), 0x000000u) << c.name;
    EXPECT_EQ(rgb(*bmp, c.insideArrowX, 12), 0xFF0000u) << c.name;
    EXPECT_EQ(rgb(*bmp, 50, 3), 0xFFFFFFu) << c.name;
  }
  // With its name the line is short (6 .. 36) and the text follows at x 44.
  auto bmp = whiteBitmap(160, 20);
  bmp->Canvas()->Brush()->SetColor(clWhite);
  VXDrawEndShapeItem(bmp->Canvas(), TRect{0, 0, 160, 20}, false, vxesBar, 0x000000, 0x0000FF, true, true);
  int32_t textPixels = 0;
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 44; x < 160; ++x) textPixels += rgb(*bmp, x, y) != 0xFFFFFF;
  EXPECT_GT(textPixels, 10);
  EXPECT_EQ(rgb(*bmp, 20, 10), 0x000000u);  // the short sample line
  EXPECT_EQ(rgb(*bmp, 36, 5), 0x000000u);   // the bar across its end
}

TEST(LayerMeasures, LengthsAndAreasInUnits) {
  EXPECT_DOUBLE_EQ(VXLineLengthInUnits({0, 0}, {300, 400}, vxuPixels, 96, 96), 500);
  EXPECT_NEAR(VXLineLengthInUnits({0, 0}, {300, 400}, vxuInches, 100, 100), 5, 1e-12);
  // Unequal resolutions weigh each axis by its own.
  EXPECT_NEAR(VXLineLengthInUnits({10, 10}, {10, 210}, vxuInches, 100, 50), 4, 1e-12);
  EXPECT_DOUBLE_EQ(VXRectAreaInUnits({0, 0, 200, 100}, vxuPixels, false, 96, 96, 1, 1), 20000);
  EXPECT_DOUBLE_EQ(VXRectAreaInUnits({200, 100, 0, 0}, vxuPixels, true, 96, 96, 2, 2),
                   50 * 25 * std::numbers::pi);

  const std::string px = VXGetGlobalSettings()->MeasureUnits[vxuPixels];
  EXPECT_EQ(VXLineLengthText({0, 0}, {300, 400}, vxuPixels, 96, 96), "500 " + px);
  EXPECT_EQ(VXRectAreaText({0, 0, 3, 2}, vxuPixels, false, 96, 96, 1, 1), "6 " + px + "\u00B2");
}

}  // namespace
}  // namespace varnexa
