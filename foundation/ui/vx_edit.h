#pragma once
// TVXEdit: the pack's one-line edit, the platform's edit with the pack's
// keyboard habits. The viewers use it as their in-place text editor.

#include "platform/rtl/export.h"
#include "platform/widgets/choice_controls.h"

namespace varnexa {

class VARNEXA_API TVXEdit : public TEdit {
public:
  explicit TVXEdit(TComponent* AOwner);

  // Whether a context-menu request builds the automatic menu of editing
  // commands. Incomplete: the ready-made editing actions that fill that
  // menu are not built, so the automatic menu would be empty, and an empty
  // menu is never shown; the setting is kept for them.
  bool PopupMenuAuto() const noexcept { return fPopupMenuAuto; }
  void SetPopupMenuAuto(bool Value) noexcept { fPopupMenuAuto = Value; }

protected:
  // A typed Tab is swallowed: the edit holds one line of text, without tabs.
  void KeyPress(char16_t& Key) override;

private:
  bool fPopupMenuAuto = true;
};

}  // namespace varnexa
