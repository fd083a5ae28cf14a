// Menus over the toolkit's QMenu: the items are ours; a toolkit menu is
// built from them each time the menu pops up.

#include "platform/widgets/menus.h"

#include <QtCore/QPointer>
#include <QtWidgets/QMenu>

#include <utility>

#include "platform/widgets/actions.h"
#include "platform/widgets/control_window_p.h"

namespace varnexa {

namespace {

TPopupMenu::TPopupHook& popupMenuHook() {
  static TPopupMenu::TPopupHook hook;
  return hook;
}

QString menuItemText(const std::string& Caption) { return QString::fromUtf8(Caption.data(), qsizetype(Caption.size())); }

void fillToolkitMenu(QMenu* Menu, TMenuItem* Items) {
  for (int32_t i = 0; i < Items->Count(); ++i) {
    TMenuItem* item = Items->Items(i);
    if (!item->Visible()) continue;
    if (item->IsLine()) {
      Menu->addSeparator();
      continue;
    }
    if (item->Count() > 0) {
      QMenu* sub = Menu->addMenu(menuItemText(item->Caption()));
      sub->setEnabled(item->Enabled());
      fillToolkitMenu(sub, item);
      continue;
    }
    QAction* action = Menu->addAction(menuItemText(item->Caption()));
    action->setEnabled(item->Enabled());
    if (item->Checked()) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    QObject::connect(action, &QAction::triggered, action, [item] {
      try {
        item->Click();
      } catch (...) {
        detail::reportEventException(item);
      }
    });
  }
}

}  // namespace

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() = default;

TMenuItem* TMenuItem::Items(int32_t Index) const noexcept {
  return Index >= 0 && Index < Count() ? fItems[size_t(Index)].get() : nullptr;
}

void TMenuItem::Add(std::unique_ptr<TMenuItem> Item) {
  if (!Item) return;
  Item->fParent = this;
  fItems.push_back(std::move(Item));
}

void TMenuItem::Click() {
  if (OnClick)
    OnClick(this);
  else if (fActionLink)
    fActionLink->Execute(this);
}

TBasicAction* TMenuItem::Action() const noexcept { return fActionLink ? fActionLink->Action() : nullptr; }

void TMenuItem::SetAction(TBasicAction* Value) {
  if (Value == nullptr) {
    fActionLink.reset();
    return;
  }
  if (!fActionLink) fActionLink = std::make_unique<TMenuActionLink>(this);
  fActionLink->SetAction(Value);
}

void TMenuItem::InitiateActions() {
  if (fActionLink) fActionLink->Update();
  // Counted afresh: an update may change the item list.
  for (int32_t i = 0; i < Count(); ++i) fItems[size_t(i)]->InitiateActions();
}

struct TPopupMenu::Shown {
  QPointer<QMenu> menu;
  ~Shown() { delete menu.data(); }
};

TPopupMenu::TPopupMenu(TComponent* AOwner)
    : TComponent(AOwner), fItems(std::make_unique<TMenuItem>(nullptr)), fShown(std::make_unique<Shown>()) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(int32_t X, int32_t Y) {
  fItems->InitiateActions();
  if (OnPopup) OnPopup(this);
  if (const TPopupHook& hook = popupMenuHook()) {
    hook(this, X, Y);
    return;
  }
  delete fShown->menu.data();
  fShown->menu = new QMenu();
  fShown->menu->setAttribute(Qt::WA_DeleteOnClose, false);
  fillToolkitMenu(fShown->menu, fItems.get());
  fShown->menu->popup(QPoint(X, Y));
}

void TPopupMenu::CloseMenu() {
  if (fShown->menu) fShown->menu->close();
}

bool TPopupMenu::Showing() const { return fShown->menu && fShown->menu->isVisible(); }

void TPopupMenu::SetPopupHook(TPopupHook Hook) { popupMenuHook() = std::move(Hook); }

}  // namespace varnexa
