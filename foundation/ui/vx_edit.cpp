#include "foundation/ui/vx_edit.h"

namespace varnexa {

TVXEdit::TVXEdit(TComponent* AOwner) : TEdit(AOwner) {}

void TVXEdit::KeyPress(char16_t& Key) {
  if (Key == u'\t') {
    Key = 0;
    return;
  }
  TEdit::KeyPress(Key);
}

}  // namespace varnexa
