/*
 * Checks the mapping between file extensions and the entries of a dialog filter, in both
 * directions. A filter alternates names and patterns separated by a bar, and entries count from 1.
 * Both tests are tables run through one call per row.
 */
#include "foundation/dialog_filters.h"

#include <gtest/gtest.h>

namespace varnexa {
namespace {

// An open dialog's filter: the first entry lists every format, so each
// extension is named twice before its own entry.
const std::string openFilter =
    "All images (*.bmp;*.jpg;*.jpeg;*.png)|*.bmp;*.jpg;*.jpeg;*.png|"
    "Windows Bitmap (*.bmp)|*.bmp|JPEG Image (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG (*.png)|*.png";
const std::string saveFilter = "Windows Bitmap (*.bmp)|*.bmp|JPEG Image (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG (*.png)|*.png";

TEST(DialogFilters, IndexOfExtension) {
  struct Case {
    const std::string* filter;
    const char* ext;
    bool skipFirst, wantLater;
    int32_t expected;
  };
  // Matching ignores case, and an unknown or empty extension falls back to 1. In openFilter, .png
  // gives 1 through the combined entry, and 4 when wantLater asks for its own entry.
  const Case cases[] = {
      {&saveFilter, ".bmp", false, false, 1},
      {&saveFilter, ".jpg", false, false, 2},
      {&saveFilter, ".JPEG", false, false, 2},
      {&saveFilter, ".png", true, false, 3},
      {&saveFilter, ".png", false, true, 3},
      {&saveFilter, ".tif", false, false, 1},
      {&saveFilter, "", false, true, 1},
      {&openFilter, ".png", false, false, 1},
      {&openFilter, ".png", false, true, 4},
      {&openFilter, ".jpeg", false, true, 3},
      {&openFilter, ".bmp", false, true, 2},
      {&openFilter, ".bmp", true, true, 1},
      {&openFilter, ".gif", false, true, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VXFilterIndexOfExt(*c.filter, c.ext, c.skipFirst, c.wantLater), c.expected)
        << c.ext << " skip " << c.skipFirst << " later " << c.wantLater;
}

TEST(DialogFilters, ExtensionOfEntry) {
  struct Case {
    const char* filter;
    int32_t index;
    const char* expected;
  };
  // The result is the first pattern of the entry, in lower case and without its star: *.JPG gives
  // .jpg. An index outside the entries, or a name without a pattern, gives an empty text.
  const Case cases[] = {
      {"Bitmap|*.bmp|JPEG|*.jpg;*.jpeg", 2, ".jpg"},
      {"Bitmap|*.bmp|JPEG|*.jpg;*.jpeg", 1, ".bmp"},
      {"Bitmap|*.BMP|JPEG|*.JPG", 1, ".bmp"},
      {"Bitmap|*.bmp|JPEG|*.jpg;*.jpeg", 3, ""},
      {"Bitmap|*.bmp|JPEG", 2, ""},
      {"Bitmap|*.bmp", 0, ""},
      {"Bitmap|*.bmp", -1, ""},
      {"Everything|*", 1, "*"},
      {"Plain|.txt", 1, ".txt"},
      {"", 1, ""},
  };
  for (const Case& c : cases) {
    // The preset text shows that ext is overwritten even when no entry matches.
    std::string ext = "unchanged";
    VXFilterExtension(c.filter, c.index, ext);
    EXPECT_EQ(ext, c.expected) << c.filter << " #" << c.index;
  }
}

}  // namespace
}  // namespace varnexa
