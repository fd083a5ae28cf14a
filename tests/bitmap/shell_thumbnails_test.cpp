/*
 * Plants a PNG for a small file in a scratch thumbnail cache and checks what
 * VXGetExplorerThumbnail returns for it. The cache variable is redirected before any lookup, and
 * the file is written before the PNG, whose name and tags derive from the file's path and
 * modification time.
 */
#include "bitmap/shell_thumbnails.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "bitmap/bitmap.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"

namespace varnexa {
namespace {

// A 64 x 32 thumbnail, top half opaque red, bottom half half-transparent
// blue, in a thumbnail cache of the test's own.
TEST(ExplorerThumbnail, KeepsColoursAlphaAndRowOrder) {
  testing::TempFolder scratch("vxexplthumb");
  const char* old = std::getenv("XDG_CACHE_HOME");
  // Copied, since the setenv below may invalidate the pointer from getenv.
  const std::optional<std::string> saved = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("XDG_CACHE_HOME", scratch.path("cache").c_str(), 1);
  // A destructor restores the variable even when a failed ASSERT returns early.
  struct Restore {
    const std::optional<std::string>& value;
    ~Restore() {
      if (value) {
        ::setenv("XDG_CACHE_HOME", value->c_str(), 1);
      } else {
        ::unsetenv("XDG_CACHE_HOME");
      }
    }
  } restore{saved};

  const std::string file = scratch.write("scan.tif", "pixels");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  std::string md5;
  // printf adds no newline, which would change the digest; md5sum prints more after its 32 hex
  // digits, hence the substr below.
  ASSERT_TRUE(testing::runProgram({"sh", "-c", "printf %s \"$1\" | md5sum", "md5", "file://" + file}, &md5));
  std::filesystem::create_directories(scratch.path("cache/thumbnails/normal"));
  ASSERT_TRUE(testing::runImageMagick(
      {"-size", "64x16", "xc:red", "xc:rgba(0,0,255,0.5)", "-append", "-set", "Thumb::URI",
       "file://" + file, "-set", "Thumb::MTime", std::to_string(info.st_mtime),
       "PNG32:" + scratch.path("cache/thumbnails/normal/" + md5.substr(0, 32) + ".png")}));

  TVXBitmap bitmap;
  EXPECT_FALSE(VXGetExplorerThumbnail(scratch.path("other.tif"), bitmap, 64, 32, true));
  ASSERT_TRUE(VXGetExplorerThumbnail(file, bitmap, 64, 32, true));
  ASSERT_EQ(bitmap.Width(), 64);
  ASSERT_EQ(bitmap.Height(), 32);
  // TRGB lists blue first, so {0, 0, 255} is red.
  EXPECT_TRUE(bitmap.GetPixels(5, 2) == (TRGB{0, 0, 255})) << "top row red";
  EXPECT_EQ(bitmap.GetAlpha(5, 2), 255);
  EXPECT_TRUE(bitmap.GetPixels(5, 30) == (TRGB{255, 0, 0})) << "bottom row blue";
  // Half of 255 is 127.5, so rounding may go either way.
  EXPECT_NEAR(bitmap.GetAlpha(5, 30), 128, 2);

  // Without alpha: 24 bits; asked for 8 x 8, at least 12 x 12 is fetched.
  TVXBitmap opaque;
  // The 64 x 32 picture keeps its ratio within 12 x 12: 12 wide, 12 * 32 / 64 = 6 high.
  ASSERT_TRUE(VXGetExplorerThumbnail(file, opaque, 8, 8, false));
  EXPECT_EQ(opaque.Width(), 12);
  EXPECT_EQ(opaque.Height(), 6);
  EXPECT_TRUE(opaque.GetPixels(1, 0) == (TRGB{0, 0, 255}));
}

}  // namespace
}  // namespace varnexa
