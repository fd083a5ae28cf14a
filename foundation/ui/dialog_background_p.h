#pragma once
// The background picture of the pack's dialogs (their Image1): an image
// control filling the form, painted after the global settings'
// DialogBackgroundStyle whenever the form's size changes.

#include "platform/widgets/picture_control.h"

namespace varnexa::detail {

// Image1 of Form, filling its client area, under the graphic controls the
// form holds (windowed controls are above it anyway).
TImageControl* makeDialogBackground(TWinControl* Form);

// Paints Image's bitmap at Image's size after DialogBackgroundStyle:
// vxdbPaper grey stripes, vxdbMetal a grey gradient, vxdbCustom the
// settings' DialogBackgroundImage tiled from (0, 0); each then repaints
// Image, and vxdbMetal also MetalAlso (a control of the form whose face the
// gradient shows through). vxdbDefault leaves the picture as it is.
void paintDialogBackground(TImageControl* Image, TControl* MetalAlso = nullptr);

}  // namespace varnexa::detail
