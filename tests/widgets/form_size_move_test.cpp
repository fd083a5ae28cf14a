// The end of the user's moving or sizing of a form: one WM_EXITSIZEMOVE once
// the window system's new geometries stop coming and the left button is up;
// none for bounds set by code.

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "tests/support/window_system_input.h"
#include "tests/widgets/widget_test_support.h"

namespace varnexa {
namespace {

using testing::processEventsUntil;
using testing::systemMouse;
using testing::systemWindowOf;
using testing::widgetOf;

class SizeMoveForm : public TForm {
public:
  using TForm::TForm;
  int ends = 0;
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_EXITSIZEMOVE) ++ends;
    TForm::WndProc(Message);
  }
};

// Runs the event loop for Ms milliseconds.
void runFor(int Ms) {
  QElapsedTimer clock;
  clock.start();
  processEventsUntil([&] { return clock.elapsed() >= Ms; }, Ms + 1000);
}

TEST(FormSizeMove, OneEndAfterTheWindowSystemStopsSizingTheForm) {
  Application()->Initialize();
  SizeMoveForm form(nullptr);
  form.SetBounds(60, 60, 300, 200);
  form.Show();
  QWidget* widget = widgetOf(&form);
  processEventsUntil([&] { return widget->isVisible(); });
  runFor(3 * kSizeMoveSettleMs);
  form.ends = 0;

  // Bounds set by code end no drag.
  form.SetBounds(70, 70, 320, 210);
  form.SetClientSize(330, 220);
  runFor(3 * kSizeMoveSettleMs);
  EXPECT_EQ(form.ends, 0);

  // A drag of the frame: the window system sizes the window step by step;
  // the end comes once, after the last step.
  QWindow* window = systemWindowOf(widget);
  QElapsedTimer clock;
  for (int step = 1; step <= 5; ++step) {
    // The clock starts before the last step reaches the form, so the wait
    // it measures is never shorter than the form's.
    if (step == 5) clock.start();
    window->resize(330 + 10 * step, 220 + 5 * step);
    processEventsUntil([&] { return widget->width() == 330 + 10 * step; });
  }
  EXPECT_EQ(form.ClientWidth(), 380);
  ASSERT_TRUE(processEventsUntil([&] { return form.ends > 0; }));
  // Counted from the last step; the toolkit's timers may fire up to 5%
  // early.
  EXPECT_GE(clock.elapsed(), kSizeMoveSettleMs * 95 / 100);
  runFor(3 * kSizeMoveSettleMs);
  EXPECT_EQ(form.ends, 1);

  // While the left button is held the drag goes on; its release ends it.
  form.ends = 0;
  systemMouse(widget, QPoint(10, 10), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
  window->resize(360, 260);
  processEventsUntil([&] { return widget->width() == 360; });
  runFor(3 * kSizeMoveSettleMs);
  EXPECT_EQ(form.ends, 0);
  systemMouse(widget, QPoint(10, 10), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
  ASSERT_TRUE(processEventsUntil([&] { return form.ends > 0; }));
  runFor(2 * kSizeMoveSettleMs);
  EXPECT_EQ(form.ends, 1);
}

}  // namespace
}  // namespace varnexa
