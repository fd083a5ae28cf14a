// Questions to the system, temporary names and files, and console commands.

#include "foundation/system_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "foundation/file_routines.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_utils.h"
#include "tests/support/files.h"
#include "tests/support/restorer.h"

namespace varnexa {
namespace {

namespace fs = std::filesystem;

// Restores the settings fields these tests change.
class SettingsGuard {
public:
  // The settings object is shared by the whole process, so a value left behind by one test would
  // reach the next. The old values are recorded here, before the test body can write to them.
  SettingsGuard() : fSettings(VXGetGlobalSettings()) {
    fKept.keep(fSettings->DefaultCoresCount);
    fKept.keep(fSettings->OpSys);
    fKept.keep(fSettings->ImageProcThreadsMinSize);
    // This setting has a getter and a setter, so it is kept as a pair of functions instead of a
    // field reference. Both capture the pointer by value and do not depend on the guard itself.
    fKept.keep([s = fSettings] { return s->ImageProcMaxThreads(); },
               [s = fSettings](int32_t Value) { s->SetImageProcMaxThreads(Value); });
    fKept.keep(fSettings->DefTempPath);
  }
  TVXVarnexaGlobalSettings* operator->() const { return fSettings; }

private:
  TVXVarnexaGlobalSettings* fSettings;
  testing::Restorer fKept;
};

TEST(SystemInfoOperatingSystem, NoWindowsVersionIsDetectedAndUnknownCountsAsModern) {
  EXPECT_EQ(VXDetectOpSys(), vxosUnknown);
  SettingsGuard settings;
  const struct {
    // The cases meet at the boundary: vxosWin2003 still gives false, vxosWinVista gives true.
    // vxosUnknown matters because it is what the detection above returns.
    TVXOpSys os;
    bool vistaOrNewer;
  } cases[] = {{vxosWin95, false}, {vxosWinXP, false},    {vxosWin2003, false}, {vxosWinVista, true},
               {vxosWin10, true},  {vxosUnknown, true}};
  for (const auto& c : cases) {
    settings->OpSys = c.os;
    EXPECT_EQ(VXIsWindowsVistaOrNewer(), c.vistaOrNewer) << static_cast<int>(c.os);
  }
}

TEST(SystemInfoProcessors, CoreCountIsCountedOnceAndAValueSetByTheApplicationIsKept) {
  SettingsGuard settings;
  settings->DefaultCoresCount = 7;
  EXPECT_EQ(VXGetCoreCount(), 7);

  // A count of -1 means not counted yet: the call counts the processors and stores the result in
  // the field, where later calls find it.
  settings->DefaultCoresCount = -1;
  const int32_t counted = VXGetCoreCount();
  EXPECT_GE(counted, 1);
  EXPECT_EQ(settings->DefaultCoresCount, counted);
}

TEST(SystemInfoProcessors, ThreadCountFollowsImageSize) {
  SettingsGuard settings;
  // Each limit shows by itself: 10 x 10 = 100 pixels stay below the threshold of 101 and get one
  // thread, while 101 x 1 reaches it and gets the smaller of 4 cores and 3 threads.
  settings->DefaultCoresCount = 4;
  settings->SetImageProcMaxThreads(3);
  settings->ImageProcThreadsMinSize = 101;
  EXPECT_EQ(VXGetThreadCount(10, 10), 1);
  EXPECT_EQ(VXGetThreadCount(101, 1), 3);
  // With the maximum raised to 8, the core count is the smaller limit, so 400 pixels get 4
  // threads.
  settings->SetImageProcMaxThreads(8);
  EXPECT_EQ(VXGetThreadCount(20, 20), 4);
  // 50000 x 50000 wraps to a negative 32-bit product; it is a large image.
  EXPECT_EQ(VXGetThreadCount(50000, 50000), 4);
}

TEST(SystemInfoMemory, AvailableMemoryIsPartOfTheInstalledMemory) {
  const uint64_t total = VXGetPhysicalMemory(false);
  const uint64_t available = VXGetPhysicalMemory(true);
  // The amounts depend on the machine, so loose bounds are all that can be tested: more than 1 MiB
  // installed, and some of it free.
  EXPECT_GT(total, uint64_t{1} << 20);
  EXPECT_GT(available, 0u);
  EXPECT_LE(available, total);
}

TEST(SystemInfoKeyboard, NoKeyIsDownWithoutAnInputEvent) {
  // Without a running event source every key reads as up.
  EXPECT_FALSE(VXIsKeyDown(VK_CONTROL));
  EXPECT_TRUE(VXGetKeyboardShift().Empty());
}

TEST(SystemInfoFiles, DirectoryAndReadOnlyTests) {
  testing::TempFolder folder;
  const std::string file = folder.path("plain.txt");
  const std::string locked = folder.path("locked.txt");
  for (const auto& name : {file, locked}) {
    FILE* f = std::fopen(name.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  // The mode changes after the file exists, since opening a 0444 file for writing would fail for
  // an ordinary user.
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  // The explicit length 3 keeps the NUL and the text after it. Cut at the NUL, this path would
  // name the folder itself and count as a directory.
  const std::string nulInside = folder.path() + std::string("\0/x", 3);

  const struct {
    std::string path;
    bool directory;
    bool readOnly;
  } cases[] = {
      {folder.path(), true, false},
      {file, false, false},
      // The superuser may write to any file, so for it nothing is read-only.
      {locked, false, ::geteuid() != 0},
      {folder.path("missing"), false, false},
      {"", false, false},
      {nulInside, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VXIsDirectory(c.path), c.directory) << c.path;
    EXPECT_EQ(VXIsReadOnlyFile(c.path), c.readOnly) << c.path;
  }
}

TEST(SystemInfoFiles, FileVersionOfAFileWithoutOneStaysEmpty) {
  std::string version;
  VXGetFileVersion("/bin/sh", version);
  EXPECT_EQ(version, "");
}

TEST(SystemInfoTempNames, DefaultsGiveAFreshNameInTheSystemTemporaryFolder) {
  SettingsGuard settings;
  settings->DefTempPath = "";
  const char* tmpdir = std::getenv("TMPDIR");
  // With neither a folder argument nor DefTempPath, the name is expected in TMPDIR, or in /tmp
  // when that variable is unset or empty.
  const std::string folder = IncludeTrailingPathDelimiter(tmpdir && *tmpdir ? tmpdir : "/tmp");

  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    const std::string name = VXGetTempFileName("", "", "");
    // This must stop the test on failure, because substr below throws when the name is shorter
    // than the folder.
    ASSERT_EQ(name.substr(0, folder.size()), folder);
    EXPECT_TRUE(std::regex_match(name.substr(folder.size()), std::regex("~vxtemp-[0-9A-F]{8}\\.tmp"))) << name;
    // symlink_status does not follow links, so a dangling link of this name would count as
    // existing too.
    EXPECT_FALSE(fs::exists(fs::symlink_status(name))) << name;
    names.insert(name);
  }
  // Eight random-looking digits leave a repeat possible, so the test asks just that the names are
  // not all the same.
  EXPECT_GT(names.size(), 1u);
}

TEST(SystemInfoTempNames, FolderPrefixAndExtensionAreUsed) {
  SettingsGuard settings;
  testing::TempFolder folder;
  // Without its trailing delimiter the folder still holds the name.
  const std::string name = VXGetTempFileName("IMG", folder.path(), ".raw");
  EXPECT_EQ(VXExtractFilePath(name), folder.path() + "/");
  EXPECT_TRUE(std::regex_match(VXExtractFileName(name), std::regex("IMG-[0-9A-F]{8}\\.raw"))) << name;

  // An empty folder argument falls back to DefTempPath. Its delimiter is already there and must
  // not be doubled.
  settings->DefTempPath = folder.path() + "/";
  EXPECT_EQ(VXExtractFilePath(VXGetTempFileName("a", "", "")), folder.path() + "/");
}

TEST(SystemInfoTempFiles, CreatesAPrivateNewFileUnderAFreshName) {
  testing::TempFolder folder;
  std::string first;
  std::string second;
  auto stream = createTempFile("IMG", folder.path(), ".buf", first);
  // Same arguments as before, while the first file still exists: the second call has to settle on
  // another name.
  auto other = createTempFile("IMG", folder.path(), ".buf", second);
  ASSERT_NE(stream, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(VXExtractFilePath(first), folder.path() + "/");
  EXPECT_TRUE(std::regex_match(VXExtractFileName(first), std::regex("IMG-[0-9A-F]{8}\\.buf")));

  struct stat info {};
  ASSERT_EQ(::stat(first.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  // The mask drops the file type bits; what remains lets the owner read and write and gives group
  // and others nothing.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 0);

  stream->WriteBuffer("abc", 3);
  // Closing the stream does not delete the file, so removing it is left to the caller.
  stream.reset();
  EXPECT_EQ(fs::file_size(first), 3u) << "the file outlives its stream";

  std::string unused;
  EXPECT_THROW(createTempFile("IMG", folder.path("missing"), ".buf", unused), EFCreateError);
}

TEST(SystemInfoCommands, CapturesOutputAndErrorsInWorkFolder) {
  testing::TempFolder folder;
  std::string output = "stale";
  // The old content of output must be replaced, not extended, and both output channels arrive in
  // one text in the order written.
  VXRunCommand("echo out; echo err 1>&2", "", output);
  EXPECT_EQ(output, "out\nerr\n");

  VXRunCommand("pwd", folder.path(), output);
  // canonical resolves links in the temporary path, as pwd reports the real folder.
  EXPECT_EQ(output, fs::canonical(folder.path()).string() + "\n");

  // The command line reaches the shell as it is: quoting and expansions work.
  VXRunCommand("printf '%s|' \"a b\" $((1+2))", "", output);
  EXPECT_EQ(output, "a b|3|");

  // output still holds the previous result here, so a failed start has to clear it.
  VXRunCommand("echo never", folder.path("missing"), output);
  EXPECT_EQ(output, "") << "a command that cannot start gives no output";
}

TEST(SystemInfoCommands, StandardInputIsEmpty) {
  std::string output;
  const auto start = std::chrono::steady_clock::now();
  // The time limit is far beyond what a loaded machine needs: a cat left
  // waiting for input would be ended by it.
  VXRunCommand("cat; echo done", "", output, 30000);
  EXPECT_EQ(output, "done\n");
  // The bound lies below the 30 second limit, so passing means that the command ended by itself.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(SystemInfoCommands, TimeLimitKillsTheCommandAndItsChildren) {
  std::string output;
  auto start = std::chrono::steady_clock::now();
  // The commands would run for half a minute; ended at the limit, they
  // take far less even on a loaded machine.
  VXRunCommand("echo start; sleep 30", "", output, 200);
  // Text written before the limit is kept when the command is killed.
  EXPECT_EQ(output, "start\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

  // A background child keeps the output open after the shell is gone.
  start = std::chrono::steady_clock::now();
  VXRunCommand("(sleep 30; echo late) & echo early", "", output, 300);
  // Waiting for the end of the output would last the child's full 30 seconds, and "late" would
  // then appear. Its absence shows that the child was ended along with the shell.
  EXPECT_EQ(output, "early\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

}  // namespace
}  // namespace varnexa
