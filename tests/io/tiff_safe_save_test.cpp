// The TIFF handler writes a file, its own source included, and a tag's value
// to a new file that takes the old one's place only once it is written
// whole: a write the disk refuses leaves the file that was there byte for
// byte, and no temporary behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "io/tiff_handler.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

// Three pages of flat colours, 40, 41 and 42 pixels wide.
std::string threeTiffPages(const TempFolder& Folder) {
  const std::string file = Folder.path("pages.tif");
  EXPECT_TRUE(runImageMagick({"-size", "40x8", "xc:red", "-size", "41x8", "xc:green", "-size", "42x8", "xc:blue",
                              "-depth", "8", "-compress", "none", file}));
  return file;
}

std::vector<int32_t> tiffSafeSaveWidths(const std::string& File) {
  TVXTIFFHandler handler;
  std::vector<int32_t> widths;
  if (!handler.ReadFile(File)) return widths;
  for (int32_t i = 0; i < handler.GetPagesCount(); ++i)
    widths.push_back(handler.GetInteger(i, handler.FindTag(i, 256), 0));
  return widths;
}

TEST(TiffSafeSave, AWriteReplacesTheFileOnlyWhenWrittenWhole) {
  constexpr int32_t kStripOffsets = 273;
  constexpr int32_t kStripByteCounts = 279;
  struct Case {
    const char* Name;
    const char* FileName;
    // Writes with a handler that read pages.tif; the name written.
    std::function<void(TVXTIFFHandler&, const std::string&)> Write;
    // Checks the file once replaced.
    std::function<void(TVXTIFFHandler&, const std::string&)> Check;
  };
  const Case cases[] = {
      {"a page deleted and written back to the same name", "pages.tif",
       [](TVXTIFFHandler& Handler, const std::string& File) {
         Handler.DeletePage(0);
         Handler.WriteFile(File);
       },
       [](TVXTIFFHandler&, const std::string& File) {
         EXPECT_EQ(tiffSafeSaveWidths(File), (std::vector<int32_t>{41, 42}));
       }},
      {"a tag's value", "strips.bin",
       [](TVXTIFFHandler& Handler, const std::string& File) {
         Handler.SaveTagToFile(0, Handler.FindTag(0, kStripOffsets), File);
       },
       [](TVXTIFFHandler& Handler, const std::string& File) {
         const int32_t counts = Handler.FindTag(0, kStripByteCounts);
         int64_t bytes = 0;
         for (int32_t i = 0; i < Handler.GetTagLength(0, counts); ++i) bytes += Handler.GetInteger(0, counts, i);
         EXPECT_EQ(static_cast<int64_t>(readFile(File).size()), bytes);
         EXPECT_EQ(bytes, 40 * 8 * 3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder folder("vx_tiffsafe");
    const std::string source = threeTiffPages(folder);
    const std::string file = folder.path(c.FileName);
    if (file != source) {
      ASSERT_TRUE(writeFile(file, std::string("the original bytes")));
    }
    const Bytes original = readFile(file);
    const std::set<std::string> entries = testing::folderEntries(folder.path());

    const int status = runWithFileSizeLimit(64, [&] {
      try {
        TVXTIFFHandler handler;
        if (!handler.ReadFile(source)) return 2;
        c.Write(handler, file);
        return 1;
      } catch (...) {
        return 0;
      }
    });
    EXPECT_EQ(status, 0) << "1: the write reported success, 2: not read, 255: no limit";
    EXPECT_EQ(readFile(file), original);
    EXPECT_EQ(testing::folderEntries(folder.path()), entries);

    TVXTIFFHandler handler;
    ASSERT_TRUE(handler.ReadFile(source));
    ASSERT_EQ(handler.GetPagesCount(), 3);
    c.Write(handler, file);
    EXPECT_NE(readFile(file), original);
    TVXTIFFHandler reread;
    ASSERT_TRUE(reread.ReadFile(source));
    c.Check(reread, file);
    EXPECT_EQ(testing::folderEntries(folder.path()), entries);
  }
}

}  // namespace
}  // namespace varnexa::testing
