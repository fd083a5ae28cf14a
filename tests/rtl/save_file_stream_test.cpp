#include "platform/rtl/save_file_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/rtl/exceptions.h"
#include "tests/support/exceptions.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/kill_point.h"

namespace varnexa {
namespace {

using testing::raises;

// The names in Folder, hidden ones included.
mode_t saveTestMode(const std::string& File) {
  struct stat info {};
  EXPECT_EQ(::lstat(File.c_str(), &info), 0) << File;
  return info.st_mode;
}

void saveTestWrite(TStream& Stream, const std::string& Text) {
  Stream.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
}

// Sets the umask for one test and puts the old one back.
class UmaskScope {
public:
  explicit UmaskScope(mode_t Mask) : fKept(::umask(Mask)) {}
  ~UmaskScope() { ::umask(fKept); }

private:
  mode_t fKept;
};

class SaveFileStreamTest : public ::testing::Test {
protected:
  std::string target() const { return fScratch.path("picture.dat"); }
  // The original, with permission bits nobody would choose by accident.
  void putOriginal() {
    ASSERT_TRUE(testing::writeFile(target(), kOriginal));
    ASSERT_EQ(::chmod(target().c_str(), 0604), 0);
  }

  static constexpr const char* kOriginal = "the original bytes\n";
  testing::TempFolder fScratch{"vx_savefile"};
};

TEST_F(SaveFileStreamTest, CommitReplacesTheContentAndKeepsTheMode) {
  putOriginal();
  {
    TSaveFileStream stream(target());
    saveTestWrite(stream, "new ");
    saveTestWrite(stream, "content");
    // The bytes go elsewhere until the commit.
    EXPECT_EQ(testing::readText(target()), kOriginal);
    // Unnamed where the file system allows, hidden beside the target where not.
    if (!stream.TemporaryName().empty()) {
      EXPECT_EQ(stream.TemporaryName().rfind(fScratch.path(".picture.dat."), 0), 0u) << stream.TemporaryName();
    }
    stream.Commit();
    EXPECT_TRUE(stream.Committed());
    EXPECT_TRUE(stream.TemporaryName().empty());
    // A committed stream takes nothing more; a second Commit changes nothing.
    EXPECT_EQ(stream.Write("x", 1), 0);
    stream.Commit();
  }
  EXPECT_EQ(testing::readText(target()), "new content");
  EXPECT_EQ(saveTestMode(target()) & 07777, 0604u);
  EXPECT_EQ(testing::folderEntries(fScratch.path()), std::set<std::string>{"picture.dat"});
}

// The saver owns the new file: a set-user or set-group bit of the old one
// would hand its rights to whoever saved.
TEST_F(SaveFileStreamTest, ThePrivilegeBitsOfTheOldFileAreNotPassedOn) {
  putOriginal();
  ASSERT_EQ(::chmod(target().c_str(), 06755), 0);
  {
    TSaveFileStream stream(target());
    saveTestWrite(stream, "program");
    stream.Commit();
  }
  EXPECT_EQ(saveTestMode(target()) & 07777, 0755u);
}

TEST_F(SaveFileStreamTest, WithoutCommitTheOriginalStays) {
  struct Ending {
    const char* Name;
    std::function<void(TSaveFileStream&)> Finish;
  };
  const Ending endings[] = {
      {"destroyed", [](TSaveFileStream&) {}},
      {"exception between writes", [](TSaveFileStream&) { throw std::runtime_error("writer failed"); }},
      {"discarded, then committed",
       [](TSaveFileStream& Stream) {
         Stream.Discard();
         Stream.Commit();
       }},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.Name);
    putOriginal();
    try {
      TSaveFileStream stream(target());
      saveTestWrite(stream, "half of a");
      EXPECT_EQ(testing::folderEntries(fScratch.path()).size(), stream.TemporaryName().empty() ? 1u : 2u);
      ending.Finish(stream);
      saveTestWrite(stream, "new file");
    } catch (const std::runtime_error&) {
    } catch (const EWriteError&) {
      // A discarded stream refuses further bytes.
    }
    EXPECT_EQ(testing::readText(target()), kOriginal);
    EXPECT_EQ(saveTestMode(target()) & 07777, 0604u);
    EXPECT_EQ(testing::folderEntries(fScratch.path()), std::set<std::string>{"picture.dat"});
  }
}

TEST_F(SaveFileStreamTest, ANewFileTakesTheRightsLessTheUmask) {
  struct Case {
    mode_t Umask;
    uint32_t Rights;
    mode_t Expected;
  };
  for (const Case& c : {Case{022, 0666, 0644}, Case{027, 0666, 0640}, Case{077, 0666, 0600}, Case{022, 0600, 0600},
                        Case{0, 0664, 0664}}) {
    SCOPED_TRACE(::testing::Message() << std::oct << "umask " << c.Umask << " rights " << c.Rights);
    std::filesystem::remove(target());
    {
      const UmaskScope mask(c.Umask);
      TSaveFileStream stream(target(), c.Rights);
      saveTestWrite(stream, "fresh");
      stream.Commit();
    }
    EXPECT_EQ(testing::readText(target()), "fresh");
    EXPECT_EQ(saveTestMode(target()) & 07777, c.Expected);
  }
}

TEST_F(SaveFileStreamTest, AWriteTheFileSizeLimitRefusesLeavesTheOriginal) {
  putOriginal();
  const int status = testing::runWithFileSizeLimit(1000, [&] {
    try {
      TSaveFileStream stream(target());
      const std::string block(4096, 'n');
      saveTestWrite(stream, block);
      stream.Commit();
      return 1;
    } catch (const EWriteError&) {
      return 0;
    } catch (...) {
      return 2;
    }
  });
  EXPECT_EQ(status, 0) << "1: the save went through, 2: another exception, 255: no limit";
  EXPECT_EQ(testing::readText(target()), kOriginal);
  EXPECT_EQ(testing::folderEntries(fScratch.path()), std::set<std::string>{"picture.dat"});
}

// A process killed while it writes, or as it commits, leaves either the old
// file or the new one, and on file systems with unnamed files nothing else.
TEST_F(SaveFileStreamTest, AProcessKilledMidSaveLeavesTheOriginal) {
  putOriginal();
  const std::string block(64 * 1024, 'n');
  ASSERT_TRUE(testing::killAtPoint([&](const std::function<void()>& Kill) {
    TSaveFileStream stream(target());
    saveTestWrite(stream, block);
    Kill();
    stream.Commit();
  }));
  EXPECT_EQ(testing::readText(target()), kOriginal);
  bool unnamed = false;
  {
    TSaveFileStream probe(target());
    unnamed = probe.TemporaryName().empty();
  }
  if (unnamed) {
    EXPECT_EQ(testing::folderEntries(fScratch.path()), std::set<std::string>{"picture.dat"});
  }
}

// A link at the target's name is replaced by the new file; what it pointed
// to is never written through it. The new file takes the mode of the file
// linked to, so saving over a link to a private file stays private.
TEST_F(SaveFileStreamTest, ALinkAtTheTargetIsReplacedNotFollowed) {
  struct Case {
    const char* Name;
    bool LinkedFileExists;
    mode_t Expected;
  };
  for (const Case& c : {Case{"link to a file", true, 0600}, Case{"dangling link", false, 0640}}) {
    SCOPED_TRACE(c.Name);
    const testing::TempFolder folder("vx_savelink");
    const std::string linked = folder.path("linked.dat");
    const std::string link = folder.path("link.dat");
    if (c.LinkedFileExists) {
      ASSERT_TRUE(testing::writeFile(linked, "linked bytes"));
      ASSERT_EQ(::chmod(linked.c_str(), 0600), 0);
    }
    ASSERT_EQ(::symlink("linked.dat", link.c_str()), 0);
    {
      const UmaskScope mask(027);
      TSaveFileStream stream(link);
      saveTestWrite(stream, "through the link");
      stream.Commit();
    }
    EXPECT_TRUE(S_ISREG(saveTestMode(link)));
    EXPECT_EQ(saveTestMode(link) & 07777, c.Expected);
    EXPECT_EQ(testing::readText(link), "through the link");
    if (c.LinkedFileExists) {
      EXPECT_EQ(testing::readText(linked), "linked bytes");
      EXPECT_EQ(testing::folderEntries(folder.path()), (std::set<std::string>{"link.dat", "linked.dat"}));
    } else {
      EXPECT_EQ(testing::folderEntries(folder.path()), std::set<std::string>{"link.dat"});
    }
  }
}

TEST_F(SaveFileStreamTest, FailuresNameTheFileAndLeaveNothingBehind) {
  const std::string nowhere = fScratch.path("no/such/folder.dat");
  EXPECT_TRUE(raises<EFCreateError>([&] { TSaveFileStream stream(nowhere); },
                                    "Cannot create file \"" + nowhere + "\". No such file or directory"));
  EXPECT_TRUE(raises<EFCreateError>([&] { TSaveFileStream stream(fScratch.path()); },
                                    "Cannot create file \"" + fScratch.path() + "\". Is a directory"));

  // Root may write anything; for others a write-protected file stays.
  putOriginal();
  ASSERT_EQ(::chmod(target().c_str(), 0444), 0);
  if (::geteuid() != 0) {
    EXPECT_TRUE(raises<EFCreateError>([&] { TSaveFileStream stream(target()); },
                                      "Cannot create file \"" + target() + "\". Permission denied"));
    EXPECT_EQ(testing::readText(target()), kOriginal);
  }
  ASSERT_EQ(::unlink(target().c_str()), 0);

  // The rename itself fails: a folder took the name while the bytes were
  // written.
  TSaveFileStream stream(target());
  saveTestWrite(stream, "bytes");
  ASSERT_TRUE(std::filesystem::create_directory(target()));
  ASSERT_TRUE(testing::writeFile(target() + "/inside", "kept"));
  EXPECT_TRUE(raises<EFCreateError>([&] { stream.Commit(); },
                                    "Cannot create file \"" + target() + "\". Is a directory"));
  EXPECT_FALSE(stream.Committed());
  EXPECT_EQ(testing::readText(target() + "/inside"), "kept");
  EXPECT_EQ(testing::folderEntries(fScratch.path()), std::set<std::string>{"picture.dat"});
}

}  // namespace
}  // namespace varnexa
