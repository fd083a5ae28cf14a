#pragma once
// Helpers of the widget tests: running the event loop until something
// happened, and the toolkit widget behind a control.

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtWidgets/QWidget>

#include <functional>

#include "platform/widgets/control_window_p.h"
#include "platform/widgets/controls.h"

namespace varnexa::testing {

// Processes events until Done answers true or five seconds passed; the
// result is Done's last answer.
inline bool processEventsUntil(const std::function<bool()>& Done, int TimeoutMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!Done()) {
    if (timer.elapsed() > TimeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

inline QWidget* widgetOf(TWinControl* Control) {
  auto* window = dynamic_cast<detail::ControlWindow*>(Control->Handle());
  return window ? window->widget() : nullptr;
}

}  // namespace varnexa::testing
