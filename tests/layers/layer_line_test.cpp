// The line layer's drawing: straight and curved lines, end shapes at both
// ends, where the label goes for each position, and a ruler's label in units.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/canvas.h"
#include "layers/layer_drawing.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/rtl_math.h"
#include "tests/layers/rect_text.h"
#include "tests/support/platform_bitmaps.h"

namespace varnexa {
namespace {

using testing::rgb;
using testing::str;
using testing::whiteBitmap;

// Every argument of the line routine, with plain defaults.
struct LineCall {
  std::array<TPoint, 2> points{TPoint{100, 100}, TPoint{300, 100}};
  TColor lineColor = clBlack;
  int32_t lineWidth = 1;
  TVXLineEndShape startShape = vxesNone;
  TVXLineEndShape endShape = vxesNone;
  int32_t shapeSize = 20;
  TColor shapeFill = 0x00FF00;
  double curve = 0;
  TVXLineLabelPos position = vxlpHide;
  std::string label;
  TColor fill = clNone;
  bool isRuler = false;
  TVXUnits units = vxuPixels;
  uint8_t purpose = kLayerDrawView;

  TRect labelRect{};
  TPoint textPos{};
  TVXEndShapeDrawInfo startInfo;
  TVXEndShapeDrawInfo endInfo;
  TDPointArrayRec drawn;
  TDPointArrayRec cached;
  TRect occupied{};

  void run(TVXCanvas& canvas) {
    TFont font;
    font.SetHeight(-16);
    font.SetColor(clBlack);
    VXDrawLayerLine(canvas, 0, 0, 400, 400, points, 1, 1, lineColor, lineWidth, startShape, endShape, shapeSize,
                    shapeFill, curve, position, label, vxjLeft, &font, vxoTruncate, vxsRectangle, clNone, 0, 1, fill,
                    clNone, grdNone, 1, 0, 0, false, false, isRuler, units, 100, 100, labelRect, textPos, startInfo,
                    endInfo, drawn, cached, purpose, occupied);
  }
};

std::unique_ptr<TBitmap> draw(LineCall& call) {
  auto bmp = whiteBitmap(400, 400);
  TVXCanvas canvas(bmp->Canvas(), false, true);
  call.run(canvas);
  return bmp;
}

bool anyInk(TBitmap& bmp, const TRect& r) {
  for (int32_t y = std::max(0, r.Top); y < std::min(bmp.Height(), r.Bottom); ++y)
    for (int32_t x = std::max(0, r.Left); x < std::min(bmp.Width(), r.Right); ++x)
      if (rgb(bmp, x, y) != 0xFFFFFFu) return true;
  return false;
}

TEST(LayerLine, StraightLineDrawsAndRecordsItsPoints) {
  LineCall call;
  call.lineWidth = 3;
  call.lineColor = 0x0000FF;
  auto bmp = draw(call);
  EXPECT_EQ(rgb(*bmp, 200, 100), 0xFF0000u);
  EXPECT_FALSE(anyInk(*bmp, TRect{0, 0, 400, 95}));
  EXPECT_FALSE(anyInk(*bmp, TRect{0, 105, 400, 400}));
  ASSERT_EQ(call.drawn.PtCount, 2);
  EXPECT_EQ(call.drawn.Pts[1].X, 300);
  // Bounds (100, 100) - (300, 100) grown by 1 + Ceil(1.5).
  EXPECT_EQ(str(call.occupied), str(TRect{97, 97, 303, 103}));

  LineCall unset;
  unset.points[0] = TPoint{kLayerUnsetPoint, 0};
  auto none = draw(unset);
  EXPECT_EQ(str(unset.occupied), str(TRect{0, 0, 0, 0}));
  EXPECT_FALSE(anyInk(*none, TRect{0, 0, 400, 400}));
}

TEST(LayerLine, CurvedLineBendsAwayFromTheChord) {
  // A curve of 1 is a half circle of radius 100 over the chord.
  LineCall measure;
  measure.curve = 1;
  measure.purpose = kLayerDrawMeasure;
  auto blank = draw(measure);
  EXPECT_FALSE(anyInk(*blank, TRect{0, 0, 400, 400})) << "measuring draws nothing";
  EXPECT_GE(measure.occupied.Bottom - measure.occupied.Top, 100);

  LineCall call;
  call.curve = 1;
  auto bmp = draw(call);
  EXPECT_EQ(rgb(*bmp, 200, 100), 0xFFFFFFu) << "no straight chord";
  const bool up = anyInk(*bmp, TRect{195, 0, 205, 5}), down = anyInk(*bmp, TRect{195, 195, 205, 205});
  EXPECT_TRUE(up != down) << "the arc's top or bottom lies 100 pixels off the chord";
  EXPECT_TRUE(measure.occupied.Top <= 0 + 3 ? up : down);
}

TEST(LayerLine, EndShapesSitAtBothEnds) {
  LineCall call;
  call.startShape = vxesArrow;
  call.endShape = vxesCircle;
  auto bmp = draw(call);
  // The start shape at the second point: tip (300, 100), base 20 back,
  // half-width 6.
  ASSERT_EQ(call.startInfo.PointCount, 3);
  EXPECT_EQ(call.startInfo.Shape, vxesArrow);
  EXPECT_EQ(call.startInfo.Points[0].X, 280);
  EXPECT_EQ(call.startInfo.Points[2].X, 300);
  EXPECT_EQ(rgb(*bmp, 286, 103), 0x00FF00u) << "the arrow's fill";
  // The end shape at the first point: a circle of 20 about (100, 100).
  ASSERT_EQ(call.endInfo.PointCount, 2);
  EXPECT_EQ(call.endInfo.Shape, vxesCircle);
  EXPECT_EQ(call.endInfo.Points[0].X, 90);
  EXPECT_EQ(call.endInfo.Points[1].Y, 110);
  EXPECT_EQ(rgb(*bmp, 100, 106), 0x00FF00u) << "the circle's fill";

  // The margins around the bounds: 1 + Ceil(1.6 x 10) with an arrow,
  // 1 + Ceil(10 / 2) otherwise.
  struct Case {
    TVXLineEndShape start;
    TRect expected;
  };
  const std::vector<Case> cases = {
      {vxesArrow, TRect{100 - 17, 94 - 17, 300 + 17, 106 + 17}},
      {vxesBar, TRect{100 - 6, 90 - 6, 300 + 6, 110 + 6}},
  };
  for (const Case& c : cases) {
    LineCall m;
    m.lineWidth = 10;
    m.startShape = c.start;
    m.purpose = kLayerDrawMeasure;
    auto blank = draw(m);
    EXPECT_EQ(str(m.occupied), str(c.expected)) << int(c.start);
    EXPECT_FALSE(anyInk(*blank, TRect{0, 0, 400, 400})) << "measuring draws no end shape";
  }
}

// The label's box as the text routine sizes it (layer pixels at scale 1).
TPoint labelSize(const std::string& text, int32_t angle, bool framed) {
  auto bmp = whiteBitmap(4, 4);
  TVXCanvas canvas(bmp->Canvas(), false, true);
  TFont font;
  font.SetHeight(-16);
  TRect textRect{}, occupied{};
  TPoint content{};
  TDPointArrayRec cached, drawn;
  VXDrawLayerText(canvas, 0, 0, 400, 400, 1, 1, text, &font, framed ? vxjLeft : vxjCenter, vxlCenter, angle,
                  vxoTruncate, 0, false, 0, clNone, 0, 1, framed ? TColor(0xFFFFFF) : clNone, clNone, grdNone, 1, 0, 0,
                  0, 0, true, false, vxsRectangle, 0, 0, textRect, cached, drawn, occupied, kLayerDrawSizeToContent,
                  content);
  return content;
}

TEST(LayerLine, EndLabelsAreCentredOnTheirEnd) {
  const TPoint s = labelSize("Label", 0, true);
  struct Case {
    TVXLineLabelPos position;
    TRect expected;
  };
  // Left to right: the start label centres on the second point (300, 100),
  // the end label on the first.
  const std::vector<Case> cases = {
      {vxlpAtStart, TRect{300 - (s.X + 1) / 2, 100 - s.Y / 2, 300 - (s.X + 1) / 2 + s.X, 100 - s.Y / 2 + s.Y}},
      {vxlpAtEnd, TRect{100 - s.X / 2, 100 - (s.Y + 1) / 2, 100 - s.X / 2 + s.X, 100 - (s.Y + 1) / 2 + s.Y}},
  };
  for (const Case& c : cases) {
    LineCall call;
    call.label = "Label";
    call.position = c.position;
    call.startShape = vxesArrow;
    call.endShape = vxesArrow;
    auto bmp = draw(call);
    EXPECT_EQ(str(call.labelRect), str(c.expected)) << int(c.position);
    // The end that carries the label draws no shape.
    EXPECT_EQ(call.startInfo.PointCount, c.position == vxlpAtStart ? 0 : 3);
    EXPECT_EQ(call.endInfo.PointCount, c.position == vxlpAtEnd ? 0 : 3);
    // The label's text is inside its box.
    EXPECT_TRUE(anyInk(*bmp, TRect{c.expected.Left + 2, c.expected.Top + 1, c.expected.Right - 2, 99}));
    EXPECT_FALSE(anyInk(*bmp, TRect{0, 0, 400, c.expected.Top}));
  }
}

TEST(LayerLine, LabelsAlongTheLineSitAboveOrBelowAndStayUpright) {
  const TPoint s = labelSize("Label", 0, false);
  // Above: the box centred on the line, moved up by Round(h / 2 + 1).
  const int32_t x = 100 + int32_t(Round((200.0 - s.X) / 2));
  const int32_t yMid = 100 + int32_t(Round((0.0 - s.Y) / 2));
  const int32_t d = int32_t(Round(s.Y / 2.0 + 1));
  struct Case {
    const char* name;
    std::array<TPoint, 2> points;
    TVXLineLabelPos position;
    bool above;
  };
  const std::vector<Case> cases = {
      {"above", {TPoint{100, 100}, TPoint{300, 100}}, vxlpAbove, true},
      {"below", {TPoint{100, 100}, TPoint{300, 100}}, vxlpBelow, false},
      {"auto above, left to right", {TPoint{100, 100}, TPoint{300, 100}}, vxlpAutoAbove, true},
      {"auto above, right to left", {TPoint{300, 100}, TPoint{100, 100}}, vxlpAutoAbove, true},
      {"auto below, right to left", {TPoint{300, 100}, TPoint{100, 100}}, vxlpAutoBelow, false},
  };
  std::unique_ptr<TBitmap> reference;
  for (const Case& c : cases) {
    LineCall call;
    call.points = c.points;
    call.label = "Label";
    call.position = c.position;
    auto bmp = draw(call);
    const TRect box{x - 2, c.above ? yMid - d - 2 : yMid + d - 2, x + s.X + 2,
                    c.above ? yMid - d + s.Y + 2 : yMid + d + s.Y + 2};
    EXPECT_TRUE(anyInk(*bmp, TRect{box.Left, box.Top, box.Right, c.above ? 99 : box.Bottom})) << c.name;
    EXPECT_FALSE(anyInk(*bmp, c.above ? TRect{0, 102, 400, 400} : TRect{0, 0, 400, 99})) << c.name;
    EXPECT_FALSE(anyInk(*bmp, TRect{0, 0, 400, box.Top})) << c.name;
    EXPECT_FALSE(anyInk(*bmp, TRect{0, box.Bottom, 400, 400})) << c.name;
    if (std::string(c.name) == "above") reference = std::move(bmp);
    else if (c.above) {
      // Upright: the same pixels above the line as the plain label.
      int32_t differing = 0;
      for (int32_t yy = 0; yy < 98; ++yy)
        for (int32_t xx = 0; xx < 400; ++xx) differing += rgb(*bmp, xx, yy) != rgb(*reference, xx, yy);
      EXPECT_EQ(differing, 0) << c.name;
    }
  }
}

TEST(LayerLine, RulerLabelsShowTheLengthInUnits) {
  // (0, 0) - (300, 400) at 100 dpi is 5 inches long.
  EXPECT_EQ(VXLineLengthText({0, 0}, {300, 400}, vxuInches, 100, 100), "5 inches");
  const std::string sample = VXLineLengthText({0, 0}, {1000, 1000}, vxuInches, 100, 100);
  EXPECT_EQ(sample, "14.14 inches");

  auto labelRectFor = [](bool ruler, const std::string& label, uint8_t purpose) {
    LineCall call;
    call.points = {TPoint{20, 20}, TPoint{320, 420}};
    call.isRuler = ruler;
    call.units = vxuInches;
    call.label = label;
    call.position = vxlpAtStart;
    call.purpose = purpose;
    draw(call);
    return call.labelRect;
  };
  // Sizing to content measures the real length; the view keeps the box of the
  // fixed sample so that it does not jump while the line is dragged.
  EXPECT_EQ(str(labelRectFor(true, "x", kLayerDrawSizeToContent)),
            str(labelRectFor(false, "5 inches", kLayerDrawSizeToContent)));
  EXPECT_EQ(str(labelRectFor(true, "x", kLayerDrawView)), str(labelRectFor(false, sample, kLayerDrawView)));
  EXPECT_NE(str(labelRectFor(true, "x", kLayerDrawView)), str(labelRectFor(false, "5 inches", kLayerDrawView)));
}

}  // namespace
}  // namespace varnexa
