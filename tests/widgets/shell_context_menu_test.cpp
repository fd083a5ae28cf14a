// The files' context menu on a desktop of its own: the programs its MIME
// associations name, and the chosen command run.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "foundation/shell_routines.h"
#include "foundation/ui/shell_context_menu.h"
#include "platform/rtl/lists.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "tests/support/files.h"
#include "tests/widgets/widget_test_support.h"

namespace varnexa {
namespace {

namespace fs = std::filesystem;
using testing::processEventsUntil;
using testing::TempFolder;

// Builds a private desktop in a scratch folder by redirecting HOME and the XDG variables, then
// opens the context menu for a file there. Showing the menu holds up the caller until it closes,
// so showAndChoose starts a timer first, and its callback reads the entries and presses a key
// while the menu is up. Results are read from the outside: files the viewer scripts write, the
// clipboard and the trash folder. ScopedEnvironment puts the variables back at the end.
class ScopedEnvironment {
public:
  ~ScopedEnvironment() {
    for (const auto& [name, value] : fSaved) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  void set(const std::string& name, const std::string& value) {
    // Saves just the value from before the first change; a second set of the same name must not
    // replace it with the test's own value.
    if (!fSaved.contains(name)) {
      const char* old = std::getenv(name.c_str());
      fSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name.c_str(), value.c_str(), 1);
  }

private:
  // An empty optional marks a variable that did not exist, so it is removed again instead of being
  // left as an empty string.
  std::map<std::string, std::optional<std::string>> fSaved;
};

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
}

// A desktop with two throw-away programs for PNG images: "Test Viewer" the
// default, "Other Viewer" an added association; each writes its arguments to
// a file of its own.
class ShellContextMenu : public ::testing::Test {
protected:
  void SetUp() override {
    Application()->Initialize();
    for (const char* sub : {"home", "config", "data/applications", "sysdata", "bin", "out"})
      fs::create_directories(fScratch.path(sub));
    fEnv.set("HOME", fScratch.path("home"));
    fEnv.set("XDG_CONFIG_HOME", fScratch.path("config"));
    fEnv.set("XDG_DATA_HOME", fScratch.path("data"));
    // /usr/share stays in the path, which keeps the system's shared data reachable. Programs
    // installed there may add menu entries, so tests cannot rely on an exact number.
    fEnv.set("XDG_DATA_DIRS", fScratch.path("sysdata") + ":/usr/share");
    fEnv.set("XDG_CONFIG_DIRS", fScratch.path("sysdata"));
    fEnv.set("XDG_CURRENT_DESKTOP", "");
    for (const char* name : {"test", "other"}) {
      const std::string script = fScratch.path("bin") + "/" + name + "-viewer";
      // Writes one line per argument, so a file name split at its blank would show as two lines.
      writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >> '" + fScratch.path("out") + "/" + name +
                            ".txt'\n");
      ::chmod(script.c_str(), 0755);
      writeFile(fScratch.path("data/applications") + "/varnexa-" + name + "-viewer.desktop",
                "[Desktop Entry]\nType=Application\nName=" + std::string(name[0] == 't' ? "Test" : "Other") +
                    " Viewer\nExec=" + script + " %F\nMimeType=image/png;\n");
    }
    writeFile(fScratch.path("config") + "/mimeapps.list",
              "[Default Applications]\nimage/png=varnexa-test-viewer.desktop\n"
              "[Added Associations]\nimage/png=varnexa-other-viewer.desktop;\n");
    fImage = fScratch.path("home") + "/holiday photo.png";
    writeFile(fImage, "\x89PNG\r\n\x1a\n");
    fFiles.Add(fImage);
  }

  // Shows the menu and, once it is up, records its entries and picks the one
  // whose text is Choice (none when empty).
  bool showAndChoose(const QString& choice, QStringList& entries) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, choice, &entries] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu || !menu->isVisible()) return;
      // Stopped before the key is sent, so that the callback does not run again while the menu
      // closes.
      poll->stop();
      poll->deleteLater();
      for (QAction* a : menu->actions())
        if (!a->isSeparator()) entries << a->text();
      QAction* target = nullptr;
      for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->text() == choice) target = a;
      // Without a match the menu still has to be closed, or the call that shows it would not
      // return.
      if (!target) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(menu, &escape);
        return;
      }
      // Return triggers the active entry, so the target has to be made active first.
      menu->setActiveAction(target);
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(menu, &enter);
    });
    poll->start();
    return VXShowShellContextMenu(fForm.Handle(), &fFiles, 10, 10);
  }

  // Gives an empty string when the file does not exist, which the tests take to mean that the
  // program has not run.
  std::string readOut(const char* name) {
    std::ifstream in(fScratch.path("out") + "/" + name + ".txt");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Declared before the environment and so destroyed after it: the variables are restored while
  // the folder object still exists.
  TempFolder fScratch{"vxmenu"};
  ScopedEnvironment fEnv;
  TForm fForm{nullptr};
  TStringList fFiles;
  std::string fImage;
};

TEST_F(ShellContextMenu, ListsTheDesktopsProgramsAndRunsTheChosenOne) {
  QStringList entries;
  ASSERT_TRUE(showAndChoose("Open with Other Viewer", entries));
  // Two viewers and the three file commands make at least five.
  ASSERT_GE(entries.size(), 5);
  EXPECT_EQ(entries[0], "Open with Test Viewer") << "the default program first";
  EXPECT_EQ(entries[1], "Open with Other Viewer");
  EXPECT_EQ(entries.count("Open with Test Viewer"), 1) << "each program once";
  EXPECT_EQ(entries.mid(entries.size() - 3), (QStringList{"Cut", "Copy", "Move to Trash"}));
  // The program got the file as one argument, blanks and all.
  ASSERT_TRUE(processEventsUntil([&] { return !readOut("other").empty(); }));
  EXPECT_EQ(readOut("other"), fImage + "\n");
  EXPECT_TRUE(readOut("test").empty());
}

TEST_F(ShellContextMenu, ClipboardAndTrashCommands) {
  QStringList entries;
  ASSERT_TRUE(showAndChoose("Copy", entries));
  EXPECT_TRUE(VXClipboardHasFiles(nullptr));
  TStringList pasted;
  // Starts as true, so that the false expected below must come from the call.
  bool isCut = true;
  ASSERT_TRUE(VXPasteFilesFromClipboard(nullptr, &pasted, isCut));
  EXPECT_FALSE(isCut);
  ASSERT_EQ(pasted.Count(), 1);
  EXPECT_EQ(pasted.Strings(0), fImage);

  entries.clear();
  ASSERT_TRUE(showAndChoose("Move to Trash", entries));
  EXPECT_FALSE(fs::exists(fImage));
  // The trash lies under XDG_DATA_HOME, so the file ends up in the scratch folder and not in the
  // user's own trash.
  EXPECT_TRUE(fs::exists(fScratch.path("data") + "/Trash/files/holiday photo.png"));
}

TEST_F(ShellContextMenu, NothingToShow) {
  TStringList none;
  EXPECT_FALSE(VXShowShellContextMenu(fForm.Handle(), &none, 0, 0));
  EXPECT_FALSE(VXShowShellContextMenu(fForm.Handle(), nullptr, 0, 0));
  // A stale window: no menu.
  HWND stale = nullptr;
  {
    // The form is destroyed at the end of this block, leaving a handle that no longer belongs to a
    // window.
    TForm gone(nullptr);
    stale = gone.Handle();
  }
  EXPECT_FALSE(VXShowShellContextMenu(stale, &fFiles, 0, 0));
  // A dismissed menu was still shown.
  QStringList entries;
  // No entry has an empty text, so showAndChoose presses Escape.
  EXPECT_TRUE(showAndChoose("", entries));
  EXPECT_FALSE(entries.isEmpty());
}

}  // namespace
}  // namespace varnexa
