// Thresholds, stretches, the levels mapping and the equalisations, worked
// out by hand on tiny pictures and held to ImageMagick's -level.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"
#include "processing/levels.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

// One pixel per level: blue = x, green = 255 - x, red = x.
std::unique_ptr<TVXBitmap> levelsRamp(TVXPixelFormat Format = vx24RGB) {
  auto b = std::make_unique<TVXBitmap>(256, 1, Format);
  for (int32_t x = 0; x < 256; ++x)
    b->SetPixels(x, 0, TRGB{static_cast<uint8_t>(x), static_cast<uint8_t>(255 - x), static_cast<uint8_t>(x)});
  return b;
}

// A picture of the given grey levels in one row.
std::unique_ptr<TVXBitmap> levelsGreys(const std::vector<uint8_t>& Levels) {
  auto b = std::make_unique<TVXBitmap>(static_cast<int32_t>(Levels.size()), 1, vx24RGB);
  for (size_t x = 0; x < Levels.size(); ++x)
    b->SetPixels_vx24RGB(static_cast<int32_t>(x), 0, TRGB{Levels[x], Levels[x], Levels[x]});
  return b;
}

TRGB levelsAt(TVXBitmap& B, int32_t x) { return B.GetPixels(x, 0); }

const TVXProgressEvent kNoProgress;

TEST(LevelsThreshold, ChannelsFollowBothTestsInTurn) {
  struct Case {
    const char* name;
    TRGB down, up, downVal, upVal;
    // (input level, expected red) pairs; red and blue carry the level.
    std::vector<std::pair<int32_t, int32_t>> expected;
  };
  const Case cases[] = {
      {"black and white limits change nothing", {0, 0, 0}, {255, 255, 255}, {9, 9, 9}, {7, 7, 7},
       {{0, 0}, {1, 1}, {255, 255}}},
      {"raised above the upper limit, then lowered", {100, 100, 100}, {200, 200, 200}, {255, 255, 255}, {0, 0, 0},
       {{50, 0}, {100, 0}, {101, 101}, {200, 200}, {201, 0}}},
      {"plain two-sided", {100, 100, 100}, {200, 200, 200}, {10, 10, 10}, {250, 250, 250},
       {{0, 10}, {100, 10}, {150, 150}, {201, 250}}},
  };
  for (const Case& c : cases) {
    auto image = levelsRamp();
    VXThreshold(image.get(), c.down, c.up, c.downVal, c.upVal, 0, 0, 256, 1, kNoProgress, nullptr);
    for (const auto& [level, red] : c.expected) EXPECT_EQ(levelsAt(*image, level).r, red) << c.name << " " << level;
  }
}

TEST(LevelsThreshold, Threshold2CompressesThenDivides) {
  struct Case {
    int32_t lo, hi;
    std::vector<std::pair<int32_t, int32_t>> expected;
  };
  // lo 128: a = 255 / 128; t = Trunc(i + (255 - i) / a) gives 128 at 0 and
  // 177 at 100; above 128 it is divided by 255 / hi (255 for hi 0). lo 0
  // takes a = 255, which lifts level 0 to 1.
  for (const Case& c : {Case{128, 0, {{0, 128}, {100, 0}, {255, 1}}}, Case{128, 255, {{0, 128}, {100, 177}, {255, 255}}},
                        Case{0, 255, {{0, 1}, {100, 100}}}}) {
    auto image = levelsRamp();
    VXThreshold2(image.get(), c.lo, c.hi, true, false, false, 0, 0, 256, 1, kNoProgress, nullptr);
    for (const auto& [level, red] : c.expected) {
      EXPECT_EQ(levelsAt(*image, level).r, red) << c.lo << "/" << c.hi << " at " << level;
      EXPECT_EQ(levelsAt(*image, level).b, level) << "blue was not chosen";
    }
  }
}

TEST(LevelsStretch, HistEqualizeStretchesTwice) {
  auto image = levelsRamp();
  VXHistEqualize(image.get(), TRGB{50, 50, 50}, TRGB{200, 200, 200}, 0, 0, 256, 1, kNoProgress, nullptr);
  // 100: Round(50 / 205 x 255) = 62, Round(62 / 200 x 255) = 79.
  for (const auto& [level, red] : {std::pair{0, 0}, std::pair{50, 0}, std::pair{100, 79}, std::pair{150, 158},
                                   std::pair{255, 255}})
    EXPECT_EQ(levelsAt(*image, level).r, red) << level;
  // Unchanged: equal limits, the full range, and an upper limit of 0 that
  // is raised to 1 and so meets a lower limit of 1.
  for (const auto& [lo, hi] : {std::pair{TRGB{30, 30, 30}, TRGB{30, 30, 30}}, std::pair{TRGB{}, TRGB{255, 255, 255}},
                               std::pair{TRGB{1, 1, 1}, TRGB{}}}) {
    auto same = levelsRamp();
    VXHistEqualize(same.get(), lo, hi, 0, 0, 256, 1, kNoProgress, nullptr);
    auto original = levelsRamp();
    for (int32_t x = 0; x < 256; ++x) ASSERT_EQ(levelsAt(*same, x), levelsAt(*original, x)) << x;
  }
}

TEST(LevelsStretch, AdjustLevelsAgreesWithImageMagick) {
  // ImageMagick's -level maps black..white with the gamma as x^(1 / gamma),
  // as the levels mapping does; the mapping's gamma comes from the midtone.
  TempFolder folder("vxlevels");
  std::string ramp = "P5\n256 1\n255\n";
  for (int32_t i = 0; i < 256; ++i) ramp += static_cast<char>(i);
  const std::string in = folder.write("ramp.pgm", ramp);
  struct Case {
    int32_t shadow, mid, highlight;
  };
  for (const Case& c : {Case{20, 128, 230}, Case{0, 64, 255}, Case{30, 200, 220}}) {
    const double m = c.mid / 255.0;
    const double gamma = c.mid == 128 ? 1.0
                         : c.mid < 128 ? std::min(9.99, (1 - 2 * m) * 9 + 1)
                                       : std::max(0.01, 1 - (2 * m - 1));
    const std::string out = folder.path("out.pgm");
    ASSERT_TRUE(runImageMagick({in, "-level",
                                std::to_string(c.shadow * 100.0 / 255) + "%," +
                                    std::to_string(c.highlight * 100.0 / 255) + "%," + std::to_string(gamma),
                                "-depth", "8", out}));
    const std::string pgm = readText(out);
    ASSERT_GE(pgm.size(), 256u);
    const std::string expected = pgm.substr(pgm.size() - 256);
    auto image = levelsRamp();
    VXAdjustLevels(image.get(), c.shadow, c.mid, c.highlight, 0, 255, 0, 0, 256, 1, kNoProgress, nullptr);
    for (int32_t i = 0; i < 256; ++i) {
      // ImageMagick works at 16 bits, so a level may land one off.
      EXPECT_NEAR(levelsAt(*image, i).r, static_cast<uint8_t>(expected[i]), 1)
          << c.shadow << "," << c.mid << "," << c.highlight << " at " << i;
    }
  }
  // The identity and the inversion; shadow = highlight does nothing.
  auto image = levelsRamp(vx32RGB);
  VXAdjustLevels(image.get(), 0, 128, 255, 0, 255, 0, 0, 256, 1, kNoProgress, nullptr);
  for (int32_t i = 0; i < 256; ++i) ASSERT_EQ(levelsAt(*image, i).r, i);
  VXAdjustLevels(image.get(), 0, 128, 255, 255, 0, 0, 0, 256, 1, kNoProgress, nullptr);
  for (int32_t i = 0; i < 256; ++i) ASSERT_EQ(levelsAt(*image, i).r, 255 - i);
  VXAdjustLevels(image.get(), 90, 128, 90, 0, 255, 0, 0, 256, 1, kNoProgress, nullptr);
  EXPECT_EQ(levelsAt(*image, 0).r, 255);
}

TEST(LevelsEqualize, AutoEqualizeByHand) {
  // Levels 0, 0, 0, 255: the three zeros fill 191 of the 256 bins (low 0,
  // high 191), the 255 the rest (low 191, high 255). Neighbourhood means of
  // the one-row picture (taps held inside): 0, 0, 85, 170. Pixel 2 keeps its
  // mean 85 (within 0..191); pixel 3's mean 170 lies below its low 191.
  auto image = levelsGreys({0, 0, 0, 255});
  VXHistAutoEqualize(image.get(), 0, 0, 4, 1, kNoProgress, nullptr);
  const uint8_t expected[4] = {0, 0, 85, 191};
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(levelsAt(*image, x), (TRGB{expected[x], expected[x], expected[x]})) << x;
  // Only the rectangle is written; the whole picture still sets the bins.
  image = levelsGreys({0, 0, 0, 255});
  VXHistAutoEqualize(image.get(), 3, 0, 4, 1, kNoProgress, nullptr);
  EXPECT_EQ(levelsAt(*image, 2).r, 0);
  EXPECT_EQ(levelsAt(*image, 3).r, 191);
  // One colour everywhere: one colour after.
  auto plain = std::make_unique<TVXBitmap>(5, 4, vx24RGB);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) plain->SetPixels_vx24RGB(x, y, TRGB{40, 90, 200});
  VXHistAutoEqualize(plain.get(), 0, 0, 5, 4, kNoProgress, nullptr);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) ASSERT_EQ(plain->GetPixels(x, y), plain->GetPixels(0, 0));
}

TEST(LevelsEqualize, LumSatEqualisesValueAndKeepsSaturationAtPowerZero) {
  // Two colours of values 200 and 100: with power 1 on the value they go
  // to 255 and Trunc(255 / 2 x 1) = 127; power 0 on the saturation keeps it
  // (Trunc(255 (s + 1) / 256) = s).
  auto image = std::make_unique<TVXBitmap>(2, 1, vx24RGB);
  const TRGB colours[2] = {TRGB{100, 100, 200}, TRGB{50, 50, 100}};
  image->SetPixels_vx24RGB(0, 0, colours[0]);
  image->SetPixels_vx24RGB(1, 0, colours[1]);
  std::vector<int32_t> reports;
  VXAdjustLumSatHistogram(image.get(), nullptr, 0.0f, 1.0f, [&](TObject*, int32_t p) { reports.push_back(p); });
  const uint16_t values[2] = {255, 127};
  for (int32_t x = 0; x < 2; ++x) {
    uint16_t h = 0, s = 0, v = 0;
    VXRGBToHSVWord(colours[x].r, colours[x].g, colours[x].b, h, s, v);
    TRGB expected;
    VXHSVWordToRGB(h, s, values[x], expected.r, expected.g, expected.b);
    EXPECT_EQ(levelsAt(*image, x), expected) << x;
  }
  EXPECT_EQ(reports, std::vector<int32_t>{0});
}

TEST(LevelsGainOffset, EachChannelStretchedByItsOwnRange) {
  auto image = std::make_unique<TVXBitmap>(3, 1, vx24RGB);
  // Red 10..110, green already 0..255, blue 7 everywhere.
  image->SetPixels_vx24RGB(0, 0, TRGB{7, 0, 10});
  image->SetPixels_vx24RGB(1, 0, TRGB{7, 128, 60});
  image->SetPixels_vx24RGB(2, 0, TRGB{7, 255, 110});
  std::array<int32_t, 3> lo{}, hi{};
  VXChannelMinMax(image.get(), lo, hi);
  EXPECT_EQ(lo, (std::array<int32_t, 3>{7, 0, 10}));
  EXPECT_EQ(hi, (std::array<int32_t, 3>{7, 255, 110}));
  std::vector<int32_t> reports;
  VXAdjustGainOffset(image.get(), nullptr, [&](TObject*, int32_t p) { reports.push_back(p); });
  EXPECT_EQ(levelsAt(*image, 0), (TRGB{7, 0, 0}));
  EXPECT_EQ(levelsAt(*image, 1), (TRGB{7, 128, 127}));
  EXPECT_EQ(levelsAt(*image, 2), (TRGB{7, 255, 255}));
  EXPECT_EQ(reports, std::vector<int32_t>{0});
  // 48-bit samples, stored red, green, blue, stretched to 65535.
  TVXBitmap wide(2, 1, vx48RGB);
  auto* s = static_cast<uint16_t*>(wide.ScanLine(0));
  const uint16_t samples[6] = {1000, 5, 0, 3000, 5, 65535};
  std::copy(samples, samples + 6, s);
  VXChannelMinMax(&wide, lo, hi);
  EXPECT_EQ(lo, (std::array<int32_t, 3>{1000, 5, 0}));
  VXAdjustGainOffset(&wide, nullptr, kNoProgress);
  EXPECT_EQ(std::vector<uint16_t>(s, s + 6), (std::vector<uint16_t>{0, 5, 0, 65535, 5, 65535}));
  // Other formats: the starting values.
  TVXBitmap grey(2, 2, vx8g);
  VXChannelMinMax(&grey, lo, hi);
  EXPECT_EQ(lo, (std::array<int32_t, 3>{65535, 65535, 65535}));
  EXPECT_EQ(hi, (std::array<int32_t, 3>{0, 0, 0}));
}

TEST(LevelsBadInput, OtherFormatsAndOutsideRectanglesChangeNothing) {
  const std::vector<std::pair<const char*, std::function<void(TVXBitmap*, int32_t, int32_t, int32_t, int32_t)>>>
      cores = {
          {"threshold",
           [](TVXBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
             VXThreshold(b, TRGB{100, 100, 100}, TRGB{200, 200, 200}, TRGB{}, TRGB{}, x1, y1, x2, y2, kNoProgress,
                         nullptr);
           }},
          {"threshold2",
           [](TVXBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
             VXThreshold2(b, 100, 50, true, true, true, x1, y1, x2, y2, kNoProgress, nullptr);
           }},
          {"equalize",
           [](TVXBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
             VXHistEqualize(b, TRGB{20, 20, 20}, TRGB{90, 90, 90}, x1, y1, x2, y2, kNoProgress, nullptr);
           }},
          {"auto equalize",
           [](TVXBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
             VXHistAutoEqualize(b, x1, y1, x2, y2, kNoProgress, nullptr);
           }},
          {"levels",
           [](TVXBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
             VXAdjustLevels(b, 10, 60, 200, 0, 255, x1, y1, x2, y2, kNoProgress, nullptr);
           }},
      };
  struct Area {
    TVXPixelFormat format;
    int32_t x1, y1, x2, y2;
  };
  for (const auto& [name, run] : cores)
    for (const Area& a : {Area{vx8g, 0, 0, 256, 1}, Area{vx48RGB, 0, 0, 256, 1}, Area{vx24RGB, 256, 0, 400, 1},
                          Area{vx24RGB, -50, 1, 300, 9}, Area{vx24RGB, 10, 0, 5, 1}}) {
      auto image = levelsRamp(a.format);
      auto original = levelsRamp(a.format);
      run(image.get(), a.x1, a.y1, a.x2, a.y2);
      for (int32_t x = 0; x < 256; ++x)
        ASSERT_EQ(levelsAt(*image, x), levelsAt(*original, x)) << name << " format " << int(a.format) << " x1 " << a.x1;
    }
  // An empty bitmap is left alone by the whole-image cores too.
  TVXBitmap empty;
  VXAdjustLumSatHistogram(&empty, nullptr, 1, 1, kNoProgress);
  VXAdjustGainOffset(&empty, nullptr, kNoProgress);
  EXPECT_TRUE(empty.IsEmpty());
}

TEST(LevelsProgress, RectangleSchemeOvershootsForFewRows) {
  // After row y of n rows: Trunc((y - y1 + 1) x 100 / (n - 0.5)).
  for (const auto& [rows, expected] :
       {std::pair{1, std::vector<int32_t>{200}}, std::pair{3, std::vector<int32_t>{40, 80, 120}}}) {
    auto image = std::make_unique<TVXBitmap>(4, 5, vx24RGB);
    std::vector<int32_t> reports;
    VXAdjustLevels(image.get(), 0, 128, 255, 255, 0, 0, 2, 4, 2 + rows, [&](TObject*, int32_t p) {
      reports.push_back(p);
    }, nullptr);
    EXPECT_EQ(reports, expected) << rows;
  }
}

}  // namespace
}  // namespace varnexa::testing
