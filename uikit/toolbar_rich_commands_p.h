#pragma once
// The commands behind the rich-text toolbar's buttons.

#include <cstdint>

namespace varnexa {

class TBasicAction;
class TCustomVarnexaToolbar;

// A new action, owned by Toolbar, for the rich-text button ButtonID
// (6000-6026 but the boxes and the alignment drop-down); it works on the
// toolbar's attached rich-edit control. nullptr for another ButtonID.
TBasicAction* vtbCreateRichCommand(TCustomVarnexaToolbar* Toolbar, int32_t ButtonID);

}  // namespace varnexa
