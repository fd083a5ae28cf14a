// The folder grid: the folder and its special names, the listing, the
// folder watch, sorting by the column header, keys and clicks, snapshots.

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "acquisition/vxxWPD.h"
#include "foundation/dir_content.h"
#include "foundation/file_routines.h"
#include "foundation/stream_records.h"
#include "foundation/word_lookup.h"
#include "io/format_registry.h"
#include "mio/varnexa_mio.h"
#include "multiview/varnexa_folder_mview.h"
#include "platform/gui/canvas.h"
#include "platform/gui/keyboard.h"
#include "platform/gui/window.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/save_file_stream.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_utils.h"
#include "platform/rtl/sysutils.h"

namespace varnexa {

namespace {

namespace fs = std::filesystem;

// The virtual key codes of the function keys are consecutive, so F5 is F1 + 4 and F10 is F1 + 9.
constexpr uint16_t kFldrKeyF5 = VK_F1 + 4;
constexpr uint16_t kFldrKeyF10 = VK_F1 + 9;

// A device object's path: its files are not on the file system.
bool fldrIsDevicePath(const std::string& Path) {
  // "WPD:" is the prefix RefreshFileList gives to connected devices. Both prefixes are compared
  // exactly, including letter case.
  return Path.rfind("\\\\?\\", 0) == 0 || Path.rfind("WPD:", 0) == 0;
}

// A single "/" is kept, so the root stays the root: "/a//" becomes "/a" and "//" becomes "/".
std::string fldrWithoutTrailingDelimiter(std::string Path) {
  while (Path.size() > 1 && Path.back() == '/') Path.pop_back();
  return Path;
}

// The folder of the running program.
std::string fldrProgramFolder() {
  // The link names the running executable. If it cannot be read, the current folder is used; both
  // calls report through the error code and do not throw for a file-system error.
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (!error) return exe.parent_path().string();
  return fs::current_path(error).string();
}

// A folder value may name several folders separated by "|". Empty parts are dropped, so "a||b"
// gives "a" and "b".
std::vector<std::string> fldrSplitFolders(const std::string& Value) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= Value.size()) {
    const std::size_t bar = Value.find('|', start);
    const std::string part = Value.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (!part.empty()) parts.push_back(part);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return parts;
}

// The sort key of a text column by the kind of text it shows.
TVXVarnexaMViewSortBy fldrSortKeyOf(TVXVarnexaMViewDefaultText Kind, TVXMTextPos Col) {
  // Columns showing a size or a date sort by the value, since as text "10 KB" would come before "9
  // KB". Where a column shows two things, the first decides: dimensions before size, date before
  // size.
  switch (Kind) {
    case vxdtFilename:
    case vxdtFilenameNoExt: return vxsbFilenameWithoutPath;
    case vxdtFilePath: return vxsbFilename;
    case vxdtImageDimensions:
    case vxdtImageDimAndSize: return vxsbImageSize;
    case vxdtFileSize: return vxsbFileSize;
    case vxdtFileCreateDate:
    case vxdtFileCreateDateTime:
    case vxdtFileCreateDateAndSize: return vxsbCreateDate;
    case vxdtFileEditDate:
    case vxdtFileEditDateTime:
    case vxdtFileEditDateAndSize: return vxsbEditDate;
    case vxdtFileType: return vxsbFileType;
    case vxdtFileExt: return vxsbFileExtension;
    default: break;
  }
  // A column without a value of its own sorts by the text displayed in that position.
  return Col == vxmtpTop ? vxsbTopText : Col == vxmtpBottom ? vxsbBottomText : vxsbInfoText;
}

// The snapshot's extra block as read, applied once the whole snapshot has
// been accepted.
struct FldrSnapshotExtra {
  // Set last by the reader, so it is true only if the whole block was read and passed its checks.
  bool present = false;
  std::string folder;
  // Enumerations are kept as plain integers until their range was checked; LoadSnapshot casts them
  // afterwards.
  int32_t fileTypes = 0;
  std::string fileTypesMask;
  std::string exclusionMask;
  int32_t sortOrder = vxsbNone;
  int32_t sortOptions = 0;
  bool includeSubFolders = false;
  bool showHiddenFiles = false;
  bool showFolders = true;
  int32_t fileLimit = -1;
  bool showDevices = false;
};

// An option's bit position is its enumerator value. The numbering of the options is thus part of
// the snapshot format and must not change.
int32_t fldrSortOptionBits(TVXMSortOptions Options) {
  int32_t bits = 0;
  for (TVXMSortOption o : {vxsDescending, vxsCaseSensitive, vxsNaturalSorting})
    if (Options.Contains(o)) bits |= 1 << o;
  return bits;
}

// The inverse of fldrSortOptionBits; bits that belong to no option are ignored.
TVXMSortOptions fldrSortOptionsOf(int32_t Bits) {
  TVXMSortOptions options;
  for (TVXMSortOption o : {vxsDescending, vxsCaseSensitive, vxsNaturalSorting})
    if (Bits & (1 << o)) options.Include(o);
  return options;
}

}  // namespace

// ---- construction -----------------------------------------------------------------------------------

TVarnexaFolderMView::TVarnexaFolderMView(TComponent* Owner) : TVarnexaMView(Owner) {}

TVarnexaFolderMView::~TVarnexaFolderMView() {
  // The loading threads reach this level's overrides: they end first.
  fDestroying = true;
  stopLoader();
  // The watch's handler captures this view, so the watch ends before the members it uses are gone.
  stopWatch();
}

// The object is created at the first request and belongs to the view; callers must not delete it.
TVXPortableDevices* TVarnexaFolderMView::PortableDevices() {
  if (fPortableDevices == nullptr) fPortableDevices = std::make_unique<TVXPortableDevices>();
  return fPortableDevices.get();
}

// ---- portable devices -------------------------------------------------------------------------------

void TVarnexaFolderMView::listDeviceFolder(const std::string& Path, std::vector<std::string>& Folders,
                                           std::vector<std::string>& Files,
                                           std::vector<std::pair<std::string, int32_t>>& DeviceIndexes) {
  // Path must not be empty, which holds for the caller because it passes device paths only. If the
  // navigation fails, the three lists stay as they are.
  TVXPortableDevices* devices = PortableDevices();
  if (!devices->NavigateToFolderPath(Path, false, {vxwFile, vxwFolder})) return;
  // A path that already ends in a backslash gets no second one, since the entries are later found
  // by comparing the path text.
  const std::string prefix = Path.back() == '\\' ? Path : Path + "\\";
  int32_t fileCount = 0;
  const int32_t count = devices->ObjectCount();
  for (int32_t i = 0; i < count; ++i) {
    const TVXWPDObject object = devices->GetObjects(i);
    // A name that would make another path of the device is left out.
    if (object.FriendlyName.empty() || object.FriendlyName.find('\\') != std::string::npos) continue;
    // The limit, the hidden flag and the kind test apply to files. Folders depend on fShowFolders
    // alone.
    if (object.ObjectType == vxwFolder) {
      if (!fShowFolders) continue;
      Folders.push_back(prefix + object.FriendlyName);
    } else {
      if (!fShowHiddenFiles && object.IsHidden) continue;
      // Skipped and not broken off, because folders may still follow among the remaining objects.
      if (fFileLimit > -1 && fileCount >= fFileLimit) continue;
      // The kind is judged by Filename, while the path shown is built from FriendlyName.
      if (!fileKindListed(object.Filename)) continue;
      Files.push_back(prefix + object.FriendlyName);
      ++fileCount;
    }
    // Remembers under which object index the path was listed. RefreshFileList looks the path up
    // here and stores the index as the image ID of the file's entry.
    DeviceIndexes.emplace_back(prefix + object.FriendlyName, i);
  }
}

int32_t TVarnexaFolderMView::deviceObjectIndex(const std::string& Path) {
  // For a device file the image ID holds the object index that RefreshFileList stored. The result
  // is -1 if the path is not in the grid or no device object was created yet.
  const int32_t idx = FilenameToIndex(Path);
  return idx >= 0 && fPortableDevices != nullptr ? ImageID(idx) : -1;
}

// ---- folder -----------------------------------------------------------------------------------------

std::string TVarnexaFolderMView::NormalizeFolder(const std::string& sFolder) {
  // Only the desktop has a real folder behind its special name here. Drives and devices become an
  // empty string, which callers take as "no folder on the file system". Any other text is returned
  // unchanged.
  if (SameText(sFolder, VXF_DESKTOP_FOLDER)) return VXGetDesktopFolderPath();
  if (SameText(sFolder, VXF_DRIVES_FOLDER) || SameText(sFolder, VXF_CONNECTED_DEVICES)) return std::string();
  return sFolder;
}

std::string TVarnexaFolderMView::resolveFolder(const std::string& Value) const {
  // Every part is resolved by itself and the results are joined with "|" again. The value has to
  // be resolved before fFolder changes, because relative parts start from the folder shown.
  std::string joined;
  for (const std::string& part : fldrSplitFolders(Value)) {
    std::string resolved = part;
    if (SameText(part, VXF_ROOT_DIRECTORY)) {
      resolved = "/";
    } else if (SameText(part, VXF_MYDOCUMENTS_FOLDER)) {
      resolved = VXGetMyDocumentsFolder();
    } else if (SameText(part, VXF_MYPICTURES_FOLDER)) {
      resolved = VXGetMyPicturesFolder();
    } else if (SameText(part, VXF_MYVIDEOS_FOLDER)) {
      resolved = VXGetMyVideosFolder();
    } else if (SameText(part, VXF_APPEXE_FOLDER)) {
      // While a form is designed, the running program is the design tool, so its folder would be
      // the wrong answer; the current folder is used instead.
      resolved = ComponentState().Contains(csDesigning) ? fs::current_path().string() : fldrProgramFolder();
    } else if (SameText(part, VXF_DESKTOP_FOLDER) || SameText(part, VXF_DRIVES_FOLDER) ||
               SameText(part, VXF_CONNECTED_DEVICES) || fldrIsDevicePath(part)) {
      // These stay as names and are not turned into paths; RefreshFileList recognizes them and
      // lists each in its own way.
      resolved = part;
    } else {
      // A relative folder ("../photos") is taken from the current one, and
      // "a/../b" becomes "b": the folder shown is the folder listed.
      fs::path path(part);
      // With "/home/a/pics" shown, "../photos" becomes "/home/a/pics/../photos" and is then
      // reduced to "/home/a/photos".
      if (path.is_relative()) {
        // Empty when several folders, the drives or a device are shown; the current folder of the
        // process is the base then.
        const std::string base = currentRealFolder();
        std::error_code error;
        path = (base.empty() ? fs::current_path(error) : fs::path(base)) / path;
      }
      // Works on the text alone, so a folder that does not exist is accepted and a symbolic link
      // in front of ".." is not followed.
      resolved = path.lexically_normal().string();
    }
    // "/a/b/" and "/a/b" have to give the same text, since SetFolder recognizes an unchanged
    // folder by comparing strings.
    resolved = fldrWithoutTrailingDelimiter(resolved);
    if (resolved.empty()) continue;
    if (!joined.empty()) joined += '|';
    joined += resolved;
  }
  return joined;
}

std::vector<std::string> TVarnexaFolderMView::folderParts() const { return fldrSplitFolders(fFolder); }

std::string TVarnexaFolderMView::currentRealFolder() const {
  // Gives a path only if the grid shows exactly one folder of the file system. Relative folders,
  // the parent folder and the watch build on this and treat an empty result as "not available".
  const std::vector<std::string> parts = folderParts();
  if (parts.size() != 1) return std::string();
  const std::string folder = fldrWithoutTrailingDelimiter(NormalizeFolder(parts[0]));
  if (folder.empty() || fldrIsDevicePath(folder) || folder.front() != '/') return std::string();
  return folder;
}

void TVarnexaFolderMView::SetFolder(const std::string& Value, bool Force) {
  // Resolved first, so the comparison and the handlers see the final form of the value and not
  // what the caller typed.
  const std::string resolved = resolveFolder(Value);
  // Folders differing in letter case are different folders here.
  if (resolved == fFolder && !Force) return;
  stopWatch();
  if (OnFolderChanging) {
    bool allow = true;
    const std::shared_ptr<bool> alive = AliveToken();
    OnFolderChanging(this, resolved, allow);
    // A refusal leaves fFolder and the listed entries as they were.
    if (!*alive || !allow) return;
  }
  fFolder = resolved;
  // While the component is being loaded or updates are locked, the listing is only noted. Loaded
  // or the last UnlockUpdate makes up for it, so several changes cost a single listing.
  if (!ComponentState().Contains(csLoading) && LockUpdateCount() == 0) {
    RefreshFileList();
  } else {
    fRefreshPending = true;
  }
  if (OnFolderChanged) OnFolderChanged(this);
}

void TVarnexaFolderMView::SetFolderEx(const std::string& sFolder, TVXFolderFileTypes xFileTypes,
                                      const std::string& sFileTypesMask, const std::string& sExclusionMask,
                                      const std::string& sFilenameFilter) {
  // The fields are set directly, because each setter would list the folder again. Under the lock
  // SetFolder merely marks the refresh, which runs with the last unlock.
  LockUpdate();
  fFileTypes = xFileTypes;
  fFileTypesMask = sFileTypesMask;
  fExclusionMask = sExclusionMask;
  SetFilenameFilter(sFilenameFilter);
  // Forced, since the masks may have changed while the folder is the same.
  SetFolder(sFolder, true);
  UnlockUpdate();
}

// Passes on the special name, not the path; resolveFolder looks the path up when the folder is
// set.
void TVarnexaFolderMView::SetDefaultFolder(TVXDefaultFolder Value) {
  fDefaultFolder = Value;
  const char* name = nullptr;
  switch (Value) {
    case vxdfNone: SetFolder(std::string()); return;
    case vxdfDesktop: name = VXF_DESKTOP_FOLDER; break;
    case vxdfDrives: name = VXF_DRIVES_FOLDER; break;
    case vxdfRootDir: name = VXF_ROOT_DIRECTORY; break;
    case vxdfMyDocuments: name = VXF_MYDOCUMENTS_FOLDER; break;
    case vxdfMyPictures: name = VXF_MYPICTURES_FOLDER; break;
    case vxdfMyVideos: name = VXF_MYVIDEOS_FOLDER; break;
    case vxdfDevices: name = VXF_CONNECTED_DEVICES; break;
    case vxdfAppExe: name = VXF_APPEXE_FOLDER; break;
    // "Specified" means a folder chosen elsewhere, so the present one stays.
    case vxdfSpecified: return;
  }
  if (name != nullptr) SetFolder(name);
}

bool TVarnexaFolderMView::PromptForFolder() {
  // The dialog opens at the folder shown if there is a single real one. When it is cancelled,
  // neither the folder nor the flags change.
  std::string folder = currentRealFolder();
  if (!VXBrowseForFolder(VXGetMsgWord(VXMsg_SelectAFolderToOpen), folder, Handle(), 1, std::string())) return false;
  fFolderOpenedByUser = true;
  // Marks the folder as one chosen directly, so the property no longer names one of the predefined
  // folders.
  fDefaultFolder = vxdfSpecified;
  SetFolder(folder);
  return true;
}

bool TVarnexaFolderMView::OpenFolder(int32_t idx) {
  if (!validIndex(idx) || ImageType(idx) != vxftFolder) return false;
  // Copied, because SetFolder clears the entries from which the name comes.
  const std::string path = ImageFileName(idx);
  if (path.empty()) return false;
  fFolderOpenedByUser = true;
  fDefaultFolder = vxdfSpecified;
  SetFolder(path);
  return true;
}

bool TVarnexaFolderMView::CanOpenParentFolder() { return !currentRealFolder().empty(); }

bool TVarnexaFolderMView::OpenParentFolder() {
  const std::string folder = currentRealFolder();
  // From the drives, a device or several folders there is no way up, and the call reports false.
  if (folder.empty()) return false;
  fFolderOpenedByUser = true;
  // Above the root come the drives.
  if (folder == "/") {
    fDefaultFolder = vxdfDrives;
    SetFolder(VXF_DRIVES_FOLDER);
    return true;
  }
  fDefaultFolder = vxdfSpecified;
  // The parent of "/a/b" is "/a" and that of "/a" is "/", which the next call then leaves for the
  // drives.
  SetFolder(fs::path(folder).parent_path().string());
  return true;
}

// ---- listing ----------------------------------------------------------------------------------------

bool TVarnexaFolderMView::fileKindListed(const std::string& Path) const {
  const std::string name = VXExtractFileName(Path);
  // The test for an empty mask is needed: FilenameMatchesFilter accepts everything for an empty
  // filter, so without it every file would be excluded. An exclusion wins over all file types,
  // including vxfAllFiles.
  if (!fExclusionMask.empty() && FilenameMatchesFilter(name, fExclusionMask)) return false;
  switch (fFileTypes) {
    case vxfAllImages: return VXIsKnownImageFile(Path, false);
    case vxfAllImagesAndVideos: return VXIsKnownImageFile(Path, true);
    case vxfAllFiles: return true;
    // An empty custom mask lists every file. An item without a wildcard is found anywhere in the
    // name, so ".jpg" also lists "a.jpg.txt".
    case vxfCustom: return FilenameMatchesFilter(name, fFileTypesMask);
  }
  return false;
}

void TVarnexaFolderMView::listFolder(const std::string& Dir, std::vector<std::string>& Folders,
                                     std::vector<std::string>& Files, int32_t& FileCount,
                                     std::vector<std::string>& Visited) {
  // Collects one folder and then, if asked, walks its subfolders by recursion. FileCount and
  // Visited are shared by the whole walk, so the limit holds for the tree and not for each folder.
  // The caller starts with 0 and an empty Visited.
  std::error_code error;
  // A folder reached twice (through a link) is walked once.
  const std::string real = fs::canonical(Dir, error).string();
  // The canonical path has its links resolved, so a link that leads back to a parent ends here and
  // not in an endless recursion. A folder that cannot be resolved is left out.
  if (error || std::find(Visited.begin(), Visited.end(), real) != Visited.end()) return;
  Visited.push_back(real);
  // True just for the folder the walk began with. Its subfolders become entries of the grid, while
  // deeper ones contribute files only.
  const bool top = Visited.size() == 1;
  // The root already ends in the delimiter; this avoids paths like "//etc".
  const std::string prefix = Dir == "/" ? Dir : Dir + "/";
  std::vector<std::string> subFolders;
  TVXDirContent listing(prefix + "*.*", false);
  std::string name;
  // Folders are requested even if they are not shown, since the walk into subfolders needs them.
  while (listing.GetItem(name, true, true, fShowHiddenFiles)) {
    // Names come from the listing itself: never ".", ".." or with a "/".
    const std::string path = prefix + name;
    if (listing.IsFolder()) {
      if (top && fShowFolders) Folders.push_back(path);
      if (fIncludeSubFolders) subFolders.push_back(path);
      continue;
    }
    // The loop goes on after the limit is reached, because folders may still follow in the
    // listing.
    if (fFileLimit > -1 && FileCount >= fFileLimit) continue;
    if (!fileKindListed(path)) continue;
    Files.push_back(path);
    ++FileCount;
  }
  // Subfolders are walked after the listing is finished, so the files of a folder stand ahead of
  // those below it.
  for (const std::string& sub : subFolders) {
    if (fFileLimit > -1 && FileCount >= fFileLimit) break;
    // The total is not known during the walk, so the progress is reported as 0. The abort flag is
    // read right afterwards, so a handler that sets it stops the walk here.
    if (OnIOProgress) OnIOProgress(this, 0);
    if (walkAborted()) return;
    listFolder(sub, Folders, Files, FileCount, Visited);
  }
}

bool TVarnexaFolderMView::walkAborted() {
  // Without a multi-image front end there is no abort flag and the walk runs to its end.
  TVarnexaMIO* mio = GetMIO();
  return mio != nullptr && mio->Aborting();
}

// Puts the path behind the last entry without selecting it. A folder is inserted for loading on
// demand whatever fLoadOnDemand says, as it holds no image itself.
void TVarnexaFolderMView::appendEntry(const std::string& Path, bool IsFolder) {
  const int32_t idx = ImageCount();
  InsertImage(idx, Path, fLoadOnDemand || IsFolder, DefaultTopText(), DefaultInfoText(), DefaultBottomText(), false);
  // The name is checked because insertion may run handlers that change the list; another entry
  // must not be turned into a folder.
  if (TVXImageInfo* info = entry(idx); info != nullptr && info->FileName == Path && IsFolder) info->ItemKind = 2;
}

// Lists all parts into plain vectors first, then fills the grid under an update lock, and finally
// sorts, selects and starts the watch again. Handlers can destroy the view on the way, hence the
// repeated tests of the token.
void TVarnexaFolderMView::RefreshFileList() {
  // Cleared at the start, because this call is the refresh that was waiting.
  fRefreshPending = false;
  stopWatch();
  // Remembered by name, since the index means nothing in the new list.
  const std::string selected = SelectedFilename();
  const std::shared_ptr<bool> alive = AliveToken();
  Clear();
  if (!*alive || fFolder.empty()) return;
  // The multi-image front end's abort flag stops the walk and the filling.
  if (TVarnexaMIO* mio = GetMIO()) mio->SetAborting(false);

  std::vector<std::string> folders, files;
  std::vector<std::pair<std::string, int32_t>> deviceIndexes;
  // The volumes are only noted here and filled in below, where the update lock is held; they stand
  // ahead of the folders and files.
  bool listDrives = false;
  for (const std::string& part : folderParts()) {
    if (SameText(part, VXF_DRIVES_FOLDER)) {
      listDrives = true;
      if (fEnableSpecialFolders) {
        for (const std::string& special :
             {VXGetDesktopFolderPath(), VXGetMyDocumentsFolder(), VXGetMyPicturesFolder(), VXGetMyVideosFolder()}) {
          const std::string path = fldrWithoutTrailingDelimiter(special);
          std::error_code error;
          // A personal folder that does not exist on this system is left out.
          if (!path.empty() && fs::is_directory(path, error)) folders.push_back(path);
        }
      }
      continue;
    }
    if (SameText(part, VXF_CONNECTED_DEVICES)) {
      // Each device is a folder named "WPD:" and its friendly name.
      TVXPortableDevices* devices = PortableDevices();
      if (devices->RefreshDevices())
        for (int32_t i = 0; i < devices->DeviceCount(); ++i) {
          const std::string name = devices->GetDevices(i).FriendlyName;
          // A backslash separates the levels of a device path, so a device name containing one
          // would lead to a different place.
          if (!name.empty() && name.find('\\') == std::string::npos) folders.push_back("WPD:" + name);
        }
      continue;
    }
    if (fldrIsDevicePath(part)) {
      listDeviceFolder(part, folders, files, deviceIndexes);
      continue;
    }
    const std::string folder = fldrWithoutTrailingDelimiter(NormalizeFolder(part));
    // What is left at this point has to be an absolute path of the file system; anything else is
    // passed over.
    if (folder.empty() || folder.front() != '/') continue;
    // Count and visited folders start afresh for each part, so with two folders and a limit of 10
    // up to 20 files are listed.
    int32_t count = 0;
    std::vector<std::string> visited;
    listFolder(folder, folders, files, count, visited);
  }

  LockUpdate();
  const bool wasPending = fRefreshPending;
  if (listDrives) (void)FillWithDrives();
  // Drives are not part of this total. It cannot be 0 where it divides below, because the loop
  // body runs only if there is at least one path.
  const int32_t total = static_cast<int32_t>(folders.size() + files.size());
  int32_t i = 0;
  bool aborted = walkAborted();
  // The first pass adds the folders, the second the files.
  for (int pass = 0; pass < 2 && !aborted; ++pass) {
    for (const std::string& path : pass == 0 ? folders : files) {
      appendEntry(path, pass == 0);
      if (!*alive) return;
      // A device file's entry names its object by the index in the list.
      if (pass == 1 && fldrIsDevicePath(path))
        for (const auto& [name, index] : deviceIndexes)
          if (name == path) {
            // The entry just appended is the last one. deviceObjectIndex later reads the object's
            // index back from this ID.
            SetImageID(ImageCount() - 1, index);
            break;
          }
      // The percentage is that of the entries before this one: the fourth of 12 has i = 3 and
      // reports 25. It starts at 0 and stays below 100.
      if (TVXProgressEvent progress = GetOnProgress(); progress) progress(this, MulDiv(i, 100, total));
      if (!*alive) return;
      ++i;
      // Read after the progress handler, which may have asked for the abort. Entries added so far
      // stay in the grid.
      aborted = walkAborted();
      if (aborted) break;
    }
  }
  fRefreshPending = wasPending;
  UnlockUpdateEx();
  if (!*alive) return;
  // Sorting comes after the filling because it needs the complete list, and the selection is
  // restored after the sorting.
  RefreshSorting();
  if (!selected.empty()) SetSelectedFilename(selected);
  if (fAutoRefresh) startWatch();
}

int32_t TVarnexaFolderMView::UnlockUpdate() {
  // The base class gives the lock back first. Only when no lock is left does a waiting refresh
  // run; during loading it is left to Loaded.
  const int32_t left = TVarnexaMView::UnlockUpdate();
  if (left == 0 && fRefreshPending && !ComponentState().Contains(csLoading)) RefreshFileList();
  return left;
}

void TVarnexaFolderMView::Loaded() {
  TVarnexaMView::Loaded();
  // If updates are still locked, the flag stays set and the last UnlockUpdate does the listing.
  if (fRefreshPending && LockUpdateCount() == 0) RefreshFileList();
}

void TVarnexaFolderMView::ShowDesignPreview(TVXDesignTimeView PreviewMode, int32_t Count) {
  // In the designer the real folder is listed as the preview. At run time the base class supplies
  // its own.
  if (!ComponentState().Contains(csDesigning)) {
    TVarnexaMView::ShowDesignPreview(PreviewMode, Count);
    return;
  }
  Clear();
  RefreshFileList();
}

// ---- properties that refresh --------------------------------------------------------------------------

#define FLDR_SETTER(Name, Type, Field)                 \
  void TVarnexaFolderMView::Set##Name(Type Value) {    \
    if (Field == Value) return;                        \
    Field = Value;                                     \
    if (!fFolder.empty()) SetFolder(fFolder, true);    \
  }
// Each setter ignores an unchanged value, stores a new one and sets the present folder again. This
// has to be forced, because SetFolder returns at once for an equal folder. Without a folder the
// value is just kept for the next listing.
FLDR_SETTER(FileTypes, TVXFolderFileTypes, fFileTypes)
FLDR_SETTER(FileTypesMask, const std::string&, fFileTypesMask)
FLDR_SETTER(ExclusionMask, const std::string&, fExclusionMask)
FLDR_SETTER(IncludeSubFolders, bool, fIncludeSubFolders)
FLDR_SETTER(ShowHiddenFiles, bool, fShowHiddenFiles)
FLDR_SETTER(ShowFolders, bool, fShowFolders)
FLDR_SETTER(ShowDevices, bool, fShowDevices)
FLDR_SETTER(FileLimit, int32_t, fFileLimit)
FLDR_SETTER(EnableSpecialFolders, bool, fEnableSpecialFolders)
#undef FLDR_SETTER

// ---- files in the grid ------------------------------------------------------------------------------

int32_t TVarnexaFolderMView::AppendFile(const std::string& sFilename, bool bSelectIt, bool bCheckFileType) {
  if (sFilename.empty()) return -1;
  // A file already in the grid is not added a second time; its index is returned and it can still
  // be selected.
  int32_t idx = FilenameToIndex(sFilename);
  if (idx < 0) {
    std::error_code error;
    // If the path cannot be examined, is_directory gives false and it is treated as a file.
    const bool isFolder = fs::is_directory(sFilename, error);
    // The check applies the rules of the listing: names starting with a dot are hidden, folders
    // need fShowFolders, files the kind test. Without it any name is accepted.
    if (bCheckFileType) {
      const std::string name = VXExtractFileName(sFilename);
      if (!fShowHiddenFiles && !name.empty() && name[0] == '.') return -1;
      if (isFolder ? !fShowFolders : !fileKindListed(sFilename)) return -1;
    }
    const std::shared_ptr<bool> alive = AliveToken();
    appendEntry(sFilename, isFolder);
    if (!*alive) return -1;
    // Looked up by name and not taken as the last index, since handlers may have changed the list.
    // It is -1 if the entry did not stay.
    idx = FilenameToIndex(sFilename);
  }
  if (bSelectIt && idx >= 0) SetSelectedImage(idx);
  return idx;
}

bool TVarnexaFolderMView::InsertFile(int32_t idx, const std::string& sFilename, bool bSelectIt, bool bCheckFileType) {
  // An index equal to the count appends. A name that is already listed is refused, so the grid
  // does not get it twice.
  if (idx < 0 || idx > ImageCount() || sFilename.empty() || FilenameToIndex(sFilename) >= 0) return false;
  std::error_code error;
  const bool isFolder = fs::is_directory(sFilename, error);
  if (bCheckFileType && (isFolder ? !fShowFolders : !fileKindListed(sFilename))) return false;
  const std::shared_ptr<bool> alive = AliveToken();
  InsertImage(idx, sFilename, fLoadOnDemand || isFolder, DefaultTopText(), DefaultInfoText(), DefaultBottomText(),
              bSelectIt);
  if (!*alive) return false;
  if (TVXImageInfo* info = entry(idx); info != nullptr && isFolder) info->ItemKind = 2;
  return true;
}

int32_t TVarnexaFolderMView::RemoveFile(const std::string& sFilename) {
  // The result is the index the entry had before it was deleted, or -1 if the name was not listed.
  // The file on disk is not touched here.
  const int32_t idx = FilenameToIndex(sFilename);
  if (idx >= 0) DeleteImage(idx);
  return idx;
}

// ---- folder watch -----------------------------------------------------------------------------------

bool TVarnexaFolderMView::WatchRunning() const noexcept { return fWatch && fWatch->Running(); }

void TVarnexaFolderMView::SetAutoRefresh(bool Value) {
  if (fAutoRefresh == Value) return;
  fAutoRefresh = Value;
  // Without a folder nothing is started yet; RefreshFileList starts the watch once a folder has
  // been listed.
  if (Value && !fFolder.empty())
    startWatch();
  else
    stopWatch();
}

void TVarnexaFolderMView::startWatch() {
  // Ending the previous watch first makes repeated calls harmless and lets the same object move on
  // to another folder.
  stopWatch();
  const std::string folder = currentRealFolder();
  // Just a single real folder can be watched. Several folders, the drives and devices have no path
  // here and are left without a watch.
  if (folder.empty() || ComponentState().Contains(csDesigning)) return;
  if (!fWatch) {
    fWatch = std::make_unique<TVXFolderWatch>(nullptr);
    // Changes of content are not requested, since they do not alter which files are listed.
    fWatch->SetWatchActions({waAdded, waRemoved, waRenamedOld, waRenamedNew});
    // The handler holds a plain pointer to the view, so the destructor has to stop the watch.
    fWatch->OnNotify = [this](TObject*, TWatchAction Action, const std::string& FileName) {
      watchNotify(Action, FileName);
    };
  }
  try {
    fWatch->Start(folder);
  } catch (const std::exception&) {
    // A folder that cannot be watched is shown as it was listed.
  }
}

void TVarnexaFolderMView::stopWatch() {
  if (fWatch) fWatch->Stop();
}

void TVarnexaFolderMView::watchNotify(TWatchAction Action, const std::string& FileName) {
  // Only what lies directly in the watched folder is followed.
  const std::string folder = currentRealFolder();
  // The folder is read again for each notice, so one that belongs to a folder left in the meantime
  // is dropped.
  if (folder.empty() || fldrWithoutTrailingDelimiter(VXExtractFilePath(FileName)) != folder) return;
  const std::shared_ptr<bool> alive = AliveToken();
  bool affected = false;
  switch (Action) {
    case waAdded:
    case waRenamedNew:
      // AppendFile also returns an index for a file that is already there. The test beforehand
      // keeps such a file from being reported as a change.
      if (FilenameToIndex(FileName) < 0) affected = AppendFile(FileName, false, true) >= 0;
      break;
    case waRemoved:
    // A renaming arrives as two notices: the old name is removed here and the new one added above,
    // where it has to pass the listing's rules again.
    case waRenamedOld: affected = RemoveFile(FileName) >= 0; break;
    case waModified: break;
  }
  // Raised only if the grid really changed; a new file that the masks reject stays silent.
  if (*alive && affected && OnAutoRefresh) OnAutoRefresh(this, Action, FileName);
}

// ---- sorting ----------------------------------------------------------------------------------------

void TVarnexaFolderMView::RefreshSorting() {
  // Without a sort order the entries stay as they were listed.
  if (fSortOrder == vxsbNone) return;
  const std::string selected = SelectedFilename();
  if (fSortOrder == vxsbCustom) {
    // A custom order without a handler has nothing to compare with and changes nothing.
    if (!OnCustomSortCompare) return;
    Sort(OnCustomSortCompare);
  } else {
    Sort(fSortOrder, fSortOptions);
  }
  if (!selected.empty()) SetSelectedFilename(selected);
}

void TVarnexaFolderMView::SetSortOrder(TVXVarnexaMViewSortBy Value) {
  if (fSortOrder == Value) return;
  fSortOrder = Value;
  RefreshSorting();
}

void TVarnexaFolderMView::SetSortOptions(TVXMSortOptions Value) {
  if (fSortOptions == Value) return;
  fSortOptions = Value;
  RefreshSorting();
}

// Changes one option and keeps the others, so natural sorting and case sensitivity survive a
// change of direction.
void TVarnexaFolderMView::SetSortAscending(bool Value) {
  TVXMSortOptions options = fSortOptions;
  if (Value)
    options.Exclude(vxsDescending);
  else
    options.Include(vxsDescending);
  SetSortOptions(options);
}

void TVarnexaFolderMView::SetSortCaseSensitive(bool Value) {
  TVXMSortOptions options = fSortOptions;
  if (Value)
    options.Include(vxsCaseSensitive);
  else
    options.Exclude(vxsCaseSensitive);
  SetSortOptions(options);
}

void TVarnexaFolderMView::SetSortOrderEx(TVXVarnexaMViewSortBy xSortOrder, bool bSortAscending,
                                         bool bSortCaseSensitive) {
  // Starts from the present options, because the two flags say nothing about natural sorting; that
  // option is carried over.
  TVXMSortOptions options = fSortOptions;
  options.Exclude(vxsDescending);
  options.Exclude(vxsCaseSensitive);
  if (!bSortAscending) options.Include(vxsDescending);
  if (bSortCaseSensitive) options.Include(vxsCaseSensitive);
  SetSortOrderEx(xSortOrder, options);
}

void TVarnexaFolderMView::SetSortOrderEx(TVXVarnexaMViewSortBy xSortOrder, TVXMSortOptions xSortOptions) {
  // Order and options are set together so that a change of both sorts once and not twice.
  if (fSortOrder == xSortOrder && fSortOptions == xSortOptions) return;
  fSortOrder = xSortOrder;
  fSortOptions = xSortOptions;
  RefreshSorting();
}

void TVarnexaFolderMView::DoColumnHeaderClick(TVXMTextPos Col) {
  TVarnexaMView::DoColumnHeaderClick(Col);
  if (!fFolderInteract.Contains(vxboClickToSortColumns)) return;
  const TVXVarnexaMViewSortBy key = fldrSortKeyOf(GetPositionDefaultText(Col), Col);
  TVXMSortOptions options = fSortOptions;
  // A second click on the sorted column turns the direction round.
  if (fSortedColumn == Col && fSortOrder == key) {
    if (options.Contains(vxsDescending))
      options.Exclude(vxsDescending);
    else
      options.Include(vxsDescending);
  } else {
    options.Exclude(vxsDescending);
  }
  fSortedColumn = Col;
  SetSortOrderEx(key, options);
  // Needed even if the order is the same: SetSortOrderEx then returns early, but the triangle may
  // have to move to another column.
  Invalidate();
}

void TVarnexaFolderMView::DrawColumnHeaderExtra(TCanvas* Canvas, const TRect& Rect, TVXMTextPos Col) {
  TVarnexaMView::DrawColumnHeaderExtra(Canvas, Rect, Col);
  if (Canvas == nullptr || !fFolderInteract.Contains(vxboClickToSortColumns) || fSortOrder == vxsbNone ||
      fSortedColumn != Col)
    return;
  // A small triangle at the right end of the header, pointing up for
  // ascending and down for descending.
  const int32_t half = std::max(2, std::min<int32_t>(4, (Rect.Bottom - Rect.Top) / 4));
  const int32_t cx = Rect.Right - 3 * half;
  const int32_t cy = (Rect.Top + Rect.Bottom) / 2;
  // A column too narrow for the triangle goes without it.
  if (cx - half < Rect.Left) return;
  const bool descending = fSortOptions.Contains(vxsDescending);
  // Draws the triangle row by row, from the wide base to the tip. With half = 4 and descending
  // order, y runs from cy - 2 to cy + 2 while w falls from 4 to 0. Ascending runs the other way,
  // so the tip is at the top.
  for (int32_t row = 0; row <= half; ++row) {
    const int32_t y = descending ? cy - half / 2 + row : cy + half / 2 - row;
    const int32_t w = half - row;
    Canvas->MoveTo(cx - w, y);
    Canvas->LineTo(cx + w + 1, y);
  }
}

// ---- opening items, keys and clicks ------------------------------------------------------------------

void TVarnexaFolderMView::DblClick() {
  // The base class raises the double-click handler, which may destroy the view; the item is opened
  // only if it still exists.
  const std::shared_ptr<bool> alive = AliveToken();
  TVarnexaMView::DblClick();
  if (*alive) openSelectedItem();
}

// Shared by the double click and the Return key, so the three "OnDblClick" options govern the key
// as well.
void TVarnexaFolderMView::openSelectedItem() {
  const int32_t idx = SelectedImage();
  if (!validIndex(idx)) return;
  switch (ImageType(idx)) {
    case vxftFolder:
      if (fFolderInteract.Contains(vxboOpenFoldersOnDblClick)) (void)OpenFolder(idx);
      break;
    case vxftSupportedImage:
      if (fFolderInteract.Contains(vxboLaunchImagesOnDblClick)) (void)ExecuteFile(idx, sevDefault);
      break;
    case vxftFile:
      if (fFolderInteract.Contains(vxboLaunchFilesOnDblClick)) (void)ExecuteFile(idx, sevDefault);
      break;
  }
}

void TVarnexaFolderMView::KeyUp(uint16_t& Key, TShiftState Shift) {
  TVarnexaMView::KeyUp(Key, Shift);
  // A key of 0 was already dealt with by the base class or a handler. The branches below mark
  // their keys in the same way before they act.
  if (Key == 0) return;
  const std::shared_ptr<bool> alive = AliveToken();
  const bool alt = Shift.Contains(ssAlt);
  const bool ctrl = Shift.Contains(ssCtrl);
  const bool shift = Shift.Contains(ssShift);
  const bool altAlone = alt && !ctrl && !shift;
  if (fFolderInteract.Contains(vxboEnableFolderShortcuts)) {
    // Alt+Return is let through, because it belongs to the file shortcuts further down.
    if (Key == VK_RETURN && !alt) {
      Key = 0;
      openSelectedItem();
      return;
    }
    if (Key == VK_BACK || (Key == VK_RIGHT && altAlone)) {
      Key = 0;
      (void)OpenParentFolder();
      return;
    }
    if (Key == kFldrKeyF5) {
      Key = 0;
      RefreshFileList();
      return;
    }
  }
  // The two groups of shortcuts are switched separately; F5 and the way to the parent folder work
  // without the file shortcuts.
  if (!fFolderInteract.Contains(vxboEnableFileShortcuts) || !*alive) return;
  if (Key == 'V' && ctrl) {
    Key = 0;
    (void)PasteFilesFromClipboard();
  } else if (Key == VK_RETURN && altAlone) {
    Key = 0;
    (void)ExecuteFile(-999, sevProperties);
  } else if (Key == VK_DELETE) {
    Key = 0;
    (void)DeleteSelectedFilesFromFolder(shift);
  } else if (Key == 'C' && ctrl) {
    Key = 0;
    (void)CopySelectedFilesToClipboard();
  } else if (Key == 'X' && ctrl) {
    Key = 0;
    (void)CutSelectedFilesToClipboard();
  } else if (Key == kFldrKeyF10 && shift && fPopupMenuUseSystem && PopupMenu() == nullptr &&
             PopupMenus() == TVXMPopupModes()) {
    // Shift+F10 opens the system menu only if no popup menu of the application is assigned, so
    // that one keeps the key.
    Key = 0;
    // The menu appears at the mouse, converted to the coordinates of the view, or at its upper
    // left corner if the position cannot be read.
    TPoint at{0, 0};
    if (GetCursorPos(at)) at = ScreenToClient(at);
    PopupSystemMenu(at.X, at.Y);
  }
}

void TVarnexaFolderMView::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const std::shared_ptr<bool> alive = AliveToken();
  TVarnexaMView::MouseUp(Button, Shift, X, Y);
  // The base class comes first, so a selection it makes on this click is in place before the menu
  // opens.
  if (!*alive || Button != mbRight || !fPopupMenuUseSystem) return;
  if (ImageAtPos(X, Y) >= 0) PopupSystemMenu(X, Y);
}

// ---- snapshots --------------------------------------------------------------------------------------

void TVarnexaFolderMView::writeExtraParams(TStream* Stream) {
  // The order and widths of these values are the file format, and readExtra in LoadSnapshot reads
  // them in the same sequence. A new value belongs at the end, behind a version test there.
  VXWriteAnsiStringToStream(Stream, fFolder);
  Stream->WriteValue<int32_t>(fFileTypes);
  VXWriteAnsiStringToStream(Stream, fFileTypesMask);
  VXWriteAnsiStringToStream(Stream, fExclusionMask);
  Stream->WriteValue<int32_t>(fSortOrder);
  Stream->WriteValue<int32_t>(fldrSortOptionBits(fSortOptions));
  Stream->WriteValue<uint8_t>(fIncludeSubFolders ? 1 : 0);
  Stream->WriteValue<uint8_t>(fShowHiddenFiles ? 1 : 0);
  Stream->WriteValue<uint8_t>(fShowFolders ? 1 : 0);
  Stream->WriteValue<int32_t>(fFileLimit);
  // Since version 94.
  Stream->WriteValue<uint8_t>(fShowDevices ? 1 : 0);
}

void TVarnexaFolderMView::SaveSnapshot(TStream* Stream, bool SaveCache, bool Compressed, bool SaveParams) {
  SaveSnapshotEx(Stream, VXFolderMViewSnapshotClassID, SaveCache, Compressed, SaveParams,
                 [this](TObject*, TStream* Extra, int32_t) { writeExtraParams(Extra); });
}

void TVarnexaFolderMView::SaveSnapshot(const std::string& FileName, bool SaveCache, bool Compressed,
                                       bool SaveParams) {
  // The old file stays as it was unless the whole snapshot was written.
  TSaveFileStream stream(FileName);
  SaveSnapshot(&stream, SaveCache, Compressed, SaveParams);
  // Reached only if nothing was thrown before; without the commit the new content does not replace
  // the old file.
  stream.Commit();
}

bool TVarnexaFolderMView::LoadSnapshot(TStream* Stream) {
  // Everything is read into this buffer and not into the fields, so a damaged or refused snapshot
  // leaves the folder settings as they were.
  FldrSnapshotExtra extra;
  const auto readExtra = [&extra](TObject*, TStream* S, int32_t Version) {
    // Snapshots up to version 6 have no such block; present stays false and the settings are kept.
    if (Version <= 6) return;
    const auto flag = [S]() {
      const uint8_t b = S->ReadValue<uint8_t>();
      // Flags are written as 0 or 1. Any other byte means the data is damaged or read out of step.
      if (b > 1) throw EVXException("Invalid snapshot");
      return b == 1;
    };
    // Versions 10 to 89 stored the folder in the other string form; choosing the wrong one would
    // shift everything read after it.
    if (Version >= 10 && Version <= 89)
      VXReadStringFromStream(S, extra.folder);
    else
      VXReadAnsiStringFromStream(S, extra.folder);
    extra.fileTypes = S->ReadValue<int32_t>();
    VXReadAnsiStringFromStream(S, extra.fileTypesMask);
    VXReadAnsiStringFromStream(S, extra.exclusionMask);
    extra.sortOrder = S->ReadValue<int32_t>();
    extra.sortOptions = S->ReadValue<int32_t>();
    extra.includeSubFolders = flag();
    extra.showHiddenFiles = flag();
    extra.showFolders = flag();
    extra.fileLimit = S->ReadValue<int32_t>();
    // Older snapshots end before this flag, which then keeps its default of false.
    if (Version > 93) extra.showDevices = flag();
    // Checked here because the values are cast to enumerations afterwards. Three option bits give
    // at most 1 + 2 + 4 = 7, so 8 is refused; a file limit of -1 stands for none and is the
    // smallest allowed.
    if (extra.fileTypes < vxfAllImages || extra.fileTypes > vxfCustom || extra.sortOrder < vxsbFilename ||
        extra.sortOrder > vxsbNone || extra.sortOptions < 0 || extra.sortOptions > 7 || extra.fileLimit < -1)
      throw EVXException("Invalid snapshot");
    extra.present = true;
  };
  // The entries are about to be replaced, and a notice for the old folder would add to or remove
  // from the loaded ones.
  stopWatch();
  const std::shared_ptr<bool> alive = AliveToken();
  if (!LoadSnapshotEx(Stream, VXFolderMViewSnapshotClassID, readExtra) || !*alive) return false;
  if (extra.present) {
    // The entries come from the snapshot: the settings are taken without
    // listing the folder again.
    fFolder = resolveFolder(extra.folder);
    fFileTypes = static_cast<TVXFolderFileTypes>(extra.fileTypes);
    fFileTypesMask = extra.fileTypesMask;
    fExclusionMask = extra.exclusionMask;
    fSortOrder = static_cast<TVXVarnexaMViewSortBy>(extra.sortOrder);
    fSortOptions = fldrSortOptionsOf(extra.sortOptions);
    fIncludeSubFolders = extra.includeSubFolders;
    fShowHiddenFiles = extra.showHiddenFiles;
    fShowFolders = extra.showFolders;
    fFileLimit = extra.fileLimit;
    fShowDevices = extra.showDevices;
  }
  // The watch follows the folder taken from the snapshot, so it starts after fFolder was set.
  if (fAutoRefresh) startWatch();
  return true;
}

bool TVarnexaFolderMView::LoadSnapshot(const std::string& FileName) {
  // Other programs may read the file meanwhile but not write to it, where the platform enforces
  // the share mode.
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  return LoadSnapshot(&stream);
}

}  // namespace varnexa
