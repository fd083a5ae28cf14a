// Catalogue shapes on canvases: the fill and border inside the box, the
// ratio fitting, the simple figures, smoothing put back, shape regions, and
// the picker items.

#include "bitmap/shape_drawing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bitmap/canvas.h"
#include "bitmap/shape_catalogue.h"
#include "foundation/definitions.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/gui/graphics.h"
#include "platform/gui/image_list.h"
#include "tests/support/platform_bitmaps.h"

namespace varnexa {
namespace {

using testing::rgb;
using testing::whiteBitmap;

constexpr uint32_t kWhite = 0xFFFFFF;

// The box of the pixels that are not white.
TRect inkBounds(TBitmap& bmp) {
  TRect r{INT32_MAX, INT32_MAX, -1, -1};
  for (int32_t y = 0; y < bmp.Height(); ++y)
    for (int32_t x = 0; x < bmp.Width(); ++x)
      if (rgb(bmp, x, y) != kWhite) {
        r.Left = std::min(r.Left, x), r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x), r.Bottom = std::max(r.Bottom, y);
      }
  return r;
}

TEST(ShapeDrawing, FillAndBorderStayInsideTheFittedBox) {
  struct Case {
    const char* what;
    TVXShape shape;
    int32_t ratioMode;
    TColor border;
    int32_t borderWidth;
    TRect ink;  // inclusive
  };
  const Case cases[] = {
      // No border colour: the whole box is the fill's, however wide the pen.
      {"no border", vxsRectangle, 0, clNone, 5, {10, 10, 69, 49}},
      {"border inside", vxsRectangle, 0, clBlack, 4, {10, 10, 69, 49}},
      // The female figure keeps its 0.45 ratio in the 60 x 40 box: 18 wide.
      {"own ratio", vxsFemale, 2, clNone, 0, {31, 10, 48, 49}},
      {"ratio mode 0", vxsFemale, 0, clNone, 0, {10, 10, 69, 49}},
  };
  for (const Case& c : cases) {
    auto bmp = whiteBitmap(80, 60);
    TVXCanvas canvas(bmp->Canvas(), false, true);
    VXDrawShape(canvas, c.shape, 10, 10, 60, 40, c.ratioMode, c.border, c.borderWidth, 0x0000FF, clNone, gpgNone,
                false, 0, 0);
    canvas.Flush();
    const TRect ink = inkBounds(*bmp);
    EXPECT_NEAR(ink.Left, c.ink.Left, 1) << c.what;
    EXPECT_NEAR(ink.Top, c.ink.Top, 1) << c.what;
    EXPECT_NEAR(ink.Right, c.ink.Right, 1) << c.what;
    EXPECT_NEAR(ink.Bottom, c.ink.Bottom, 1) << c.what;
  }
  // The border is drawn in its colour along the edge, the fill within.
  auto bmp = whiteBitmap(80, 60);
  TVXCanvas canvas(bmp->Canvas(), false, true);
  VXDrawShape(canvas, vxsRectangle, 10, 10, 60, 40, 0, clBlack, 4, 0x0000FF, clNone, gpgNone, false, 0, 0);
  canvas.Flush();
  EXPECT_EQ(rgb(*bmp, 11, 30), 0x000000u);
  EXPECT_EQ(rgb(*bmp, 40, 30), 0xFF0000u);
}

TEST(ShapeDrawing, GradientRunsFromFillToSecondColour) {
  auto bmp = whiteBitmap(100, 100);
  TVXCanvas canvas(bmp->Canvas(), false, true);
  VXDrawShape(canvas, vxsRectangle, 0, 0, 100, 100, 0, clNone, 0, TColor(0x0000FF), TColor(0xFF0000), gpgVertical,
              false, 0, 0);
  canvas.Flush();
  const uint32_t top = rgb(*bmp, 50, 2), bottom = rgb(*bmp, 50, 97);
  EXPECT_GT(top >> 16, 200u) << std::hex << top;
  EXPECT_GT(bottom & 0xFF, 200u) << std::hex << bottom;
}

TEST(ShapeDrawing, SmoothingIsPutBackAlsoAfterAFailure) {
  auto bmp = whiteBitmap(20, 20);
  TVXCanvas canvas(bmp->Canvas(), false, true);
  canvas.SetSmoothingMode(vxsmBestRenderingQuality);
  VXDrawShape(canvas, vxsStar5, 0, 0, 20, 20, 0, clBlack, 1, clRed, clNone, gpgNone, true, 0, 0);
  EXPECT_EQ(canvas.SmoothingMode(), vxsmBestRenderingQuality);
  EXPECT_THROW(VXDrawShape(canvas, TVXShape(100), 0, 0, 20, 20, 0, clBlack, 1, clRed, clNone, gpgNone, true, 0, 0),
               EVXException);
  EXPECT_EQ(canvas.SmoothingMode(), vxsmBestRenderingQuality);
  VXDrawBasicShape(canvas, 0, 0, 20, 20, clBlack, 1, 1, clRed, clNone, gpgNone, 1, vxsEllipse, 0, true);
  EXPECT_EQ(canvas.SmoothingMode(), vxsmBestRenderingQuality);
}

TEST(ShapeDrawing, BasicShapes) {
  // A box one pixel wide is the rectangle (5, 5) - (7, 25), whatever the
  // shape; without a pen its right and bottom edges stay out, as in GDI.
  auto bmp = whiteBitmap(20, 30);
  TVXCanvas canvas(bmp->Canvas(), false, true);
  VXDrawBasicShape(canvas, 5, 5, 1, 20, clNone, 0, 1, TColor(0x00FF00), clNone, gpgNone, 1, vxsEllipse, 0, false);
  canvas.Flush();
  EXPECT_EQ(inkBounds(*bmp), (TRect{5, 5, 5, 23}));

  // An ellipse leaves the corners of its box white; a rectangle fills them.
  for (const auto& [shape, cornerInked] : {std::pair{vxsEllipse, false}, std::pair{vxsRectangle, true},
                                           std::pair{vxsRoundRect, false}}) {
    auto b = whiteBitmap(40, 40);
    TVXCanvas c(b->Canvas(), false, true);
    VXDrawBasicShape(c, 0, 0, 40, 40, clNone, 0, 1, TColor(0x00FF00), clNone, gpgNone, 1, shape, 20, false);
    c.Flush();
    EXPECT_EQ(rgb(*b, 20, 20), 0x00FF00u);
    EXPECT_EQ(rgb(*b, 1, 1) != kWhite, cornerInked) << VXShapeName(shape);
  }
}

TEST(ShapeDrawing, GdiOutlineMatchesTheDrawingCanvas) {
  auto a = whiteBitmap(60, 60);
  auto b = whiteBitmap(60, 60);
  VXDrawShapeGDI(a->Canvas(), vxsHeart, 5, 5, 50, 50, 2, clNone, 0, 0x0000FF, 0, 0);
  TVXCanvas canvas(b->Canvas(), false, true);
  VXDrawShape(canvas, vxsHeart, 5, 5, 50, 50, 2, clNone, 0, 0x0000FF, clNone, gpgNone, false, 0, 0);
  canvas.Flush();
  int32_t differ = 0, inked = 0;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 60; ++x) {
      inked += rgb(*a, x, y) != kWhite;
      differ += (rgb(*a, x, y) != kWhite) != (rgb(*b, x, y) != kWhite);
    }
  EXPECT_GT(inked, 1000);
  EXPECT_LT(differ, inked / 20);
}

TEST(ShapeRegions, KindsAndMembership) {
  struct Case {
    TVXShape shape;
    int32_t angle;
    int32_t kind;
    TPoint in, out;
  };
  const Case cases[] = {
      {vxsRectangle, 0, SIMPLEREGION, {1, 1}, {101, 50}},
      {vxsRectangle, 90, SIMPLEREGION, {1, 1}, {-1, 50}},
      {vxsRectangle, 45, COMPLEXREGION, {50, 50}, {3, 3}},
      {vxsEllipse, 0, COMPLEXREGION, {50, 50}, {3, 3}},
      {vxsDiamond, 0, COMPLEXREGION, {50, 50}, {5, 5}},
      // A frame runs round its two edges in opposite directions: hollow
      // under the winding rule too.
      {vxsFrame, 0, COMPLEXREGION, {2, 50}, {50, 50}},
  };
  for (const Case& c : cases) {
    HRGN region = VXCreateShapeRegion(c.shape, TRect{0, 0, 100, 100}, 2, c.angle);
    ASSERT_NE(region, nullptr);
    TRect box{};
    EXPECT_EQ(GetRgnBox(region, &box), c.kind) << VXShapeName(c.shape) << " " << c.angle;
    EXPECT_TRUE(PtInRegion(region, c.in.X, c.in.Y)) << VXShapeName(c.shape) << " " << c.angle;
    EXPECT_FALSE(PtInRegion(region, c.out.X, c.out.Y)) << VXShapeName(c.shape) << " " << c.angle;
    EXPECT_TRUE(DeleteObject(region));
  }
  // A shape with its own ratio is fitted: the female figure is 45 wide.
  HRGN female = VXCreateShapeRegion(vxsFemale, 0, 0, 100, 100, 2, 0);
  TRect box{};
  (void)GetRgnBox(female, &box);
  EXPECT_NEAR(box.Right - box.Left, 45, 2);
  EXPECT_TRUE(DeleteObject(female));
  // Too few points make an empty region; an unknown rule none.
  const TPoint two[] = {{0, 0}, {5, 5}};
  HRGN empty = CreatePolygonRgn(two, 2, WINDING);
  EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
  EXPECT_TRUE(DeleteObject(empty));
  EXPECT_EQ(CreatePolygonRgn(two, 2, 7), nullptr);
}

TEST(ShapePickers, ShapeItemsAndTiles) {
  auto bmp = whiteBitmap(200, 30);
  TCanvas* canvas = bmp->Canvas();
  canvas->Brush()->SetColor(clWhite);
  VXDrawShapeListItem(canvas, TRect{0, 0, 200, 30}, true, vxsRectangle, TColor(0x0000FF), true);
  // The shape in a 24 x 24 square at (3, 3), the name from x = 32.
  EXPECT_EQ(rgb(*bmp, 14, 14), 0xFF0000u);
  EXPECT_EQ(rgb(*bmp, 29, 14), kWhite);
  bool text = false;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 32; x < 200; ++x) text |= rgb(*bmp, x, y) != kWhite;
  EXPECT_TRUE(text);
  // Disabled: the shape in the grey-text colour.
  VXDrawShapeListItem(canvas, TRect{0, 0, 200, 30}, false, vxsRectangle, TColor(0x0000FF), false);
  EXPECT_NE(rgb(*bmp, 14, 14), 0xFF0000u);

  // Tiles of a 2 x 2 picture from the top left.
  TBitmap tile;
  tile.SetPixelFormat(pf24bit);
  tile.SetSize(2, 2);
  tile.Canvas()->Brush()->SetColor(clWhite);
  tile.Canvas()->FillRect(TRect{0, 0, 2, 2});
  tile.Canvas()->SetPixels(0, 0, TColor(0x000000));
  auto tiled = whiteBitmap(5, 5);
  VXTileGraphic(tiled->Canvas(), 5, 5, &tile);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x)
      EXPECT_EQ(rgb(*tiled, x, y), x % 2 == 0 && y % 2 == 0 ? 0u : kWhite) << x << "," << y;
  VXTileGraphic(tiled->Canvas(), 5, 5, nullptr);
}

TEST(ShapePickers, ImageItems) {
  TImageList images;
  images.SetWidth(8);
  images.SetHeight(8);
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(8, 8);
  picture.Canvas()->Brush()->SetColor(TColor(0x0000FF));
  picture.Canvas()->FillRect(TRect{0, 0, 8, 8});
  ASSERT_EQ(images.Add(&picture, nullptr), 0);
  for (const bool enabled : {true, false}) {
    auto bmp = whiteBitmap(120, 20);
    bmp->Canvas()->Brush()->SetColor(clWhite);
    VXDrawImageListItem(bmp->Canvas(), TRect{0, 0, 120, 20}, enabled, "A long item text that does not fit", &images,
                        0);
    // The picture at (2, 6), red when enabled and greyed when not.
    const uint32_t p = rgb(*bmp, 5, 9);
    if (enabled) {
      EXPECT_EQ(p, 0xFF0000u);
    } else {
      EXPECT_EQ(p >> 16, p & 0xFF);
    }
    // The text is cut to the room left: nothing reaches the right edge.
    for (int32_t y = 0; y < 20; ++y) EXPECT_EQ(rgb(*bmp, 118, y), kWhite);
  }
}

}  // namespace
}  // namespace varnexa
