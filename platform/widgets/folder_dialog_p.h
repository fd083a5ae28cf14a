#pragma once
// The folder chooser the widget half installs for the drawing half's hook.

#include <cstdint>
#include <string>

namespace varnexa::detail {

bool browseForFolder(const std::string& Caption, std::string& Folder, const std::string& Root, int32_t Options);

}  // namespace varnexa::detail
