#pragma once
// Small modal questions asked through the platform's dialogs. They need the
// platform's widget half (a program that shows windows links it); without it
// nothing is shown and every prompt answers false, as if cancelled.

#include <cstdint>
#include <string>

#include "platform/gui/colors.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TFont;

// The colour dialog, starting at Color, its custom colours read from the
// settings' ColorDialogCustomColors and written back there after it closes,
// confirmed or not. When X or Y is not 0 the dialog opens with its top-left
// corner at that screen point, kept inside the monitor. True and the chosen
// colour in Color when confirmed; Color is unchanged otherwise.
VARNEXA_API bool VXPromptForColor(TColor& Color, int32_t X = 0, int32_t Y = 0);

// The font dialog, starting from a copy of Font and placed as the colour
// prompt is; when confirmed, Font is assigned the chosen font (name, size and
// style) and the answer is true. Font is unchanged otherwise.
VARNEXA_API bool VXPromptForFont(TFont* Font, int32_t X = 0, int32_t Y = 0);

// The input box: one line of text titled Caption with Prompt beside the
// field, starting from Value. True with the reply in Value when confirmed;
// Value is unchanged otherwise.
VARNEXA_API bool VXInputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value);

}  // namespace varnexa
