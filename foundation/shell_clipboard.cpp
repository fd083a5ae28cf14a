/*
 * Passes file lists through the clipboard. Copy and cut share one writer, which puts the absolute
 * names in a CF_HDROP block and a four-byte "Preferred DropEffect" beside it. Paste reads both
 * back and tells a cut from a copy by that effect alone.
 */
#include <cstring>
#include <exception>
#include <filesystem>

#include "foundation/shell_routines.h"
#include "platform/gui/clipboard.h"
#include "platform/rtl/lists.h"

namespace varnexa {

namespace {

// Names are made absolute because the pasting program may have another working directory; one that
// cannot be resolved goes in unchanged.
std::vector<std::string> absoluteNames(const TStrings& list) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.Count(); ++i) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(list.Strings(i), error);
    names.push_back(error ? list.Strings(i) : full.lexically_normal().string());
  }
  return names;
}

bool putFiles(const TStrings* FileList, uint32_t effect) {
  if (FileList == nullptr || FileList->Count() == 0) return false;
  TClipboard* clipboard = Clipboard();
  clipboard->Open();
  try {
    clipboard->Clear();
    clipboard->SetData(CF_HDROP, detail::dropFilesBlock(absoluteNames(*FileList)));
    // Low byte first: a cut (2) is stored as 2, 0, 0, 0, the pattern the paste routine compares.
    clipboard->SetData(RegisterClipboardFormat("Preferred DropEffect"),
                       {uint8_t(effect), uint8_t(effect >> 8), uint8_t(effect >> 16), uint8_t(effect >> 24)});
  } catch (...) {
    // Without this Close an exception would leave the clipboard open.
    clipboard->Close();
    throw;
  }
  clipboard->Close();
  return true;
}

}  // namespace

bool VXCopyFilesToClipboard(HWND, const TStrings* FileList) { return putFiles(FileList, 1); }

bool VXCutFilesToClipboard(HWND, const TStrings* FileList) { return putFiles(FileList, 2); }

bool VXPasteFilesFromClipboard(HWND, TStrings* FileList, bool& IsCut) {
  if (FileList != nullptr) FileList->Clear();
  IsCut = false;
  TClipboard* clipboard = Clipboard();
  if (!clipboard->HasFormat(CF_HDROP)) return false;
  if (FileList != nullptr) VXDropToFileList(clipboard->GetData(CF_HDROP), FileList);
  const std::vector<uint8_t> effect = clipboard->GetData(RegisterClipboardFormat("Preferred DropEffect"));
  // An effect of fewer than four bytes counts as a copy, so the source files are not taken for
  // moved ones.
  IsCut = effect.size() >= 4 && effect[0] == 2 && effect[1] == 0 && effect[2] == 0 && effect[3] == 0;
  return true;
}

bool VXClipboardHasFiles(HWND) {
  try {
    return Clipboard()->HasFormat(CF_HDROP);
  } catch (const std::exception&) {
    return false;
  }
}

void VXDropToFileList(const std::vector<uint8_t>& Drop, TStrings* FileList) {
  if (FileList == nullptr) return;
  FileList->Clear();
  for (const std::string& name : detail::dropFilesNames(Drop)) FileList->Add(name);
}

}  // namespace varnexa
