// Repeating timers on the GUI thread over one toolkit object's timer events.

#include "platform/gui/gui_timers_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QTimerEvent>

#include <exception>
#include <limits>
#include <unordered_map>

namespace varnexa::detail {

namespace {

class TimerHost : public QObject {
public:
  std::unordered_map<int, std::function<void()>> ticks;

protected:
  void timerEvent(QTimerEvent* Event) override {
    const auto it = ticks.find(Event->timerId());
    if (it == ticks.end()) return;
    // A copy: the callback may stop its own timer, which drops the stored
    // function while it runs.
    const std::function<void()> tick = it->second;
    try {
      tick();
    } catch (const std::exception& e) {
      qWarning("timer: %s", e.what());
    } catch (...) {
      qWarning("timer: unknown exception");
    }
  }
};

bool onGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// Made on the GUI thread (startGuiTimer is called there); a child of the
// application, it goes with it (and its timers with it).
TimerHost* host(bool Create) {
  static QPointer<TimerHost> instance;
  QCoreApplication* app = QCoreApplication::instance();
  if (!instance && Create && app) {
    instance = new TimerHost;
    instance->setParent(app);
  }
  return instance.data();
}

}  // namespace

uintptr_t startGuiTimer(uint32_t IntervalMs, std::function<void()> Tick) {
  if (!onGuiThread() || !Tick) return 0;
  TimerHost* h = host(true);
  if (!h) return 0;
  const uint32_t limit = uint32_t(std::numeric_limits<int>::max());
  const int interval = int(IntervalMs < 1 ? 1 : IntervalMs > limit ? limit : IntervalMs);
  const int id = h->startTimer(interval, interval < 50 ? Qt::PreciseTimer : Qt::CoarseTimer);
  if (id <= 0) return 0;
  h->ticks[id] = std::move(Tick);
  return uintptr_t(id);
}

void stopGuiTimer(uintptr_t Timer) noexcept {
  if (Timer == 0 || !onGuiThread()) return;
  TimerHost* h = host(false);
  if (!h) return;
  const auto it = h->ticks.find(int(Timer));
  if (it == h->ticks.end()) return;
  h->ticks.erase(it);
  h->killTimer(int(Timer));
}

}  // namespace varnexa::detail
