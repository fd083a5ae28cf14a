#pragma once
// Answering a modal dialog as a user would meet it: a timer polls for the
// next modal widget of the dialog's class and hands it to the answer once it
// is on screen. For the widget tests only (Qt Widgets).

#include <QApplication>
#include <QTimer>

#include <functional>

namespace varnexa::testing {

// Seen becomes true when the dialog appeared; a dialog that never appears
// leaves it false.
template <class Dialog>
void answerModalDialog(std::function<void(Dialog&)> Answer, bool& Seen) {
  Seen = false;
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, Answer, &Seen] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    Seen = true;
    poll->stop();
    poll->deleteLater();
    Answer(*dialog);
  });
  poll->start();
}

}  // namespace varnexa::testing
