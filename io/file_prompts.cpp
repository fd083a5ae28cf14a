/*
 * Turns a caller's filter, folder, name and file type into a FileDialogRequest, hands it to the
 * PromptForFiles hook of the widget half and shapes the chosen names into Result. The open and
 * save prompts share requestFor and then set FilterIndex themselves, since they rank its sources
 * differently. Both clear Result before they look at the hook, so an answer of false comes with an
 * empty Result.
 */
#include "io/file_prompts.h"

#include <vector>

#include "foundation/dialog_filters.h"
#include "io/file_type_filters.h"
#include "platform/gui/widget_hooks.h"
#include "platform/rtl/lists.h"

namespace varnexa {

namespace {

// Only "/" separates folders here. A path that ends in one gives its own length, so its name part
// is empty.
std::size_t namePartStart(const std::string& Path) {
  const std::size_t slash = Path.find_last_of('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// The extension of the name part, with its dot; empty when there is none.
std::string extensionOf(const std::string& Path) {
  const std::size_t start = namePartStart(Path);
  const std::size_t dot = Path.find_last_of('.');
  // A dot ahead of the name part belongs to a folder: in "/a.b/c" the name starts at 5 and the dot
  // is at 2, so there is no extension.
  return dot == std::string::npos || dot < start ? std::string() : Path.substr(dot);
}

// Steps shared by both dialogs: a given file name proposes its name part in
// its own folder.
FileDialogRequest requestFor(bool Save, const std::string& Filter, const std::string& Title,
                             const std::string& InitialDir, const std::string& FileName, TOpenOptions Options) {
  FileDialogRequest request;
  request.Save = Save;
  request.Filter = Filter;
  request.Title = Title;
  request.InitialDir = InitialDir;
  if (!FileName.empty()) {
    const std::size_t start = namePartStart(FileName);
    request.FileName = FileName.substr(start);
    // The folder keeps its trailing slash: "/pics/a.png" proposes "a.png" in "/pics/". A bare name
    // has start 0 and leaves the caller's InitialDir in force.
    if (start > 0) request.InitialDir = FileName.substr(0, start);
  }
  request.MultiSelect = Options.Contains(ofAllowMultiSelect);
  request.OverwritePrompt = Options.Contains(ofOverwritePrompt);
  request.ShowHidden = Options.Contains(ofForceShowHidden);
  return request;
}

}  // namespace

bool VXPromptToOpen(const std::string& Filter, const std::string& Title, const std::string& InitialDir,
                    const std::string& FileName, int32_t FilterIndex, int32_t FileType, TOpenOptions Options,
                    TStrings* FileList, std::string& Result) {
  Result.clear();
  const WidgetHalfHooks& hooks = widgetHalfHooks();
  if (!hooks.PromptForFiles) return false;
  FileDialogRequest request = requestFor(false, Filter, Title, InitialDir, FileName, Options);
  request.FilterIndex = FileType >= 0 ? VXFilterIndexOfFileType(Filter, FileType, false) : FilterIndex;
  std::vector<std::string> files;
  int32_t chosenIndex = request.FilterIndex;
  // A confirmed dialog without names counts as cancelled, which keeps the front() calls below
  // valid. FileList is still untouched at this point, so a cancelled prompt leaves its old
  // content.
  if (!hooks.PromptForFiles(request, files, chosenIndex) || files.empty()) return false;
  if (FileList) {
    FileList->Clear();
    for (const std::string& file : files) FileList->Add(file);
    Result = files.front();
  } else if (request.MultiSelect) {
    for (const std::string& file : files) {
      if (!Result.empty()) Result += '|';
      Result += file;
    }
  } else {
    Result = files.front();
  }
  return true;
}

bool VXPromptToOpenEx(const std::string& Filter, const std::string& Title, bool MultiSelect,
                      const std::string& InitialDir, const std::string& FileName, int32_t FilterIndex,
                      int32_t FileType, TStrings* FileList, std::string& Result) {
  TOpenOptions options{ofHideReadOnly, ofEnableSizing};
  if (MultiSelect) options.Include(ofAllowMultiSelect);
  return VXPromptToOpen(Filter, Title, InitialDir, FileName, FilterIndex, FileType, options, FileList, Result);
}

bool VXPromptToSave(const std::string& Filter, const std::string& Title, const std::string& InitialDir,
                    const std::string& FileName, int32_t FilterIndex, int32_t FileType, TOpenOptions Options,
                    std::string& Result) {
  Result.clear();
  const WidgetHalfHooks& hooks = widgetHalfHooks();
  if (!hooks.PromptForFiles) return false;
  FileDialogRequest request = requestFor(true, Filter, Title, InitialDir, FileName, Options);
  // requestFor copies ofAllowMultiSelect from the options, but only the first name is used when
  // saving, so it is switched off again.
  request.MultiSelect = false;
  const std::string givenExtension = extensionOf(FileName);
  // The extension the user already has outranks FileType, so the dialog does not open on an entry
  // that contradicts the proposed name.
  if (!givenExtension.empty())
    request.FilterIndex = VXFilterIndexOfExt(Filter, givenExtension, true, false);
  else if (FileType >= 0)
    request.FilterIndex = VXFilterIndexOfFileType(Filter, FileType, true);
  else
    request.FilterIndex = FilterIndex;
  std::vector<std::string> files;
  int32_t chosenIndex = request.FilterIndex;
  if (!hooks.PromptForFiles(request, files, chosenIndex) || files.empty()) return false;
  Result = files.front();
  if (extensionOf(Result).empty()) {
    std::string extension;
    // chosenIndex is used rather than request.FilterIndex because the hook can change it to the
    // entry the user switched to. "photo" with an entry for ".png" becomes "photo.png".
    VXFilterExtension(Filter, chosenIndex, extension);
    // Only a plain extension is appended: a pattern such as "*" or ".*"
    // would make a file name of it.
    if (extension.size() > 1 && extension[0] == '.' &&
        extension.find_first_of("*?") == std::string::npos)
      Result += extension;
  }
  return true;
}

}  // namespace varnexa
