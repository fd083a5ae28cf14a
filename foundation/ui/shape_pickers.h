#pragma once

#include "platform/rtl/export.h"
// The shape and image pickers' part that works on the drop-down list itself
// (the items are drawn by VXDrawShapeListItem and VXDrawImageListItem of
// bitmap/shape_drawing.h).

namespace varnexa {

class TComboBox;

// An owner-drawn list (csOwnerDrawFixed) gets items at least as high as its
// font's text plus a border line above and below; other lists and nullptr
// are left alone. Never raises.
VARNEXA_API void VXAdjustComboItemHeight(TComboBox* Combo) noexcept;

}  // namespace varnexa
