#pragma once
// The open and save prompts: the platform's file dialogs set up from the
// caller's filter, folder, name and file type. They need the platform's
// widget half; without it nothing is shown and they answer false.

#include <cstdint>
#include <string>

#include "platform/gui/file_dialog_options.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TStrings;

// Result is cleared first. A FileName proposes its name part and opens in
// its folder; otherwise the dialog opens in InitialDir. The filter entry is
// the one of FileType (0 or more) or else FilterIndex. When confirmed: with a
// FileList it receives every chosen name and Result the first; with
// ofAllowMultiSelect and no list, Result is all chosen names joined by "|";
// otherwise the chosen name.
VARNEXA_API bool VXPromptToOpen(const std::string& Filter, const std::string& Title, const std::string& InitialDir,
                    const std::string& FileName, int32_t FilterIndex, int32_t FileType, TOpenOptions Options,
                    TStrings* FileList, std::string& Result);
// VXPromptToOpen with ofHideReadOnly and ofEnableSizing, and
// ofAllowMultiSelect when MultiSelect is set.
VARNEXA_API bool VXPromptToOpenEx(const std::string& Filter, const std::string& Title, bool MultiSelect,
                      const std::string& InitialDir, const std::string& FileName, int32_t FilterIndex,
                      int32_t FileType, TStrings* FileList, std::string& Result);
// The filter entry comes from FileName's extension, else from FileType (0 or
// more), else FilterIndex. A chosen name without an extension gets the first
// extension of the filter entry in use.
VARNEXA_API bool VXPromptToSave(const std::string& Filter, const std::string& Title, const std::string& InitialDir,
                    const std::string& FileName, int32_t FilterIndex, int32_t FileType, TOpenOptions Options,
                    std::string& Result);

}  // namespace varnexa
