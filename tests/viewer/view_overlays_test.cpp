// The overlays drawn inverted (or in the grid pen) over white 24-bit pages.

#include <gtest/gtest.h>

#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/vxsettings.h"
#include "platform/gui/graphics.h"
#include "viewer/view_overlays.h"
#include "viewer/viewer_module.h"
#include "viewer_pixels.h"

namespace varnexa {
namespace {

using testing::filledBitmap;
using testing::pixel;

// The grid settings as the viewer module's start-up leaves them, restored
// after each case.
class ViewOverlays : public ::testing::Test {
protected:
  // The values are read after viewerStartup, so what TearDown puts back is what start-up left.
  // settings points at the shared global settings, so a case that writes through it changes what
  // the painting functions read.
  void SetUp() override {
    viewerStartup();
    settings = VXGetGlobalSettings();
    savedStep = settings->GridMajorStep;
    savedCount = settings->GuidelineCount;
  }
  void TearDown() override {
    // The step and the count go back before the module is shut down, so cases may change both
    // freely.
    settings->GridMajorStep = savedStep;
    settings->GuidelineCount = savedCount;
    viewerShutdown();
  }

  TVXVarnexaGlobalSettings* settings = nullptr;
  int32_t savedStep = 0, savedCount = 0;
};

// The black pixels along row Index (AlongX) or column Index.
std::vector<int32_t> blackAlong(TBitmap& bmp, bool AlongX, int32_t Index) {
  // Positions come out in rising order, and a pixel counts only when it is exactly clBlack.
  // Callers pick an Index between the lines that run the same way, because such a line would
  // report its whole length.
  std::vector<int32_t> found;
  const int32_t n = AlongX ? bmp.Width() : bmp.Height();
  for (int32_t i = 0; i < n; ++i)
    if ((AlongX ? pixel(bmp, i, Index) : pixel(bmp, Index, i)) == clBlack) found.push_back(i);
  return found;
}

TEST_F(ViewOverlays, ZoneCursorShapesCrossHairsAndRectangles) {
  struct Case {
    TVXCursorShape shape;
    int32_t sizeX, sizeY;
    bool crossHair;
    TRect expectedRect;
    std::vector<TPoint> black, white;
  };
  // A box of width w starts at centre - w / 2 + 1 and ends, exclusive, at centre + w / 2: 30
  // around 50 gives 36 to 65, with column 64 the last one drawn. Arm 13 covers 37 to 63, so that
  // rectangle ends at 64.
  const Case cases[] = {
      // Too small for the shape: the cross-hair alone, arm 13; the centre
      // is inverted twice.
      {vxcsCircle, 5, 5, true, {37, 37, 64, 64}, {{37, 50}, {63, 50}, {50, 37}, {50, 63}},
       {{36, 50}, {64, 50}, {50, 50}}},
      // Box (36, 31)-(65, 70) and arm min(15, 20) - 4 = 11.
      {vxcsRectangle, 30, 40, true, {36, 31, 65, 70}, {{36, 40}, {64, 40}, {45, 31}, {45, 69}, {39, 50}, {50, 39}},
       {{38, 50}, {50, 38}, {40, 40}}},
      {vxcsCircle, 30, 40, false, {36, 31, 65, 70}, {{36, 50}, {50, 31}}, {{36, 31}, {50, 50}, {45, 50}}},
      {vxcsRoundRect, 30, 30, false, {36, 36, 65, 65}, {{36, 50}, {50, 36}}, {{36, 36}, {50, 50}}},
      // From 24 on the arm shrinks; past 34 it stays 13.
      {vxcsRectangle, 100, 100, true, {1, 1, 100, 100}, {{37, 50}}, {{36, 50}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.shape) << " " << c.sizeX << "x" << c.sizeY);
    auto bmp = filledBitmap(120, 120, clWhite);
    TCanvas* canvas = bmp->Canvas();
    // The pen mode and brush style set here must still be there at the end, although the cursor is
    // drawn inverted and unfilled. rect starts with arbitrary numbers, so a match shows that it
    // was written.
    canvas->Pen()->SetMode(pmCopy);
    canvas->Brush()->SetStyle(bsSolid);
    TRect rect{1, 2, 3, 4};
    PaintZoneCursor(canvas, c.shape, TPoint{50, 50}, c.sizeX, c.sizeY, c.crossHair, rect,
                    ZoneCursorArea{120, 120, TRect{0, 0, 120, 120}, false});
    EXPECT_EQ(rect, c.expectedRect);
    for (const TPoint p : c.black) EXPECT_EQ(pixel(*bmp, p.X, p.Y), clBlack) << p.X << "," << p.Y;
    for (const TPoint p : c.white) EXPECT_EQ(pixel(*bmp, p.X, p.Y), clWhite) << p.X << "," << p.Y;
    EXPECT_EQ(canvas->Pen()->Mode(), pmCopy);
    EXPECT_EQ(canvas->Brush()->Style(), bsSolid);
  }
}

TEST_F(ViewOverlays, ZoneCursorClipOutsideCentreAndCloneTool) {
  auto bmp = filledBitmap(100, 100, clWhite);
  TRect rect;
  // The ruler area left of x = 45 stays as it was.
  PaintZoneCursor(bmp->Canvas(), vxcsRectangle, TPoint{50, 50}, 5, 5, true, rect,
                  ZoneCursorArea{100, 100, TRect{45, 0, 100, 100}, true});
  // The last field of ZoneCursorArea is true here, which widens the returned rectangle by 12 on
  // each side, to 25 and 76. The clip at x = 45 cuts the drawing but not this rectangle.
  EXPECT_EQ(rect, (TRect{37 - 12, 37 - 12, 64 + 12, 64 + 12}));
  EXPECT_EQ(pixel(*bmp, 40, 50), clWhite);
  EXPECT_EQ(pixel(*bmp, 46, 50), clBlack);
  // The clip is gone afterwards.
  bmp->Canvas()->SetPixels(1, 1, clRed);
  EXPECT_EQ(pixel(*bmp, 1, 1), clRed);

  // The default shape, or a centre off the 100 x 100 area, draws nothing and returns an empty
  // rectangle. Valid centres run from 0 to 99, so 100 and -1 are just outside; rect starts
  // non-empty to show that it is reset.
  for (const auto& [shape, centre] : {std::pair{vxcsDefault, TPoint{50, 50}}, std::pair{vxcsCircle, TPoint{100, 50}},
                                      std::pair{vxcsCircle, TPoint{-1, 50}}, std::pair{vxcsCircle, TPoint{50, 100}}}) {
    auto clean = filledBitmap(100, 100, clWhite);
    rect = TRect{1, 1, 2, 2};
    PaintZoneCursor(clean->Canvas(), shape, centre, 30, 30, true, rect,
                    ZoneCursorArea{100, 100, TRect{0, 0, 100, 100}, true});
    EXPECT_TRUE(rect.IsEmpty());
    EXPECT_TRUE(blackAlong(*clean, true, 50).empty());
  }
}

TEST_F(ViewOverlays, PixelGridAtFourHundredPercentWithHighlight) {
  auto bmp = filledBitmap(40, 40, clWhite);
  PixelGridParams p;
  p.DestX = 10;
  p.DestY = 6;
  p.DestWidth = 16;
  p.DestHeight = 12;
  p.SrcWidth = 4;
  p.SrcHeight = 3;
  PaintPixelGrid(bmp->Canvas(), p);
  EXPECT_EQ(blackAlong(*bmp, true, 8), (std::vector<int32_t>{10, 14, 18, 22, 26}));
  EXPECT_EQ(blackAlong(*bmp, false, 12), (std::vector<int32_t>{6, 10, 14, 18}));
  // Lines run from the destination's top to its bottom.
  EXPECT_EQ(pixel(*bmp, 12, 5), clWhite);
  EXPECT_EQ(pixel(*bmp, 12, 19), clWhite);

  auto framed = filledBitmap(40, 40, clWhite);
  p.HighlightedPixel = TPoint{1, 1};
  p.HighlightedPixelColor = clRed;
  // A conversion of 10 screen pixels per bitmap pixel: (1, 1) covers
  // (20, 16)-(30, 26), clear of the grid lines inside.
  p.Bmp2Scr = [&](int32_t bx, int32_t by) { return TPoint{p.DestX + bx * 10, p.DestY + by * 10}; };
  PaintPixelGrid(framed->Canvas(), p);
  // The highlight is a frame: (25, 16) lies on its top edge and (20, 21) on its left one, while
  // (25, 21) inside keeps the page's white.
  EXPECT_EQ(pixel(*framed, 25, 16), clRed);
  EXPECT_EQ(pixel(*framed, 20, 21), clRed);
  EXPECT_EQ(pixel(*framed, 25, 21), clWhite);
}

TEST_F(ViewOverlays, GridMajorStepAlternatesThePenMode) {
  // A red copying pen: the major lines use pmNotCopy (cyan).
  settings->GridPen()->SetMode(pmCopy);
  settings->GridPen()->SetColor(clRed);
  struct Case {
    int32_t step;
    std::vector<TColor> columns;
  };
  const Case cases[] = {
      {0, {clRed, clRed, clRed, clRed, clRed}},
      {1, {clRed, clRed, clRed, clRed, clRed}},
      {2, {clAqua, clRed, clAqua, clRed, clAqua}},
      {3, {clAqua, clRed, clRed, clAqua, clRed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    settings->GridMajorStep = c.step;
    auto bmp = filledBitmap(40, 40, clWhite);
    PaintPixelGrid(bmp->Canvas(), PixelGridParams{10, 6, 16, 12, 4, 3, {-1, -1}, clRed, nullptr});
    // Row 8 is between the horizontal lines at 6 and 10, so it shows the colour of the vertical
    // line alone.
    for (std::size_t i = 0; i < c.columns.size(); ++i)
      EXPECT_EQ(pixel(*bmp, 10 + int32_t(i) * 4, 8), c.columns[i]) << i;
  }
}

TEST_F(ViewOverlays, GuideLinesFollowTheCountAndTheClientSize) {
  // Halves round to the even number: 5 / 2 = 2.5 gives 2, not 3. The lines then split the client
  // evenly: four over a width of 200 stand 40 apart, at 50, 90, 130 and 170 after the offset of
  // 10, and two over a height of 100 stand at 20 + 33 and 20 + 67.
  settings->GuidelineCount = 5;
  auto bmp = filledBitmap(400, 300, clWhite);
  // m = max(round(2.5), round(1.67)) = 2; v = round(200 x 2 / 100) = 4;
  // h = round(1.67) = 2.
  PaintGuideLines(bmp->Canvas(), 200, 100, 10, 20, 400, 300);
  EXPECT_EQ(blackAlong(*bmp, true, 30), (std::vector<int32_t>{50, 90, 130, 170}));
  EXPECT_EQ(blackAlong(*bmp, false, 15), (std::vector<int32_t>{53, 87}));

  // A client taller than wide takes m vertical lines.
  auto tall = filledBitmap(300, 400, clWhite);
  PaintGuideLines(tall->Canvas(), 100, 200, 0, 0, 300, 400);
  // m = max(round(1.67), round(2.5)) = 2 vertical lines, round(2.5) = 2 horizontal.
  EXPECT_EQ(blackAlong(*tall, true, 10), (std::vector<int32_t>{33, 67}));
  EXPECT_EQ(blackAlong(*tall, false, 5), (std::vector<int32_t>{67, 133}));
}

TEST_F(ViewOverlays, RulerGuidesAtLabelPositions) {
  struct Case {
    const char* what;
    RulerGuideAxis horizontal;
    std::vector<int32_t> columns;
  };
  // Value v lands at NearRulerArea + (v - ViewPos) * DotPerUnit. Value 1 is at 20 + 10 = 30; with
  // ViewPos 2.5 value 3 is at 25, while 1 and 2 fall under the ruler.
  RulerGuideAxis base;
  base.DotPerUnit = 10;
  base.ViewPos = 0;
  base.LabelFrequency = 1;
  base.NearRulerArea = 20;
  base.FarRulerArea = 0;
  base.ClientExtent = 100;
  base.BitmapExtent = 5;
  auto with = [&](auto change) {
    RulerGuideAxis a = base;
    change(a);
    return a;
  };
  // The frequency doubles until the labels are far enough apart: 10 and 20 pixels are below 25, 40
  // is not, so value 4 at 60 remains. With negative values on, the bitmap extent of 5 no longer
  // ends the row, and 8 and 12 appear at 100 and 140.
  const Case cases[] = {
      {"values 1..5 past the ruler", base, {30, 40, 50, 60, 70}},
      {"spacing doubles the frequency to 4", with([](RulerGuideAxis& a) { a.MinLabelSpacing = 25; }), {60}},
      {"negative and large values too",
       with([](RulerGuideAxis& a) {
         a.MinLabelSpacing = 25;
         a.DisplayNegativeValues = true;
       }),
       {60, 100, 140}},
      {"origin between labels", with([](RulerGuideAxis& a) { a.ViewPos = 2.5; }), {25, 35, 45}},
      // Values 0..5 mirrored: value 0 lands at 100, past the ruler.
      {"inverted", with([](RulerGuideAxis& a) { a.Inverted = true; }), {50, 60, 70, 80, 90, 100}},
      {"no scale", with([](RulerGuideAxis& a) { a.DotPerUnit = 0; }), {}},
  };
  RulerGuideAxis vertical;
  vertical.DotPerUnit = 0;  // no horizontal lines
  vertical.NearRulerArea = 10;
  vertical.FarRulerArea = 5;
  vertical.ClientExtent = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bmp = filledBitmap(160, 60, clWhite);
    PaintRulerGuides(bmp->Canvas(), c.horizontal, vertical);
    EXPECT_EQ(blackAlong(*bmp, true, 30), c.columns);
    // The lines span the vertical axis without its ruler areas.
    if (!c.columns.empty()) {
      // The lines end before 60 - 5 = 55, so row 54 is the last one drawn.
      EXPECT_EQ(pixel(*bmp, c.columns[0], 9), clWhite);
      EXPECT_EQ(pixel(*bmp, c.columns[0], 10), clBlack);
      EXPECT_EQ(pixel(*bmp, c.columns[0], 54), clBlack);
      EXPECT_EQ(pixel(*bmp, c.columns[0], 55), clWhite);
    }
  }

  // The vertical ruler gives horizontal lines.
  auto bmp = filledBitmap(60, 160, clWhite);
  RulerGuideAxis none = base;
  none.DotPerUnit = 0;
  none.ClientExtent = 60;
  PaintRulerGuides(bmp->Canvas(), none, base);
  EXPECT_EQ(blackAlong(*bmp, false, 30), (std::vector<int32_t>{30, 40, 50, 60, 70}));
}

TEST(ViewSoftCrop, AddAndGridOutsideLayerZero) {
  TVXBitmap dest;
  ASSERT_TRUE(dest.Allocate(10, 8, vx24RGB));
  // Rows are stored as blue, green, red; setAll and at both turn that round, so the triples in the
  // test read red, green, blue.
  auto setAll = [&](uint8_t r, uint8_t g, uint8_t b) {
    for (int32_t y = 0; y < dest.Height(); ++y) {
      auto* row = static_cast<uint8_t*>(dest.ScanLine(y));
      for (int32_t x = 0; x < dest.Width(); ++x) {
        row[x * 3] = b;
        row[x * 3 + 1] = g;
        row[x * 3 + 2] = r;
      }
    }
  };
  auto at = [&](int32_t x, int32_t y) {
    const auto* p = static_cast<const uint8_t*>(dest.ScanLine(y)) + x * 3;
    return std::array<int, 3>{p[2], p[1], p[0]};
  };
  // Layer 0 at (2, 2), 4 x 3.
  const TRect inside{2, 2, 4, 3};

  struct AddCase {
    std::array<uint8_t, 3> before;
    int32_t value;
    std::array<int, 3> after;
  };
  // The rectangle inside holds x, y, width and height, not two corners. Sums are clamped per
  // channel: 200 + 60 stops at 255 and 10 - 15 at 0.
  const AddCase adds[] = {
      {{200, 200, 200}, 60, {255, 255, 255}},
      {{10, 20, 30}, 60, {70, 80, 90}},
      {{10, 20, 30}, -15, {0, 5, 15}},
  };
  for (const AddCase& c : adds) {
    setAll(c.before[0], c.before[1], c.before[2]);
    ApplySoftCrop(&dest, vxsfAdd, c.value, inside);
    const std::array<int, 3> before{c.before[0], c.before[1], c.before[2]};
    EXPECT_EQ(at(0, 0), c.after);
    // The column x + width and the row y + height count as outside.
    EXPECT_EQ(at(6, 3), c.after);
    EXPECT_EQ(at(3, 5), c.after);
    EXPECT_EQ(at(5, 4), before);
    EXPECT_EQ(at(2, 2), before);
  }

  setAll(10, 20, 30);
  // Outside the layer the grid turns pixels with an even x + y to mid grey and leaves the odd
  // ones. (6, 4) has an even sum and still keeps its colour, because the border counts as inside.
  ApplySoftCrop(&dest, vxsfGrid, 60, inside);
  const std::array<int, 3> mid{128, 128, 128}, kept{10, 20, 30};
  EXPECT_EQ(at(0, 0), mid);
  EXPECT_EQ(at(1, 0), kept);
  EXPECT_EQ(at(9, 7), mid);
  EXPECT_EQ(at(8, 7), kept);
  // Here the column x + width and the row y + height count as inside.
  EXPECT_EQ(at(6, 4), kept);
  EXPECT_EQ(at(4, 5), kept);
  EXPECT_EQ(at(7, 5), mid);
  EXPECT_EQ(at(4, 6), mid);

  setAll(10, 20, 30);
  // These modes leave the bitmap alone and a null bitmap is accepted; (0, 0) is outside the layer,
  // where adding 60 would have shown.
  for (const TVXSoftCropMode mode : {vxsfNone, vxsfAlphaBlend}) ApplySoftCrop(&dest, mode, 60, inside);
  ApplySoftCrop(nullptr, vxsfAdd, 60, inside);
  EXPECT_EQ(at(0, 0), kept);
}

}  // namespace
}  // namespace varnexa
