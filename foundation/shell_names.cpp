/*
 * Supplies the names shown for files, folders and this computer, tests paths for drive and share
 * roots, and lets the user choose a folder. The naming routines fill an output string, while
 * folder browsing goes through a hook installed by the widget side.
 */
#include <unistd.h>

#include <QMimeDatabase>
#include <QMimeType>
#include <QString>

#include <climits>

#include "foundation/file_routines.h"
#include "foundation/shell_routines.h"
#include "foundation/vxsettings.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "platform/gui/widget_hooks.h"

namespace varnexa {

void VXGetShellFileTypeName(const std::string& FileName, std::string& Text) {
  Text.clear();
  if (FileName.empty()) return;
  QMimeDatabase database;
  const QMimeType type = database.mimeTypeForFile(QString::fromStdString(FileName));
  // The default type means that nothing matched, so Text stays empty for it.
  if (type.isValid() && !type.isDefault()) Text = type.comment().toStdString();
}

void VXGetShellDisplayName(const std::string& FileName, std::string& Text) {
  // "/home/docs/" is cut to "/home/docs" and shows as "docs"; the size test keeps "/" itself.
  std::string name = FileName;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  Text = name == "/" ? name : VXExtractFileName(name);
}

void VXGetThisPCDisplayName(std::string& Name) {
  // The zeroed extra byte keeps a name of full length terminated.
  char host[HOST_NAME_MAX + 1] = {};
  Name = ::gethostname(host, sizeof host - 1) == 0 ? std::string(host) : std::string();
  if (Name.empty()) Name = "This PC";
}

bool VXIsDriveRoot(const std::string& Path) {
  if (Path == "/") return true;
  // Paths with a leading backslash are left to VXIsNetworkShareRoot.
  if (Path.empty() || Path.front() == '\\') return false;
  const std::string drive = VXExtractFileDrive(Path);
  return !drive.empty() && (Path == drive || Path == drive + "\\");
}

bool VXIsNetworkShareRoot(const std::string& Path) {
  if (Path.rfind("\\\\", 0) != 0) return false;
  const std::string drive = VXExtractFileDrive(Path);
  return !drive.empty() && (Path == drive || Path == drive + "\\");
}

bool VXBrowseForFolder(const std::string& Caption, std::string& Folder, HWND, int32_t Options,
                       const std::string& Root) {
  const std::string caption = Caption.empty() ? VXGetMsgWord(VXMsg_SelectAFolderToOpen) : Caption;
  // A start folder that does not exist is cleared, even if the user then cancels.
  if (!VXIsFolder(Folder)) Folder.clear();
  const auto browse = widgetHalfHooks().BrowseForFolder;
  if (browse == nullptr) return false;
  // The hook works on a copy, so cancelling does not alter Folder further.
  std::string chosen = Folder;
  if (!browse(caption, chosen, Root, Options) || chosen.empty()) return false;
  Folder = chosen;
  return true;
}

bool VXCanUseExplorerThumbnail(const std::string& FileName) {
  return VXFileNameInExtList(FileName, VXGetGlobalSettings()->MViewExplorerThumbnailExts);
}

}  // namespace varnexa
