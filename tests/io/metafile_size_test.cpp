// The size rules of the metafile imports.

#include <gtest/gtest.h>

#include <climits>

#include "io/metafile_import.h"

namespace varnexa {
namespace {

// Each row gives the metafile's size, the request and the two limits; 0 x 0 means refused. The
// pixel limit applies before the side limit: 40000 x 30000 against 1200000 pixels is divided by
// sqrt(1000) to 1264 x 948, and the side limit of 1000 then gives 1000 x 750.
TEST(MetafileImportSize, Table) {
  struct Case {
    const char* what;
    int32_t w0, h0, width, height, maxSide, maxPixels;
    int32_t expectedWidth, expectedHeight;
  };
  // 8000 x 8000 is exactly 64000000, so neither limit disturbs the rows that test something else.
  constexpr int32_t side = 8000, pixels = 64000000;
  // A following side is cut, not rounded: 3 x 10 / 7 = 4.28 gives 4, and 1 x 5 / 1000 gives 0,
  // which refuses the whole size. In the INT_MAX row the width alone is about 4.6e18, so the pixel
  // count no longer fits 64 bits.
  const Case cases[] = {
      {"own size", 400, 300, -1, -1, side, pixels, 400, 300},
      {"both given", 400, 300, 120, 50, side, pixels, 120, 50},
      {"height given, width follows", 400, 300, -1, 150, side, pixels, 200, 150},
      {"width given, height follows", 400, 300, 800, -1, side, pixels, 800, 600},
      {"any negative width follows", 400, 300, -7, 150, side, pixels, 200, 150},
      {"following side truncates", 3, 7, -1, 10, side, pixels, 4, 10},
      {"zero width keeps the own size", 400, 300, 0, 100, side, pixels, 400, 300},
      {"zero height keeps the own size", 400, 300, 100, 0, side, pixels, 400, 300},
      {"both negative keep the own size", 400, 300, -5, -9, side, pixels, 400, 300},
      // sqrt(120000 / 10000) = 3.4641...: 115.47 x 86.60 truncated.
      {"pixel limit", 400, 300, -1, -1, side, 10000, 115, 86},
      {"pixel limit exactly met", 100, 100, -1, -1, side, 10000, 100, 100},
      {"side limit, wide", 400, 300, 4000, 2000, 1000, pixels, 1000, 500},
      {"side limit, tall", 400, 300, 2000, 4000, 1000, pixels, 500, 1000},
      {"side limit, square", 400, 300, 3000, 3000, 1000, pixels, 1000, 1000},
      {"pixel limit then side limit", 400, 300, 40000, 30000, 1000, 1200000, 1000, 750},
      {"pixel count past 64 bits", INT_MAX, 1, -1, INT_MAX, side, pixels, 0, 0},
      {"huge request brought into the limits", 400, 300, 2000000000, -1, 8000, 64000000, 8000, 6000},
      {"thin metafile rounds to nothing", 1000, 1, -1, 5, side, pixels, 5000, 5},
      {"following side of 0 is refused", 1, 1000, -1, 5, side, pixels, 0, 0},
      {"empty metafile", 0, 300, -1, -1, side, pixels, 0, 0},
      {"negative metafile size", 400, -3, -1, -1, side, pixels, 0, 0},
      {"no pixels allowed", 400, 300, -1, -1, side, 0, 0, 0},
      {"no side allowed", 400, 300, -1, -1, 0, pixels, 0, 0},
  };
  for (const Case& c : cases) {
    const TSize size = detail::metafileImportSize(c.w0, c.h0, c.width, c.height, c.maxSide, c.maxPixels);
    EXPECT_EQ(size.cx, c.expectedWidth) << c.what;
    EXPECT_EQ(size.cy, c.expectedHeight) << c.what;
  }
}

// Merging differs from importing in two ways: a zero side is refused instead of falling back to
// the own size, and only the longer side is limited, with no pixel limit. For 100 x 40000 the
// width becomes 100 x 16000 / 40000 = 40.
TEST(MetafileMergeSize, Table) {
  struct Case {
    const char* what;
    int32_t w0, h0, width, height;
    int32_t expectedWidth, expectedHeight;
  };
  const Case cases[] = {
      {"own size", 400, 300, -1, -1, 400, 300},
      {"both given", 400, 300, 50, 60, 50, 60},
      {"width follows", 400, 300, -1, 150, 200, 150},
      {"height follows", 400, 300, 800, -1, 800, 600},
      {"zero is a size (refused as empty)", 400, 300, 0, 60, 0, 0},
      {"largest side brought to 16000", 20000, 10000, -1, -1, 16000, 8000},
      {"tall side brought to 16000", 100, 40000, -1, -1, 40, 16000},
      {"empty metafile", 400, 0, -1, -1, 0, 0},
  };
  for (const Case& c : cases) {
    const TSize size = detail::metafileMergeSize(c.w0, c.h0, c.width, c.height, 16000);
    EXPECT_EQ(size.cx, c.expectedWidth) << c.what;
    EXPECT_EQ(size.cy, c.expectedHeight) << c.what;
  }
}

}  // namespace
}  // namespace varnexa
