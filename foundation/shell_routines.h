#pragma once
// The desktop's shell for the pack: opening a file with the desktop's
// program, shortcuts, special and temporary folders, and file operations
// with the trash, after the freedesktop.org conventions.
//
// Programs are started from their desktop entries with the file name as one
// argument of their own: no shell ever parses a name.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/handles.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TStrings;

// What a shortcut file holds. Shortcuts here are symbolic links and desktop
// entries of type Link (or Application, whose command becomes PathName and
// Arguments).
struct VARNEXA_API TShellLinkInfo {
  std::string PathName;
  std::string Arguments;
  std::string Description;
  std::string WorkingDirectory;
  std::string IconLocation;
  int32_t IconIndex = 0;
  int32_t ShowCmd = 0;
  uint16_t HotKey = 0;
};

enum TShellExecuteVerb : uint8_t { sevDefault, sevEdit, sevExplore, sevOpen, sevPrint, sevProperties };

// Fills Info from the shortcut FileName; raises EVXException when it is
// neither a symbolic link nor a readable desktop entry of a link.
VARNEXA_API void VXReadShellLink(const std::string& FileName, TShellLinkInfo& Info);
// The target of a shortcut (a symbolic link, or a ".desktop" link to a local
// file), or FileName unchanged for anything else or a broken shortcut.
VARNEXA_API std::string VXResolveShortcut(const std::string& FileName);

// Folder ids of the special folders known here.
inline constexpr int32_t CSIDL_DESKTOP = 0;
inline constexpr int32_t CSIDL_PERSONAL = 5;
inline constexpr int32_t CSIDL_MYMUSIC = 13;
inline constexpr int32_t CSIDL_MYVIDEO = 14;
inline constexpr int32_t CSIDL_DESKTOPDIRECTORY = 16;
inline constexpr int32_t CSIDL_TEMPLATES = 21;
inline constexpr int32_t CSIDL_APPDATA = 26;
inline constexpr int32_t CSIDL_LOCAL_APPDATA = 28;
inline constexpr int32_t CSIDL_MYPICTURES = 39;
inline constexpr int32_t CSIDL_PROFILE = 40;

// The special folder of FolderId from the XDG user folders
// ($XDG_CONFIG_HOME/user-dirs.dirs) and base folders, without a trailing
// delimiter; empty when the desktop names none (a user folder missing from
// user-dirs.dirs, an unknown id). The desktop defaults to "$HOME/Desktop".
VARNEXA_API void VXGetSpecialFolderPath(int32_t FolderId, std::string& Path);
// The folders 5, 39, 14 and 0 with a trailing "/" (empty when none).
VARNEXA_API std::string VXGetMyDocumentsFolder();
VARNEXA_API std::string VXGetMyPicturesFolder();
VARNEXA_API std::string VXGetMyVideosFolder();
VARNEXA_API std::string VXGetDesktopFolderPath();
// $TMPDIR, else "/tmp", with a trailing "/".
VARNEXA_API std::string VXGetTempFolder();

// Opens FileName (or a URL such as "https://...") with the desktop's
// default program for its type, found through the mimeapps.list files and
// the desktop entries of the XDG data folders as xdg-open does, and started
// detached. sevEdit and sevOpen are the default action; sevExplore of a
// folder opens the file manager; sevProperties goes to VXShellExecuteEx.
// Raises EVXException "Shell execute error #%d" with one of the numbers
// ShellErrorNumber lists.
VARNEXA_API void VXShellExecute(HWND Wnd, const std::string& FileName, TShellExecuteVerb Verb);
// The same for every verb but sevProperties, which this desktop has no
// dialog for: raises EVXException with the system's text of ENOTSUP.
VARNEXA_API void VXShellExecuteEx(HWND Wnd, const std::string& FileName, TShellExecuteVerb Verb);

// The numbers of "Shell execute error #%d" on Linux.
enum ShellErrorNumber : int32_t {
  vxseFileNotFound = 2,   // the file does not exist
  vxsePathNotFound = 3,   // its folder does not exist
  vxseAccessDenied = 5,   // the file cannot be read
  vxseOutOfMemory = 8,    // the program could not be started for lack of resources
  vxseBadFormat = 11,     // the desktop entry's command is empty or cannot be run
  vxseNoAssociation = 31  // no program for the file's type (or for the verb)
};

inline constexpr uint32_t FO_MOVE = 1;
inline constexpr uint32_t FO_COPY = 2;
inline constexpr uint32_t FO_DELETE = 3;
inline constexpr uint32_t FO_RENAME = 4;

// Moves, copies, deletes or renames Sources. Target is a folder to move or
// copy into, or for one source the new full name; a delete with AllowUndo
// moves the sources to the trash. RenameOnCollision gives an entry whose
// name is taken the next free "name (n).ext"; a delete with AllowUndo follows the
// freedesktop trash: $XDG_DATA_HOME/Trash/files with a ".trashinfo" record
// (a source on another file system than the trash fails); otherwise an existing entry is
// replaced only without Confirm (no question can be put here, and a
// question not put is not a yes). ShowProgress and ShowErrors are kept for
// callers: no dialogs are shown. True when every source was handled.
[[nodiscard]] VARNEXA_API bool VXShellFileOperation(HWND Wnd, uint32_t Operation, const std::vector<std::string>& Sources,
                                        const std::string& Target, bool RenameOnCollision, bool AllowUndo,
                                        bool Confirm, bool ShowProgress, bool ShowErrors);
// False without a target for anything but a delete.
[[nodiscard]] VARNEXA_API bool VXShellFileListOperation(HWND Wnd, uint32_t Operation, const TStrings* FileList,
                                            bool RenameOnCollision, bool AllowUndo, bool Confirm,
                                            bool ShowProgress, bool ShowErrors, const std::string& Target);
[[nodiscard]] VARNEXA_API bool VXCopyFiles(HWND Wnd, const TStrings* FileList, const std::string& TargetFolder,
                               bool RenameOnCollision, bool Confirm, bool ShowProgress, bool ShowErrors);
[[nodiscard]] VARNEXA_API bool VXMoveFiles(HWND Wnd, const TStrings* FileList, const std::string& TargetFolder,
                               bool RenameOnCollision, bool Confirm, bool ShowProgress, bool ShowErrors);
[[nodiscard]] VARNEXA_API bool VXDeleteFiles(HWND Wnd, const TStrings* FileList, bool SendToRecycleBin, bool Confirm,
                                 bool ShowProgress, bool ShowErrors);
// NewName is a name without folder. With CheckExisting an existing entry of
// the new name gives false.
[[nodiscard]] VARNEXA_API bool VXRenameFile(HWND Wnd, const std::string& OldFileName, const std::string& NewName,
                                bool CheckExisting, bool ShowErrors, bool Confirm, bool RenameOnCollision);

// The desktop's description of the file's type (the MIME type's comment,
// "JPEG image"), and the name it shows for the file (its name without
// folder). Empty when there is nothing to say.
VARNEXA_API void VXGetShellFileTypeName(const std::string& FileName, std::string& Text);
VARNEXA_API void VXGetShellDisplayName(const std::string& FileName, std::string& Text);
// The computer's display name: its host name, or "This PC" when it has
// none.
VARNEXA_API void VXGetThisPCDisplayName(std::string& Name);
// Drive roots: the root folder "/" and, in the Windows form that file lists
// and documents can bring, "X:" and "X:\". Network share roots:
// "\\server\share", with or without a closing "\".
VARNEXA_API bool VXIsDriveRoot(const std::string& Path);
VARNEXA_API bool VXIsNetworkShareRoot(const std::string& Path);
// Whether the settings' MViewExplorerThumbnailExts lists the file's
// extension: the desktop's thumbnails are then asked first.
VARNEXA_API bool VXCanUseExplorerThumbnail(const std::string& FileName);

// The desktop's folder chooser (from the platform's widget half; false
// without it). An empty caption becomes the word VXMsg_SelectAFolderToOpen,
// a Folder that does not exist is cleared first. Options bit 0 allows
// making new folders; the other bits have no counterpart in the chooser.
// Parent is kept for callers: the chooser belongs to the active window.
[[nodiscard]] VARNEXA_API bool VXBrowseForFolder(const std::string& Caption, std::string& Folder, HWND Parent, int32_t Options,
                                     const std::string& Root);

// File lists on the clipboard (CF_HDROP, given to the desktop as
// text/uri-list and the GNOME copied-files list). Copy and cut put the
// names, made absolute, there; false for no list or an empty one. Cutting
// also puts "Preferred DropEffect" = 2.
[[nodiscard]] VARNEXA_API bool VXCopyFilesToClipboard(HWND Wnd, const TStrings* FileList);
[[nodiscard]] VARNEXA_API bool VXCutFilesToClipboard(HWND Wnd, const TStrings* FileList);
// Fills FileList (when given; cleared first) with the clipboard's files and
// tells whether they were cut; true when the clipboard holds files.
[[nodiscard]] VARNEXA_API bool VXPasteFilesFromClipboard(HWND Wnd, TStrings* FileList, bool& IsCut);
VARNEXA_API bool VXClipboardHasFiles(HWND Wnd);
// Clears FileList and adds the names of a CF_HDROP block in order.
VARNEXA_API void VXDropToFileList(const std::vector<uint8_t>& Drop, TStrings* FileList);

namespace detail {

// A program of the desktop that opens a type of file: its desktop entry and
// its name.
struct DesktopHandler {
  std::string DesktopFile;
  std::string Name;
};

// The programs the desktop offers for FileName's type (by its content and
// name, then its aliases and parent types), the one VXShellExecute starts
// first, each once.
VARNEXA_INTERNAL_API std::vector<DesktopHandler> desktopHandlersFor(const std::string& FileName);
// Starts the program of DesktopFile once for each of Files, the file one
// argument of its own (no shell); raises EVXException as VXShellExecute does.
VARNEXA_INTERNAL_API void openWithDesktopEntry(const std::string& DesktopFile, const std::vector<std::string>& Files);

}  // namespace detail

// Sets the file's last-access time to now; a file that cannot be opened is
// left alone.
VARNEXA_API void VXSetFileAccessTimeToNow(const std::string& FileName);

}  // namespace varnexa
