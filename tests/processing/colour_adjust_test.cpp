// Colour adjustments: level tables checked against values worked out by
// hand, the HSL shift against ImageMagick and against the exact conversion
// routines, the value equalisation on a known histogram, and the rectangle,
// format and progress rules every core keeps.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"
#include "processing/colour_adjust.h"
#include "tests/support/files.h"
#include "tests/support/pixels.h"
#include "tests/support/reference_image.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

// Runs the adjustment routines on images built in memory and compares the pixels they leave with
// expected ones. Single-colour rules go through a 1 x 1 image, while broader checks use seeded
// noise. The routines work in place, so a test that still needs the starting pixels builds a
// second image from the same seed and size. Routines that take a rectangle are also wrapped in a
// shared table, which lets the clipping, format and fourth-byte tests run the same checks over
// them. Colours are compared as text, so a failure prints readable channel values.
std::unique_ptr<TVXBitmap> adjustImage(int32_t Width, int32_t Height, TVXPixelFormat Format = vx24RGB) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  return b;
}

// Pixel (x, y) of a vx24RGB or vx32RGB image.
TRGB adjustGet(TVXBitmap& B, int32_t x, int32_t y) {
  // The step is 3 bytes for vx24RGB and 4 for vx32RGB. The bytes lie in the order blue, green,
  // red, which is also the member order the braces below fill.
  const int32_t step = B.BitCount() / 8;
  const auto* p = static_cast<const uint8_t*>(B.ScanLine(y)) + int64_t{x} * step;
  return TRGB{p[0], p[1], p[2]};
}

// Writes just the three colour bytes, so the fourth byte of a vx32RGB pixel keeps whatever it
// held. The 32-bit test relies on this and sets that byte itself.
void adjustPut(TVXBitmap& B, int32_t x, int32_t y, const TRGB& c) {
  const int32_t step = B.BitCount() / 8;
  auto* p = static_cast<uint8_t*>(B.ScanLine(y)) + int64_t{x} * step;
  p[0] = c.b;
  p[1] = c.g;
  p[2] = c.r;
}

std::unique_ptr<TVXBitmap> adjustUniform(int32_t Width, int32_t Height, const TRGB& c) {
  auto b = adjustImage(Width, Height);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) adjustPut(*b, x, y, c);
  return b;
}

// Every colour from Seed, some of them gray.
std::unique_ptr<TVXBitmap> adjustNoise(int32_t Width, int32_t Height, uint32_t Seed,
                                       TVXPixelFormat Format = vx24RGB) {
  auto b = adjustImage(Width, Height, Format);
  std::mt19937 random(Seed);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) {
      // The draw order is part of the image: v is drawn first and becomes red, then blue and green
      // follow, because braces evaluate left to right. A gray pixel uses one draw instead of
      // three. Changing the order or the gray pattern would change the noise image, though equal
      // seeds would still give equal twins.
      const auto v = static_cast<uint8_t>(random());
      // Gray falls on every seventh diagonal, so the HSL tests meet both the gray rule and the
      // coloured path in one image.
      const TRGB c = (x + y) % 7 == 0 ? TRGB{v, v, v}
                                      : TRGB{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), v};
      adjustPut(*b, x, y, c);
    }
  return b;
}

std::string adjustText(const TRGB& c) {
  // std::to_string widens the byte to an integer, so the channels print as numbers rather than as
  // characters.
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Takes the channels in reading order and stores them in the blue, green, red order of TRGB.
// Writing TRGB{r, g, b} directly would swap red and blue.
TRGB adjustRGB(uint8_t r, uint8_t g, uint8_t b) { return TRGB{b, g, r}; }

// One colour through a core, on a 1 x 1 image.
TRGB adjustOne(const TRGB& In, const std::function<void(TVXBitmap&)>& Core) {
  // A core that takes a rectangle must be given (0, 0, 1, 1) here, because its right and bottom
  // edges are excluded.
  auto b = adjustUniform(1, 1, In);
  Core(*b);
  return adjustGet(*b, 0, 0);
}

TEST(ColourAdjustTest, LevelRulesGiveTheValuesWorkedOutByHand) {
  struct Case {
    const char* name;
    TRGB in;
    std::function<void(TVXBitmap&)> core;
    TRGB expected;
  };
  const TVXProgressEvent none;
  // Arguments that a case does not test sit at their neutral value: 256 for the brightness and
  // saturation scales, 0 for that routine's contrast, 100 for VXAdjustSaturation. Several results
  // depend on cutting rather than rounding: the temperature row (255, 56, 0) turns 200 into 200 x
  // 56 / 255 = 43.9, expected as 43. In the ramp by average, (40 + 50 + 60) / 3 = 50 selects the
  // offset 51 for the enabled channels, and green is switched off. The HSV value case fits a scale
  // ending at 99: (99 - 49) / 99 x 255 = 128.8, expected as 129.
  const Case cases[] = {
      {"channel offsets clamp", adjustRGB(250, 10, 5),
       [&](TVXBitmap& b) { VXIntensityRGBAll(&b, 20, -30, 300, 0, 0, 1, 1, none, nullptr); }, adjustRGB(255, 0, 255)},
      // f = 2 about means 100: 120 -> 140, 30 -> -40 -> 0, 100 stays.
      {"contrast about the means", adjustRGB(120, 30, 100),
       [&](TVXBitmap& b) { VXContrast(&b, 10, 100, 100, 100, 0, 0, 1, 1, none, nullptr); }, adjustRGB(140, 0, 100)},
      {"contrast -100 is the mean colour", adjustRGB(3, 250, 90),
       [&](TVXBitmap& b) { VXContrast(&b, -100, 17, 33, 201, 0, 0, 1, 1, none, nullptr); }, adjustRGB(17, 33, 201)},
      // f = 2, pivot 128: 100 -> 72, 200 -> 272 -> 255; blue disabled.
      {"contrast 3 about its midpoint", adjustRGB(100, 200, 100),
       [&](TVXBitmap& b) { VXContrast3(&b, 50, 28, true, true, false, none, nullptr); }, adjustRGB(72, 255, 100)},
      // f = 1 / (5 - 50 / 25) = 1/3 about 100: 41 -> 80.3, 251 -> 150.3.
      {"contrast 3 lowered", adjustRGB(41, 251, 100),
       [&](TVXBitmap& b) { VXContrast3(&b, -50, 0, true, true, true, none, nullptr); }, adjustRGB(80, 150, 100)},
      // Slope Sqrt 2 about 170: 100 -> 70.995 -> 71; 200 -> 212.43 -> 212.
      {"contrast pivots on 170", adjustRGB(100, 170, 200),
       [&](TVXBitmap& b) { VXAdjustBrightnessContrastSaturation(&b, 256, 50, 256, none, nullptr); },
       adjustRGB(71, 170, 212)},
      {"saturation scale 0 is the plain average", adjustRGB(200, 100, 30),
       [&](TVXBitmap& b) { VXAdjustBrightnessContrastSaturation(&b, 256, 0, 0, none, nullptr); },
       adjustRGB(110, 110, 110)},
      // Brightness +50 %: scale 384, k = (-128 + 384 i) div 256: 100 -> 149.
      {"brightness scale", adjustRGB(100, 0, 255),
       [&](TVXBitmap& b) { VXAdjustBrightnessContrastSaturation(&b, 384, 0, 256, none, nullptr); },
       adjustRGB(149, 0, 255)},
      // 0.3 x 10 + 0.59 x 20 + 0.11 x 30 = 18.1.
      {"saturation -100 is the luma", adjustRGB(10, 20, 30),
       [&](TVXBitmap& b) { VXAdjustSaturation(&b, 0, TProgressRec{}); }, adjustRGB(18, 18, 18)},
      {"saturation 0 keeps the colour", adjustRGB(10, 20, 30),
       [&](TVXBitmap& b) { VXAdjustSaturation(&b, 100, TProgressRec{}); }, adjustRGB(10, 20, 30)},
      // RY = Round(75.5) = 76, BY = Round(-74.5) = -74, Y = Round(124.5) = 124,
      // GY = Round(-24.7) = -25: green loses one to the rounding.
      {"tint 0", adjustRGB(200, 100, 50), [&](TVXBitmap& b) { VXAdjustTint(&b, 0, false, {}, {}, none, nullptr); },
       adjustRGB(200, 99, 50)},
      {"tint outside the kept range", adjustRGB(200, 100, 50),
       [&](TVXBitmap& b) {
         // Green 100 lies one above the upper limit 99 while red and blue are within theirs. One
         // channel outside is enough for the pixel to be tinted, which shows as green dropping to
         // 99.
         VXAdjustTint(&b, 0, true, adjustRGB(0, 0, 0), adjustRGB(255, 99, 255), none, nullptr);
       },
       adjustRGB(200, 99, 50)},
      {"tint inside the kept range", adjustRGB(200, 100, 50),
       [&](TVXBitmap& b) {
         // Both limits equal the pixel's own colour, so this holds only if the range includes its
         // ends.
         VXAdjustTint(&b, 90, true, adjustRGB(200, 100, 50), adjustRGB(200, 100, 50), none, nullptr);
       },
       adjustRGB(200, 100, 50)},
      // 500 K takes the 1000 K row (255, 56, 0), 50000 K the 40000 K row
      // (155, 188, 255), 6500 K (255, 249, 253).
      {"temperature below the table", adjustRGB(200, 200, 200),
       [&](TVXBitmap& b) { VXAdjustTemperature(&b, 0, 0, 1, 1, 500, none, nullptr); }, adjustRGB(200, 43, 0)},
      {"temperature above the table", adjustRGB(200, 200, 200),
       [&](TVXBitmap& b) { VXAdjustTemperature(&b, 0, 0, 1, 1, 50000, none, nullptr); }, adjustRGB(121, 147, 200)},
      {"temperature 6500", adjustRGB(100, 100, 100),
       [&](TVXBitmap& b) { VXAdjustTemperature(&b, 0, 0, 1, 1, 6500, none, nullptr); }, adjustRGB(100, 97, 99)},
      // Ramp 0..100 by 50: step 1, level 50 gets 51, level 100 one step.
      {"intensity ramp by level", adjustRGB(50, 100, 150),
       [&](TVXBitmap& b) { VXIntensity(&b, 0, 100, 50, false, true, true, true, none, nullptr); },
       adjustRGB(101, 101, 150)},
      {"intensity ramp by average", adjustRGB(40, 50, 60),
       [&](TVXBitmap& b) { VXIntensity(&b, 0, 100, 50, true, true, false, true, none, nullptr); },
       adjustRGB(91, 50, 111)},
      {"intensity limits one apart", adjustRGB(100, 101, 100),
       [&](TVXBitmap& b) { VXIntensity(&b, 100, 101, 50, false, true, true, true, none, nullptr); },
       adjustRGB(100, 101, 100)},
      {"HSV value offset", adjustRGB(255, 0, 0),
       [&](TVXBitmap& b) { VXHSVVar(&b, 0, 0, -49, 0, 0, 1, 1, none, nullptr); }, adjustRGB(129, 0, 0)},
      {"HSV hue offset", adjustRGB(255, 0, 0),
       [&](TVXBitmap& b) { VXHSVVar(&b, 120, 0, 0, 0, 0, 1, 1, none, nullptr); }, adjustRGB(0, 255, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(adjustText(adjustOne(c.in, c.core)), adjustText(c.expected));
  }
}

// Lightness and saturation offsets as ImageMagick adds them in its HSL
// space; its hue and 16-bit quantum round differently, so one level apart
// is allowed.
TEST(ColourAdjustTest, HslOffsetsAgreeWithImageMagick) {
  TempFolder folder("vxadjust");
  auto source = adjustNoise(40, 30, 5);
  // A binary PPM stores red, green, blue, the reverse of the bitmap's byte order, so the channels
  // are appended one by one. The 40 30 in the header must match the image size and the loops
  // below.
  std::string ppm = "P6\n40 30\n255\n";
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const TRGB c = adjustGet(*source, x, y);
      ppm += static_cast<char>(c.r);
      ppm += static_cast<char>(c.g);
      ppm += static_cast<char>(c.b);
    }
  const std::string in = folder.write("in.ppm", ppm);
  // In ImageMagick's HSL space the R, G and B channels carry hue, saturation and lightness, so "G"
  // pairs with sat and "B" with lum. An offset of 20 here corresponds to 20% of the full range
  // there.
  struct Case {
    int32_t sat, lum;
    const char* channel;
    const char* amount;
  };
  for (const Case& c : {Case{0, 20, "B", "20%"}, Case{0, -30, "B", "-30%"}, Case{25, 0, "G", "25%"}}) {
    SCOPED_TRACE(std::string(c.channel) + " " + c.amount);
    const std::string out = folder.path("out.png");
    ASSERT_TRUE(runImageMagick({in, "-colorspace", "HSL", "-channel", c.channel, "-evaluate", "add", c.amount,
                                "+channel", "-colorspace", "sRGB", out}));
    // Built afresh for each case, since the previous shift has already changed its image. The seed
    // and size must match source, from which the PPM was written.
    auto image = adjustNoise(40, 30, 5);
    VXHSLVar(image.get(), 0, c.sat, c.lum, 0, 0, 40, 30, {}, nullptr);
    if (c.sat != 0) {
      // ImageMagick saturates gray pixels too (to no visible effect but
      // its rounding); compare the coloured ones only.
      auto expected = decodeWithImageMagick(out);
      for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
          const TRGB was = adjustGet(*source, x, y);
          // VXHSLVar with hue 0 leaves gray pixels unsaturated, so they have no counterpart to
          // compare in this case.
          if (was.r == was.g && was.g == was.b) continue;
          const TRGB now = adjustGet(*image, x, y);
          const uint8_t* e = expected.at(x, y);
          EXPECT_NEAR(now.r, e[0], 1) << x << "," << y;
          EXPECT_NEAR(now.g, e[1], 1) << x << "," << y;
          EXPECT_NEAR(now.b, e[2], 1) << x << "," << y;
        }
    } else {
      // A lightness offset acts on gray pixels too, so the whole image is compared here.
      EXPECT_TRUE(samePixels(*image, decodeWithImageMagick(out), 1));
    }
  }
}

// Over large areas the shift runs in double precision from tables of the
// channel pairs, with ties and bends left to extended precision; every
// result must still be the conversion routines' (small areas call them).
TEST(ColourAdjustTest, HslShiftIsExactlyTheConversionRoutines) {
  struct Shift {
    int32_t hue, sat, lum;
  };
  // The first shift checks the plain round trip. The others combine negative offsets, a hue beyond
  // a full turn (400), hue 0 with a saturation change, which brings in the gray rule, and
  // lightness pushed to its lower end.
  for (const Shift& s : {Shift{0, 0, 0}, Shift{30, 50, 0}, Shift{-200, -35, 17}, Shift{0, 50, -1},
                         Shift{359, 100, -100}, Shift{400, 0, 3}}) {
    SCOPED_TRACE(std::to_string(s.hue) + " " + std::to_string(s.sat) + " " + std::to_string(s.lum));
    // 512 x 160 gives 81920 pixels, meant to be large enough for the table path. Shrinking the
    // image could leave just the direct conversion under test, and the comparison would then prove
    // little.
    auto image = adjustNoise(512, 160, 11);
    auto original = adjustNoise(512, 160, 11);
    VXHSLVar(image.get(), s.hue, s.sat, s.lum, 0, 0, 512, 160, {}, nullptr);
    int32_t differing = 0;
    for (int32_t y = 0; y < 160; ++y)
      for (int32_t x = 0; x < 512; ++x) {
        const TRGB c = adjustGet(*original, x, y);
        double H = 0, S = 0, L = 0;
        VXRGB2HSL(c, H, S, L);
        // Gray is exempt from the saturation offset only while the hue stays put; with any hue
        // offset it is saturated like other colours.
        const bool gray = c.r == c.g && c.g == c.b && s.hue == 0;
        // Hue is measured in turns and the other two as fractions of 1, so 30 degrees adds 0.0833
        // and 50 adds 0.5. The sums are not brought back into range first: a hue of 0.1 shifted by
        // -200 degrees goes in as -0.456.
        const TRGB expected = VXHSL2RGB(H + s.hue / 360.0, S + (gray ? 0 : s.sat / 100.0), L + s.lum / 100.0);
        // No tolerance is allowed. The counter rises on mismatches alone, and the first four per
        // shift are printed, so a broken core does not flood the log.
        if (adjustText(adjustGet(*image, x, y)) != adjustText(expected) && ++differing < 5)
          ADD_FAILURE() << x << "," << y << " " << adjustText(c) << ": " << adjustText(adjustGet(*image, x, y))
                        << " instead of " << adjustText(expected);
      }
  }
}

TEST(ColourAdjustTest, HslSaturationLeavesGrayUnlessTheHueMoves) {
  const TRGB gray = adjustRGB(120, 120, 120);
  const auto shifted = [&](int32_t hue) {
    return adjustOne(gray, [&](TVXBitmap& b) { VXHSLVar(&b, hue, 50, 0, 0, 0, 1, 1, {}, nullptr); });
  };
  EXPECT_EQ(adjustText(shifted(0)), adjustText(gray));
  // Gray has saturation 0, so the offset of 50 with a moved hue gives it a visible colour.
  const TRGB tinted = shifted(30);
  EXPECT_FALSE(tinted.r == tinted.g && tinted.g == tinted.b) << adjustText(tinted);
  const TRGB red = adjustOne(adjustRGB(150, 100, 100),
                             [&](TVXBitmap& b) { VXHSLVar(&b, 0, 50, 0, 0, 0, 1, 1, {}, nullptr); });
  // The spread between red and green starts at 50, so anything above that shows added saturation.
  // By the HSL formulas, saturation rises from 50 / 250 = 0.2 to 0.7, for a spread near 0.7 x 250
  // = 175.
  EXPECT_GT(red.r - red.g, 50);
}

// Four gray levels, one pixel each: Amount 1 spreads them evenly; Amount 0
// weighs all 256 levels alike and keeps them about where they were.
TEST(ColourAdjustTest, ValueEqualisationFollowsTheWeightedHistogram) {
  struct Case {
    float amount;
    uint8_t expected[4];
  };
  // With Amount 1 each of the four pixels adds a quarter of 255: 63.75, 127.5, 191.25 and 255, cut
  // to 63, 127, 191 and 255. Amount -1 is expected to give the same levels as 1.
  for (const Case& c : {Case{1.0f, {63, 127, 191, 255}}, Case{0.0f, {0, 64, 128, 255}},
                        Case{-1.0f, {63, 127, 191, 255}}}) {
    SCOPED_TRACE(c.amount);
    auto b = adjustImage(4, 1);
    const uint8_t levels[4] = {0, 64, 128, 255};
    for (int32_t x = 0; x < 4; ++x) adjustPut(*b, x, 0, adjustRGB(levels[x], levels[x], levels[x]));
    VXContrast2(b.get(), nullptr, c.amount, {});
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(adjustText(adjustGet(*b, x, 0)), adjustText(adjustRGB(c.expected[x], c.expected[x], c.expected[x])));
  }
  // A colour keeps its hue and saturation while its value moves.
  auto b = adjustImage(2, 1);
  adjustPut(*b, 0, 0, adjustRGB(200, 100, 0));
  // The black pixel puts a lower value in the histogram, leaving 200 as the highest one, which
  // moves to 255. Green stays at half of red, 127.5, expected as 128.
  adjustPut(*b, 1, 0, adjustRGB(0, 0, 0));
  VXContrast2(b.get(), nullptr, 1.0f, {});
  EXPECT_EQ(adjustText(adjustGet(*b, 0, 0)), adjustText(adjustRGB(255, 128, 0)));
}

// Gives routines with different parameters one call shape: left, top, right, bottom, then
// progress. Right and bottom are excluded, as the tests below assume.
struct RectangleCore {
  const char* name;
  std::function<void(TVXBitmap&, int32_t, int32_t, int32_t, int32_t, const TVXProgressEvent&)> run;
};

const std::vector<RectangleCore>& rectangleCores() {
  // The fixed amounts are all non-neutral, because the clipping test requires that some pixel
  // changes. A new entry must also cope with vx32RGB, or be skipped by name in the fourth-byte
  // test as temperature is.
  static const std::vector<RectangleCore> cores = {
      {"HSL", [](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 const TVXProgressEvent& p) { VXHSLVar(&b, 40, 10, 10, x1, y1, x2, y2, p, nullptr); }},
      {"HSV", [](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 const TVXProgressEvent& p) { VXHSVVar(&b, 40, 10, 10, x1, y1, x2, y2, p, nullptr); }},
      {"offsets", [](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     const TVXProgressEvent& p) { VXIntensityRGBAll(&b, 9, -9, 9, x1, y1, x2, y2, p, nullptr); }},
      {"contrast", [](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TVXProgressEvent& p) {
         VXContrast(&b, 5, 128, 128, 128, x1, y1, x2, y2, p, nullptr);
       }},
      {"temperature", [](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TVXProgressEvent& p) {
         VXAdjustTemperature(&b, x1, y1, x2, y2, 3000, p, nullptr);
       }},
  };
  return cores;
}

// A rectangle partly outside the image changes just its inside part; one
// wholly outside, an image of another format or an empty one, nothing.
TEST(ColourAdjustTest, RectangleCoresKeepToTheImageAndTheirFormats) {
  for (const RectangleCore& core : rectangleCores()) {
    SCOPED_TRACE(core.name);
    auto image = adjustNoise(10, 8, 3);
    auto original = adjustNoise(10, 8, 3);
    // Held inside the 10 x 8 image, this rectangle covers columns 0 to 2 of rows 6 and 7, six
    // pixels in all.
    core.run(*image, -5, 6, 3, 100, {});
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 10; ++x) {
        const bool inside = x < 3 && y >= 6;
        const bool same = adjustText(adjustGet(*image, x, y)) == adjustText(adjustGet(*original, x, y));
        // Pixels inside are not required to change one by one, since a core may map a particular
        // colour to itself. The comparison after the loops asks for at least one change overall.
        if (!inside) {
          EXPECT_TRUE(same) << x << "," << y;
        }
      }
    EXPECT_FALSE(sameStoredPixels(*image, *original));

    auto untouched = adjustNoise(10, 8, 3);
    // Both rectangles just miss the image: the first starts at column 10, one past the last, and
    // the second ends at the excluded corner (0, 0). An off-by-one in the clipping would alter an
    // edge pixel.
    core.run(*untouched, 10, 0, 20, 8, {});
    core.run(*untouched, -20, -20, 0, 0, {});
    EXPECT_TRUE(sameStoredPixels(*untouched, *original));

    auto gray = adjustImage(4, 4, vx8g);
    gray->Fill(77);
    core.run(*gray, 0, 0, 4, 4, {});
    // Looks at the last pixel of the image, which a core treating the single-byte rows as colour
    // pixels would be likely to overwrite.
    EXPECT_EQ(static_cast<const uint8_t*>(gray->ScanLine(3))[3], 77);

    TVXBitmap empty;
    // There are no pixels to check here; the call merely has to return.
    core.run(empty, 0, 0, 4, 4, {});
  }
}

TEST(ColourAdjustTest, FourthByteOfThirtyTwoBitPixelsStays) {
  for (const RectangleCore& core : rectangleCores()) {
    if (std::string(core.name) == "temperature") continue;  // vx24RGB only
    SCOPED_TRACE(core.name);
    auto image = adjustNoise(6, 3, 8, vx32RGB);
    // Gives each pixel its own mark, so a fourth byte that was moved or copied shows up as well as
    // one overwritten. The largest mark is 5 x 40 + 2 = 202, which still fits a byte.
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 6; ++x) static_cast<uint8_t*>(image->ScanLine(y))[x * 4 + 3] = uint8_t(x * 40 + y);
    core.run(*image, 0, 0, 6, 3, {});
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(static_cast<uint8_t*>(image->ScanLine(y))[x * 4 + 3], x * 40 + y);
  }
}

TEST(ColourAdjustTest, ProgressSchemes) {
  std::vector<int32_t> seen;
  // Appends to seen by reference, so the list has to be cleared before each routine or the earlier
  // reports would remain in it.
  const TVXProgressEvent record = [&](TObject*, int32_t per) { seen.push_back(per); };
  auto image = adjustNoise(5, 4, 1);
  // R: one row reports 200; four rows 28, 57, 85, 114.
  VXIntensityRGBAll(image.get(), 1, 1, 1, 0, 2, 5, 3, record, nullptr);
  EXPECT_EQ(seen, (std::vector<int32_t>{200}));
  seen.clear();
  VXIntensityRGBAll(image.get(), 1, 1, 1, 0, 0, 5, 4, record, nullptr);
  // These are multiples of 200 / 7 cut to whole numbers: 28.57, 57.14, 85.71 and 114.28. Reports
  // in this scheme can pass 100, so a listener must not take 100 as the upper limit.
  EXPECT_EQ(seen, (std::vector<int32_t>{28, 57, 85, 114}));
  // W: the last report is below 100.
  seen.clear();
  VXContrast3(image.get(), 10, 0, true, true, true, record, nullptr);
  // A report precedes each row's share: 100 x 0 / 4 up to 100 x 3 / 4.
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 25, 50, 75}));
  // Temperature: the image row over rows - 1, each value once.
  seen.clear();
  VXAdjustTemperature(image.get(), 0, 1, 5, 4, 5000, record, nullptr);
  // The rectangle has three rows, 1 to 3, so the divisor is 2: 1 / 2, 2 / 2 and 3 / 2 give 50, 100
  // and 150. The numerator is the row in the image, not in the rectangle, which is why the series
  // does not start at 0.
  EXPECT_EQ(seen, (std::vector<int32_t>{50, 100, 150}));
  // The progress record: per1 and the base added.
  seen.clear();
  TProgressRec rec;
  rec.fOnProgress = record;
  rec.per1 = 0.5;
  rec.val = 10;
  VXAdjustSaturation(image.get(), 120, rec);
  // The four rows give 0, 25, 50 and 75, halved by per1 and raised by val: 10, 22.5, 35 and 47.5,
  // with the fractions cut.
  EXPECT_EQ(seen, (std::vector<int32_t>{10, 22, 35, 47}));
}

}  // namespace
}  // namespace varnexa::testing
