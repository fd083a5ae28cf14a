// The files' context menu over a toolkit popup menu, with the programs the
// freedesktop MIME associations name and the clipboard and trash routines.

#include "foundation/ui/shell_context_menu.h"

#include <QtGui/QAction>
#include <QtGui/QFont>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "foundation/failure.h"
#include "foundation/shell_routines.h"
#include "platform/rtl/lists.h"

namespace varnexa {

bool VXShowShellContextMenu(HWND Wnd, TStrings* FileList, int32_t X, int32_t Y) {
  if (!FileList || FileList->Count() == 0) return false;
  // A QMenu needs a QApplication; under a plain core or GUI application object the cast gives null
  // and no menu is tried.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  try {
    std::vector<std::string> files;
    for (int32_t i = 0; i < FileList->Count(); ++i) files.push_back(FileList->Strings(i));
    TPoint point{X, Y};
    // Only a window's coordinates need converting; without one, X and Y are taken as screen
    // coordinates already.
    if (Wnd && !ClientToScreen(Wnd, point)) return false;

    QMenu menu;
    std::vector<std::function<void()>> commands;
    auto addCommand = [&](const QString& text, std::function<void()> command) {
      QAction* action = menu.addAction(text);
      // The number stored is the command's index, taken before the command is appended. With two
      // programs they get 0 and 1, Cut 2, Copy 3 and Move to Trash 4; separators take none.
      action->setData(int(commands.size()));
      commands.push_back(std::move(command));
      return action;
    };
    // The first file alone decides which programs are offered, but the chosen one is given the
    // whole list.
    const std::vector<detail::DesktopHandler> handlers = detail::desktopHandlersFor(files.front());
    for (size_t i = 0; i < handlers.size(); ++i) {
      const std::string desktopFile = handlers[i].DesktopFile;
      const QString name = QString::fromStdString(handlers[i].Name);
      QAction* action = addCommand(QStringLiteral("Open with %1").arg(name),
                                   [desktopFile, files] { detail::openWithDesktopEntry(desktopFile, files); });
      if (i == 0) {
        // The program a double click would start.
        QFont bold = action->font();
        bold.setBold(true);
        action->setFont(bold);
        menu.setDefaultAction(action);
      }
    }
    // Without programs the separator is left out, so the menu does not begin with one.
    if (!handlers.empty()) menu.addSeparator();
    // Holding the caller's FileList pointer is enough here, because the chosen command runs before
    // this function returns.
    addCommand(QStringLiteral("Cut"), [Wnd, FileList] { (void)VXCutFilesToClipboard(Wnd, FileList); });
    addCommand(QStringLiteral("Copy"), [Wnd, FileList] { (void)VXCopyFilesToClipboard(Wnd, FileList); });
    menu.addSeparator();
    addCommand(QStringLiteral("Move to Trash"), [Wnd, FileList] {
      (void)VXDeleteFiles(Wnd, FileList, true, false, false, false);
    });

    // Blocks until the menu closes and gives null when it is dismissed. The command runs only
    // afterwards, and its own result is dropped: true means the menu was shown, not that the files
    // were handled.
    QAction* chosen = menu.exec(QPoint(point.X, point.Y));
    if (chosen) {
      const int index = chosen->data().toInt();
      if (index >= 0 && index < int(commands.size())) commands[size_t(index)]();
    }
    return true;
  } catch (const std::exception& e) {
    noteFailure(e.what());
    return false;
  } catch (...) {
    return false;
  }
}

}  // namespace varnexa
