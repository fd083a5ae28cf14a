/*
 * Checks how thumbnails are fetched from the desktop cache: matching, scaling and pixel format.
 * The fixture points XDG_CACHE_HOME at a scratch folder and derives from a dummy file the entry
 * name and modification time that a cached picture must carry. Tests write an entry with those
 * values, or a wrong time, and then ask for the thumbnail. The shell, md5sum and ImageMagick must
 * be available.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/gui/bitmap.h"
#include "platform/gui/desktop_icons.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"

namespace varnexa {
namespace {

// A thumbnail cache of the test's own, written by ImageMagick with the
// keys the thumbnail layout asks for.
class DesktopThumbnail : public ::testing::Test {
protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_CACHE_HOME");
    // Stays empty if the variable was unset, so that TearDown can tell unset from set to an empty
    // string.
    if (old != nullptr) fSaved = old;
    ::setenv("XDG_CACHE_HOME", fScratch.path("cache").c_str(), 1);
    // The content is no image, so a thumbnail can't be made from the file itself and has to come
    // from the cache.
    fFile = fScratch.write("photo.jpg", "not really a photo");
    struct stat info {};
    ASSERT_EQ(::stat(fFile.c_str(), &info), 0);
    fMTime = std::to_string(info.st_mtime);
    std::string md5;
    // The file name goes in as an argument, out of reach of shell quoting. printf adds no newline,
    // which would change the digest.
    ASSERT_TRUE(testing::runProgram({"sh", "-c", "printf %s \"$1\" | md5sum", "md5", "file://" + fFile}, &md5));
    // md5sum prints 32 hex digits and then a file label, which is cut off.
    fName = md5.substr(0, 32) + ".png";
  }
  void TearDown() override {
    if (fSaved) {
      ::setenv("XDG_CACHE_HOME", fSaved->c_str(), 1);
    } else {
      ::unsetenv("XDG_CACHE_HOME");
    }
  }

  // Writes a 128 by 64 picture in half-transparent blue. A second call with the same folder
  // replaces the first picture.
  bool writeThumbnail(const std::string& Folder, const std::string& MTime) {
    std::filesystem::create_directories(fScratch.path("cache/thumbnails/" + Folder));
    return testing::runImageMagick({"-size", "128x64", "xc:rgba(0,0,255,0.5)", "-set", "Thumb::URI", "file://" + fFile,
                                    "-set", "Thumb::MTime", MTime,
                                    "PNG32:" + fScratch.path("cache/thumbnails/" + Folder + "/" + fName)});
  }

  testing::TempFolder fScratch{"vxthumb"};
  std::optional<std::string> fSaved;
  std::string fFile;
  std::string fMTime;
  std::string fName;
};

TEST_F(DesktopThumbnail, ComesFromTheCacheWhenItMatchesTheFile) {
  TBitmap bitmap;
  EXPECT_FALSE(VXGetShellThumbnail(fFile, &bitmap, 64, 64, false)) << "nothing cached";
  ASSERT_TRUE(writeThumbnail("normal", fMTime));
  // A matching entry exists by now, so these two fail because of their arguments alone.
  EXPECT_FALSE(VXGetShellThumbnail(fFile, nullptr, 64, 64, false));
  EXPECT_FALSE(VXGetShellThumbnail(fFile, &bitmap, 0, 64, false));

  // Fitting 128 by 64 into 64 by 64 halves both sides, giving 64 by 32.
  ASSERT_TRUE(VXGetShellThumbnail(fFile, &bitmap, 64, 64, false));
  EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
  EXPECT_EQ(bitmap.Width(), 64);
  EXPECT_EQ(bitmap.Height(), 32) << "the aspect is kept";
  const auto* row = static_cast<const uint8_t*>(bitmap.ScanLine(10));
  EXPECT_GT(row[0], 100) << "blue";
  // Bytes are stored blue, green, red. A white backdrop mixed in would raise the red.
  EXPECT_EQ(row[2], 0) << "red";

  // With alpha requested the picture is enlarged to 256 wide, and half opacity shows as about 128
  // of 255.
  ASSERT_TRUE(VXGetShellThumbnail(fFile, &bitmap, 256, 256, true));
  EXPECT_EQ(bitmap.PixelFormat(), pf32bit);
  EXPECT_EQ(bitmap.Width(), 256);
  // The row pointer is fetched anew because the bitmap now has another size and format.
  row = static_cast<const uint8_t*>(bitmap.ScanLine(0));
  EXPECT_NEAR(row[3], 128, 2) << "alpha kept";
}

TEST_F(DesktopThumbnail, AStaleThumbnailIsNotUsed) {
  ASSERT_TRUE(writeThumbnail("large", "12345"));
  TBitmap bitmap;
  EXPECT_FALSE(VXGetShellThumbnail(fFile, &bitmap, 64, 64, false));
  ASSERT_TRUE(writeThumbnail("large", fMTime));
  EXPECT_TRUE(VXGetShellThumbnail(fFile, &bitmap, 64, 64, false)) << "a larger size serves when it is all there is";
}

}  // namespace
}  // namespace varnexa
