/*
 * Drives the shell routines against a desktop that exists only in a scratch folder and compares
 * what they return, launch or leave on disk. ShellTest points HOME and the XDG variables into that
 * folder, so the routines find desktop entries, MIME defaults and user directories the tests
 * wrote. The execute tests register a script as the viewer and judge a launch by the arguments it
 * recorded. The clipboard tests use no fixture: one checks raw drop blocks, the other goes through
 * the desktop's clipboard. Environment variables and widget hooks belong to the whole process, so
 * destructors put them back even when a test stops early.
 */
#include "foundation/shell_routines.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/dir_content.h"
#include "platform/gui/clipboard.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "platform/gui/widget_hooks.h"
#include "platform/rtl/lists.h"
#include "tests/support/exceptions.h"
#include "tests/support/files.h"

namespace varnexa {
namespace {

namespace fs = std::filesystem;
using testing::readText;
using testing::TempFolder;

// Sets environment variables of this process for one test and puts them back
// (or removes them) afterwards.
class ScopedEnvironment {
public:
  // A variable that did not exist before is removed rather than set to an empty text, because
  // getenv tells the two apart.
  ~ScopedEnvironment() {
    for (const auto& [name, value] : fSaved) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  void set(const std::string& name, const std::string& value) {
    // Only the first change of a name is saved. A second set() in the same test would otherwise
    // store the test's own value and put that back at the end.
    if (!fSaved.contains(name)) {
      // The old value is copied into a string before setenv runs, since the pointer from getenv
      // may no longer be valid once the variable changes.
      const char* old = std::getenv(name.c_str());
      fSaved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name.c_str(), value.c_str(), 1);
  }

private:
  // An entry without a value stands for a variable that was not set at all.
  std::map<std::string, std::optional<std::string>> fSaved;
};

// A desktop of its own: home, config and data folders under a scratch
// folder. The system's data folder stays last in the search path, for the
// MIME database.
class ShellTest : public ::testing::Test {
protected:
  // Runs before the body of the test, so even the first call of a routine sees the scratch
  // desktop. The folder "tmp" is not made here; a test that names it gets a path to nothing.
  void SetUp() override {
    for (const char* sub : {"home", "config", "data/applications", "sysdata", "sysconfig"})
      fs::create_directories(fScratch.path(sub));
    fEnv.set("HOME", fScratch.path("home"));
    fEnv.set("XDG_CONFIG_HOME", fScratch.path("config"));
    fEnv.set("XDG_DATA_HOME", fScratch.path("data"));
    // The scratch folder sysdata holds nothing at first and is searched ahead of /usr/share.
    fEnv.set("XDG_DATA_DIRS", fScratch.path("sysdata") + ":/usr/share");
    // Takes the place of the default /etc/xdg, so a list of default programs on the test machine
    // cannot choose the viewer.
    fEnv.set("XDG_CONFIG_DIRS", fScratch.path("sysconfig"));
    // A named desktop could bring in its own variant of mimeapps.list, which the MIME applications
    // specification looks up before the plain one.
    fEnv.set("XDG_CURRENT_DESKTOP", "");
  }

  // Declared before fEnv and therefore destroyed after it: the variables are back to their old
  // values before the folder they pointed into goes away.
  TempFolder fScratch{"vxshell"};
  ScopedEnvironment fEnv;
};

// Counts only lines that end in a newline. "a\nb" gives just "a" and an empty text gives no lines,
// so an expected line count also proves that the last line was terminated.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// ---- executing -----------------------------------------------------------------

class ShellExecuteTest : public ShellTest {
protected:
  void SetUp() override {
    // The base has to run first, because the files written below go into data/applications and
    // config, which it creates.
    ShellTest::SetUp();
    // The handler records its arguments, one per line, and then renames
    // the record into place so the test never reads half of it.
    fRecord = fScratch.path("args.txt");
    // "$@" in quotes hands over each argument whole, blanks included. An argument that contained a
    // newline would look like two in the record. The record's path sits between single quotes in
    // the script, so the scratch path must not contain one.
    const std::string script = fScratch.write("handler.sh",
                                              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + fRecord +
                                                  ".part'\nmv '" + fRecord + ".part' '" + fRecord + "'\n");
    // The script is started as a program through its #! line and needs the execute permission for
    // that.
    fs::permissions(script, fs::perms::owner_all);
    // The entry claims only image/x-never, a type the tests do not use. Text files can therefore
    // reach it only through the default set in mimeapps.list below.
    fScratch.write("data/applications/vxtest-viewer.desktop",
                   "[Desktop Entry]\nType=Application\nName=Viewer\nExec=\"" + script +
                       "\" --view %f\nMimeType=image/x-never;\n");
    fScratch.write("config/mimeapps.list", "[Default Applications]\ntext/plain=vxtest-viewer.desktop;\n");
  }

  // Tests do not count on the handler having finished when VXShellExecute returns, so this polls
  // up to 200 times at 50 ms, ten seconds in all. The handler renames a finished file into place,
  // so once the record exists it is complete.
  std::vector<std::string> waitForArguments() const {
    for (int i = 0; i < 200 && !fs::exists(fRecord); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return linesOf(readText(fRecord));
  }

  // Also written into the script, so it must be set before the script is. A test that launches
  // twice has to remove the record in between, or the wait ends at once with the old arguments.
  std::string fRecord;
};

TEST_F(ShellExecuteTest, OpensTheFileWithTheDefaultProgramAsOneArgument) {
  // The second name holds blanks, both kinds of quotes, a semicolon and two command substitutions.
  // A shell that parsed it would split it or create "pwned"; passed on directly it stays one
  // argument.
  const char* names[] = {"plain.txt", "with spaces and 'quotes' \"both\"; rm -f x; $(touch pwned) `id`.txt"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    fs::remove(fRecord);
    const std::string file = fScratch.write(name, "some text\n");
    VXShellExecute(nullptr, file, sevDefault);
    EXPECT_EQ(waitForArguments(), (std::vector<std::string>{"--view", file}));
  }
  // The handler's working folder is not fixed by the test, so a stray "pwned" is looked for both
  // in the scratch folder and in the current one.
  EXPECT_FALSE(fs::exists(fScratch.path("pwned"))) << "a shell parsed the name";
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned")) << "a shell parsed the name";

  fs::remove(fRecord);
  // The field code %f asks for a path, so a file URL arrives at the viewer as the plain path.
  VXShellExecute(nullptr, "file://" + fScratch.path("plain.txt"), sevOpen);
  EXPECT_EQ(waitForArguments(), (std::vector<std::string>{"--view", fScratch.path("plain.txt")}));
}

TEST_F(ShellExecuteTest, UrlFieldCodesGetAnEncodedFileUrl) {
  // Replaces the entry from SetUp under the same file name, so the default for text/plain still
  // leads to it. Its Exec line has no --view, hence the single argument expected below.
  fScratch.write("data/applications/vxtest-viewer.desktop",
                 "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + fScratch.path("handler.sh") + " %u\n");
  const std::string file = fScratch.write("a b%.txt", "text\n");
  VXShellExecute(nullptr, file, sevEdit);
  // The blank becomes %20 and the percent sign itself %25. Left as it is, the percent sign would
  // read as the start of an escape.
  EXPECT_EQ(waitForArguments(), std::vector<std::string>{"file://" + fScratch.path("a%20b%25.txt")});
}

// The number in the message tells the causes apart: a missing file gives 2, a missing folder on
// the way to it gives 3, and nothing to carry out the request gives 31.
TEST_F(ShellExecuteTest, FailuresRaiseMeaningfulNumbers) {
  struct Case {
    std::string file;
    TShellExecuteVerb verb;
    int number;
  };
  // The print case gives 31 although text/plain has a default viewer, so a viewer does not count
  // as a way to print. The file print.txt made here is used again after the loop.
  const Case cases[] = {
      {fScratch.path("missing.txt"), sevDefault, 2},
      {fScratch.path("no/such/folder/missing.txt"), sevDefault, 3},
      {"vxnever-scheme://somewhere", sevDefault, 31},
      {fScratch.write("print.txt", "x"), sevPrint, 31},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(testing::raises<EVXException>([&] { VXShellExecute(nullptr, c.file, c.verb); },
                                              "Shell execute error #" + std::to_string(c.number)))
        << c.file;
  }
  // Root can read a file whatever its permission bits say, so the refusal can be provoked only for
  // an ordinary user.
  if (::geteuid() != 0) {
    const std::string locked = fScratch.write("locked.txt", "x");
    fs::permissions(locked, fs::perms::none);
    EXPECT_TRUE(testing::raises<EVXException>([&] { VXShellExecute(nullptr, locked, sevDefault); },
                                              "Shell execute error #5"));
  }
  // A handler whose program does not exist.
  fScratch.write("data/applications/vxtest-viewer.desktop",
                 "[Desktop Entry]\nType=Application\nName=Viewer\nExec=/no/such/program %f\n");
  // The file and its association are both in order here; only the program named by the entry is
  // missing, which has a number of its own.
  EXPECT_TRUE(testing::raises<EVXException>(
      [&] { VXShellExecute(nullptr, fScratch.path("print.txt"), sevDefault); }, "Shell execute error #11"));
  // Just the exception type is checked, because the outcome under test is that this verb is
  // refused, not which number it carries.
  EXPECT_THROW(VXShellExecute(nullptr, fScratch.path("print.txt"), sevProperties), EVXException);
}

TEST_F(ShellExecuteTest, FallsBackToEntriesNamingTheType) {
  // Without the list of defaults, only the MimeType line of an entry can link text/plain to a
  // program. Entries under /usr/share may name that type too; the one in the user's data folder is
  // expected to win.
  fs::remove(fScratch.path("config/mimeapps.list"));
  fScratch.write("data/applications/vxtest-viewer.desktop",
                 "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + fScratch.path("handler.sh") +
                     " %F\nMimeType=text/plain;\n");
  const std::string file = fScratch.write("note.txt", "text\n");
  VXShellExecute(nullptr, file, sevDefault);
  EXPECT_EQ(waitForArguments(), std::vector<std::string>{file});
}

// ---- special folders -----------------------------------------------------------

TEST_F(ShellTest, SpecialFoldersComeFromTheUserDirectories) {
  const std::string home = fScratch.path("home");
  // Three forms of value: $HOME at the start is expanded, an absolute path is taken without its
  // closing slash, and a relative path is ignored as if the line were absent.
  fScratch.write("config/user-dirs.dirs",
                 "# written by the test\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_DOCUMENTS_DIR=\"/srv/docs/\"\n"
                 "XDG_MUSIC_DIR=\"relative/not/allowed\"\n");
  // Shared by all the cases. An expected empty text therefore also shows that the path left by the
  // case before was overwritten.
  std::string path;
  // A missing entry is answered in two ways: videos and the refused music path give an empty text,
  // while the desktop falls back to Desktop under HOME. The unknown number 1234 gives an empty
  // text and raises nothing.
  const std::pair<int32_t, std::string> cases[] = {
      {CSIDL_MYPICTURES, home + "/Bilder"}, {CSIDL_PERSONAL, "/srv/docs"},
      {CSIDL_MYVIDEO, ""},                  {CSIDL_MYMUSIC, ""},
      {CSIDL_DESKTOP, home + "/Desktop"},   {CSIDL_PROFILE, home},
      {CSIDL_APPDATA, fScratch.path("config")}, {CSIDL_LOCAL_APPDATA, fScratch.path("data")},
      {1234, ""},
  };
  for (const auto& [id, expected] : cases) {
    VXGetSpecialFolderPath(id, path);
    EXPECT_EQ(path, expected) << id;
  }
  // These wrappers add a closing slash so that a file name can be appended directly. An unknown
  // folder stays empty, because a lone slash would mean the root of the file system.
  EXPECT_EQ(VXGetMyPicturesFolder(), home + "/Bilder/");
  EXPECT_EQ(VXGetMyDocumentsFolder(), "/srv/docs/");
  EXPECT_EQ(VXGetMyVideosFolder(), "");
  EXPECT_EQ(VXGetDesktopFolderPath(), home + "/Desktop/");

  // Rewriting the file has to show in the very next call, so the answer may not be kept from the
  // earlier one.
  fScratch.write("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  EXPECT_EQ(VXGetDesktopFolderPath(), home + "/Schreibtisch/");

  // The folder does not exist, so the answer comes from the variable alone and gets the same
  // closing slash.
  fEnv.set("TMPDIR", fScratch.path("tmp"));
  EXPECT_EQ(VXGetTempFolder(), fScratch.path("tmp") + "/");
}

// ---- shortcuts -----------------------------------------------------------------

TEST_F(ShellTest, ShortcutsResolveToTheirTargets) {
  // The blank in the name makes the file URL of photo.desktop need %20, which the resolver must
  // decode to find this file.
  const std::string target = fScratch.write("photo one.jpg", "x");
  fs::create_directory(fScratch.path("album"));
  fs::create_symlink(target, fScratch.path("link.jpg"));
  // A link to a link: resolving has to go on to the photo and not stop at link.jpg.
  fs::create_symlink(fScratch.path("link.jpg"), fScratch.path("chain.jpg"));
  // The link holds the relative text "album", which counts from the folder of the link and not
  // from the current folder.
  fs::create_symlink("album", fScratch.path("album-link"));
  fScratch.write("photo.desktop", "[Desktop Entry]\nType=Link\nName=Photo\nComment=A photo\nIcon=image-x-generic\n"
                                  "URL=file://" + fScratch.path("photo%20one.jpg") + "\n");
  fScratch.write("album.desktop", "[Desktop Entry]\nType=Link\nURL=" + fScratch.path("album") + "\n");
  fScratch.write("broken.desktop", "[Desktop Entry]\nType=Link\n");
  fScratch.write("web.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.org/\n");

  // What cannot be resolved to a local path comes back as it was given: an entry without a URL, a
  // web address, a missing file, or a file that is no shortcut.
  const std::pair<std::string, std::string> cases[] = {
      {fScratch.path("link.jpg"), target},
      {fScratch.path("chain.jpg"), target},
      {fScratch.path("album-link"), fScratch.path("album")},
      {fScratch.path("photo.desktop"), target},
      {fScratch.path("album.desktop"), fScratch.path("album")},
      {fScratch.path("broken.desktop"), fScratch.path("broken.desktop")},
      {fScratch.path("web.desktop"), fScratch.path("web.desktop")},
      {fScratch.path("missing.desktop"), fScratch.path("missing.desktop")},
      {target, target},
  };
  for (const auto& [link, expected] : cases) EXPECT_EQ(VXResolveShortcut(link), expected) << link;

  TShellLinkInfo info;
  VXReadShellLink(fScratch.path("photo.desktop"), info);
  EXPECT_EQ(info.PathName, target);
  EXPECT_EQ(info.Description, "A photo");
  EXPECT_EQ(info.IconLocation, "image-x-generic");
  VXReadShellLink(fScratch.path("link.jpg"), info);
  EXPECT_EQ(info.PathName, target);
  // VXResolveShortcut hands such a path back, but VXReadShellLink raises, since it would have
  // nothing to put into the record.
  EXPECT_THROW(VXReadShellLink(fScratch.path("broken.desktop"), info), EVXException);
  EXPECT_THROW(VXReadShellLink(target, info), EVXException);
}

TEST_F(ShellTest, DirContentCountsFolderLinksAsFolders) {
  fs::create_directories(fScratch.path("list/album"));
  // On disk both entries are ordinary files. Only following the URL shows that this one leads to a
  // folder, so its answer changes with checkLinks while file.desktop is a file either way.
  fScratch.write("list/album.desktop", "[Desktop Entry]\nType=Link\nURL=file://" + fScratch.path("list/album") + "\n");
  fScratch.write("list/file.desktop", "[Desktop Entry]\nType=Link\nURL=file://" + fScratch.write("f.txt", "x") + "\n");
  for (const bool checkLinks : {false, true}) {
    TVXDirContent content(fScratch.path("list/*.desktop"), checkLinks);
    // Keyed by name, so the order in which the folder is listed does not matter to the comparison.
    std::map<std::string, bool> folders;
    std::string name;
    while (content.GetItem(name, true, true, false)) folders[name] = content.IsFolder();
    EXPECT_EQ(folders, (std::map<std::string, bool>{{"album.desktop", checkLinks}, {"file.desktop", false}}))
        << checkLinks;
  }
}

// ---- file operations -----------------------------------------------------------

TEST_F(ShellTest, DeletingToTheTrashFollowsTheTrashLayout) {
  const std::string trash = fScratch.path("data/Trash");
  // The blank and the percent sign show that the trash keeps the raw name for the file and the
  // record, while the Path line inside the record is encoded.
  const std::string name = "holiday 100%.jpg";
  const std::string file = fScratch.write(name, "first");
  TStringList list;
  list.Add(file);
  ASSERT_TRUE(VXDeleteFiles(nullptr, &list, true, false, false, false));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(readText(trash + "/files/" + name), "first");
  const std::vector<std::string> info = linesOf(readText(trash + "/info/" + name + ".trashinfo"));
  // Since linesOf drops a line without an ending, three lines also mean that the DeletionDate line
  // ends in a newline.
  ASSERT_EQ(info.size(), 3u);
  EXPECT_EQ(info[0], "[Trash Info]");
  EXPECT_EQ(info[1], "Path=" + fScratch.path("holiday%20100%25.jpg"));
  EXPECT_TRUE(info[2].starts_with("DeletionDate=")) << info[2];
  // The time itself differs in every run, so only the length of the local date and time form is
  // compared.
  EXPECT_EQ(info[2].size(), std::string("DeletionDate=2026-12-16T14:00:00").size()) << info[2];

  // A second file of the same name gets a name of its own in the trash.
  fScratch.write(name, "second");
  ASSERT_TRUE(VXDeleteFiles(nullptr, &list, true, false, false, false));
  // The number goes before the extension, which keeps the file's type. The record must use the
  // same name, because the shared name is what ties the two together.
  EXPECT_EQ(readText(trash + "/files/holiday 100%.2.jpg"), "second");
  EXPECT_TRUE(fs::exists(trash + "/info/holiday 100%.2.jpg.trashinfo"));

  // Restoring by the record gives the file back.
  fs::rename(trash + "/files/" + name, file);
  fs::remove(trash + "/info/" + name + ".trashinfo");
  EXPECT_EQ(readText(file), "first");

  // A deletion without the trash removes; a missing file fails.
  ASSERT_TRUE(VXDeleteFiles(nullptr, &list, false, false, false, false));
  EXPECT_FALSE(fs::exists(file));
  // The list still names the file that has just been removed, so both ways of deleting have to
  // report failure.
  EXPECT_FALSE(VXDeleteFiles(nullptr, &list, true, false, false, false));
  EXPECT_FALSE(VXDeleteFiles(nullptr, &list, false, false, false, false));
}

TEST_F(ShellTest, CopyMoveAndRename) {
  fs::create_directories(fScratch.path("to"));
  const std::string a = fScratch.write("a.txt", "A");
  TStringList list;
  list.Add(a);
  EXPECT_FALSE(VXCopyFiles(nullptr, &list, "", false, false, false, false)) << "no target folder";

  ASSERT_TRUE(VXCopyFiles(nullptr, &list, fScratch.path("to"), false, false, false, false));
  EXPECT_EQ(readText(fScratch.path("to/a.txt")), "A");
  // With the first flag set, a name already taken leads to a new one, "a (2).txt", instead of a
  // replacement.
  ASSERT_TRUE(VXCopyFiles(nullptr, &list, fScratch.path("to"), true, false, false, false));
  EXPECT_EQ(readText(fScratch.path("to/a (2).txt")), "A");
  EXPECT_FALSE(VXCopyFiles(nullptr, &list, fScratch.path(""), false, false, false, false))
      << "a file is not copied onto itself";
  ASSERT_TRUE(VXCopyFiles(nullptr, &list, fScratch.path(""), true, false, false, false));
  EXPECT_EQ(readText(fScratch.path("a (2).txt")), "A") << "a copy beside it under a free name";
  EXPECT_EQ(readText(a), "A");
  // The source now differs from the copy in "to", so reading "A" there after the refused copy
  // proves that nothing was written.
  fScratch.write("a.txt", "B");
  EXPECT_FALSE(VXCopyFiles(nullptr, &list, fScratch.path("to"), false, true, false, false))
      << "a collision with Confirm replaces nothing";
  EXPECT_EQ(readText(fScratch.path("to/a.txt")), "A");
  // With neither the renaming flag nor Confirm set, the move replaces the existing file: "B" takes
  // the place of "A" and the source is gone.
  ASSERT_TRUE(VXMoveFiles(nullptr, &list, fScratch.path("to"), false, false, false, false));
  EXPECT_EQ(readText(fScratch.path("to/a.txt")), "B");
  EXPECT_FALSE(fs::exists(a));

  const std::string moved = fScratch.path("to/a.txt");
  // The name belongs to the numbered copy made earlier. Renaming does not overwrite it, and the
  // file stays where the next call finds it.
  EXPECT_FALSE(VXRenameFile(nullptr, moved, "a (2).txt", true, false, false, false));
  EXPECT_TRUE(VXRenameFile(nullptr, moved, "b.txt", true, false, false, false));
  EXPECT_EQ(readText(fScratch.path("to/b.txt")), "B");
  EXPECT_FALSE(VXRenameFile(nullptr, fScratch.path("to/b.txt"), "", true, false, false, false));
  // A new name may not contain a path; otherwise a rename could carry the file out of its folder.
  EXPECT_FALSE(VXRenameFile(nullptr, fScratch.path("to/b.txt"), "../escape.txt", true, false, false, false));
}

// ---- names -------------------------------------------------------------------

TEST_F(ShellTest, NamesAndRoots) {
  std::string text = "stale";
  VXGetShellFileTypeName(fScratch.write("page.html", "<html><body>x</body></html>"), text);
  EXPECT_FALSE(text.empty());
  std::string other;
  VXGetShellFileTypeName(fScratch.write("notes.txt", "plain words\n"), other);
  EXPECT_FALSE(other.empty());
  // The wording comes from the MIME database and the language of the machine, so the test asks
  // only for two different texts that are not empty.
  EXPECT_NE(text, other) << "each type has its own description";
  VXGetShellFileTypeName("", text);
  EXPECT_EQ(text, "");

  VXGetShellDisplayName("/photos/summer/beach.jpg", text);
  EXPECT_EQ(text, "beach.jpg");
  // A closing slash does not make the name empty; the last real part of the path is used.
  VXGetShellDisplayName("/photos/summer/", text);
  EXPECT_EQ(text, "summer");
  VXGetThisPCDisplayName(text);
  EXPECT_FALSE(text.empty());

  // The first flag stands for a drive root and the second for a share root, and no path is both. A
  // share needs a server and a share name; one more part, as in \\srv\share\dir, makes it an
  // ordinary folder.
  const std::pair<std::string, std::pair<bool, bool>> roots[] = {
      {"/", {true, false}},         {"C:", {true, false}},          {"C:\\", {true, false}},
      {"C:\\x", {false, false}},   {"\\\\srv\\share", {false, true}}, {"\\\\srv\\share\\", {false, true}},
      {"\\\\srv\\share\\dir", {false, false}}, {"/home", {false, false}}, {"", {false, false}},
  };
  for (const auto& [path, expected] : roots) {
    EXPECT_EQ(VXIsDriveRoot(path), expected.first) << path;
    EXPECT_EQ(VXIsNetworkShareRoot(path), expected.second) << path;
  }
}

TEST_F(ShellTest, AccessTimeBecomesNow) {
  const std::string file = fScratch.write("seen.jpg", "x");
  // The first entry is the access time and the second the write time. Both start far in the past,
  // so a change to either one shows.
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
  VXSetFileAccessTimeToNow(file);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_GT(info.st_atime, 1700000000) << "the access time moved to now";
  EXPECT_EQ(info.st_mtime, 1000000000) << "the write time stays";
  VXSetFileAccessTimeToNow(fScratch.path("missing.jpg"));  // left alone, nothing raised
}

// ---- folder chooser ------------------------------------------------------------

struct BrowseCall {
  std::string caption, folder, root;
  // Starts at a value no call in the test passes, so a stub that never ran cannot look like one
  // called with 0.
  int32_t options = -1;
  std::string answer;
  bool accept = false;
};
// stubBrowse is a plain function and can capture nothing, so it finds its record here. The pointer
// must be set before the stub is called.
BrowseCall* gBrowse = nullptr;

bool stubBrowse(const std::string& Caption, std::string& Folder, const std::string& Root, int32_t Options) {
  gBrowse->caption = Caption;
  gBrowse->folder = Folder;
  gBrowse->root = Root;
  gBrowse->options = Options;
  if (gBrowse->accept) Folder = gBrowse->answer;
  return gBrowse->accept;
}

TEST_F(ShellTest, BrowseForFolderGoesThroughTheWidgetHalf) {
  const WidgetHalfHooks saved = widgetHalfHooks();
  // A destructor does the restoring because a failed ASSERT returns from the test at once. It also
  // clears gBrowse, which points at a local of this test.
  struct Restore {
    WidgetHalfHooks hooks;
    ~Restore() {
      installWidgetHalfHooks(hooks);
      gBrowse = nullptr;
    }
  } restore{saved};
  EXPECT_NE(saved.BrowseForFolder, nullptr) << "the widget half installs the chooser";

  WidgetHalfHooks hooks = saved;
  // Without a chooser the call reports a refusal and leaves the caller's folder as it was.
  hooks.BrowseForFolder = nullptr;
  installWidgetHalfHooks(hooks);
  std::string folder = fScratch.path();
  EXPECT_FALSE(VXBrowseForFolder("Pick", folder, nullptr, 0, ""));
  EXPECT_EQ(folder, fScratch.path());

  BrowseCall call;
  gBrowse = &call;
  hooks.BrowseForFolder = stubBrowse;
  installWidgetHalfHooks(hooks);
  folder = fScratch.path("no/such/folder");
  EXPECT_FALSE(VXBrowseForFolder("", folder, nullptr, 1, "/srv"));
  // An empty caption is replaced by the standard wording before the chooser sees it.
  EXPECT_EQ(call.caption, VXGetMsgWord(VXMsg_SelectAFolderToOpen));
  EXPECT_EQ(call.folder, "") << "a missing start folder is cleared";
  EXPECT_EQ(call.root, "/srv");
  EXPECT_EQ(call.options, 1);
  EXPECT_EQ(folder, "");

  call.accept = true;
  call.answer = fScratch.path("home");
  folder = fScratch.path();
  ASSERT_TRUE(VXBrowseForFolder("Pick", folder, nullptr, 0, ""));
  EXPECT_EQ(call.folder, fScratch.path());
  EXPECT_EQ(call.caption, "Pick");
  EXPECT_EQ(folder, fScratch.path("home"));
}

// ---- file lists on the clipboard ----------------------------------------------

TEST(ShellClipboard, DropBlockLayout) {
  // Twenty bytes of header are followed by the names in 16-bit units, each closed by a zero unit,
  // and one more zero unit ends the list: 20 + 6 + 6 + 2 = 34 bytes. Cut to 29 bytes, the block
  // still holds "/a" up to byte 26, but the second name is incomplete and is dropped.
  const std::vector<uint8_t> block = detail::dropFilesBlock({"/a", "/é"});
  const std::vector<uint8_t> expected = {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                                         '/', 0, 'a', 0, 0, 0, '/', 0, 0xE9, 0, 0, 0, 0, 0};
  EXPECT_EQ(block, expected);
  EXPECT_EQ(detail::dropFilesNames(block), (std::vector<std::string>{"/a", "/é"}));

  // Cut short, a wrong offset, or an 8-bit list.
  EXPECT_EQ(detail::dropFilesNames({block.begin(), block.begin() + 29}), std::vector<std::string>{"/a"});
  std::vector<uint8_t> badOffset = block;
  // The first header byte gives the start of the names. 200 lies beyond the 34 bytes, so the
  // result is empty and nothing is read there.
  badOffset[0] = 200;
  EXPECT_TRUE(detail::dropFilesNames(badOffset).empty());
  EXPECT_TRUE(detail::dropFilesNames({1, 2, 3}).empty());
  std::vector<uint8_t> narrow(20, 0);
  narrow[0] = 20;
  // The length 7 has to be given, because a string made from the literal alone would stop at its
  // first zero byte.
  for (const char c : std::string("/x\0/y\0\0", 7)) narrow.push_back(uint8_t(c));
  EXPECT_EQ(detail::dropFilesNames(narrow), (std::vector<std::string>{"/x", "/y"}));

  TStringList list;
  // The old entry must be gone afterwards; with it the count would be three.
  list.Add("stale");
  VXDropToFileList(block, &list);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Strings(1), "/é");
}

// Through the desktop's clipboard, which keeps only text/uri-list and the
// GNOME list: the names and the cut mark come back from those.
TEST(ShellClipboard, CutAndCopyRoundTripThroughTheDesktopFormats) {
  detail::ensureGuiApplication();
  TempFolder folder("vxclip");
  TStringList files;
  files.Add(folder.write("one photo.jpg", "x"));
  // In a URI list a bare # would start a fragment and a bare % an escape, so this name comes back
  // whole only if both are encoded and decoded.
  files.Add(folder.write("100% #2.png", "x"));
  TStringList pasted;
  bool isCut = true;
  // A missing list and an empty one are both refused, so neither puts anything on the clipboard.
  EXPECT_FALSE(VXCopyFilesToClipboard(nullptr, nullptr));
  EXPECT_FALSE(VXCutFilesToClipboard(nullptr, &pasted));

  ASSERT_TRUE(VXCutFilesToClipboard(nullptr, &files));
  EXPECT_TRUE(VXClipboardHasFiles(nullptr));
  ASSERT_TRUE(VXPasteFilesFromClipboard(nullptr, &pasted, isCut));
  EXPECT_TRUE(isCut);
  ASSERT_EQ(pasted.Count(), 2);
  EXPECT_EQ(pasted.Strings(0), files.Strings(0));
  EXPECT_EQ(pasted.Strings(1), files.Strings(1));

  ASSERT_TRUE(VXCopyFilesToClipboard(nullptr, &files));
  // The list may be null when only the cut mark is wanted. isCut is still true from the paste
  // before, so false here proves that it was written.
  ASSERT_TRUE(VXPasteFilesFromClipboard(nullptr, nullptr, isCut));
  EXPECT_FALSE(isCut);

  Clipboard()->SetAsText("no files");
  EXPECT_FALSE(VXClipboardHasFiles(nullptr));
  EXPECT_FALSE(VXPasteFilesFromClipboard(nullptr, &pasted, isCut));
  // The list still held the two names of the first paste; a failed paste empties it.
  EXPECT_EQ(pasted.Count(), 0);
}

}  // namespace
}  // namespace varnexa
