#pragma once
// Measuring and shortening text on a canvas.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gui/canvas.h"
#include "platform/rtl/export.h"

namespace varnexa {

// Width and height of Text in the font selected into Canvas's device
// context; 0 for a null Canvas. A canvas that cannot have a context raises
// EInvalidOperation, as every drawing call on it does.
VARNEXA_API int32_t VXTextWidth(TCanvas* Canvas, std::string_view Text);
VARNEXA_API int32_t VXTextHeight(TCanvas* Canvas, std::string_view Text);

// Result is Text, cut one character at a time until it fits MaxWidth on
// Canvas: Mode 0 cuts at the end ("abc..."), Mode 1 at the start ("...xyz"),
// other modes leave Text as it is. A text that fits, or of fewer than two
// characters, stays as it is, and so does the last "..." form when the next
// cut would leave nothing. Characters are whole code points. EArgumentException
// for a null Canvas.
VARNEXA_API void VXShortenTextToWidth(const std::string& Text, int32_t Mode, TCanvas* Canvas, int32_t MaxWidth,
                          std::string& Result);

}  // namespace varnexa
