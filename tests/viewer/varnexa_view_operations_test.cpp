// Operations of the single-image view: the three blit paths, DrawTo,
// zooming at a point, stretching and fitting to one side, clearing, and the
// overlays drawn over the picture.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "foundation/vxsettings.h"
#include "layers/image_layer.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "tests/support/restorer.h"
#include "tests/viewer/view_test_support.h"

namespace varnexa {
namespace {

using testing::patternPixel;
using testing::ViewOnForm;

std::vector<TRGB> windowPixels(ViewOnForm& f) {
  std::vector<TRGB> out;
  for (int32_t y = 0; y < f.view->ClientHeight(); ++y)
    for (int32_t x = 0; x < f.view->ClientWidth(); ++x) out.push_back(f.windowPixel(x, y));
  return out;
}

// DrawDib (on request or on a palette display), HALFTONE stretching (15/16
// bits) and the plain copy show the same 24-bit picture.
TEST(ViewOperations, EveryBlitPathShowsTheSamePicture) {
  testing::Restorer restore;
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  restore.keep(settings->SystemColors);
  restore.keep(settings->IsRemoteSession);
  ViewOnForm f(50, 40);
  f.view->SetScrollBars(ssNone);
  f.show();
  f.setPattern(30, 20);
  f.view->SetZoom(150);
  f.repaintNow();
  const std::vector<TRGB> plain = windowPixels(f);
  struct Case {
    const char* name;
    bool drawDib;
    int32_t systemColors;
    bool remote;
  };
  const Case cases[] = {{"DrawDib on request", true, 24, false},
                        {"palette display", false, 8, false},
                        {"16-bit display", false, 16, false},
                        {"remote session", true, 8, true}};
  for (const Case& c : cases) {
    f.view->SetUseDrawDibDraw(c.drawDib);
    settings->SystemColors = c.systemColors;
    settings->IsRemoteSession = c.remote;
    // Clear the window first so that a path drawing nothing is seen.
    HDC dc = GetDC(f.view->Handle());
    HBRUSH white = CreateSolidBrush(0xFFFFFF);
    const TRect all{0, 0, 50, 40};
    FillRect(dc, &all, white);
    DeleteObject(white);
    ReleaseDC(f.view->Handle(), dc);
    f.repaintNow();
    EXPECT_TRUE(windowPixels(f) == plain) << c.name;
  }
}

TEST(ViewOperations, DrawToCopiesTheShownImagePart) {
  ViewOnForm f(60, 50);
  f.view->SetScrollBars(ssNone);
  f.show();
  f.setPattern(20, 10);
  f.view->SetZoom(200);
  f.repaintNow();
  TBitmap out;
  out.SetPixelFormat(pf24bit);
  out.SetSize(40, 20);
  f.view->DrawTo(out.Canvas());
  for (int32_t y = 0; y < 20; y += 3)
    for (int32_t x = 0; x < 40; x += 3) {
      const auto* p = static_cast<const uint8_t*>(out.ScanLine(y)) + size_t(x) * 3;
      EXPECT_EQ((TRGB{p[0], p[1], p[2]}), patternPixel(x / 2, y / 2)) << x << "," << y;
    }
}

TEST(ViewOperations, ZoomAtKeepsThePointOrCentresIt) {
  ViewOnForm f(100, 100);
  f.view->SetScrollBars(ssNone);
  f.show();
  f.setPattern(200, 200);
  // The bitmap pixel under the mouse stays under it (within one screen pixel
  // of its zoomed size).
  const int32_t bx = f.view->XScr2Bmp(30), by = f.view->YScr2Bmp(70);
  f.view->ZoomAt(30, 70, 300, false);
  EXPECT_DOUBLE_EQ(f.view->ZoomX(), 300);
  EXPECT_NEAR(f.view->XScr2Bmp(30), bx, 1);
  EXPECT_NEAR(f.view->YScr2Bmp(70), by, 1);
  // With Center the point comes to the middle of the image area.
  const int32_t cx = f.view->XScr2Bmp(10), cy = f.view->YScr2Bmp(20);
  f.view->ZoomAt(10, 20, 400, true);
  EXPECT_NEAR(f.view->XScr2Bmp(50), cx, 1);
  EXPECT_NEAR(f.view->YScr2Bmp(50), cy, 1);
}

TEST(ViewOperations, StretchAndFitToOneSide) {
  ViewOnForm f(204, 104);
  f.view->SetScrollBars(ssNone);
  f.show();
  f.setPattern(50, 20);
  f.view->Stretch();
  EXPECT_DOUBLE_EQ(f.view->ZoomX(), 400);  // (204 - 4) / 0.5
  EXPECT_DOUBLE_EQ(f.view->ZoomY(), 500);  // (104 - 4) / 0.2
  f.view->FitToWidth();
  EXPECT_DOUBLE_EQ(f.view->ZoomX(), 408);  // the image area: 204 / 0.5
  EXPECT_DOUBLE_EQ(f.view->ZoomY(), 408);
  f.view->FitToHeight();
  EXPECT_DOUBLE_EQ(f.view->ZoomX(), 520);  // 104 / 0.2
  // One-pixel canvases are left alone.
  f.setPattern(1, 30);
  f.view->SetZoom(100);
  f.view->Stretch();
  f.view->FitToWidth();
  EXPECT_DOUBLE_EQ(f.view->ZoomX(), 100);
}

TEST(ViewOperations, ClearFillsWithTheBackgroundAndClearAllDropsLayers) {
  ViewOnForm f(40, 40);
  f.setPattern(10, 8);
  f.view->SetBackground(0x00336699);
  int changes = 0;
  f.view->OnImageChangeEx = [&](TObject*, int32_t Source) { changes += Source == 2; };
  f.view->Clear();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(f.view->OwnBitmap()->Width(), 10);
  EXPECT_EQ(f.view->OwnBitmap()->GetPixels_vx24RGB(4, 4), (TRGB{0x33, 0x66, 0x99}));
  f.view->LayersAdd(std::make_unique<TVXImageLayer>(f.view, 3, 3));
  f.view->SetLayersCurrent(1);
  f.view->ClearAll();
  EXPECT_EQ(f.view->LayersCount(), 1);
  EXPECT_EQ(f.view->LayersCurrent(), 0);
  EXPECT_TRUE(f.view->IsEmpty());
}

// The overlays over the picture: guide lines, the interaction hint, the
// version line and the blurred live background all paint something and
// leave the picture elsewhere as it was.
TEST(ViewOperations, OverlaysPaintOverThePicture) {
  ViewOnForm f(120, 90);
  f.view->SetScrollBars(ssNone);
  f.view->SetBackground(0xFFFFFF);
  f.show();
  ASSERT_TRUE(f.view->OwnBitmap()->Allocate(120, 90, vx24RGB));
  f.view->OwnBitmap()->Fill(TRGBA{128, 128, 128, 255});
  f.view->Update();
  f.repaintNow();
  auto count = [&](const TRGB& Colour) {
    int n = 0;
    for (const TRGB& p : windowPixels(f)) n += p == Colour;
    return n;
  };
  const TRGB grey{128, 128, 128};
  ASSERT_EQ(count(grey), 120 * 90);

  f.view->SetDisplayGridKind(vxdgGuideLines);
  f.repaintNow();
  EXPECT_GT(count(grey), 120 * 90 / 2);
  EXPECT_LT(count(grey), 120 * 90);
  f.view->SetDisplayGridKind(vxdgNone);

  f.view->SetInteractionHint("Hint", 60, 45, "", true);
  f.repaintNow();
  EXPECT_NE(f.windowPixel(60, 45), grey);
  EXPECT_EQ(f.windowPixel(2, 2), grey);
  f.view->SetInteractionHint("", 0, 0, "", false);

  f.view->SetDrawVersion(true);
  f.repaintNow();
  EXPECT_NE(f.windowPixel(118, 88), grey);
  EXPECT_EQ(f.windowPixel(2, 2), grey);
  f.view->SetDrawVersion(false);

  // The blurred image behind a smaller picture.
  testing::fillPattern(f.view->OwnBitmap(), 40, 30);
  f.view->SetBackgroundStyle(vxbsBlurredImage);
  f.repaintNow();
  EXPECT_NE(f.windowPixel(3, 45), (TRGB{255, 255, 255}));
}

}  // namespace
}  // namespace varnexa
