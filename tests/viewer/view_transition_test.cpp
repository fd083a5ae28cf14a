// Transitions on the single-image view: a timed run through the event loop
// onto the view's window, its events, aborting it, freeing the view during a
// run, the pan-zoom run, and the off-screen frames.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/bitmap.h"
#include "procfront/transition_engine.h"
#include "tests/viewer/view_test_support.h"

namespace varnexa::testing {
namespace {

constexpr int32_t kRunW = 96, kRunH = 72;

// The start and target images of the runs: plain colours with a mark, so
// that a frame's blend tells how far it is.
TRGB runStartPixel(int32_t x, int32_t y) { return TRGB{40, uint8_t(y * 2), 200}; }
TRGB runTargetPixel(int32_t x, int32_t y) { return TRGB{220, uint8_t(255 - y * 2), uint8_t(x * 2)}; }

void fillRunImage(TVarnexaView& View, TRGB (*Pixel)(int32_t, int32_t)) {
  TVXBitmap* own = View.OwnBitmap();
  ASSERT_TRUE(own->Allocate(kRunW, kRunH, vx24RGB));
  for (int32_t y = 0; y < kRunH; ++y)
    for (int32_t x = 0; x < kRunW; ++x) own->SetPixels_vx24RGB(x, y, Pixel(x, y));
  View.Update();
  View.ImageChange(0);
}

// A view showing the start image at 100 %, without scroll bars.
std::unique_ptr<ViewOnForm> runView() {
  auto f = std::make_unique<ViewOnForm>(kRunW, kRunH);
  f->view->SetScrollBars(ssNone);
  f->show();
  fillRunImage(*f->view, runStartPixel);
  f->repaintNow();
  return f;
}

bool nearPixel(const TRGB& A, const TRGB& B, int Tolerance) {
  return std::abs(A.r - B.r) <= Tolerance && std::abs(A.g - B.g) <= Tolerance && std::abs(A.b - B.b) <= Tolerance;
}

uint8_t blendByStep(uint8_t a, uint8_t b, int32_t s) { return uint8_t((a * (1024 - s) + b * s) >> 10); }

struct RunRecord {
  std::vector<std::string> events;
  std::vector<int32_t> paintSteps;
  int stops = 0;
  bool targetShownAtEnd = false;
  bool blendsShown = true;
  int blendsChecked = 0;
  bool lockedWhileRunning = true;
};

// Records the events of a run on f's view, and checks on the window what
// each frame drew: the blend of the cross-dissolve at its step, the target
// at the end.
void recordRun(ViewOnForm& f, RunRecord& r) {
  TVarnexaView* view = f.view;
  view->SetOnTransitionStep([&r, view](TObject* Sender, int32_t Step) {
    r.events.push_back("step " + std::to_string(Step));
    if (Sender != view) r.events.push_back("wrong sender");
    if (view->LockPaintCount() == 0) r.lockedWhileRunning = false;
  });
  view->SetOnTransitionPaint([&r, &f, view](TObject* Sender, TBitmap* Bitmap, TVXTransitionEffects* Engine,
                                            int32_t Step) {
    r.events.push_back("paint " + std::to_string(Step));
    r.paintSteps.push_back(Step);
    if (Sender != view || Engine == nullptr || Bitmap == nullptr) r.events.push_back("wrong arguments");
    for (const auto& [x, y] : {std::pair{5, 7}, std::pair{60, 40}, std::pair{95, 71}}) {
      const TRGB shown = f.windowPixel(x, y);
      const TRGB a = runStartPixel(x, y), b = runTargetPixel(x, y);
      if (Step == 1024) {
        r.targetShownAtEnd = shown == b;
      } else {
        const TRGB blend{blendByStep(a.b, b.b, Step), blendByStep(a.g, b.g, Step), blendByStep(a.r, b.r, Step)};
        r.blendsShown = r.blendsShown && nearPixel(shown, blend, 1);
        ++r.blendsChecked;
      }
    }
  });
  view->SetOnTransitionStop([&r, view](TObject* Sender) {
    r.events.push_back("stop");
    if (Sender != view) r.events.push_back("wrong sender");
    ++r.stops;
  });
}

TEST(ViewTransitionTest, ATimedRunOnTheViewReachesTheTargetImage) {
  auto f = runView();
  TVarnexaView& view = *f->view;
  // Nothing is made by asking.
  EXPECT_FALSE(view.TransitionRunning());
  EXPECT_FALSE(view.GetOnTransitionStep());
  EXPECT_FALSE(view.GetOnTransitionStop());
  EXPECT_FALSE(view.GetOnTransitionPaint());
  view.AbortTransition();
  EXPECT_EQ(view.TransitionTiming(), vxttLinear);
  RunRecord r;
  recordRun(*f, r);
  view.PrepareTransition();
  fillRunImage(view, runTargetPixel);
  view.RunTransition(vxttCrossDissolve, 300);
  EXPECT_TRUE(view.TransitionRunning());
  EXPECT_GT(view.LockPaintCount(), 0);
  ASSERT_TRUE(processEventsUntil([&] { return r.stops > 0; }));
  processPending();
  EXPECT_FALSE(view.TransitionRunning());
  EXPECT_EQ(view.LockPaintCount(), 0);
  ASSERT_GE(r.events.size(), 4u);
  // Step, paint, step, paint, ..., the target's paint at 1024, stop.
  EXPECT_EQ(r.events.front(), "step 0");
  EXPECT_EQ(r.events[1], "paint 0");
  EXPECT_EQ(r.events[r.events.size() - 2], "paint 1024");
  EXPECT_EQ(r.events.back(), "stop");
  for (size_t i = 0; i + 2 < r.events.size(); i += 2) {
    ASSERT_EQ(r.events[i].rfind("step ", 0), 0u) << i;
    EXPECT_EQ(r.events[i + 1], "paint " + r.events[i].substr(5)) << i;
  }
  for (size_t i = 1; i < r.paintSteps.size(); ++i) EXPECT_LE(r.paintSteps[i - 1], r.paintSteps[i]);
  EXPECT_EQ(r.stops, 1);
  EXPECT_TRUE(r.lockedWhileRunning);
  EXPECT_TRUE(r.targetShownAtEnd);
  EXPECT_TRUE(r.blendsShown);
  EXPECT_GT(r.blendsChecked, 0);
  // The view repainted itself with the new image.
  f->repaintNow();
  EXPECT_EQ(f->windowPixel(60, 40), runTargetPixel(60, 40));
  // Without a new start picture the next run has none: nothing runs.
  r.events.clear();
  view.RunTransition(vxttCrossDissolve, 300);
  EXPECT_FALSE(view.TransitionRunning());
  EXPECT_EQ(view.LockPaintCount(), 0);
  EXPECT_TRUE(r.events.empty());
}

// A duration of 0 or less runs for 1 ms: the first tick ends it, after
// drawing the start frame.
TEST(ViewTransitionTest, ADurationBelowOneRunsForAMillisecond) {
  for (const int32_t duration : {0, -50}) {
    auto f = runView();
    RunRecord r;
    recordRun(*f, r);
    f->view->PrepareTransition();
    fillRunImage(*f->view, runTargetPixel);
    f->view->RunTransition(vxttFadeOutIn, duration);
    ASSERT_TRUE(processEventsUntil([&] { return r.stops > 0; }, 2000)) << duration;
    EXPECT_EQ(r.events.front(), "step 0");
    EXPECT_EQ(r.events[r.events.size() - 2], "paint 1024");
    EXPECT_TRUE(r.targetShownAtEnd);
  }
}

TEST(ViewTransitionTest, AbortStopsTheRunAndShowsTheNewImage) {
  auto f = runView();
  TVarnexaView& view = *f->view;
  RunRecord r;
  recordRun(*f, r);
  view.PrepareTransition();
  fillRunImage(view, runTargetPixel);
  view.RunTransition(vxttCrossDissolve, 60000);
  ASSERT_TRUE(processEventsUntil([&] { return r.paintSteps.size() >= 2; }));
  view.AbortTransition();
  EXPECT_FALSE(view.TransitionRunning());
  EXPECT_EQ(r.stops, 1);
  EXPECT_EQ(view.LockPaintCount(), 0);
  const size_t events = r.events.size();
  // Aborting again, or letting time pass, changes nothing.
  view.AbortTransition();
  processEventsUntil([] { return false; }, 100);
  EXPECT_EQ(r.events.size(), events);
  EXPECT_EQ(r.stops, 1);
  for (const int32_t step : r.paintSteps) EXPECT_LT(step, 1024);
  f->repaintNow();
  EXPECT_EQ(f->windowPixel(60, 40), runTargetPixel(60, 40));
  // Resizing the view stops a run as well.
  view.PrepareTransition();
  view.RunTransition(vxttCrossDissolve, 60000);
  ASSERT_TRUE(view.TransitionRunning());
  view.SetBounds(0, 0, kRunW + 10, kRunH);
  processPending();
  EXPECT_FALSE(view.TransitionRunning());
  EXPECT_EQ(r.stops, 2);
}

// The view goes while its run goes on: from outside, and from the run's own
// step event. Nothing reaches the freed view (AddressSanitizer watches).
TEST(ViewTransitionTest, AViewFreedDuringARunEndsIt) {
  for (const bool fromEvent : {false, true}) {
    SCOPED_TRACE(fromEvent ? "from the step event" : "from outside");
    auto f = runView();
    int steps = 0;
    f->view->SetOnTransitionStep([&](TObject*, int32_t) {
      ++steps;
      if (fromEvent && steps == 3) f.reset();
    });
    f->view->PrepareTransition();
    fillRunImage(*f->view, runTargetPixel);
    f->view->RunTransition(vxttRandomBoxes, 60000);
    ASSERT_TRUE(processEventsUntil([&] { return steps >= 3; }));
    if (!fromEvent) f.reset();
    const int seen = steps;
    processEventsUntil([] { return false; }, 120);
    EXPECT_EQ(steps, seen);
  }
}

// A pan-zoom run on the view: the image 406 x 306 in a view of 96 x 72 has
// the proportions of the client, so zooming into the centre at 20 % ends on
// the zoomed rectangle (42, 32, 362, 272), shown at 72 / 240 = 30 %. The
// view is there when the run ends, without a final copy of a target.
TEST(ViewTransitionTest, APanZoomRunEndsOnItsEndRectangle) {
  auto f = runView();
  TVarnexaView& view = *f->view;
  fillPattern(view.OwnBitmap(), 406, 306);
  view.Update();
  RunRecord r;
  recordRun(*f, r);
  view.SetOnTransitionPaint([&](TObject*, TBitmap*, TVXTransitionEffects*, int32_t Step) {
    r.paintSteps.push_back(Step);
  });
  view.PrepareTransition();
  view.RunTransition(vxttPanZoom, 150, vxpzZoomInToCenter, 20, 0);
  EXPECT_TRUE(view.TransitionRunning());
  ASSERT_TRUE(processEventsUntil([&] { return r.stops > 0; }));
  ASSERT_FALSE(r.paintSteps.empty());
  EXPECT_LT(r.paintSteps.back(), 1024);
  EXPECT_NEAR(view.Zoom(), 30.0, 0.01);
  EXPECT_EQ(view.ViewX(), 12);  // Trunc(42 x 0.3)
  EXPECT_EQ(view.LockPaintCount(), 0);
}

// Off-screen frames through the view; explicit sizes resize the frames after
// the preparation, and the frames follow.
TEST(ViewTransitionTest, OffScreenFramesFollowThePreparedSize) {
  auto f = runView();
  TVarnexaView& view = *f->view;
  auto platformPicture = [](TRGB (*Pixel)(int32_t, int32_t)) {
    auto p = std::make_unique<TBitmap>();
    p->SetPixelFormat(pf24bit);
    p->SetSize(kRunW, kRunH);
    for (int32_t y = 0; y < kRunH; ++y) {
      auto* row = static_cast<uint8_t*>(p->ScanLine(y));
      for (int32_t x = 0; x < kRunW; ++x) {
        const TRGB c = Pixel(x, y);
        row[x * 3] = c.b;
        row[x * 3 + 1] = c.g;
        row[x * 3 + 2] = c.r;
      }
    }
    return p;
  };
  const auto a = platformPicture(runStartPixel);
  const auto b = platformPicture(runTargetPixel);
  const auto pixelIn = [](TBitmap& Bitmap, int32_t x, int32_t y) {
    const auto* row = static_cast<const uint8_t*>(Bitmap.ScanLine(y));
    return TRGB{row[x * 3], row[x * 3 + 1], row[x * 3 + 2]};
  };
  for (const auto& [w, h] : {std::pair{-1, -1}, std::pair{150, 90}, std::pair{40, 20}}) {
    SCOPED_TRACE(::testing::Message() << w << "x" << h);
    for (const TVXTransitionType effect : {vxttCrossDissolve, vxttMoveLeftRight1, vxttRandomPoints, vxttPageFlip}) {
      view.PrepareTransitionBitmaps(a.get(), b.get(), effect, w, h);
      TBitmap frame;
      const int32_t fw = w > 0 ? w : kRunW, fh = h > 0 ? h : kRunH;
      for (const float progress : {0.0f, 50.0f, 100.0f}) {
        view.CreateTransitionBitmap(progress, &frame);
        ASSERT_EQ(frame.Width(), fw);
        ASSERT_EQ(frame.Height(), fh);
      }
      EXPECT_EQ(pixelIn(frame, 10, 10), runTargetPixel(10, 10)) << int(effect);
    }
  }
  EXPECT_FALSE(view.TransitionRunning());
  EXPECT_EQ(view.LockPaintCount(), 0);
}

}  // namespace
}  // namespace varnexa::testing
