#pragma once
// TVXEdit: the pack's one-line edit, the platform's edit with the pack's
// keyboard habits. The viewers use it as their in-place text editor.

#include <memory>
#include <vector>

#include "platform/rtl/export.h"
#include "platform/widgets/choice_controls.h"

namespace varnexa {

class TPopupMenu;
class TVXEdit;

// The automatic menu holds the UI kit's ready-made editing actions, which lie
// above this library; the UI kit's module installs the routine that fills
// it (clearing the menu first). Without it no automatic menu is shown.
using VXEditPopupMenuFiller = void (*)(TPopupMenu* Menu, TVXEdit* Edit);
void installVXEditPopupMenuFiller(VXEditPopupMenuFiller Filler) noexcept;

class VARNEXA_API TVXEdit : public TEdit {
public:
  explicit TVXEdit(TComponent* AOwner);
  ~TVXEdit() override;

  // Whether a context-menu request builds the automatic menu of editing
  // commands (the settings' RichEditorPopupMenu set) when no PopupMenu is
  // assigned.
  bool PopupMenuAuto() const noexcept { return fPopupMenuAuto; }
  void SetPopupMenuAuto(bool Value) noexcept { fPopupMenuAuto = Value; }
  // The automatic menu of the last request (owned), else nullptr.
  TPopupMenu* AutoPopupMenu() const noexcept { return fPopup.get(); }

protected:
  // A typed Tab is swallowed: the edit holds one line of text, without tabs.
  void KeyPress(char16_t& Key) override;
  // After the inherited handling, the automatic menu (see PopupMenuAuto).
  void DoContextPopup(TPoint MousePos, bool& Handled) override;

private:
  std::unique_ptr<TPopupMenu> fPopup;
  // The components (the menu's actions) the filling of fPopup gave this
  // edit; freed with the menu at the next request.
  std::vector<TComponent*> fPopupComponents;
  bool fPopupMenuAuto = true;
};

}  // namespace varnexa
