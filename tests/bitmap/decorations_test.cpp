// Decorations drawn on platform bitmaps: the crop shadow, bevels, saved
// labels, soft shadows, and the canvas's curved line.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bitmap/canvas.h"
#include "bitmap/decorations.h"
#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "tests/support/platform_bitmaps.h"

namespace varnexa {
namespace {

using testing::rgb;

std::unique_ptr<TBitmap> filledBitmap(int32_t w, int32_t h, TColor colour) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  bmp->SetSize(w, h);
  bmp->Canvas()->Brush()->SetColor(colour);
  bmp->Canvas()->FillRect(TRect{0, 0, w, h});
  return bmp;
}

uint8_t blue(TBitmap& bmp, int32_t x, int32_t y) { return static_cast<const uint8_t*>(bmp.ScanLine(y))[x * 3]; }

class DecorationsTest : public ::testing::Test {
protected:
  void SetUp() override { fSaved = VXGetGlobalSettings()->UseGDIPlus(); }
  void TearDown() override { VXGetGlobalSettings()->SetUseGDIPlus(fSaved); }
  bool fSaved = true;
};

TEST_F(DecorationsTest, RectShadowDarkensOnlyAroundTheRectangle) {
  auto bmp = filledBitmap(40, 30, clWhite);
  VXDrawRectShadow(bmp->Canvas(), 0, 0, 39, 29, 10, 10, 30, 20);
  struct Case {
    int32_t x, y;
    bool shaded;
  };
  const Case cases[] = {{5, 5, true},   {35, 25, true},  {20, 5, true},  {20, 25, true},  {0, 0, true},
                        {5, 15, true},  {35, 15, true},  {20, 15, false}, {12, 12, false}, {29, 19, false}};
  for (const Case& c : cases) {
    const uint32_t v = rgb(*bmp, c.x, c.y);
    if (c.shaded) {
      // Black at transparency 150 over white: 255 * (1 - 150 / 255) = 105.
      EXPECT_NEAR(int(v & 0xFF), 105, 2) << c.x << "," << c.y;
      EXPECT_EQ(v >> 16, v & 0xFF) << c.x << "," << c.y;  // gray, not tinted
    } else {
      EXPECT_EQ(v, 0xFFFFFFu) << c.x << "," << c.y;
    }
  }
  // An empty inner rectangle draws nothing.
  auto untouched = filledBitmap(20, 20, clWhite);
  VXDrawRectShadow(untouched->Canvas(), 0, 0, 19, 19, 10, 10, 10, 15);
  VXDrawRectShadow(nullptr, 0, 0, 19, 19, 1, 1, 10, 15);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(rgb(*untouched, x, y), 0xFFFFFFu);
}

TEST_F(DecorationsTest, BevelDrawsLightTopLeftAndDarkBottomRight) {
  auto bmp = filledBitmap(20, 20, clWhite);
  const TColor light = 0x0000FF, dark = 0xFF0000;  // red and blue as TColor
  VXDrawBevel(bmp->Canvas(), 2, 2, 12, 10, light, dark);
  EXPECT_EQ(rgb(*bmp, 2, 5), 0xFF0000u);   // left side, light
  EXPECT_EQ(rgb(*bmp, 2, 3), 0xFF0000u);
  EXPECT_EQ(rgb(*bmp, 7, 2), 0xFF0000u);   // top side, light
  EXPECT_EQ(rgb(*bmp, 11, 2), 0xFF0000u);
  EXPECT_EQ(rgb(*bmp, 7, 10), 0x0000FFu);  // bottom side, dark
  EXPECT_EQ(rgb(*bmp, 2, 10), 0x0000FFu);  // the dark line starts at the bottom-left corner
  EXPECT_EQ(rgb(*bmp, 12, 6), 0x0000FFu);  // right side, dark
  EXPECT_EQ(rgb(*bmp, 12, 2), 0x0000FFu);  // up to top - 1, end left out
  EXPECT_EQ(rgb(*bmp, 12, 1), 0xFFFFFFu);
  EXPECT_EQ(rgb(*bmp, 6, 6), 0xFFFFFFu);   // inside untouched
  EXPECT_EQ(rgb(*bmp, 13, 6), 0xFFFFFFu);
  EXPECT_EQ(rgb(*bmp, 6, 11), 0xFFFFFFu);
}

TEST_F(DecorationsTest, SavedLabelKeepsWhatItCoversAndStaysInside) {
  auto bmp = filledBitmap(200, 100, 0x00FF00);  // green
  TBrush brush;
  brush.SetColor(0x00FFFF);  // yellow
  TFont font;
  TBitmap background;
  int32_t x = -10, y = -5;
  VXDrawSavedLabel(bmp->Canvas(), x, y, "Hi", &font, &brush, background, 200, 100, clWhite, clBlack);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  const TSize extent = bmp->Canvas()->TextExtent("Hi");
  const int32_t boxW = extent.cx + 12, boxH = extent.cy + 12;
  ASSERT_EQ(background.Width(), boxW);
  ASSERT_EQ(background.Height(), boxH);
  EXPECT_EQ(background.PixelFormat(), pf24bit);
  EXPECT_EQ(rgb(background, 0, 0), 0x00FF00u);                // what lay there before
  EXPECT_EQ(rgb(background, boxW - 1, boxH - 1), 0x00FF00u);
  EXPECT_EQ(rgb(*bmp, 3, 3), 0x00FF00u);                      // the margin is not painted
  EXPECT_EQ(rgb(*bmp, 8, boxH - 3), 0xFFFF00u);               // the box's fill
  EXPECT_EQ(rgb(*bmp, 6, 10), 0xFFFFFFu);                     // bevel, light side
  EXPECT_EQ(rgb(*bmp, 10, boxH - 1), 0x000000u);              // bevel, dark side
  EXPECT_EQ(rgb(*bmp, boxW + 2, 10), 0x00FF00u);

  // Past the limits the box moves back inside.
  x = 500;
  y = 500;
  VXDrawSavedLabel(bmp->Canvas(), x, y, "Hi", &font, &brush, background, 200, 100, clWhite, clBlack);
  EXPECT_EQ(x, 200 - 1 - boxW);
  EXPECT_EQ(y, 100 - 1 - boxH);
}

TEST_F(DecorationsTest, SoftShadowModesAlongTheRightSide) {
  // The band (40, 10)-(49, 50) on a gray 200 image: w = 10.
  for (const bool throughBitmap : {true, false}) {
    auto bmp = filledBitmap(60, 60, 0xC8C8C8);
    VXDrawSoftShadow(bmp->Canvas(), throughBitmap ? bmp.get() : nullptr, 40, 10, 49, 50, 2);
    struct Case {
      int32_t x, y, value;
    };
    const Case cases[] = {
        {40, 30, 40},   // exp(-1.6) at the image's edge
        {49, 30, 178},  // exp(-0.115) at the band's far side
        {40, 20, 40},   {40, 19, 200}, {40, 43, 40}, {40, 44, 200},  // rows top + w .. bottom - w + x + 3
        {45, 49, 200}, {50, 30, 200}, {39, 30, 200},
    };
    EXPECT_LT(blue(*bmp, 45, 48), 200);  // column 5 reaches row 48
    for (const Case& c : cases) {
      EXPECT_EQ(blue(*bmp, c.x, c.y), c.value) << c.x << "," << c.y << " bitmap " << throughBitmap;
      EXPECT_EQ(rgb(*bmp, c.x, c.y), uint32_t(c.value) * 0x010101u) << c.x << "," << c.y;
    }
  }
  for (const int32_t mode : {0, 4, -1}) {
    auto bmp = filledBitmap(60, 60, 0xC8C8C8);
    VXDrawSoftShadow(bmp->Canvas(), bmp.get(), 40, 10, 49, 50, mode);
    VXDrawSoftShadowEx(bmp->Canvas(), bmp.get(), 10, 40, 50, 49, mode);
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = 0; x < 60; ++x) ASSERT_EQ(rgb(*bmp, x, y), 0xC8C8C8u) << "mode " << mode;
  }
  {
    auto bmp = filledBitmap(60, 60, 0xC8C8C8);
    bmp->Canvas()->Brush()->SetColor(clBlack);
    VXDrawSoftShadow(bmp->Canvas(), bmp.get(), 40, 10, 49, 50, 1);
    EXPECT_EQ(rgb(*bmp, 40, 20), 0u);
    EXPECT_EQ(rgb(*bmp, 48, 50), 0u);
    EXPECT_EQ(rgb(*bmp, 40, 19), 0xC8C8C8u);
    EXPECT_EQ(rgb(*bmp, 49, 30), 0xC8C8C8u);
    EXPECT_EQ(rgb(*bmp, 40, 51), 0xC8C8C8u);
  }
  {
    auto bmp = filledBitmap(60, 60, 0x404040);
    VXDrawSoftShadow(bmp->Canvas(), bmp.get(), 40, 10, 49, 50, 3);
    EXPECT_EQ(rgb(*bmp, 40, 10), 0xFFFFFFu);
    EXPECT_EQ(rgb(*bmp, 50, 10), 0xFFFFFFu);  // columns 0 .. w
    EXPECT_EQ(rgb(*bmp, 45, 42), 0xFFFFFFu);
    EXPECT_EQ(rgb(*bmp, 40, 50), 0x404040u);  // the diagonal end: row 40 starts at column 8
    EXPECT_EQ(rgb(*bmp, 48, 50), 0xFFFFFFu);
    EXPECT_EQ(rgb(*bmp, 39, 20), 0x404040u);
    EXPECT_EQ(rgb(*bmp, 40, 9), 0x404040u);
  }
}

TEST_F(DecorationsTest, SoftShadowExAlongTheBottomSide) {
  auto bmp = filledBitmap(60, 60, 0xC8C8C8);
  VXDrawSoftShadowEx(bmp->Canvas(), bmp.get(), 10, 40, 50, 49, 2);
  EXPECT_EQ(rgb(*bmp, 30, 40), 40u * 0x010101u);
  EXPECT_EQ(rgb(*bmp, 30, 49), 178u * 0x010101u);
  EXPECT_EQ(rgb(*bmp, 19, 40), 0xC8C8C8u);
  EXPECT_EQ(rgb(*bmp, 20, 40), 40u * 0x010101u);
  EXPECT_EQ(rgb(*bmp, 30, 39), 0xC8C8C8u);
  EXPECT_EQ(rgb(*bmp, 30, 50), 0xC8C8C8u);
}

TEST_F(DecorationsTest, CurvedLineBendsToTheSideOfItsCurve) {
  for (const bool layer : {true, false}) {
    for (const double curve : {1.0, -1.0}) {
      auto bmp = filledBitmap(120, 120, clWhite);
      {
        TVXCanvas canvas(bmp->Canvas(), false, layer);
        canvas.Pen()->SetColor(clBlack);
        canvas.DrawCurvedLine(10, 60, 110, 60, curve, 10);
      }
      int32_t above = 0, below = 0;
      for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 120; ++x) {
          if (rgb(*bmp, x, y) == 0xFFFFFFu) continue;
          if (y < 59) ++above;
          if (y > 61) ++below;
        }
      // A half circle of radius 50: it reaches 49 rows away from the chord.
      if (curve > 0) {
        EXPECT_EQ(above, 0) << layer;
        EXPECT_GT(below, 100) << layer;
        EXPECT_NE(rgb(*bmp, 60, 109), 0xFFFFFFu) << layer;
      } else {
        EXPECT_EQ(below, 0) << layer;
        EXPECT_GT(above, 100) << layer;
        EXPECT_NE(rgb(*bmp, 60, 11), 0xFFFFFFu) << layer;
      }
    }
  }
}

TEST_F(DecorationsTest, CurvedLineComputesItsLimitsWithoutDrawing) {
  auto bmp = filledBitmap(120, 120, clWhite);
  TVXCanvas canvas(bmp->Canvas(), false, true);
  canvas.Pen()->SetColor(clBlack);
  TRect plim{60, 40, 60, 40};
  canvas.DrawCurvedLine(10, 40, 110, 40, 1, 10, true, plim);
  // 18 points 180/17 degrees apart; the lowest two lie 49.79 below, truncated.
  EXPECT_EQ(plim, (TRect{10, 40, 110, 89}));
  TRect same = plim;
  canvas.DrawCurvedLine(5, 5, 5, 5, 1, 10, true, same);  // no arc
  EXPECT_EQ(same, plim);
  canvas.DrawCurvedLine(5, 5, 50, 5, 0.5, 0, true, same);  // quality 0 does not divide by zero
  canvas.Flush();
  for (int32_t y = 0; y < 120; ++y)
    for (int32_t x = 0; x < 120; ++x) ASSERT_EQ(rgb(*bmp, x, y), 0xFFFFFFu);
}

}  // namespace
}  // namespace varnexa
