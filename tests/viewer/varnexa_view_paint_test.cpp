// What the single-image view puts on screen: the picture at several zooms
// and scroll positions against the picture computed from the bitmap, the
// background around it, partial repaints, scroll bars and scroll messages,
// the wheel, playback timing and the base control's callbacks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "io/io_params.h"
#include "layers/image_layer.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/image_control.h"
#include "tests/viewer/view_test_support.h"
#include "viewer/view_background.h"

namespace varnexa {
namespace {

using testing::patternPixel;
using testing::ViewOnForm;

// Compares what the view paints, pixel by pixel, with pictures computed from the source bitmap,
// and checks scrolling, the wheel, playback timing and the settings and callbacks of the base
// control. Tests put a view on a form, change its state, let it repaint and then read the window,
// the back buffer or the view's properties. The render rectangles tell which client area holds the
// image, and the scroll position snapped to a bitmap pixel tells where in the zoomed image that
// area starts. Scroll and wheel tests send real window messages as well as calling the view
// directly.
constexpr TColor kBackground = 0x00563412;  // RGB (0x12, 0x34, 0x56)
// TRGB lists blue first, so the same colour reads in the opposite order to the RGB triple above.
const TRGB kBackgroundRGB{0x56, 0x34, 0x12};


// Prints red first, unlike the order in which TRGB literals are written. The longest result,
// (255,255,255), takes 13 characters and a terminator, well inside the 32 bytes.
std::string show(const TRGB& c) {
  char text[32];
  snprintf(text, sizeof text, "(%d,%d,%d)", c.r, c.g, c.b);
  return text;
}

// Every client pixel: the image pixel a nearest-neighbour zoom shows there
// inside the drawn area, the background outside it. Checks the window and
// the back buffer; the count of mismatching pixels must be 0.
void expectPicture(ViewOnForm& f, int32_t ImageW, int32_t ImageH, const char* What) {
  TVarnexaView* v = f.view;
  f.repaintNow();
  int32_t xDst, yDst, dx, dy, xSrc, ySrc, dxSrc, dySrc;
  v->GetRenderRectangles(xDst, yDst, dx, dy, xSrc, ySrc, dxSrc, dySrc);
  // Drawing starts on a whole bitmap pixel, so the raw scroll position would give a shifted
  // expectation. At 400 %, position 37 snaps to 36, the start of bitmap column 9.
  const int32_t sx = v->AlignToPixelX(v->ViewX()), sy = v->AlignToPixelY(v->ViewY());
  // One factor serves both axes below, so callers must keep the horizontal and vertical zoom
  // equal.
  const double z = v->ZoomX();
  HDC dc = GetDC(v->Handle());
  int mismatches = 0;
  for (int32_t y = 0; y < v->ClientHeight(); ++y) {
    for (int32_t x = 0; x < v->ClientWidth(); ++x) {
      TRGB expected = kBackgroundRGB;
      if (x >= xDst && x < xDst + dx && y >= yDst && y < yDst + dy)
        expected = patternPixel(testing::expectedColumn(int64_t(x - xDst) + sx, z, ImageW),
                                testing::expectedColumn(int64_t(y - yDst) + sy, z, ImageH));
      const COLORREF c = GetPixel(dc, x, y);
      // A COLORREF keeps blue in bits 16 to 23 and red in the lowest byte, so the top colour byte
      // goes first into TRGB.
      const TRGB shown{uint8_t((c >> 16) & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t(c & 0xFF)};
      const TRGB buffered = v->BackBuffer()->GetPixels_vx24RGB(x, y);
      if (!(shown == expected) || !(buffered == expected)) {
        // The first three bad pixels are described and the rest are just counted, which keeps a
        // wholly wrong picture from flooding the log.
        if (++mismatches <= 3)
          ADD_FAILURE() << What << ": pixel (" << x << "," << y << ") shows " << show(shown) << ", buffer "
                        << show(buffered) << ", expected " << show(expected);
      }
    }
  }
  ReleaseDC(v->Handle(), dc);
  EXPECT_EQ(mismatches, 0) << What;
}

TEST(ViewPaint, PictureAtZoomsAndScrollPositions) {
  struct Case {
    const char* name;
    double zoom;  // 0: Fit
    int32_t viewX, viewY;
  };
  // In the 120 by 90 view the 150 by 100 image becomes 75 by 50 at 50 %, leaving background on all
  // sides, and 600 by 400 at 400 %, covering the window. The cases at 133 and 75 % repeat or skip
  // bitmap columns unevenly.
  const Case cases[] = {{"fit", 0, 0, 0},        {"100%", 100, 0, 0},     {"50%", 50, 0, 0},
                        {"400%", 400, 0, 0},     {"400% scrolled", 400, 37, 20},
                        {"133% scrolled", 133, 25, 13}, {"75% scrolled", 75, 9, 4}};
  ViewOnForm f(120, 90);
  f.view->SetBackground(kBackground);
  f.view->SetScrollBars(ssNone);
  f.show();
  f.setPattern(150, 100);
  for (const Case& c : cases) {
    if (c.zoom == 0)
      f.view->Fit(true);
    else
      f.view->SetZoom(c.zoom);
    // The expected picture is built from the position read back from the view, so a value the view
    // limits is still compared correctly. At 75 % the image is about 112 by 75 and leaves nothing
    // to scroll.
    f.view->SetViewXY(c.viewX, c.viewY);
    expectPicture(f, 150, 100, c.name);
  }
}

// A filtered zoom differs from nearest neighbour by at most the gradient's
// step across one source pixel.
TEST(ViewPaint, FilteredZoomStaysCloseToThePicture) {
  ViewOnForm f(100, 80);
  f.view->SetScrollBars(ssNone);
  f.show();
  TVXBitmap* bmp = f.view->OwnBitmap();
  ASSERT_TRUE(bmp->Allocate(40, 30, vx24RGB));
  // Red rises by 4 per column and green by 4 per row, up to 156 and 116, so no byte overflows.
  // Blue stays at 100 and reveals any mixing of channels.
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) bmp->SetPixels_vx24RGB(x, y, TRGB{uint8_t(100), uint8_t(y * 4), uint8_t(x * 4)});
  f.view->Update();
  f.view->SetZoomFilter(rfFastLinear);
  // 40 by 30 becomes 100 by 75, which fits the 100 by 80 view. With nothing scrolled, the loop
  // needs no scroll offset.
  f.view->SetZoom(250);
  f.repaintNow();
  int32_t xDst, yDst, dx, dy, xSrc, ySrc, dxSrc, dySrc;
  f.view->GetRenderRectangles(xDst, yDst, dx, dy, xSrc, ySrc, dxSrc, dySrc);
  int worst = 0;
  for (int32_t y = yDst; y < yDst + dy; ++y)
    for (int32_t x = xDst; x < xDst + dx; ++x) {
      const TRGB p = f.view->BackBuffer()->GetPixels_vx24RGB(x, y);
      const int32_t bx = testing::expectedColumn(x - xDst, 250, 40), by = testing::expectedColumn(y - yDst, 250, 30);
      // Neighbouring source pixels differ by 4 in red or green, so a blend of the nearest pixel
      // with its neighbours may be off by 4 at most.
      worst = std::max({worst, std::abs(p.r - bx * 4), std::abs(p.g - by * 4), std::abs(p.b - 100)});
    }
  EXPECT_LE(worst, 4);
}

// The area around the image is exactly what the background painter paints
// for the view's settings.
TEST(ViewPaint, BackgroundStylesAroundTheImage) {
  struct Case {
    TVXBackgroundStyle style;
    TColor color2;
  };
  const Case cases[] = {{vxbsSolid, clNone}, {vxbsChessboard, clNone}, {vxbsDiagCross, 0x0000FF},
                        {vxbsGradient, clNone}, {vxbsVertical, 0x00FF00}};
  ViewOnForm f(90, 70);
  f.view->SetScrollBars(ssNone);
  f.view->SetBackground(kBackground);
  f.show();
  f.setPattern(30, 20);
  for (const Case& c : cases) {
    f.view->SetBackgroundStyle(c.style);
    f.view->SetBackgroundColor2(c.color2);
    f.repaintNow();
    const int32_t w = f.view->ClientWidth(), h = f.view->ClientHeight();
    TBitmap expected;
    // Fixes three bytes per pixel in blue, green, red order, which the scan line arithmetic below
    // relies on.
    expected.SetPixelFormat(pf24bit);
    expected.SetSize(w, h);
    // The painter gets the view's own settings and the rectangle of the image at 100 %. Here the
    // offsets are (90 - 30) / 2 = 30 and (70 - 20) / 2 = 25.
    VXDrawBackground(expected.Canvas(), &expected, c.style, kBackground, c.color2, 0, 0, w, h,
                     f.view->OffsetX(), f.view->OffsetY(), f.view->OffsetX() + 30, f.view->OffsetY() + 20,
                     f.view->ChessboardSize(), f.view->ChessboardBrushStyle(), f.view->GradientEndColor(), nullptr,
                     vxwoNormal, nullptr, true, f.view, false);
    int mismatches = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const bool image = x >= f.view->OffsetX() && x < f.view->OffsetX() + 30 && y >= f.view->OffsetY() &&
                           y < f.view->OffsetY() + 20;
        const TRGB p = f.view->BackBuffer()->GetPixels_vx24RGB(x, y);
        const auto* e = static_cast<const uint8_t*>(expected.ScanLine(y)) + size_t(x) * 3;
        const TRGB want = image ? patternPixel(x - f.view->OffsetX(), y - f.view->OffsetY()) : TRGB{e[0], e[1], e[2]};
        if (!(p == want) && ++mismatches <= 3)
          ADD_FAILURE() << "style " << int(c.style) << " at (" << x << "," << y << "): " << show(p) << " expected "
                        << show(want);
      }
    EXPECT_EQ(mismatches, 0) << int(c.style);
  }
}

TEST(ViewPaint, SoftCropShadesOutsideLayerZero) {
  ViewOnForm f(60, 40);
  f.view->SetScrollBars(ssNone);
  f.view->SetBackground(0xC8C8C8);
  f.show();
  TVXBitmap* bmp = f.view->OwnBitmap();
  ASSERT_TRUE(bmp->Allocate(20, 10, vx24RGB));
  bmp->Fill(TRGBA{30, 20, 10, 255});
  f.view->Update();
  f.view->SetSoftCrop(vxsfAdd);
  // The background is 200 in each channel, so adding 60 gives 260, which must stop at 255 and not
  // wrap to 4. The pixel inside the image keeps its colour.
  f.view->SetSoftCropValue(60);
  f.view->SetUpdateBackBuffer();
  f.repaintNow();
  EXPECT_EQ(f.view->BackBuffer()->GetPixels_vx24RGB(1, 1), (TRGB{255, 255, 255}));
  const TRGB inside = f.view->BackBuffer()->GetPixels_vx24RGB(f.view->OffsetX() + 5, f.view->OffsetY() + 5);
  EXPECT_EQ(inside, (TRGB{30, 20, 10}));
}

// Layers above layer 0 are drawn at their place; ones smaller than
// MinBitmapSize in both directions are not.
TEST(ViewPaint, StackedLayersAndTheMinimumSize) {
  ViewOnForm f(100, 80);
  f.view->SetScrollBars(ssNone);
  f.view->SetImageHorizAlignment(vxhLeft);
  f.view->SetImageVertAlignment(vxvTop);
  f.show();
  f.setPattern(40, 30);
  auto addLayer = [&](int32_t w, int32_t h, int32_t x, int32_t y) {
    auto layer = std::make_unique<TVXImageLayer>(f.view, w, h);
    layer->GetBitmap()->Fill(TRGBA{255, 0, 0, 255});
    layer->SetPosX(x);
    layer->SetPosY(y);
    // The view takes ownership of the layer. Its position is in bitmap pixels, so the zoom scales
    // it together with the image.
    return f.view->LayersAdd(std::move(layer));
  };
  addLayer(10, 5, 4, 6);
  addLayer(1, 1, 30, 2);
  addLayer(1, 5, 32, 2);
  f.view->SetZoom(200);
  f.repaintNow();
  auto at = [&](int32_t x, int32_t y) { return f.view->BackBuffer()->GetPixels_vx24RGB(x, y); };
  const TRGB blue{255, 0, 0};
  // At 200 % the 10 by 5 layer covers columns 8 to 27 and rows 12 to 21. The first two checks read
  // its opposite corners, and column 29 lies just past it.
  EXPECT_EQ(at(8, 12), blue);                      // (4, 6) at 200 %
  EXPECT_EQ(at(27, 21), blue);                     // (13.5, 10.5): inside the 10 x 5 layer
  EXPECT_EQ(at(29, 12), patternPixel(14, 6));      // right of it
  EXPECT_EQ(at(60, 4), patternPixel(30, 2));       // the 1 x 1 layer is not drawn
  EXPECT_EQ(at(64, 4), blue);                      // the 1 x 5 one is
}

// An invalidated rectangle is all a paint renders and shows; the rest keeps
// the last frame.
TEST(ViewPaint, PartialRepaintsCoverExactlyThePendingRectangle) {
  ViewOnForm f(80, 60);
  f.view->SetScrollBars(ssNone);
  f.view->SetImageHorizAlignment(vxhLeft);
  f.view->SetImageVertAlignment(vxvTop);
  f.show();
  TVXBitmap* bmp = f.view->OwnBitmap();
  ASSERT_TRUE(bmp->Allocate(80, 60, vx24RGB));
  bmp->Fill(TRGBA{0, 0, 0, 255});
  f.view->Update();
  f.repaintNow();
  ASSERT_EQ(f.windowPixel(40, 40), (TRGB{0, 0, 0}));

  f.view->AddToPendingInvalidateRect(TRect{10, 10, 20, 20}, false);
  f.view->AddToPendingInvalidateRect(TRect{0, 5, 0, 50}, false);  // Left = Right = 0: ignored
  f.view->AddToPendingInvalidateRect(TRect{5, 15, 12, 30}, false);
  // The two accepted rectangles merge into their bounding box. Had the empty one counted, the box
  // would have grown to (0, 5, 20, 50).
  EXPECT_EQ(f.view->PendingInvalidateRect(), (TRect{5, 10, 20, 30}));

  // The whole bitmap turns white, but only the pending rectangle is invalidated. White pixels
  // outside it would therefore show that the paint went too far.
  bmp->Fill(TRGBA{255, 255, 255, 255});
  f.view->SetUpdateBackBuffer();
  f.view->InvalidatePendingRect();
  EXPECT_EQ(f.view->PendingInvalidateRect(), (TRect{0, 0, 0, 0}));
  // UpdateWindow sends the paint message at once if something is invalid, so the pixels can be
  // read without waiting for the message loop.
  UpdateWindow(f.view->Handle());
  testing::processPending();
  const TRGB white{255, 255, 255}, black{0, 0, 0};
  for (int32_t y = 0; y < 60; y += 1)
    for (int32_t x = 0; x < 80; x += 1) {
      // Right and bottom are exclusive: columns 5 to 19 and rows 10 to 29 are repainted.
      const bool inside = x >= 5 && x < 20 && y >= 10 && y < 30;
      ASSERT_EQ(f.windowPixel(x, y), inside ? white : black) << x << "," << y;
    }

  // UpdateRect renders and shows its rectangle at once.
  bmp->Fill(TRGBA{0, 0, 255, 255});  // red
  // No messages are processed after this call, so the rectangle must be on screen when it returns.
  // The checks read its first and last pixels and the black neighbours just outside.
  f.view->UpdateRect(TRect{50, 40, 60, 45}, true);
  EXPECT_EQ(f.windowPixel(50, 40), (TRGB{0, 0, 255}));
  EXPECT_EQ(f.windowPixel(59, 44), (TRGB{0, 0, 255}));
  EXPECT_EQ(f.windowPixel(49, 40), black);
  EXPECT_EQ(f.windowPixel(60, 44), black);
}

TEST(ViewPaint, EraseBackgroundLeavesTheWindowAlone) {
  ViewOnForm f(40, 30);
  f.view->SetBackground(kBackground);
  f.show();
  const TRGB before = f.windowPixel(2, 2);
  HDC dc = GetDC(f.view->Handle());
  // In Win32 a result of 0 says that the background was not erased. The pixel read before and
  // after confirms that nothing was drawn.
  EXPECT_EQ(SendMessage(f.view->Handle(), WM_ERASEBKGND, WPARAM(dc), 0), 0);
  ReleaseDC(f.view->Handle(), dc);
  EXPECT_EQ(f.windowPixel(2, 2), before);
}

TEST(ViewScroll, BarsFollowTheZoomedImageAndScrollMessagesMove) {
  ViewOnForm f(100, 100);
  f.show();
  f.setPattern(60, 60);
  EXPECT_EQ(f.view->CurrentScrollBars(), ssNone);
  // 60 pixels become 180 on each axis, more than the 100 available, so both bars appear and take
  // room from the client area.
  f.view->SetZoom(300);
  EXPECT_EQ(f.view->CurrentScrollBars(), ssBoth);
  EXPECT_LT(f.view->ClientWidth(), 100);
  const HWND wnd = f.view->Handle();
  // A known start makes the positions after the line and page steps below exact.
  f.view->SetViewXY(0, 0);

  SendMessage(wnd, WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  EXPECT_EQ(f.view->ViewX(), 3);  // one bitmap pixel at 300 %
  SendMessage(wnd, WM_HSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
  EXPECT_EQ(f.view->ViewX(), 3 + f.view->ClientWidth());
  SendMessage(wnd, WM_HSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
  EXPECT_EQ(f.view->ViewX(), f.view->ClientWidth());

  int32_t mx = 0, my = 0;
  f.view->GetMaxViewXY(mx, my);
  SendMessage(wnd, WM_HSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
  EXPECT_EQ(f.view->ViewX(), mx);
  // The bar runs over 65536 units for the client width plus the scroll range, so its position at
  // the end stays below the full scale. A client width of 80 and a maximum of 103 would give
  // 36886, rounded down.
  EXPECT_EQ(GetScrollPos(wnd, SB_HORZ), int32_t((mx * 65536.0) / (f.view->ClientWidth() + mx)));
  SendMessage(wnd, WM_HSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
  EXPECT_EQ(f.view->ViewX(), 0);

  // The thumb position is scaled from 0..65535.
  const double scale = double(f.view->ClientHeight() + my) / 65536;
  // The thumb position travels in the high word of the parameter. 16384 is a quarter of 65536, so
  // the view moves to a quarter of client height plus range, rounded to the nearest pixel.
  SendMessage(wnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 16384), 0);
  EXPECT_EQ(f.view->ViewY(), int32_t(std::lround(16384 * scale)));
  // Tracking off: the thumb track is ignored, the final position is not.
  f.view->VScrollBarParams()->SetTracking(false);
  SendMessage(wnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), 0);
  EXPECT_EQ(f.view->ViewY(), int32_t(std::lround(16384 * scale)));
  SendMessage(wnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
  EXPECT_EQ(f.view->ViewY(), 0);

  // Back to a small zoom: the bars go; kept (disabled) with
  // ScrollBarsAlwaysVisible.
  f.view->SetZoom(100);
  EXPECT_EQ(f.view->CurrentScrollBars(), ssNone);
  f.view->SetScrollBarsAlwaysVisible(true);
  EXPECT_EQ(f.view->CurrentScrollBars(), ssBoth);
  // ssNone wins over ScrollBarsAlwaysVisible, which is still on here.
  f.view->SetScrollBars(ssNone);
  EXPECT_EQ(f.view->CurrentScrollBars(), ssNone);
}

TEST(ViewScroll, WheelZoomsScrollsAndYieldsToTheApplication) {
  ViewOnForm f(100, 100);
  f.show();
  f.setPattern(60, 60);
  double offered = 0;
  // The handler receives the proposed zoom by reference and merely records it, so the view goes on
  // to use 108 unchanged.
  f.view->OnZoomIn = [&](TObject*, double& z) { offered = z; };
  f.view->DoMouseWheelScroll(1, 50, 50);
  EXPECT_DOUBLE_EQ(offered, 108);  // 8 % of 100
  EXPECT_DOUBLE_EQ(f.view->ZoomX(), 108);
  f.view->SetZoom(100);

  // A wheel message turned towards the user (negative delta) zooms in;
  // one handled by OnMouseWheel does nothing more.
  const TPoint screen = f.view->ClientToScreen(TPoint{50, 50});
  // Wheel messages carry screen coordinates, x in the low word and y in the high one. The 16-bit
  // casts keep a negative x from spilling into y.
  const LPARAM where = LPARAM(uint16_t(screen.X) | (uint32_t(uint16_t(screen.Y)) << 16));
  SendMessage(f.view->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, uint16_t(-120)), where);
  EXPECT_DOUBLE_EQ(f.view->ZoomX(), 108);
  // Without Handled the second message would zoom again, to 108 * 1.08 = 116.64.
  f.view->OnMouseWheel = [](TObject*, TShiftState, int32_t, TPoint, bool& Handled) { Handled = true; };
  SendMessage(f.view->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, uint16_t(-120)), where);
  EXPECT_DOUBLE_EQ(f.view->ZoomX(), 108);
  f.view->OnMouseWheel = nullptr;

  // Vertical wheel scrolling on an image that scrolls only horizontally.
  f.setPattern(400, 20);
  f.view->SetZoom(100);
  f.view->MouseWheelParams()->SetAction(vxmwVScroll);
  f.view->MouseWheelParams()->SetVariation(vxmwAbsolute);
  f.view->MouseWheelParams()->SetValue(5);
  // An image of 400 by 20 in this view has no vertical range, so the absolute step of 5 pixels
  // moves it sideways.
  f.view->DoMouseWheelScroll(1, 0, 0);
  EXPECT_EQ(f.view->ViewX(), 5);
  EXPECT_EQ(f.view->ViewY(), 0);
}

TEST(ViewPlayback, FrameDelayAndSpeed) {
  struct Case {
    int32_t gifDelay;  // hundredths of a second
    double speed;
    uint32_t interval;
    double speedAfter;
  };
  // No delay gives 100 ms. 5 hundredths are 50 ms, and speed 0 is replaced by 1. 20 hundredths at
  // double speed give 200 / 2 = 100 ms. 1 hundredth at speed 100 would give 0.1 ms and falls back
  // to 100.
  const Case cases[] = {{0, 1.0, 100, 1.0}, {5, 0.0, 50, 1.0}, {20, 2.0, 100, 2.0}, {1, 100.0, 100, 100.0}};
  ViewOnForm f(50, 50);
  f.show();
  TIOParams* params = f.view->IO()->Params();
  params->FileType = 2;
  params->SetImageCount(3);
  for (const Case& c : cases) {
    params->GIF_DelayTime = c.gifDelay;
    f.view->SetPlaySpeed(c.speed);
    // Delay and speed are set before playing starts. The interval must be read before playing
    // stops, because it is 0 again afterwards.
    f.view->SetPlaying(true);
    EXPECT_EQ(f.view->PlayInterval(), c.interval) << c.gifDelay << " " << c.speed;
    EXPECT_DOUBLE_EQ(f.view->PlaySpeed(), c.speedAfter);
    f.view->SetPlaying(false);
    EXPECT_EQ(f.view->PlayInterval(), 0u);
  }
  // A single image does not play.
  params->SetImageCount(1);
  f.view->SetPlaying(true);
  EXPECT_EQ(f.view->PlayInterval(), 0u);
}

TEST(ViewBase, DestructionTellsEveryListenerOnce) {
  // Declared outside the block because the listeners write to it while the view is being
  // destroyed.
  std::vector<std::pair<int, TVXChangeType>> calls;
  {
    ViewOnForm f(20, 20);
    f.view->RegisterBitmapChangeEvent([&](TObject*, TVXChangeType c) { calls.push_back({1, c}); });
    const intptr_t gone = f.view->RegisterBitmapChangeEvent([&](TObject*, TVXChangeType c) { calls.push_back({2, c}); });
    f.view->RegisterBitmapChangeEvent([&](TObject*, TVXChangeType c) { calls.push_back({3, c}); });
    f.view->RemoveBitmapChangeEvent(gone);
    f.view->RemoveBitmapChangeEvent(12345);  // unknown: ignored
    f.view->RemoveBitmapChangeEvent(0);
    // Drops anything reported so far, so what remains comes from the destruction alone.
    calls.clear();
  }
  ASSERT_EQ(calls.size(), 2u);
  // Listeners are told in the order they registered, and the removed second one is left out.
  EXPECT_EQ(calls[0], (std::pair<int, TVXChangeType>{1, vxctDestroying}));
  EXPECT_EQ(calls[1], (std::pair<int, TVXChangeType>{3, vxctDestroying}));
}

TEST(ViewBase, SettingsOfTheBaseControl) {
  ViewOnForm f(40, 40);
  const TColor background = f.view->Background();
  // Without colour arguments the call changes size and brush and leaves both colours alone. The
  // call with four arguments further down sets them too.
  f.view->SetChessboardStyle(8, bsCross);
  EXPECT_EQ(f.view->ChessboardSize(), 8);
  EXPECT_EQ(f.view->ChessboardBrushStyle(), bsCross);
  EXPECT_EQ(f.view->Background(), background);
  EXPECT_EQ(f.view->BackgroundColor2(), clNone);
  f.view->SetChessboardStyle(16, bsSolid, 0x112233, 0x445566);
  EXPECT_EQ(f.view->Background(), TColor(0x112233));
  EXPECT_EQ(f.view->BackgroundColor2(), TColor(0x445566));

  // The wallpaper is copied; none empties it.
  TPicture picture;
  picture.Bitmap()->SetPixelFormat(pf24bit);
  picture.Bitmap()->SetSize(3, 2);
  f.view->SetWallpaper(&picture);
  ASSERT_TRUE(f.view->Wallpaper()->HasBitmap());
  EXPECT_NE(f.view->Wallpaper(), &picture);
  EXPECT_EQ(f.view->Wallpaper()->Bitmap()->Width(), 3);
  // The wallpaper object itself stays available after null is assigned; it just holds no bitmap.
  f.view->SetWallpaper(nullptr);
  EXPECT_FALSE(f.view->Wallpaper()->HasBitmap());

  // The mouse-wheel objects are copied too.
  TVXMouseWheelParams wheel(vxmwNavigate);
  wheel.SetValue(3);
  f.view->SetMouseWheelParams(&wheel);
  EXPECT_EQ(f.view->MouseWheelParams()->Action(), vxmwNavigate);
  EXPECT_EQ(f.view->MouseWheelParams()->Value(), 3);
  // The alternative wheel settings are a separate object, so assigning the main ones leaves them
  // untouched.
  EXPECT_EQ(f.view->MouseWheelParamsAlt()->Action(), vxmwNone);
}

}  // namespace
}  // namespace varnexa
