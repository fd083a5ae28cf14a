// The timer component over the GUI thread's toolkit timers.

#include "platform/widgets/timers.h"

#include <QtCore/QCoreApplication>

#include "platform/gui/gui_timers_p.h"
#include "platform/widgets/application.h"
#include "platform/widgets/control_window_p.h"

namespace varnexa {

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) { updateTimer(); }

TTimer::~TTimer() {
  fAlive.reset();
  detail::stopGuiTimer(fTimer);
}

void TTimer::SetInterval(uint32_t Value) {
  if (Value == fInterval) return;
  fInterval = Value;
  updateTimer();
}

void TTimer::SetEnabled(bool Value) {
  if (Value == fEnabled) return;
  fEnabled = Value;
  updateTimer();
}

void TTimer::Timer() {
  // A copy: the handler may free this timer, and with it OnTimer.
  const TNotifyEvent handler = OnTimer;
  if (handler) handler(this);
}

void TTimer::updateTimer() {
  detail::stopGuiTimer(fTimer);
  fTimer = 0;
  if (!fEnabled || fInterval == 0) return;
  if (!QCoreApplication::instance()) Application()->Initialize();
  const std::weak_ptr<int> alive = fAlive;
  fTimer = detail::startGuiTimer(fInterval, [this, alive] {
    if (alive.expired()) return;
    try {
      Timer();
    } catch (...) {
      detail::reportEventException(alive.expired() ? nullptr : this);
    }
  });
}

}  // namespace varnexa
