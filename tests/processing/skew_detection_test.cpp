// The Hough skew measure, the row-profile sharpness and the orientation on
// synthetic black-and-white pages of straight lines.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "processing/skew_detection.h"

namespace varnexa::testing {
namespace {

// Draws pages in memory, blank or ruled at a known slant, and holds the measures to answers that
// follow from the drawing. skewBlank allocates and whitens a page, skewLines rules broken black
// lines on such a page, and the tests hand the result to the Hough measure, the orientation or the
// sharpness. No state passes between tests: each builds and owns its pages and lends them as raw
// pointers.
constexpr double kSkewPi = 3.14159265358979323846;

std::unique_ptr<TVXBitmap> skewBlank(int32_t Width, int32_t Height, TVXPixelFormat Format = vx1g) {
  auto page = std::make_unique<TVXBitmap>();
  (void)page->SetLocation(vxMemory);
  // ASSERT_TRUE needs a function returning void, so a failed allocation is recorded here and the
  // helper runs on.
  EXPECT_TRUE(page->Allocate(Width, Height, Format));
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) page->SetPixels(x, y, TRGB{255, 255, 255});
  return page;
}

// Black lines two pixels thick, one every Gap rows, falling by Degrees to
// the right (y grows downwards), with a short break every 40 pixels like
// words.
std::unique_ptr<TVXBitmap> skewLines(double Degrees, int32_t Width = 400, int32_t Height = 300, int32_t Gap = 24) {
  auto page = skewBlank(Width, Height);
  const double slope = std::tan(Degrees * kSkewPi / 180.0);
  for (int32_t c = Gap; c < Height - Gap; c += Gap)
    for (int32_t x = 20; x < Width - 20; ++x) {
      if (x % 40 >= 34) continue;
      // Turning about the middle column keeps a line centred on row c. At 2 degrees the line with
      // c = 24 begins at x = 20 on 24 - 180 x 0.0349 = 17.7, row 18, and ends at x = 379 on row
      // 30.
      const auto y = static_cast<int32_t>(std::lround(c + (x - Width / 2) * slope));
      for (int32_t t = 0; t < 2; ++t)
        if (y + t >= 0 && y + t < Height) page->SetPixels_vx1g(x, y + t, false);
    }
  return page;
}

TEST(SkewHough, FindsTheAngleOfStraightLines) {
  for (double degrees : {0.0, 2.0, -2.0, 3.5, -4.7}) {
    auto page = skewLines(degrees);
    // The tolerance lets the answer fall one 0.1 step beside the drawn angle, but not two.
    EXPECT_NEAR(VXSkewDetectHough(page.get(), 20, 0.1, TVXProgressEvent(), nullptr), degrees, 0.15) << degrees;
  }
  // Whole degrees at precision 1 (1.05 truncates to 1.0).
  auto page = skewLines(2.2);
  EXPECT_DOUBLE_EQ(VXSkewDetectHough(page.get(), 20, 1.05, TVXProgressEvent(), nullptr), 2.0);
  // Precision 0.4 votes in steps of half a degree.
  EXPECT_DOUBLE_EQ(VXSkewDetectHough(page.get(), 20, 0.4, TVXProgressEvent(), nullptr), 2.0);
}

TEST(SkewHough, RefusedArgumentsAndPagesGiveTheirFixedAnswers) {
  auto lines = skewLines(2.0);
  auto white = skewBlank(120, 80);
  auto colour = skewBlank(120, 80, vx24RGB);
  TVXBitmap empty;
  const TVXProgressEvent none;
  struct Case {
    const char* what;
    TVXBitmap* page;
    int32_t range;
    double precision;
    double expected;
  };
  // Precision is cut to one decimal before it is judged: 0.05 becomes 0 and is refused, as is 1.1,
  // while 1.05 passes as 1.0 in the test above. A valid page without ink answers -90, which keeps
  // it apart from the 0 of a refusal.
  const Case cases[] = {
      {"no black pixel", white.get(), 20, 0.1, -90.0},
      {"precision truncating to 0", lines.get(), 20, 0.05, 0.0},
      {"precision above 1", lines.get(), 20, 1.1, 0.0},
      {"negative precision", lines.get(), 20, -0.5, 0.0},
      {"NaN precision", lines.get(), 20, std::nan(""), 0.0},
      {"range above 180", lines.get(), 181, 0.1, 0.0},
      {"negative range", lines.get(), -2, 0.1, 0.0},
      {"vx24RGB page", colour.get(), 20, 0.1, 0.0},
      {"empty bitmap", &empty, 20, 0.1, 0.0},
      {"missing bitmap", nullptr, 20, 0.1, 0.0},
  };
  for (const Case& c : cases) EXPECT_EQ(VXSkewDetectHough(c.page, c.range, c.precision, none, nullptr), c.expected) << c.what;
}

TEST(SkewHough, ReportsProgressPerRow) {
  auto page = skewLines(1.0, 200, 50);
  std::vector<int32_t> seen;
  (void)VXSkewDetectHough(page.get(), 10, 0.5, [&](TObject*, int32_t per) { seen.push_back(per); }, nullptr);
  // Must stop the test on failure, since front and back of an empty vector are undefined. The page
  // has one line near row 24, so the count of 50 includes blank rows.
  ASSERT_EQ(seen.size(), 50u);
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 98);  // Trunc(49 x 100 / 50)
}

TEST(SkewOrientation, TellsRowsFromColumns) {
  auto across = skewLines(0.0);
  EXPECT_EQ(VXCalcOrientation(across.get(), TVXProgressEvent(), nullptr), 0);
  EXPECT_GT(VXRowProfileSharpness(across.get()), 0.0);
  // The same lines running down the page.
  auto down = skewBlank(300, 400);
  // Transposes the page: column y of the 400 wide original becomes row y here. Copying black
  // pixels is enough because the target starts white.
  for (int32_t y = 0; y < 400; ++y)
    for (int32_t x = 0; x < 300; ++x)
      if (!across->GetPixels_vx1g(y, x)) down->SetPixels_vx1g(x, y, false);
  EXPECT_EQ(VXCalcOrientation(down.get(), TVXProgressEvent(), nullptr), 90);
  // A page without profile: 0, and nothing reported.
  auto grey = skewBlank(30, 20, vx8g);
  int32_t reports = 0;
  EXPECT_EQ(VXCalcOrientation(grey.get(), [&](TObject*, int32_t) { ++reports; }, nullptr), 0);
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(VXRowProfileSharpness(grey.get()), 0.0);
  auto white = skewBlank(30, 20, vx24RGB);
  EXPECT_EQ(VXRowProfileSharpness(white.get()), 0.0);
}

}  // namespace
}  // namespace varnexa::testing
