// The image layer painting into a viewer's back buffer: the background taken
// straight from its bitmap, rotated layers (their turned box and corners, and
// the box put back afterwards), the frame at the view's zoom and the
// magnifier.

#include "layers/image_layer.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/vxsettings.h"
#include "test_layers.h"
#include "tests/support/restorer.h"

namespace varnexa {
namespace {

using testing::kRed;
using testing::TestViewer;

constexpr TColor kGreen = 0x00FF00;

void paint(TVXLayer& Layer, TVXBitmap& Dst, int32_t Index, TVXAntialiasMode RotationFilter = vxrNone,
           TResampleFilter Filter = rfNone) {
  std::vector<int32_t> xl, yl;
  Layer.PaintTo(&Dst, Index, xl, yl, nullptr, 0, 0, Dst.Width(), Dst.Height(), 0, 0, Dst.Width(), Dst.Height(),
                true, false, Filter, RotationFilter, false);
}

// Red r = 2x, green g = 2y: every pixel tells where it came from.
void fillGradient(TVXBitmap& B) {
  for (int32_t y = 0; y < B.Height(); ++y)
    for (int32_t x = 0; x < B.Width(); ++x) B.SetPixels(x, y, TRGB{0, uint8_t(2 * y), uint8_t(2 * x)});
}

bool isRed(const TRGB& p) { return p.r > 200 && p.g < 50 && p.b < 50; }

TEST(ImageLayerPaint, BackgroundGoesStraightFromItsBitmap) {
  for (const double zoom : {100.0, 200.0}) {
    SCOPED_TRACE(zoom);
    TestViewer viewer;
    viewer.zoom = zoom;
    TVXImageLayer bg(&viewer, 8, 6);
    fillGradient(*bg.Bitmap());
    viewer.layers = {&bg};
    const int32_t dw = int32_t(8 * zoom / 100), dh = int32_t(6 * zoom / 100);
    TVXBitmap dst(dw, dh, vx24RGB), expected(dw, dh, vx24RGB);
    dst.Fill(0.0);
    expected.Fill(0.0);
    std::vector<int32_t> xl, yl, xr, yr;
    bg.PaintTo(&dst, 0, xl, yl, nullptr, 0, 0, dw, dh, 0, 0, 8, 6, true, false, rfNone, vxrNone, false);
    bg.Bitmap()->RenderToTVXBitmap(&expected, xr, yr, nullptr, 0, 0, dw, dh, 0, 0, 8, 6, true, false, 255, rfNone,
                                   true, vxlNormal, 1.0);
    EXPECT_EQ(bg.DrawingInfo(), (TVXDrawingInfo{0, 0, dw, dh, 0, 0, 8, 6}));
    for (int32_t y = 0; y < dh; ++y)
      for (int32_t x = 0; x < dw; ++x) ASSERT_EQ(dst.GetPixels(x, y), expected.GetPixels(x, y)) << x << "," << y;
    EXPECT_EQ(viewer.beforeDraws, 0) << "the direct road has no render finishing step";
    // The bitmap itself is untouched.
    EXPECT_EQ(bg.Bitmap()->GetPixels(3, 2), (TRGB{0, 4, 6}));
  }
}

TEST(ImageLayerPaint, BackgroundWithBeforeDrawHandlerOrOffsetTakesTheFullRoad) {
  struct Case {
    std::string name;
    bool handler;
    int32_t posX;
  };
  for (const Case& c : {Case{"handler", true, 0}, Case{"moved", false, 2}}) {
    SCOPED_TRACE(c.name);
    TestViewer viewer;
    int fired = 0;
    if (c.handler) viewer.onBeforeDraw = [&](TVXBitmap*, int32_t) { ++fired; };
    TVXImageLayer bg(&viewer, 8, 6);
    bg.Bitmap()->Fill(double(kRed));
    bg.SetPosX(c.posX);
    viewer.layers = {&bg};
    TVXBitmap dst(12, 6, vx24RGB);
    dst.Fill(0.0);
    paint(bg, dst, 0);
    EXPECT_EQ(viewer.beforeDraws, 1);
    // The box comes from the layer, not from the rectangles handed in.
    EXPECT_EQ(bg.DrawingInfo(), (TVXDrawingInfo{c.posX, 0, 8, 6, 0, 0, 8, 6}));
    EXPECT_TRUE(isRed(dst.GetPixels(c.posX, 0)));
    EXPECT_TRUE(isRed(dst.GetPixels(c.posX + 7, 5)));
    EXPECT_EQ(dst.GetPixels(c.posX + 8, 3), (TRGB{0, 0, 0}));
  }
}

TEST(ImageLayerPaint, FrameWidthScalesWithTheZoom) {
  // Border width 2 bitmap pixels: a stroke of 2 screen pixels at 100 %, 4 at
  // 200 %, on the background's direct road and on the full road alike.
  struct Case {
    double zoom;
    int32_t index;
    int32_t stroke;
  };
  for (const Case& c : {Case{100, 0, 2}, Case{200, 0, 4}, Case{100, 1, 2}, Case{200, 1, 4}}) {
    SCOPED_TRACE(::testing::Message() << "zoom " << c.zoom << " layer " << c.index);
    TestViewer viewer;
    viewer.zoom = c.zoom;
    TVXImageLayer bg(&viewer, 20, 20), top(&viewer, 20, 20);
    TVXImageLayer& l = c.index == 0 ? bg : top;
    viewer.layers = {&bg, &top};
    l.Bitmap()->Fill(double(kGreen));
    l.SetBorderColor(kRed);
    l.SetBorderWidth(2);
    const int32_t side = int32_t(20 * c.zoom / 100);
    TVXBitmap dst(side, side, vx24RGB);
    dst.Fill(0.0);
    std::vector<int32_t> xl, yl;
    l.PaintTo(&dst, c.index, xl, yl, nullptr, 0, 0, side, side, 0, 0, 20, 20, true, false, rfNone, vxrNone, false);
    const int32_t mid = side / 2;
    int32_t left = 0, right = 0, top_ = 0;
    for (int32_t i = 0; i < side / 2; ++i) {
      left += isRed(dst.GetPixels(i, mid)) ? 1 : 0;
      right += isRed(dst.GetPixels(side - 1 - i, mid)) ? 1 : 0;
      top_ += isRed(dst.GetPixels(mid, i)) ? 1 : 0;
    }
    EXPECT_EQ(left, c.stroke);
    EXPECT_EQ(top_, c.stroke);
    // The right and bottom edges end one pixel past the box (exclusive
    // corner plus one), so at most the stroke shows inside it.
    EXPECT_GE(right, c.stroke - 1);
    EXPECT_LE(right, c.stroke);
    EXPECT_EQ(dst.GetPixels(mid, mid), (TRGB{0, 255, 0})) << "the picture is drawn inside the frame";
    EXPECT_EQ(l.Bitmap()->GetPixels(0, 10), (TRGB{0, 255, 0})) << "the frame is not drawn into the picture";
  }
}

// ---- rotation --------------------------------------------------------------------

struct RotationCase {
  std::string name;
  double angle;
  TVXAntialiasMode filter;
  double zoom;
  // Corners of the 40 x 20 layer at (30, 30) on the client area.
  std::array<TPoint, 4> corners;
  // The turned box during the paint, in bitmap pixels.
  int32_t boxX, boxY;
};

// About the centre (20, 10); the offsets turned on screen anticlockwise
// (x' = c dx + s dy, y' = -s dx + c dy) and rounded. For 33.3 degrees,
// c = 0.835807, s = 0.549023:
//   (-20,-10) -> (-22.206,  2.622) -> (-2, 13)
//   ( 20,-10) -> ( 11.226,-19.338) -> (31, -9)
//   ( 20, 10) -> ( 22.206, -2.622) -> (42,  7)
//   (-20, 10) -> (-11.226, 19.338) -> ( 9, 29)
// and for 90 degrees (x' = dy, y' = -dx): (10, 30), (10, -10), (30, -10),
// (30, 30). Then (30, 30) added and the zoom applied.
const std::vector<RotationCase>& rotationCases() {
  static const std::vector<RotationCase> cases{
      {"90 nearest", 90, vxrNone, 100, {TPoint{40, 60}, TPoint{40, 20}, TPoint{60, 20}, TPoint{60, 60}}, 40, 20},
      {"90 bilinear", 90, vxrBilinear, 100, {TPoint{40, 60}, TPoint{40, 20}, TPoint{60, 20}, TPoint{60, 60}}, 40, 20},
      {"90 nearest zoom 200", 90, vxrNone, 200,
       {TPoint{80, 120}, TPoint{80, 40}, TPoint{120, 40}, TPoint{120, 120}}, 40, 20},
      {"33.3 nearest", 33.3, vxrNone, 100, {TPoint{28, 43}, TPoint{61, 21}, TPoint{72, 37}, TPoint{39, 59}}, 28, 21},
      {"33.3 bilinear", 33.3, vxrBilinear, 100, {TPoint{28, 43}, TPoint{61, 21}, TPoint{72, 37}, TPoint{39, 59}}, 28,
       21},
  };
  return cases;
}

struct DuringPaint {
  double posX = -1, posY = -1, width = -1, height = -1;
  int32_t drawnW = -1, drawnH = -1;
};

TEST(ImageLayerPaint, RotatedLayerDrawsItsTurnedBoxAndPutsTheBoxBack) {
  for (const RotationCase& c : rotationCases()) {
    SCOPED_TRACE(c.name);
    TestViewer viewer;
    viewer.zoom = c.zoom;
    TVXImageLayer bg(&viewer, 100, 100), l(&viewer, 40, 20);
    viewer.layers = {&bg, &l};
    l.Bitmap()->Fill(double(kRed));
    l.SetPosX(30);
    l.SetPosY(30);
    l.SetRotate(c.angle);
    DuringPaint during;
    viewer.onBeforeDraw = [&](TVXBitmap* S, int32_t Index) {
      if (Index != 1) return;
      during = {l.PosXD(), l.PosYD(), l.WidthD(), l.HeightD(), S->Width(), S->Height()};
    };
    const int32_t side = int32_t(100 * c.zoom / 100);
    TVXBitmap dst(side, side, vx24RGB);
    dst.Fill(0.0);
    paint(l, dst, 1, c.filter);

    EXPECT_EQ(l.RotatedClientAreaPts, c.corners);
    EXPECT_EQ(during.posX, c.boxX);
    EXPECT_EQ(during.posY, c.boxY);
    EXPECT_EQ(during.width, during.drawnW) << "WidthD is the turned picture's while it is drawn";
    EXPECT_EQ(during.height, during.drawnH);
    // The turned picture is about as large as the box of its corners.
    int32_t maxX = 0, maxY = 0;
    for (const TPoint& p : c.corners) {
      maxX = std::max(maxX, p.X);
      maxY = std::max(maxY, p.Y);
    }
    const double z = c.zoom / 100;
    EXPECT_NEAR(during.width, maxX / z - c.boxX, 2);
    EXPECT_NEAR(during.height, maxY / z - c.boxY, 2);

    // Afterwards the layer is where and as large as it was.
    EXPECT_EQ(l.PosXD(), 30);
    EXPECT_EQ(l.PosYD(), 30);
    EXPECT_EQ(l.WidthD(), 40);
    EXPECT_EQ(l.HeightD(), 20);
    EXPECT_TRUE(l.IsOriginalSize());
    EXPECT_EQ(l.Rotate(), c.angle);

    // The centre is painted, the corners of the turned box stay as they were.
    const int32_t cx = int32_t(50 * z), cy = int32_t(40 * z);
    EXPECT_TRUE(isRed(dst.GetPixels(cx, cy)));
    if (c.angle == 90) {
      // A quarter turn fills its box exactly: 20 wide, 40 high.
      EXPECT_TRUE(isRed(dst.GetPixels(int32_t(41 * z), int32_t(21 * z))));
      EXPECT_TRUE(isRed(dst.GetPixels(int32_t(59 * z), int32_t(59 * z))));
      EXPECT_EQ(dst.GetPixels(int32_t(38 * z), int32_t(40 * z)), (TRGB{0, 0, 0}));
      EXPECT_EQ(dst.GetPixels(int32_t(62 * z), int32_t(40 * z)), (TRGB{0, 0, 0}));
    } else {
      const int32_t x0 = c.boxX, y0 = c.boxY, x1 = maxX - 1, y1 = maxY - 1;
      for (const TPoint& p : {TPoint{x0 + 1, y0 + 1}, TPoint{x1 - 1, y0 + 1}, TPoint{x1 - 1, y1 - 1},
                              TPoint{x0 + 1, y1 - 1}})
        EXPECT_EQ(dst.GetPixels(p.X, p.Y), (TRGB{0, 0, 0})) << p.X << "," << p.Y << " is transparent";
    }
  }
}

TEST(ImageLayerPaint, RotatedBoxFollowsTheCurrentSizeAndAngle) {
  TestViewer viewer;
  TVXImageLayer bg(&viewer, 100, 100), l(&viewer, 40, 20);
  viewer.layers = {&bg, &l};
  l.Bitmap()->Fill(double(kRed));
  l.SetPosX(30);
  l.SetPosY(30);
  l.SetRotate(33.3);
  TVXBitmap dst(100, 100, vx24RGB);
  paint(l, dst, 1);
  paint(l, dst, 1);  // a second paint starts from the same values
  EXPECT_EQ(l.RotatedClientAreaPts, rotationCases()[3].corners);
  l.SetRotate(90);
  paint(l, dst, 1);
  EXPECT_EQ(l.RotatedClientAreaPts, rotationCases()[0].corners);
  // Stretched to 60 x 20: about (30, 10); corners (0,0) -> (20, 40) and so on.
  l.SetWidth(60);
  paint(l, dst, 1);
  EXPECT_EQ(l.RotatedClientAreaPts,
            (std::array<TPoint, 4>{TPoint{50, 70}, TPoint{50, 10}, TPoint{70, 10}, TPoint{70, 70}}));
  EXPECT_EQ(l.WidthD(), 60);
  EXPECT_EQ(l.PosXD(), 30);
}

TEST(ImageLayerPaint, FlippedRotatedLayerIsFlippedOnce) {
  // Left half red, right half green, turned by a quarter: red below, green
  // above; flipped vertically first the other way round.
  for (const TVXAntialiasMode filter : {vxrNone, vxrBilinear}) {
    for (const bool flipped : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "filter " << int(filter) << " flipped " << flipped);
      TestViewer viewer;
      TVXImageLayer bg(&viewer, 100, 100), l(&viewer, 40, 20);
      viewer.layers = {&bg, &l};
      l.Bitmap()->Fill(double(kGreen));
      l.Bitmap()->FillRect(0, 0, 19, 19, double(kRed));
      l.SetPosX(30);
      l.SetPosY(30);
      l.SetRotate(90);
      if (flipped) l.SetFlip(fdVertical);
      TVXBitmap dst(100, 100, vx24RGB);
      dst.Fill(0.0);
      paint(l, dst, 1, filter);
      // The turned box is (40, 20)-(60, 60).
      EXPECT_EQ(isRed(dst.GetPixels(50, 52)), !flipped);
      EXPECT_EQ(isRed(dst.GetPixels(50, 28)), flipped);
      EXPECT_EQ(dst.GetPixels(50, 52).g > 240, flipped);
    }
  }
}

TEST(ImageLayerPaint, BoxIsPutBackWhenPaintingThrows) {
  for (const TVXAntialiasMode filter : {vxrNone, vxrBilinear}) {
    TestViewer viewer;
    TVXImageLayer bg(&viewer, 100, 100), l(&viewer, 40, 20);
    viewer.layers = {&bg, &l};
    l.SetBounds(30.5, 30.25, 40, 20);
    l.SetRotate(33.3);
    viewer.onBeforeDraw = [](TVXBitmap*, int32_t) { throw std::runtime_error("before draw"); };
    TVXBitmap dst(100, 100, vx24RGB);
    EXPECT_THROW(paint(l, dst, 1, filter), std::runtime_error);
    EXPECT_EQ(l.PosXD(), 30.5);
    EXPECT_EQ(l.PosYD(), 30.25);
    EXPECT_EQ(l.WidthD(), 40);
    EXPECT_EQ(l.HeightD(), 20);
    viewer.onBeforeDraw = nullptr;
    paint(l, dst, 1, filter);
    EXPECT_EQ(l.PosXD(), 30.5);
  }
}

TEST(ImageLayerPaint, FastDrawingDropsTheRotationFilterWhenAsked) {
  testing::Restorer restore;
  auto* settings = VXGetGlobalSettings();
  restore.keep(settings->LayerFastDrawingEffects);
  settings->LayerFastDrawingEffects = TVXLayerFastDrawingEffects{vxleNoRotationFilter};
  auto paintOnce = [](bool fast, TVXAntialiasMode filter) {
    TestViewer viewer;
    viewer.fastActive = fast;
    TVXImageLayer bg(&viewer, 60, 60), l(&viewer, 30, 20);
    viewer.layers = {&bg, &l};
    fillGradient(*l.Bitmap());
    l.SetPosX(15);
    l.SetPosY(20);
    l.SetRotate(33.3);
    auto dst = std::make_unique<TVXBitmap>(60, 60, vx24RGB);
    dst->Fill(0.0);
    paint(l, *dst, 1, filter);
    return dst;
  };
  auto nearest = paintOnce(false, vxrNone);
  auto fastBilinear = paintOnce(true, vxrBilinear);
  auto bilinear = paintOnce(false, vxrBilinear);
  int differsFromBilinear = 0;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 60; ++x) {
      ASSERT_EQ(fastBilinear->GetPixels(x, y), nearest->GetPixels(x, y)) << x << "," << y;
      if (!(bilinear->GetPixels(x, y) == nearest->GetPixels(x, y))) ++differsFromBilinear;
    }
  EXPECT_GT(differsFromBilinear, 0) << "the filters differ at all";
}

// The shadow is cast from the picture at its drawn size with the frame drawn
// in: with a radius of 0 it is the drawn box moved by (2, 2), so it shows
// to the right of and below the stretched picture, and the frame stays at
// the picture's own edge rather than around the grown shadow picture.
TEST(ImageLayerPaint, SoftShadowIsCastFromThePictureAtItsDrawnSizeWithTheFrame) {
  struct Case {
    std::string name;
    int32_t width;
    TColor border;
  };
  for (const Case& c : {Case{"stretched", 30, clNone}, Case{"framed", 10, kRed}}) {
    SCOPED_TRACE(c.name);
    TestViewer viewer;
    TVXImageLayer bg(&viewer, 50, 50), l(&viewer, 10, 10);
    viewer.layers = {&bg, &l};
    l.Bitmap()->Fill(double(kGreen));
    l.SetBorderColor(c.border);
    l.SetBorderWidth(2);
    l.SetWidth(c.width);
    l.SoftShadow->Enabled = true;
    l.SoftShadow->Radius = 0;
    l.SoftShadow->OffsetX = 2;
    l.SoftShadow->OffsetY = 2;
    l.SoftShadow->Intensity = 100;
    l.SoftShadow->ShadowColor = TRGB{0, 0, 0};
    TVXBitmap dst(50, 50, vx24RGB);
    dst.Fill(double(0xFFFFFF));
    paint(l, dst, 1);
    const int32_t w = c.width;
    for (int32_t y = 0; y < 50; ++y)
      for (int32_t x = 0; x < 50; ++x) {
        if (x < w && y < 10) continue;
        const bool shadow = x >= 2 && x < w + 2 && y >= 2 && y < 12;
        ASSERT_EQ(dst.GetPixels_vx24RGB(x, y), shadow ? (TRGB{0, 0, 0}) : (TRGB{255, 255, 255})) << x << "," << y;
      }
    EXPECT_EQ(dst.GetPixels_vx24RGB(w / 2, 5), (TRGB{0, 255, 0}));
    EXPECT_EQ(isRed(dst.GetPixels_vx24RGB(1, 5)), c.border != clNone) << "the frame lies on the picture's edge";
    EXPECT_EQ(l.Bitmap()->Width(), 10) << "the layer's picture keeps its size";
    EXPECT_EQ(l.Bitmap()->GetPixels(0, 0), (TRGB{0, 255, 0}));
  }
}

// ---- magnifier -------------------------------------------------------------------

struct MagnifierScene {
  TestViewer viewer;
  TVXImageLayer bg{&viewer, 100, 100};
  TVXImageLayer lens{&viewer, 20, 20};
  TVXBitmap dst{100, 100, vx24RGB};

  MagnifierScene(TVXMagnifySource Source, TVXMagnifyStyle Style) {
    viewer.layers = {&bg, &lens};
    fillGradient(*bg.Bitmap());
    lens.Bitmap()->Fill(double(kGreen));
    lens.SetPosX(40);
    lens.SetPosY(40);
    lens.Magnify.Enabled = true;
    lens.Magnify.Rate = 2;
    lens.Magnify.Source = Source;
    lens.Magnify.Style = Style;
    // What lower layers left on the back buffer: the background, drawn.
    dst.Fill(0.0);
    if (Source == vxmCanvas) fillGradient(dst);
  }
};

// Rate 2 at 100 %: the lens of 20 x 20 at (40, 40) shows the 10 x 10 screen
// rectangle (45, 45)-(55, 55) about its centre (50, 50). Drawn from the
// canvas each source pixel covers 2 x 2; from the background layer the
// bitmap rectangle is (45, 45)-(55, 55) inclusive, 11 x 11 stretched to 20.
TEST(ImageLayerMagnifier, ShowsTheCanvasOrTheBackgroundEnlarged) {
  struct Case {
    std::string name;
    TVXMagnifySource source;
    double span;  // source pixels across the lens
  };
  for (const Case& c : {Case{"canvas", vxmCanvas, 10}, Case{"background layer", vxmBackgroundLayer, 11}}) {
    SCOPED_TRACE(c.name);
    MagnifierScene s(c.source, vxmRectangle);
    paint(s.lens, s.dst, 1);
    for (int32_t y = 40; y < 60; y += 3)
      for (int32_t x = 40; x < 60; x += 3) {
        const TRGB p = s.dst.GetPixels(x, y);
        const double sx = 45 + (x - 40 + 0.5) * c.span / 20, sy = 45 + (y - 40 + 0.5) * c.span / 20;
        EXPECT_NEAR(p.r, 2 * sx, 3) << x << "," << y;
        EXPECT_NEAR(p.g, 2 * sy, 3) << x << "," << y;
      }
    // Outside the lens nothing changed.
    const TRGB outside = s.dst.GetPixels(38, 50);
    EXPECT_EQ(outside.r, c.source == vxmCanvas ? 76 : 0);
    EXPECT_EQ(s.lens.DrawingInfo(), (TVXDrawingInfo{40, 40, 20, 20, 0, 0, 20, 20}));
  }
}

TEST(ImageLayerMagnifier, EllipseLeavesTheCornersTransparent) {
  for (const TVXMagnifySource source : {vxmCanvas, vxmBackgroundLayer}) {
    MagnifierScene s(source, vxmEllipse);
    const TRGB cornerBefore = s.dst.GetPixels(40, 40);
    paint(s.lens, s.dst, 1);
    TVXBitmap* alpha = s.lens.Bitmap()->AlphaChannel();
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->GetPixels(0, 0).r, 0);
    EXPECT_EQ(alpha->GetPixels(19, 19).r, 0);
    EXPECT_EQ(alpha->GetPixels(10, 10).r, 255);
    EXPECT_EQ(alpha->GetPixels(1, 10).r, 255) << "the ellipse reaches the edges";
    EXPECT_EQ(alpha->GetPixels(10, 1).r, 255);
    EXPECT_EQ(alpha->GetPixels(2, 2).r, 0);
    EXPECT_EQ(s.dst.GetPixels(40, 40), cornerBefore);
    EXPECT_NEAR(s.dst.GetPixels(50, 50).r, 100, 3);
  }
}

TEST(ImageLayerMagnifier, RectangleLeavingTheBackgroundKeepsThePreviousContent) {
  MagnifierScene s(vxmBackgroundLayer, vxmRectangle);
  paint(s.lens, s.dst, 1);
  TVXBitmap shown;
  shown.Assign(s.lens.Bitmap());
  EXPECT_NEAR(shown.GetPixels(10, 10).r, 100, 3);
  // At (92, 40) the lens would show (97, 45)-(107, 55): past the right edge.
  s.lens.SetPosX(92);
  paint(s.lens, s.dst, 1);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(s.lens.Bitmap()->GetPixels(x, y), shown.GetPixels(x, y)) << x << "," << y;
  EXPECT_EQ(s.dst.GetPixels(95, 50), shown.GetPixels(3, 10)) << "drawn with what it showed before";
  // Above the top edge as well: a fresh lens keeps its own picture.
  MagnifierScene t(vxmBackgroundLayer, vxmRectangle);
  t.lens.SetPosY(-8);
  paint(t.lens, t.dst, 1);
  EXPECT_EQ(t.lens.Bitmap()->GetPixels(5, 15), (TRGB{0, 255, 0}));
}

TEST(ImageLayerMagnifier, BackgroundLayerItselfIsNeverAMagnifier) {
  TestViewer viewer;
  TVXImageLayer bg(&viewer, 10, 10);
  viewer.layers = {&bg};
  bg.Bitmap()->Fill(double(kGreen));
  bg.Magnify.Enabled = true;
  bg.Magnify.Rate = 4;
  TVXBitmap dst(10, 10, vx24RGB);
  dst.Fill(0.0);
  paint(bg, dst, 0);
  EXPECT_EQ(dst.GetPixels(5, 5), (TRGB{0, 255, 0}));
  EXPECT_FALSE(bg.Bitmap()->HasAlphaChannel());
}

}  // namespace
}  // namespace varnexa
