// The edit, drop-down list, check box, radio group and page control: their
// state before and after the window exists, what the user changes through
// the toolkit widgets, and which changes raise their events.

#include <gtest/gtest.h>

#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabBar>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/widgets/application.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/page_controls.h"
#include "widget_test_support.h"

namespace varnexa::testing {
namespace {

// Each test gets a form of its own, made only after the application is initialized. Nothing is
// shown in SetUp, so a test can set up controls while they have no window and call show() at the
// point where it wants the windows made.
struct FormFixture : ::testing::Test {
  void SetUp() override {
    Application()->Initialize();
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
  }
  // Returns only once the form's toolkit widget reports itself visible, so the code after it can
  // work on the widgets directly. It may be called again for a control added later; the form is
  // then visible already.
  void show() {
    form->Show();
    processEventsUntil([&] { return widgetOf(form.get())->isVisible(); });
  }
  std::unique_ptr<TForm> form;
};

using ChoiceControls = FormFixture;

// The steps share one combo box and run in order, each starting from the state the one before
// left. The window is made halfway, so the same checks cover both the stored state and the toolkit
// widget.
TEST_F(ChoiceControls, ComboBoxIndexFollowsTheListBeforeAndAfterTheWindow) {
  auto* combo = new TComboBox(form.get());
  combo->SetParent(form.get());
  combo->SetStyle(csDropDownList);
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  for (const char* item : {"one", "two", "three"}) combo->Items()->Add(item);

  struct Step {
    const char* what;
    std::function<void()> act;
    int32_t index;
    std::string text;
  };
  // An index outside the list, such as 7 with three items, reads back as -1 with empty text. In
  // the shrinking step the items go from the end (3, 2, 1) so that each index is still valid when
  // deleted. The last deletion removes the chosen "two", and the choice becomes -1 instead of
  // moving to the remaining "one".
  const Step steps[] = {
      {"nothing chosen at first", [] {}, -1, ""},
      {"chosen by the program", [&] { combo->SetItemIndex(2); }, 2, "three"},
      {"outside the list", [&] { combo->SetItemIndex(7); }, -1, ""},
      {"chosen again", [&] { combo->SetItemIndex(1); }, 1, "two"},
      {"list grows", [&] { combo->Items()->Add("four"); }, 1, "two"},
      {"window made", [&] { show(); }, 1, "two"},
      {"list shrinks to the index", [&] { for (int32_t i : {3, 2, 1}) combo->Items()->Delete(i); }, -1, ""},
      {"list emptied and refilled", [&] { combo->Items()->Clear(); combo->Items()->Add("A4"); combo->SetItemIndex(0); }, 0, "A4"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(combo->ItemIndex(), step.index);
    EXPECT_EQ(combo->Text(), step.text);
    auto* widget = static_cast<QComboBox*>(widgetOf(combo));
    // Before the window exists there is no widget to compare, so the pointer fetched above is used
    // only inside this branch.
    if (combo->HandleAllocated()) {
      EXPECT_EQ(widget->currentIndex(), step.index);
      EXPECT_EQ(widget->count(), combo->Items()->Count());
      EXPECT_FALSE(widget->isEditable());
    }
  }
  // OnChange stays silent for everything the program does, including a choice lost because its
  // item was deleted.
  EXPECT_EQ(changes, 0);

  combo->Items()->Add("Letter");
  auto* widget = static_cast<QComboBox*>(widgetOf(combo));
  // The list is now "A4", "Letter". Setting the index in Qt does not emit activated, the signal
  // for a user's choice, so the test emits it itself; the two together must count as one change.
  widget->setCurrentIndex(1);
  emit widget->activated(1);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Text(), "Letter");
  EXPECT_EQ(changes, 1);
}

// OnCloseUp follows every closing of the dropped-down list: by the
// program, by Escape, and with a chosen item (whose OnChange comes too).
TEST_F(ChoiceControls, ComboBoxReportsEveryCloseUp) {
  auto* combo = new TComboBox(form.get());
  combo->SetParent(form.get());
  combo->SetStyle(csDropDownList);
  for (const char* item : {"one", "two", "three"}) combo->Items()->Add(item);
  std::vector<std::string> events;
  combo->OnChange = [&](TObject*) { events.push_back("change"); };
  combo->OnCloseUp = [&](TObject* Sender) {
    EXPECT_EQ(Sender, combo);
    events.push_back("closeup");
  };
  show();
  auto* widget = static_cast<QComboBox*>(widgetOf(combo));
  QAbstractItemView* list = widget->view();
  // The assertion inside leaves only this lambda when it fails, not the whole test.
  const auto open = [&] {
    widget->showPopup();
    processEventsUntil([&] { return list->isVisible(); });
    ASSERT_TRUE(combo->DroppedDown());
  };
  open();
  widget->hidePopup();
  processEventsUntil([&] { return !events.empty(); });
  EXPECT_EQ(events, (std::vector<std::string>{"closeup"}));
  EXPECT_FALSE(combo->DroppedDown());

  events.clear();
  open();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // The key goes to the list view, not the combo box, because the open popup is what handles it.
  // sendEvent delivers at once and does not take ownership, so an event on the stack will do.
  QApplication::sendEvent(list, &escape);
  processEventsUntil([&] { return !events.empty(); });
  EXPECT_EQ(events, (std::vector<std::string>{"closeup"}));

  events.clear();
  open();
  // This only moves the highlight to "three"; the Return key below makes the choice and closes the
  // list.
  list->setCurrentIndex(widget->model()->index(2, 0));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(list, &enter);
  // Waits for both events, then counts each kind, so their order is left open while a doubled
  // event fails.
  processEventsUntil([&] { return events.size() >= 2; });
  EXPECT_EQ(combo->ItemIndex(), 2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(std::count(events.begin(), events.end(), "closeup"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "change"), 1);
}

TEST_F(ChoiceControls, EditTextFromTheProgramAndFromTyping) {
  auto* edit = new TEdit(form.get());
  edit->SetParent(form.get());
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  edit->SetText("before the window");
  show();
  auto* line = static_cast<QLineEdit*>(widgetOf(edit));
  EXPECT_EQ(line->text().toStdString(), "before the window");
  edit->SetText("from the program");
  EXPECT_EQ(line->text().toStdString(), "from the program");
  EXPECT_EQ(changes, 0);
  // Inserting over a full selection replaces the text through the widget, as typing does, so this
  // change raises OnChange where SetText did not.
  line->selectAll();
  line->insert("typed");
  EXPECT_EQ(edit->Text(), "typed");
  EXPECT_EQ(changes, 1);
  // A length limit holds what the user types, set before or after the
  // window exists; 0 lifts it.
  edit->SetMaxLength(7);
  // With the limit of 7, "typed again" is cut after "typed a", the space counting as one
  // character.
  line->selectAll();
  line->insert("typed again");
  EXPECT_EQ(edit->Text(), "typed a");
  auto* late = new TEdit(form.get());
  late->SetMaxLength(3);
  late->SetParent(form.get());
  show();
  auto* lateLine = static_cast<QLineEdit*>(widgetOf(late));
  lateLine->insert("abcdef");
  EXPECT_EQ(late->Text(), "abc");
  late->SetMaxLength(0);
  // The cursor still stands after "abc", so with the limit lifted the new text is appended whole.
  lateLine->insert("def");
  EXPECT_EQ(late->Text(), "abcdef");
}

// The frame set before and after the window exists, and selecting the
// whole text so that typing replaces it.
TEST_F(ChoiceControls, EditFrameAndSelectAll) {
  auto* edit = new TEdit(form.get());
  edit->SetParent(form.get());
  edit->SetBorderStyle(bsNone);
  edit->SetText("whole text");
  show();
  auto* line = static_cast<QLineEdit*>(widgetOf(edit));
  EXPECT_FALSE(line->hasFrame());
  edit->SetBorderStyle(bsSingle);
  EXPECT_TRUE(line->hasFrame());
  EXPECT_EQ(edit->SelLength(), 0);
  edit->SelectAll();
  // "whole text" is ten characters long, the space included.
  EXPECT_EQ(edit->SelLength(), 10);
  line->insert("new");
  EXPECT_EQ(edit->Text(), "new");
}

TEST_F(ChoiceControls, CheckBoxAndRadioGroupClickOnEveryChange) {
  auto* box = new TCheckBox(form.get());
  box->SetParent(form.get());
  auto* group = new TRadioGroup(form.get());
  group->SetParent(form.get());
  group->SetBounds(10, 40, 185, 65);
  group->Items()->Add("first");
  group->Items()->Add("second");
  int boxClicks = 0, groupClicks = 0;
  box->OnClick = [&](TObject*) { ++boxClicks; };
  group->OnClick = [&](TObject*) { ++groupClicks; };

  // Unlike OnChange of the edit and the combo box, OnClick also follows changes by the program,
  // but only real ones. The box counts 1 for two equal calls. The group counts 2: choosing 0, then
  // falling back to -1 for the index 5 outside its two items; the repeated 0 adds nothing.
  box->SetChecked(true);
  box->SetChecked(true);
  group->SetItemIndex(0);
  group->SetItemIndex(0);
  group->SetItemIndex(5);
  EXPECT_EQ(group->ItemIndex(), -1);
  EXPECT_EQ(boxClicks, 1);
  EXPECT_EQ(groupClicks, 2);

  show();
  auto* check = static_cast<QCheckBox*>(widgetOf(box));
  EXPECT_TRUE(check->isChecked());
  check->click();
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(boxClicks, 2);

  const QList<QRadioButton*> buttons =
      widgetOf(group)->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(buttons.size(), 2);
  // The index of -1 set before the window existed must leave both buttons unchecked.
  EXPECT_FALSE(buttons[0]->isChecked() || buttons[1]->isChecked());
  buttons[1]->click();
  EXPECT_EQ(group->ItemIndex(), 1);
  EXPECT_EQ(groupClicks, 3);
  // A second click on the chosen button keeps it chosen, with no click.
  buttons[1]->click();
  EXPECT_TRUE(buttons[1]->isChecked());
  EXPECT_EQ(groupClicks, 3);
  group->SetItemIndex(0);
  EXPECT_TRUE(buttons[0]->isChecked());
  EXPECT_FALSE(buttons[1]->isChecked());

  group->Items()->Delete(1);
  group->Items()->Add("third");
  group->Items()->Add("fourth");
  // The buttons are looked up afresh because changing the items may replace them. Three items must
  // give exactly three direct children, so a leftover button would fail the count.
  EXPECT_EQ(widgetOf(group)->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly).size(), 3);
}

using PageControls = FormFixture;

TEST_F(PageControls, SheetsTabsAndTheActivePage) {
  auto* pages = new TPageControl(form.get());
  pages->SetParent(form.get());
  pages->SetBounds(8, 8, 300, 200);
  std::vector<TTabSheet*> sheets;
  for (const char* caption : {"one", "two", "three"}) {
    auto* sheet = new TTabSheet(form.get());
    sheet->SetCaption(caption);
    // Joining the page control sets the page order, and the first sheet to join becomes the active
    // page.
    sheet->SetPageControl(pages);
    sheets.push_back(sheet);
  }
  EXPECT_EQ(pages->PageCount(), 3);
  EXPECT_EQ(pages->ActivePage(), sheets[0]);
  EXPECT_EQ(sheets[2]->PageIndex(), 2);
  show();
  QTabBar* bar = widgetOf(pages)->findChild<QTabBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->count(), 3);
  EXPECT_EQ(bar->tabText(1).toStdString(), "two");

  // A page whose tab is hidden can still be made current by the program.
  sheets[0]->SetTabVisible(false);
  sheets[2]->SetTabVisible(false);
  pages->SetActivePage(sheets[2]);
  EXPECT_EQ(pages->ActivePageIndex(), 2);
  EXPECT_TRUE(sheets[2]->Visible());
  EXPECT_FALSE(sheets[0]->Visible() || sheets[1]->Visible());
  EXPECT_FALSE(bar->isTabVisible(0));
  EXPECT_TRUE(bar->isTabVisible(1));

  // Choosing a tab as the user does.
  sheets[0]->SetTabVisible(true);
  pages->SetActivePage(sheets[0]);
  EXPECT_EQ(bar->currentIndex(), 0);
  // The tab bar reports a change only when its index differs, which is why page 0 was made current
  // first.
  bar->setCurrentIndex(1);
  EXPECT_EQ(pages->ActivePage(), sheets[1]);
  EXPECT_TRUE(sheets[1]->Visible());
  EXPECT_FALSE(sheets[0]->Visible());

  // A sheet that goes leaves the list; the active one hands over to the first.
  delete sheets[1];
  EXPECT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(pages->ActivePage(), sheets[0]);
  EXPECT_EQ(bar->count(), 2);
  // The later sheet moves up from index 2 to 1. sheets[1] now dangles and must not be used again.
  EXPECT_EQ(sheets[2]->PageIndex(), 1);
  // The page control going first leaves its sheets without one.
  delete pages;
  // The sheets must outlive the page control, since they are still read here; without one, a
  // sheet's index is -1.
  EXPECT_EQ(sheets[0]->PageControl(), nullptr);
  EXPECT_EQ(sheets[2]->PageIndex(), -1);
}

}  // namespace
}  // namespace varnexa::testing
