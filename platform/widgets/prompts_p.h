#pragma once
// The dialogs the widget half runs for the prompts of the layers above,
// reached through the widget-half hooks (platform/gui/widget_hooks.h).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/widget_hooks.h"

namespace varnexa::detail {

bool promptForColor(int32_t& Color, std::array<int32_t, 16>& CustomColors, bool Place, int32_t X, int32_t Y);
bool promptForFont(TFont& Font, bool Place, int32_t X, int32_t Y);
bool promptForFiles(const FileDialogRequest& Request, std::vector<std::string>& Files, int32_t& FilterIndex);
void messageBox(const std::string& Text, const std::string& Caption, bool Error);
bool confirmBox(const std::string& Text, const std::string& Caption);
bool inputBox(const std::string& Caption, const std::string& Prompt, std::string& Value);

}  // namespace varnexa::detail
