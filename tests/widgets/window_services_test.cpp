// The window services a self-drawing control relies on: window timers and
// the timer component, the window's scroll bars and the client area they
// take, WM_SIZE, WM_ERASEBKGND, mouse enter and leave messages, registered
// and screen-wide cursors.

#include <gtest/gtest.h>

#include <QtGui/QCursor>
#include <QtGui/QEnterEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/cursors.h"
#include "platform/gui/gdi.h"
#include "platform/gui/screen.h"
#include "platform/gui/screen_capture.h"
#include "platform/gui/system_metrics.h"
#include "platform/gui/window.h"
#include "platform/rtl/exceptions.h"
#include "platform/widgets/application.h"
#include "platform/widgets/control_window_p.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/timers.h"
#include "tests/widgets/widget_test_support.h"

namespace varnexa {
namespace {

using testing::processEventsUntil;
using testing::widgetOf;

// Waits Ms milliseconds while the event loop runs.
void runEventsFor(int Ms) {
  // The condition never holds, so only the time limit ends the wait.
  processEventsUntil([] { return false; }, Ms);
}

// Records the window messages it receives; a handler may take a message
// before the default handling.
class MessageProbe : public TCustomControl {
public:
  using TCustomControl::TCustomControl;
  // Copies in order of arrival, taken before any handling, so a Result set later does not show
  // here.
  std::vector<TMessage> messages;
  // Returning true ends the handling of the message; returning false lets it go on to the
  // inherited window procedure. An empty function takes nothing.
  std::function<bool(TMessage&)> take;

  // Filters the record by message number and keeps the order. The result is a copy, so it stays
  // valid when the probe goes on recording or is cleared.
  std::vector<TMessage> of(uint32_t Msg) const {
    std::vector<TMessage> found;
    for (const TMessage& m : messages)
      if (m.Msg == Msg) found.push_back(m);
    return found;
  }

protected:
  // Recording comes first, so messages that the handler takes are counted as well.
  void WndProc(TMessage& Message) override {
    messages.push_back(Message);
    if (take && take(Message)) return;
    TCustomControl::WndProc(Message);
  }
};

// Starts a test from a settled state: a 200 x 150 probe on a visible form, already painted once.
// The form owns the probe, so the plain pointer is valid as long as the form lives. Tests that
// count messages clear the record first, since creation and the first paint have already filled
// it.
struct ProbeOnForm {
  ProbeOnForm() {
    Application()->Initialize();
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(40, 40, 320, 240);
    probe = new MessageProbe(form.get());
    probe->SetParent(form.get());
    probe->SetBounds(10, 10, 200, 150);
    form->Show();
    // Shown and painted once.
    processEventsUntil([&] { return !probe->of(WM_PAINT).empty(); });
  }
  std::unique_ptr<TForm> form;
  MessageProbe* probe;
};

// ---- window timers -----------------------------------------------------------

TEST(WindowTimers, TicksCarryTheIdUntilKilledAndResettingRestarts) {
  ProbeOnForm f;
  HWND wnd = f.probe->Handle();
  // Counts the ticks of one id; LParam must be zero too, as these timers are set without a
  // callback.
  const auto ticks = [&](uintptr_t id) {
    size_t n = 0;
    for (const TMessage& m : f.probe->of(WM_TIMER)) n += m.WParam == id && m.LParam == 0;
    return n;
  };
  EXPECT_EQ(SetTimer(wnd, 7, 10), uintptr_t(7));
  ASSERT_TRUE(processEventsUntil([&] { return ticks(7) >= 2; }));
  EXPECT_TRUE(KillTimer(wnd, 7));
  EXPECT_FALSE(KillTimer(wnd, 7)) << "a timer is killed once";
  const size_t killedAt = ticks(7);
  // Eight intervals of 10 ms: a timer that was still alive would show itself in this time.
  runEventsFor(80);
  EXPECT_EQ(ticks(7), killedAt);

  // The same id again replaces the interval: a long timer made short ticks
  // soon.
  EXPECT_EQ(SetTimer(wnd, 9, 600000), uintptr_t(9));
  EXPECT_EQ(SetTimer(wnd, 9, 10), uintptr_t(9));
  EXPECT_TRUE(processEventsUntil([&] { return ticks(9) >= 1; }));

  // The window procedure may kill its own timer while it ticks.
  f.probe->take = [&](TMessage& m) {
    // The tick is already recorded when the timer is killed, and the message still goes on to the
    // default handling.
    if (m.Msg == WM_TIMER && m.WParam == 9) KillTimer(wnd, 9);
    return false;
  };
  ASSERT_TRUE(processEventsUntil([&] { return !IsWindow(wnd) || ticks(9) >= 2; }));
  const size_t afterOwnKill = ticks(9);
  runEventsFor(60);
  EXPECT_EQ(ticks(9), afterOwnKill);
}

TEST(WindowTimers, TimersDieWithTheirWindow) {
  Application()->Initialize();
  // A timer needs a window here; without one the answer is 0, which stands for failure.
  EXPECT_EQ(SetTimer(nullptr, 1, 10), uintptr_t(0));
  TForm form(nullptr);
  auto* probe = new MessageProbe(&form);
  probe->SetParent(&form);
  HWND wnd = probe->Handle();
  ASSERT_EQ(SetTimer(wnd, 1, 10), uintptr_t(1));
  ASSERT_EQ(SetTimer(wnd, 2, 10), uintptr_t(2));
  // Both timers are still running when their window goes. Afterwards the handle is stale: killing
  // an old timer and setting a new one must both fail.
  delete probe;
  EXPECT_FALSE(IsWindow(wnd));
  EXPECT_FALSE(KillTimer(wnd, 1));
  EXPECT_EQ(SetTimer(wnd, 3, 10), uintptr_t(0));
  // Nothing reaches the freed window (the sanitizer would see it).
  runEventsFor(60);

  // A window destroyed by its own timer's tick.
  auto* doomed = new MessageProbe(&form);
  doomed->SetParent(&form);
  bool destroyed = false;
  doomed->take = [&](TMessage& m) {
    // The flag keeps the handle from being destroyed twice. Further ticks would still be recorded,
    // because the probe records before it asks this handler.
    if (m.Msg != WM_TIMER || destroyed) return false;
    destroyed = true;
    doomed->DestroyHandle();
    // Taking the message keeps the default handling from running on the window that was just
    // destroyed.
    return true;
  };
  ASSERT_EQ(SetTimer(doomed->Handle(), 5, 10), uintptr_t(5));
  ASSERT_TRUE(processEventsUntil([&] { return destroyed; }));
  runEventsFor(60);
  // The control object outlives its window handle, so its record can still be read: the one tick
  // that destroyed the window and none after it.
  EXPECT_EQ(doomed->of(WM_TIMER).size(), size_t(1));
}

// ---- the timer component ------------------------------------------------------

TEST(TimerComponent, TicksOnlyWhileEnabledWithAnIntervalAndAHandler) {
  Application()->Initialize();
  TTimer timer(nullptr);
  // A new timer is enabled with an interval of one second; it has no handler until one is
  // assigned.
  EXPECT_EQ(timer.Interval(), 1000u);
  EXPECT_TRUE(timer.Enabled());
  int ticks = 0;
  timer.OnTimer = [&](TObject* sender) {
    EXPECT_EQ(sender, &timer);
    ++ticks;
  };
  timer.SetInterval(10);
  ASSERT_TRUE(processEventsUntil([&] { return ticks >= 2; }));

  timer.SetEnabled(false);
  // The count at the moment of stopping; the next two checks compare with it, so neither disabling
  // nor a zero interval may let one more tick through.
  int stoppedAt = ticks;
  runEventsFor(60);
  EXPECT_EQ(ticks, stoppedAt) << "disabled";

  timer.SetEnabled(true);
  // Enabled stays true here, so it is the zero interval alone that holds the ticks back.
  timer.SetInterval(0);
  runEventsFor(60);
  EXPECT_EQ(ticks, stoppedAt) << "interval 0";

  // A non-zero interval is enough to start the ticks again, without touching Enabled.
  timer.SetInterval(10);
  ASSERT_TRUE(processEventsUntil([&] { return ticks > stoppedAt; }));
  timer.OnTimer = nullptr;
  runEventsFor(30);  // Ticks without a handler do nothing.
}

TEST(TimerComponent, HandlerExceptionsAreReportedAndTheTimerGoesOn) {
  Application()->Initialize();
  std::vector<std::string> reported;
  // The suffix records whether a sender was passed along with the exception.
  Application()->OnException = [&](TObject* sender, const std::exception& e) {
    reported.push_back(std::string(e.what()) + (sender ? " from the timer" : ""));
  };
  TTimer timer(nullptr);
  timer.SetInterval(10);
  int ticks = 0;
  timer.OnTimer = [&](TObject*) {
    // Only the first tick throws. Reaching three ticks therefore shows that the timer went on, and
    // one report is expected.
    if (++ticks == 1) throw EInvalidOperation("tick failed");
  };
  const bool ticked = processEventsUntil([&] { return ticks >= 3; });
  // The handler refers to a local vector while the application object outlives the test, so it is
  // taken off before the test ends. The wait's result is kept in a variable and checked after
  // that.
  Application()->OnException = nullptr;
  EXPECT_TRUE(ticked);
  EXPECT_EQ(reported, std::vector<std::string>{"tick failed from the timer"});
}

TEST(TimerComponent, FreeingTheTimerInsideItsOwnHandlerIsSafe) {
  Application()->Initialize();
  TComponent owner(nullptr);
  auto* timer = new TTimer(&owner);
  timer->SetInterval(10);
  int ticks = 0;
  timer->OnTimer = [&](TObject* sender) {
    // Counted before the delete, so nothing the handler captured is used once the timer that holds
    // the handler is gone.
    ++ticks;
    delete sender;
  };
  ASSERT_TRUE(processEventsUntil([&] { return ticks >= 1; }));
  // The deleted timer has also taken itself off its owner's list, so the owner will not free it a
  // second time.
  EXPECT_EQ(owner.ComponentCount(), 0);
  runEventsFor(60);
  EXPECT_EQ(ticks, 1);

  // Freed by the owner inside the handler, and throwing afterwards.
  std::vector<std::string> reported;
  Application()->OnException = [&](TObject* sender, const std::exception& e) {
    reported.push_back(std::string(e.what()) + (sender ? " with a sender" : " without a sender"));
  };
  auto owned = std::make_unique<TComponent>(nullptr);
  auto* second = new TTimer(owned.get());
  second->SetInterval(10);
  second->OnTimer = [&](TObject*) {
    // Freeing the owner frees the timer whose handler is running. The exception that follows can
    // no longer name the timer, so it must be reported with a null sender.
    owned.reset();
    throw EInvalidOperation("gone");
  };
  const bool freed = processEventsUntil([&] { return !owned; });
  // Leaves time for a second tick or a second report, either of which would make the comparison
  // below fail.
  runEventsFor(30);
  Application()->OnException = nullptr;
  EXPECT_TRUE(freed);
  EXPECT_EQ(reported, std::vector<std::string>{"gone without a sender"});
}

// ---- scroll bars ---------------------------------------------------------------

QScrollBar* barOf(TWinControl* Control, int32_t Bar) {
  // Gives null when the control's handle is not a toolkit-backed window, so callers check the
  // result or rely on a probe that is known to have one.
  auto* window = dynamic_cast<detail::ControlWindow*>(Control->Handle());
  return window ? window->scrollBar(Bar) : nullptr;
}

// A bar that cannot be found counts as hidden.
bool barVisible(TWinControl* Control, int32_t Bar) {
  const QScrollBar* q = barOf(Control, Bar);
  return q && q->isVisible();
}

TEST(WindowScrollBars, ShownBarsTakeTheirWidthOffTheClientArea) {
  ProbeOnForm f;
  MessageProbe& probe = *f.probe;
  HWND wnd = probe.Handle();
  // The one measure serves both directions: the width a vertical bar takes and the height a
  // horizontal bar takes.
  const int32_t extent = GetSystemMetrics(SM_CXVSCROLL);
  ASSERT_GT(extent, 0);
  // The probe has no border, so its client area starts out as large as its bounds.
  ASSERT_EQ(probe.ClientRect(), Rect(0, 0, 200, 150));

  // The steps build on each other: each starts with the bars the step before left showing. Hiding
  // the vertical bar in the third step gives the width back, while the height stays reduced by the
  // horizontal bar.
  struct Step {
    int32_t bar;
    bool show;
    int32_t clientWidth, clientHeight;
  };
  const Step steps[] = {
      {SB_VERT, true, 200 - extent, 150},
      {SB_HORZ, true, 200 - extent, 150 - extent},
      {SB_VERT, false, 200, 150 - extent},
      {SB_BOTH, true, 200 - extent, 150 - extent},
      {SB_BOTH, false, 200, 150},
  };
  for (const Step& s : steps) {
    // Cleared for each step so that exactly one WM_SIZE can be demanded, even when SB_BOTH changes
    // two bars in one call.
    probe.messages.clear();
    EXPECT_TRUE(ShowScrollBar(wnd, s.bar, s.show));
    SCOPED_TRACE("bar " + std::to_string(s.bar) + (s.show ? " shown" : " hidden"));
    EXPECT_EQ(probe.ClientWidth(), s.clientWidth);
    EXPECT_EQ(probe.ClientHeight(), s.clientHeight);
    TRect client;
    ASSERT_TRUE(GetClientRect(wnd, client));
    EXPECT_EQ(client, Rect(0, 0, s.clientWidth, s.clientHeight));
    const std::vector<TMessage> sizes = probe.of(WM_SIZE);
    ASSERT_EQ(sizes.size(), size_t(1));
    EXPECT_EQ(sizes[0].WParam, SIZE_RESTORED);
    // The low word carries the client width and the high word the client height, with the visible
    // bars already taken off.
    EXPECT_EQ(sizes[0].LParam, MAKELPARAM(uint32_t(s.clientWidth), uint32_t(s.clientHeight)));
    // A bar is visible exactly when its direction has lost space: the vertical one narrows the
    // client area below 200, the horizontal one lowers it below 150.
    EXPECT_EQ(barVisible(&probe, SB_VERT), probe.ClientWidth() < 200);
    EXPECT_EQ(barVisible(&probe, SB_HORZ), probe.ClientHeight() < 150);
  }
  probe.messages.clear();
  // Both bars are hidden after the last step, so this call succeeds without changing the size and
  // must send no WM_SIZE.
  EXPECT_TRUE(ShowScrollBar(wnd, SB_VERT, false));
  EXPECT_TRUE(probe.of(WM_SIZE).empty()) << "nothing changed";

  // The bar sits along the right edge; the back buffer covers the client
  // area only.
  ShowScrollBar(wnd, SB_VERT, true);
  // Only the vertical bar is showing, so it runs the full 150 pixels of height.
  EXPECT_EQ(barOf(&probe, SB_VERT)->geometry(), QRect(200 - extent, 0, extent, 150));
  HBITMAP buffer = probe.Handle()->WindowBackBuffer();
  ASSERT_NE(buffer, nullptr);
  BITMAP info{};
  ASSERT_NE(GetObject(buffer, sizeof(info), &info), 0);
  EXPECT_EQ(info.bmWidth, 200 - extent);
  EXPECT_EQ(info.bmHeight, 150);

  // Screen capture's client area leaves the bar out too.
  TRect captured;
  ASSERT_TRUE(windowCaptureHooks().ClientRect(wnd, captured));
  EXPECT_EQ(captured.Width(), 200 - extent);
  EXPECT_EQ(captured.Height(), 150);

  // A size change of the control reports the new client size.
  probe.messages.clear();
  // The vertical bar is still showing, so 180 x 120 bounds leave a client area of 180 less the bar
  // by 120, reported in one message.
  probe.SetBounds(10, 10, 180, 120);
  const std::vector<TMessage> sizes = probe.of(WM_SIZE);
  ASSERT_EQ(sizes.size(), size_t(1));
  EXPECT_EQ(sizes[0].LParam, MAKELPARAM(uint32_t(180 - extent), 120u));
}

TEST(WindowScrollBars, ScrollInfoRoundTripClampsLikeTheClassicBars) {
  ProbeOnForm f;
  HWND wnd = f.probe->Handle();
  // The first values go into the call, with the mask choosing which of them count; the want values
  // are what the bar must hold afterwards.
  struct Case {
    const char* name;
    uint32_t mask;
    int32_t min, max;
    uint32_t page;
    int32_t pos;
    int32_t wantMin, wantMax;
    uint32_t wantPage;
    int32_t wantPos;
  };
  // The order matters: rows with a partial mask build on what the row before stored. The highest
  // position is max - (page - 1), or max without a page: 100 - 9 = 91. A page is cut to the size
  // of the range, 101 for 0..100, which leaves only position 0. An inverted range 10..5 becomes
  // 10..10. In the last row the page of 1000 stays while the range shrinks to 0..1000, so position
  // 20000 drops to 1000 - 999 = 1.
  const Case cases[] = {
      {"inside", SIF_ALL, 0, 100, 10, 40, 0, 100, 10, 40},
      {"past the last page", SIF_ALL, 0, 100, 10, 95, 0, 100, 10, 91},
      {"below the range", SIF_ALL, 5, 100, 10, -3, 5, 100, 10, 5},
      {"no page", SIF_ALL, 0, 100, 0, 101, 0, 100, 0, 100},
      {"page of one", SIF_ALL, 0, 100, 1, 101, 0, 100, 1, 100},
      {"page larger than the range", SIF_ALL, 0, 100, 500, 50, 0, 100, 101, 0},
      {"inverted range", SIF_ALL, 10, 5, 0, 7, 10, 10, 0, 10},
      {"position only keeps range and page", SIF_POS, 999, 999, 999, 30, 10, 10, 0, 10},
      {"full 16-bit range", SIF_ALL, 0, 65535, 1000, 65535, 0, 65535, 1000, 64536},
      {"position only", SIF_POS, 0, 0, 0, 20000, 0, 65535, 1000, 20000},
      {"range only re-clamps", SIF_RANGE, 0, 1000, 0, 0, 0, 1000, 1000, 1},
  };
  TScrollInfo info;
  for (int32_t bar : {SB_HORZ, SB_VERT}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (bar == SB_HORZ ? " (horizontal)" : " (vertical)"));
      TScrollInfo in;
      in.fMask = c.mask;
      in.nMin = c.min;
      in.nMax = c.max;
      in.nPage = c.page;
      in.nPos = c.pos;
      // The call returns the position after clamping, not the one asked for.
      EXPECT_EQ(SetScrollInfo(wnd, bar, in, true), c.wantPos);
      TScrollInfo out;
      out.fMask = SIF_ALL;
      ASSERT_TRUE(GetScrollInfo(wnd, bar, out));
      EXPECT_EQ(out.nMin, c.wantMin);
      EXPECT_EQ(out.nMax, c.wantMax);
      EXPECT_EQ(out.nPage, c.wantPage);
      EXPECT_EQ(out.nPos, c.wantPos);
      // With no thumb being dragged, the track position equals the position.
      EXPECT_EQ(out.nTrackPos, c.wantPos);
      EXPECT_EQ(GetScrollPos(wnd, bar), c.wantPos);
      // The toolkit bar shows the same: its range ends where the last page
      // starts, its page step is the page.
      const QScrollBar* q = barOf(f.probe, bar);
      ASSERT_NE(q, nullptr);
      EXPECT_EQ(q->minimum(), c.wantMin);
      // For 0..100 with a page of 10 the toolkit bar ends at 91; the inner maximum keeps a page of
      // 0 from pushing the end past the range.
      EXPECT_EQ(q->maximum(), c.wantMax - std::max<int32_t>(int32_t(c.wantPage) - 1, 0));
      EXPECT_EQ(q->pageStep(), int(c.wantPage));
      EXPECT_EQ(q->value(), c.wantPos);
    }
  }
  // The last case left a page of 1000 on a range of 0..1000, which allows no position above 1.
  // Dropping the page makes room for 300.
  info.fMask = SIF_PAGE;
  info.nPage = 0;
  SetScrollInfo(wnd, SB_VERT, info, true);
  // Unlike SetScrollInfo, this returns the position held before the call, here the 1 of the last
  // case.
  EXPECT_EQ(SetScrollPos(wnd, SB_VERT, 300, true), 1) << "the previous position";
  EXPECT_EQ(GetScrollPos(wnd, SB_VERT), 300);
  EXPECT_TRUE(f.probe->of(WM_VSCROLL).empty() && f.probe->of(WM_HSCROLL).empty())
      << "setting from code sends no scroll message";

  // Bad bars and stale handles fail.
  info.fMask = SIF_ALL;
  // SB_BOTH works for showing and enabling, but a query needs one single bar.
  EXPECT_FALSE(GetScrollInfo(wnd, SB_BOTH, info));
  EXPECT_FALSE(GetScrollInfo(wnd, 7, info));
  EXPECT_EQ(SetScrollInfo(wnd, -1, info, true), 0);
  EXPECT_FALSE(ShowScrollBar(wnd, 2, true));
  auto* gone = new MessageProbe(f.form.get());
  gone->SetParent(f.form.get());
  // Taken while the control lives, then used after its delete. The calls must answer false or 0
  // instead of reaching the freed window.
  HWND stale = gone->Handle();
  delete gone;
  EXPECT_FALSE(GetScrollInfo(stale, SB_VERT, info));
  EXPECT_EQ(SetScrollPos(stale, SB_VERT, 3, true), 0);
  EXPECT_FALSE(ShowScrollBar(stale, SB_VERT, true));
  EXPECT_FALSE(EnableScrollBar(stale, SB_VERT, ESB_DISABLE_BOTH));
}

TEST(WindowScrollBars, UserActionsArriveAsScrollMessages) {
  ProbeOnForm f;
  MessageProbe& probe = *f.probe;
  HWND wnd = probe.Handle();
  for (int32_t bar : {SB_HORZ, SB_VERT}) {
    const uint32_t msg = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
    SCOPED_TRACE(bar == SB_HORZ ? "horizontal" : "vertical");
    TScrollInfo info;
    info.fMask = SIF_ALL;
    info.nMax = 199;
    info.nPage = 50;
    // Position 20 lies between the ends of the range, so each of the actions below would move the
    // bar if it acted by itself.
    info.nPos = 20;
    SetScrollInfo(wnd, bar, info, true);
    ShowScrollBar(wnd, bar, true);
    QScrollBar* q = barOf(&probe, bar);
    ASSERT_NE(q, nullptr);

    struct Action {
      QAbstractSlider::SliderAction action;
      uint32_t code;
    };
    // The same codes serve both directions: on the horizontal bar SB_LINEDOWN stands for a step to
    // the right and SB_TOP for the left end.
    const Action actions[] = {
        {QAbstractSlider::SliderSingleStepAdd, SB_LINEDOWN}, {QAbstractSlider::SliderSingleStepSub, SB_LINEUP},
        {QAbstractSlider::SliderPageStepAdd, SB_PAGEDOWN},   {QAbstractSlider::SliderPageStepSub, SB_PAGEUP},
        {QAbstractSlider::SliderToMinimum, SB_TOP},          {QAbstractSlider::SliderToMaximum, SB_BOTTOM},
    };
    for (const Action& a : actions) {
      probe.messages.clear();
      q->triggerAction(a.action);
      const std::vector<TMessage> got = probe.of(msg);
      ASSERT_EQ(got.size(), size_t(1)) << "code " << a.code;
      // The low word of WParam holds the scroll code; LParam is zero because the bar belongs to
      // the window and is no control of its own.
      EXPECT_EQ(LOWORD(got[0].WParam), a.code);
      EXPECT_EQ(got[0].LParam, 0);
      // The bar waits for the window procedure to move it.
      EXPECT_EQ(q->value(), 20);
      EXPECT_EQ(GetScrollPos(wnd, bar), 20);
    }

    // The procedure answers a line step by moving the bar.
    probe.take = [&](TMessage& m) {
      // The new position is set from inside the message, while the bar's own action is still
      // running, and must hold once that action ends: 20 becomes 21.
      if (m.Msg == msg && LOWORD(m.WParam) == SB_LINEDOWN) SetScrollPos(wnd, bar, GetScrollPos(wnd, bar) + 1, true);
      return false;
    };
    q->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(q->value(), 21);
    // Without the handler nothing answers the drag below, so the position has to stay at 21.
    probe.take = nullptr;

    // Dragging the thumb: its track position per move, the final position on
    // release, then the end of the scroll; the bar returns to the position
    // the procedure holds.
    probe.messages.clear();
    // With the slider down, setSliderPosition acts as a thumb move and no mouse events are needed.
    q->setSliderDown(true);
    q->setSliderPosition(40);
    TScrollInfo track;
    track.fMask = SIF_TRACKPOS | SIF_POS;
    ASSERT_TRUE(GetScrollInfo(wnd, bar, track));
    // During the drag the two values part: the track position follows the thumb to 40 while the
    // position stays at 21 until the procedure sets it.
    EXPECT_EQ(track.nTrackPos, 40);
    EXPECT_EQ(track.nPos, 21);
    q->setSliderPosition(120);
    q->setSliderDown(false);
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    // For the thumb codes the high word carries the position; SB_ENDSCROLL carries 0.
    for (const TMessage& m : probe.of(msg)) seen.emplace_back(LOWORD(m.WParam), HIWORD(m.WParam));
    const std::vector<std::pair<uint32_t, uint32_t>> expected{
        {SB_THUMBTRACK, 40}, {SB_THUMBTRACK, 120}, {SB_THUMBPOSITION, 120}, {SB_ENDSCROLL, 0}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(q->value(), 21);
    // The bar of the other direction must stay silent, so the two messages cannot have been mixed
    // up.
    EXPECT_TRUE(probe.of(bar == SB_HORZ ? WM_VSCROLL : WM_HSCROLL).empty());
    ShowScrollBar(wnd, bar, false);
  }
}

TEST(WindowScrollBars, ArrowClickEndsWithEndScroll) {
  ProbeOnForm f;
  MessageProbe& probe = *f.probe;
  HWND wnd = probe.Handle();
  TScrollInfo info;
  info.fMask = SIF_ALL;
  info.nMax = 99;
  info.nPage = 10;
  SetScrollInfo(wnd, SB_VERT, info, true);
  ShowScrollBar(wnd, SB_VERT, true);
  QScrollBar* q = barOf(&probe, SB_VERT);
  // The click point below is worked out from the bar's size, so the bar has to be showing first.
  ASSERT_TRUE(processEventsUntil([&] { return q->isVisible(); }));
  // The bottom end of a vertical bar is its down arrow in the stock styles.
  const QPoint arrow(q->width() / 2, q->height() - 3);
  probe.messages.clear();
  // Sent straight to the scroll bar, so the result does not depend on where the real pointer is or
  // which window is in front.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(arrow), q->mapToGlobal(QPointF(arrow)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(q, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(arrow), q->mapToGlobal(QPointF(arrow)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  // The release follows without the event loop running in between, so the bar's auto-repeat cannot
  // add a second line step.
  QApplication::sendEvent(q, &release);
  std::vector<uint32_t> codes;
  for (const TMessage& m : probe.of(WM_VSCROLL)) codes.push_back(LOWORD(m.WParam));
  EXPECT_EQ(codes, (std::vector<uint32_t>{SB_LINEDOWN, SB_ENDSCROLL}));
}

TEST(WindowScrollBars, EnableScrollBarDisablesTheWidget) {
  ProbeOnForm f;
  HWND wnd = f.probe->Handle();
  // The result tells whether a bar changed its state, not whether it is now disabled: the same
  // call repeated gives false. With SB_BOTH one changed bar is enough for true, as the vertical
  // one is already disabled by then. Neither bar has to be shown for this.
  EXPECT_TRUE(EnableScrollBar(wnd, SB_VERT, ESB_DISABLE_BOTH));
  EXPECT_FALSE(barOf(f.probe, SB_VERT)->isEnabled());
  EXPECT_FALSE(EnableScrollBar(wnd, SB_VERT, ESB_DISABLE_BOTH)) << "already disabled";
  EXPECT_TRUE(EnableScrollBar(wnd, SB_BOTH, ESB_DISABLE_BOTH)) << "the horizontal one changed";
  EXPECT_FALSE(barOf(f.probe, SB_HORZ)->isEnabled());
  EXPECT_TRUE(EnableScrollBar(wnd, SB_BOTH, ESB_ENABLE_BOTH));
  EXPECT_TRUE(barOf(f.probe, SB_VERT)->isEnabled());
  EXPECT_TRUE(barOf(f.probe, SB_HORZ)->isEnabled());
}

// ---- erase, enter and leave ------------------------------------------------------

TEST(WindowMessages, EraseComesBeforePaintAndCanBeTaken) {
  ProbeOnForm f;
  MessageProbe& probe = *f.probe;
  probe.SetColor(clBlue);
  // Drops whatever the colour change caused, so that only the messages of the one Repaint are
  // looked at.
  probe.messages.clear();
  probe.Repaint();
  std::vector<uint32_t> order;
  // The two start out different, so the comparison below cannot pass when neither message arrives.
  WPARAM eraseDc = 0, paintDc = 1;
  for (const TMessage& m : probe.messages) {
    if (m.Msg == WM_ERASEBKGND) eraseDc = m.WParam;
    if (m.Msg == WM_PAINT) paintDc = m.WParam;
    if (m.Msg == WM_ERASEBKGND || m.Msg == WM_PAINT) order.push_back(m.Msg);
  }
  EXPECT_EQ(order, (std::vector<uint32_t>{WM_ERASEBKGND, WM_PAINT}));
  EXPECT_EQ(eraseDc, paintDc) << "both on the window context";

  // The default erases in the control's colour; a control that takes the
  // message keeps the pixels of its last paint.
  HDC dc = GetDC(probe.Handle());
  // A COLORREF keeps blue in its highest colour byte, so 0xFF0000 is the blue set above.
  EXPECT_EQ(GetPixel(dc, 50, 50), COLORREF(0xFF0000));
  // A green mark on the blue ground: a default erase would paint over it, and the probe draws
  // nothing itself.
  SetPixel(dc, 50, 50, 0x00FF00);
  ReleaseDC(probe.Handle(), dc);
  probe.take = [](TMessage& m) {
    if (m.Msg != WM_ERASEBKGND) return false;
    // A non-zero result tells the sender that the background has been dealt with.
    m.Result = 1;
    return true;
  };
  probe.Repaint();
  dc = GetDC(probe.Handle());
  EXPECT_EQ(GetPixel(dc, 50, 50), COLORREF(0x00FF00));
  ReleaseDC(probe.Handle(), dc);
}

TEST(WindowMessages, MouseEnterAndLeaveGoThroughTheWindowProcedure) {
  ProbeOnForm f;
  MessageProbe& probe = *f.probe;
  std::vector<std::string> events;
  // The question mark shows up in the comparison when an event arrives with the wrong sender.
  probe.OnMouseEnter = [&](TObject* sender) { events.push_back(sender == &probe ? "enter" : "enter?"); };
  probe.OnMouseLeave = [&](TObject* sender) { events.push_back(sender == &probe ? "leave" : "leave?"); };
  QWidget* w = widgetOf(&probe);
  // Sends one enter and one leave directly to the toolkit widget, so the real pointer plays no
  // part. Delivery is immediate, and the messages can be read right after the call.
  const auto hover = [&] {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(w, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
  };
  probe.messages.clear();
  hover();
  std::vector<uint32_t> seen;
  for (const TMessage& m : probe.messages)
    if (m.Msg == CM_MOUSEENTER || m.Msg == CM_MOUSELEAVE || m.Msg == WM_MOUSELEAVE) seen.push_back(m.Msg);
  // Leaving yields two messages, WM_MOUSELEAVE before CM_MOUSELEAVE, while entering yields only
  // one.
  EXPECT_EQ(seen, (std::vector<uint32_t>{CM_MOUSEENTER, WM_MOUSELEAVE, CM_MOUSELEAVE}));
  EXPECT_EQ(events, (std::vector<std::string>{"enter", "leave"}));

  // A control that takes the messages keeps the events from firing.
  probe.take = [](TMessage& m) { return m.Msg == CM_MOUSEENTER || m.Msg == CM_MOUSELEAVE; };
  events.clear();
  hover();
  // WM_MOUSELEAVE still passes here, so the events must come from the default handling of the two
  // CM messages that were taken.
  EXPECT_TRUE(events.empty());
}

// ---- cursors -----------------------------------------------------------------------

TEST(Cursors, RegisteredImagesShowOnControls) {
  ProbeOnForm f;
  TBitmap image;
  image.SetPixelFormat(pf32bit);
  image.SetSize(32, 32);
  for (int32_t y = 0; y < 32; ++y) {
    auto* row = static_cast<uint32_t*>(image.ScanLine(y));
    // Opaque black in column 5 and row 6, fully transparent elsewhere: a cross whose centre is the
    // hot spot (5, 6).
    for (int32_t x = 0; x < 32; ++x) row[x] = (x == 5 || y == 6) ? 0xFF000000u : 0x00000000u;
  }
  EXPECT_FALSE(CursorRegistered(1785));
  RegisterCursor(1785, &image, 5, 6);
  EXPECT_TRUE(CursorRegistered(1785));
  // The screen's lookup and the registry must agree: the registered id is found, its unused
  // neighbour is not.
  EXPECT_TRUE(Screen()->Cursors(1785));
  EXPECT_FALSE(Screen()->Cursors(1786));

  QWidget* w = widgetOf(f.probe);
  f.probe->SetCursor(1785);
  EXPECT_EQ(w->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(w->cursor().hotSpot(), QPoint(5, 6));
  const QImage shown = w->cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  // (5, 20) lies on the opaque column and (20, 20) on neither line, so the pair shows that the
  // alpha survived the way into the cursor.
  EXPECT_EQ(qAlpha(shown.pixel(5, 20)), 255);
  EXPECT_EQ(qAlpha(shown.pixel(20, 20)), 0);

  f.probe->SetCursor(1999);
  EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor) << "an unknown id shows the arrow";
  f.probe->SetCursor(crHandPoint);
  EXPECT_EQ(w->cursor().shape(), Qt::PointingHandCursor);

  // A registration made after the control took the id shows once the cursor
  // is applied again; removing it falls back to the arrow.
  RegisterCursor(1785, nullptr, 0, 0);
  EXPECT_FALSE(CursorRegistered(1785));
  f.probe->SetCursor(1785);
  EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);

  TBitmap rgb;
  rgb.SetPixelFormat(pf24bit);
  rgb.SetSize(16, 16);
  TBitmap empty;
  empty.SetPixelFormat(pf32bit);
  // An image without an alpha channel or without a size is refused, and so are the ids 0 and -3
  // even with a good image. A refusal throws instead of registering something unusable.
  EXPECT_THROW(RegisterCursor(1790, &rgb, 0, 0), EInvalidOperation);
  EXPECT_THROW(RegisterCursor(1790, &empty, 0, 0), EInvalidOperation);
  EXPECT_THROW(RegisterCursor(0, &image, 0, 0), EInvalidOperation);
  EXPECT_THROW(RegisterCursor(-3, &image, 0, 0), EInvalidOperation);
  // The hot spot stays inside the image.
  RegisterCursor(1790, &image, 100, -4);
  f.probe->SetCursor(1790);
  // (100, -4) is brought to the nearest pixel of the 32 x 32 image: 31 across and 0 down.
  EXPECT_EQ(w->cursor().hotSpot(), QPoint(31, 0));
  // Registrations outlive the control and the test, so the id is given back here.
  RegisterCursor(1790, nullptr, 0, 0);
}

// A cursor registered as a drawing is drawn once, when a control first
// shows it; a drawing that fails or gives an unfit image shows the arrow.
TEST(Cursors, DrawnCursorsAreMadeOnFirstUse) {
  ProbeOnForm f;
  QWidget* w = widgetOf(f.probe);
  // Counts the runs of the drawing: none after registering, one after the first use, and still one
  // when the cursor is chosen again.
  int drawn = 0;
  RegisterCursor(
      1791,
      [&drawn] {
        ++drawn;
        auto image = std::make_unique<TBitmap>();
        image->SetPixelFormat(pf32bit);
        image->SetSize(16, 16);
        return image;
      },
      3, 4);
  EXPECT_TRUE(CursorRegistered(1791));
  EXPECT_EQ(drawn, 0);
  f.probe->SetCursor(1791);
  EXPECT_EQ(w->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(w->cursor().hotSpot(), QPoint(3, 4));
  // Going over to the default and back makes the control ask for the cursor a second time; the
  // drawing made before must be used again.
  f.probe->SetCursor(crDefault);
  f.probe->SetCursor(1791);
  EXPECT_EQ(drawn, 1);

  // Three ways to fail: the drawing throws, returns no bitmap, or returns one without an alpha
  // channel.
  const std::function<std::unique_ptr<TBitmap>()> unfit[] = {
      []() -> std::unique_ptr<TBitmap> { throw EInvalidOperation("no picture"); },
      [] { return std::unique_ptr<TBitmap>(); },
      [] {
        auto rgb = std::make_unique<TBitmap>();
        rgb->SetPixelFormat(pf24bit);
        rgb->SetSize(8, 8);
        return rgb;
      },
  };
  for (const auto& draw : unfit) {
    // Each round replaces the drawing registered under the same id, so the outcome of the failed
    // one before must not be kept.
    RegisterCursor(1792, draw, 0, 0);
    f.probe->SetCursor(1792);
    // Reaching this line also shows that the exception of the first drawing did not escape from
    // SetCursor.
    EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
    f.probe->SetCursor(crDefault);
  }
  // The drawing refers to a local counter, so its registration must not outlive the test.
  RegisterCursor(1791, nullptr, 0, 0);
  // An empty function removes a registration just as a null image does. It is spelled out because
  // a bare nullptr would pick the bitmap overload.
  RegisterCursor(1792, std::function<std::unique_ptr<TBitmap>()>(), 0, 0);
  EXPECT_FALSE(CursorRegistered(1791));
  EXPECT_FALSE(CursorRegistered(1792));
}

TEST(Cursors, ScreenCursorIsOneOverrideLevel) {
  Application()->Initialize();
  // The override cursor belongs to the whole process; one left behind by another test would spoil
  // the checks below.
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(ScreenCursor(), crDefault);
  SetScreenCursor(crHourGlass);
  EXPECT_EQ(Screen()->Cursor(), crHourGlass);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Set through the screen object this time: it and the free functions work on the same cursor.
  Screen()->SetCursor(crCross);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
  SetScreenCursor(crDefault);
  EXPECT_EQ(ScreenCursor(), crDefault);
  // Two cursors were set but reset only once. Had the second been stacked on the first, the
  // hourglass would show again here.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "replaced, never stacked";
  // Resetting once more must be harmless when no override is in place.
  SetScreenCursor(crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(Cursors, CursorPositionIsTheToolkitsInScreenCoordinates) {
  Application()->Initialize();
  QCursor::setPos(123, 45);
  // Starts off the expected place, so a call that returned true without filling in the point would
  // be noticed.
  TPoint p{-1, -1};
  ASSERT_TRUE(GetCursorPos(p));
  const QPoint q = QCursor::pos();
  // Compared with what the toolkit reports and not with (123, 45), since a platform may refuse to
  // move the pointer.
  EXPECT_EQ(p, (TPoint{q.x(), q.y()}));
}

}  // namespace
}  // namespace varnexa
