// The registry of live windows, the window calls over it, posted messages as
// queued toolkit events, and the monitors over the toolkit's screens.

#include "platform/gui/window.h"
#include "platform/gui/gui_app_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QThread>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/gui/gui_timers_p.h"

namespace varnexa {

namespace {

// Every live window with the serial number it got when it registered: a
// message posted to a window that died is not delivered to a new window that
// happens to reuse its address.
struct WindowRegistry {
  // Guards both fields below, since IsWindow, PostMessage and SendMessage look windows up from
  // other threads too. It is held just for the map access, never while a window's own methods run.
  std::mutex lock;
  std::unordered_map<const TPlatformWindow*, uint64_t> windows;
  // Starts at 1 so that 0 can mean "not a live window" in serialOf.
  uint64_t nextSerial = 1;
};

WindowRegistry& registry() {
  // Lives as long as the process: windows may go away during exit.
  static auto* r = new WindowRegistry;
  return *r;
}

// Looks only at the pointer's value and never dereferences it, so a stale or made-up handle can be
// passed in. The answer holds for the moment of the call: another thread gets a serial to compare
// later, not a right to use the window.
uint64_t serialOf(const TPlatformWindow* Wnd) {
  if (!Wnd) return 0;
  WindowRegistry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  const auto it = r.windows.find(Wnd);
  return it == r.windows.end() ? 0 : it->second;
}

// The live window behind a handle, or nullptr. Only the GUI thread may call
// into the window it returns.
TPlatformWindow* live(HWND Wnd) { return serialOf(Wnd) ? Wnd : nullptr; }

// False as well when no application object exists, so callers treat "no toolkit" like "wrong
// thread".
bool onGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

const QEvent::Type kPostedMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class PostedMessage : public QEvent {
public:
  PostedMessage(HWND wnd, uint64_t serial, const TMessage& message)
      : QEvent(kPostedMessageEvent), window(wnd), windowSerial(serial), msg(message) {}
  HWND window;
  uint64_t windowSerial;
  TMessage msg;
};

// Receives the posted messages on the GUI thread and hands each to its
// window when that window is still the one it was posted to.
class MessageDispatcher : public QObject {
public:
  // Qt deletes the event after this returns, so the message is delivered from the event's own copy
  // and no reference to it may be kept.
  bool event(QEvent* e) override {
    if (e->type() != kPostedMessageEvent) return QObject::event(e);
    auto* posted = static_cast<PostedMessage*>(e);
    // PostMessage refuses serial 0, so a window that died meanwhile (serialOf gives 0) cannot
    // match. If a window registered as 7 dies and a new one at the same address gets 12, a message
    // posted to 7 is dropped.
    if (serialOf(posted->window) == posted->windowSerial) posted->window->DeliverMessage(posted->msg);
    return true;
  }
};

// The dispatcher lives in the GUI thread whichever thread posts first.
MessageDispatcher* dispatcher() {
  static std::mutex lock;
  static MessageDispatcher* instance = nullptr;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return nullptr;
  // Two threads may post first at the same moment; the lock lets just one of them create the
  // dispatcher.
  std::lock_guard<std::mutex> g(lock);
  if (!instance) {
    instance = new MessageDispatcher;
    // A QObject belongs to the thread that creates it and can only be pushed away from that
    // thread, so the move happens here, right after creation. Without it the events would wait in
    // the queue of whichever thread posted first.
    if (instance->thread() != app->thread()) instance->moveToThread(app->thread());
  }
  return instance;
}

using detail::guiApp;

// Compares the handle with the screens connected now instead of casting it back, so the handle of
// an unplugged screen gives nullptr and is not dereferenced.
QScreen* screenOf(HMONITOR Monitor) {
  if (!Monitor || !guiApp()) return nullptr;
  for (QScreen* s : QGuiApplication::screens())
    if (reinterpret_cast<HMONITOR>(s) == Monitor) return s;
  return nullptr;
}

HMONITOR handleOf(QScreen* Screen) { return reinterpret_cast<HMONITOR>(Screen); }

// Passes position and size because QRect::right() and bottom() are inclusive: they lie one pixel
// short of x + width and y + height.
TRect rectOf(const QRect& r) { return Bounds(r.x(), r.y(), r.width(), r.height()); }

// The running window timers: (window address, id) to the toolkit timer. GUI thread
// only, as the timer calls are.
std::map<std::pair<uintptr_t, uintptr_t>, uintptr_t>& windowTimers() {
  static auto* timers = new std::map<std::pair<uintptr_t, uintptr_t>, uintptr_t>;
  return *timers;
}

// Keys sort by window address first, so the timers of one window are neighbours: start at the
// lowest possible id and stop at the first key of another window.
void killWindowTimers(const TPlatformWindow* Wnd) noexcept {
  auto& timers = windowTimers();
  const auto window = reinterpret_cast<uintptr_t>(Wnd);
  auto it = timers.lower_bound({window, 0});
  while (it != timers.end() && it->first.first == window) {
    detail::stopGuiTimer(it->second);
    it = timers.erase(it);
  }
}

}  // namespace

// The serial only counts up and is not handed out again, which is what lets queued messages and
// timer ticks tell this window from a later one at the same address.
TPlatformWindow::TPlatformWindow() {
  WindowRegistry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.windows[this] = r.nextSerial++;
}

// Unregisters first, so messages still queued and a tick already under way find no live window.
// The lock is released before the timers are stopped.
TPlatformWindow::~TPlatformWindow() {
  {
    WindowRegistry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.windows.erase(this);
  }
  killWindowTimers(this);
}

bool TPlatformWindow::WindowScrollInfo(int32_t, TScrollInfo&) { return false; }
int32_t TPlatformWindow::SetWindowScrollInfo(int32_t, const TScrollInfo&, bool) { return 0; }
bool TPlatformWindow::ShowWindowScrollBar(int32_t, bool) { return false; }
bool TPlatformWindow::EnableWindowScrollBar(int32_t, uint32_t) { return false; }

bool IsWindow(HWND Wnd) { return serialOf(Wnd) != 0; }

bool IsWindowVisible(HWND Wnd) {
  TPlatformWindow* w = live(Wnd);
  return w && w->WindowVisible();
}

bool GetWindowRect(HWND Wnd, TRect& Rect) {
  TPlatformWindow* w = live(Wnd);
  if (!w) return false;
  Rect = w->WindowScreenBounds();
  return true;
}

bool GetClientRect(HWND Wnd, TRect& Rect) {
  TPlatformWindow* w = live(Wnd);
  if (!w) return false;
  Rect = w->WindowClientRect();
  return true;
}

// Shifts by the client origin: with the origin at screen (200, 150), client point (10, 5) becomes
// (210, 155). ScreenToClient subtracts the same origin. Point is left alone on failure.
bool ClientToScreen(HWND Wnd, TPoint& Point) {
  TPlatformWindow* w = live(Wnd);
  if (!w) return false;
  const TPoint origin = w->WindowClientOrigin();
  Point.X += origin.X;
  Point.Y += origin.Y;
  return true;
}

bool ScreenToClient(HWND Wnd, TPoint& Point) {
  TPlatformWindow* w = live(Wnd);
  if (!w) return false;
  const TPoint origin = w->WindowClientOrigin();
  Point.X -= origin.X;
  Point.Y -= origin.Y;
  return true;
}

// SetWindowBounds takes position and size together, so whatever a flag says to keep is filled in
// from the current bounds. Of the flags, just NOMOVE, NOSIZE, SHOWWINDOW and HIDEWINDOW have an
// effect here.
bool SetWindowPos(HWND Wnd, HWND, int32_t X, int32_t Y, int32_t Cx, int32_t Cy, uint32_t Flags) {
  TPlatformWindow* w = live(Wnd);
  if (!w) return false;
  const TRect outer = w->WindowScreenBounds();
  TPoint topLeft{outer.Left, outer.Top};
  // The current position in the parent's client coordinates.
  if (HWND parent = w->ParentWindow(); live(parent)) {
    // Screen bounds have to become parent coordinates, or a SWP_NOMOVE call would shift a child by
    // its parent's origin. With the parent's client origin at (100, 50), a child at screen (130,
    // 90) is at (30, 40).
    const TPoint origin = parent->WindowClientOrigin();
    topLeft.X -= origin.X;
    topLeft.Y -= origin.Y;
  }
  if (Flags & SWP_NOMOVE) {
    X = topLeft.X;
    Y = topLeft.Y;
  }
  if (Flags & SWP_NOSIZE) {
    Cx = outer.Width();
    Cy = outer.Height();
  }
  // Negative sizes count as 0. Bounds are set before visibility changes, so a window being shown
  // appears at its new place.
  w->SetWindowBounds(X, Y, Cx < 0 ? 0 : Cx, Cy < 0 ? 0 : Cy);
  if (Flags & SWP_SHOWWINDOW) w->SetWindowVisible(true);
  if (Flags & SWP_HIDEWINDOW) w->SetWindowVisible(false);
  return true;
}

bool MoveWindow(HWND Wnd, int32_t X, int32_t Y, int32_t Width, int32_t Height, bool Repaint) {
  if (!SetWindowPos(Wnd, nullptr, X, Y, Width, Height, SWP_NOZORDER | SWP_NOACTIVATE)) return false;
  if (Repaint) Wnd->InvalidateWindow(nullptr);
  return true;
}

// Returns whether the window was visible before, not whether the call worked: false also stands
// for a dead handle.
bool ShowWindow(HWND Wnd, bool Show) {
  TPlatformWindow* w = live(Wnd);
  if (!w) return false;
  const bool was = w->WindowVisible();
  w->SetWindowVisible(Show);
  return was;
}

bool InvalidateRect(HWND Wnd, const TRect* Rect, bool) {
  TPlatformWindow* w = live(Wnd);
  if (!w) return false;
  w->InvalidateWindow(Rect);
  return true;
}

bool UpdateWindow(HWND Wnd) {
  TPlatformWindow* w = live(Wnd);
  if (!w) return false;
  w->UpdateWindowNow();
  return true;
}

// The serial is taken now, at posting time, and travels with the event for MessageDispatcher to
// check on delivery. postEvent takes ownership of the event.
bool PostMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam) {
  const uint64_t serial = serialOf(Wnd);
  if (!serial) return false;
  MessageDispatcher* d = dispatcher();
  if (!d) return false;
  TMessage message;
  message.Msg = Msg;
  message.WParam = WParam;
  message.LParam = LParam;
  QCoreApplication::postEvent(d, new PostedMessage(Wnd, serial, message));
  return true;
}

bool postGuiCall(std::function<void()> Call) {
  // An empty std::function would throw when invoked, so it is refused here, where the caller can
  // still see the failure.
  if (!Call) return false;
  MessageDispatcher* d = dispatcher();
  if (!d) return false;
  QMetaObject::invokeMethod(
      d,
      [Call = std::move(Call)] {
        // The functor owns Call, as it runs after postGuiCall has returned. Nothing may escape
        // from it into Qt's event loop.
        try {
          Call();
        } catch (const std::exception& e) {
          qWarning("posted call: %s", e.what());
        } catch (...) {
          qWarning("posted call: unknown exception");
        }
      },
      Qt::QueuedConnection);
  return true;
}

LRESULT SendMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam) {
  const uint64_t serial = serialOf(Wnd);
  if (!serial) return 0;
  TMessage message;
  message.Msg = Msg;
  message.WParam = WParam;
  message.LParam = LParam;
  // On the GUI thread the window procedure is called directly: a blocking queued call to one's own
  // thread would wait for itself forever.
  if (onGuiThread()) {
    Wnd->DeliverMessage(message);
    return message.Result;
  }
  MessageDispatcher* d = dispatcher();
  if (!d) return 0;
  // The window may die while the call waits in the queue: it is looked up
  // again on the GUI thread.
  QMetaObject::invokeMethod(
      d,
      [Wnd, serial, &message] {
        // The message can be captured by reference because the blocking connection holds the
        // sender's stack frame until this has run. If the window is gone, Result stays 0.
        if (serialOf(Wnd) == serial) Wnd->DeliverMessage(message);
      },
      Qt::BlockingQueuedConnection);
  return message.Result;
}

// A child gives its parent; a top-level window falls back to its owner, so a dialog gives the
// window it belongs to.
HWND GetParent(HWND Wnd) {
  TPlatformWindow* w = live(Wnd);
  if (!w) return nullptr;
  HWND parent = w->ParentWindow();
  return parent ? parent : w->OwnerWindow();
}

TComponent* windowControlOf(HWND Wnd) {
  TPlatformWindow* w = live(Wnd);
  return w ? w->WindowControl() : nullptr;
}

int32_t windowPixelsPerInch(HWND Wnd) {
  TPlatformWindow* w = live(Wnd);
  return w ? w->WindowPixelsPerInch() : 0;
}

bool GetCursorPos(TPoint& Point) {
  if (!guiApp()) return false;
  const QPoint p = QCursor::pos();
  Point = TPoint{p.x(), p.y()};
  return true;
}

// ---- window timers -----------------------------------------------------------

uintptr_t SetTimer(HWND Wnd, uintptr_t IDEvent, uint32_t Elapse) {
  const uint64_t serial = serialOf(Wnd);
  if (!serial || !onGuiThread()) return 0;
  // The classic limits of a window timer's interval.
  constexpr uint32_t kMinimum = 10, kMaximum = 0x7FFFFFFF;
  // Elapse 0 or 3 becomes 10, and 0xFFFFFFFF becomes 0x7FFFFFFF.
  const uint32_t interval = Elapse < kMinimum ? kMinimum : Elapse > kMaximum ? kMaximum : Elapse;
  auto& timers = windowTimers();
  const auto key = std::make_pair(reinterpret_cast<uintptr_t>(Wnd), IDEvent);
  // The old timer goes before the new one starts, so one id never has two timers running. If the
  // start then fails, the id is left with no timer.
  if (const auto it = timers.find(key); it != timers.end()) {
    detail::stopGuiTimer(it->second);
    timers.erase(it);
  }
  // The tick carries the serial as posted messages do, and calls the window procedure directly
  // instead of queuing a message.
  const uintptr_t timer = detail::startGuiTimer(interval, [Wnd, serial, IDEvent] {
    // The window dies with its timers; the check covers a tick already
    // under way when the window procedure destroyed the window.
    if (serialOf(Wnd) != serial) return;
    TMessage message;
    message.Msg = WM_TIMER;
    message.WParam = IDEvent;
    Wnd->DeliverMessage(message);
  });
  if (!timer) return 0;
  timers[key] = timer;
  return IDEvent;
}

// Needs no check for a live window: the key is only compared, and a destroyed window's entries
// left the map with it.
bool KillTimer(HWND Wnd, uintptr_t IDEvent) {
  if (!onGuiThread()) return false;
  auto& timers = windowTimers();
  const auto it = timers.find(std::make_pair(reinterpret_cast<uintptr_t>(Wnd), IDEvent));
  if (it == timers.end()) return false;
  detail::stopGuiTimer(it->second);
  timers.erase(it);
  return true;
}

// ---- window scroll bars ------------------------------------------------------

namespace {

// SB_BOTH is not accepted here: reading or setting a position, range or page needs one particular
// bar. ShowScrollBar and EnableScrollBar let it through themselves.
bool oneBar(int32_t Bar) { return Bar == SB_HORZ || Bar == SB_VERT; }

}  // namespace

int32_t SetScrollInfo(HWND Wnd, int32_t Bar, const TScrollInfo& Info, bool Redraw) {
  TPlatformWindow* w = live(Wnd);
  if (!w || !oneBar(Bar)) return 0;
  return w->SetWindowScrollInfo(Bar, Info, Redraw);
}

bool GetScrollInfo(HWND Wnd, int32_t Bar, TScrollInfo& Info) {
  TPlatformWindow* w = live(Wnd);
  if (!w || !oneBar(Bar)) return false;
  return w->WindowScrollInfo(Bar, Info);
}

int32_t SetScrollPos(HWND Wnd, int32_t Bar, int32_t Pos, bool Redraw) {
  TPlatformWindow* w = live(Wnd);
  if (!w || !oneBar(Bar)) return 0;
  // The old position has to be read before the set, because SetWindowScrollInfo returns the new
  // one. A bar that cannot be read is not changed.
  TScrollInfo before;
  before.fMask = SIF_POS;
  if (!w->WindowScrollInfo(Bar, before)) return 0;
  TScrollInfo info;
  info.fMask = SIF_POS;
  info.nPos = Pos;
  w->SetWindowScrollInfo(Bar, info, Redraw);
  return before.nPos;
}

// 0 is returned for a failure and for a real position 0 alike; GetScrollInfo tells them apart.
int32_t GetScrollPos(HWND Wnd, int32_t Bar) {
  TScrollInfo info;
  info.fMask = SIF_POS;
  return GetScrollInfo(Wnd, Bar, info) ? info.nPos : 0;
}

bool ShowScrollBar(HWND Wnd, int32_t Bar, bool Show) {
  TPlatformWindow* w = live(Wnd);
  if (!w || !(oneBar(Bar) || Bar == SB_BOTH)) return false;
  return w->ShowWindowScrollBar(Bar, Show);
}

bool EnableScrollBar(HWND Wnd, int32_t Bar, uint32_t Arrows) {
  TPlatformWindow* w = live(Wnd);
  if (!w || !(oneBar(Bar) || Bar == SB_BOTH)) return false;
  return w->EnableWindowScrollBar(Bar, Arrows);
}

// ---- monitors --------------------------------------------------------------

int32_t monitorCount() { return guiApp() ? int32_t(QGuiApplication::screens().size()) : 0; }

HMONITOR monitorAt(int32_t Index) {
  if (!guiApp() || Index < 0) return nullptr;
  const QList<QScreen*> screens = QGuiApplication::screens();
  return Index < screens.size() ? handleOf(screens[Index]) : nullptr;
}

// A screen that contains the point wins whatever Flags says; the flags only decide for a point
// outside them all.
HMONITOR MonitorFromPoint(TPoint Point, uint32_t Flags) {
  if (!guiApp()) return nullptr;
  const QPoint p(Point.X, Point.Y);
  QScreen* nearest = nullptr;
  int64_t best = std::numeric_limits<int64_t>::max();
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect g = s->geometry();
    if (g.contains(p)) return handleOf(s);
    // Distance to the nearest edge pixel on each axis, 0 when the point is within the screen's
    // span. For a 1920 x 1080 screen at (0, 0), right() is 1919, so (2000, 500) gives dx 81, dy 0
    // and a squared distance of 6561. The 64-bit operands keep the subtraction from overflowing.
    const int64_t dx = p.x() < g.left() ? int64_t{g.left()} - p.x() : p.x() > g.right() ? int64_t{p.x()} - g.right() : 0;
    const int64_t dy = p.y() < g.top() ? int64_t{g.top()} - p.y() : p.y() > g.bottom() ? int64_t{p.y()} - g.bottom() : 0;
    // Strictly less, so of two equally near screens the earlier in the list is kept.
    if (dx * dx + dy * dy < best) {
      best = dx * dx + dy * dy;
      nearest = s;
    }
  }
  if (Flags == MONITOR_DEFAULTTONEAREST) return handleOf(nearest);
  if (Flags == MONITOR_DEFAULTTOPRIMARY) return handleOf(QGuiApplication::primaryScreen());
  return nullptr;
}

HMONITOR MonitorFromWindow(HWND Wnd, uint32_t Flags) {
  TPlatformWindow* w = live(Wnd);
  // A dead handle has no position to be near to, so MONITOR_DEFAULTTONEAREST is treated like the
  // primary flag here.
  if (!w) return Flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorFromPoint(TPoint{}, MONITOR_DEFAULTTOPRIMARY);
  const TRect r = w->WindowScreenBounds();
  // Summed in 64 bits, since two large coordinates could overflow 32. A window from -1920 to 0 has
  // its centre at -960.
  const TPoint centre{int32_t((int64_t{r.Left} + r.Right) / 2), int32_t((int64_t{r.Top} + r.Bottom) / 2)};
  return MonitorFromPoint(centre, Flags);
}

bool GetMonitorInfo(HMONITOR Monitor, TMonitorInfo& Info) {
  QScreen* s = screenOf(Monitor);
  if (!s) return false;
  Info.rcMonitor = rectOf(s->geometry());
  Info.rcWork = rectOf(s->availableGeometry());
  Info.dwFlags = s == QGuiApplication::primaryScreen() ? MONITORINFOF_PRIMARY : 0;
  return true;
}

int32_t monitorPixelsPerInch(HMONITOR Monitor) {
  QScreen* s = screenOf(Monitor);
  if (!s) return 0;
  const long dpi = std::lround(s->logicalDotsPerInch());
  // Values outside 1..9999 are taken as unusable and replaced by 96; 0 stays reserved for an
  // unknown monitor.
  return dpi > 0 && dpi < 10000 ? int32_t(dpi) : 96;
}

}  // namespace varnexa
