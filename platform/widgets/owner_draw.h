#pragma once
// What the owner-drawn lists (TListBox, TComboBox with csOwnerDrawFixed)
// hand to the handler that draws one of their items.

#include <cstdint>
#include <functional>

#include "platform/rtl/types.h"
#include "platform/rtl/tset.h"

namespace varnexa {

class TWinControl;

// The state of an item being drawn.
enum TOwnerDrawStateItem : uint8_t { odSelected, odDisabled, odFocused, odComboBoxEdit };
using TOwnerDrawState = TSet<TOwnerDrawStateItem>;
// Draws item Index into Rect on the control's Canvas.
using TDrawItemEvent =
    std::function<void(TWinControl* Control, int32_t Index, const TRect& Rect, TOwnerDrawState State)>;

}  // namespace varnexa
