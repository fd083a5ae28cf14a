// The one-line edit, the drop-down list, the check box and the radio group
// over the toolkit's widgets.

#include "platform/widgets/choice_controls.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>

#include <algorithm>
#include <vector>

#include "platform/widgets/control_window_p.h"

namespace varnexa {
namespace {

QString qText(const std::string& Value) { return QString::fromStdString(Value); }

QWidget* parentWidget(detail::ControlWindow* ParentWindow) {
  return ParentWindow ? ParentWindow->widget() : nullptr;
}

// The toolkit widget reports the user's clicks itself: the mouse messages
// of the window must not make a second Click.
void forgetMousePress(TMessage& Message, bool& MousePressed) {
  if (Message.Msg == WM_LBUTTONDOWN) MousePressed = false;
}

// Runs Handle for the control of Widget, handing what it raises to the
// application (nothing may unwind into the toolkit's event loop).
template <class Control, class F>
void forControl(detail::ControlWindow* Widget, F&& Handle) {
  auto* control = static_cast<Control*>(Widget->control());
  if (!control) return;
  try {
    Handle(control);
  } catch (...) {
    detail::reportEventException(control);
  }
}

}  // namespace

// ---- TEdit -------------------------------------------------------------------

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
  SetColor(clWindow);
}

void TEdit::WndProc(TMessage& Message) {
  TWinControl::WndProc(Message);
  forgetMousePress(Message, fMousePressed);
}

detail::ControlWindow* TEdit::CreatePlatformWindow(detail::ControlWindow* ParentWindow) {
  auto* edit = new detail::ControlWidget<QLineEdit>(parentWidget(ParentWindow), this);
  edit->ownsPainting = false;
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
    forControl<TEdit>(edit, [&](TEdit* control) { control->userEdited(text.toStdString()); });
  });
  return edit;
}

void TEdit::CreateWnd() {
  static_cast<QLineEdit*>(platformWindow()->widget())->setText(qText(Text()));
  TWinControl::CreateWnd();
}

void TEdit::TextChanged() {
  if (HandleAllocated()) {
    auto* edit = static_cast<QLineEdit*>(platformWindow()->widget());
    if (edit->text().toStdString() != Text()) edit->setText(qText(Text()));
  }
}

void TEdit::userEdited(const std::string& Value) {
  SetText(Value);
  if (OnChange) OnChange(this);
}

// ---- TComboBox ---------------------------------------------------------------

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner), fItems(std::make_unique<TStringList>()) {
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
  SetColor(clWindow);
  fItems->OnChange = [this](TObject*) { itemsChanged(); };
}

TComboBox::~TComboBox() { fItems->OnChange = nullptr; }

void TComboBox::WndProc(TMessage& Message) {
  TWinControl::WndProc(Message);
  forgetMousePress(Message, fMousePressed);
}

void TComboBox::SetStyle(TComboBoxStyle Value) {
  fStyle = Value;
  if (fStyle == csDropDownList) SetText(fItemIndex >= 0 ? fItems->Strings(fItemIndex) : std::string());
  syncWidget();
}

void TComboBox::SetItemIndex(int32_t Value) {
  if (Value < 0 || Value >= fItems->Count()) Value = -1;
  fItemIndex = Value;
  if (fItemIndex >= 0) SetText(fItems->Strings(fItemIndex));
  else if (fStyle == csDropDownList) SetText(std::string());
  syncWidget();
}

void TComboBox::itemsChanged() {
  if (fItemIndex >= fItems->Count()) fItemIndex = -1;
  if (fItemIndex >= 0) SetText(fItems->Strings(fItemIndex));
  else if (fStyle == csDropDownList) SetText(std::string());
  syncWidget();
}

void TComboBox::syncWidget() {
  if (!HandleAllocated()) return;
  auto* combo = static_cast<QComboBox*>(platformWindow()->widget());
  fSyncing = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{fSyncing};
  combo->setEditable(fStyle != csDropDownList);
  QStringList items;
  for (int32_t i = 0; i < fItems->Count(); ++i) items << qText(fItems->Strings(i));
  bool same = combo->count() == items.size();
  for (int i = 0; same && i < items.size(); ++i) same = combo->itemText(i) == items[i];
  if (!same) {
    combo->clear();
    combo->addItems(items);
  }
  combo->setCurrentIndex(fItemIndex);
  if (combo->isEditable() && combo->currentText().toStdString() != Text()) combo->setEditText(qText(Text()));
}

detail::ControlWindow* TComboBox::CreatePlatformWindow(detail::ControlWindow* ParentWindow) {
  auto* combo = new detail::ControlWidget<QComboBox>(parentWidget(ParentWindow), this);
  combo->ownsPainting = false;
  QObject::connect(combo, &QComboBox::activated, combo, [combo](int index) {
    forControl<TComboBox>(combo, [&](TComboBox* control) { control->userChose(index); });
  });
  QObject::connect(combo, &QComboBox::editTextChanged, combo, [combo](const QString& text) {
    forControl<TComboBox>(combo, [&](TComboBox* control) { control->userTyped(text.toStdString()); });
  });
  return combo;
}

void TComboBox::CreateWnd() {
  syncWidget();
  TWinControl::CreateWnd();
}

void TComboBox::TextChanged() {
  // Text set by the program in a list the user may type in.
  if (HandleAllocated() && !fSyncing) {
    auto* combo = static_cast<QComboBox*>(platformWindow()->widget());
    if (combo->isEditable() && combo->currentText().toStdString() != Text()) {
      fSyncing = true;
      combo->setEditText(qText(Text()));
      fSyncing = false;
    }
  }
}

void TComboBox::userChose(int32_t Index) {
  if (fSyncing) return;
  fItemIndex = Index >= 0 && Index < fItems->Count() ? Index : -1;
  SetText(fItemIndex >= 0 ? fItems->Strings(fItemIndex) : std::string());
  if (OnChange) OnChange(this);
}

void TComboBox::userTyped(const std::string& Value) {
  if (fSyncing || fStyle == csDropDownList) return;
  fSyncing = true;
  SetText(Value);
  fSyncing = false;
  fItemIndex = fItems->IndexOf(Value);
  if (OnChange) OnChange(this);
}

// ---- TCheckBox ---------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 97, 17);
  SetTabStop(true);
}

void TCheckBox::WndProc(TMessage& Message) {
  TWinControl::WndProc(Message);
  forgetMousePress(Message, fMousePressed);
}

void TCheckBox::SetChecked(bool Value) {
  if (Value == fChecked) return;
  fChecked = Value;
  if (HandleAllocated()) {
    fSyncing = true;
    static_cast<QCheckBox*>(platformWindow()->widget())->setChecked(fChecked);
    fSyncing = false;
  }
  Click();
}

detail::ControlWindow* TCheckBox::CreatePlatformWindow(detail::ControlWindow* ParentWindow) {
  auto* box = new detail::ControlWidget<QCheckBox>(parentWidget(ParentWindow), this);
  box->ownsPainting = false;
  QObject::connect(box, &QCheckBox::toggled, box, [box](bool checked) {
    forControl<TCheckBox>(box, [&](TCheckBox* control) {
      if (!control->fSyncing) control->SetChecked(checked);
    });
  });
  return box;
}

void TCheckBox::CreateWnd() {
  auto* box = static_cast<QCheckBox*>(platformWindow()->widget());
  box->setText(qText(Caption()));
  fSyncing = true;
  box->setChecked(fChecked);
  fSyncing = false;
  TWinControl::CreateWnd();
}

void TCheckBox::TextChanged() {
  if (HandleAllocated()) static_cast<QCheckBox*>(platformWindow()->widget())->setText(qText(Caption()));
}

// ---- TRadioGroup -------------------------------------------------------------

TRadioGroup::TRadioGroup(TComponent* AOwner)
    : TWinControl(AOwner), fItems(std::make_unique<TStringList>()) {
  SetBounds(0, 0, 185, 105);
  SetTabStop(true);
  fItems->OnChange = [this](TObject*) { itemsChanged(); };
}

TRadioGroup::~TRadioGroup() { fItems->OnChange = nullptr; }

void TRadioGroup::WndProc(TMessage& Message) {
  TWinControl::WndProc(Message);
  forgetMousePress(Message, fMousePressed);
}

void TRadioGroup::SetItemIndex(int32_t Value) {
  if (Value < 0 || Value >= fItems->Count()) Value = -1;
  if (Value == fItemIndex) return;
  fItemIndex = Value;
  syncButtons();
  Click();
}

void TRadioGroup::itemsChanged() {
  if (fItemIndex >= fItems->Count()) fItemIndex = -1;
  rebuildButtons();
}

detail::ControlWindow* TRadioGroup::CreatePlatformWindow(detail::ControlWindow* ParentWindow) {
  auto* group = new detail::ControlWidget<QGroupBox>(parentWidget(ParentWindow), this);
  group->ownsPainting = false;
  return group;
}

void TRadioGroup::CreateWnd() {
  static_cast<QGroupBox*>(platformWindow()->widget())->setTitle(qText(Caption()));
  rebuildButtons();
  TWinControl::CreateWnd();
}

void TRadioGroup::TextChanged() {
  if (HandleAllocated()) static_cast<QGroupBox*>(platformWindow()->widget())->setTitle(qText(Caption()));
}

void TRadioGroup::BoundsChanged() {
  TWinControl::BoundsChanged();
  rebuildButtons();
}

// One button per item, spread evenly over the area below the caption.
void TRadioGroup::rebuildButtons() {
  if (!HandleAllocated()) return;
  auto* group = static_cast<QGroupBox*>(platformWindow()->widget());
  std::vector<QRadioButton*> buttons;
  for (QObject* child : group->children())
    if (auto* b = qobject_cast<QRadioButton*>(child)) buttons.push_back(b);
  const int32_t count = fItems->Count();
  while (int32_t(buttons.size()) > count) {
    delete buttons.back();
    buttons.pop_back();
  }
  detail::ControlWindow* window = platformWindow();
  while (int32_t(buttons.size()) < count) {
    auto* b = new QRadioButton(group);
    // Buttons are exclusive through the item index, not a toolkit group, so
    // that ItemIndex -1 can clear them all.
    b->setAutoExclusive(false);
    const int index = int(buttons.size());
    QObject::connect(b, &QRadioButton::clicked, b, [window, index](bool) {
      forControl<TRadioGroup>(window, [&](TRadioGroup* control) {
        if (!control->fSyncing) {
          if (control->fItemIndex == index) control->syncButtons();
          else control->SetItemIndex(index);
        }
      });
    });
    buttons.push_back(b);
  }
  const int top = group->fontMetrics().height() + 2;
  const int available = Height() - top - 4;
  const int step = count > 0 ? available / count : 0;
  for (int32_t i = 0; i < count; ++i) {
    QRadioButton* b = buttons[size_t(i)];
    b->setText(qText(fItems->Strings(i)));
    const int h = std::min(step, b->sizeHint().height());
    b->setGeometry(8, top + i * step + (step - h) / 2, std::max(0, Width() - 16), h);
    b->show();
  }
  syncButtons();
}

void TRadioGroup::syncButtons() {
  if (!HandleAllocated()) return;
  fSyncing = true;
  int32_t i = 0;
  for (QObject* child : platformWindow()->widget()->children())
    if (auto* b = qobject_cast<QRadioButton*>(child)) b->setChecked(i++ == fItemIndex);
  fSyncing = false;
}

}  // namespace varnexa
