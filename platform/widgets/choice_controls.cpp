// The one-line edit, the drop-down list, the check box and the radio group
// over the toolkit's widgets.

#include "platform/widgets/choice_controls.h"

#include <QtCore/QEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionComboBox>
#include <QtWidgets/QStyledItemDelegate>
#include <QtGui/QImage>
#include <QtGui/QIcon>
#include <QtGui/QPainter>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/gui/canvas.h"
#include "platform/gui/colors.h"
#include "platform/widgets/control_window_p.h"

namespace varnexa {
namespace {

// Each control keeps its text, index or check mark in its own fields, and CreateWnd and the
// setters copy that state into a toolkit widget once there is a window. What the user does comes
// back through toolkit signals, which forControl hands to methods such as userEdited, userChose
// and SetChecked. Writing to a widget can raise signals too, so the combo box, check box and radio
// group set fSyncing around such writes, while the edit compares texts. The two Items lists report
// their changes to itemsChanged, which corrects the index before the widget is brought up to date.
QString qText(const std::string& Value) { return QString::fromStdString(Value); }

QWidget* parentWidget(detail::ControlWindow* ParentWindow) {
  return ParentWindow ? ParentWindow->widget() : nullptr;
}

// The toolkit widget reports the user's clicks itself: the mouse messages
// of the window must not make a second Click.
void forgetMousePress(TMessage& Message, bool& MousePressed) {
  // The controls call this after the base WndProc, so a press flag set there for this message is
  // cleared again.
  if (Message.Msg == WM_LBUTTONDOWN) MousePressed = false;
}

// Runs Handle for the control of Widget, handing what it raises to the
// application (nothing may unwind into the toolkit's event loop).
template <class Control, class F>
void forControl(detail::ControlWindow* Widget, F&& Handle) {
  // The cast is unchecked: Control must be the class whose CreatePlatformWindow made the widget. A
  // widget without a control is skipped.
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

void TEdit::SelectAll() {
  HandleNeeded();
  static_cast<QLineEdit*>(platformWindow()->widget())->selectAll();
}

int32_t TEdit::SelLength() {
  HandleNeeded();
  return int32_t(static_cast<QLineEdit*>(platformWindow()->widget())->selectedText().size());
}

void TEdit::CutToClipboard() {
  HandleNeeded();
  // With ReadOnly set, a cut becomes a plain copy; the text stays as it is, so there is nothing to
  // sync.
  if (fReadOnly) return CopyToClipboard();
  static_cast<QLineEdit*>(platformWindow()->widget())->cut();
  syncEdited();
}

void TEdit::CopyToClipboard() {
  HandleNeeded();
  static_cast<QLineEdit*>(platformWindow()->widget())->copy();
}

void TEdit::PasteFromClipboard() {
  HandleNeeded();
  if (fReadOnly) return;
  static_cast<QLineEdit*>(platformWindow()->widget())->paste();
  syncEdited();
}

void TEdit::ClearSelection() {
  HandleNeeded();
  if (fReadOnly) return;
  auto* edit = static_cast<QLineEdit*>(platformWindow()->widget());
  // Without a selection, del() would remove the character to the right of the cursor, so the call
  // has to stop here.
  if (!edit->hasSelectedText()) return;
  edit->del();
  syncEdited();
}

bool TEdit::CanUndo() {
  HandleNeeded();
  return !fReadOnly && static_cast<QLineEdit*>(platformWindow()->widget())->isUndoAvailable();
}

void TEdit::Undo() {
  HandleNeeded();
  if (fReadOnly) return;
  // Sent as a message so that this method and a WM_UNDO from elsewhere share the one handler in
  // WndProc.
  Perform(WM_UNDO, 0, 0);
}

void TEdit::SetReadOnly(bool Value) {
  fReadOnly = Value;
  if (HandleAllocated()) static_cast<QLineEdit*>(platformWindow()->widget())->setReadOnly(Value);
}

void TEdit::syncEdited() {
  const std::string now = static_cast<QLineEdit*>(platformWindow()->widget())->text().toStdString();
  // If the textEdited signal has already delivered the change, both texts match and OnChange is
  // not raised a second time.
  if (now != Text()) userEdited(now);
}

void TEdit::WndProc(TMessage& Message) {
  // The undo message: the text goes back to before the last change, which
  // counts as the user's edit.
  if (Message.Msg == WM_UNDO) {
    // The result stays 0 when there is no window or nothing to undo, and becomes 1 after an undo.
    Message.Result = 0;
    if (!HandleAllocated()) return;
    auto* edit = static_cast<QLineEdit*>(platformWindow()->widget());
    if (!edit->isUndoAvailable()) return;
    edit->undo();
    Message.Result = 1;
    const std::string now = edit->text().toStdString();
    if (now != Text()) userEdited(now);
    return;
  }
  TWinControl::WndProc(Message);
  forgetMousePress(Message, fMousePressed);
}

detail::ControlWindow* TEdit::CreatePlatformWindow(detail::ControlWindow* ParentWindow) {
  auto* edit = new detail::ControlWidget<QLineEdit>(parentWidget(ParentWindow), this);
  edit->ownsPainting = false;
  // textEdited is not raised by setText, so text the program writes into the box does not come
  // back as an edit by the user.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
    forControl<TEdit>(edit, [&](TEdit* control) { control->userEdited(text.toStdString()); });
  });
  return edit;
}

void TEdit::SetBorderStyle(TFormBorderStyle Value) {
  fBorderStyle = Value;
  if (HandleAllocated()) static_cast<QLineEdit*>(platformWindow()->widget())->setFrame(Value != bsNone);
}

namespace {

// The toolkit's own ceiling stands for "no limit".
int editToolkitMaxLength(int32_t Value) { return Value > 0 ? Value : 32767; }

}  // namespace

void TEdit::SetMaxLength(int32_t Value) {
  fMaxLength = Value;
  if (HandleAllocated())
    static_cast<QLineEdit*>(platformWindow()->widget())->setMaxLength(editToolkitMaxLength(Value));
}

// Brings what was set before the window existed into the new widget, then lets the base class
// finish. A property added with a setter like those above needs a line here as well, or a value
// set early would be lost.
void TEdit::CreateWnd() {
  auto* edit = static_cast<QLineEdit*>(platformWindow()->widget());
  edit->setMaxLength(editToolkitMaxLength(fMaxLength));
  edit->setText(qText(Text()));
  edit->setFrame(fBorderStyle != bsNone);
  edit->setReadOnly(fReadOnly);
  TWinControl::CreateWnd();
}

void TEdit::TextChanged() {
  if (HandleAllocated()) {
    auto* edit = static_cast<QLineEdit*>(platformWindow()->widget());
    // setText moves the cursor to the end and clears the undo history. When the change came from
    // the box itself the texts already agree, and skipping the write keeps both.
    if (edit->text().toStdString() != Text()) edit->setText(qText(Text()));
  }
}

// Stores the text before raising OnChange, so a handler that reads Text gets the new value.
void TEdit::userEdited(const std::string& Value) {
  SetText(Value);
  if (OnChange) OnChange(this);
}

// ---- TComboBox ---------------------------------------------------------------

bool TComboBox::DroppedDown() const {
  if (!HandleAllocated()) return false;
  const QAbstractItemView* list = static_cast<QComboBox*>(platformWindow()->widget())->view();
  return list != nullptr && list->isVisible();
}

namespace detail {

// The items of an owner-drawn list: each is drawn by the control's
// OnDrawItem into a bitmap that is then put on the list.
class ComboItemPainter : public QStyledItemDelegate {
public:
  ComboItemPainter(ControlWindow* Window, QObject* Parent) : QStyledItemDelegate(Parent), fWindow(Window) {}

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    const QRect r = Option.rect;
    if (r.width() < 1 || r.height() < 1) return;
    TOwnerDrawState state;
    if (Option.state & QStyle::State_Selected) state.Include(odSelected);
    if (!(Option.state & QStyle::State_Enabled)) state.Include(odDisabled);
    if (Option.state & QStyle::State_HasFocus) state.Include(odFocused);
    std::vector<uint32_t> pixels;
    forControl<TComboBox>(fWindow, [&](TComboBox* control) {
      // If OnDrawItem throws, forControl reports it and pixels stays empty. The size test below
      // then leaves the item undrawn.
      pixels = control->drawItemImage(Index.row(), r.width(), r.height(), state);
    });
    if (pixels.size() != size_t(r.width()) * size_t(r.height())) return;
    // This image only refers to the words in pixels, which outlive the drawImage call, so no copy
    // is needed here.
    const QImage image(reinterpret_cast<const uchar*>(pixels.data()), r.width(), r.height(),
                       qsizetype(r.width()) * 4, QImage::Format_RGB32);
    Painter->drawImage(r.topLeft(), image);
  }

  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QSize size = QStyledItemDelegate::sizeHint(Option, Index);
    // The width stays the toolkit's own estimate; the height is replaced by ItemHeight, which
    // keeps the rows equally high.
    if (auto* control = static_cast<TComboBox*>(fWindow->control())) size.setHeight(control->ItemHeight());
    return size;
  }

  // Item Index as the control's OnDrawItem makes it, Size pixels; a null
  // image when there is nothing to draw.
  static QImage itemImage(TComboBox* Control, int Index, QSize Size, TOwnerDrawState State) {
    std::vector<uint32_t> pixels = Control->drawItemImage(Index, Size.width(), Size.height(), State);
    if (pixels.size() != size_t(Size.width()) * size_t(Size.height())) return QImage();
    // The image refers to the local vector, which is gone after the return, so copy() must give it
    // pixels of its own.
    return QImage(reinterpret_cast<const uchar*>(pixels.data()), Size.width(), Size.height(),
                  qsizetype(Size.width()) * 4, QImage::Format_RGB32)
        .copy();
  }

private:
  ControlWindow* fWindow;
};

// Tells the control when the frame the toolkit shows the list in hides,
// however the list was closed (a choice, Escape, a click elsewhere).
class ComboCloseUpWatch : public QObject {
public:
  ComboCloseUpWatch(ControlWindow* Window, QObject* Parent) : QObject(Parent), fWindow(Window) {}

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // The event is only observed: the base filter's result is returned, so the frame still handles
    // its own hiding.
    if (Event->type() == QEvent::Hide)
      forControl<TComboBox>(fWindow, [](TComboBox* control) { control->listClosed(); });
    return QObject::eventFilter(Watched, Event);
  }

private:
  ControlWindow* fWindow;
};

// The combo box widget: an owner-drawn list shows its chosen item in the
// closed box as OnDrawItem draws it (with odComboBoxEdit), inside the
// toolkit's frame and arrow.
class ComboBoxWidget : public QComboBox {
public:
  using QComboBox::QComboBox;

  void showPopup() override {
    QComboBox::showPopup();
    // The list's frame exists from the first popup on.
    QWidget* frame = view() != nullptr ? view()->parentWidget() : nullptr;
    // The object created by CreatePlatformWindow is both a QComboBox and a ControlWindow, and this
    // cross-cast reaches its other side.
    auto* window = dynamic_cast<ControlWindow*>(this);
    // The watch is installed once. A second one on the same frame would raise OnCloseUp twice for
    // one closing.
    if (frame != nullptr && window != nullptr && fCloseUpWatch == nullptr) {
      fCloseUpWatch = new ComboCloseUpWatch(window, this);
      frame->installEventFilter(fCloseUpWatch);
    }
  }

protected:
  void paintEvent(QPaintEvent* e) override {
    auto* window = dynamic_cast<ControlWindow*>(this);
    auto* control = window != nullptr ? dynamic_cast<TComboBox*>(window->control()) : nullptr;
    // Other styles, and an owner-drawn box without a chosen item, are left to the toolkit's own
    // painting.
    if (control == nullptr || control->Style() != csOwnerDrawFixed || currentIndex() < 0) {
      QComboBox::paintEvent(e);
      return;
    }
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Text and icon are emptied so that the style cannot put the plain item under the one
    // OnDrawItem draws.
    option.currentText.clear();
    option.currentIcon = QIcon();
    QPainter painter(this);
    style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (field.width() < 1 || field.height() < 1) return;
    // odSelected is left out, so drawItemImage prepares the control's own colours and not the
    // highlight, even while the box has the focus.
    TOwnerDrawState state{odComboBoxEdit};
    if (!isEnabled()) state.Include(odDisabled);
    if (hasFocus()) state.Include(odFocused);
    const QImage item = ComboItemPainter::itemImage(control, currentIndex(), field.size(), state);
    if (!item.isNull()) painter.drawImage(field.topLeft(), item);
  }

private:
  ComboCloseUpWatch* fCloseUpWatch = nullptr;
};

}  // namespace detail

void TComboBox::SetItemHeight(int32_t Value) {
  fItemHeight = std::max(Value, 1);
  syncWidget();
}

// Makes the item bitmap on first use, at 1 x 1 pixel, so text can be measured before an item has
// been drawn.
TCanvas* TComboBox::Canvas() {
  if (!fItemBitmap) {
    fItemBitmap = std::make_unique<TBitmap>();
    // drawItemImage reads the rows as 32-bit words and depends on this format.
    fItemBitmap->SetPixelFormat(pf32bit);
    fItemBitmap->SetSize(1, 1);
  }
  TCanvas* canvas = fItemBitmap->Canvas();
  // While an item is drawn the canvas keeps what the drawing set.
  if (!fDrawingItem) canvas->SetFont(Font());
  return canvas;
}

std::vector<uint32_t> TComboBox::drawItemImage(int32_t Index, int32_t Width, int32_t Height, TOwnerDrawState State) {
  std::vector<uint32_t> pixels;
  // An empty vector means there is nothing to draw; both callers notice it by comparing its size
  // with Width x Height.
  if (Width < 1 || Height < 1 || Index < 0 || Index >= fItems->Count()) return pixels;
  (void)Canvas();
  // The call above made sure that the bitmap exists. Canvas is asked again after the resize while
  // fDrawingItem is still false, which sets the control's font anew, so a font changed for the
  // previous item does not carry over.
  fItemBitmap->SetSize(Width, Height);
  TCanvas* canvas = Canvas();
  fDrawingItem = true;
  // Clears fDrawingItem on every way out, also when OnDrawItem throws; otherwise Canvas would stop
  // taking up the control's font.
  struct Drawing {
    bool& flag;
    ~Drawing() { flag = false; }
  } drawing{fDrawingItem};
  const bool selected = State.Contains(odSelected);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(selected ? clHighlight : Color());
  canvas->Font()->SetColor(selected ? clHighlightText : Font()->Color());
  if (OnDrawItem)
    OnDrawItem(this, Index, TRect{0, 0, Width, Height}, State);
  else {
    canvas->FillRect(TRect{0, 0, Width, Height});
    canvas->TextOut(2, 0, fItems->Strings(Index));
  }
  // Rows are packed without gaps, top row first: a 3 x 2 item gives 6 words, and row 1 starts at
  // word 3.
  pixels.resize(size_t(Width) * size_t(Height));
  for (int32_t y = 0; y < Height; ++y) {
    const auto* row = static_cast<const uint32_t*>(std::as_const(*fItemBitmap).ScanLine(y));
    // Opaque words: the alpha byte of a device-independent bitmap is 0.
    std::transform(row, row + Width, pixels.begin() + ptrdiff_t(y) * Width,
                   [](uint32_t Pixel) { return Pixel | 0xFF000000u; });
  }
  return pixels;
}

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner), fItems(std::make_unique<TStringList>()) {
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
  SetColor(clWindow);
  fItems->OnChange = [this](TObject*) { itemsChanged(); };
}

// The list is destroyed after this body has run, and a change reported during that must not reach
// a control that is half gone.
TComboBox::~TComboBox() { fItems->OnChange = nullptr; }

void TComboBox::WndProc(TMessage& Message) {
  TWinControl::WndProc(Message);
  forgetMousePress(Message, fMousePressed);
}

void TComboBox::SetStyle(TComboBoxStyle Value) {
  fStyle = Value;
  // Going over to a list-only style drops typed text: Text becomes the chosen item's, or empty
  // when ItemIndex is -1.
  if (listOnly()) SetText(fItemIndex >= 0 ? fItems->Strings(fItemIndex) : std::string());
  syncWidget();
}

void TComboBox::SetItemIndex(int32_t Value) {
  // With 3 items the valid values are 0 to 2, so 3 becomes -1. In a csDropDown box, -1 leaves the
  // typed text standing.
  if (Value < 0 || Value >= fItems->Count()) Value = -1;
  fItemIndex = Value;
  if (fItemIndex >= 0) SetText(fItems->Strings(fItemIndex));
  else if (listOnly()) SetText(std::string());
  syncWidget();
}

// The index is kept by position, not by string. With items A, B, C and index 1, deleting A leaves
// index 1, and Text changes from B to C.
void TComboBox::itemsChanged() {
  if (fItemIndex >= fItems->Count()) fItemIndex = -1;
  if (fItemIndex >= 0) SetText(fItems->Strings(fItemIndex));
  else if (listOnly()) SetText(std::string());
  syncWidget();
}

// Brings the widget in line with style, items, index and text in one go. The setters and
// itemsChanged can call it at any time, because it does nothing without a window and CreateWnd
// runs it again.
void TComboBox::syncWidget() {
  if (!HandleAllocated()) return;
  auto* combo = static_cast<QComboBox*>(platformWindow()->widget());
  // The writes below can raise editTextChanged. While the flag is set, userTyped and userChose
  // ignore such signals, and the guard resets it on every exit.
  fSyncing = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{fSyncing};
  combo->setEditable(!listOnly());
  const bool ownerDrawn = fStyle == csOwnerDrawFixed;
  // The type of the present delegate tells which style the widget was last set up for, so it is
  // replaced only when that differs.
  auto* painter = dynamic_cast<detail::ComboItemPainter*>(combo->itemDelegate());
  if (ownerDrawn && !painter)
    combo->setItemDelegate(new detail::ComboItemPainter(platformWindow(), combo));
  else if (!ownerDrawn && painter)
    combo->setItemDelegate(new QStyledItemDelegate(combo));
  QStringList items;
  for (int32_t i = 0; i < fItems->Count(); ++i) items << qText(fItems->Strings(i));
  bool same = combo->count() == items.size();
  for (int i = 0; same && i < items.size(); ++i) same = combo->itemText(i) == items[i];
  // Refilling empties the list and loses its current item, so it is done only when a count or a
  // string differs.
  if (!same) {
    combo->clear();
    combo->addItems(items);
  }
  combo->setCurrentIndex(fItemIndex);
  // Must follow setCurrentIndex, which replaces the text in an editable box. With index -1 and the
  // typed text "ab", the box would be left empty without this line.
  if (combo->isEditable() && combo->currentText().toStdString() != Text()) combo->setEditText(qText(Text()));
}

detail::ControlWindow* TComboBox::CreatePlatformWindow(detail::ControlWindow* ParentWindow) {
  auto* combo = new detail::ControlWidget<detail::ComboBoxWidget>(parentWidget(ParentWindow), this);
  combo->ownsPainting = false;
  // activated is raised for the user's choices and not for setCurrentIndex. It also comes when the
  // same item is chosen again, so OnChange can run with an unchanged index.
  QObject::connect(combo, &QComboBox::activated, combo, [combo](int index) {
    forControl<TComboBox>(combo, [&](TComboBox* control) { control->userChose(index); });
  });
  // Unlike activated, this signal is raised for text set by the program too, which is why
  // userTyped checks fSyncing.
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
  // Index and text are both in place before OnChange, so the handler sees the finished choice.
  SetText(fItemIndex >= 0 ? fItems->Strings(fItemIndex) : std::string());
  if (OnChange) OnChange(this);
}

void TComboBox::listClosed() {
  if (OnCloseUp) OnCloseUp(this);
}

void TComboBox::userTyped(const std::string& Value) {
  if (fSyncing || listOnly()) return;
  // Keeps TextChanged from writing back into the box while the user is typing there.
  fSyncing = true;
  SetText(Value);
  fSyncing = false;
  // Typed text that IndexOf finds in the list becomes the chosen item, and other text gives -1.
  // The widget is not synced, so typing goes on undisturbed.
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
  // Stops repeated values, so Click runs once for each real change.
  if (Value == fChecked) return;
  fChecked = Value;
  if (HandleAllocated()) {
    // setChecked raises toggled, and the flag keeps the handler connected in CreatePlatformWindow
    // from calling SetChecked again. When the user made the change, the widget already has the
    // value.
    fSyncing = true;
    static_cast<QCheckBox*>(platformWindow()->widget())->setChecked(fChecked);
    fSyncing = false;
  }
  // Comes last, so that OnClick finds both the control and its widget in the new state.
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
  // An index that stays the same raises no Click; this includes an out-of-range value while
  // nothing is chosen.
  if (Value == fItemIndex) return;
  fItemIndex = Value;
  syncButtons();
  Click();
}

// An index that falls outside the shortened list becomes -1 without a Click, unlike the same
// change made through SetItemIndex.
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

// The button positions are worked out from Width and Height, so new bounds need a new layout.
void TRadioGroup::BoundsChanged() {
  TWinControl::BoundsChanged();
  rebuildButtons();
}

// One button per item, spread evenly over the area below the caption.
void TRadioGroup::rebuildButtons() {
  if (!HandleAllocated()) return;
  auto* group = static_cast<QGroupBox*>(platformWindow()->widget());
  std::vector<QRadioButton*> buttons;
  // The buttons are found in the order they were made, which is also the order of the item
  // indexes. Other children of the group box are passed over.
  for (QObject* child : group->children())
    if (auto* b = qobject_cast<QRadioButton*>(child)) buttons.push_back(b);
  const int32_t count = fItems->Count();
  // Surplus buttons go from the end, so those that remain keep the indexes their click handlers
  // captured.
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
    // The new button's place in the list is its item index: with two buttons present, the next one
    // gets 2.
    const int index = int(buttons.size());
    QObject::connect(b, &QRadioButton::clicked, b, [window, index](bool) {
      forControl<TRadioGroup>(window, [&](TRadioGroup* control) {
        if (!control->fSyncing) {
          // Since the buttons are not exclusive, a click on the chosen one unchecks it.
          // syncButtons checks it again, and no Click is raised because the index is unchanged.
          if (control->fItemIndex == index) control->syncButtons();
          else control->SetItemIndex(index);
        }
      });
    });
    buttons.push_back(b);
  }
  const int top = group->fontMetrics().height() + 2;
  // For example, with Height 105, a font height of 16 and 3 items, top is 18, available 83 and
  // step 27. Buttons 20 high then stand at 21, 48 and 75, each centred in its step.
  const int available = Height() - top - 4;
  const int step = count > 0 ? available / count : 0;
  for (int32_t i = 0; i < count; ++i) {
    QRadioButton* b = buttons[size_t(i)];
    b->setText(qText(fItems->Strings(i)));
    const int h = std::min(step, b->sizeHint().height());
    b->setGeometry(8, top + i * step + (step - h) / 2, std::max(0, Width() - 16), h);
    // A child added to a group box that is already visible stays hidden until it is shown
    // explicitly.
    b->show();
  }
  syncButtons();
}

void TRadioGroup::syncButtons() {
  if (!HandleAllocated()) return;
  fSyncing = true;
  int32_t i = 0;
  // i counts radio buttons alone, in the order rebuildButtons uses. An fItemIndex of -1 matches
  // none of them, so all are cleared.
  for (QObject* child : platformWindow()->widget()->children())
    if (auto* b = qobject_cast<QRadioButton*>(child)) b->setChecked(i++ == fItemIndex);
  fSyncing = false;
}

}  // namespace varnexa
