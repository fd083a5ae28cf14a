// Forms: modal running, closing, placement on first showing, monitors and
// the screen's view of the forms.

#include <gtest/gtest.h>

#include <QtGui/QKeyEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <functional>

#include "platform/gui/graphics.h"
#include "platform/gui/screen.h"
#include "platform/gui/window.h"
#include "platform/rtl/exceptions.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/std_controls.h"
#include "tests/support/modal_dialogs.h"
#include "tests/widgets/widget_test_support.h"

namespace varnexa {
namespace {

using testing::answerModalDialog;
using testing::processEventsUntil;
using testing::widgetOf;

// Takes forms through showing, closing and destruction, and compares their properties with the Qt
// widgets and with the lists kept by the screen and the application. DialogForm supplies the modal
// cases with a default OK button and a Cancel button. Their answer is set up before ShowModal,
// because that call returns only once the dialog has been closed. Effects that arrive through the
// event loop, such as activation, the freeing after caFree or a new resolution, are waited for
// with processEventsUntil.
struct DialogForm {
  TForm form{nullptr};
  TButton* ok = nullptr;
  TButton* cancel = nullptr;
  DialogForm() {
    form.SetBounds(0, 0, 300, 120);
    // The form is the button's owner, so nothing here deletes it; SetParent is the separate step
    // that places it inside the form's window.
    ok = new TButton(&form);
    ok->SetParent(&form);
    ok->SetCaption("OK");
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    ok->SetBounds(10, 80, 75, 25);
    cancel = new TButton(&form);
    cancel->SetParent(&form);
    cancel->SetCaption("Cancel");
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    cancel->SetBounds(100, 80, 75, 25);
  }
};

// Searches the dialog's descendants at any depth for an exact caption. The callers click the
// result at once, so the text has to be one of the captions set in DialogForm.
QPushButton* buttonNamed(QWidget& dialog, const QString& text) {
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// Each row closes the dialog in one way and names the result ShowModal must return. Closing
// without a result, through the window or by Close, counts as mrCancel, while a result set by code
// such as mrRetry comes back unchanged. Whichever way it ended, OnShow and OnClose have each run
// once.
TEST(Forms, ShowModalEndsWithTheResultOfTheWayItClosed) {
  Application()->Initialize();
  struct Case {
    const char* name;
    std::function<void(QWidget&, DialogForm&)> answer;
    TModalResult expected;
  };
  const Case cases[] = {
      {"OK button clicked", [](QWidget& w, DialogForm&) { buttonNamed(w, "OK")->click(); }, mrOk},
      {"Cancel button clicked", [](QWidget& w, DialogForm&) { buttonNamed(w, "Cancel")->click(); }, mrCancel},
      {"Escape", [](QWidget& w, DialogForm&) {
         // The key goes to the dialog's window and not to a button, so the dialog itself has to
         // turn Escape into the Cancel button's result, and Enter below into that of the default
         // button.
         QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(&w, &key);
       }, mrCancel},
      {"Enter", [](QWidget& w, DialogForm&) {
         QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
         QApplication::sendEvent(&w, &key);
       }, mrOk},
      {"window closed", [](QWidget& w, DialogForm&) { w.close(); }, mrCancel},
      {"ModalResult set by code", [](QWidget&, DialogForm& d) { d.form.SetModalResult(mrRetry); }, mrRetry},
      {"Close by code", [](QWidget&, DialogForm& d) { d.form.Close(); }, mrCancel},
  };
  for (const Case& c : cases) {
    DialogForm dialog;
    int shows = 0, closes = 0;
    dialog.form.OnShow = [&](TObject*) { ++shows; };
    dialog.form.OnClose = [&](TObject*, TCloseAction&) { ++closes; };
    bool seen = false;
    // The flag proves that the answer really ran; without it, a ShowModal that returned at once
    // with the expected value would pass.
    answerModalDialog<QWidget>([&](QWidget& w) { c.answer(w, dialog); }, seen);
    EXPECT_EQ(dialog.form.ShowModal(), c.expected) << c.name;
    EXPECT_TRUE(seen) << c.name;
    EXPECT_EQ(shows, 1) << c.name;
    EXPECT_EQ(closes, 1) << c.name;
    EXPECT_FALSE(dialog.form.Visible()) << c.name;
    EXPECT_FALSE(dialog.form.Modal()) << c.name;
  }
}

TEST(Forms, CloseQueryKeepsAModalFormOpen) {
  Application()->Initialize();
  DialogForm dialog;
  int queries = 0;
  // The first query is refused (1 > 1 is false) and the second allowed (2 > 1), so a final count
  // of 2 means each attempt asked exactly once.
  dialog.form.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++queries > 1; };
  bool seen = false;
  answerModalDialog<QWidget>(
      [&](QWidget& w) {
        buttonNamed(w, "OK")->click();
        // Refused: still shown and modal; the second try succeeds.
        QTimer::singleShot(50, &w, [&] {
          EXPECT_TRUE(dialog.form.Visible());
          // The refusal has taken back the mrOk of the first click; a result left standing here
          // would mix with the one the second click brings.
          EXPECT_EQ(dialog.form.ModalResult(), mrNone);
          buttonNamed(w, "Cancel")->click();
        });
      },
      seen);
  EXPECT_EQ(dialog.form.ShowModal(), mrCancel);
  EXPECT_EQ(queries, 2);
  // A visible form cannot become modal.
  dialog.form.Show();
  EXPECT_THROW(dialog.form.ShowModal(), EInvalidOperation);
  dialog.form.Hide();
}

// Covers what the action chosen in OnClose leaves behind. The destructor of Watched sets a flag
// that lives in the test, so destruction can be observed without touching a freed form.
TEST(Forms, CloseActions) {
  Application()->Initialize();
  struct Watched : TForm {
    Watched(TComponent* Owner, bool* Destroyed) : TForm(Owner), destroyed(Destroyed) {}
    ~Watched() override { *destroyed = true; }
    bool* destroyed;
  };
  struct Case {
    TCloseAction action;
    bool visibleAfter, freed;
  };
  const Case cases[] = {{caHide, false, false}, {caNone, true, false}, {caFree, false, true}};
  for (const Case& c : cases) {
    bool destroyed = false;
    auto* form = new Watched(nullptr, &destroyed);
    form->OnClose = [&c](TObject*, TCloseAction& action) { action = c.action; };
    form->Show();
    form->Close();
    // After caHide and caNone the form still belongs to the test, which deletes it. After caFree
    // it destroys itself, and a delete here would free it twice.
    if (!c.freed) {
      EXPECT_EQ(form->Visible(), c.visibleAfter) << int(c.action);
      delete form;
      continue;
    }
    EXPECT_FALSE(destroyed) << "freed only after the current event";
    EXPECT_TRUE(processEventsUntil([&] { return destroyed; }));
  }
}

TEST(Forms, PositionPlacesTheFormOnFirstShow) {
  Application()->Initialize();
  TMonitorInfo monitor;
  ASSERT_TRUE(GetMonitorInfo(monitorAt(0), monitor));
  const TRect m = monitor.rcMonitor;

  TForm centred(nullptr);
  centred.SetBounds(5, 5, 200, 100);
  centred.SetPosition(poScreenCenter);
  centred.Show();
  EXPECT_EQ(centred.BoundsRect(),
            Bounds(m.Left + (m.Width() - 200) / 2, m.Top + (m.Height() - 100) / 2, 200, 100));
  TRect outer;
  ASSERT_TRUE(GetWindowRect(centred.Handle(), outer));
  EXPECT_EQ(outer, centred.BoundsRect());
  // Only the first showing places it.
  centred.Hide();
  centred.SetBounds(7, 9, 200, 100);
  centred.Show();
  EXPECT_EQ(centred.BoundsRect(), Bounds(7, 9, 200, 100));

  TForm owner(nullptr);
  owner.SetBounds(100, 100, 400, 300);
  auto* child = new TForm(&owner);
  child->SetBounds(0, 0, 100, 50);
  child->SetPosition(poOwnerFormCenter);
  child->Show();
  // Centred over the owner: 100 + (400 - 100) / 2 = 250 and 100 + (300 - 50) / 2 = 225. The owner
  // has not been shown, so its bounds alone are enough.
  EXPECT_EQ(child->BoundsRect(), Bounds(250, 225, 100, 50));

  TForm designed(nullptr);
  designed.SetCaption("Before");
  designed.SetBounds(12, 34, 100, 50);
  designed.SetPosition(poDesigned);
  designed.Show();
  EXPECT_EQ(designed.BoundsRect(), Bounds(12, 34, 100, 50));
  EXPECT_EQ(designed.Monitor()->Handle(), monitorAt(0));
  EXPECT_EQ(widgetOf(&designed)->windowTitle(), "Before");
  designed.SetCaption("After");
  EXPECT_EQ(widgetOf(&designed)->windowTitle(), "After");
}

TEST(Forms, ScreenListsFormsAndMonitors) {
  Application()->Initialize();
  // Other forms may already exist, so the test counts from here. A new form goes to the end of the
  // list, which makes its index the old count.
  const int32_t before = Screen()->FormCount();
  {
    TForm form(nullptr);
    ASSERT_EQ(Screen()->FormCount(), before + 1);
    EXPECT_EQ(Screen()->Forms(before), &form);
    EXPECT_EQ(Screen()->Forms(before + 1), nullptr);
    form.Show();
    processEventsUntil([&] { return form.Active(); }, 1000);
    // Whether a form becomes active is up to the window system, so ActiveForm is compared only if
    // activation came within the wait.
    if (form.Active()) {
      EXPECT_EQ(Screen()->ActiveForm(), &form);
    }
  }
  EXPECT_EQ(Screen()->FormCount(), before);

  ASSERT_GE(Screen()->MonitorCount(), 1);
  TMonitor* primary = Screen()->Monitors(0);
  ASSERT_NE(primary, nullptr);
  EXPECT_TRUE(primary->Primary());
  EXPECT_EQ(primary->MonitorNum(), 0);
  EXPECT_FALSE(primary->BoundsRect().IsEmpty());
  EXPECT_EQ(Screen()->Monitors(Screen()->MonitorCount()), nullptr);
  // A point far outside every monitor: the nearest one, or none.
  EXPECT_NE(Screen()->MonitorFromPoint(TPoint{-100000, -100000}), nullptr);
  EXPECT_EQ(MonitorFromPoint(TPoint{-100000, -100000}, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_GT(Screen()->IconFont()->Size(), 0);
}

TEST(Forms, CreateFormMakesTheMainFormAndRunsOnCreate) {
  Application()->Initialize();
  struct Created : TForm {
    explicit Created(TComponent* Owner) : TForm(Owner) {
      // The handler is set inside the constructor, so it can only run if CreateForm fires OnCreate
      // after construction.
      OnCreate = [this](TObject*) { created = true; };
    }
    bool created = false;
  };
  Created* form = nullptr;
  // The place of main form is emptied first so that the created form can take it. Deleting that
  // form must empty it again, or the application would keep a dangling pointer.
  Application()->SetMainForm(nullptr);
  Application()->CreateForm(form);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->created);
  EXPECT_EQ(Application()->MainForm(), form);
  delete form;
  EXPECT_EQ(Application()->MainForm(), nullptr);
}

// Run with the offscreen platform configured with two monitors (see
// offscreen_screens.json): the second at 144 pixels per inch.
TEST(FormsTwoMonitors, FormsKnowTheirMonitorAndResolution) {
  Application()->Initialize();
  if (monitorCount() < 2) GTEST_SKIP() << "needs the two-monitor configuration";
  TMonitorInfo second;
  ASSERT_TRUE(GetMonitorInfo(monitorAt(1), second));
  TForm form(nullptr);
  // The position alone puts the form on the second monitor: 100 pixels to the right of that
  // monitor's left edge.
  form.SetBounds(second.rcMonitor.Left + 100, 100, 300, 200);
  form.Show();
  processEventsUntil([&] { return form.CurrentPPI() == 144; });
  EXPECT_EQ(form.Monitor()->Handle(), monitorAt(1));
  EXPECT_EQ(form.CurrentPPI(), 144);
  EXPECT_EQ(monitorPixelsPerInch(monitorAt(1)), 144);
  EXPECT_EQ(monitorPixelsPerInch(monitorAt(0)), 96);
  auto* button = new TButton(&form);
  button->SetParent(&form);
  EXPECT_EQ(button->CurrentPPI(), 144);
  EXPECT_EQ(windowPixelsPerInch(button->Handle()), 144);
}

// Right to left: the form's window and the windows inside it lay out from
// the right, whether the mode comes before or after the windows are made;
// bounds stay as given.
TEST(Forms, RightToLeftReachesTheWindowsInside) {
  for (bool before : {true, false}) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 120);
    auto* button = new TButton(&form);
    button->SetParent(&form);
    button->SetBounds(10, 20, 80, 24);
    if (before) form.SetBiDiMode(bdRightToLeft);
    // The form is never shown, so asking for its widget is what makes the windows; the mode is set
    // just before or just after this line.
    QWidget* window = widgetOf(&form);
    if (!before) form.SetBiDiMode(bdRightToLeft);
    EXPECT_TRUE(form.UseRightToLeftAlignment());
    // The button's own property stays unchanged, while its Qt widget takes over the form's layout
    // direction.
    EXPECT_FALSE(button->UseRightToLeftAlignment()) << "the control keeps its own mode";
    EXPECT_EQ(window->layoutDirection(), Qt::RightToLeft) << before;
    EXPECT_EQ(widgetOf(button)->layoutDirection(), Qt::RightToLeft) << before;
    EXPECT_EQ(widgetOf(button)->geometry(), QRect(10, 20, 80, 24)) << before;
    // This mode does not align to the right, so the windows that already exist must turn back to
    // left to right.
    form.SetBiDiMode(bdRightToLeftReadingOnly);
    EXPECT_FALSE(form.UseRightToLeftAlignment());
    EXPECT_EQ(widgetOf(button)->layoutDirection(), Qt::LeftToRight) << before;
  }
}

}  // namespace
}  // namespace varnexa
