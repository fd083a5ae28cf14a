// The folder grid's file operations: opening files with the desktop,
// copying, moving, deleting (to the trash), renaming, new folders, the
// clipboard's file lists and the context menu.
//
// A name that becomes part of a new path (a rename, a new folder, the name a
// copied or moved file takes in its new folder) must be one plain name: no
// ".", "..", "/", "\" or control character. Such names can come from the
// file system or the clipboard; they are shown but never used to make a
// path, so nothing lands outside the folder the user chose.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "acquisition/vxxWPD.h"
#include "foundation/prompts.h"
#include "foundation/file_routines.h"
#include "foundation/ui/shell_context_menu.h"
#include "foundation/word_lookup.h"
#include "multiview/varnexa_folder_mview.h"
#include "platform/rtl/lists.h"
#include "platform/widgets/application.h"

namespace varnexa {

namespace {

namespace fs = std::filesystem;

// A shell file operation with the grid's confirmation, progress and error
// options; AllowUndo sends deleted files to the trash.
bool mfoShellOperation(HWND Wnd, uint32_t Operation, const std::vector<std::string>& Files, const std::string& Target,
                       TVXFileOperationOptions Options, bool AllowUndo) {
  // AllowUndo travels outside the option set because it depends on the caller: copy and move pass
  // false, while a delete works it out from vxioSendToRecycleBin and its Permanent argument.
  return VXShellFileOperation(Wnd, Operation, Files, Target, Options.Contains(vxioRenameOnCollision), AllowUndo,
                              Options.Contains(vxioShowConfirmation), Options.Contains(vxioShowProgress),
                              Options.Contains(vxioVerboseErrors));
}

// rfind with start position 0 can match only at the very beginning, so this is a prefix test.
// Names it accepts must not reach the std::filesystem and shell calls below; they go through
// fPortableDevices or are skipped.
bool fldoIsDevicePath(const std::string& Path) {
  return Path.rfind("\\\\?\\", 0) == 0 || Path.rfind("WPD:", 0) == 0;
}

// One name that stays inside the folder it is joined to.
bool fldoPlainName(const std::string& Name) {
  if (Name.empty() || Name == "." || Name == "..") return false;
  // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, fall below
  // 0x20, and every accented name would be refused. As unsigned it is 195 and passes.
  for (char c : Name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

// Gives the folder without a trailing slash, so "/home/a/" becomes "/home/a". The size test keeps
// the root as "/"; callers check for that value before they add their own separator.
std::string fldoFolderOf(const std::string& Path) {
  std::string folder = VXExtractFilePath(Path);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// Whether Inner is Outer or lies below it (both absolute and normal).
bool fldoWithin(const fs::path& Inner, const fs::path& Outer) {
  // Compares whole path components, not characters: "/a/b/c" lies within "/a/b", but "/a/bc" does
  // not, because "bc" differs from "b". Equal paths count as within, which also stops a folder
  // being copied onto itself.
  auto o = Outer.begin();
  auto i = Inner.begin();
  for (; o != Outer.end(); ++o, ++i) {
    if (i == Inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace

// ---- selection --------------------------------------------------------------------------------------

std::vector<std::string> TVarnexaFolderMView::SelectedFileList() {
  // The multi-selection wins; the single selected image is used only when multi-select is off or
  // holds nothing. The result keeps selection order, names each file once, and may mix device
  // paths with ordinary ones, so callers that need real files filter it.
  std::vector<int32_t> indexes;
  if (EnableMultiSelect()) indexes = MultiSelectedImagesList();
  if (indexes.empty() && validIndex(SelectedImage())) indexes.push_back(SelectedImage());
  std::vector<std::string> files;
  for (int32_t idx : indexes) {
    if (!validIndex(idx)) continue;
    // Drives are not files to operate on.
    if (const TVXImageInfo* info = entry(idx); info == nullptr || info->ItemKind == 3) continue;
    const std::string name = ImageFileName(idx);
    // Two entries can carry the same file name; listing it twice would make a later move or delete
    // fail on its second turn.
    if (!name.empty() && std::find(files.begin(), files.end(), name) == files.end()) files.push_back(name);
  }
  return files;
}

// ---- shell ------------------------------------------------------------------------------------------

bool TVarnexaFolderMView::ExecuteFile(int32_t idx, TShellExecuteVerb Verb) {
  // -999 stands for the current image: the visible frame in single-image display, otherwise the
  // selected one. The range check comes afterwards, so an empty grid still ends in false.
  if (idx == -999) idx = DisplayMode() == mdSingle ? VisibleFrame() : SelectedImage();
  if (!validIndex(idx)) return false;
  const std::string name = ImageFileName(idx);
  // A device object has no path the desktop could open, so it is refused here. Exceptions from the
  // shell call are turned into a false result below, so std::exception types do not reach the
  // caller.
  if (name.empty() || fldoIsDevicePath(name)) return false;
  try {
    if (Verb == sevProperties)
      VXShellExecuteEx(Handle(), name, Verb);
    else
      VXShellExecute(Handle(), name, Verb);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// Needs a real folder on the disk; when currentRealFolder is empty, the result is false and
// nothing is launched.
bool TVarnexaFolderMView::ExecuteFolder(TShellExecuteVerb Verb) {
  const std::string folder = currentRealFolder();
  if (folder.empty()) return false;
  try {
    VXShellExecute(Handle(), folder, Verb);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// Shows the desktop's menu for the selected ordinary files. A command chosen there may delete some
// of them, so afterwards the whole grid is checked against the disk, unless a watch is running.
void TVarnexaFolderMView::PopupSystemMenu(int32_t X, int32_t Y) {
  TStringList files;
  for (const std::string& name : SelectedFileList())
    if (!fldoIsDevicePath(name)) files.Add(name);
  if (files.Count() == 0) return;
  // The token is taken before the menu opens because the grid may be destroyed while it is up. It
  // must be tested before any member is touched again.
  const std::shared_ptr<bool> alive = AliveToken();
  if (!VXShowShellContextMenu(Handle(), &files, X, Y) || !*alive) return;
  if (!WatchRunning()) CheckIfFilesDeleted(nullptr);
}

// ---- bringing the grid in line ------------------------------------------------------------------------

void TVarnexaFolderMView::CheckAddFilesToFolder(TStrings* ssFilenames) {
  // Only the last part of each given name is used, joined to the current folder. Callers can
  // therefore pass source paths: "/card/a.jpg" with "/home/p" shown looks for "/home/p/a.jpg".
  const std::string folder = currentRealFolder();
  if (folder.empty() || ssFilenames == nullptr) return;
  const std::shared_ptr<bool> alive = AliveToken();
  for (int32_t i = 0; i < ssFilenames->Count(); ++i) {
    const std::string name = VXExtractFileName(ssFilenames->Strings(i));
    if (!fldoPlainName(name)) continue;
    // The root already ends in its separator; without this case the result would be "//name",
    // which would not match the names the grid holds.
    const std::string path = (folder == "/" ? folder : folder + "/") + name;
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is missing still counts as
    // present. Names already in the grid are passed over, which makes repeated calls harmless.
    if (!fs::exists(fs::symlink_status(path, error)) || FilenameToIndex(path) >= 0) continue;
    (void)AppendFile(path, false, true);
    if (!*alive) return;
  }
}

// Drops entries whose files are gone from the disk. A null list means check every entry except
// drives; an empty list means check none. Callers with nothing to report must therefore pass an
// empty list, not null.
void TVarnexaFolderMView::CheckIfFilesDeleted(TStrings* ssFilenames) {
  const std::string selected = SelectedFilename();
  const std::shared_ptr<bool> alive = AliveToken();
  // Names are collected before anything is removed, since each RemoveFile shifts the indexes of
  // the entries behind it.
  std::vector<std::string> gone;
  if (ssFilenames != nullptr) {
    for (int32_t i = 0; i < ssFilenames->Count(); ++i) gone.push_back(ssFilenames->Strings(i));
  } else {
    for (int32_t i = 0; i < ImageCount(); ++i)
      if (const TVXImageInfo* info = entry(i); info != nullptr && info->ItemKind != 3) gone.push_back(ImageFileName(i));
  }
  // The lock holds back updates until the whole batch is removed. The early return skips the
  // unlock because the grid no longer exists at that point.
  LockUpdate();
  for (const std::string& name : gone) {
    std::error_code error;
    if (name.empty() || fldoIsDevicePath(name) || fs::exists(fs::symlink_status(name, error))) continue;
    (void)RemoveFile(name);
    if (!*alive) return;
  }
  UnlockUpdate();
  // Removing entries can shift the selection to another file, so it is set again by name, provided
  // the file that was selected is still listed.
  if (*alive && !selected.empty() && FilenameToIndex(selected) >= 0) SetSelectedFilename(selected);
}

// ---- copy, move, delete -----------------------------------------------------------------------------

bool TVarnexaFolderMView::transferDeviceFiles(uint32_t Operation, const std::vector<std::string>& Sources,
                                              const std::string& Dest) {
  // Handles both directions: onto the device when Dest is a device path, otherwise from the device
  // to a folder on the disk. A source that doesn't qualify makes the result false, but the others
  // are still transferred.
  TVXPortableDevices* devices = fPortableDevices.get();
  if (devices == nullptr || Sources.empty()) return false;
  const bool move = Operation == FO_MOVE;
  bool ok = true;
  if (fldoIsDevicePath(Dest)) {
    // Onto the device: only into the device folder the grid shows, whose
    // object the browser holds as its active folder.
    const std::vector<std::string> parts = folderParts();
    // The copy goes to the active folder's ID, not to Dest itself, so Dest must be the one folder
    // shown. With several folders shown, or another device folder named, files would land in the
    // wrong place.
    if (parts.size() != 1 || parts[0] != Dest || devices->ActiveFolderID().empty()) return false;
    TStringList files;
    for (const std::string& source : Sources) {
      std::error_code error;
      // Only regular files on the disk can be sent; folders, missing files and other device
      // objects are refused one by one.
      if (source.empty() || fldoIsDevicePath(source) || !fs::is_regular_file(source, error) ||
          !fldoPlainName(VXExtractFileName(source))) {
        ok = false;
        continue;
      }
      files.Add(source);
    }
    // The call stands before "&& ok" so that an earlier refusal cannot short-circuit it away. The
    // same order is used for the other combined results in this file.
    if (files.Count() > 0)
      ok = devices->CopyFileToDevice(devices->ActiveDeviceID(), devices->ActiveFolderID(), &files, move) >= 0 && ok;
    // The device's folder changed: list it again.
    RefreshFileList();
    return ok;
  }
  std::error_code error;
  if (Dest.empty() || !fs::is_directory(Dest, error)) return false;
  // Made absolute and normal so that it can be compared with currentRealFolder as text below.
  const std::string target = fs::absolute(Dest, error).lexically_normal().string();
  std::vector<std::string> moved;
  TStringList copied;
  for (const std::string& source : Sources) {
    const int32_t index = deviceObjectIndex(source);
    // The file's name on the disk comes from the device object, not from the path in the grid, so
    // it is checked as a plain name before it is joined to the target. Only objects of type
    // vxwFile are taken; device folders are refused.
    const TVXWPDObject object = devices->GetObjects(index);
    const std::string name = VXExtractFileName(object.Filename);
    if (index < 0 || object.ID.empty() || object.ObjectType != vxwFile || !fldoPlainName(name)) {
      ok = false;
      continue;
    }
    // A move deletes the object only once its copy is complete on the disk.
    if (devices->CopyFileFromDevice(index, VXIncludeTrailingPathDelimiter(target) + name, false, move)) {
      copied.Add(name);
      if (move) moved.push_back(source);
    } else {
      ok = false;
    }
  }
  // Entries of moved objects are removed only after the loop, so the grid's list stays unchanged
  // while sources are still being looked up by name.
  const std::shared_ptr<bool> alive = AliveToken();
  for (const std::string& name : moved) {
    (void)RemoveFile(name);
    if (!*alive) return ok;
  }
  if (!WatchRunning() && target == currentRealFolder()) CheckAddFilesToFolder(&copied);
  return ok;
}

// Every copy or move ends here, whether it comes from the selection, a drop or the clipboard. It
// sorts out device files, validates each remaining source, hands the accepted ones to the shell in
// one operation and then updates the grid.
bool TVarnexaFolderMView::transferInto(uint32_t Operation, const std::vector<std::string>& Sources,
                                       const std::string& Dest) {
  std::error_code error;
  // Files of a device, or onto one, go through the device browser.
  if (!Sources.empty() && (fldoIsDevicePath(Dest) || std::all_of(Sources.begin(), Sources.end(), fldoIsDevicePath)))
    return transferDeviceFiles(Operation, Sources, Dest);
  // Reached with at least one ordinary source and a Dest on the disk; the target must already
  // exist, as it is not created here.
  if (Sources.empty() || Dest.empty() || !fs::is_directory(Dest, error)) return false;
  const fs::path target = fs::absolute(Dest, error).lexically_normal();
  if (error) return false;
  std::vector<std::string> accepted;
  bool ok = true;
  for (const std::string& source : Sources) {
    // Device files mixed with files of the computer: each kind goes its own
    // way, the device files through the device browser.
    if (!source.empty() && fldoIsDevicePath(source)) {
      ok = transferDeviceFiles(Operation, {source}, Dest) && ok;
      continue;
    }
    if (source.empty()) {
      ok = false;
      continue;
    }
    // Normalising first means a source like "/a/b/../c" is judged by its real last name "c", and
    // that the comparisons with the target work on like forms.
    const fs::path from = fs::absolute(source, error).lexically_normal();
    // The name the entry takes in the target is its own name: one plain
    // name, and not a folder copied into itself.
    if (error || !fldoPlainName(from.filename().string()) || fldoWithin(target, from)) {
      ok = false;
      continue;
    }
    // Already there: nothing to do for a move, a copy needs a new name.
    if (from.parent_path() == target && !(Operation == FO_COPY && fFileOperationOptions.Contains(vxioRenameOnCollision))) {
      // A move into the folder the file is already in counts as done, so the result stays true. A
      // copy there without rename-on-collision produces nothing and is reported as a failure.
      if (Operation == FO_COPY) ok = false;
      continue;
    }
    accepted.push_back(from.string());
  }
  if (!accepted.empty()) {
    ok = mfoShellOperation(Handle(), Operation, accepted, target.string(), fFileOperationOptions, false) && ok;
  }
  // Without a running watch the grid is brought in line here. The names list may be empty but is
  // never null, so CheckIfFilesDeleted looks at these files alone. Sources go first, then new
  // files are added if the target is the folder shown.
  if (!WatchRunning()) {
    TStringList names;
    for (const std::string& name : accepted) names.Add(name);
    const std::shared_ptr<bool> alive = AliveToken();
    if (Operation == FO_MOVE) CheckIfFilesDeleted(&names);
    if (*alive && target.string() == currentRealFolder()) CheckAddFilesToFolder(&names);
  }
  return ok;
}

bool TVarnexaFolderMView::MoveSelectedFilesToFolder(const std::string& sDestFolder) {
  return transferInto(FO_MOVE, SelectedFileList(), sDestFolder);
}

bool TVarnexaFolderMView::CopySelectedFilesToFolder(const std::string& sDestFolder) {
  return transferInto(FO_COPY, SelectedFileList(), sDestFolder);
}

bool TVarnexaFolderMView::MoveFilesToCurrentFolder(TStrings* ssFiles) {
  if (ssFiles == nullptr) return false;
  std::vector<std::string> files;
  for (int32_t i = 0; i < ssFiles->Count(); ++i) files.push_back(ssFiles->Strings(i));
  // A device folder the grid shows takes files too.
  const std::vector<std::string> parts = folderParts();
  // If neither a single device folder nor a real folder is shown, the target is empty and
  // transferInto refuses it.
  const std::string target =
      parts.size() == 1 && fldoIsDevicePath(parts[0]) ? parts[0] : currentRealFolder();
  return transferInto(FO_MOVE, files, target);
}

bool TVarnexaFolderMView::CopyFilesToCurrentFolder(TStrings* ssFiles) {
  if (ssFiles == nullptr) return false;
  std::vector<std::string> files;
  for (int32_t i = 0; i < ssFiles->Count(); ++i) files.push_back(ssFiles->Strings(i));
  // A device folder the grid shows takes files too.
  const std::vector<std::string> parts = folderParts();
  const std::string target =
      parts.size() == 1 && fldoIsDevicePath(parts[0]) ? parts[0] : currentRealFolder();
  return transferInto(FO_COPY, files, target);
}

// Device objects and ordinary files are split, because they are deleted in different ways. Device
// objects go first; if the grid is destroyed while their entries are removed, the ordinary files
// are left alone.
bool TVarnexaFolderMView::deleteFiles(const std::vector<std::string>& Files, bool Permanent) {
  std::vector<std::string> local;
  bool ok = true;
  TStringList indexes;
  std::vector<std::string> onDevice;
  for (const std::string& name : Files) {
    if (!fldoIsDevicePath(name)) {
      local.push_back(name);
      continue;
    }
    // Device objects have no trash: they are deleted for good.
    const int32_t index = deviceObjectIndex(name);
    if (index < 0) {
      ok = false;
      continue;
    }
    // The device browser takes object indexes as text. All are gathered before the single delete
    // call, since deleting one at a time could shift those still to come.
    indexes.Add(std::to_string(index));
    onDevice.push_back(name);
  }
  if (!onDevice.empty()) {
    const bool deleted = fPortableDevices->DeleteFromDevice(&indexes, true) >= 0;
    ok = deleted && ok;
    // The entries of what the device no longer holds go; a refused delete
    // keeps them all (the device tells nothing per object here).
    const std::shared_ptr<bool> alive = AliveToken();
    if (deleted)
      for (const std::string& name : onDevice) {
        (void)RemoveFile(name);
        if (!*alive) return ok;
      }
  }
  // Nothing to delete at all gives false, whereas a successful delete of device objects alone
  // gives true.
  if (local.empty()) return ok && !onDevice.empty();
  // A delete never renames.
  TVXFileOperationOptions options = fFileOperationOptions;
  options.Exclude(vxioRenameOnCollision);
  // The trash is used only if the caller didn't ask for a permanent delete and the options name
  // it; either condition failing deletes for good.
  ok = mfoShellOperation(Handle(), FO_DELETE, local, std::string(), options,
                         !Permanent && fFileOperationOptions.Contains(vxioSendToRecycleBin)) &&
       ok;
  // The disk decides which entries go: files the user kept in a confirmation, or that could not be
  // deleted, still exist and stay in the grid.
  if (!WatchRunning()) {
    TStringList names;
    for (const std::string& name : local) names.Add(name);
    CheckIfFilesDeleted(&names);
  }
  return ok;
}

bool TVarnexaFolderMView::DeleteSelectedFilesFromFolder() { return DeleteSelectedFilesFromFolder(false); }

bool TVarnexaFolderMView::DeleteSelectedFilesFromFolder(bool Permanent) {
  return deleteFiles(SelectedFileList(), Permanent);
}

// ---- rename and new folder --------------------------------------------------------------------------

bool TVarnexaFolderMView::RenameFile(int32_t idx, const std::string& NewName) {
  // The new name may come straight from text typed in the grid, so it must be plain before a path
  // is built from it. "../x.jpg" is refused and the file stays where it is.
  if (!validIndex(idx) || !fldoPlainName(NewName)) return false;
  if (const TVXImageInfo* info = entry(idx); info == nullptr || info->ItemKind == 3) return false;
  const std::string old = ImageFileName(idx);
  if (old.empty() || fldoIsDevicePath(old)) return false;
  const std::string folder = fldoFolderOf(old);
  const std::string renamed = (folder == "/" ? folder : folder + "/") + NewName;
  // An unchanged name is a success with no work, which spares the user a pointless confirmation.
  if (renamed == old) return true;
  if (!VXRenameFile(Handle(), old, NewName, true, fFileOperationOptions.Contains(vxioVerboseErrors),
                    fFileOperationOptions.Contains(vxioShowConfirmation), false))
    return false;
  // The list may have changed while the rename was under way, so the entry is renamed only if this
  // index still holds the old name.
  if (!WatchRunning() && validIndex(idx) && ImageFileName(idx) == old) {
    SetImageFileName(idx, renamed);
    UpdateImage(idx);
  }
  return true;
}

bool TVarnexaFolderMView::CreateNewFolder(const std::string& FolderName, bool PromptForName) {
  const std::string folder = currentRealFolder();
  if (folder.empty()) return false;
  std::string name = FolderName;
  if (PromptForName) {
    // The dialog starts with FolderName and writes the answer back into name. Cancelling returns
    // false without an error message.
    if (!VXInputQuery(VXGetMsgWord(VXMsg_CreateFolder), VXGetMsgWord(VXMsg_NameOfNewFolder), name)) return false;
  }
  if (name.empty()) return false;
  const std::string path = (folder == "/" ? folder : folder + "/") + name;
  // The plain-name test comes first, so mkdir never runs on a refused name. An existing entry of
  // that name makes mkdir fail too. The process's umask takes its bits off the 0777 mode.
  if (!fldoPlainName(name) || ::mkdir(path.c_str(), 0777) != 0) {
    // A refused name never set errno, so EINVAL stands in for it in the message.
    const int code = fldoPlainName(name) ? errno : EINVAL;
    if (fFileOperationOptions.Contains(vxioVerboseErrors))
      Application()->MessageBox("Unable to create \"" + path + "\"\r\n" + std::strerror(code), std::string(), true);
    return false;
  }
  if (!WatchRunning()) (void)AppendFile(path, false, false);
  return true;
}

// Editing a text that shows the file name renames the file; other texts go to the base class. The
// result is then RenameFile's, so it is false for a drive or a device object.
bool TVarnexaFolderMView::SetDisplayText(int32_t idx, TVXMTextPos Position, const std::string& NewText) {
  if (validIndex(idx) && !ImageFileName(idx).empty()) {
    const TVXVarnexaMViewDefaultText kind = GetPositionDefaultText(Position);
    if (kind == vxdtFilename) return RenameFile(idx, NewText);
    if (kind == vxdtFilenameNoExt) {
      // The extension is fetched in lower case just for its length, and the original letters are
      // cut from the end of the name. With ".jpg" found in "Photo.JPG", the last 4 characters are
      // ".JPG", so "Trip" becomes "Trip.JPG".
      const std::string ext = VXExtractFileExtLower(ImageFileName(idx), true);
      const std::string name = VXExtractFileName(ImageFileName(idx));
      // The old extension as it was written.
      return RenameFile(idx, NewText + name.substr(name.size() - ext.size()));
    }
  }
  return TVarnexaMView::SetDisplayText(idx, Position, NewText);
}

// ---- dragging and dropping files ----------------------------------------------------------------------

TVXFileDragDrop* TVarnexaFolderMView::dragDrop() {
  // Created on first use and shared by dragging and dropping. The grid owns the helper, so the
  // captured this stays valid as long as the helper can call back.
  if (!fDragDrop) {
    fDragDrop = std::make_unique<TVXFileDragDrop>(nullptr);
    fDragDrop->OnFileDrop = [this](TObject*, int32_t, int32_t, TStrings* Files, int32_t Effect) {
      filesDropped(Files, Effect);
    };
  }
  return fDragDrop.get();
}

void TVarnexaFolderMView::SetAutoDropFiles(TVXFileDragDropActions Value) {
  fAutoDropFiles = Value;
  // Turning dropping off when no helper exists needs no work. An existing one still goes through
  // the steps below, so that dropping is disabled on it.
  if (Value.Empty() && !fDragDrop) return;
  TVXFileDragDrop* dd = dragDrop();
  dd->SetDropActions(Value);
  dd->SetDropControl(this);
  dd->SetEnableDropping(!Value.Empty());
}

void TVarnexaFolderMView::filesDropped(TStrings* Files, int32_t Effect) {
  if (Files == nullptr) return;
  const std::shared_ptr<bool> alive = AliveToken();
  // The handler runs before the automatic move or copy and gets the same list object, so changes
  // it makes to the list carry over. It may also destroy the grid, hence the token.
  if (OnDropFiles) {
    OnDropFiles(this, Files, Effect);
    if (!*alive) return;
  }
  // Effect 2 moves and 1 copies, each only if fAutoDropFiles allows that action. With other
  // values, nothing beyond the handler happens.
  if (Effect == 2 && fAutoDropFiles.Contains(vxdaMove))
    (void)MoveFilesToCurrentFolder(Files);
  else if (Effect == 1 && fAutoDropFiles.Contains(vxdaCopy))
    (void)CopyFilesToCurrentFolder(Files);
}

void TVarnexaFolderMView::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // A left press on an image only arms a drag; MouseMove decides whether it starts. Presses
  // elsewhere, or with no drag actions set, disarm it.
  fDragArmed = Button == mbLeft && !fAutoDragFiles.Empty() && ImageAtPos(X, Y) >= 0;
  fDragStartX = X;
  fDragStartY = Y;
  TVarnexaMView::MouseDown(Button, Shift, X, Y);
}

void TVarnexaFolderMView::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TVarnexaMView::MouseMove(Shift, X, Y);
  if (!fDragArmed) return;
  // The button can be released without this method seeing it, so a move without the left button
  // cancels the armed drag.
  if (!Shift.Contains(ssLeft)) {
    fDragArmed = false;
    return;
  }
  // The pointer must travel 5 pixels along one axis: from (100, 50), (104, 54) is still a click,
  // while (105, 50) starts the drag.
  if (std::abs(X - fDragStartX) < 5 && std::abs(Y - fDragStartY) < 5) return;
  // Disarmed before dragging begins, so further mouse moves cannot start a second drag from the
  // same press.
  fDragArmed = false;
  TStringList files;
  for (const std::string& name : SelectedFileList())
    if (!fldoIsDevicePath(name)) files.Add(name);
  if (files.Count() == 0) return;
  const std::shared_ptr<bool> alive = AliveToken();
  dragDrop()->InitiateDragging(&files, fAutoDragFiles);
  // A move out of the grid took the files away.
  if (*alive && !WatchRunning()) CheckIfFilesDeleted(&files);
}

// ---- clipboard --------------------------------------------------------------------------------------

int32_t TVarnexaFolderMView::putSelectionOnClipboard(bool Cut) {
  TStringList files;
  for (const std::string& name : SelectedFileList())
    if (!fldoIsDevicePath(name)) files.Add(name);
  if (files.Count() == 0) return 0;
  const bool put = Cut ? VXCutFilesToClipboard(Handle(), &files) : VXCopyFilesToClipboard(Handle(), &files);
  return put ? files.Count() : 0;
}

int32_t TVarnexaFolderMView::CutSelectedFilesToClipboard() { return putSelectionOnClipboard(true); }

int32_t TVarnexaFolderMView::CopySelectedFilesToClipboard() { return putSelectionOnClipboard(false); }

bool TVarnexaFolderMView::CanPasteFilesFromClipboard() {
  // Pasting needs a real folder on the disk, so it isn't offered while a device folder is shown,
  // although such a folder accepts files through CopyFilesToCurrentFolder.
  return !currentRealFolder().empty() && VXClipboardHasFiles(Handle());
}

bool TVarnexaFolderMView::PasteFilesFromClipboard() {
  const std::string folder = currentRealFolder();
  if (folder.empty()) return false;
  TStringList files;
  bool cut = false;
  // The call fills both the list and the cut flag; cut then selects between moving and copying
  // below.
  if (!VXPasteFilesFromClipboard(Handle(), &files, cut) || files.Count() == 0) return false;
  return cut ? MoveFilesToCurrentFolder(&files) : CopyFilesToCurrentFolder(&files);
}

}  // namespace varnexa
