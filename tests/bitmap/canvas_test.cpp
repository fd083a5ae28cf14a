// The drawing canvas over platform bitmaps and regions of interest, its pen
// and brush, its text measures and the shared start-up of the drawing layer.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "bitmap/gdiplus_binding.h"
#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "tests/support/platform_bitmaps.h"

namespace varnexa {
namespace {

using testing::rgb;
using testing::whiteBitmap;

// Draws on small white bitmaps through the smoothed drawing layer and through plain platform
// drawing, then reads single pixels or counts the changed ones. The second constructor argument of
// a canvas asks for antialiasing and the third for the layer, which the global setting can still
// overrule. Where a canvas sits in an inner block, it is destroyed before the pixels are read. The
// layer's use count and the global setting are shared by the whole program, so tests compare
// against a starting count or put back what they changed.
int32_t countNonWhite(TBitmap& bmp) {
  int32_t n = 0;
  for (int32_t y = 0; y < bmp.Height(); ++y)
    for (int32_t x = 0; x < bmp.Width(); ++x) n += rgb(bmp, x, y) != 0xFFFFFF;
  return n;
}

// The global setting put back after each test.
class CanvasTest : public ::testing::Test {
protected:
  void SetUp() override { fSaved = VXGetGlobalSettings()->UseGDIPlus(); }
  // Also runs when an ASSERT ends the test early, so a setting switched off there does not reach
  // the next test.
  void TearDown() override { VXGetGlobalSettings()->SetUseGDIPlus(fSaved); }
  bool fSaved = true;
};

TEST_F(CanvasTest, BindingCountsUsesAndStaysStartedInAProgram) {
  // Others may already hold uses, so the first checks are relative to this count.
  const int32_t base = detail::gdiPlusUsageCount();
  VXGdiPlusLoad();
  VXGdiPlusLoad();
  EXPECT_EQ(detail::gdiPlusUsageCount(), base + 2);
  EXPECT_TRUE(detail::gdiPlusLoaded());
  VXGdiPlusUnload(false);
  VXGdiPlusUnload(false);
  EXPECT_EQ(detail::gdiPlusUsageCount(), base);
  EXPECT_TRUE(detail::gdiPlusLoaded());  // a program keeps it until finalisation

  // In a library module the last use shuts the layer down, and the next
  // use starts it again.
  detail::setGdiPlusLibraryModule(true);
  while (detail::gdiPlusUsageCount() > 0) VXGdiPlusUnload(false);
  VXGdiPlusLoad();
  VXGdiPlusUnload(false);
  EXPECT_FALSE(detail::gdiPlusLoaded());
  VXGdiPlusUnload(false);  // at 0: nothing
  EXPECT_EQ(detail::gdiPlusUsageCount(), 0);
  VXGdiPlusLoad();
  EXPECT_TRUE(detail::gdiPlusLoaded());
  VXGdiPlusUnload(false);
  // The mode belongs to the process, so it is put back for the tests that follow. The layer is
  // shut down at this point, which is what makes the "not loaded" check below meaningful.
  detail::setGdiPlusLibraryModule(false);

  // With the setting off nothing starts, yet the use counts.
  VXGetGlobalSettings()->SetUseGDIPlus(false);
  VXGdiPlusLoad();
  EXPECT_FALSE(detail::gdiPlusLoaded());
  EXPECT_EQ(detail::gdiPlusUsageCount(), 1);
  // A use taken while the setting was off still has to be given back, so loads and unloads pair up
  // whatever the setting says.
  VXGdiPlusUnload(false);
  EXPECT_EQ(detail::gdiPlusUsageCount(), 0);
}

TEST_F(CanvasTest, ColourRoutines) {
  EXPECT_EQ(VXMakeARGB(1, 2, 3, 4), 0x04010203u);
  // A TColor keeps red in its low byte and the ARGB value keeps it in the third, so 0x0000FF turns
  // into 0xFFFF0000 with full alpha.
  EXPECT_EQ(VXColorToARGB(0x0000FF, 255), 0xFFFF0000u);
  // clBtnFace names a system colour and is not itself an RGB value. It is resolved first, then its
  // red and blue bytes change places in the expected value.
  const TColor resolved = ColorToRGB(clBtnFace);
  EXPECT_EQ(VXColorToARGB(clBtnFace, 7), (7u << 24) | ((uint32_t(resolved) & 0xFF) << 16) |
                                              (uint32_t(resolved) & 0xFF00) | ((uint32_t(resolved) >> 16) & 0xFF));
}

TEST_F(CanvasTest, PenAndBrushDefaultsAndGradientPoints) {
  TVXPen pen(nullptr);
  EXPECT_EQ(pen.Color(), 0xFFFFFF);
  EXPECT_EQ(pen.Width(), 1.0f);
  EXPECT_EQ(pen.Style(), psSolid);
  EXPECT_EQ(pen.Transparency(), 255);
  EXPECT_EQ(pen.Handle(), nullptr);
  // A clear pen keeps its colour bits and drops the alpha to 0, although its Transparency still
  // stands at 255, which means opaque.
  pen.SetStyle(psClear);
  EXPECT_EQ(pen.GetARGB(), 0x00FFFFFFu);

  TVXBrush brush(nullptr);
  struct Case {
    TVXGDIPlusGradient dir;
    TDPoint start, end;
  };
  // The area is 101 x 50, so the centre is at 50 and 25 with the half pixel dropped. The second
  // diagonal runs from the top right to the bottom left.
  const Case cases[] = {{gpgHorzCenter, {0, 0}, {50, 0}},   {gpgVertical, {0, 0}, {0, 50}},
                        {gpgDiagonal2, {101, 0}, {0, 50}},  {gpgDiagCenter2, {0, 25}, {50, 0}},
                        {gpgNone, {0, 0}, {0, 0}}};
  for (const Case& c : cases) {
    brush.SetGradient(c.dir, 101, 50);
    EXPECT_EQ(brush.GradientStart(), c.start) << int(c.dir);
    EXPECT_EQ(brush.GradientEnd(), c.end) << int(c.dir);
  }
}

TEST_F(CanvasTest, FillsWithSolidAndTransparentBrushes) {
  auto bmp = whiteBitmap(30, 20);
  {
    TVXCanvas canvas(bmp->Canvas(), false, true);
    ASSERT_TRUE(canvas.UsesGDIPlus());
    canvas.Brush()->SetColor(0x0000FF);  // red
    // Corners given backwards: the ordered rectangle less one on each side.
    canvas.FillRect(TRect{10, 10, 0, 0});
    canvas.Brush()->SetColor(0x000000);
    canvas.Brush()->SetTransparency(128);
    canvas.FillRect(TRect{20, 0, 26, 5});
  }
  // The rectangle becomes (0, 0) to (10, 10) and is filled 9 x 9, columns and rows 0 to 8. Red
  // reads back as 0xFF0000 because rgb puts it in the high byte.
  EXPECT_EQ(rgb(*bmp, 0, 0), 0xFF0000u);
  EXPECT_EQ(rgb(*bmp, 8, 8), 0xFF0000u);
  EXPECT_EQ(rgb(*bmp, 9, 9), 0xFFFFFFu);
  EXPECT_EQ(rgb(*bmp, 9, 0), 0xFFFFFFu);
  EXPECT_EQ(rgb(*bmp, 20, 0), 0x7F7F7Fu);  // 255 * (1 - 128 / 255)
  EXPECT_EQ(rgb(*bmp, 25, 0), 0xFFFFFFu);  // width R - L - 1
}

// The smoothed canvas gives the device back as it found it: text drawn on
// the platform canvas afterwards follows the brush the canvas has now, not
// the one the device had when the smoothed canvas began.
TEST_F(CanvasTest, PlatformCanvasStateHoldsAfterTheSmoothedCanvas) {
  auto bmp = whiteBitmap(60, 20);
  TCanvas* c = bmp->Canvas();
  c->Brush()->SetColor(0x0000FF);
  c->Brush()->SetStyle(bsSolid);
  c->FillRect(TRect{0, 0, 1, 1});  // the solid red brush is selected
  {
    TVXCanvas canvas(c, true, true);
    ASSERT_TRUE(canvas.UsesGDIPlus());
    // The brush changes while the smoothed canvas is alive, so the device state from its start is
    // out of date when it ends.
    c->Brush()->SetStyle(bsClear);
    c->TextOut(10, 0, "i");
  }
  // Removes the one red pixel drawn at the start, so that any red counted below comes from the
  // text background.
  c->SetPixels(0, 0, clWhite);
  c->Font()->SetColor(clBlack);
  // If the old solid red brush had come back with the device state, this text would be drawn on a
  // red box.
  c->TextOut(30, 0, "i");
  int32_t red = 0;
  for (int32_t y = 0; y < bmp->Height(); ++y)
    for (int32_t x = 0; x < bmp->Width(); ++x) red += rgb(*bmp, x, y) == 0xFF0000u;
  EXPECT_EQ(red, 0);
}

TEST_F(CanvasTest, RectangleOutlineFollowsPenWidthInBothBranches) {
  for (const bool layer : {true, false}) {
    auto bmp = whiteBitmap(30, 20);
    {
      TVXCanvas canvas(bmp->Canvas(), false, layer);
      ASSERT_EQ(canvas.UsesGDIPlus(), layer);
      canvas.Pen()->SetColor(0x000000);
      canvas.Brush()->SetStyle(bsClear);
      canvas.Rectangle(2, 2, 12, 10);
    }
    // One-pixel outline on columns 2 and 11, rows 2 and 9, as GDI draws it.
    EXPECT_EQ(rgb(*bmp, 2, 5), 0u) << layer;
    EXPECT_EQ(rgb(*bmp, 11, 5), 0u) << layer;
    EXPECT_EQ(rgb(*bmp, 12, 5), 0xFFFFFFu) << layer;
    EXPECT_EQ(rgb(*bmp, 5, 9), 0u) << layer;
    EXPECT_EQ(rgb(*bmp, 6, 5), 0xFFFFFFu) << layer;
    // The top and bottom rows have 10 pixels each, and rows 3 to 8 add 6 on each side: 32, with
    // the corners counted once.
    EXPECT_EQ(countNonWhite(*bmp), 2 * 10 + 2 * 6) << layer;
  }
  auto bmp = whiteBitmap(30, 20);
  {
    TVXCanvas canvas(bmp->Canvas(), false, true);
    canvas.Pen()->SetColor(0x000000);
    canvas.Pen()->SetWidth(3);
    canvas.MoveTo(2, 10);
    canvas.LineTo(20, 10);
    EXPECT_EQ(canvas.PenPos(), (TPoint{20, 10}));
  }
  int32_t rows = 0;
  // Column 8 is well away from both ends of the line, so only the pen width decides how many rows
  // are black.
  for (int32_t y = 0; y < 20; ++y) rows += rgb(*bmp, 8, y) == 0;
  EXPECT_EQ(rows, 3);
}

TEST_F(CanvasTest, AntialiasedEllipseHasPartlyCoveredEdges) {
  auto bmp = whiteBitmap(30, 30);
  {
    TVXCanvas canvas(bmp->Canvas(), true, true);
    EXPECT_EQ(canvas.SmoothingMode(), vxsmAntialias);
    canvas.Brush()->SetColor(0);
    // Without an outline, the partly covered pixels can only come from the edge of the fill.
    canvas.Pen()->SetStyle(psClear);
    canvas.Ellipse(3, 3, 26, 26);
  }
  EXPECT_EQ(rgb(*bmp, 14, 14), 0u);
  int32_t partial = 0;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      const uint32_t v = rgb(*bmp, x, y) & 0xFF;
      partial += v > 0 && v < 255;
    }
  EXPECT_GT(partial, 10);
}

TEST_F(CanvasTest, TranslateRotateAndClip) {
  auto bmp = whiteBitmap(40, 30);
  {
    TVXCanvas canvas(bmp->Canvas(), false, true);
    canvas.Brush()->SetColor(0);
    canvas.Translate(10, 5);
    canvas.FillRect(TRect{0, 0, 5, 4});  // 4 x 3 at (10, 5)
    // Otherwise the fill below would still be shifted by (10, 5).
    canvas.ResetTransform();
    canvas.SetClipRect(TRect{30, 20, 33, 22});
    canvas.FillRect(TRect{0, 0, 41, 31});
  }
  // The first fill gives 4 x 3 = 12 pixels. The second covers the whole bitmap but is clipped to
  // columns 30 to 32 and rows 20 to 21, another 6.
  EXPECT_EQ(countNonWhite(*bmp), 12 + 6);
  EXPECT_EQ(rgb(*bmp, 10, 5), 0u);
  EXPECT_EQ(rgb(*bmp, 13, 7), 0u);
  EXPECT_EQ(rgb(*bmp, 32, 21), 0u);
  EXPECT_EQ(rgb(*bmp, 33, 21), 0xFFFFFFu);

  // The plain branch follows Translate through the context's origin.
  auto plain = whiteBitmap(40, 30);
  {
    TVXCanvas canvas(plain->Canvas(), false, false);
    canvas.Brush()->SetColor(0);
    // The plain branch moves by whole pixels, so 10.7 counts as 10. It also fills the rectangle in
    // full, 4 x 3, where the layer would leave out the last column and row.
    canvas.Translate(10.7, 5);
    canvas.FillRect(TRect{0, 0, 4, 3});
  }
  EXPECT_EQ(countNonWhite(*plain), 12);
  EXPECT_EQ(rgb(*plain, 10, 5), 0u);
}

TEST_F(CanvasTest, SettingOffDrawsPlainAndTakesNoUse) {
  VXGetGlobalSettings()->SetUseGDIPlus(false);
  const int32_t uses = detail::gdiPlusUsageCount();
  auto bmp = whiteBitmap(10, 10);
  // The layer is asked for, but the setting wins: the canvas draws plainly and the use count stays
  // as it was.
  TVXCanvas canvas(bmp->Canvas(), true, true);
  EXPECT_FALSE(canvas.UsesGDIPlus());
  EXPECT_EQ(detail::gdiPlusUsageCount(), uses);
  canvas.Brush()->SetColor(0);
  canvas.FillRect(TRect{0, 0, 2, 2});
  canvas.Pie(0.f, 0.f, 5.f, 5.f, 0.f, 90.f);  // layer only: nothing
  EXPECT_EQ(countNonWhite(*bmp), 4);
}

TEST_F(CanvasTest, CanvasWithoutContextRaisesThePlatformError) {
  TCanvas bare;
  // A canvas without a device context fails with the platform's own exception, a null pointer with
  // the library's.
  EXPECT_THROW(TVXCanvas(&bare, true, true), EInvalidOperation);
  EXPECT_THROW(TVXCanvas(nullptr, true, true), EVXException);
}

TEST_F(CanvasTest, EmptyCanvasMeasuresText) {
  TVXEmptyCanvas canvas;
  ASSERT_TRUE(canvas.UsesGDIPlus());
  canvas.Font()->SetHeight(-16);
  const TSize text = canvas.MeasureText("Hello", 0);
  EXPECT_GT(text.cx, 20);
  EXPECT_GT(text.cy, 10);
  EXPECT_EQ(canvas.TextWidth("Hello"), text.cx);
  // A lone space is given the size of a hyphen, so it still takes up room in a layout.
  EXPECT_EQ(canvas.MeasureText(" ", 0), canvas.MeasureText("-", 0));
  EXPECT_GT(canvas.MeasureText(" ", 0).cx, 0);
  EXPECT_EQ(canvas.MeasureText("Hello", 180), text);
  // A quarter turn swaps width and height, while the half turn above leaves them as they were.
  EXPECT_EQ(canvas.MeasureText("Hello", 90), (TSize{text.cy, text.cx}));
}

TEST_F(CanvasTest, TextLandsInsideItsMeasuredExtent) {
  auto bmp = whiteBitmap(80, 40);
  TSize size;
  {
    TVXCanvas canvas(bmp->Canvas(), true, true);
    canvas.Font()->SetHeight(-14);
    canvas.Font()->SetColor(0);
    // Measured on the canvas and with the font that draws the text, or the two could not be
    // compared.
    size = canvas.TextExtent("Wxy");
    canvas.TextOut(10, 8, "Wxy");
  }
  int32_t inside = 0, outside = 0;
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 80; ++x) {
      if (rgb(*bmp, x, y) == 0xFFFFFF) continue;
      const bool in = x >= 10 && x < 10 + size.cx && y >= 8 && y < 8 + size.cy;
      (in ? inside : outside)++;
    }
  EXPECT_GT(inside, 10);
  // Every pixel that is not pure white counts, so even the faint smoothed edges must stay within
  // the measured box.
  EXPECT_EQ(outside, 0);
}

TEST_F(CanvasTest, BannerNeedsRoomAndDestroyNotificationComesFirst) {
  auto bmp = whiteBitmap(60, 40);
  std::vector<std::string> events;
  {
    TVXCanvas canvas(bmp->Canvas(), true, true);
    // An area only 9 wide is too small for a banner, and nothing at all is drawn.
    canvas.DrawBanner(9, 40, "Hello", true);
    EXPECT_EQ(countNonWhite(*bmp), 0);
    // The handler runs while the canvas is being destroyed. It writes to events, which is declared
    // outside the block and so is still alive then.
    canvas.OnDestroy = [&](TObject* Sender) {
      // Pen and brush are still there to be looked at.
      auto* c = static_cast<TVXCanvas*>(Sender);
      events.push_back(c->Pen() && c->Brush() ? "destroy with pen" : "destroy without pen");
    };
  }
  EXPECT_EQ(events, std::vector<std::string>{"destroy with pen"});
}

TEST_F(CanvasTest, FailedCreationGivesItsUseBack) {
  const int32_t uses = detail::gdiPlusUsageCount();
  // A context freed behind the canvas's back gives no graphics.
  HDC stale = CreateCompatibleDC(nullptr);
  DeleteDC(stale);
  TCanvas canvas;
  canvas.SetHandle(stale);
  EXPECT_THROW(TVXCanvas(&canvas, true, true), EVXException);
  // A constructor that throws gets no destructor call, so it has to give back the use it took by
  // itself.
  EXPECT_EQ(detail::gdiPlusUsageCount(), uses);
  // Detaches the deleted context before the platform canvas goes out of scope.
  canvas.SetHandle(nullptr);
}

class CanvasROITest : public CanvasTest {
protected:
  void SetUp() override {
    CanvasTest::SetUp();
    fParent = std::make_unique<TVXBitmap>(40, 30, vx24RGB);
    fParent->Fill(double(0xFFFFFF));
  }
  TRGB at(int32_t x, int32_t y) { return fParent->GetPixels_vx24RGB(x, y); }
  std::unique_ptr<TVXBitmap> fParent;
};

TEST_F(CanvasROITest, DrawingReachesTheParentWhenTheCanvasIsFreed) {
  for (const bool layer : {true, false}) {
    fParent->Fill(double(0xFFFFFF));
    auto canvas = fParent->CreateROICanvas(TRect{10, 10, 19, 19}, false, layer, false);
    canvas->Brush()->SetColor(0x0000FF);
    // Coordinates are those of the parent, although the region starts at (10, 10). The drawing
    // goes into the region, so the parent still reads white until the canvas is freed.
    canvas->FillRect(TRect{10, 10, 13, 13});
    EXPECT_EQ(at(10, 10).r, 255) << layer;
    EXPECT_EQ(at(10, 10).g, 255) << layer;
    canvas.reset();
    EXPECT_EQ(at(10, 10).r, 255) << layer;
    EXPECT_EQ(at(10, 10).g, 0) << layer;
    // The layer fills columns 10 and 11 and the plain branch 10 to 12, so the points checked are
    // ones where both agree.
    EXPECT_EQ(at(11, 11).g, 0) << layer;
    EXPECT_EQ(at(9, 9).g, 255) << layer;
    EXPECT_EQ(at(14, 10).g, 255) << layer;
  }
}

TEST_F(CanvasROITest, RegionFreedFirstTakesItsCanvasAlong) {
  auto canvas = fParent->CreateROICanvas(TRect{19, 19, 10, 10}, true, true, false);
  canvas->Brush()->SetColor(0x000000);
  canvas->Pen()->SetStyle(psClear);
  canvas->FillRect(TRect{10, 10, 12, 12});
  // The smart pointer gives up ownership first. Deleting the region also frees the canvas, which
  // would otherwise be freed twice.
  TVXCanvas* raw = canvas.release();
  delete static_cast<TVXBitmap*>(raw->ROIBitmap());  // frees raw too
  EXPECT_EQ(at(10, 10).b, 0);
  EXPECT_EQ(at(12, 12).b, 255);
}

TEST_F(CanvasROITest, AlphaCompositingBlendsTheDrawingIntoTheParent) {
  auto canvas = fParent->CreateROICanvas(false, true, true);
  canvas->Brush()->SetColor(0x000000);
  canvas->Brush()->SetTransparency(128);
  canvas->FillRect(TRect{5, 5, 10, 10});
  canvas.reset();
  // Black at 128 of 255 over white leaves 255 - 128 = 127, give or take one for rounding. Pixels
  // never drawn on stay transparent in the region, so the parent keeps its white there.
  EXPECT_NEAR(at(5, 5).g, 127, 1);
  EXPECT_EQ(at(4, 4).g, 255);
  EXPECT_EQ(at(20, 20).g, 255);
}

}  // namespace
}  // namespace varnexa
