/*
 * Drives a folder watch against a real temporary folder and compares the events it reports with
 * the exact lists expected. The fixture's handlers append to fEvents and count into fChanges; a
 * test changes the disk, then calls collect(), which pumps the application's messages so that
 * events can arrive and takes them out of the list. A watch has to be started before the change it
 * should see.
 */
#include "foundation/folder_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "foundation/definitions.h"
#include "platform/widgets/application.h"
#include "tests/support/exceptions.h"
#include "tests/support/files.h"

namespace varnexa {
namespace {

namespace fs = std::filesystem;
using Event = std::pair<TWatchAction, std::string>;

class FolderWatchTest : public ::testing::Test {
protected:
  void SetUp() override {
    fWatch.OnNotify = [this](TObject* Sender, TWatchAction Action, const std::string& FileName) {
      EXPECT_EQ(Sender, &fWatch);
      fEvents.emplace_back(Action, FileName);
    };
    fWatch.OnChange = [this](TObject*) { ++fChanges; };
  }

  // Runs the event loop until Wanted events arrived (or five seconds passed),
  // then a little longer to catch any that should not come.
  std::vector<Event> collect(std::size_t Wanted) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (fEvents.size() < Wanted && std::chrono::steady_clock::now() < until) Application()->ProcessMessages();
    // With Wanted 0 the loop above ends at once, so this 150 ms is the whole wait when silence is
    // expected.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    while (std::chrono::steady_clock::now() < settle) Application()->ProcessMessages();
    // Taking the list leaves it empty, so the next collect counts from zero.
    return std::exchange(fEvents, {});
  }

  // Members are destroyed in reverse order, so the watch ends before its folder is removed.
  testing::TempFolder fFolder{"vxwatch"};
  TVXFolderWatch fWatch{nullptr};
  std::vector<Event> fEvents;
  int fChanges = 0;
};

TEST_F(FolderWatchTest, SeesCreateRenameAndDelete) {
  fWatch.SetWatchOptions({woFileName, woFolderName});
  // The added blanks have to be trimmed: the names expected below start with the bare path.
  fWatch.Start(" " + fFolder.path() + " ");
  ASSERT_TRUE(fWatch.Running());
  EXPECT_EQ(fChanges, 2) << "options changed, then the watch started";
  const std::string base = fFolder.path() + "/";

  testing::writeFile(base + "report.docx", std::string("x"));
  EXPECT_EQ(collect(1), (std::vector<Event>{{waAdded, base + "report.docx"}}));
  fs::rename(base + "report.docx", base + "final.docx");
  // A rename arrives as two events, old name first; comparing vectors checks that order too.
  EXPECT_EQ(collect(2), (std::vector<Event>{{waRenamedOld, base + "report.docx"}, {waRenamedNew, base + "final.docx"}}));
  fs::remove(base + "final.docx");
  EXPECT_EQ(collect(1), (std::vector<Event>{{waRemoved, base + "final.docx"}}));

  // Editors' scratch files are not reported; a plain .tmp is.
  testing::writeFile(base + "~report.tmp", std::string("x"));
  testing::writeFile(base + "report.tmp", std::string("x"));
  EXPECT_EQ(collect(1), (std::vector<Event>{{waAdded, base + "report.tmp"}}));

  fWatch.SetWatchActions({waRemoved});
  testing::writeFile(base + "other.txt", std::string("x"));
  fs::remove(base + "other.txt");
  EXPECT_EQ(collect(1), (std::vector<Event>{{waRemoved, base + "other.txt"}}));

  fWatch.Stop();
  EXPECT_FALSE(fWatch.Running());
  // waRemoved is still among the wanted actions, so the silence comes from Stop and not from the
  // filter.
  fs::remove(base + "report.tmp");
  EXPECT_TRUE(collect(0).empty());
}

TEST_F(FolderWatchTest, WatchesSubFoldersWhenAsked) {
  fs::create_directory(fFolder.path("sub"));
  fWatch.SetWatchSubTree(true);
  fWatch.SetWatchOptions({woFileName, woFolderName});
  fWatch.Start(fFolder.path());
  testing::writeFile(fFolder.path("sub/inner.jpg"), std::string("x"));
  EXPECT_EQ(collect(1), (std::vector<Event>{{waAdded, fFolder.path("sub/inner.jpg")}}));
  // This folder appears after Start; its own event is collected before a file goes inside, which
  // gives the watch time to take it in.
  fs::create_directory(fFolder.path("new"));
  EXPECT_EQ(collect(1), (std::vector<Event>{{waAdded, fFolder.path("new")}}));
  testing::writeFile(fFolder.path("new/late.jpg"), std::string("x"));
  EXPECT_EQ(collect(1), (std::vector<Event>{{waAdded, fFolder.path("new/late.jpg")}}));
}

TEST_F(FolderWatchTest, PathRulesAndFailures) {
  EXPECT_TRUE(testing::raises<EVXException>([&] { fWatch.Start(); }, "No Path!"));
  const std::string missing = fFolder.path("missing");
  EXPECT_TRUE(testing::raises<EVXException>(
      [&] { fWatch.Start(missing); },
      "Error trying to create file handle for \"" + missing + "\". Error code: 2"));
  EXPECT_FALSE(fWatch.Running());

  fWatch.SetPath(fFolder.path());
  // Counted after the first SetPath. Turning AutoStart on with a path present starts the watch and
  // adds one; repeating the path adds none.
  const int changes = fChanges;
  EXPECT_FALSE(fWatch.Running()) << "without AutoStart a path starts nothing";
  fWatch.SetAutoStart(true);
  EXPECT_TRUE(fWatch.Running());
  fWatch.SetPath(fFolder.path());
  EXPECT_EQ(fChanges, changes + 1) << "the same path changes nothing";
}

TEST_F(FolderWatchTest, AHandlerMayStopTheWatch) {
  // Stop is called here from inside the watch's own notification.
  fWatch.OnNotify = [this](TObject*, TWatchAction Action, const std::string& FileName) {
    fEvents.emplace_back(Action, FileName);
    fWatch.Stop();
  };
  fWatch.Start(fFolder.path());
  testing::writeFile(fFolder.path("a.txt"), std::string("x"));
  // This test sets no options, so it asks for at least one event and not for an exact list.
  EXPECT_FALSE(collect(1).empty());
  EXPECT_FALSE(fWatch.Running());
}

}  // namespace
}  // namespace varnexa
