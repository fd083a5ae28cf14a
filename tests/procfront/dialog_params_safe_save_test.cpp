// A dialog parameter file is replaced only once it is written whole: a save
// the disk refuses leaves the file that was there byte for byte, and no
// temporary behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "procfront/dialog_params.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"

namespace varnexa {
namespace {

TEST(DialogParamsSafeSave, AFileIsReplacedOnlyWhenWrittenWhole) {
  testing::TempFolder folder("vx_dialogsafe");
  const std::string file = folder.path("params.bin");
  TIPDialogParams first;
  first.DialogWidth = 300;
  first.SaveToFile(file);
  const testing::Bytes original = testing::readFile(file);
  ASSERT_GT(original.size(), 16u);

  TIPDialogParams second;
  second.DialogWidth = 640;
  const int status = testing::saveUnderFileSizeLimit(16, [&] { second.SaveToFile(file); });
  EXPECT_EQ(status, 0) << "1: the save reported success, 255: no limit";
  EXPECT_EQ(testing::readFile(file), original);
  EXPECT_EQ(testing::folderEntries(folder.path()), std::set<std::string>{"params.bin"});

  second.SaveToFile(file);
  TIPDialogParams loaded;
  loaded.LoadFromFile(file);
  EXPECT_EQ(loaded.DialogWidth, 640);
  EXPECT_EQ(testing::folderEntries(folder.path()), std::set<std::string>{"params.bin"});
}

}  // namespace
}  // namespace varnexa
