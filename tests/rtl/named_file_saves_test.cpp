// The run-time layer's saves to a named file (a memory stream's content, a
// string list's text) replace the file only once the whole content is
// written: a save the disk refuses, or a program killed half-way through
// one, leaves the file that was there byte for byte.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/kill_point.h"

namespace varnexa {
namespace {

// A list whose text goes out in two halves with a pause between them, where
// a test may end the program.
class NamedSaveHaltingList : public TStringList {
public:
  std::function<void()> Halfway;

  void SaveToStream(TStream* Stream) const override {
    const std::string text = Text();
    const int64_t half = static_cast<int64_t>(text.size() / 2);
    Stream->WriteBuffer(text.data(), half);
    if (Halfway) Halfway();
    Stream->WriteBuffer(text.data() + half, static_cast<int64_t>(text.size()) - half);
  }
};

// Lines enough to pass the file size limit of the tests many times over.
std::string namedSaveText() {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + " of the new content\r\n";
  return text;
}

struct NamedSave {
  const char* Name;
  // Saves namedSaveText() to File; Halfway, when given, runs in the middle.
  std::function<void(const std::string& File, const std::function<void()>& Halfway)> Save;
  bool CanHalt;
};

const NamedSave kNamedSaves[] = {
    {"memory stream",
     [](const std::string& File, const std::function<void()>&) {
       const std::string text = namedSaveText();
       TMemoryStream stream;
       stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
       stream.SaveToFile(File);
     },
     false},
    {"string list",
     [](const std::string& File, const std::function<void()>& Halfway) {
       NamedSaveHaltingList list;
       list.SetText(namedSaveText());
       list.Halfway = Halfway;
       list.SaveToFile(File);
     },
     true},
};

class NamedFileSaves : public ::testing::Test {
protected:
  std::string target() const { return fFolder.path("notes.txt"); }
  void putOriginal() {
    ASSERT_TRUE(testing::writeFile(target(), std::string(kOriginal)));
    ASSERT_EQ(::chmod(target().c_str(), 0640), 0);
  }
  void expectOriginal() {
    EXPECT_EQ(testing::readText(target()), kOriginal);
    struct stat info {};
    ASSERT_EQ(::stat(target().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
  }

  static constexpr const char* kOriginal = "the original notes\n";
  testing::TempFolder fFolder{"vx_namedsave"};
};

TEST_F(NamedFileSaves, ASaveTheDiskRefusesKeepsTheFile) {
  for (const NamedSave& save : kNamedSaves) {
    SCOPED_TRACE(save.Name);
    putOriginal();
    const int status =
        testing::saveUnderFileSizeLimit(256, [&] { save.Save(target(), std::function<void()>()); });
    EXPECT_EQ(status, 0) << "1: the save reported success, 255: no limit";
    expectOriginal();
    EXPECT_EQ(testing::folderEntries(fFolder.path()), std::set<std::string>{"notes.txt"});
  }
}

TEST_F(NamedFileSaves, AProgramKilledHalfwayThroughASaveKeepsTheFile) {
  for (const NamedSave& save : kNamedSaves) {
    if (!save.CanHalt) continue;
    SCOPED_TRACE(save.Name);
    putOriginal();
    EXPECT_TRUE(testing::killAtPoint([&](const std::function<void()>& Ready) { save.Save(target(), Ready); }))
        << "the save never got half-way";
    expectOriginal();
    // What a killed save cannot clean up is its own hidden new file.
    for (const std::string& entry : testing::folderEntries(fFolder.path())) {
      if (entry != "notes.txt") {
        EXPECT_EQ(entry.rfind(".notes.txt.", 0), 0u) << entry;
      }
    }
  }
}

TEST_F(NamedFileSaves, ASuccessfulSaveReplacesTheFileAndKeepsItsMode) {
  for (const NamedSave& save : kNamedSaves) {
    SCOPED_TRACE(save.Name);
    putOriginal();
    save.Save(target(), std::function<void()>());
    EXPECT_EQ(testing::readText(target()), namedSaveText());
    struct stat info {};
    ASSERT_EQ(::stat(target().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(testing::folderEntries(fFolder.path()), std::set<std::string>{"notes.txt"});
  }
}

}  // namespace
}  // namespace varnexa
