// The view when its application misbehaves or asks for the absurd: handlers
// that throw or free the view, views made without an owner, negative
// animation settings, huge zooms and delayed-frame rings too big to hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>

#include "layers/image_layer.h"
#include "platform/widgets/timers.h"
#include "tests/viewer/view_test_support.h"

namespace varnexa {
namespace {

using testing::ViewOnForm;

// ---- paint locks -----------------------------------------------------------------------

TEST(ViewRobustness, ThrowingViewHandlersLeaveNoPaintLock) {
  struct Case {
    const char* what;
    bool zoomAt;
  };
  // Both zoom entry points run the same scenario, each on a fresh view, so a lock leaked by one
  // case cannot show up in the other.
  for (const Case& c : {Case{"SetZoom", false}, Case{"ZoomAt", true}}) {
    ViewOnForm f(200, 150);
    f.view->SetScrollBars(ssBoth);
    f.setPattern(400, 300);
    auto navForm = std::make_unique<ViewOnForm>(100, 75);
    f.view->SetNavigator(navForm->view, TVXNavigatorOptions());
    int32_t mx = 0, my = 0;
    f.view->GetMaxViewXY(mx, my);
    // Start at the far corner: going from 100 % to 60 % shrinks the 400 x 300 picture to 240 x
    // 180, so this scroll position no longer fits and has to change along with the zoom.
    f.view->SetViewXY(mx, my);
    int thrown = 0;
    f.view->OnViewChange = [&](TObject*, int32_t) {
      ++thrown;
      throw std::runtime_error("handler failed");
    };
    if (c.zoomAt)
      EXPECT_THROW(f.view->ZoomAt(10, 10, 60, false), std::runtime_error) << c.what;
    else
      EXPECT_THROW(f.view->SetZoom(60), std::runtime_error) << c.what;
    // The handler counts before it throws, so this proves the exception came from the
    // notification. The lock counts of the view and its navigator are then read after unwinding.
    EXPECT_GT(thrown, 0) << c.what;
    EXPECT_EQ(f.view->LockPaintCount(), 0) << c.what;
    EXPECT_EQ(navForm->view->LockPaintCount(), 0) << c.what;
    // The handler refers to `thrown`, and the navigator lives in `navForm`. Both are declared
    // after `f` and so destroyed before it, hence the handler is cleared and the navigator
    // unlinked while they still exist.
    f.view->OnViewChange = nullptr;
    f.view->SetNavigator(nullptr, TVXNavigatorOptions());
  }
}

// ---- a view freed by its own handler -------------------------------------------------------

TEST(ViewRobustness, ViewFreedByItsChangeHandlerIsNotTouchedAgain) {
  struct Case {
    const char* what;
    std::function<void(TVarnexaView*)> act;
  };
  const Case cases[] = {
      {"smooth zoom at the centre", [](TVarnexaView* v) { v->SetZoomSmooth(300, -1, -1); }},
      {"smooth zoom at a point", [](TVarnexaView* v) { v->SetZoomSmooth(300, 20, 20); }},
      {"zoom at a point", [](TVarnexaView* v) { v->ZoomAt(20, 20, 300, false); }},
      {"smooth scroll", [](TVarnexaView* v) { v->SetViewXYSmooth(150, 100); }},
  };
  for (const Case& c : cases) {
    ViewOnForm f(200, 150);
    f.view->SetScrollBars(ssNone);
    f.setPattern(400, 300);
    auto navForm = std::make_unique<ViewOnForm>(100, 75);
    f.view->SetNavigator(navForm->view, TVXNavigatorOptions());
    // The shared flag outlives the view, so it can be read after the delete, when the view itself
    // cannot.
    const std::shared_ptr<bool> alive = f.view->AliveToken();
    TVarnexaView* view = f.view;
    // The handler goes with the view: nothing of it is used after the delete.
    view->OnViewChange = [&f](TObject*, int32_t) {
      TVarnexaView* doomed = f.view;
      // The order matters: deleting the view destroys the stored handler, captures included, so
      // `f` is reached and cleared first and only the local pointer is used for the delete.
      f.view = nullptr;
      delete doomed;
    };
    c.act(view);
    // A false flag also shows that the handler ran: had the action sent no change notification,
    // the view would still be alive here.
    EXPECT_FALSE(*alive) << c.what;
    // The navigator was unlocked before the view went, or is unlinked.
    EXPECT_EQ(navForm->view->LockPaintCount(), 0) << c.what;
  }
}

TEST(ViewRobustness, ViewFreedByItsImageChangeHandlerIsNotTouchedAgain) {
  // The two image change events are separate members, so each gets its own view and does the
  // freeing once.
  for (const bool extended : {false, true}) {
    ViewOnForm f(200, 150);
    f.setPattern(40, 30);
    const std::shared_ptr<bool> alive = f.view->AliveToken();
    TVarnexaView* view = f.view;
    auto freeView = [&f] {
      TVarnexaView* doomed = f.view;
      f.view = nullptr;
      delete doomed;
    };
    if (extended)
      view->OnImageChangeEx = [freeView](TObject*, int32_t) { freeView(); };
    else
      view->OnImageChange = [freeView](TObject*) { freeView(); };
    view->ImageChange(0);
    EXPECT_FALSE(*alive) << extended;
  }
}

// ---- delayed redraw ------------------------------------------------------------------------

TEST(ViewRobustness, ViewWithoutOwnerBecomesStableAgain) {
  // No form helper is used here, so the application is initialised by hand before the first view
  // is built.
  Application()->Initialize();
  auto view = std::make_unique<TVarnexaView>(nullptr);
  ASSERT_TRUE(view->OwnBitmap()->Allocate(40, 30, vx24RGB));
  view->SetBounds(0, 0, 40, 30);
  view->Update();
  view->SetZoomFilter(rfLanczos3);
  view->SetDelayZoomFilter(true);
  view->SetZoom(200);
  // With the delay on, a zoom change drops the filter actually used to rfNone; the chosen Lanczos
  // filter returns only once the timer has run.
  EXPECT_EQ(view->ActualZoomFilter(), rfNone);
  ASSERT_NE(view->AnimPolyTimer(), nullptr);
  EXPECT_TRUE(view->AnimPolyTimer()->Enabled());
  // Calls the timer's handler directly instead of waiting for events. The limit of 100 calls turns
  // a filter that never comes back into a failed check below rather than an endless loop.
  for (int i = 0; i < 100 && view->ActualZoomFilter() != rfLanczos3; ++i)
    view->AnimPolyTimer()->OnTimer(view->AnimPolyTimer());
  EXPECT_EQ(view->ActualZoomFilter(), rfLanczos3);

  // A delay timer set on such a view runs.
  auto other = std::make_unique<TVarnexaView>(nullptr);
  other->SetDelayTimer(50);
  ASSERT_NE(other->AnimPolyTimer(), nullptr);
  EXPECT_TRUE(other->AnimPolyTimer()->Enabled());
  EXPECT_EQ(other->AnimPolyTimer()->Interval(), 50u);
}

TEST(ViewRobustness, AutomaticFitRestoresTheZoomFilter) {
  ViewOnForm f(200, 150);
  f.setPattern(400, 300);
  f.view->SetZoomFilter(rfLanczos3);
  f.view->SetDelayZoomFilter(true);
  f.view->SetZoom(150);
  ASSERT_EQ(f.view->ActualZoomFilter(), rfNone);
  f.view->SetAutoFit(true);
  f.view->Update();
  // Fitting 400 x 300 into 200 x 150 gives roughly 50 %, so any value other than 150 shows that
  // the fit took place. No timer is driven here: the filter has to be back when Update returns.
  EXPECT_NE(f.view->Zoom(), 150.0);
  EXPECT_EQ(f.view->ActualZoomFilter(), rfLanczos3);
}

// ---- animations ------------------------------------------------------------------------------

TEST(ViewRobustness, NegativeSmoothValuesTurnTheAnimationOff) {
  ViewOnForm f(200, 150);
  f.view->SetScrollBars(ssNone);
  f.setPattern(400, 300);
  f.view->SetSmoothZoomValue(-8);
  f.view->SetSmoothScrollValue(-3);
  EXPECT_EQ(f.view->SmoothZoomValue(), 0);
  EXPECT_EQ(f.view->SmoothScrollValue(), 0);
  f.view->SetZoomSmooth(200, -1, -1);
  EXPECT_EQ(f.view->Zoom(), 200.0);
  // No timer was ever created, so the zoom above was reached within the call itself.
  EXPECT_EQ(f.view->SmoothZoomTimer(), nullptr);
  // At 200 % the picture measures 800 x 600, which leaves 120, 90 well inside the scroll range, so
  // the position is taken unclamped.
  f.view->SetViewXYSmooth(120, 90);
  EXPECT_EQ(f.view->ViewX(), 120);
  EXPECT_EQ(f.view->ViewY(), 90);
  EXPECT_EQ(f.view->SmoothScrollTimer(), nullptr);
}

// ---- painting -----------------------------------------------------------------------------

TEST(ViewRobustness, RedrawAskedForWhileDrawingIsNotLost) {
  ViewOnForm f(60, 40);
  f.show();
  f.setPattern(20, 10);
  int renders = 0;
  f.view->OnDrawBackBuffer = [&](TObject*) {
    // Only the first render asks for another one; asking every time would keep the buffer
    // permanently outdated.
    if (++renders == 1) f.view->SetUpdateBackBuffer();
  };
  f.view->SetUpdateBackBuffer();
  f.repaintNow();
  // The request made during drawing must not render again within the same repaint. It has to stay
  // pending until the next one, which brings the count to 2.
  ASSERT_EQ(renders, 1);
  f.repaintNow();
  EXPECT_EQ(renders, 2);
  f.view->OnDrawBackBuffer = nullptr;
}

TEST(ViewRobustness, SoftCropFollowsOnlyALayerZeroDrawnInThisPass) {
  ViewOnForm f(60, 40);
  f.view->SetScrollBars(ssNone);
  f.view->SetBackground(0xC8C8C8);
  f.show();
  TVXBitmap* bmp = f.view->OwnBitmap();
  ASSERT_TRUE(bmp->Allocate(20, 10, vx24RGB));
  bmp->Fill(TRGBA{30, 20, 10, 255});
  f.view->Update();
  auto layer = std::make_unique<TVXImageLayer>(f.view, 4, 4);
  layer->GetBitmap()->Fill(TRGBA{0, 0, 255, 255});
  f.view->LayersAdd(std::move(layer));
  // Adding 60 to the background's 200 (0xC8) gives 260, which is capped at 255: the white expected
  // at pixel (1, 1).
  f.view->SetSoftCrop(vxsfAdd);
  f.view->SetSoftCropValue(60);
  f.view->SetUpdateBackBuffer();
  f.repaintNow();
  // Drawn: outside layer 0 is shaded.
  ASSERT_EQ(f.view->BackBuffer()->GetPixels_vx24RGB(1, 1), (TRGB{255, 255, 255}));
  // The small second layer stays visible, so layers are still drawn, but not layer 0. Its area
  // from the previous pass must not be used again, and the pixel returns to the plain 200.
  f.view->Layer(0)->SetVisible(false);
  f.view->Update();
  f.view->SetUpdateBackBuffer();
  f.repaintNow();
  EXPECT_EQ(f.view->BackBuffer()->GetPixels_vx24RGB(1, 1), (TRGB{200, 200, 200}));
}

// ---- absurd sizes -----------------------------------------------------------------------------

TEST(ViewRobustness, ScrollStepsAtAnAbsurdZoomStayInRange) {
  // At 1e9 % the picture is 4e8 pixels wide, which still fits an int32_t; at 1e30 % it is 4e29,
  // far beyond it.
  for (double zoom : {1e9, 1e30}) {
    ViewOnForm f(200, 150);
    f.setPattern(40, 30);
    f.view->SetZoom(zoom);
    int32_t mx = 0, my = 0;
    f.view->GetMaxViewXY(mx, my);
    for (TVXScrollCommand command : {vxscLineDown, vxscPageDown, vxscLineDown, vxscLineUp, vxscPageUp}) {
      f.view->DoVertScroll(command, 0);
      f.view->DoHorizScroll(command, 0);
      EXPECT_GE(f.view->ViewX(), 0) << zoom;
      EXPECT_LE(f.view->ViewX(), mx) << zoom;
      EXPECT_GE(f.view->ViewY(), 0) << zoom;
      EXPECT_LE(f.view->ViewY(), my) << zoom;
    }
    // A step down from the top goes down (as far as the view allows).
    f.view->DoVertScroll(vxscTop, 0);
    f.view->DoVertScroll(vxscLineDown, 0);
    // A line step is one image pixel, zoom / 100: 1e7 in the first case, while in the second 1e28
    // is cut to `my`. The minimum is taken in double because converting 1e28 to int32_t is
    // undefined.
    EXPECT_EQ(f.view->ViewY(), int32_t(std::min(double(my), zoom / 100))) << zoom;
  }
}

TEST(ViewRobustness, DelayedFramesRefuseARingTooBigToHold) {
  ViewOnForm source(40, 40), target(40, 40);
  source.setPattern(400, 300);  // 360000 bytes a frame
  // 9002 frames of it would take over 3 GB.
  EXPECT_THROW(source.view->BeginPostFrames(target.view, 9000, 1), EVXException);
  // A refused ring leaves no entry behind for the target, so the smaller request that follows can
  // start normally.
  EXPECT_EQ(source.view->PostFramesFor(target.view), nullptr);
  source.view->BeginPostFrames(target.view, 100, 50);
  EXPECT_NE(source.view->PostFramesFor(target.view), nullptr);
  // Ends the link while both views exist; `target` is destroyed before `source`.
  source.view->EndPostFrames(target.view);
}

}  // namespace
}  // namespace varnexa
