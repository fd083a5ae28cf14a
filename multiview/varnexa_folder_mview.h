#pragma once
// The folder grid: a thumbnail grid that lists a folder (files of chosen
// kinds, sub-folders, the mounted volumes) and acts as a small file
// browser: it opens folders and files, follows changes on disk, sorts by
// its column header, and copies, moves, deletes (to the desktop's trash),
// renames and creates files and folders.
//
// Names read from the file system are shown and used only as they stand
// inside the folder that was listed; a name the user types (a rename, a new
// folder) is one plain name, never a path, and a source that arrives from
// the clipboard or a drop keeps its own base name, so that no operation
// writes outside the folder the user chose.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/enumerations.h"
#include "foundation/folder_watch.h"
#include "foundation/shell_routines.h"
#include "foundation/ui/file_drag_drop.h"
#include "multiview/varnexa_mview.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"

namespace varnexa {

class TStrings;
class TVXPortableDevices;

enum TVXFolderInteractOption : uint8_t {
  vxboOpenFoldersOnDblClick,
  vxboLaunchImagesOnDblClick,
  vxboLaunchFilesOnDblClick,
  vxboEnableFolderShortcuts,
  vxboEnableFileShortcuts,
  vxboClickToSortColumns
};
using TVXFolderInteractOptions = TSet<TVXFolderInteractOption>;

enum TVXFileOperationOption : uint8_t {
  vxioShowConfirmation,
  vxioShowProgress,
  vxioVerboseErrors,
  vxioSendToRecycleBin,
  vxioRenameOnCollision
};
using TVXFileOperationOptions = TSet<TVXFileOperationOption>;

// The special folder names accepted by Folder (letter case ignored).
inline constexpr const char* VXF_DESKTOP_FOLDER = "VXF_DESKTOP_FOLDER";
inline constexpr const char* VXF_DRIVES_FOLDER = "VXF_DRIVES_FOLDER";
inline constexpr const char* VXF_ROOT_DIRECTORY = "VXF_ROOT_DIRECTORY";
inline constexpr const char* VXF_MYDOCUMENTS_FOLDER = "VXF_MYDOCUMENTS_FOLDER";
inline constexpr const char* VXF_MYPICTURES_FOLDER = "VXF_MYPICTURES_FOLDER";
inline constexpr const char* VXF_MYVIDEOS_FOLDER = "VXF_MYVIDEOS_FOLDER";
inline constexpr const char* VXF_CONNECTED_DEVICES = "VXF_CONNECTED_DEVICES";
inline constexpr const char* VXF_APPEXE_FOLDER = "VXF_APPEXE_FOLDER";

// The snapshot class identifier of the folder grid.
inline constexpr int32_t VXFolderMViewSnapshotClassID = 101;

using TVXFolderChangingEvent = std::function<void(TObject* Sender, const std::string& NewFolder, bool& Allow)>;
using TVXFolderAutoRefreshEvent =
    std::function<void(TObject* Sender, TWatchAction Action, const std::string& Filename)>;
using TVXDropFilesEvent = std::function<void(TObject* Sender, TStrings* ssFiles, int32_t& DropEffect)>;

class VARNEXA_API TVarnexaFolderMView : public TVarnexaMView {
public:
  explicit TVarnexaFolderMView(TComponent* Owner);
  ~TVarnexaFolderMView() override;

  // ---- folder ----
  const std::string& Folder() const noexcept { return fFolder; }
  // Special names are resolved, a trailing "/" is removed; the same folder
  // again (letter case ignored) changes nothing unless Force.
  void SetFolder(const std::string& Value, bool Force = false);
  void SetFolderEx(const std::string& sFolder, TVXFolderFileTypes xFileTypes, const std::string& sFileTypesMask,
                   const std::string& sExclusionMask, const std::string& sFilenameFilter);
  // The desktop's folder with a trailing "/" for VXF_DESKTOP_FOLDER, empty
  // for the drives and the devices, anything else unchanged.
  static std::string NormalizeFolder(const std::string& sFolder);
  bool PromptForFolder();
  // Opens the folder or drive of entry idx; false for a file.
  bool OpenFolder(int32_t idx);
  bool OpenParentFolder();
  bool CanOpenParentFolder();
  void RefreshFileList();

  // ---- files in the grid ----
  // With bCheckFileType a file of a kind FileTypes does not list is not
  // added (-1). A file already listed gives its index.
  int32_t AppendFile(const std::string& sFilename, bool bSelectIt, bool bCheckFileType);
  bool InsertFile(int32_t idx, const std::string& sFilename, bool bSelectIt, bool bCheckFileType);
  // Removes the entry of sFilename; its former index, -1 when not listed.
  int32_t RemoveFile(const std::string& sFilename);

  // ---- shell ----
  // idx -999: the current image. False for no file, a device path or a
  // failed shell call.
  bool ExecuteFile(int32_t idx, TShellExecuteVerb Verb);
  bool ExecuteFolder(TShellExecuteVerb Verb);
  void PopupSystemMenu(int32_t X, int32_t Y);

  // ---- file operations ----
  // NewName is one name: empty, ".", "..", or a name holding "/", "\" or a
  // control character gives false and nothing is renamed.
  bool RenameFile(int32_t idx, const std::string& NewName);
  bool CreateNewFolder(const std::string& FolderName, bool PromptForName);
  bool MoveSelectedFilesToFolder(const std::string& sDestFolder);
  bool CopySelectedFilesToFolder(const std::string& sDestFolder);
  bool MoveFilesToCurrentFolder(TStrings* ssFiles);
  bool CopyFilesToCurrentFolder(TStrings* ssFiles);
  // To the trash with vxioSendToRecycleBin, else permanently; Permanent
  // always deletes.
  bool DeleteSelectedFilesFromFolder();
  bool DeleteSelectedFilesFromFolder(bool Permanent);
  // The number of files put on the clipboard.
  int32_t CutSelectedFilesToClipboard();
  int32_t CopySelectedFilesToClipboard();
  bool PasteFilesFromClipboard();
  bool CanPasteFilesFromClipboard();
  void CheckAddFilesToFolder(TStrings* ssFilenames);
  void CheckIfFilesDeleted(TStrings* ssFilenames);
  // The file names of the selected entries (the multi-selection, else the
  // selected image).
  std::vector<std::string> SelectedFileList();

  // ---- sorting ----
  void SetSortOrderEx(TVXVarnexaMViewSortBy xSortOrder, bool bSortAscending, bool bSortCaseSensitive);
  void SetSortOrderEx(TVXVarnexaMViewSortBy xSortOrder, TVXMSortOptions xSortOptions);
  void RefreshSorting();

  // ---- overrides ----
  int32_t UnlockUpdate() override;
  bool SetDisplayText(int32_t idx, TVXMTextPos Position, const std::string& NewText) override;
  void DoColumnHeaderClick(TVXMTextPos Col) override;
  void DrawColumnHeaderExtra(TCanvas* Canvas, const TRect& Rect, TVXMTextPos Col) override;
  void ShowDesignPreview(TVXDesignTimeView PreviewMode, int32_t Count) override;
  void Loaded() override;
  void SaveSnapshot(TStream* Stream, bool SaveCache, bool Compressed, bool SaveParams) override;
  void SaveSnapshot(const std::string& FileName, bool SaveCache, bool Compressed, bool SaveParams) override;
  bool LoadSnapshot(TStream* Stream) override;
  bool LoadSnapshot(const std::string& FileName) override;

  // ---- properties ----
  TVXFolderFileTypes FileTypes() const noexcept { return fFileTypes; }
  void SetFileTypes(TVXFolderFileTypes Value);
  const std::string& FileTypesMask() const noexcept { return fFileTypesMask; }
  void SetFileTypesMask(const std::string& Value);
  const std::string& ExclusionMask() const noexcept { return fExclusionMask; }
  void SetExclusionMask(const std::string& Value);
  bool IncludeSubFolders() const noexcept { return fIncludeSubFolders; }
  void SetIncludeSubFolders(bool Value);
  bool ShowHiddenFiles() const noexcept { return fShowHiddenFiles; }
  void SetShowHiddenFiles(bool Value);
  bool ShowFolders() const noexcept { return fShowFolders; }
  void SetShowFolders(bool Value);
  bool ShowDevices() const noexcept { return fShowDevices; }
  void SetShowDevices(bool Value);
  int32_t FileLimit() const noexcept { return fFileLimit; }
  void SetFileLimit(int32_t Value);
  bool LoadOnDemand() const noexcept { return fLoadOnDemand; }
  void SetLoadOnDemand(bool Value) noexcept { fLoadOnDemand = Value; }
  TVXVarnexaMViewSortBy SortOrder() const noexcept { return fSortOrder; }
  void SetSortOrder(TVXVarnexaMViewSortBy Value);
  TVXMSortOptions SortOptions() const noexcept { return fSortOptions; }
  void SetSortOptions(TVXMSortOptions Value);
  bool SortAscending() const noexcept { return !fSortOptions.Contains(vxsDescending); }
  void SetSortAscending(bool Value);
  bool SortCaseSensitive() const noexcept { return fSortOptions.Contains(vxsCaseSensitive); }
  void SetSortCaseSensitive(bool Value);
  TVXFolderInteractOptions FolderInteract() const noexcept { return fFolderInteract; }
  void SetFolderInteract(TVXFolderInteractOptions Value) noexcept { fFolderInteract = Value; }
  TVXFileOperationOptions FileOperationOptions() const noexcept { return fFileOperationOptions; }
  void SetFileOperationOptions(TVXFileOperationOptions Value) noexcept { fFileOperationOptions = Value; }
  bool AutoRefresh() const noexcept { return fAutoRefresh; }
  void SetAutoRefresh(bool Value);
  TVXFileDragDropActions AutoDragFiles() const noexcept { return fAutoDragFiles; }
  void SetAutoDragFiles(TVXFileDragDropActions Value) noexcept { fAutoDragFiles = Value; }
  TVXFileDragDropActions AutoDropFiles() const noexcept { return fAutoDropFiles; }
  // Files dropped on the grid go to OnDropFiles, then are copied or moved
  // into the current folder as the drop's effect says and Value allows.
  void SetAutoDropFiles(TVXFileDragDropActions Value);
  // The grid's drag source and drop target (nullptr until AutoDragFiles or
  // AutoDropFiles is set).
  TVXFileDragDrop* FileDragDrop() const noexcept { return fDragDrop.get(); }
  TVXDefaultFolder DefaultFolder() const noexcept { return fDefaultFolder; }
  // Sets Folder to the special folder's name (vxdfSpecified and vxdfNone
  // keep the folder).
  void SetDefaultFolder(TVXDefaultFolder Value);
  bool EnableSpecialFolders() const noexcept { return fEnableSpecialFolders; }
  void SetEnableSpecialFolders(bool Value);
  bool PopupMenuUseSystem() const noexcept { return fPopupMenuUseSystem; }
  void SetPopupMenuUseSystem(bool Value) noexcept { fPopupMenuUseSystem = Value; }
  // The grid's portable-device browser, made on first use. Device folders
  // are listed through it ("VXF_CONNECTED_DEVICES" and paths beginning with
  // "WPD:"); a device file's entry keeps its path as file name and the
  // object's index in the browser's list as its ImageID.
  TVXPortableDevices* PortableDevices();
  // The browser when it exists (nullptr before the first use).
  TVXPortableDevices* ExistingPortableDevices() const noexcept { return fPortableDevices.get(); }
  // Whether the folder watch runs.
  bool WatchRunning() const noexcept;

  // ---- events ----
  TVXFolderChangingEvent OnFolderChanging;
  TNotifyEvent OnFolderChanged;
  TVXFolderAutoRefreshEvent OnAutoRefresh;
  TVXDropFilesEvent OnDropFiles;
  TVXVarnexaMViewSortCompareEx OnCustomSortCompare;

protected:
  void DblClick() override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  // With AutoDragFiles, pressing the left button on a thumbnail and moving
  // a few pixels drags the selected files out.
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;

private:
  // Resolves the special names to be stored in Folder.
  std::string resolveFolder(const std::string& Value) const;
  // The folders of Folder, each normalised ("|" separates them).
  std::vector<std::string> folderParts() const;
  // The one real folder of the grid (empty for none or for several).
  std::string currentRealFolder() const;
  bool fileKindListed(const std::string& Path) const;
  // The double click's and Enter's action on the selected item.
  void openSelectedItem();
  void listFolder(const std::string& Dir, std::vector<std::string>& Folders, std::vector<std::string>& Files,
                  int32_t& FileCount, std::vector<std::string>& Visited);
  void appendEntry(const std::string& Path, bool IsFolder);
  bool walkAborted();
  void startWatch();
  void stopWatch();
  void watchNotify(TWatchAction Action, const std::string& FileName);
  bool transferInto(uint32_t Operation, const std::vector<std::string>& Sources, const std::string& Dest);
  bool deleteFiles(const std::vector<std::string>& Files, bool Permanent);
  // Lists one device folder ("WPD:" path) into Folders and Files, with the
  // object index of each in DeviceIndexes.
  void listDeviceFolder(const std::string& Path, std::vector<std::string>& Folders, std::vector<std::string>& Files,
                        std::vector<std::pair<std::string, int32_t>>& DeviceIndexes);
  // The object index of a device entry's path (-1 when it is not listed).
  int32_t deviceObjectIndex(const std::string& Path);
  // Copies or moves device files into a folder of the computer, or files
  // of the computer into the device folder the grid shows.
  bool transferDeviceFiles(uint32_t Operation, const std::vector<std::string>& Sources, const std::string& Dest);
  int32_t putSelectionOnClipboard(bool Cut);
  TVXFileDragDrop* dragDrop();
  void filesDropped(TStrings* Files, int32_t Effect);
  void writeExtraParams(TStream* Stream);
  void readExtraParams(TStream* Stream, int32_t Version);

  std::string fFolder;
  TVXFolderFileTypes fFileTypes = vxfAllImages;
  std::string fFileTypesMask;
  std::string fExclusionMask;
  bool fIncludeSubFolders = false;
  bool fShowHiddenFiles = false;
  bool fShowFolders = true;
  bool fShowDevices = false;
  int32_t fFileLimit = -1;
  bool fLoadOnDemand = true;
  TVXVarnexaMViewSortBy fSortOrder = vxsbNone;
  TVXMSortOptions fSortOptions;
  TVXFolderInteractOptions fFolderInteract{vxboOpenFoldersOnDblClick, vxboEnableFolderShortcuts,
                                           vxboClickToSortColumns};
  TVXFileOperationOptions fFileOperationOptions{vxioShowConfirmation, vxioShowProgress, vxioVerboseErrors,
                                                vxioSendToRecycleBin};
  bool fAutoRefresh = false;
  TVXFileDragDropActions fAutoDragFiles;
  TVXFileDragDropActions fAutoDropFiles;
  TVXDefaultFolder fDefaultFolder = vxdfNone;
  bool fEnableSpecialFolders = false;
  bool fPopupMenuUseSystem = true;
  // A refresh was asked while the grid could not refresh.
  bool fRefreshPending = false;
  // The last folder change was the user's.
  bool fFolderOpenedByUser = false;
  // The column the header shows sorted (-1: none).
  int32_t fSortedColumn = -1;
  std::unique_ptr<TVXFolderWatch> fWatch;
  std::unique_ptr<TVXFileDragDrop> fDragDrop;
  std::unique_ptr<TVXPortableDevices> fPortableDevices;
  // Where the left button went down on a thumbnail (a drag may start).
  bool fDragArmed = false;
  int32_t fDragStartX = 0;
  int32_t fDragStartY = 0;
};

}  // namespace varnexa
