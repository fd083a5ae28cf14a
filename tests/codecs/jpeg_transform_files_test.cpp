// Lossless JPEG transforms of files: the in-place form replaces the original
// only once the transformed file is whole, and leaves it untouched when
// anything fails. Results are measured by ImageMagick.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "codecs/jpeg/jpeg_transform_files.h"
#include "platform/rtl/file_utils.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

// Returns the size as "WxH", or the word "unreadable" when ImageMagick fails, so a damaged file
// shows up as a plain mismatch in the comparison.
std::string sizeOf(const std::string& File) {
  std::string out;
  if (!runProgram({imageMagickConvert(), File, "-format", "%wx%h", "info:"}, &out)) return "unreadable";
  return out;
}

std::string makeJpeg(const TempFolder& Folder, const std::string& Name) {
  const std::string file = Folder.path(Name);
  EXPECT_TRUE(runImageMagick({"-size", "32x16", "gradient:red-blue", "-quality", "90", file}));
  return file;
}

TEST(JpegTransformFiles, InPlaceTransformReplacesTheFileAndLeavesNoTemporary) {
  TempFolder folder("jpegfiles");
  const std::string file = makeJpeg(folder, "photo.jpg");
  // Files beside it, whatever their names, are left alone.
  const std::string taken = folder.write("photo.jpg0", std::string("keep me"));
  // Transform 6 turns the image by 90 degrees, so the 32x16 source comes out as 16x32.
  ASSERT_TRUE(VXJpegLosslessTransformFile(file, 6, false, 0, TRect{}, false, false));
  EXPECT_EQ(sizeOf(file), "16x32");
  EXPECT_EQ(readText(taken), "keep me");
  EXPECT_FALSE(FileExists(file + "1"));

  // The right and bottom edges of the rectangle are inclusive: 0 to 7 is 8 columns and 0 to 15 is
  // 16 rows, hence 8x16. The input is the file already turned to 16x32 above.
  ASSERT_TRUE(VXJpegLosslessTransformFiles(file, folder.path("out.jpg"), 1, false, 0, TRect{0, 0, 7, 15}, false));
  EXPECT_EQ(sizeOf(folder.path("out.jpg")), "8x16");
  EXPECT_FALSE(VXJpegLosslessTransformFiles(folder.path("missing.jpg"), folder.path("out2.jpg"), 6, false, 0, TRect{},
                                            false));
}

TEST(JpegTransformFiles, FailuresPutTheOriginalBack) {
  TempFolder folder("jpegfiles");
  struct Case {
    const char* name;
    bool jpeg;
    bool readOnly;
    bool ignoreReadOnly;
    uint8_t transform;
    bool result;
  };
  // The last two rows differ only in ignoreReadOnly, so they show that this flag alone decides
  // whether a read-only file is replaced.
  const Case cases[] = {
      {"not a JPEG", false, false, false, 6, false},
      {"unknown transform", true, false, false, 99, false},
      {"read-only", true, true, false, 6, false},
      {"read-only ignored", true, true, true, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = c.jpeg ? makeJpeg(folder, "in.jpg") : folder.write("in.jpg", std::string("no image here"));
    // Taken before the call, because a failed transform must leave these exact bytes. A successful
    // one rewrites the file, so the comparison below is skipped for it.
    const std::string before = readText(file);
    if (c.readOnly) {
      ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    }
    EXPECT_EQ(VXJpegLosslessTransformFile(file, c.transform, false, 0, TRect{}, false, c.ignoreReadOnly), c.result);
    // The name with "0" appended must be free again after success and failure alike.
    EXPECT_FALSE(FileExists(file + "0"));
    if (!c.result) {
      EXPECT_EQ(readText(file), before);
    }
    ::chmod(file.c_str(), 0644);
    (void)DeleteFile(file);
  }
}

}  // namespace
}  // namespace varnexa::testing
