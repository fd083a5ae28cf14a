// An SVG document written to a named file replaces the file that was there
// only once it is written whole: a save the disk refuses leaves it byte for
// byte, and no temporary behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "bitmap/bitmap.h"
#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "io/io_unit.h"
#include "layers/svg_export.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/layers/test_layers.h"

namespace varnexa {
namespace {

class SvgSafeSave : public testing::BuiltinCodecsSuite {};

TEST_F(SvgSafeSave, ADocumentReplacesTheFileOnlyWhenWrittenWhole) {
  testing::TempFolder folder("vx_svgsafe");
  const std::string file = folder.path("picture.svg");
  TProgressRec progress;
  TVXBitmap small(4, 3, static_cast<TColor>(0x0000FF), 255);
  VXExportSVG(nullptr, file, nullptr, &small, ioPNG, progress);
  const testing::Bytes original = testing::readFile(file);
  ASSERT_GT(original.size(), 64u);

  TVXBitmap larger(9, 7, static_cast<TColor>(0xFF0000), 255);
  const int status = testing::saveUnderFileSizeLimit(64, [&] {
    TProgressRec limited;
    VXExportSVG(nullptr, file, nullptr, &larger, ioPNG, limited);
  });
  EXPECT_EQ(status, 0) << "1: the save reported success, 255: no limit";
  EXPECT_EQ(testing::readFile(file), original);
  EXPECT_EQ(testing::folderEntries(folder.path()), std::set<std::string>{"picture.svg"});

  VXExportSVG(nullptr, file, nullptr, &larger, ioPNG, progress);
  const std::string text = testing::readText(file);
  EXPECT_EQ(text.rfind("<svg width=\"9px\" height=\"7px\" ", 0), 0u) << text;
  EXPECT_EQ(testing::folderEntries(folder.path()), std::set<std::string>{"picture.svg"});
}

}  // namespace
}  // namespace varnexa
