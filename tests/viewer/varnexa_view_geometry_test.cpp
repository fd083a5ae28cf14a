// Geometry of the single-image view: offsets, conversions, zoom tables,
// scroll range, zoom steps and fitting, locks and degenerate sizes.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "layers/image_layer.h"
#include "platform/gui/bitmap.h"
#include "platform/rtl/exceptions.h"
#include "tests/viewer/view_test_support.h"

namespace varnexa {
namespace {

using testing::ViewOnForm;

TEST(ViewGeometry, OffsetsFollowTheAlignment) {
  struct Case {
    TVXHAlign h;
    TVXVAlign v;
    int32_t offX, offY;
  };
  const Case cases[] = {
      {vxhCenter, vxvCenter, 50, 50},  // (200 - 100) div 2, (150 - 50) div 2
      {vxhLeft, vxvTop, 0, 0},
      {vxhRight, vxvBottom, 100, 100},
  };
  ViewOnForm f(200, 150);
  f.setPattern(100, 50);
  for (const Case& c : cases) {
    f.view->SetImageHorizAlignment(c.h);
    f.view->SetImageVertAlignment(c.v);
    EXPECT_EQ(f.view->OffsetX(), c.offX) << int(c.h);
    EXPECT_EQ(f.view->OffsetY(), c.offY) << int(c.v);
    EXPECT_EQ(f.view->ExtentX(), 100);
    EXPECT_EQ(f.view->ExtentY(), 50);
  }
  EXPECT_EQ(f.view->CurrentScrollBars(), ssNone);
}

// Client <-> bitmap both ways, at several zooms and scroll positions: every
// client column of the drawn area maps to the column a nearest-neighbour
// zoom shows there, and the column maps back to the first client column
// showing it.
TEST(ViewGeometry, ConversionsBothWays) {
  struct Case {
    double zoom;
    int32_t viewX, viewY;
  };
  const Case cases[] = {{100, 0, 0},  {200, 0, 0}, {200, 37, 11}, {50, 0, 0},
                        {400, 101, 3}, {133, 25, 40}, {75, 20, 9}, {33, 0, 0}};
  ViewOnForm f(160, 120);
  f.view->SetScrollBars(ssNone);
  f.setPattern(150, 100);
  for (const Case& c : cases) {
    f.view->SetZoom(c.zoom);
    f.view->SetViewXY(c.viewX, c.viewY);
    int32_t xDst, yDst, dx, dy, xSrc, ySrc, dxSrc, dySrc;
    f.view->GetRenderRectangles(xDst, yDst, dx, dy, xSrc, ySrc, dxSrc, dySrc);
    ASSERT_GT(dx, 0);
    const int32_t sx = f.view->AlignToPixelX(f.view->ViewX());
    const int32_t sy = f.view->AlignToPixelY(f.view->ViewY());
    // Where the zoom repeats every bitmap pixel the way back is exact; at
    // other zooms the bitmap-to-screen window is the table's start, shifted
    // by the scroll position: at most one pixel off.
    const bool exact = c.zoom == 100 || c.zoom == 200 || c.zoom == 400 || c.zoom == 50 || (c.viewX == 0);
    int32_t previous = -1;
    for (int32_t x = xDst; x < xDst + dx; ++x) {
      const int32_t b = f.view->XScr2Bmp(x);
      ASSERT_EQ(b, testing::expectedColumn(int64_t(x - xDst) + sx, c.zoom, 150)) << "zoom " << c.zoom << " x " << x;
      if (b != previous && x > xDst) {
        // x is the first client column showing b.
        const int32_t back = f.view->XBmp2Scr(b);
        if (exact)
          ASSERT_EQ(back, x) << "zoom " << c.zoom << " x " << x;
        else
          ASSERT_LE(std::abs(back - x), 1) << "zoom " << c.zoom << " x " << x;
      }
      previous = b;
    }
    for (int32_t y = yDst; y < yDst + dy; ++y)
      ASSERT_EQ(f.view->YScr2Bmp(y), testing::expectedColumn(int64_t(y - yDst) + sy, c.zoom, 100))
          << "zoom " << c.zoom << " y " << y;
  }
}

TEST(ViewGeometry, TwoHundredPercentNeighbours) {
  ViewOnForm f(100, 100);
  f.setPattern(200, 200);
  f.view->SetZoom(200);
  f.view->SetViewXY(21, 21);
  int32_t xDst, yDst, dx, dy, xSrc, ySrc, dxSrc, dySrc;
  f.view->GetRenderRectangles(xDst, yDst, dx, dy, xSrc, ySrc, dxSrc, dySrc);
  EXPECT_EQ(xSrc, 10);
  EXPECT_EQ(f.view->XScr2Bmp(f.view->OffsetX() + 1), xSrc);
  EXPECT_EQ(f.view->XScr2Bmp(f.view->OffsetX() + 2), xSrc + 1);
  EXPECT_EQ(f.view->XBmp2Scr(xSrc + 1), f.view->OffsetX() + 2);
}

TEST(ViewGeometry, ZoomTablesAtTwoHundredPercent) {
  // W = 3, E = 6, V = 4.
  ViewOnForm f(4, 60);
  f.view->SetScrollBars(ssNone);
  f.setPattern(3, 3);
  f.view->SetZoom(200);
  int32_t xDst, yDst, dx, dy, xSrc, ySrc, dxSrc, dySrc;
  f.view->GetRenderRectangles(xDst, yDst, dx, dy, xSrc, ySrc, dxSrc, dySrc);
  ASSERT_EQ(dx, 4);
  EXPECT_EQ(f.view->ZoomTableScr2BmpX(), (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 0}));
  const std::vector<int32_t>& b = f.view->ZoomTableBmp2ScrX();
  ASSERT_GE(b.size(), 6u);
  EXPECT_EQ(std::vector<int32_t>(b.begin(), b.begin() + 6), (std::vector<int32_t>{0, 2, 4, 6, 8, 10}));
  // Snapping to the first offset of a bitmap column.
  EXPECT_EQ(f.view->AlignToPixelX(4), 4);
  EXPECT_EQ(f.view->AlignToPixelX(5), 4);
  EXPECT_EQ(f.view->AlignToPixelX(3), 2);
  EXPECT_EQ(f.view->AlignToPixelX(-3), 0);
  EXPECT_EQ(f.view->AlignToPixelX(6), 6);
  EXPECT_EQ(f.view->AlignToPixelX(9), 9);
}

TEST(ViewGeometry, ZoomTablesAtFiftyPercentKeepTheSmallerPartner) {
  ViewOnForm f(100, 100);
  f.view->SetScrollBars(ssNone);
  f.setPattern(40, 40);
  f.view->SetZoom(50);
  int32_t xDst, yDst, dx, dy, xSrc, ySrc, dxSrc, dySrc;
  f.view->GetRenderRectangles(xDst, yDst, dx, dy, xSrc, ySrc, dxSrc, dySrc);
  for (int32_t k = 0; k < 20; ++k) {
    EXPECT_EQ(f.view->ZoomTableScr2BmpX()[size_t(k)], 2 * k);
    EXPECT_EQ(f.view->ZoomTableBmp2ScrX()[size_t(2 * k)], k);
    EXPECT_EQ(f.view->ZoomTableBmp2ScrX()[size_t(2 * k + 1)], k);
  }
}

// One bitmap pixel more of scroll range once the zoomed canvas is wider than
// the view by more than 10 pixels.
TEST(ViewGeometry, ScrollRangeGetsOneMorePixelBeyondTenPixels) {
  struct Case {
    int32_t imageWidth, expectedMax;
  };
  const Case cases[] = {{111, 12}, {110, 10}, {105, 5}};
  for (const Case& c : cases) {
    ViewOnForm f(100, 100);
    f.view->SetScrollBars(ssNone);
    f.setPattern(c.imageWidth, 10);
    f.view->SetZoomY(200);  // the axes differ: each axis decides alone
    int32_t mx = -1, my = -1;
    f.view->GetMaxViewXY(mx, my);
    EXPECT_EQ(mx, c.expectedMax) << c.imageWidth;
    EXPECT_EQ(my, 0);
  }
}

TEST(ViewGeometry, ZoomStepsAndTheFitZoom) {
  struct Case {
    double from;
    bool in;
    double to;
  };
  const Case cases[] = {{100, true, 150}, {150, true, 200}, {480, true, 500}, {500, true, 750},
                        {100, false, 75}, {150, false, 100}, {300, false, 200}, {750, false, 500}};
  ViewOnForm f(124, 200);
  f.setPattern(400, 400);  // the fit zoom (30) lies below every step here
  for (const Case& c : cases) {
    f.view->SetZoom(c.from);
    if (c.in)
      f.view->ZoomIn();
    else
      f.view->ZoomOut();
    EXPECT_DOUBLE_EQ(f.view->ZoomX(), c.to) << c.from << (c.in ? " in" : " out");
  }
  // Fit zoom (124 - 2 * 2) / (100 / 100) = 120 lies between 100 and 150.
  f.setPattern(100, 50);
  f.view->SetZoom(100);
  EXPECT_DOUBLE_EQ(f.view->GetIdealZoom(), 120);
  f.view->ZoomIn();
  EXPECT_DOUBLE_EQ(f.view->ZoomX(), 120);
  // OnZoomIn may change the step.
  f.view->OnZoomIn = [](TObject*, double& z) { z = 333; };
  f.view->ZoomIn();
  EXPECT_DOUBLE_EQ(f.view->ZoomX(), 333);
}

TEST(ViewGeometry, ZeroOrNegativeZoomOnlyAnnouncesTheChange) {
  ViewOnForm f(100, 100);
  f.setPattern(50, 50);
  int changing = 0, changed = 0;
  f.view->OnViewChanging = [&](TObject*, int32_t Change, double) { changing += Change == 2; };
  f.view->OnViewChange = [&](TObject*, int32_t) { ++changed; };
  for (double z : {0.0, -50.0, std::nan("")}) {
    f.view->SetZoom(z);
    EXPECT_DOUBLE_EQ(f.view->ZoomX(), 100);
  }
  EXPECT_EQ(changing, 3);
  EXPECT_EQ(changed, 0);
  f.view->SetZoom(100);  // unchanged: no view change either
  EXPECT_EQ(changed, 0);
  f.view->SetZoom(150);
  EXPECT_EQ(changed, 1);
}

TEST(ViewGeometry, FitKeepsOrEnlargesSmallImages) {
  ViewOnForm f(204, 204);
  f.setPattern(50, 100);
  f.view->Fit(false);
  EXPECT_DOUBLE_EQ(f.view->ZoomX(), 100);
  f.view->Fit(true);
  EXPECT_DOUBLE_EQ(f.view->ZoomX(), 200);  // (204 - 4) / 1
  // Large images shrink either way.
  f.setPattern(400, 800);
  f.view->Fit(false);
  EXPECT_DOUBLE_EQ(f.view->ZoomX(), 25);
  EXPECT_EQ(f.view->CurrentScrollBars(), ssNone);
}

TEST(ViewGeometry, AutoShrinkFitsEveryNewImage) {
  ViewOnForm f(204, 104);
  f.view->SetAutoShrink(true);
  f.setPattern(400, 100);
  EXPECT_DOUBLE_EQ(f.view->ZoomX(), 50);  // (204 - 4) / 4
  f.view->SetZoom(80);  // by hand: auto fit waits for the next image
  f.view->Update();
  EXPECT_DOUBLE_EQ(f.view->ZoomX(), 80);
  // A new image (ImageChange(0)) is fitted by the next update; one that
  // fits stays at 100 without AutoStretch.
  testing::fillPattern(f.view->OwnBitmap(), 100, 50);
  f.view->ImageChange(0);
  f.view->Update();
  EXPECT_DOUBLE_EQ(f.view->ZoomX(), 100);
  f.view->SetAutoStretch(true);
  f.view->Update();
  EXPECT_DOUBLE_EQ(f.view->ZoomX(), 200);  // (204 - 4) / 1 limited by (104 - 4) / 0.5
}

TEST(ViewGeometry, BlankLeavesAnEmptyOnePixelImage) {
  ViewOnForm f(100, 100);
  f.setPattern(2, 1);
  EXPECT_FALSE(f.view->IsEmpty());
  EXPECT_FALSE(f.view->IsEmpty2());
  f.view->Blank();
  EXPECT_TRUE(f.view->IsEmpty());
  EXPECT_EQ(f.view->OwnBitmap()->Width(), 1);
  EXPECT_EQ(f.view->OwnBitmap()->Height(), 1);
  EXPECT_FALSE(f.view->ImageSet());
}

class CountingView : public TVarnexaView {
public:
  using TVarnexaView::TVarnexaView;
  void Update() override {
    ++updates;
    TVarnexaView::Update();
  }
  int updates = 0;
};

TEST(ViewGeometry, LocksBatchUpdates) {
  Application()->Initialize();
  TForm form(nullptr);
  auto* view = new CountingView(&form);
  view->SetParent(&form);
  view->updates = 0;
  view->LockUpdate();
  view->LockUpdate();
  view->UnlockUpdate();
  EXPECT_EQ(view->LockUpdateCount(), 1);
  EXPECT_EQ(view->updates, 0);
  view->UnlockUpdate();
  EXPECT_EQ(view->updates, 1);
  view->UnlockUpdateEx();
  EXPECT_EQ(view->LockUpdateCount(), 0);
  EXPECT_EQ(view->updates, 1);

  // UnlockPaint at 0 still updates; NPUnlockPaint never does.
  EXPECT_EQ(view->UnlockPaint(), 0);
  EXPECT_EQ(view->updates, 2);
  view->LockPaint();
  EXPECT_EQ(view->NPUnlockPaint(), 0);
  EXPECT_EQ(view->updates, 2);
}

TEST(ViewGeometry, DegenerateSizesNeverFault) {
  ViewOnForm f(0, 0);
  f.show();
  for (double z : {200.0, 1e-6, 1e9, 37.5}) {
    f.view->SetZoom(z);
    int32_t mx = 0, my = 0;
    f.view->GetMaxViewXY(mx, my);
    (void)f.view->XScr2Bmp(5);
    (void)f.view->YBmp2Scr(5);
    f.view->Fit(true);
    f.view->ZoomIn();
    f.view->ZoomOut();
  }
  // An empty image in a real view.
  ViewOnForm g(80, 60);
  g.show();
  g.view->OwnBitmap()->FreeImage(true);
  g.view->Update();
  g.view->SetZoom(300);
  EXPECT_EQ(g.view->XScr2Bmp(10), g.view->XScr2Bmp(10));
  g.view->Fit(true);
  g.view->Stretch();
  g.view->FitToWidth();
  (void)g.view->GetIdealZoom();
  g.repaintNow();
  // No tables without an image: the conversions use the zoom factors.
  int32_t xDst, yDst, dx, dy, xSrc, ySrc, dxSrc, dySrc;
  g.view->GetRenderRectangles(xDst, yDst, dx, dy, xSrc, ySrc, dxSrc, dySrc);
  EXPECT_TRUE(g.view->ZoomTableScr2BmpX().empty());
  EXPECT_EQ(g.view->XScr2Bmp(g.view->OffsetX() + 9), 3);
}

TEST(ViewGeometry, AbsurdZoomsKeepTheGeometryBounded) {
  ViewOnForm f(100, 100);
  f.setPattern(300, 300);
  for (double z : {1e5, 1e12, 1e-9, 0.01}) {
    f.view->SetZoom(z);
    int32_t mx = 0, my = 0;
    f.view->GetMaxViewXY(mx, my);
    EXPECT_GE(mx, 0);
    f.view->SetViewXY(mx, my);
    const int32_t b = f.view->XScr2Bmp(f.view->OffsetX());
    EXPECT_GE(b, 0) << z;
    // The range lets the view pass the last pixel by one bitmap pixel.
    EXPECT_LE(b, 301) << z;
    f.repaintNow();
  }
  // Scrolled to the end, the last pixel is fully in view.
  for (double z : {1000.0, 2500.0}) {
    f.view->SetZoom(z);
    int32_t mx = 0, my = 0;
    f.view->GetMaxViewXY(mx, my);
    f.view->SetViewXY(mx, my);
    int32_t xDst, yDst, dx, dy, xSrc, ySrc, dxSrc, dySrc;
    f.view->GetRenderRectangles(xDst, yDst, dx, dy, xSrc, ySrc, dxSrc, dySrc);
    EXPECT_EQ(xSrc + dxSrc, 300) << z;
    EXPECT_EQ(f.view->XScr2Bmp(xDst + dx - 1), 299) << z;
  }
}

// With loDynamicCanvas the canvas is the box of all layers (a layer left of
// the image widens it); otherwise layer 0 alone.
TEST(ViewGeometry, DynamicCanvasCoversEveryLayer) {
  ViewOnForm f(200, 150);
  f.view->SetScrollBars(ssNone);
  f.show();
  f.setPattern(40, 30);
  auto layer = std::make_unique<TVXImageLayer>(f.view, 10, 10);
  layer->GetBitmap()->Fill(TRGBA{255, 0, 0, 255});
  layer->SetPosX(-20);
  layer->SetPosY(5);
  f.view->LayersAdd(std::move(layer));
  EXPECT_EQ(f.view->LayersCanvasRect(), (TVXRectangle{0, 0, 40, 30}));
  EXPECT_EQ(f.view->OffsetX(), 80);
  TVXLayerOptions options = f.view->LayerOptions();
  options.Include(loDynamicCanvas);
  f.view->SetLayerOptions(options);
  EXPECT_EQ(f.view->LayersCanvasRect(), (TVXRectangle{-20, 0, 60, 30}));
  EXPECT_EQ(f.view->OffsetX(), 90);  // (200 - 60) div 2 + 20: bitmap column 0
  EXPECT_EQ(f.view->XBmp2Scr(-20), 70);
  f.repaintNow();
  EXPECT_EQ(f.view->BackBuffer()->GetPixels_vx24RGB(90, 60), testing::patternPixel(0, 0));
  EXPECT_EQ(f.view->BackBuffer()->GetPixels_vx24RGB(75, 67), (TRGB{255, 0, 0}));
}

TEST(ViewGeometry, LegacyBitmapModeKeepsThePicture) {
  ViewOnForm f(50, 50);
  f.setPattern(12, 9);
  EXPECT_EQ(f.view->LegacyBitmap(), nullptr);
  f.view->SetLegacyBitmap(true);
  EXPECT_TRUE(f.view->GetLegacyBitmap());
  ASSERT_NE(f.view->LegacyBitmap(), nullptr);
  EXPECT_EQ(f.view->LegacyBitmap()->Width(), 12);
  EXPECT_EQ(f.view->OwnBitmap()->GetPixels_vx24RGB(5, 4), testing::patternPixel(5, 4));
  f.view->SetLegacyBitmap(false);
  EXPECT_EQ(f.view->LegacyBitmap(), nullptr);
  EXPECT_EQ(f.view->OwnBitmap()->GetPixels_vx24RGB(11, 8), testing::patternPixel(11, 8));
}

TEST(ViewGeometry, LayerIndexOutsideTheListRaises) {
  ViewOnForm f(50, 50);
  EXPECT_EQ(f.view->LayersCount(), 1);
  EXPECT_NO_THROW(f.view->GetLayer(0));
  try {
    f.view->GetLayer(3);
    FAIL() << "no exception";
  } catch (const EVXException& e) {
    EXPECT_STREQ(e.what(), "Invalid layer index: 3");
  }
  EXPECT_EQ(f.view->Layer(-1), nullptr);
}

}  // namespace
}  // namespace varnexa
