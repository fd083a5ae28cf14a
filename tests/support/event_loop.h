#pragma once
// Running the toolkit's event loop from a test: until something happened,
// or for a few short rounds. For the programs that link Qt (widget tests).

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <functional>

namespace varnexa::testing {

// Processes events until Done answers true or TimeoutMs passed; the result
// is Done's last answer.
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

// A few rounds of whatever is queued (posted messages, repaints).
inline void processPending() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace varnexa::testing
