/*
 * Asks the user for a colour, a font or a line of text through the platform's dialogs. Each prompt
 * hands the dialog a copy and writes the caller's value only after confirmation. The colour prompt
 * also turns the settings' text into sixteen colour slots before the dialog opens and back into
 * text once it closes.
 */
#include "foundation/prompts.h"

#include <array>
#include <cstdio>
#include <string>

#include "foundation/measure_units.h"
#include "foundation/vxsettings.h"
#include "platform/gui/graphics.h"
#include "platform/gui/widget_hooks.h"

namespace varnexa {

namespace {

using CustomColors = std::array<int32_t, 16>;

constexpr int32_t unsetCustomColor = 0xFFFFFF;

// The dialog's custom-colour lines "ColorA=BBGGRR" .. "ColorP=BBGGRR", one
// per slot; a missing or unreadable line leaves its slot white.
CustomColors parseCustomColors(const std::string& Text) {
  CustomColors colors;
  colors.fill(unsetCustomColor);
  std::size_t start = 0;
  while (start < Text.size()) {
    std::size_t end = Text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = Text.size();
    const std::string line = Text.substr(start, end - start);
    start = end + 1;
    // The shortest usable line has eight characters, such as "ColorA=F". The empty piece between
    // \r and \n is dropped here as well.
    if (line.size() < 8 || line.compare(0, 5, "Color") != 0 || line[6] != '=') continue;
    const int slot = line[5] - 'A';
    if (slot < 0 || slot >= 16) continue;
    const std::string digits = line.substr(7);
    // Tested before std::stoul, which throws on text that is not a number; six digits at most keep
    // the value within 0xFFFFFF.
    if (digits.size() > 6 || digits.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) continue;
    colors[size_t(slot)] = static_cast<int32_t>(std::stoul(digits, nullptr, 16));
  }
  return colors;
}

std::string formatCustomColors(const CustomColors& Colors) {
  std::string text;
  for (size_t i = 0; i < Colors.size(); ++i) {
    char line[16];
    // The mask leaves at most six hex digits, so the line is 13 characters and fits the buffer
    // with its terminator.
    std::snprintf(line, sizeof line, "Color%c=%06X", char('A' + i), unsigned(Colors[i]) & 0xFFFFFFu);
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return text;
}

// The point travels as a position code: a point outside the codes' range
// gives no placement.
bool placementPoint(int32_t X, int32_t Y, TPoint& At) {
  // Code 0 means no placement, both for the point (0, 0) and for one that has no code; At is then
  // left as it was.
  const int32_t code = (X != 0 || Y != 0) ? VXPosCodeFromPoint(X, Y) : 0;
  if (code != 0) VXPosCodeToPoint(code, At);
  return code != 0;
}

}  // namespace

bool VXPromptForColor(TColor& Color, int32_t X, int32_t Y) {
  const WidgetHalfHooks& hooks = widgetHalfHooks();
  if (!hooks.PromptForColor) return false;
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  CustomColors custom = parseCustomColors(settings->ColorDialogCustomColors());
  TPoint at;
  const bool place = placementPoint(X, Y, at);
  int32_t chosen = Color;
  const bool confirmed = hooks.PromptForColor(chosen, custom, place, at.X, at.Y);
  settings->SetColorDialogCustomColors(formatCustomColors(custom));
  if (confirmed) Color = chosen;
  return confirmed;
}

bool VXPromptForFont(TFont* Font, int32_t X, int32_t Y) {
  const WidgetHalfHooks& hooks = widgetHalfHooks();
  if (!Font || !hooks.PromptForFont) return false;
  TFont chosen;
  chosen.Assign(Font);
  TPoint at;
  const bool place = placementPoint(X, Y, at);
  if (!hooks.PromptForFont(chosen, place, at.X, at.Y)) return false;
  Font->Assign(&chosen);
  return true;
}

bool VXInputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) {
  std::string reply = Value;
  if (!detail::inputQuery(Caption, Prompt, reply)) return false;
  Value = reply;
  return true;
}

}  // namespace varnexa
