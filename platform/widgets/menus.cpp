// Menus over the toolkit's QMenu: the items are ours; a toolkit menu is
// built from them each time the menu pops up.

#include "platform/widgets/menus.h"

#include <QtCore/QPointer>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QMenu>

#include <cstring>
#include <utility>

#include "platform/gui/bitmap.h"
#include "platform/gui/image_list.h"
#include "platform/widgets/actions.h"
#include "platform/widgets/control_window_p.h"

namespace varnexa {

namespace {

// One hook serves all popup menus. As a function-local static it is built at the first call, so it
// can be used whatever order other static objects start up in.
TPopupMenu::TPopupHook& popupMenuHook() {
  static TPopupMenu::TPopupHook hook;
  return hook;
}

QString menuItemText(const std::string& Caption) { return QString::fromUtf8(Caption.data(), qsizetype(Caption.size())); }

// Image Index of Images as an icon; a null icon outside the list.
QIcon menuItemIcon(const TCustomImageList* Images, int32_t Index) {
  // This check also covers items without an image, whose index is -1 by default.
  if (Images == nullptr || Index < 0 || Index >= Images->Count()) return {};
  TBitmap image;
  if (!Images->GetBitmap(Index, &image) || image.Empty()) return {};
  // Alpha has to be decided before the conversion below, after which the bitmap is meant to be
  // 32-bit whatever it was. Without real alpha the picture is made RGB32, so the toolkit ignores
  // the top byte of each pixel instead of reading it as transparency.
  const bool alpha = Images->ColorDepth() == cd32Bit && image.PixelFormat() == pf32bit;
  image.SetPixelFormat(pf32bit);
  QImage picture(image.Width(), image.Height(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (picture.isNull()) return {};
  // The bitmap's 32-bit pixels are 0xAARRGGBB words, as the toolkit's.
  for (int32_t y = 0; y < image.Height(); ++y)
    std::memcpy(picture.scanLine(y), image.ScanLine(y), size_t(image.Width()) * 4);
  return QIcon(QPixmap::fromImage(picture));
}

// Calls itself for sub-items. Hidden items are skipped, so a position in the toolkit menu need not
// match the index in Items; each action therefore carries its item rather than a number.
void fillToolkitMenu(QMenu* Menu, TMenuItem* Items, const TCustomImageList* Images) {
  for (int32_t i = 0; i < Items->Count(); ++i) {
    TMenuItem* item = Items->Items(i);
    if (!item->Visible()) continue;
    if (item->IsLine()) {
      Menu->addSeparator();
      continue;
    }
    // An item with sub-items becomes a submenu: its own shortcut, check mark and Click are not
    // wired up. Count includes hidden sub-items, so an item that has only those still opens, as an
    // empty submenu.
    if (item->Count() > 0) {
      QMenu* sub = Menu->addMenu(menuItemText(item->Caption()));
      sub->setEnabled(item->Enabled());
      sub->setIcon(menuItemIcon(Images, item->ImageIndex()));
      fillToolkitMenu(sub, item, Images);
      continue;
    }
    // The shortcut stands in the menu's second column.
    const std::string shortcut = ShortCutToText(item->ShortCut());
    QAction* action = Menu->addAction(menuItemText(shortcut.empty() ? item->Caption() : item->Caption() + "\t" + shortcut));
    action->setEnabled(item->Enabled());
    action->setIcon(menuItemIcon(Images, item->ImageIndex()));
    // The toolkit flips a checkable action when it is chosen. That changes only the toolkit's
    // action; the item's Checked stays as it was, and the next Popup builds from it.
    if (item->Checked()) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    // The item is captured as a bare pointer, so it must still exist when the action triggers.
    // Exceptions are caught here because they must not pass through the toolkit's event loop.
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
  // The parent is set first, since Item is empty once it has been moved into the list.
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

// The QPointer turns null if the toolkit menu is destroyed elsewhere, so the delete here never
// frees it twice.
struct TPopupMenu::Shown {
  QPointer<QMenu> menu;
  ~Shown() { delete menu.data(); }
};

TPopupMenu::TPopupMenu(TComponent* AOwner)
    : TComponent(AOwner), fItems(std::make_unique<TMenuItem>(nullptr)), fShown(std::make_unique<Shown>()) {}

// Defined here, where Shown is a complete type, as the unique_ptr needs for deleting it.
TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(int32_t X, int32_t Y) {
  fItems->InitiateActions();
  // The toolkit menu is built only after this call, so items that the handler adds, hides or
  // renames show up in the same popup.
  if (OnPopup) OnPopup(this);
  if (const TPopupHook& hook = popupMenuHook()) {
    hook(this, X, Y);
    return;
  }
  delete fShown->menu.data();
  fShown->menu = new QMenu();
  // Closing only hides the menu; the object stays until the next Popup replaces it or fShown is
  // destroyed.
  fShown->menu->setAttribute(Qt::WA_DeleteOnClose, false);
  fillToolkitMenu(fShown->menu, fItems.get(), fImages);
  fShown->menu->popup(QPoint(X, Y));
}

void TPopupMenu::CloseMenu() {
  if (fShown->menu) fShown->menu->close();
}

bool TPopupMenu::Showing() const { return fShown->menu && fShown->menu->isVisible(); }

void TPopupMenu::SetPopupHook(TPopupHook Hook) { popupMenuHook() = std::move(Hook); }

}  // namespace varnexa
