// The folder-grid actions on temporary folders: what UpdateTarget enables,
// the verb texts in English and another language, and the files on disk
// after moving, copying, deleting, pasting, renaming and creating a folder.

#include <gtest/gtest.h>

#include <QtWidgets/QInputDialog>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/vxsettings.h"
#include "foundation/word_lookup.h"
#include "multiview/varnexa_folder_mview.h"
#include "platform/gui/widget_hooks.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "tests/support/files.h"
#include "tests/support/modal_dialogs.h"
#include "uikit/vxxActionsFolder.h"

namespace varnexa {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// A folder grid on a form listing all files, file operations without
// questions and straight to deletion; its reports recorded as "A<ID>".
struct FatGrid {
  FatGrid() : form(std::make_unique<TForm>(nullptr)) {
    Application()->Initialize();
    form->SetBounds(0, 0, 400, 300);
    view = new TVarnexaFolderMView(form.get());
    view->SetParent(form.get());
    view->SetBounds(0, 0, 360, 260);
    // The form is never shown in these tests, so the handle is asked for explicitly before the
    // grid is used.
    view->HandleNeeded();
    view->SetFileTypes(vxfAllFiles);
    view->SetFileOperationOptions({});
    // The handler keeps this, so a FatGrid must stay at the address where it was built.
    view->OnActionExecute = [this](TObject* Sender, TObject*, int32_t ID) {
      EXPECT_EQ(Sender, view);
      log.push_back("A" + std::to_string(ID));
    };
  }
  // Takes the full path, not the bare name, and needs the folder to be listed already. A failed
  // ASSERT leaves only this helper, and the calling test goes on with the old selection.
  void select(const std::string& Path) {
    const int32_t idx = view->FilenameToIndex(Path);
    ASSERT_GE(idx, 0) << Path;
    view->SetSelectedImage(idx);
  }
  std::unique_ptr<TForm> form;
  TVarnexaFolderMView* view = nullptr;  // owned by the form
  std::vector<std::string> log;
};

// Returns a factory, so a table can hold different action classes under one type and build a fresh
// action for each check. The caller owns what it makes when Owner is null.
template <class T>
std::function<TBaseVXFolderMViewAction*(TComponent*)> fatMake() {
  return [](TComponent* Owner) { return new T(Owner); };
}

// Bare names of the direct entries, subfolders included. A set makes the comparison independent of
// the order in which the directory is read.
std::set<std::string> fatOnDisk(const std::string& Folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(Folder)) names.insert(e.path().filename().string());
  return names;
}

// Puts the widget half's prompts back when a test ends.
struct FatHooks {
  // hooks is copied from saved, so saved has to be declared first; members are initialised in the
  // order of declaration.
  FatHooks() : saved(widgetHalfHooks()), hooks(saved) {}
  // Runs also when a failed ASSERT leaves the test early, so a replaced prompt does not leak into
  // the next test.
  ~FatHooks() { installWidgetHalfHooks(saved); }
  // Changes made to hooks take effect only with this call.
  void install() { installWidgetHalfHooks(hooks); }
  WidgetHalfHooks saved;
  WidgetHalfHooks hooks;
};

TEST(FolderActions, EnabledByFolderState) {
  TempFolder dir("fatstate");
  dir.write("a.jpg", "x");
  dir.write("b.txt", "x");
  fs::create_directory(dir.path("sub"));
  TempFolder empty("fatempty");

  // The values index Case::on, so their order has to match the columns of the table below; a new
  // state needs a new column and a larger array.
  enum State : uint8_t { stFile, stNone, stEmpty, stDrives, stDesktop, stDisabled, stNoFolder };
  constexpr int8_t X = -1;  // not looked at
  struct Case {
    const char* name;
    std::function<TBaseVXFolderMViewAction*(TComponent*)> make;
    int8_t on[7];
  };
  // The columns are file selected, nothing selected, empty folder, drives, desktop, grid disabled
  // and no folder set. CreateFolder, for example, is on in the first three and on the desktop, but
  // off among the drives, in a disabled grid and without a folder.
  const std::vector<Case> cases = {
      {"Refresh", fatMake<TVXFolderMViewRefreshFileList>(), {1, 1, 1, 1, 1, 0, 0}},
      {"ExecuteFolder", fatMake<TVXFolderMViewExecuteFolder>(), {1, 0, 0, 0, X, 0, 0}},
      {"ExecuteFile", fatMake<TVXFolderMViewExecuteSelectedFile>(), {1, 0, 0, X, X, 0, 0}},
      {"Parent", fatMake<TVXFolderMViewOpenParentFolder>(), {1, 1, 1, X, X, 0, 0}},
      {"Move", fatMake<TVXFolderMViewMoveSelectedFilesToFolder>(), {1, 0, 0, X, X, 0, 0}},
      {"Copy", fatMake<TVXFolderMViewCopySelectedFilesToFolder>(), {1, 0, 0, X, X, 0, 0}},
      {"Delete", fatMake<TVXFolderMViewDeleteSelectedFilesFromFolder>(), {1, 0, 0, X, X, 0, 0}},
      {"CopyClip", fatMake<TVXFolderMViewCopySelectedFilesToClipboard>(), {1, 0, 0, X, X, 0, 0}},
      {"CutClip", fatMake<TVXFolderMViewCutSelectedFilesToClipboard>(), {1, 0, 0, X, X, 0, 0}},
      {"Rename", fatMake<TVXFolderMViewRenameSelectedFile>(), {1, 0, 0, X, X, 0, 0}},
      {"CreateFolder", fatMake<TVXFolderMViewCreateNewFolder>(), {1, 1, 1, 0, 1, 0, 0}},
      {"Paste", fatMake<TVXFolderMViewPasteFilesFromClipboard>(), {X, X, X, 0, X, 0, 0}},
  };
  // Each state gets its own grid, so no selection or folder carries over. For stNoFolder none of
  // the lines below applies and the grid stays as constructed.
  for (int32_t state = stFile; state <= stNoFolder; ++state) {
    FatGrid g;
    if (state == stEmpty) g.view->SetFolder(empty.path());
    if (state == stDrives) g.view->SetFolder(VXF_DRIVES_FOLDER);
    if (state == stDesktop) g.view->SetFolder(VXF_DESKTOP_FOLDER);
    if (state == stFile || state == stNone || state == stDisabled) g.view->SetFolder(dir.path());
    // The disabled grid gets the same folder and selection as stFile, so the zeros in its column
    // come from the disabling alone.
    if (state == stFile || state == stDisabled) g.select(dir.path("a.jpg"));
    if (state == stNone) g.view->SetSelectedImage(-1);
    if (state == stDisabled) g.view->SetEnabled(false);
    for (const Case& c : cases) {
      if (c.on[state] == X) continue;
      // Built without an owner and freed after each check, so Enabled cannot be left over from
      // another state.
      std::unique_ptr<TBaseVXFolderMViewAction> action(c.make(nullptr));
      ASSERT_TRUE(action->HandlesTarget(g.view));
      action->UpdateTarget(g.view);
      EXPECT_EQ(action->Enabled(), c.on[state] == 1) << c.name << " in state " << state;
    }
  }
}

TEST(FolderActions, RunFileVerbsFollowTheItemKind) {
  TempFolder dir("fatverbs");
  dir.write("a.jpg", "x");
  fs::create_directory(dir.path("sub"));
  FatGrid g;
  g.view->SetFolder(dir.path());
  // One action serves all the cases and both selections, so each UpdateTarget has to work out
  // Enabled anew from the current item and verb.
  TVXFolderMViewExecuteSelectedFile run(nullptr);
  struct Case {
    TShellExecuteVerb verb;
    bool onFile, onFolder;
  } cases[] = {{sevDefault, true, true}, {sevEdit, true, false}, {sevPrint, true, false},
               {sevExplore, false, true}, {sevProperties, true, true}};
  for (const Case& c : cases) {
    run.SetVerb(c.verb);
    g.select(dir.path("a.jpg"));
    run.UpdateTarget(g.view);
    EXPECT_EQ(run.Enabled(), c.onFile) << int(c.verb);
    g.select(dir.path("sub"));
    run.UpdateTarget(g.view);
    EXPECT_EQ(run.Enabled(), c.onFolder) << int(c.verb);
  }
  // Another grid class is no target.
  EXPECT_FALSE(run.HandlesTarget(g.form.get()));
  EXPECT_FALSE(run.HandlesTarget(nullptr));
}

TEST(FolderActions, VerbTextsInEnglishAndAnotherLanguage) {
  TVXFolderMViewExecuteSelectedFile run(nullptr);
  EXPECT_EQ(run.Caption(), VXGetMsgWord(VXMsg_OpenFile) + "...");
  EXPECT_EQ(run.Hint(), VXGetMsgWord(VXMsg_OpenTheSelectedFileInTheDefaultViewer));
  // Both texts are still those of the former verb, so the change of verb replaces them.
  run.SetVerb(sevPrint);
  EXPECT_EQ(run.Caption(), "Print File");
  EXPECT_EQ(run.Hint(), "Print the selected file");
  // A caption of the application's survives a change of verb.
  run.SetCaption("Mine");
  run.SetVerb(sevEdit);
  EXPECT_EQ(run.Caption(), "Mine");
  // Only the caption was set by hand, yet the hint stays with the print text too: once one of the
  // two is the application's own, a change of verb leaves both alone.
  EXPECT_EQ(run.Hint(), "Print the selected file");
  // Unlike SetVerb, this overwrites the application's caption, and both texts now follow sevEdit,
  // the verb set before.
  run.UpdateLanguage();
  EXPECT_EQ(run.Caption(), "Open in Editor...");
  EXPECT_EQ(run.Hint(), "Open the selected file in the default editor");

  TVXFolderMViewExecuteFolder folder(nullptr);
  EXPECT_EQ(folder.Caption(), "Folder Properties...");
  EXPECT_EQ(folder.Hint(), "Display properties for the folder");
  folder.SetVerb(sevExplore);
  EXPECT_EQ(folder.Caption(), "Open in new window...");
  EXPECT_EQ(folder.Hint(), "Open the folder in a new window");
  // The second argument chooses between folder and file wording. Exploring names the folder even
  // when it is false, while the properties text does change with it.
  EXPECT_EQ(VXShellVerbCaption(sevOpen, true), "Open Folder...");
  EXPECT_EQ(VXShellVerbCaption(sevExplore, false), "Open Folder...");
  EXPECT_EQ(VXShellVerbCaption(sevProperties, false), "File Properties...");

  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // The language is a global setting. The actions take their words when they are constructed, so
  // everything needed is built and fetched while German is set, and the old language is back
  // before the first expectation.
  const TMsgLanguage saved = settings->MsgLanguage();
  settings->SetMsgLanguage(msGerman);
  TVXFolderMViewExecuteSelectedFile german(nullptr, sevPrint);
  TVXFolderMViewExecuteFolder germanFolder(nullptr);
  const std::string print = VXGetMsgWord(VXMSG_PRINT);
  const std::string properties = VXGetMsgWord(VXMsg_Properties) + "...";
  const std::string edit = VXShellVerbCaption(sevEdit, false);
  settings->SetMsgLanguage(saved);
  EXPECT_EQ(german.Caption(), print);
  // The print hint exists as an English text only; in another language the hint stays empty rather
  // than mixing languages.
  EXPECT_TRUE(german.Hint().empty());
  EXPECT_EQ(germanFolder.Caption(), properties) << "a folder in another language takes the file words";
  EXPECT_TRUE(germanFolder.Hint().empty());
  EXPECT_NE(edit, "Open in Editor...");
}

TEST(FolderActions, MoveAndCopyRememberTheDestination) {
  struct Browse {
    std::vector<std::string> starts;
    std::string answer;
    bool accept = true;
  };
  // Static, so that the hook below can reach it without capturing anything.
  static Browse browse;
  // A static keeps its content between runs of the same test, so it is reset here.
  browse = Browse{};
  FatHooks hooks;
  // Folder works both ways: on entry it holds the folder where browsing starts, on return the
  // chosen one. Returning false stands for a cancelled dialog.
  hooks.hooks.BrowseForFolder = [](const std::string&, std::string& Folder, const std::string&, int32_t) {
    browse.starts.push_back(Folder);
    if (!browse.accept) return false;
    Folder = browse.answer;
    return true;
  };
  hooks.install();
  TempFolder dir("fatmove"), dest("fatdest"), other("fatother");
  dir.write("one.txt", "1");
  dir.write("two.txt", "22");
  dir.write("three.txt", "333");
  FatGrid g;
  g.view->SetFolder(dir.path());

  TVXFolderMViewMoveSelectedFilesToFolder move(nullptr);
  browse.answer = dest.path();
  g.select(dir.path("one.txt"));
  move.ExecuteTarget(g.view);
  EXPECT_EQ(fatOnDisk(dest.path()), std::set<std::string>{"one.txt"});
  EXPECT_EQ(fatOnDisk(dir.path()), (std::set<std::string>{"two.txt", "three.txt"}));
  // The next move starts where the last one ended, also after the grid
  // moved on; a cancelled browse moves nothing and still reports.
  g.view->SetFolder(other.path());
  g.view->SetFolder(dir.path());
  browse.accept = false;
  g.select(dir.path("two.txt"));
  move.ExecuteTarget(g.view);
  EXPECT_EQ(fatOnDisk(dir.path()), (std::set<std::string>{"two.txt", "three.txt"}));
  // The first browse began in the grid's own folder, as nothing was remembered yet; the second
  // began in dest, where the first move ended.
  EXPECT_EQ(browse.starts, (std::vector<std::string>{dir.path(), dest.path()}));

  TVXFolderMViewCopySelectedFilesToFolder copy(nullptr);
  browse.accept = true;
  browse.answer = other.path();
  g.select(dir.path("three.txt"));
  copy.ExecuteTarget(g.view);
  EXPECT_EQ(fatOnDisk(other.path()), std::set<std::string>{"three.txt"});
  EXPECT_TRUE(fs::exists(dir.path("three.txt")));
  EXPECT_EQ(browse.starts.back(), dir.path()) << "each action remembers its own";
  // 102 is reported by the two moves, the cancelled one included, and 103 by the copy.
  EXPECT_EQ(g.log, (std::vector<std::string>{"A102", "A102", "A103"}));
}

TEST(FolderActions, DeleteClipboardRefreshAndParent) {
  TempFolder dir("fatdel"), target("fatpaste");
  dir.write("gone.txt", "x");
  dir.write("kept.txt", "y");
  // Two grids with separate logs, so the source and the target of the paste report apart from each
  // other.
  FatGrid g, t;
  g.view->SetFolder(dir.path());
  t.view->SetFolder(target.path());

  TVXFolderMViewCopySelectedFilesToClipboard copy(nullptr);
  TVXFolderMViewPasteFilesFromClipboard paste(nullptr);
  g.select(dir.path("kept.txt"));
  copy.ExecuteTarget(g.view);
  // The target grid has no files and no selection; what enables the paste is the clipboard filled
  // by the copy just before.
  paste.UpdateTarget(t.view);
  EXPECT_TRUE(paste.Enabled()) << "an empty folder with files on the clipboard";
  paste.ExecuteTarget(t.view);
  EXPECT_EQ(fatOnDisk(target.path()), std::set<std::string>{"kept.txt"});

  TVXFolderMViewDeleteSelectedFilesFromFolder remove(nullptr);
  g.select(dir.path("gone.txt"));
  remove.ExecuteTarget(g.view);
  EXPECT_EQ(fatOnDisk(dir.path()), std::set<std::string>{"kept.txt"});

  // A file made behind the grid's back shows after a refresh.
  TVXFolderMViewRefreshFileList refresh(nullptr);
  dir.write("late.txt", "z");
  refresh.ExecuteTarget(g.view);
  EXPECT_GE(g.view->FilenameToIndex(dir.path("late.txt")), 0);

  TVXFolderMViewOpenParentFolder parent(nullptr);
  // Comes last, because it takes the grid out of the temporary folder that the steps above work
  // on.
  parent.ExecuteTarget(g.view);
  EXPECT_EQ(fs::path(g.view->Folder()), fs::path(dir.path()).parent_path());
  // In order of the calls: 105 for the copy to the clipboard, 104 for the deletion, 99 for the
  // refresh and 101 for the parent folder. The paste reports 106 to the other grid, the one it ran
  // on.
  EXPECT_EQ(g.log, (std::vector<std::string>{"A105", "A104", "A99", "A101"}));
  EXPECT_EQ(t.log, std::vector<std::string>{"A106"});
}

TEST(FolderActions, RenameAndCreateFolder) {
  TempFolder dir("fatrename");
  dir.write("photo.jpg", "1");
  dir.write("other.jpg", "2");
  FatGrid g;
  g.view->SetFolder(dir.path());
  TVXFolderMViewRenameSelectedFile rename(nullptr);
  EXPECT_TRUE(rename.InplaceEditing());
  // In-place editing is the default; switched off, the action asks through the input box that the
  // cases below answer.
  rename.SetInplaceEditing(false);

  // The cases run in sequence on the same folder, each starting from the files the one before
  // left. "  holiday " loses its blanks and takes over .jpg from photo.jpg, "snap.png" keeps the
  // extension it brings, and a blank name or a cancelled box changes nothing and reports nothing.
  struct Case {
    const char* reply;
    bool confirm;
    std::set<std::string> after;
    bool reported;
  } cases[] = {
      {"  holiday ", true, {"holiday.jpg", "other.jpg"}, true},
      {"snap.png", true, {"snap.png", "other.jpg"}, true},
      {"   ", true, {"snap.png", "other.jpg"}, false},
      {"never", false, {"snap.png", "other.jpg"}, false},
  };
  // Follows the renamed file through the cases: photo.jpg, then holiday.jpg, then snap.png, which
  // stays to the end.
  std::string current = dir.path("photo.jpg");
  for (const Case& c : cases) {
    g.select(current);
    // Emptied for each case, so the size checked below counts the reports of this rename alone.
    g.log.clear();
    // The box as the user meets it: its title, its prompt and the text it
    // starts with.
    static std::string title, prompt, start;
    bool seen = false;
    const std::string reply = c.reply;
    const bool confirm = c.confirm;
    // Has to be arranged before ExecuteTarget, since the modal box holds up that call until
    // somebody closes it.
    testing::answerModalDialog<QInputDialog>(
        [reply, confirm](QInputDialog& Box) {
          title = Box.windowTitle().toStdString();
          prompt = Box.labelText().toStdString();
          start = Box.textValue().toStdString();
          Box.setTextValue(QString::fromStdString(reply));
          if (confirm)
            Box.accept();
          else
            Box.reject();
        },
        seen);
    rename.ExecuteTarget(g.view);
    // Without this check, a box that never appeared would pass for a cancelled one in the last two
    // cases, where the files stay as they are.
    ASSERT_TRUE(seen) << c.reply;
    EXPECT_EQ(title, VXGetMsgWord(VXMsg_RenameFile) + ": " + fs::path(current).filename().string());
    EXPECT_EQ(prompt, VXGetMsgWord(VXMsg_SpecifyNewName));
    EXPECT_EQ(start, "") << "the field starts empty";
    EXPECT_EQ(fatOnDisk(dir.path()), c.after) << c.reply;
    EXPECT_EQ(g.log.size(), c.reported ? 1u : 0u) << c.reply;
    // Each result holds other.jpg and one more name; that one is the file to select in the next
    // case.
    for (const std::string& name : c.after)
      if (name != "other.jpg") current = dir.path(name);
  }

  // The grid asks for the new folder's name in its own box.
  TVXFolderMViewCreateNewFolder create(nullptr);
  bool seen = false;
  testing::answerModalDialog<QInputDialog>(
      [](QInputDialog& Box) {
        Box.setTextValue("made");
        Box.accept();
      },
      seen);
  // Drops what the rename cases left, so only the report of the new folder remains to compare.
  g.log.clear();
  create.ExecuteTarget(g.view);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(fs::is_directory(dir.path("made")));
  EXPECT_EQ(g.log, std::vector<std::string>{"A109"});
}

}  // namespace
}  // namespace varnexa
