// The HSV box and the gradient bar driven by mouse messages: the colour
// picked under the pointer, the drag that stays in its area, the bar's
// position to index mapping, and what both show.

#include <gtest/gtest.h>

#include "tests/uikit/colour_controls_support.h"
#include "uikit/hsvbox.h"
#include "uikit/vxgradientbar.h"

namespace varnexa {
namespace {

using testing::ControlOnForm;
using testing::near;
using testing::qColour;

TColor hsv(int32_t H, int32_t S, int32_t V) {
  TRGB c{};
  VXHSV2RGB(c, H, S, V);
  return VXSwapRedBlue(c);
}

class HSVBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    box()->OnChange = [this](TObject* Sender) {
      EXPECT_EQ(Sender, box());
      ++changes;
    };
  }
  THSVBox* box() { return ui.control; }
  ControlOnForm<THSVBox> ui;
  int changes = 0;
};

// A new box is 105 x 105: the square takes columns 0..79, the gap 80..84,
// the hue bar 85..104.
TEST_F(HSVBoxTest, PicksTheColourUnderTheMouse) {
  ASSERT_EQ(box()->Width(), 105);
  // The bar first: its middle row is hue 359 - Round(52 / 104 x 359) = 179
  // (179.5 rounds to even).
  ui.press(95, 52);
  ui.release(95, 52);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(box()->Hue(), 179);
  QImage shown = ui.grab();
  EXPECT_TRUE(near(QColor(shown.pixel(95, 52)), qColour(hsv(179, 99, 99)), 8));

  // Then the square of the new hue: saturation Round(40 / 79 x 99) = 50,
  // value 99 - Round(52 / 104 x 99) = 49.
  ui.press(40, 52);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(box()->Sat(), 50);
  EXPECT_EQ(box()->Val(), 49);
  EXPECT_EQ(box()->Color(), hsv(179, 50, 49));
  const TRGB rgb = VXColorToRGB(box()->Color());
  EXPECT_EQ((TRGB{box()->Blue(), box()->Green(), box()->Red()}), rgb);
  shown = ui.grab();
  EXPECT_TRUE(near(QColor(shown.pixel(40, 52)), qColour(box()->Color()), 8));

  // Dragging on into the bar keeps picking in the square, at its last column.
  ui.move(100, 52);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(box()->Hue(), 179);
  EXPECT_EQ(box()->Sat(), 99);
  ui.release(100, 52);
  ui.move(20, 20, 0);  // no button held: nothing picked
  EXPECT_EQ(changes, 3);

  // A press in the gap picks nothing.
  ui.press(82, 30);
  ui.release(82, 30);
  EXPECT_EQ(changes, 3);
  ui.save("hsvbox");
}

TEST_F(HSVBoxTest, SettersClampAndFireNothing) {
  box()->SetHue(400);
  box()->SetSat(-5);
  box()->SetVal(120);
  EXPECT_EQ(box()->Hue(), 359);
  EXPECT_EQ(box()->Sat(), 0);
  EXPECT_EQ(box()->Val(), 99);
  EXPECT_EQ(box()->Color(), hsv(359, 0, 99));

  // A system colour is kept as given; the channels describe its resolved value.
  box()->SetColor(clBtnFace);
  EXPECT_EQ(box()->Color(), clBtnFace);
  const TRGB face = VXColorToRGB(clBtnFace);
  EXPECT_EQ(box()->Red(), face.r);
  EXPECT_EQ(box()->Green(), face.g);
  EXPECT_EQ(box()->Blue(), face.b);
  box()->SetRGB(255, 0, 0);
  EXPECT_EQ(box()->Hue(), 0);
  EXPECT_EQ(box()->Sat(), 99);
  EXPECT_EQ(changes, 0);

  // The square shows the current hue: full value at the top, black below.
  const QImage shown = ui.grab();
  EXPECT_TRUE(near(QColor(shown.pixel(78, 1)), QColor(255, 0, 0), 12));
  EXPECT_TRUE(near(QColor(shown.pixel(40, 104)), QColor(0, 0, 0), 4));
}

TEST_F(HSVBoxTest, TooNarrowBoxDrawsNothingAndIgnoresTheMouse) {
  box()->SetBounds(0, 0, 25, 105);  // not wider than bar and gap
  ui.press(3, 10);
  ui.move(10, 20);
  ui.release(10, 20);
  EXPECT_EQ(changes, 0);
  box()->SetHueBarWidth(-1);  // ignored
  EXPECT_EQ(box()->HueBarWidth(), 20);
}

class GradientBarTest : public ::testing::Test {
protected:
  void SetUp() override {
    bar()->OnChange = [this](TObject*) { ++changes; };
  }
  TVXGradientBar* bar() { return ui.control; }
  ControlOnForm<TVXGradientBar> ui;
  int changes = 0;
};

// A new bar is 40 x 300, white at the top (index 0) and black at the bottom.
TEST_F(GradientBarTest, PositionMapsToIndex) {
  ASSERT_EQ(bar()->Height(), 300);
  struct Case {
    int32_t y;
    int32_t index;
  };
  // Trunc(Y / 299 x 255); beyond the ends the pointer is held to them.
  const Case cases[] = {{0, 0}, {150, 127}, {299, 255}, {-40, 0}, {700, 255}, {1, 0}, {298, 254}};
  ui.press(20, 0);
  for (const Case& c : cases) {
    ui.move(20, c.y);
    EXPECT_EQ(bar()->ColorIndex(), c.index) << "at " << c.y;
    EXPECT_EQ(bar()->Color(), VXMakeColor(255 - c.index, 255 - c.index, 255 - c.index));
  }
  ui.release(20, 0);
  EXPECT_EQ(changes, 1 + int(std::size(cases)));
  ui.move(20, 100, 0);  // no capture: nothing picked
  EXPECT_EQ(changes, 1 + int(std::size(cases)));
  EXPECT_EQ(bar()->ColorIndex(), 254);

  // The marker is drawn at the picked index (an inverted frame): at index
  // 0 its lower edge, row 2, is dark on the white end.
  bar()->SetColorIndex(0);
  QImage shown = ui.grab();
  EXPECT_TRUE(near(QColor(shown.pixel(20, 1)), QColor(255, 255, 255), 2));
  EXPECT_LT(testing::lightness(shown, 20, 2), 10);
  EXPECT_LT(testing::lightness(shown, 20, 299), 3);
  ui.save("gradientbar");

  // Without migDragGrip: no marker, presses ignored.
  bar()->SetMouseInteract({});
  ui.press(20, 200);
  ui.release(20, 200);
  EXPECT_EQ(bar()->ColorIndex(), 0);
  shown = ui.grab();
  EXPECT_GT(testing::lightness(shown, 20, 2), 245);
}

TEST_F(GradientBarTest, HorizontalRampAndColour) {
  bar()->SetBounds(0, 0, 256, 30);
  bar()->SetDirection(gdHorizontal);
  bar()->SetBeginColor(clWhite);
  bar()->SetEndColor(clBlack);
  EXPECT_EQ(bar()->Color(), clBlack);
  EXPECT_EQ(bar()->RGB(), (TRGB{0, 0, 0}));
  const QImage shown = ui.grab();
  EXPECT_LT(testing::lightness(shown, 8, 15), 12);
  EXPECT_GT(testing::lightness(shown, 255, 15), 250);
  ui.press(255, 15);
  EXPECT_EQ(bar()->ColorIndex(), 255);
  EXPECT_EQ(bar()->Color(), VXMakeColor(255, 255, 255));
  ui.release(255, 15);
}

}  // namespace
}  // namespace varnexa
