#pragma once
// The box in which the viewers show measurements and hints.

#include <cstdint>
#include <string>

#include "platform/rtl/export.h"

namespace varnexa {

class TCanvas;
class TControl;

// Draws Text1 in a box in the settings' HintStyle colours at (X + 6, Y + 6),
// in the dialog font for Control. The box is as wide as the wider of the two
// texts plus 16 and as high as Text1 plus 6; Text2 only widens it. With
// Centered the box is centred on X. A HintStyle transparency below 255 makes
// the fill translucent.
VARNEXA_API void VXDrawHintBox(TControl* Control, TCanvas* Canvas, int32_t X, int32_t Y, const std::string& Text1,
                   const std::string& Text2, bool Centered);

}  // namespace varnexa
