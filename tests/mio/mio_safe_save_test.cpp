// Saves of the multi-image front end and snapshots of a container replace
// the named file only when they succeed: a save stopped by the user or
// refused by the disk leaves the file that was there byte for byte, and no
// temporary behind.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "io/format_registry.h"
#include "mio/varnexa_mio.h"
#include "multi_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"

namespace varnexa::testing {
namespace {

using MIOSafeSaveTest = MultiBitmapTest;

// Each case writes a one-page file, saves a three-page list over it under the same name, and
// compares what is then on the disk with the bytes read before that second save.
TEST_F(MIOSafeSaveTest, ASaveReplacesTheFileOnlyWhenItSucceeds) {
  struct Case {
    const char* Name;
    const char* FileName;
    int32_t FileType;
    // Runs the save; true when it reported success.
    std::function<bool(TVarnexaMIO&, const std::string&)> Save;
    // True when the three pages must take the place of the old file, false when the one-page file
    // must still be there unchanged.
    bool Replaces;
  };
  const auto plainSave = [](TVarnexaMIO& MIO, const std::string& File) {
    MIO.SaveToFile(File, false);
    return !MIO.Aborting();
  };
  // The handler asks for the stop at the first progress call, so the save has begun but cannot
  // complete. It is taken off again afterwards so that it does not stop a later save by the same
  // object.
  const auto stoppedSave = [](TVarnexaMIO& MIO, const std::string& File) {
    MIO.OnProgress = [&MIO](TObject*, int32_t) { MIO.SetAborting(true); };
    MIO.SaveToFile(File, false);
    MIO.OnProgress = nullptr;
    return !MIO.Aborting();
  };
  // An exception and a return with Aborting set both count as a refusal and give status 0; only a
  // return without Aborting gives 1. The verdict is checked here through the status, so the fixed
  // false result merely agrees with Replaces in the table.
  const auto limitedSave = [](TVarnexaMIO& MIO, const std::string& File) {
    const int status = runWithFileSizeLimit(2000, [&] {
      try {
        MIO.SaveToFile(File, false);
        return MIO.Aborting() ? 0 : 1;
      } catch (...) {
        return 0;
      }
    });
    EXPECT_EQ(status, 0) << "1: the save reported success, 255: no limit";
    return false;
  };
  const Case cases[] = {
      {"TIFF written", "pages.tif", ioTIFF, plainSave, true},
      {"TIFF stopped", "pages.tif", ioTIFF, stoppedSave, false},
      {"TIFF over the size limit", "pages.tif", ioTIFF, limitedSave, false},
      {"GIF over the size limit", "pages.gif", ioGIF, limitedSave, false},
      {"icon over the size limit", "pages.ico", ioICO, limitedSave, false},
      {"DICOM over the size limit", "pages.dcm", ioDICOM, limitedSave, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder folder("vx_miosafe");
    const std::string file = folder.path(c.FileName);
    TVXMultiBitmap first;
    first.AppendImage(colourPage(16, 16, 1).get());
    const auto writer = TVarnexaMIO::CreateFromVXMBitmap(&first);
    writer->SaveToFile(file, false);
    ASSERT_FALSE(writer->Aborting());
    const Bytes original = readFile(file);
    // Two empty reads would compare equal further down, so a lost file could pass as an untouched
    // one without this check.
    ASSERT_FALSE(original.empty());

    TVXMultiBitmap list;
    for (int32_t i = 0; i < 3; ++i) list.AppendImage(colourPage(64, 64, 10 + i).get());
    const auto mio = TVarnexaMIO::CreateFromVXMBitmap(&list);
    EXPECT_EQ(c.Save(*mio, file), c.Replaces);
    if (c.Replaces) {
      EXPECT_NE(readFile(file), original);
      TVXMultiBitmap again;
      const auto reader = TVarnexaMIO::CreateFromVXMBitmap(&again);
      ASSERT_TRUE(reader->LoadFromFile(file, c.FileType));
      EXPECT_EQ(again.Count(), 3);
    } else {
      EXPECT_EQ(readFile(file), original);
    }
    // The whole folder is compared, not just the named file, so a leftover temporary fails the
    // case whether the save succeeded or not.
    EXPECT_EQ(testing::folderEntries(folder.path()), std::set<std::string>{c.FileName});
  }
}

TEST_F(MIOSafeSaveTest, ASnapshotReplacesTheFileOnlyWhenWrittenWhole) {
  TempFolder folder("vx_snapsafe");
  const std::string file = folder.path("content.snapshot");
  TVXMultiBitmap first;
  first.AppendImage(colourPage(16, 16, 1).get());
  first.SaveSnapshot(file, {});
  const Bytes original = readFile(file);
  // Even the one-page snapshot is larger than the 64 bytes allowed below, so the limit does cut
  // into a save of this kind.
  ASSERT_GT(original.size(), 64u);

  TVXMultiBitmap list;
  for (int32_t i = 0; i < 2; ++i) list.AppendImage(colourPage(32, 32, 20 + i).get());
  // A snapshot has no Aborting flag to ask here: an exception is the one sign of refusal, and a
  // normal return counts as a reported success.
  const int status = runWithFileSizeLimit(64, [&] {
    try {
      list.SaveSnapshot(file, {});
      return 1;
    } catch (...) {
      return 0;
    }
  });
  EXPECT_EQ(status, 0) << "1: the save reported success, 255: no limit";
  EXPECT_EQ(readFile(file), original);
  EXPECT_EQ(testing::folderEntries(folder.path()), std::set<std::string>{"content.snapshot"});

  // The same list without the limit now replaces the file. Widths of 32 and 32 prove the new
  // content, as the old snapshot held a single page 16 wide.
  list.SaveSnapshot(file, {});
  TVXMultiBitmap loaded;
  ASSERT_TRUE(loaded.LoadSnapshot(file));
  EXPECT_EQ(widths(loaded), (std::vector<int32_t>{32, 32}));
  EXPECT_EQ(testing::folderEntries(folder.path()), std::set<std::string>{"content.snapshot"});
}

}  // namespace
}  // namespace varnexa::testing
