// The view's services on a real view: smooth scroll and zoom, delayed
// frames, measuring scale, resolution change, the navigator link, the
// visible bitmap rectangle, cursors and the zone cursor, the selection-mask
// settings, capture messages and legacy stored properties.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "layers/image_layer.h"
#include "platform/gui/cursors.h"
#include "platform/widgets/timers.h"
#include "tests/support/exceptions.h"
#include "tests/viewer/view_test_support.h"

namespace varnexa {
namespace {

using testing::ViewOnForm;

// Runs a timer's handler as a tick would (on a copy: the handler may free
// the timer) until the view drops it; answers the number of ticks.
template <class GetTimer>
int runTimer(GetTimer Get, int MaxTicks = 1000) {
  int ticks = 0;
  while (TTimer* timer = Get()) {
    const TNotifyEvent handler = timer->OnTimer;
    handler(timer);
    if (++ticks >= MaxTicks) break;
  }
  return ticks;
}

struct FinishLog {
  std::vector<TVXSmoothTask> tasks;
  TVXFinishSmoothTaskEvent handler() {
    return [this](TObject*, TVXSmoothTask Task) { tasks.push_back(Task); };
  }
};

// ---- smooth scroll and zoom ---------------------------------------------------------------

TEST(ViewSmooth, ScrollEndsWhereItStops) {
  struct Case {
    int32_t smoothValue;
    int32_t targetX, targetY;
    bool animated;
  };
  // 400 x 300 in a 200 x 150 client: the view scrolls 0..200 x 0..150.
  const Case cases[] = {
      {0, 120, 90, false},     // smooth scrolling off: a jump, no finish event
      {8, 5000, 5000, true},   // past the maximum: stops at the clamp
      {8, 120, 40, true},
  };
  for (const Case& c : cases) {
    ViewOnForm f(200, 150);
    f.view->SetScrollBars(ssNone);
    f.setPattern(400, 300);
    FinishLog log;
    f.view->OnFinishSmoothTask = log.handler();
    f.view->SetSmoothScrollValue(c.smoothValue);
    f.view->SetViewXYSmooth(c.targetX, c.targetY);
    if (!c.animated) {
      EXPECT_EQ(f.view->SmoothScrollTimer(), nullptr);
      EXPECT_EQ(f.view->ViewX(), c.targetX);
      EXPECT_EQ(f.view->ViewY(), c.targetY);
      EXPECT_TRUE(log.tasks.empty());
      continue;
    }
    int32_t maxX = 0, maxY = 0;
    f.view->GetMaxViewXY(maxX, maxY);
    // The first step runs at once: 1/8 of the way, clamped.
    EXPECT_EQ(f.view->ViewX(), std::min(c.targetX / 8, maxX));
    ASSERT_NE(f.view->SmoothScrollTimer(), nullptr);
    EXPECT_EQ(f.view->SmoothScrollTimer()->Interval(), 30u);
    const int ticks = runTimer([&] { return f.view->SmoothScrollTimer(); });
    EXPECT_LT(ticks, 1000) << "the animation never ended";
    // Each step moves 1/8 of the rest, truncated: it stops within 8 pixels.
    EXPECT_NEAR(f.view->ViewX(), std::min(c.targetX, maxX), 8);
    EXPECT_NEAR(f.view->ViewY(), std::min(c.targetY, maxY), 8);
    if (c.targetX > maxX) {
      EXPECT_EQ(f.view->ViewX(), maxX);
    }
    EXPECT_EQ(log.tasks, std::vector<TVXSmoothTask>{vxstScroll});
  }
}

TEST(ViewSmooth, ZoomEndsExactlyAtTheTarget) {
  ViewOnForm f(200, 150);
  f.setPattern(100, 80);
  FinishLog log;
  f.view->OnFinishSmoothTask = log.handler();
  f.view->SetZoomSmooth(200, -1, -1);
  // The first step at once: 100 + (200 - 100) / 8.
  EXPECT_DOUBLE_EQ(f.view->Zoom(), 112.5);
  std::vector<double> zooms;
  while (TTimer* timer = f.view->SmoothZoomTimer()) {
    const TNotifyEvent handler = timer->OnTimer;
    handler(timer);
    zooms.push_back(f.view->Zoom());
    ASSERT_LT(zooms.size(), 1000u);
  }
  ASSERT_GE(zooms.size(), 2u);
  EXPECT_EQ(zooms.back(), 200.0);
  for (std::size_t i = 0; i + 1 < zooms.size(); ++i) EXPECT_LT(zooms[i], 200.0);
  // The last step started within one point of the target (a step of at
  // most 1/8 point); none before it did.
  EXPECT_LE(200 - zooms[zooms.size() - 2], 1.0);
  if (zooms.size() >= 3) {
    EXPECT_GT(200 - zooms[zooms.size() - 3], 1.0);
  }
  EXPECT_EQ(log.tasks, std::vector<TVXSmoothTask>{vxstZoom});

  // Smooth zooming off: straight to the value.
  f.view->SetSmoothZoomValue(0);
  f.view->SetZoomSmooth(50, -1, -1);
  EXPECT_EQ(f.view->Zoom(), 50.0);
  EXPECT_EQ(f.view->SmoothZoomTimer(), nullptr);
  EXPECT_EQ(log.tasks.size(), 1u);
}

TEST(ViewSmooth, ZoomingStopsARunningScroll) {
  ViewOnForm f(200, 150);
  f.view->SetScrollBars(ssNone);
  f.setPattern(400, 300);
  FinishLog log;
  f.view->OnFinishSmoothTask = log.handler();
  f.view->SetViewXYSmooth(150, 100);
  ASSERT_NE(f.view->SmoothScrollTimer(), nullptr);
  f.view->SetZoom(150);
  EXPECT_EQ(f.view->SmoothScrollTimer(), nullptr);
  EXPECT_EQ(log.tasks, std::vector<TVXSmoothTask>{vxstScroll});
}

// ---- delayed frames -------------------------------------------------------------------

TEST(ViewPostFrames, TargetShowsTheSourceAsItWasDelayAgo) {
  ViewOnForm source(60, 60), target(60, 60);
  source.setPattern(4, 4);
  target.setPattern(4, 4);
  target.view->OwnBitmap()->Fill(TColor(0x000000));
  source.view->BeginPostFrames(target.view, 1000, 100);
  TVXPostFramesTarget* entry = source.view->PostFramesFor(target.view);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->RingSize(), 12);
  EXPECT_EQ(entry->Timer()->Interval(), 100u);

  // Before tick n the source shows grey level 10 n.
  auto level = [](int tick) { return uint8_t(10 * tick); };
  for (int tick = 1; tick <= 14; ++tick) {
    source.view->OwnBitmap()->Fill(TColor(level(tick) * 0x010101));
    const TNotifyEvent handler = entry->Timer()->OnTimer;
    handler(entry->Timer());
    const TRGB shown = target.view->OwnBitmap()->GetPixels_vx24RGB(1, 1);
    if (tick <= 10)
      EXPECT_EQ(shown.r, 0) << "tick " << tick;
    else
      EXPECT_EQ(shown.r, level(tick - 10)) << "tick " << tick;
  }

  source.view->EndPostFrames(target.view);
  EXPECT_EQ(source.view->PostFramesFor(target.view), nullptr);
}

TEST(ViewPostFrames, RefusesWhatCannotWork) {
  ViewOnForm source(40, 40), target(40, 40);
  struct Case {
    int32_t delay, interval;
  };
  for (const Case& c : {Case{1000, 0}, Case{1000, -5}, Case{-100, 100}, Case{2000000000, 1}}) {
    EXPECT_THROW(source.view->BeginPostFrames(target.view, c.delay, c.interval), EVXException)
        << c.delay << "/" << c.interval;
    EXPECT_EQ(source.view->PostFramesFor(target.view), nullptr);
  }
  EXPECT_THROW(source.view->BeginPostFrames(nullptr, 100, 10), EVXException);
}

TEST(ViewPostFrames, TargetDestroyedFirstStopsTheTicks) {
  ViewOnForm source(40, 40);
  source.setPattern(4, 4);
  auto target = std::make_unique<ViewOnForm>(40, 40);
  TVarnexaView* targetView = target->view;
  source.view->BeginPostFrames(targetView, 100, 50);
  TVXPostFramesTarget* entry = source.view->PostFramesFor(targetView);
  ASSERT_NE(entry, nullptr);
  target.reset();
  EXPECT_FALSE(entry->Timer()->Enabled());
  const TNotifyEvent handler = entry->Timer()->OnTimer;
  for (int i = 0; i < 5; ++i) handler(entry->Timer());  // touches nothing freed
}

TEST(ViewPostFrames, EndedFromAHandlerDuringATick) {
  // The target's image shrinks under its scroll position, so its update
  // reports a view change, whose handler ends the delayed frames.
  ViewOnForm source(40, 40), target(40, 40);
  source.setPattern(4, 4);
  target.view->SetScrollBars(ssNone);
  target.setPattern(400, 400);
  target.view->SetViewXY(300, 300);
  ASSERT_EQ(target.view->ViewX(), 300);
  int changes = 0;
  target.view->OnViewChange = [&](TObject*, int32_t) {
    ++changes;
    source.view->EndPostFrames(target.view);
  };
  source.view->BeginPostFrames(target.view, 0, 100);
  TVXPostFramesTarget* entry = source.view->PostFramesFor(target.view);
  ASSERT_NE(entry, nullptr);
  const TNotifyEvent handler = entry->Timer()->OnTimer;
  handler(entry->Timer());
  EXPECT_GT(changes, 0);
  EXPECT_EQ(source.view->PostFramesFor(target.view), nullptr);
}

// ---- resolution, measuring scale ---------------------------------------------------------

TEST(ViewScale, SetScaleFromALength) {
  struct Case {
    int32_t dpi;
    int32_t pixels;
    double value;
    TVXUnits units;
    double expected;
  };
  const Case cases[] = {
      {100, 200, 1, vxuInches, 2.0},
      {254, 100, 1, vxuCentimeters, 1.0},
      {254, 100, 10, vxuMillimeters, 1.0},
  };
  ViewOnForm f(50, 50);
  for (const Case& c : cases) {
    f.view->SetDPI(c.dpi, c.dpi);
    f.view->SetScale(c.pixels, c.value, c.units);
    EXPECT_DOUBLE_EQ(f.view->ScaleX(), c.expected) << c.dpi << " dpi, " << c.pixels;
    EXPECT_DOUBLE_EQ(f.view->ScaleY(), c.expected) << c.dpi << " dpi, " << c.pixels;
  }
  // Pixels are no length; a zero resolution or length leaves the scales.
  f.view->SetScaleX(3);
  f.view->SetScaleY(3);
  EXPECT_TRUE(testing::raises<EVXException>([&] { f.view->SetScale(100, 1, vxuPixels); }, "Invalid TVXUnit"));
  f.view->SetScale(100, 0, vxuInches);
  f.view->SetDPI(0, 0);
  f.view->SetScale(100, 1, vxuInches);
  EXPECT_EQ(f.view->ScaleX(), 3.0);
  EXPECT_EQ(f.view->ScaleY(), 3.0);
}

TEST(ViewScale, ChangeResolutionRescalesImageAndLayers) {
  ViewOnForm f(100, 100);
  f.setPattern(40, 30);
  auto layer = std::make_unique<TVXImageLayer>(f.view, 10, 8);
  layer->SetPosX(6);
  layer->SetPosY(4);
  f.view->LayersAdd(std::move(layer));
  f.view->SetDPI(96, 72);
  f.view->ChangeResolution(144, rfNone);
  EXPECT_EQ(f.view->OwnBitmap()->Height(), 60);
  EXPECT_EQ(f.view->OwnBitmap()->Width(), 80);
  EXPECT_EQ(f.view->DpiY(), 144);
  EXPECT_EQ(f.view->DpiX(), 192);
  TVXLayer* upper = f.view->GetLayer(1);
  EXPECT_EQ(upper->GetBitmap()->Height(), 16);
  EXPECT_EQ(upper->GetBitmap()->Width(), 20);
  EXPECT_EQ(upper->PosX(), 12);
  EXPECT_EQ(upper->PosY(), 8);
  EXPECT_EQ(f.view->LayersCurrent(), 0);

  // Without a resolution nothing changes.
  f.view->SetDPI(0, 72);
  f.view->ChangeResolution(300, rfNone);
  EXPECT_EQ(f.view->OwnBitmap()->Height(), 60);
}

// ---- navigator, external bitmap, visible part, moving content ----------------------------

TEST(ViewNavigator, LinkUnlinkAndDestroy) {
  ViewOnForm source(200, 150);
  source.view->SetScrollBars(ssNone);
  source.setPattern(400, 300);
  auto navForm = std::make_unique<ViewOnForm>(100, 75);
  TVarnexaView* nav = navForm->view;

  source.view->SetNavigator(nav, TVXNavigatorOptions{vxnoMouseWheelZoom});
  EXPECT_TRUE(nav->IsNavigator());
  EXPECT_EQ(source.view->Navigator(), nav);
  // The same image, not a copy.
  EXPECT_EQ(nav->GetVXBitmap(), source.view->OwnBitmap());
  EXPECT_EQ(nav->NavigatorFrame(), (TRect{0, 0, 200, 150}));
  source.view->SetViewXY(100, 60);
  EXPECT_EQ(nav->NavigatorFrame(), (TRect{100, 60, 300, 210}));

  // The wheel over the navigator zooms the source (8 % steps, at the centre).
  bool handled = false;
  nav->OnMouseWheel(nav, TShiftState(), 120, TPoint{0, 0}, handled);
  EXPECT_TRUE(handled);
  EXPECT_DOUBLE_EQ(source.view->Zoom(), 92.0);

  // Moving the frame scrolls the source.
  source.view->SetZoom(100);
  source.view->LockPaint();
  source.view->SetViewXY(0, 0);
  source.view->NPUnlockPaint();
  ASSERT_TRUE(nav->OnSelectionChanging);
  nav->OnSelectionChanging(nav);
  EXPECT_EQ(source.view->ViewX(), nav->NavigatorFrame().Left);
  EXPECT_EQ(source.view->ViewY(), nav->NavigatorFrame().Top);

  // Unlinking hands the navigator an image of its own.
  source.view->SetNavigator(nullptr, TVXNavigatorOptions());
  EXPECT_FALSE(nav->IsNavigator());
  EXPECT_EQ(source.view->Navigator(), nullptr);
  EXPECT_NE(nav->GetVXBitmap(), source.view->OwnBitmap());
  EXPECT_TRUE(nav->GetVXBitmap()->IsEmpty());
  EXPECT_FALSE(nav->OnSelectionChanging);
  EXPECT_FALSE(nav->OnMouseWheel);

  // Destroying a linked navigator unlinks it; the source goes on.
  source.view->SetNavigator(nav, TVXNavigatorOptions());
  navForm.reset();
  EXPECT_EQ(source.view->Navigator(), nullptr);
  source.view->SetZoom(50);
  source.view->SetViewXY(10, 10);
  EXPECT_EQ(source.view->OwnBitmap()->Width(), 400);

  EXPECT_THROW(source.view->SetNavigator(source.view, TVXNavigatorOptions()), EVXException);
}

TEST(ViewNavigator, FrameFollowsTheNavigatorsOwnImageScale) {
  // With vxnoDontAssignNavBitmap the navigator keeps a picture of its own,
  // here half the size: the frame is the visible part scaled to it.
  ViewOnForm source(200, 150), navigator(100, 75);
  source.view->SetScrollBars(ssNone);
  source.setPattern(400, 300);
  navigator.setPattern(200, 150);
  source.view->SetViewXY(100, 50);
  source.view->SetNavigator(navigator.view, TVXNavigatorOptions{vxnoDontAssignNavBitmap});
  EXPECT_NE(navigator.view->GetVXBitmap(), source.view->OwnBitmap());
  EXPECT_EQ(navigator.view->NavigatorFrame(), (TRect{50, 25, 150, 100}));
  source.view->SetNavigator(nullptr, TVXNavigatorOptions());
  // Its own picture stays.
  EXPECT_EQ(navigator.view->OwnBitmap()->Width(), 200);
}

TEST(ViewNavigator, ExternalBitmapIsShownNotOwned) {
  ViewOnForm f(100, 100);
  auto external = std::make_unique<TVXBitmap>();
  testing::fillPattern(external.get(), 30, 20);
  f.view->SetExternalBitmap(external.get());
  EXPECT_EQ(f.view->GetVXBitmap(), external.get());
  EXPECT_EQ(f.view->OwnBitmap(), external.get());
  f.view->SetExternalBitmap(nullptr);
  EXPECT_NE(f.view->GetVXBitmap(), external.get());
  // Still alive and untouched.
  EXPECT_EQ(external->Width(), 30);
  EXPECT_EQ(external->GetPixels_vx24RGB(5, 7), testing::patternPixel(5, 7));

  // A navigator follows the source's image as it changes, never keeping
  // one that is gone.
  ViewOnForm navigator(50, 50);
  f.view->SetNavigator(navigator.view, TVXNavigatorOptions());
  f.view->SetExternalBitmap(external.get());
  EXPECT_EQ(navigator.view->GetVXBitmap(), external.get());
  f.view->SetExternalBitmap(nullptr);
  EXPECT_EQ(navigator.view->GetVXBitmap(), f.view->OwnBitmap());
  navigator.repaintNow();
}

TEST(ViewNavigator, VisibleBitmapRectRoundTrip) {
  ViewOnForm f(200, 200);
  f.view->SetScrollBars(ssNone);
  f.setPattern(400, 400);
  // Twice as wide as high in a square client: heightened to a square
  // round its centre, then the zoom fits its height.
  f.view->SetVisibleBitmapRect(TRect{100, 100, 200, 150});
  EXPECT_DOUBLE_EQ(f.view->Zoom(), 200.0);
  EXPECT_EQ(f.view->ViewX(), 200);
  EXPECT_EQ(f.view->ViewY(), 150);
  EXPECT_EQ(f.view->VisibleBitmapRect(), (TRect{100, 75, 199, 174}));
  EXPECT_EQ(f.view->LockPaintCount(), 0);

  f.view->CenterImage();
  EXPECT_EQ(f.view->ViewX(), 300);  // (400 x 2 - 200) / 2
  EXPECT_EQ(f.view->ViewY(), 300);
}

TEST(ViewNavigator, MoveContentTo) {
  ViewOnForm from(100, 100), to(100, 100);
  from.setPattern(30, 20);
  TVXBitmap* image = from.view->OwnBitmap();
  from.view->MoveContentTo(from.view);
  EXPECT_EQ(from.view->OwnBitmap(), image);

  from.view->MoveContentTo(to.view);
  EXPECT_EQ(to.view->OwnBitmap(), image);
  EXPECT_EQ(to.view->GetLayer(0)->Owner(), to.view);
  EXPECT_EQ(to.view->OwnBitmap()->GetPixels_vx24RGB(3, 4), testing::patternPixel(3, 4));
  EXPECT_NE(from.view->OwnBitmap(), image);
  EXPECT_TRUE(from.view->OwnBitmap()->IsEmpty());
  EXPECT_TRUE(from.view->GetLayer(0)->Locked());
  EXPECT_FALSE(from.view->GetLayer(0)->VisibleBox());
}

// ---- cursors ---------------------------------------------------------------------------

TEST(ViewCursors, TemporaryCursorsAndTheZoneCursor) {
  ViewOnForm f(60, 60);
  const TCursor screenBefore = ScreenCursor();
  std::vector<TCursor> offered;
  f.view->OnSetCursor = [&offered](TObject*, TCursor& Cursor) { offered.push_back(Cursor); };
  f.view->SetCursor(1785);
  f.view->SetAutoCursors(true);

  f.view->SetTempCursor(1790, true);
  EXPECT_EQ(f.view->Cursor(), 1790);
  EXPECT_EQ(ScreenCursor(), 1790);
  EXPECT_EQ(f.view->BaseCursor(), 1785);
  f.view->RestoreCursor();
  EXPECT_EQ(f.view->Cursor(), 1785);
  EXPECT_EQ(ScreenCursor(), screenBefore);
  EXPECT_EQ(f.view->SavedScreenCursor(), -1);

  // A zone cursor hides the pointer and keeps the screen cursor replaced
  // until it is gone.
  f.view->SetZoneCursor(vxcsCircle);
  offered.clear();
  f.view->SetTempCursor(1790, true);
  EXPECT_EQ(offered, std::vector<TCursor>{-1});
  EXPECT_EQ(f.view->Cursor(), -1);
  f.view->RestoreCursor();
  EXPECT_EQ(ScreenCursor(), -1);
  f.view->SetZoneCursor(vxcsDefault);
  EXPECT_EQ(ScreenCursor(), screenBefore);
  EXPECT_EQ(f.view->Cursor(), 1785);

  // Without AutoCursors only the handler hears of it.
  f.view->SetAutoCursors(false);
  offered.clear();
  f.view->SetTempCursor(1791, true);
  EXPECT_EQ(offered, std::vector<TCursor>{1791});
  EXPECT_EQ(f.view->Cursor(), 1785);
  EXPECT_EQ(ScreenCursor(), screenBefore);
  SetScreenCursor(screenBefore);

  // The handler may replace the base cursor too.
  f.view->OnSetCursor = [](TObject*, TCursor& Cursor) {
    if (Cursor == 1800) Cursor = 1801;
  };
  f.view->SetCursor(1800);
  EXPECT_EQ(f.view->BaseCursor(), 1801);
  EXPECT_EQ(f.view->Cursor(), 1801);
}

TEST(ViewCursors, IsCursorCustom) {
  ViewOnForm f(60, 60);
  f.view->SetCursor(1785);
  f.view->SetAutoCursors(true);
  const struct {
    TCursor temp;
    bool custom;
  } cases[] = {{1785, false}, {0, false}, {1790, false}, {1791, false}, {1792, false}, {1800, true}, {-21, true}};
  for (const auto& c : cases) {
    f.view->SetTempCursor(c.temp, false);
    EXPECT_EQ(f.view->IsCursorCustom(), c.custom) << c.temp;
  }
}

TEST(ViewCursors, ZoneCursorSizeAndCurrentShape) {
  ViewOnForm f(60, 60);
  EXPECT_EQ(f.view->ZoneCursorSize(), 50);
  f.view->SetZoneCursor(vxcsRectangle);
  f.view->SetZoneCursorSize(300040);
  EXPECT_EQ(f.view->ZoneCursorSize(), 300040);
  EXPECT_EQ(f.view->CurrentZoneCursor(), vxcsRectangle);
  EXPECT_EQ(f.view->CurrentZoneCursorWidth(), 30);
  EXPECT_EQ(f.view->CurrentZoneCursorHeight(), 40);
  struct Case {
    TVXCursorShape shape;
    int32_t w, h;
    TVXCursorShape current;
    int32_t cw, ch;
  };
  const Case cases[] = {
      {vxcsCircle, 12, 0, vxcsCircle, 12, 12},        // no height: square
      {vxcsCircle, 0, 9, vxcsRectangle, 30, 40},      // no width: the defaults
      {vxcsRoundRect, 7, 5, vxcsRoundRect, 7, 5},
      {vxcsDefault, 7, 5, vxcsRectangle, 30, 40},
  };
  for (const Case& c : cases) {
    f.view->SetCurrentZoneCursor(c.shape, c.w, c.h);
    EXPECT_EQ(f.view->CurrentZoneCursor(), c.current) << c.w << "x" << c.h;
    EXPECT_EQ(f.view->CurrentZoneCursorWidth(), c.cw) << c.w << "x" << c.h;
    EXPECT_EQ(f.view->CurrentZoneCursorHeight(), c.ch) << c.w << "x" << c.h;
  }
  f.view->SetZoneCursorSize(20);
  EXPECT_EQ(f.view->ZoneCursorSize(), 20);
  EXPECT_EQ(f.view->CurrentZoneCursorHeight(), 20);
}

// ---- small settings --------------------------------------------------------------------

TEST(ViewSettings, SelectionMaskDepthAndIntensity) {
  ViewOnForm f(60, 60);
  f.setPattern(20, 10);
  ASSERT_EQ(f.view->SelectionMaskDepth(), 1);
  f.view->SetSelectionMaskDepth(4);
  EXPECT_EQ(f.view->SelectionMaskDepth(), 1);
  EXPECT_EQ(f.view->SelectionMask()->BitsPerPixel(), 1);
  f.view->SetSelectionMaskDepth(8);
  EXPECT_EQ(f.view->SelectionMaskDepth(), 8);
  EXPECT_EQ(f.view->SelectionIntensity(), 255);
  EXPECT_EQ(f.view->SelectionMask()->BitsPerPixel(), 8);
  EXPECT_FALSE(f.view->Selected());
  f.view->SetSelectionIntensity(100);
  EXPECT_EQ(f.view->SelectionIntensity(), 100);
  f.view->SetSelectionMaskDepth(1);
  EXPECT_EQ(f.view->SelectionIntensity(), 1);
}

TEST(ViewSettings, SelectionAspectRatioSwitchesSizeable) {
  ViewOnForm f(60, 60);
  ASSERT_TRUE(f.view->SelectionOptions().Contains(vxsoSizeable));
  f.view->SetSelectionAspectRatio(0);
  EXPECT_FALSE(f.view->SelectionOptions().Contains(vxsoSizeable));
  EXPECT_EQ(f.view->SelectionAspectRatio(), 0.0);
  f.view->SetSelectionOptions(f.view->SelectionOptions() + TVXSelectionOptions{vxsoSizeable});
  f.view->SetSelectionAspectRatio(0);  // unchanged: the options stay
  EXPECT_TRUE(f.view->SelectionOptions().Contains(vxsoSizeable));
  f.view->SetSelectionAspectRatio(1.5);
  f.view->SetSelectionAspectRatio(0);
  f.view->SetSelectionAspectRatio(1.5);
  EXPECT_TRUE(f.view->SelectionOptions().Contains(vxsoSizeable));
}

TEST(ViewSettings, ForwardedSettings) {
  ViewOnForm f(60, 60);
  f.view->SetLayersRotationFilter(vxrBicubic);
  f.view->SetLayersRotationAntialias(true);
  EXPECT_EQ(f.view->LayersRotationFilter(), vxrBicubic);
  f.view->SetLayersRotationAntialias(false);
  EXPECT_EQ(f.view->LayersRotationFilter(), vxrNone);
  f.view->SetLayersRotationAntialias(true);
  EXPECT_EQ(f.view->LayersRotationFilter(), vxrFast);
  f.view->SetLayersRotationDelayFilterOnPreview(false);
  EXPECT_EQ(f.view->LayersFastDrawing(), vxfNormal);

  f.view->SetShowButtons(TVXVButtons{vxbtPrevious, vxbtNext});
  EXPECT_TRUE(f.view->ButtonParams()->Enabled());
  EXPECT_EQ(f.view->ShowButtons(), (TVXVButtons{vxbtPrevious, vxbtNext}));
  // Disabled by other means: reads empty, and writing empty changes nothing.
  f.view->ButtonParams()->SetEnabled(false);
  EXPECT_TRUE(f.view->ShowButtons().Empty());
  f.view->SetShowButtons(TVXVButtons());
  EXPECT_EQ(f.view->ButtonParams()->Buttons(), (TVXVButtons{vxbtPrevious, vxbtNext}));
  f.view->SetShowButtons(TVXVButtons{vxbtZoomIn});
  EXPECT_TRUE(f.view->ButtonParams()->Enabled());
  f.view->SetShowButtons(TVXVButtons());
  EXPECT_TRUE(f.view->ButtonParams()->Buttons().Empty());
  EXPECT_FALSE(f.view->ButtonParams()->Enabled());

  f.view->SetDelayTimer(100);
  ASSERT_NE(f.view->AnimPolyTimer(), nullptr);
  EXPECT_EQ(f.view->AnimPolyTimer()->Interval(), 100u);
  f.view->SetDelayTimer(-20);
  EXPECT_EQ(f.view->AnimPolyTimer()->Interval(), 100u);
  EXPECT_EQ(f.view->DelayTimer(), -20);
}

TEST(ViewSettings, HintHandlerChangesTheHint) {
  ViewOnForm f(60, 60);
  f.view->OnInteractionHint = [](TObject*, int32_t Op, std::string& Text, int32_t& X, int32_t& Y) {
    Text += " (op " + std::to_string(Op) + ")";
    X += 1;
    Y += 2;
  };
  f.view->SetInteractionHintEx(3, "Width", 10, 20, "Width: 0000", false);
  EXPECT_EQ(f.view->InteractionHint(), "Width (op 3)");
}

// ---- capture messages and legacy properties -------------------------------------------

// A capture graph as the view sees it: alive while it exists, with the
// frame flag, the end-of-stream flag and a queue of event codes.
class FakeCaptureGraph : public TObject, public IVXIODirectShow {
public:
  FakeCaptureGraph() { registerCaptureObject(this); }
  ~FakeCaptureGraph() override { unregisterCaptureObject(this); }
  void SetNotifyWindow(HWND, uint32_t, uint32_t) override {}
  HWND NotifyWindow() const override { return nullptr; }
  bool Connected() const override { return connected; }
  bool AcceptNextFrame() const override { return accept; }
  void SetAcceptNextFrame(bool Value) override { accept = Value; }
  bool EndOfStream() const override { return ended; }
  void SetEndOfStream(bool Value) override { ended = Value; }
  void GetEventCode(int32_t& Event) override {
    if (events.empty()) return;
    Event = events.front();
    events.erase(events.begin());
  }
  void SetFileInput(const std::string&) override {}
  void SetEnableSampleGrabber(bool) override {}
  void Connect() override {}
  void Disconnect() override {}
  void Pause() override {}
  void SetTimeFormat(TVXTimeFormat) override {}
  int64_t Duration() override { return 0; }
  void SetPosition(int64_t) override {}
  int64_t GetAverageTimePerFrame() override { return 0; }
  void GetCurrentVideoFormat(int32_t&, int32_t&, std::string&) override {}
  void GetSample(TVXBitmap*, bool) override {}

  bool connected = true;
  bool accept = true;
  bool ended = false;
  std::vector<int32_t> events;
};

TEST(ViewCapture, MessagesRaiseTheEventsForLiveObjects) {
  ViewOnForm f(60, 60);
  int frames = 0, events = 0;
  std::vector<std::pair<TObject*, TVXMediaFountationNotifyType>> notes;
  auto graph = std::make_unique<FakeCaptureGraph>();
  bool acceptedDuringFrame = true;
  f.view->OnDShowNewFrame = [&](TObject*) {
    ++frames;
    acceptedDuringFrame = graph->AcceptNextFrame();
  };
  f.view->OnMediaFoundationNotify = [&notes](TObject*, TObject* Object, TVXMediaFountationNotifyType Type) {
    notes.emplace_back(Object, Type);
  };
  const auto object = reinterpret_cast<LPARAM>(static_cast<TObject*>(graph.get()));
  // A new frame: no further frame is announced while the handler runs.
  f.view->Perform(kIOMsgDShowNewFrame, 0, object);
  EXPECT_EQ(frames, 1);
  EXPECT_FALSE(acceptedDuringFrame);
  EXPECT_TRUE(graph->accept);
  // Without an event handler the completion code ends the stream; with one
  // the handler takes the event.
  graph->events = {1};
  f.view->Perform(kIOMsgDShowEvent, 0, object);
  EXPECT_TRUE(graph->ended);
  f.view->OnDShowEvent = [&events](TObject*) { ++events; };
  f.view->Perform(kIOMsgDShowEvent, 0, object);
  EXPECT_EQ(events, 1);
  f.view->Perform(kIOMsgMediaFoundation, 0x102, object);
  f.view->Perform(kIOMsgMediaFoundation, 1, 0);  // no object: nothing
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].first, graph.get());
  EXPECT_EQ(notes[0].second, vxmfnENDOFSTREAM);

  // A graph without a built graph, and an object that is gone (or never was
  // a capture object) raise nothing.
  graph->connected = false;
  f.view->Perform(kIOMsgDShowNewFrame, 0, object);
  EXPECT_EQ(frames, 1);
  graph.reset();
  TObject stranger;
  for (LPARAM gone : {object, reinterpret_cast<LPARAM>(&stranger)}) {
    f.view->Perform(kIOMsgDShowNewFrame, 0, gone);
    f.view->Perform(kIOMsgDShowEvent, 0, gone);
    f.view->Perform(kIOMsgMediaFoundation, 0, gone);
  }
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(notes.size(), 1u);
}

TEST(ViewLegacy, StoredPropertiesOfOlderForms) {
  ViewOnForm f(60, 60);
  EXPECT_TRUE(f.view->ReadLegacyProperty("MouseInteract", "[miZoom, miSelect, miMoveLayers, miUnknownMode]"));
  // The sets go through the mode setters: [miZoom, miSelect] keeps its
  // exclusive item, and the layer mode then keeps only the combinable ones.
  EXPECT_EQ(f.view->MouseInteractGeneral(), TVXMouseInteractGeneral());
  EXPECT_EQ(f.view->MouseInteractLayers(), (TVXMouseInteractLayers{mlMoveLayers}));
  EXPECT_TRUE(f.view->ReadLegacyProperty("MouseInteract", "[miZoom, miSelect]"));
  EXPECT_EQ(f.view->MouseInteractGeneral(), (TVXMouseInteractGeneral{miSelect}));
  EXPECT_TRUE(f.view->MouseInteractLayers().Empty());
  EXPECT_TRUE(testing::raises<EVXException>([&] { f.view->ReadLegacyProperty("MouseInteract", "True"); },
                                            "Not a set"));
  EXPECT_TRUE(f.view->ReadLegacyProperty("AutoFit", "True"));
  EXPECT_TRUE(f.view->AutoFit());
  EXPECT_TRUE(f.view->ReadLegacyProperty("FlatScrollBars", "true"));
  EXPECT_TRUE(f.view->ReadLegacyProperty("LegacyBitmap", "False"));
  EXPECT_THROW(f.view->ReadLegacyProperty("LegacyBitmap", "[miZoom]"), EVXException);
  EXPECT_FALSE(f.view->ReadLegacyProperty("Zoom", "100"));
}

}  // namespace
}  // namespace varnexa
