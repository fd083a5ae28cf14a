#pragma once
// Answering the acquisition source list as a user does: once it is shown,
// the answer picks (or not) and presses a button. For the programs that link
// the acquisition library (Qt Widgets).

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>

#include <functional>

#include "acquisition/vxxAcquireForm.h"
#include "platform/widgets/forms.h"

namespace varnexa::testing {

// Seen becomes true when the list appeared.
inline void answerAcquireFormSoon(std::function<void(TVXAcquireForm&)> Answer, bool* Seen) {
  *Seen = false;
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, Answer, Seen] {
    auto* form = dynamic_cast<TVXAcquireForm*>(activeCustomForm());
    if (form == nullptr || !form->Visible()) return;
    *Seen = true;
    timer->stop();
    timer->deleteLater();
    Answer(*form);
  });
  timer->start();
}

// Presses a button of the form through its toolkit widget.
inline void pressButton(TWinControl* Button) {
  if (auto* widget = dynamic_cast<QAbstractButton*>(Button->Handle())) widget->click();
}

}  // namespace varnexa::testing
