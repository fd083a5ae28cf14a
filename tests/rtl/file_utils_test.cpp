/*
 * Checks file name handling, file system operations, operating system errors and the process
 * environment. The name functions are tested on plain text, while the file system tests work
 * inside a temporary folder that each test gets from its fixture. Most file operations report
 * failure by returning false, so the tests look at the result and then at what is left on disk.
 * Operating system errors are the part that raises exceptions.
 */
#include "platform/rtl/file_utils.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/rtl/exceptions.h"
#include "tests/support/files.h"
#include "tests/support/exceptions.h"

namespace varnexa {
namespace {

using testing::raises;

TEST(FileNames, Parts) {
  struct Case {
    const char* name;
    const char* path;
    const char* dir;
    const char* file;
    const char* ext;
  };
  // The path keeps its final slash and the folder drops it, except for the root, where the slash
  // is the whole name. The extension starts at the last dot of the file part, so .bashrc is all
  // extension and c.tar.gz yields only .gz.
  const Case cases[] = {
      {"/a/b/c.txt", "/a/b/", "/a/b", "c.txt", ".txt"},
      {"c.tar.gz", "", "", "c.tar.gz", ".gz"},
      {"/a.d/file", "/a.d/", "/a.d", "file", ""},  // a dot in a folder name is no extension
      {"/root", "/", "/", "root", ""},
      {"dir/", "dir/", "dir", "", ""},
      {".bashrc", "", "", ".bashrc", ".bashrc"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
    EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name;
    EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
    EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
  }
  EXPECT_EQ(ChangeFileExt("/x/a.bmp", ".png"), "/x/a.png");
  // The dot in the folder name is left alone, and the extension is appended because the file part
  // has none.
  EXPECT_EQ(ChangeFileExt("/x.y/a", ".png"), "/x.y/a.png");
  EXPECT_EQ(ChangeFileExt("a.bmp", ""), "a");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp"), "/tmp/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
  // An empty name gains the delimiter too and so becomes the root folder.
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp/"), "/tmp");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp"), "/tmp");
}

class FileSystemTest : public ::testing::Test {
protected:
  std::string path(const std::string& name) const { return fScratch.path(name); }
  // The stream is a temporary that closes at the end of the statement, so the content is written
  // out before the caller goes on.
  static void touch(const std::string& name, const char* content = "x") { std::ofstream(name) << content; }

  testing::TempFolder fScratch{"vx_rtl_files"};
  // Must stay below fScratch: members are initialised in the order they are declared, and this one
  // reads the folder's path.
  const std::string fRoot = fScratch.path();
};

TEST_F(FileSystemTest, ExistenceTellsFilesFromFolders) {
  touch(path("f"));
  EXPECT_TRUE(FileExists(path("f")));
  EXPECT_FALSE(DirectoryExists(path("f")));
  EXPECT_TRUE(DirectoryExists(fRoot));
  EXPECT_FALSE(FileExists(fRoot));
  EXPECT_FALSE(FileExists(path("missing")));
  EXPECT_FALSE(FileExists(""));
  // The explicit length keeps the NUL inside the name. Built from a plain C string, the name would
  // end at the NUL and become just f.
  EXPECT_FALSE(FileExists(std::string("f\0x", 3)));
}

TEST_F(FileSystemTest, ForceDirectoriesMakesEveryLevel) {
  const std::string deep = path("a/b/c/");
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(path("a/b/c")));
  EXPECT_TRUE(ForceDirectories(deep));  // already there
  touch(path("file"));
  // A plain file stands where a parent folder is needed, so the call fails.
  EXPECT_FALSE(ForceDirectories(path("file/sub")));
  EXPECT_FALSE(ForceDirectories(""));
}

TEST_F(FileSystemTest, DeleteAndRename) {
  touch(path("one"), "1");
  touch(path("two"), "2");
  // The POSIX rename call would replace an existing target; RenameFile refuses and leaves the
  // source in place.
  EXPECT_FALSE(RenameFile(path("one"), path("two")));  // never replaces
  EXPECT_TRUE(FileExists(path("one")));
  EXPECT_TRUE(RenameFile(path("one"), path("three")));
  EXPECT_FALSE(FileExists(path("one")));
  EXPECT_TRUE(FileExists(path("three")));
  EXPECT_TRUE(DeleteFile(path("three")));
  // The file is already gone, so a second delete reports false and does not raise.
  EXPECT_FALSE(DeleteFile(path("three")));
  EXPECT_FALSE(DeleteFile(fRoot));  // not a folder
  EXPECT_TRUE(DirectoryExists(fRoot));
}

TEST(OsErrors, MessagesAndExceptions) {
  EXPECT_FALSE(SysErrorMessage(ENOENT).empty());
  EXPECT_NE(SysErrorMessage(ENOENT), SysErrorMessage(EACCES));
  ASSERT_TRUE(
      raises<EOSError>([&] { RaiseLastOSError(ENOENT); }, "System Error.  Code: 2.\n" + SysErrorMessage(ENOENT)));
  // Without an argument the function takes its code from errno, so nothing that could change errno
  // may come between these two lines.
  errno = EACCES;
  EXPECT_THROW(RaiseLastOSError(), EOSError);
}

TEST(Environment, VariablesAndCurrentDir) {
  ASSERT_EQ(setenv("VX_RTL_TEST_VAR", "value=1", 1), 0);
  EXPECT_EQ(GetEnvironmentVariable("VX_RTL_TEST_VAR"), "value=1");
  unsetenv("VX_RTL_TEST_VAR");
  // A variable that is not set and an empty variable name both read as an empty string, not as an
  // error.
  EXPECT_EQ(GetEnvironmentVariable("VX_RTL_TEST_VAR"), "");
  EXPECT_EQ(GetEnvironmentVariable(""), "");
  EXPECT_EQ(GetCurrentDir(), std::filesystem::current_path().string());
}

}  // namespace
}  // namespace varnexa

namespace varnexa {
namespace {

TEST(FileUtils, ExpandFileNameResolvesAgainstTheWorkingFolder) {
  const std::string cwd = GetCurrentDir();
  // The single dot is dropped and b cancels with the double dot, leaving a/c.txt below the working
  // folder. The test creates none of these folders.
  EXPECT_EQ(ExpandFileName("a/./b/../c.txt"), cwd + "/a/c.txt");
  EXPECT_EQ(ExpandFileName("/x/y/../z"), "/x/z");
  // An empty name stays empty and does not turn into the working folder.
  EXPECT_EQ(ExpandFileName(""), "");
}

}  // namespace
}  // namespace varnexa
