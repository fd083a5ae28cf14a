/*
 * Swallows typed tabs and builds a context menu on request through one filler routine shared by
 * all edits. Each request discards the previous menu and its components, lets the filler add new
 * ones, and records what it added for the next round.
 */
#include "foundation/ui/vx_edit.h"

#include "foundation/vxsettings.h"
#include "platform/gui/image_list.h"
#include "platform/widgets/menus.h"

namespace varnexa {

namespace {

VXEditPopupMenuFiller& vxeditPopupFiller() {
  static VXEditPopupMenuFiller filler = nullptr;
  return filler;
}

}  // namespace

void installVXEditPopupMenuFiller(VXEditPopupMenuFiller Filler) noexcept { vxeditPopupFiller() = Filler; }

TVXEdit::TVXEdit(TComponent* AOwner) : TEdit(AOwner) {}

// The menu goes first: its items may be bound to actions this edit owns.
TVXEdit::~TVXEdit() { fPopup.reset(); }

void TVXEdit::KeyPress(char16_t& Key) {
  if (Key == u'\t') {
    Key = 0;
    return;
  }
  TEdit::KeyPress(Key);
}

void TVXEdit::DoContextPopup(TPoint MousePos, bool& Handled) {
  TEdit::DoContextPopup(MousePos, Handled);
  if (PopupMenu() || !fPopupMenuAuto || !vxeditPopupFiller()) return;
  // The previous menu goes with the actions its filling made.
  fPopup.reset();
  // Each recorded pointer is looked up among the components still owned before it is deleted, as
  // one may have been freed meanwhile.
  for (TComponent* c : fPopupComponents) {
    for (int32_t i = 0; i < ComponentCount(); ++i) {
      if (Components(i) != c) continue;
      delete c;
      break;
    }
  }
  fPopupComponents.clear();
  // Made without an owner, so fPopup alone frees it and it is not counted among the edit's
  // components below.
  fPopup = std::make_unique<TPopupMenu>(nullptr);
  fPopup->SetImages(VXGetGlobalSettings()->PopupMenuImageList());
  // Whatever the edit owns beyond this count after the filling was added by the filler.
  const int32_t ownedBefore = ComponentCount();
  vxeditPopupFiller()(fPopup.get(), this);
  for (int32_t i = ownedBefore; i < ComponentCount(); ++i) fPopupComponents.push_back(Components(i));
  if (fPopup->Items()->Count() == 0) return;
  Handled = true;
  const TPoint origin = ClientOrigin();
  fPopup->SetPopupComponent(this);
  fPopup->Popup(origin.X + MousePos.X, origin.Y + MousePos.Y);
}

}  // namespace varnexa
