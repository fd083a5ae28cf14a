/*
 * Runs a modal directory chooser and writes the pick to Folder only once the user accepts, so a
 * cancel returns false and leaves the caller's value as it was.
 */
#include "platform/widgets/folder_dialog_p.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

#include "platform/gui/widget_hooks.h"

namespace varnexa::detail {

bool browseForFolder(const std::string& Caption, std::string& Folder, const std::string& Root, int32_t Options) {
  ensureGuiApplication();
  // Root is used only when Folder is empty, and only as the starting directory.
  QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(Caption),
                     QString::fromStdString(Folder.empty() ? Root : Folder));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  // Without option bit 0 no new folder may be made from the chooser.
  dialog.setOption(QFileDialog::ReadOnly, (Options & 1) == 0);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  Folder = chosen.front().toStdString();
  return true;
}

}  // namespace varnexa::detail
