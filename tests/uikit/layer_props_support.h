#pragma once
// What the tests of the layer property panel and the brush dialog share: a
// viewer with an image, a user who types, clicks and chooses on the
// platform's controls through their toolkit widgets, and grabs of what a
// control shows.

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "tests/support/files.h"
#include "foundation/vxsettings.h"
#include "platform/gui/window.h"
#include "platform/widgets/choice_controls.h"
#include "platform/widgets/dialog_controls.h"
#include "platform/widgets/forms.h"
#include "platform/widgets/range_controls.h"
#include "platform/widgets/rich_edit.h"
#include "platform/widgets/std_controls.h"
#include "tests/support/event_loop.h"
#include "viewer/varnexa_view.h"

namespace varnexa::testing {

inline QWidget* qWidgetOf(TWinControl* Control) {
  Control->HandleNeeded();
  return static_cast<QWidget*>(detail::controlWidget(Control));
}

// Types Text at the end of what the widget holds (after Replace selects it
// all), key by key, as the keyboard sends it.
inline void typeKeys(QWidget* Widget, const std::string& Text, bool Replace = true) {
  if (Replace) {
    if (auto* line = qobject_cast<QLineEdit*>(Widget)) line->selectAll();
    if (auto* box = qobject_cast<QTextEdit*>(Widget)) box->selectAll();
  }
  for (char c : Text) {
    const QString s(QChar::fromLatin1(c));
    const int key = c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : c >= '0' && c <= '9' ? Qt::Key_0 + (c - '0') : int(c);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, s);
    QCoreApplication::sendEvent(Widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, s);
    QCoreApplication::sendEvent(Widget, &release);
  }
}
inline void userTypes(TEdit* Edit, const std::string& Text) { typeKeys(qWidgetOf(Edit), Text); }
inline void userTypes(TRichEdit* Memo, const std::string& Text) { typeKeys(qWidgetOf(Memo), Text); }
inline void pressKey(TWinControl* Control, int Key) {
  QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
  QCoreApplication::sendEvent(qWidgetOf(Control), &press);
  QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier);
  QCoreApplication::sendEvent(qWidgetOf(Control), &release);
}

// A click on a check box or push button.
inline void click(TWinControl* Control) { static_cast<QAbstractButton*>(qWidgetOf(Control))->click(); }
// The user sets the box to Checked (a click when it differs).
inline void setChecked(TCheckBox* Box, bool Checked) {
  if (Box->Checked() != Checked) click(Box);
}
// The user picks item Index of the list.
inline void choose(TComboBox* List, int Index) {
  auto* combo = static_cast<QComboBox*>(qWidgetOf(List));
  combo->setCurrentIndex(Index);
  Q_EMIT combo->activated(Index);
}
// The user drags the slider to Value.
inline void slide(TTrackBar* Track, int Value) { static_cast<QSlider*>(qWidgetOf(Track))->setValue(Value); }
// A click on the up-down's upper (Up) or lower arrow.
inline void stepUpDown(TUpDown* UpDown, bool Up) {
  const int32_t y = Up ? 2 : UpDown->Height() - 2;
  UpDown->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(uint32_t(4), uint32_t(y)));
  UpDown->Perform(WM_LBUTTONUP, 0, MAKELPARAM(uint32_t(4), uint32_t(y)));
}

// Saves what Control shows to dlg-grabs/Name.png under the temporary folder.
inline void grabTo(TWinControl* Control, const std::string& Name) {
  processPending();
  qWidgetOf(Control)->grab().save(QString::fromStdString(testing::grabFolder("dlg-grabs") + "/" + Name + ".png"));
}

// A viewer with a 240 x 180 white image on a shown form.
struct ViewerOnForm {
  ViewerOnForm() : form(std::make_unique<TForm>(nullptr)) {
    form->SetBounds(0, 0, 300, 240);
    view = new TVarnexaView(form.get());
    view->SetParent(form.get());
    view->SetBounds(0, 0, 300, 240);
    EXPECT_TRUE(view->VXBitmap()->Allocate(240, 180, vx24RGB));
    view->VXBitmap()->Fill(double(clWhite));
    view->Update();
    form->Show();
  }
  // A layer of Kind at (20, 30) of 80 x 60; it becomes current and selected.
  int32_t add(TVXLayerKind Kind) {
    return view->LayersAddEx(Kind, 20, 30, 80, 60, nullptr, false, false, true, true);
  }
  std::unique_ptr<TForm> form;
  TVarnexaView* view = nullptr;
};

// While View's dialog of Type comes up (a Dialog): Act runs on it once it
// shows, then it closes with Answer. Shown counts the dialogs that came up.
template <class Dialog>
void answerViewerDialog(TVarnexaView* View, TVXDlgType Type, std::function<void(Dialog&)> Act, TModalResult Answer,
                        int& Shown) {
  View->OnShowDialog = [Type, Act, Answer, &Shown](TObject*, TVXDlgType Came, TForm* Form) {
    EXPECT_EQ(Came, Type);
    auto* dialog = dynamic_cast<Dialog*>(Form);
    ASSERT_NE(dialog, nullptr);
    ++Shown;
    TNotifyEvent own = dialog->OnShow;
    dialog->OnShow = [dialog, own, Act, Answer](TObject* Sender) {
      own(Sender);
      QTimer::singleShot(0, [dialog, Act, Answer] {
        Act(*dialog);
        dialog->SetModalResult(Answer);
      });
    };
  };
}

// The interface in English for the scope.
struct EnglishWords {
  EnglishWords() : saved(VXGetGlobalSettings()->MsgLanguage()) { VXGetGlobalSettings()->SetMsgLanguage(msEnglish); }
  ~EnglishWords() { VXGetGlobalSettings()->SetMsgLanguage(saved); }
  TMsgLanguage saved;
};

}  // namespace varnexa::testing
