// The folder grid on temporary folders: listing, sorting by the column
// header, following changes on disk, file operations checked on disk,
// hostile names, a copy that fails part of the way, the trash, the
// clipboard's file lists and snapshots.

#include <gtest/gtest.h>

#include <QtCore/QByteArray>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "io/io_unit.h"
#include "mio/varnexa_mio.h"
#include "multiview/varnexa_folder_mview.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/window.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "tests/multiview/mview_model_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/files.h"

namespace varnexa {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// A folder grid on a form, all files listed, nothing loaded in advance.
struct FldtGrid {
  FldtGrid() : form(std::make_unique<TForm>(nullptr)) {
    form->SetBounds(0, 0, 400, 300);
    view = new TVarnexaFolderMView(form.get());
    // The constructor argument makes the form the owner and SetParent makes it the window the grid
    // sits in. Both roles fall to the form, so destroying the unique_ptr is all the clean-up a
    // test needs.
    view->SetParent(form.get());
    view->SetBounds(0, 0, 360, 260);
    // Forces the window handle into existence without showing the form, so that the tests work on
    // a grid that already has its window.
    view->HandleNeeded();
    view->SetFileTypes(vxfAllFiles);
  }
  std::unique_ptr<TForm> form;
  TVarnexaFolderMView* view = nullptr;  // owned by the form
};

// Returns bare names in a set, so grid order is lost and two files of the same name in different
// folders become one entry. Tests that care about order use fldtOrder, and those that care about
// the number ask ImageCount.
std::set<std::string> fldtNames(TVarnexaFolderMView* View) {
  std::set<std::string> names;
  for (int32_t i = 0; i < View->ImageCount(); ++i) names.insert(fs::path(View->ImageFileName(i)).filename().string());
  return names;
}

std::vector<std::string> fldtOrder(TVarnexaFolderMView* View) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < View->ImageCount(); ++i) names.push_back(fs::path(View->ImageFileName(i)).filename().string());
  return names;
}

// Reads the folder directly rather than through the grid, so a file operation is checked
// independently of what the grid lists. The iterator does not descend into sub-folders, but it
// does return their names and those of hidden files.
std::set<std::string> fldtOnDisk(const std::string& Folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(Folder)) names.insert(e.path().filename().string());
  return names;
}

// Returns void because ASSERT_GE needs that. A failed assertion leaves only this helper, and the
// calling test carries on with whatever was selected before.
void fldtSelect(TVarnexaFolderMView* View, const std::string& Path) {
  const int32_t idx = View->FilenameToIndex(Path);
  ASSERT_GE(idx, 0) << Path;
  View->SetSelectedImage(idx);
}

// Adds nothing to the base fixture; deriving from it gives these tests a suite name of their own.
class MViewFolder : public testing::MViewFormatsTest {};

TEST_F(MViewFolder, ListsChosenKindsFoldersHiddenFilesAndSubFolders) {
  TempFolder dir("mvfolder");
  // The files hold a single "x" and no picture data, so the listing below can pass only if the
  // kind of a file is taken from its name.
  dir.write("a.png", "x");
  dir.write("b.txt", "x");
  dir.write(".hidden.jpg", "x");
  // The hexadecimal escape ends at the "n" because that is no hexadecimal digit. A name that went
  // on with a letter from a to f would have it swallowed into the escape.
  dir.write("ctrl\x01name.png", "x");
  fs::create_directory(dir.path("sub"));
  dir.write("sub/c.bmp", "x");
  TempFolder other("mvfolder2");
  other.write("d.gif", "x");

  FldtGrid g;
  g.view->SetFileTypes(vxfAllImages);
  g.view->SetFolder(dir.path() + "/");
  // The folder was set with a trailing slash and reads back without it.
  EXPECT_EQ(g.view->Folder(), dir.path());
  // A name with a control character is shown; its folder comes first.
  EXPECT_EQ(fldtNames(g.view), (std::set<std::string>{"sub", "a.png", "ctrl\x01name.png"}));
  EXPECT_EQ(g.view->ImageType(0), vxftFolder);

  // One setting to try on a new grid, with the names it must give. Without any change the image
  // listing is sub, a.png and the control-character name, so each expected set shows what its
  // setting adds or removes.
  struct Case {
    const char* what;
    std::function<void(TVarnexaFolderMView*)> set;
    std::set<std::string> names;
  };
  const std::vector<Case> cases = {
      {"hidden", [](TVarnexaFolderMView* v) { v->SetShowHiddenFiles(true); },
       {"sub", "a.png", "ctrl\x01name.png", ".hidden.jpg"}},
      {"no folders", [](TVarnexaFolderMView* v) { v->SetShowFolders(false); }, {"a.png", "ctrl\x01name.png"}},
      {"all files", [](TVarnexaFolderMView* v) { v->SetFileTypes(vxfAllFiles); },
       {"sub", "a.png", "b.txt", "ctrl\x01name.png"}},
      {"custom and exclusion",
       [](TVarnexaFolderMView* v) {
         // The mask admits a.png, b.txt and the control-character name; the exclusion then takes
         // the last one out. The folder "sub" matches neither "*.png" nor "*.txt" and is still
         // expected, so the masks do not decide about folders.
         v->SetFileTypes(vxfCustom);
         v->SetFileTypesMask("*.png;*.txt");
         v->SetExclusionMask("ctrl*");
       },
       {"sub", "a.png", "b.txt"}},
      {"sub-folders", [](TVarnexaFolderMView* v) { v->SetIncludeSubFolders(true); },
       {"sub", "a.png", "ctrl\x01name.png", "c.bmp"}},
  };
  for (const Case& c : cases) {
    FldtGrid h;
    h.view->SetFileTypes(vxfAllImages);
    // The setting is applied before SetFolder, so it is already in force when the folder is first
    // listed.
    c.set(h.view);
    h.view->SetFolder(dir.path());
    EXPECT_EQ(fldtNames(h.view), c.names) << c.what;
  }
  {
    FldtGrid h;
    h.view->SetFileTypes(vxfAllImages);
    // The limit counts files only: with a limit of 1 the grid holds two entries, the folder "sub"
    // and one of the two pictures.
    h.view->SetFileLimit(1);
    h.view->SetFolder(dir.path());
    EXPECT_EQ(h.view->ImageCount(), 2);
    EXPECT_EQ(h.view->ImageType(0), vxftFolder);
  }

  // Two folders in one grid.
  g.view->SetFolder(dir.path() + "|" + other.path());
  EXPECT_EQ(fldtNames(g.view), (std::set<std::string>{"sub", "a.png", "ctrl\x01name.png", "d.gif"}));

  // The same folder again does not list again; RefreshFileList does.
  g.view->SetFolder(other.path());
  // Written without telling the grid. The next SetFolder differs only by a trailing slash, so it
  // counts as the same folder and the count stays at 1 until RefreshFileList raises it to 2.
  other.write("e.png", "x");
  g.view->SetFolder(other.path() + "/");
  EXPECT_EQ(g.view->ImageCount(), 1);
  g.view->RefreshFileList();
  EXPECT_EQ(g.view->ImageCount(), 2);

  // Under LockUpdate the folder is listed at the last UnlockUpdate.
  g.view->LockUpdate();
  // Locks nest. After two locks the first UnlockUpdate still leaves one pending, so the old names
  // d.gif and e.png stay; the second one lists the new folder with its three entries.
  g.view->LockUpdate();
  g.view->SetFolder(dir.path());
  EXPECT_EQ(fldtNames(g.view), (std::set<std::string>{"d.gif", "e.png"}));
  g.view->UnlockUpdate();
  EXPECT_EQ(fldtNames(g.view), (std::set<std::string>{"d.gif", "e.png"}));
  g.view->UnlockUpdate();
  EXPECT_EQ(g.view->ImageCount(), 3);

  // The front end's abort flag, set while filling, stops it.
  {
    FldtGrid h;
    h.view->SetFileTypes(vxfAllFiles);
    // The handler raises the flag from inside the fill. With all files listed this folder would
    // give four entries, sub, a.png, b.txt and the control-character name, but the fill ends with
    // one.
    h.view->SetOnProgressEvent([&](TObject*, int32_t) { h.view->MIO()->SetAborting(true); });
    h.view->SetFolder(dir.path());
    EXPECT_EQ(h.view->ImageCount(), 1);
  }

  // The parent folder, and a folder opened from its item.
  ASSERT_TRUE(g.view->OpenFolder(g.view->FilenameToIndex(dir.path("sub"))));
  EXPECT_EQ(fldtNames(g.view), (std::set<std::string>{"c.bmp"}));
  ASSERT_TRUE(g.view->OpenParentFolder());
  EXPECT_EQ(g.view->Folder(), dir.path());
  // A relative path is resolved against the grid's current folder, not the working directory of
  // the process, and its ".." is folded away before it is stored.
  g.view->SetFolder("sub/../sub");
  EXPECT_EQ(g.view->Folder(), dir.path("sub"));
  // The root has no parent on disk, so going up leads to the drives folder. That is the top: it
  // has entries but no parent of its own.
  g.view->SetFolder("/");
  ASSERT_TRUE(g.view->OpenParentFolder());
  EXPECT_EQ(g.view->Folder(), VXF_DRIVES_FOLDER);
  EXPECT_GT(g.view->ImageCount(), 0);
  EXPECT_FALSE(g.view->CanOpenParentFolder());
}

// Sets an environment variable while the object lives.
struct FldtEnv {
  FldtEnv(const char* Name, const std::string& Value) : name(Name) {
    // The old value is copied before setenv runs, because the pointer from getenv may no longer be
    // valid afterwards. The separate flag tells a variable that was unset from one that was set to
    // an empty string.
    if (const char* old = std::getenv(Name)) saved = old, had = true;
    setenv(Name, Value.c_str(), 1);
  }
  ~FldtEnv() {
    if (had)
      setenv(name, saved.c_str(), 1);
    else
      unsetenv(name);
  }
  // Only the pointer is kept, so the name must outlive the object; the callers here pass string
  // literals.
  const char* name;
  std::string saved;
  bool had = false;
};

// The user folders come from user-dirs.dirs: "$HOME/" is expanded and
// nothing else; a value meant for a shell names no folder.
TEST_F(MViewFolder, SpecialFoldersFromTheUserDirsFile) {
  // Declared before the two environment objects, which take their values from its path. Locals are
  // destroyed in reverse order, so the variables are restored before this folder object goes.
  TempFolder home("mvfhome");
  FldtEnv envHome("HOME", home.path());
  FldtEnv envConfig("XDG_CONFIG_HOME", home.path("config"));
  fs::create_directories(home.path("config"));
  fs::create_directories(home.path("Pics"));
  fs::create_directories(home.path("Desk"));
  home.write("Pics/p.png", "x");
  home.write("Desk/d.png", "x");
  // Each value tries one rule. The desktop entry already ends in a slash. The videos entry would
  // create the file "ran" if a shell ever evaluated it, which is checked further down. The
  // documents entry begins with the letters of $HOME but not with "$HOME/", so it must not be
  // expanded.
  home.write("config/user-dirs.dirs",
             "# written by hand\n"
             "XDG_PICTURES_DIR=\"$HOME/Pics\"\n"
             "XDG_DESKTOP_DIR=\"$HOME/Desk/\"\n"
             "XDG_VIDEOS_DIR=\"$(touch " + home.path("ran") + ")\"\n"
             "XDG_DOCUMENTS_DIR=\"$HOMEX/Docs\"\n");
  FldtGrid g;
  g.view->SetFolder(VXF_MYPICTURES_FOLDER);
  EXPECT_EQ(g.view->Folder(), home.path("Pics"));
  EXPECT_EQ(fldtNames(g.view), (std::set<std::string>{"p.png"}));
  // SetFolder with a special name reads back as the resolved path, as seen above, while a folder
  // chosen through SetDefaultFolder reads back as its constant. NormalizeFolder gives the real
  // path, accepts the name in lower case and ends it with exactly one slash.
  g.view->SetDefaultFolder(vxdfDesktop);
  EXPECT_EQ(g.view->Folder(), VXF_DESKTOP_FOLDER);
  EXPECT_EQ(TVarnexaFolderMView::NormalizeFolder("vxf_desktop_folder"), home.path("Desk") + "/");
  EXPECT_EQ(fldtNames(g.view), (std::set<std::string>{"d.png"}));
  g.view->SetFolder(VXF_MYVIDEOS_FOLDER);
  EXPECT_EQ(g.view->ImageCount(), 0);
  EXPECT_FALSE(fs::exists(home.path("ran")));
  g.view->SetFolder(VXF_MYDOCUMENTS_FOLDER);
  EXPECT_EQ(g.view->Folder(), "");
}

TEST_F(MViewFolder, ColumnHeaderClickSortsAndTurnsTheDirection) {
  TempFolder dir("mvfsort");
  for (const char* name : {"b.txt", "a.txt", "c.txt"}) dir.write(name, "x");
  fs::create_directory(dir.path("z"));
  FldtGrid g;
  // The bottom text shows the file name, and that is what makes a click on the bottom header sort
  // by name.
  g.view->SetDefaultBottomText(vxdtFilename);
  g.view->SetFolder(dir.path());
  fldtSelect(g.view, dir.path("b.txt"));

  g.view->DoColumnHeaderClick(vxmtpBottom);
  // The first click picks the column's sort order, ascending; a second click on the same column
  // reverses it. The folder "z" leads in both directions, since folders are kept ahead of files,
  // and the selection stays with b.txt rather than with an index.
  EXPECT_EQ(g.view->SortOrder(), vxsbFilenameWithoutPath);
  EXPECT_EQ(fldtOrder(g.view), (std::vector<std::string>{"z", "a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(g.view->SelectedFilename(), dir.path("b.txt"));
  g.view->DoColumnHeaderClick(vxmtpBottom);
  EXPECT_FALSE(g.view->SortAscending());
  EXPECT_EQ(fldtOrder(g.view), (std::vector<std::string>{"z", "c.txt", "b.txt", "a.txt"}));

  // The arrow: drawn only on the sorted column, pointing down now.
  TBitmap bmp;
  bmp.SetSize(60, 20);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect(TRect{0, 0, 60, 20});
  bmp.Canvas()->Pen()->SetColor(clBlack);
  // Counts the pixels of a row that are not white. The mask drops the top byte, so only the colour
  // itself is compared; each comparison adds 0 or 1.
  const auto rowInk = [&](int32_t y) {
    int32_t n = 0;
    for (int32_t x = 0; x < 60; ++x) n += (bmp.Canvas()->Pixels(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return n;
  };
  // Collects the counts of the rows that have ink, from top to bottom. The front is then the
  // arrow's highest row and the back its lowest: a result such as 5, 3, 1 is an arrow pointing
  // down.
  const auto ink = [&]() {
    std::vector<int32_t> rows;
    for (int32_t y = 0; y < 20; ++y)
      if (rowInk(y) > 0) rows.push_back(rowInk(y));
    return rows;
  };
  // The unsorted column has to be drawn first, because the bitmap is not cleared between the two
  // calls and the arrow would otherwise still be there.
  g.view->DrawColumnHeaderExtra(bmp.Canvas(), TRect{0, 0, 60, 20}, vxmtpTop);
  EXPECT_TRUE(ink().empty());
  g.view->DrawColumnHeaderExtra(bmp.Canvas(), TRect{0, 0, 60, 20}, vxmtpBottom);
  std::vector<int32_t> rows = ink();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_GT(rows.front(), rows.back());  // wide on top: pointing down
}

TEST_F(MViewFolder, TheWatchFollowsFilesAddedAndRemovedOnDisk) {
  TempFolder dir("mvfwatch");
  dir.write("old.txt", "x");
  FldtGrid g;
  std::vector<std::pair<TWatchAction, std::string>> seen;
  // Attached before the watch is turned on, so the first report cannot be missed.
  g.view->OnAutoRefresh = [&](TObject*, TWatchAction Action, const std::string& Name) {
    seen.emplace_back(Action, Name);
  };
  g.view->SetAutoRefresh(true);
  g.view->SetFolder(dir.path());
  ASSERT_TRUE(g.view->WatchRunning());

  const std::string added = dir.write("new.txt", "x");
  // Changes reach the grid while events are processed, so the test has to run the event loop until
  // the condition holds instead of checking straight after the write.
  EXPECT_TRUE(testing::processEventsUntil([&] { return g.view->FilenameToIndex(added) >= 0; }));
  fs::remove(dir.path("old.txt"));
  EXPECT_TRUE(testing::processEventsUntil([&] { return g.view->FilenameToIndex(dir.path("old.txt")) < 0; }));
  EXPECT_EQ(fldtNames(g.view), (std::set<std::string>{"new.txt"}));
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), std::make_pair(waAdded, added));

  // A kind the grid does not list stays out.
  g.view->SetFileTypes(vxfAllImages);
  // The unlisted file is written first on purpose. Once pic.png has arrived, the earlier report
  // about note.txt has had its turn too, so its absence is a decision of the grid and not a delay.
  dir.write("note.txt", "x");
  dir.write("pic.png", "x");
  EXPECT_TRUE(testing::processEventsUntil([&] { return g.view->FilenameToIndex(dir.path("pic.png")) >= 0; }));
  EXPECT_LT(g.view->FilenameToIndex(dir.path("note.txt")), 0);
}

TEST_F(MViewFolder, CopyMoveRenameNewFolderAndDeleteToTheTrash) {
  TempFolder dir("mvfops");
  TempFolder dest("mvfdest");
  TempFolder data("mvfdata");
  // The text is copied before setenv, which may invalidate the pointer. At the end oldData serves
  // only to tell whether the variable was set. Pointing it at a temporary folder keeps the deleted
  // files out of the user's own trash.
  const char* oldData = std::getenv("XDG_DATA_HOME");
  const std::string savedData = oldData ? oldData : "";
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);

  dir.write("one.txt", "1");
  dir.write("two.txt", "22");
  dir.write("three.txt", "333");
  FldtGrid g;
  g.view->SetFolder(dir.path());

  fldtSelect(g.view, dir.path("one.txt"));
  EXPECT_TRUE(g.view->CopySelectedFilesToFolder(dest.path()));
  EXPECT_EQ(testing::readText(dest.path("one.txt")), "1");
  EXPECT_TRUE(fs::exists(dir.path("one.txt")));

  fldtSelect(g.view, dir.path("two.txt"));
  EXPECT_TRUE(g.view->MoveSelectedFilesToFolder(dest.path()));
  EXPECT_EQ(testing::readText(dest.path("two.txt")), "22");
  EXPECT_FALSE(fs::exists(dir.path("two.txt")));
  EXPECT_LT(g.view->FilenameToIndex(dir.path("two.txt")), 0);

  // Copying into the grid's own folder adds the file.
  TStringList back;
  // two.txt was moved away above, so its name is free again in the grid's folder and the first
  // copy back meets no conflict.
  back.Add(dest.path("two.txt"));
  EXPECT_TRUE(g.view->CopyFilesToCurrentFolder(&back));
  EXPECT_GE(g.view->FilenameToIndex(dir.path("two.txt")), 0);
  // An existing name is not overwritten while confirmation is asked for.
  testing::writeFile(dest.path("two.txt"), "changed");
  // The source now reads "changed", so finding "22" afterwards proves that the existing file was
  // left alone.
  EXPECT_FALSE(g.view->CopyFilesToCurrentFolder(&back));
  EXPECT_EQ(testing::readText(dir.path("two.txt")), "22");

  const int32_t idx = g.view->FilenameToIndex(dir.path("three.txt"));
  EXPECT_TRUE(g.view->RenameFile(idx, "drei.txt"));
  EXPECT_EQ(testing::readText(dir.path("drei.txt")), "333");
  // A rename keeps the item at its index, which is why idx can be used again for the next rename.
  EXPECT_EQ(g.view->ImageFileName(idx), dir.path("drei.txt"));
  // Renaming through the text that shows the name without extension.
  g.view->SetDefaultTopText(vxdtFilenameNoExt);
  // The text shown has no extension, so the one of the file is put back: "tres" typed over
  // drei.txt gives tres.txt.
  EXPECT_TRUE(g.view->SetDisplayText(idx, vxmtpTop, "tres"));
  EXPECT_TRUE(fs::exists(dir.path("tres.txt")));

  EXPECT_TRUE(g.view->CreateNewFolder("fresh", false));
  EXPECT_TRUE(fs::is_directory(dir.path("fresh")));
  EXPECT_EQ(g.view->ImageType(g.view->FilenameToIndex(dir.path("fresh"))), vxftFolder);
  // (The failure is not reported in a message box here.)
  g.view->SetFileOperationOptions({vxioShowConfirmation, vxioSendToRecycleBin});
  // The options set just above stay in force for the rest of the test, so the deletion below goes
  // to the trash.
  EXPECT_FALSE(g.view->CreateNewFolder("fresh", false));

  // To the trash, with its record; then permanently.
  fldtSelect(g.view, dir.path("one.txt"));
  // The trash keeps the file under files/ and a record under info/ whose Path line holds the
  // original place, which is what a restore needs.
  EXPECT_TRUE(g.view->DeleteSelectedFilesFromFolder());
  EXPECT_FALSE(fs::exists(dir.path("one.txt")));
  EXPECT_EQ(testing::readText(data.path("Trash/files/one.txt")), "1");
  EXPECT_NE(testing::readText(data.path("Trash/info/one.txt.trashinfo")).find("Path=" + dir.path("one.txt")),
            std::string::npos);
  EXPECT_LT(g.view->FilenameToIndex(dir.path("one.txt")), 0);
  fldtSelect(g.view, dir.path("tres.txt"));
  // The argument asks for permanent deletion and wins over the recycle bin option, so nothing of
  // tres.txt may turn up in the trash.
  EXPECT_TRUE(g.view->DeleteSelectedFilesFromFolder(true));
  EXPECT_FALSE(fs::exists(dir.path("tres.txt")));
  EXPECT_FALSE(fs::exists(data.path("Trash/files/tres.txt")));

  // Nothing of this in the drives folder.
  g.view->SetFolder(VXF_DRIVES_FOLDER);
  EXPECT_FALSE(g.view->CreateNewFolder("x", true));
  EXPECT_FALSE(g.view->CanPasteFilesFromClipboard());

  if (oldData)
    setenv("XDG_DATA_HOME", savedData.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

TEST_F(MViewFolder, HostileNamesNeverLeaveTheChosenFolder) {
  TempFolder outer("mvfhostile");
  // The grid works one level below the temporary folder, so anything that climbed out through ".."
  // would show up in outer, whose names are compared before and after.
  const std::string dir = outer.path("inside");
  fs::create_directory(dir);
  testing::writeFile(dir + "/victim.txt", "v");
  testing::writeFile(dir + "/bad\x01name.txt", "b");
  fs::create_directory(outer.path("elsewhere"));
  testing::writeFile(outer.path("elsewhere/e.txt"), "e");
  FldtGrid g;
  g.view->SetFolder(dir);
  const std::set<std::string> outerBefore = fldtOnDisk(outer.path());

  const int32_t victim = g.view->FilenameToIndex(dir + "/victim.txt");
  // Covers names that climb or stay in place, an empty name, both kinds of slash, and control
  // characters in the middle. Each must be refused with the file keeping its name.
  for (const char* name : {"../escaped.txt", "..", ".", "", "a/b.txt", "..\\x.txt", "x\ny.txt", "tab\there"})
    EXPECT_FALSE(g.view->RenameFile(victim, name)) << name;
  EXPECT_EQ(fldtOnDisk(dir), (std::set<std::string>{"victim.txt", "bad\x01name.txt"}));
  g.view->SetFileOperationOptions({vxioShowConfirmation});
  EXPECT_FALSE(g.view->CreateNewFolder("../made", false));
  EXPECT_FALSE(g.view->CreateNewFolder("..", false));

  // A listed name with a control character is shown, but no copy of it is
  // made under that name elsewhere.
  const std::string dest = outer.path("dest");
  fs::create_directory(dest);
  fldtSelect(g.view, dir + "/bad\x01name.txt");
  EXPECT_FALSE(g.view->CopySelectedFilesToFolder(dest));
  EXPECT_TRUE(fldtOnDisk(dest).empty());

  // Lists from outside: a path ending in "..", a folder into itself.
  TStringList list;
  // "elsewhere/.." is outer itself, which contains the grid's folder, and the second entry takes
  // the same step from a file. Neither has a last part that could serve as a name in the target.
  list.Add(outer.path("elsewhere") + "/..");
  list.Add(outer.path("elsewhere") + "/e.txt/..");
  EXPECT_FALSE(g.view->CopyFilesToCurrentFolder(&list));
  EXPECT_FALSE(g.view->MoveFilesToCurrentFolder(&list));
  TStringList self;
  // outer contains the folder it would be copied into, so such a copy would keep meeting its own
  // output.
  self.Add(outer.path());
  EXPECT_FALSE(g.view->CopyFilesToCurrentFolder(&self));
  EXPECT_EQ(fldtOnDisk(dir), (std::set<std::string>{"victim.txt", "bad\x01name.txt"}));
  std::set<std::string> outerAfter = fldtOnDisk(outer.path());
  // dest was created by this test after the first listing, so it is taken out before the two sets
  // are compared.
  outerAfter.erase("dest");
  EXPECT_EQ(outerAfter, outerBefore);
  EXPECT_EQ(testing::readText(outer.path("elsewhere/e.txt")), "e");
}

// Writes beyond Limit bytes fail (EFBIG) while the object lives.
struct FldtFileSizeLimit {
  explicit FldtFileSizeLimit(rlim_t Limit) {
    getrlimit(RLIMIT_FSIZE, &saved);
    // The signal must be ignored before the limit is lowered: by default SIGXFSZ ends the process,
    // while an ignored one lets the write return an error. Both settings hold for the whole
    // process, so objects of this type belong in short scopes.
    oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lower = saved;
    // Only the soft limit is changed. The hard limit stays as it was, so the destructor can raise
    // the soft one again without special rights.
    lower.rlim_cur = Limit;
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FldtFileSizeLimit() {
    // Undone in reverse: the limit goes back up before the signal gets its old handler.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
  }
  rlimit saved{};
  void (*oldHandler)(int) = nullptr;
};

TEST_F(MViewFolder, ACopyOrMoveThatFailsMidwayLeavesTheSourceWhole) {
  const std::string big(200000, 'q');
  TempFolder dir("mvfmid");
  TempFolder dest("mvfmiddest");
  dir.write("big.txt", big);
  fs::create_directory(dir.path("tree"));
  // One byte fits under the limit of 4096 and the 200000 bytes of large.txt do not, so the tree
  // can fail with part of it already copied. The target must be empty even then.
  dir.write("tree/small.txt", "s");
  dir.write("tree/large.txt", big);
  FldtGrid g;
  g.view->SetFolder(dir.path());

  for (const char* name : {"big.txt", "tree"}) {
    fldtSelect(g.view, dir.path(name));
    // Lives for one pass of the loop, so the limit is gone before the files are read back for
    // checking.
    FldtFileSizeLimit limit(4096);
    EXPECT_FALSE(g.view->CopySelectedFilesToFolder(dest.path())) << name;
  }
  EXPECT_EQ(testing::readText(dir.path("big.txt")), big);
  EXPECT_EQ(testing::readText(dir.path("tree/large.txt")), big);
  // No truncated copy is left behind.
  EXPECT_TRUE(fldtOnDisk(dest.path()).empty());

  // A move to another file system copies first: when that fails the source
  // stays where it was.
  std::error_code error;
  // The process id keeps the names of parallel runs apart. A rename cannot cross file systems, so
  // a move from here has to copy and then delete.
  const fs::path shm = fs::path("/dev/shm") / ("mvfmid-" + std::to_string(::getpid()));
  if (!fs::create_directory(shm, error)) GTEST_SKIP() << "no second file system to move across";
  testing::writeFile((shm / "moved.txt").string(), big);
  FldtGrid h;
  h.view->SetFolder(shm.string());
  fldtSelect(h.view, (shm / "moved.txt").string());
  {
    FldtFileSizeLimit limit(4096);
    EXPECT_FALSE(h.view->MoveSelectedFilesToFolder(dest.path()));
  }
  EXPECT_EQ(testing::readText((shm / "moved.txt").string()), big);
  EXPECT_GE(h.view->FilenameToIndex((shm / "moved.txt").string()), 0);
  EXPECT_TRUE(fldtOnDisk(dest.path()).empty());
  // The same move without the limit. The item is still listed and selected after the failure, and
  // success now shows that the limit alone was in the way.
  EXPECT_TRUE(h.view->MoveSelectedFilesToFolder(dest.path()));
  EXPECT_EQ(testing::readText(dest.path("moved.txt")), big);
  fs::remove_all(shm, error);
}

TEST_F(MViewFolder, ClipboardFileListsTravelAsUriLists) {
  TempFolder dir("mvfclip");
  TempFolder target("mvfcliptarget");
  // A space and a percent sign both need escaping in a URI: "x 1.txt" travels as x%201.txt and
  // "y%.txt" as y%25.txt. Pasting has to turn them back into the same names.
  dir.write("x 1.txt", "x");
  dir.write("y%.txt", "y");
  FldtGrid g;
  // Needed for SelectAll to take both files; the clipboard call returns how many it put there.
  g.view->SetEnableMultiSelect(true);
  g.view->SetFolder(dir.path());
  g.view->SelectAll();
  ASSERT_EQ(g.view->CopySelectedFilesToClipboard(), 2);

  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  const QByteArray uris = mime->data("text/uri-list");
  EXPECT_TRUE(uris.contains(QByteArray("file://") + QByteArray::fromStdString(dir.path()) + "/x%201.txt"));
  EXPECT_TRUE(uris.contains("/y%25.txt"));

  FldtGrid t;
  t.view->SetFolder(target.path());
  ASSERT_TRUE(t.view->CanPasteFilesFromClipboard());
  EXPECT_TRUE(t.view->PasteFilesFromClipboard());
  EXPECT_EQ(fldtOnDisk(target.path()), (std::set<std::string>{"x 1.txt", "y%.txt"}));
  EXPECT_EQ(fldtNames(t.view), (std::set<std::string>{"x 1.txt", "y%.txt"}));
  EXPECT_TRUE(fs::exists(dir.path("x 1.txt")));

  // A cut list put there by another program: the files move.
  TempFolder third("mvfclipthird");
  third.write("cut.txt", "c");
  auto* cut = new QMimeData;
  const QByteArray url = QByteArray("file://") + QByteArray::fromStdString(third.path()) + "/cut.txt";
  cut->setData("text/uri-list", url + "\r\n");
  // A URI list cannot say whether its files were copied or cut. This second format does, with the
  // word "cut" on its first line and the addresses after it.
  cut->setData("x-special/gnome-copied-files", "cut\n" + url);
  // The clipboard takes ownership of the data object, so it must not be deleted here.
  QGuiApplication::clipboard()->setMimeData(cut);
  EXPECT_TRUE(t.view->PasteFilesFromClipboard());
  EXPECT_FALSE(fs::exists(third.path("cut.txt")));
  EXPECT_EQ(testing::readText(target.path("cut.txt")), "c");
}

TEST_F(MViewFolder, DroppedFilesAreCopiedOrMovedAsAllowed) {
  TempFolder dir("mvfdrop");
  TempFolder source("mvfdropsrc");
  source.write("c.txt", "c");
  source.write("m.txt", "m");
  FldtGrid g;
  g.view->SetFolder(dir.path());
  std::vector<std::string> announced;
  g.view->OnDropFiles = [&](TObject*, TStrings* Files, int32_t&) {
    for (int32_t i = 0; i < Files->Count(); ++i) announced.push_back(Files->Strings(i));
  };
  g.view->SetAutoDropFiles({vxdaCopy, vxdaMove});
  ASSERT_NE(g.view->FileDragDrop(), nullptr);
  uint32_t effect = 3;
  g.view->FileDragDrop()->Drop({source.path("c.txt")}, 0, TPoint{5, 5}, effect);
  // Drop takes the effect by reference and may change it, so it is set again before the second
  // call.
  effect = 3;
  // Shift turns the drop into a move; the earlier one without a key was a copy. The checks below
  // see it in the sources: c.txt is still there and m.txt is gone.
  g.view->FileDragDrop()->Drop({source.path("m.txt")}, MK_SHIFT, TPoint{5, 5}, effect);
  EXPECT_EQ(announced, (std::vector<std::string>{source.path("c.txt"), source.path("m.txt")}));
  EXPECT_EQ(fldtOnDisk(dir.path()), (std::set<std::string>{"c.txt", "m.txt"}));
  EXPECT_TRUE(fs::exists(source.path("c.txt")));
  EXPECT_FALSE(fs::exists(source.path("m.txt")));
  EXPECT_EQ(fldtNames(g.view), (std::set<std::string>{"c.txt", "m.txt"}));
}

TEST_F(MViewFolder, SnapshotsKeepTheFolderSettings) {
  TempFolder dir("mvfsnap");
  dir.write("a.txt", "x");
  dir.write("b.txt", "x");
  FldtGrid g;
  g.view->SetFolder(dir.path());
  g.view->SetExclusionMask("*.tmp");
  g.view->SetSortOrderEx(vxsbFilenameWithoutPath, false, true);
  g.view->SetShowHiddenFiles(true);
  TMemoryStream stream;
  g.view->SaveSnapshot(&stream, false, false, false);

  FldtGrid h;
  // Saving leaves the stream at its end, so it is rewound before reading. The second grid is never
  // given a folder; what it shows comes from the snapshot.
  stream.SetPosition(0);
  ASSERT_TRUE(h.view->LoadSnapshot(&stream));
  EXPECT_EQ(h.view->Folder(), dir.path());
  EXPECT_EQ(h.view->FileTypes(), vxfAllFiles);
  EXPECT_EQ(h.view->ExclusionMask(), "*.tmp");
  EXPECT_EQ(h.view->SortOrder(), vxsbFilenameWithoutPath);
  EXPECT_FALSE(h.view->SortAscending());
  EXPECT_TRUE(h.view->SortCaseSensitive());
  EXPECT_TRUE(h.view->ShowHiddenFiles());
  // Descending order puts b.txt first, so the restored sort settings are applied to the listing
  // and not merely stored.
  EXPECT_EQ(fldtOrder(h.view), (std::vector<std::string>{"b.txt", "a.txt"}));

  // The plain grid's snapshot is not a folder grid's.
  TVarnexaMView plain(nullptr);
  TMemoryStream other;
  plain.SaveSnapshot(&other, false, false, false);
  other.SetPosition(0);
  // A refused snapshot must change nothing, so the grid still has the folder from the one loaded
  // before.
  EXPECT_FALSE(h.view->LoadSnapshot(&other));
  EXPECT_EQ(h.view->Folder(), dir.path());
}

}  // namespace
}  // namespace varnexa
