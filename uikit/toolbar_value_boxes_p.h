#pragma once
// What the ready-made toolbars' value boxes paint, apart from the painting.

#include <cstdint>
#include <string>

namespace varnexa {

class TCanvas;
class TCustomVarnexaToolbar;

// The texts a text box (zoom 1008, brush 1039, border width 2014) or a
// combo-like box (layer font 2026, editor font 6006: Text the font's name,
// Right its size) of Bar shows for ButtonID, before any cutting; empty for
// the other boxes.
struct VtbBoxTexts {
  std::string Text;
  std::string Right;
};
VtbBoxTexts vtbValueBoxTexts(TCustomVarnexaToolbar* Bar, int32_t ButtonID);

// Text as a combo-like box shows it in Room pixels of Canvas's font: whole
// characters come off the end until it fits with "..." appended; a text
// that fits stays as it is.
std::string vtbFitText(TCanvas* Canvas, std::string Text, int32_t Room);

}  // namespace varnexa
