// What a floating tool window relies on: a form that never becomes active
// leaves the focus where it was, and a combo box tells when its list is
// open.

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>

#include <memory>

#include "platform/widgets/choice_controls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/std_controls.h"
#include "tests/widgets/widget_test_support.h"

namespace varnexa::testing {
namespace {

// Drives real forms through the Qt event loop and reads back focus, activation and popup state.
// One case shows a borderless no-activate form over a form whose edit has the focus; the other
// opens and closes a combo's list from the Qt side. Showing, activating and focusing complete
// through queued events, so processPending has to run before each state is checked.
TEST(FloatingWindow, ANoActivateFormLeavesTheFocusAlone) {
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(50, 50, 300, 200);
  auto* edit = new TEdit(form.get());
  edit->SetParent(form.get());
  form->Show();
  // The edit can report the focus only while its form is the active window, so activation is
  // requested and processed before SetFocus.
  QApplication::setActiveWindow(widgetOf(form.get()));
  processPending();
  edit->SetFocus();
  processPending();
  ASSERT_TRUE(edit->Focused());
  auto floating = std::make_unique<TForm>(nullptr);
  floating->SetBorderStyle(bsNone);
  floating->SetFormStyle(fsStayOnTop);
  floating->SetNoActivate(true);
  floating->SetBounds(60, 60, 100, 30);
  auto* button = new TButton(floating.get());
  button->SetParent(floating.get());
  floating->Show();
  processPending();
  EXPECT_TRUE(floating->Visible());
  EXPECT_TRUE(edit->Focused());
  EXPECT_FALSE(floating->Active());
  EXPECT_TRUE(widgetOf(floating.get())->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(FloatingWindow, TheComboBoxTellsWhenItsListIsOpen) {
  auto form = std::make_unique<TForm>(nullptr);
  auto* combo = new TComboBox(form.get());
  combo->SetParent(form.get());
  EXPECT_FALSE(combo->DroppedDown()) << "no window yet";
  combo->Items()->Add("one");
  combo->Items()->Add("two");
  form->Show();
  processPending();
  auto* qcombo = qobject_cast<QComboBox*>(widgetOf(combo));
  ASSERT_NE(qcombo, nullptr);
  EXPECT_FALSE(combo->DroppedDown());
  // The popup is opened on the Qt widget, so DroppedDown must follow the list itself and not a
  // call made on the TComboBox.
  qcombo->showPopup();
  processPending();
  EXPECT_TRUE(combo->DroppedDown());
  qcombo->hidePopup();
  processPending();
  EXPECT_FALSE(combo->DroppedDown());
}

}  // namespace
}  // namespace varnexa::testing
