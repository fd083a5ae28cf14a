// Parameter files replace the file that was there only once they are
// written whole: a save the disk refuses leaves it byte for byte, and no
// temporary behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "io/io_params.h"
#include "io/print_preview_params.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"

namespace varnexa {
namespace {

using testing::Bytes;
using testing::TempFolder;

TEST(ParamsSafeSave, AParameterFileIsReplacedOnlyWhenWrittenWhole) {
  struct Case {
    const char* Name;
    // Saves parameters that tell Value apart to File.
    std::function<void(const std::string& File, int32_t Value)> Save;
    // The value a load of File finds.
    std::function<int32_t(const std::string& File)> Load;
  };
  const Case cases[] = {
      {"image parameters",
       [](const std::string& File, int32_t Value) {
         TIOParams params(nullptr);
         params.Width = Value;
         params.SaveToFile(File);
       },
       [](const std::string& File) {
         TIOParams params(nullptr);
         params.LoadFromFile(File, true);
         return params.Width;
       }},
      {"print preview parameters",
       [](const std::string& File, int32_t Value) {
         TIOPrintPreviewParams params;
         params.ThumbnailRows = Value;
         params.SaveToFile(File);
       },
       [](const std::string& File) {
         TIOPrintPreviewParams params;
         params.LoadFromFile(File);
         return params.ThumbnailRows;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder folder("vx_paramssafe");
    const std::string file = folder.path("saved.dat");
    c.Save(file, 5);
    const Bytes original = testing::readFile(file);
    ASSERT_GT(original.size(), 16u);

    const int status = testing::saveUnderFileSizeLimit(16, [&] { c.Save(file, 7); });
    EXPECT_EQ(status, 0) << "1: the save reported success, 255: no limit";
    EXPECT_EQ(testing::readFile(file), original);
    EXPECT_EQ(testing::folderEntries(folder.path()), std::set<std::string>{"saved.dat"});

    c.Save(file, 7);
    EXPECT_EQ(c.Load(file), 7);
    EXPECT_EQ(testing::folderEntries(folder.path()), std::set<std::string>{"saved.dat"});
  }
}

}  // namespace
}  // namespace varnexa
