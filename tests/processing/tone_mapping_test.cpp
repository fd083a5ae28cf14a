// Tone mappings: gamma and gray against their formulas written as
// ImageMagick expressions, and sepia, colorize, the gray ramp
// and the word inversion on values worked out by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/vxsettings.h"
#include "processing/tone_mapping.h"
#include "tests/support/files.h"
#include "tests/support/pixels.h"
#include "tests/support/reference_image.h"
#include "tests/support/restorer.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

// Runs the tone mappings on small in-memory images and compares the stored channels with
// ImageMagick's output or with literals. toneLevels builds the common input through toneImage and
// tonePut; toneWritePpm hands the same pixels to ImageMagick, whose decoded result is compared
// with the image mapped in place. Because the mappings overwrite their input, a test that needs
// the old values builds a second, identical image. The ImageMagick tests write their files to a
// TempFolder, and the test that changes the global gray weights registers them with a Restorer
// first.
std::unique_ptr<TVXBitmap> toneImage(int32_t Width, int32_t Height, TVXPixelFormat Format = vx24RGB) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  return b;
}

// Works for formats with one byte per channel in blue, green, red order, at 3 or 4 bytes a pixel.
// The palette, gray and 16-bit tests read their scan lines directly, because three bytes from here
// would not be one of their pixels.
TRGB toneGet(TVXBitmap& B, int32_t x, int32_t y) {
  const auto* p = static_cast<const uint8_t*>(B.ScanLine(y)) + int64_t{x} * (B.BitCount() / 8);
  return TRGB{p[0], p[1], p[2]};
}

// Takes red first but stores blue first. The fourth byte of a 32-bit pixel is left as it was, so a
// test that checks it has to set it.
void tonePut(TVXBitmap& B, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
  auto* p = static_cast<uint8_t*>(B.ScanLine(y)) + int64_t{x} * (B.BitCount() / 8);
  p[0] = b;
  p[1] = g;
  p[2] = r;
}

// Comparing text makes a failed check print the three levels as numbers.
std::string toneText(const TRGB& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// 16 x 16 pixels: red runs through every level, green backwards, blue by
// a stride.
std::unique_ptr<TVXBitmap> toneLevels(TVXPixelFormat Format = vx24RGB) {
  auto b = toneImage(16, 16, Format);
  // The cast wraps blue modulo 256, and since 37 is odd blue also takes each level once. Pixel 64,
  // at (0, 4), gets red 64, green 191 and blue 2368 mod 256 = 64.
  for (int32_t i = 0; i < 256; ++i)
    tonePut(*b, i % 16, i / 16, uint8_t(i), uint8_t(255 - i), uint8_t(i * 37));
  return b;
}

std::string toneWritePpm(const TempFolder& Folder, TVXBitmap& B) {
  // Binary PPM: a text header with the size and the highest level, then three raw bytes per pixel
  // without row padding. The format wants red first, so the stored order is turned round here.
  std::string ppm = "P6\n" + std::to_string(B.Width()) + " " + std::to_string(B.Height()) + "\n255\n";
  for (int32_t y = 0; y < B.Height(); ++y)
    for (int32_t x = 0; x < B.Width(); ++x) {
      const TRGB c = toneGet(B, x, y);
      ppm += {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
    }
  return Folder.write("levels.ppm", ppm);
}

TEST(ToneMappingTest, GammaAgreesWithImageMagick) {
  TempFolder folder("vxtone");
  auto levels = toneLevels();
  const std::string in = toneWritePpm(folder, *levels);
  // Above 1 brightens, below 1 darkens, and 1.0 must return the levels unchanged.
  for (double gamma : {2.0, 0.45, 1.0}) {
    SCOPED_TRACE(gamma);
    const std::string out = folder.path("gamma.png");
    // ImageMagick's own -gamma cuts its 16-bit result toward zero, one level
    // below the rounded value; its expression rounds as the table does.
    ASSERT_TRUE(runImageMagick(
        {in, "-fx", "floor(pow(u, 1/" + std::to_string(gamma) + ")*255 + 0.5)/255", "-depth", "8", out}));
    // Built anew for each gamma, otherwise the second correction would start from the result of
    // the first.
    auto image = toneLevels();
    VXGammaCorrect8(image.get(), {vxcRed, vxcGreen, vxcBlue}, nullptr, gamma, {});
    EXPECT_TRUE(samePixels(*image, decodeWithImageMagick(out)));
  }
}

TEST(ToneMappingTest, GammaMapsOnlyTheChosenChannels) {
  auto image = toneLevels(vx32RGB);
  // Marks the fourth byte of the first pixel in each row, so that a correction touching it would
  // show.
  for (int32_t y = 0; y < 16; ++y) static_cast<uint8_t*>(image->ScanLine(y))[3] = 9;
  VXGammaCorrect8(image.get(), {vxcRed}, nullptr, 2.0, {});
  // 64: Round(Sqrt(64 / 255) x 255) = 127.75 -> 128.
  EXPECT_EQ(toneText(toneGet(*image, 0, 4)), "128,191," + std::to_string(uint8_t(64 * 37)));
  EXPECT_EQ(static_cast<uint8_t*>(image->ScanLine(4))[3], 9);

  auto deep = toneImage(2, 1, vx48RGB);
  auto* w = static_cast<uint16_t*>(deep->ScanLine(0));
  // Here the red word comes first, unlike the 8-bit formats: with green and blue chosen, words 0
  // and 3 must stay. The last blue word gives Sqrt(1000 / 65535) x 65535 = 8095.4, hence 8095.
  const uint16_t words[6] = {16384, 16384, 16384, 0, 65535, 1000};
  std::copy(words, words + 6, w);
  VXGammaCorrect16(deep.get(), {vxcGreen, vxcBlue}, nullptr, 2.0, {});
  // Sqrt(16384 / 65535) x 65535 = 32767.75.
  EXPECT_EQ((std::vector<uint16_t>(w, w + 6)), (std::vector<uint16_t>{16384, 32768, 32768, 0, 65535, 8095}));

  // Gamma 0 changes nothing; the 8-bit core leaves 48-bit images alone.
  auto same = toneLevels();
  auto original = toneLevels();
  VXGammaCorrect8(same.get(), {vxcRed, vxcGreen, vxcBlue}, nullptr, 0.0, {});
  EXPECT_TRUE(sameStoredPixels(*same, *original));
  // Red is the chosen channel and w[0] is a red word, so a core that did touch this format would
  // change the value checked next.
  VXGammaCorrect8(deep.get(), {vxcRed}, nullptr, 2.0, {});
  EXPECT_EQ(w[0], 16384);
}

// (R x 21 + G x 71 + B x 8) div 100, the same rule as an ImageMagick
// expression.
TEST(ToneMappingTest, GrayAgreesWithTheWeightedSum) {
  TempFolder folder("vxtone");
  auto levels = toneLevels();
  const std::string in = toneWritePpm(folder, *levels);
  const std::string out = folder.path("gray.png");
  // The small addend keeps a whole quotient that floating point leaves just below its value from
  // losing a level. It can't raise other results, whose fractions end at 0.99. Pure green gives 71
  // x 255 / 100 = 181.05, so 181.
  ASSERT_TRUE(runImageMagick(
      {in, "-fx", "floor((21*r*255 + 71*g*255 + 8*b*255)/100 + 0.0001)/255", "-depth", "8", out}));
  auto image = toneLevels();
  VXConvertToGray(image.get(), 0, 0, 16, 16, {}, nullptr);
  EXPECT_TRUE(samePixels(*image, decodeWithImageMagick(out)));
}

TEST(ToneMappingTest, GrayWeightsBeyondOneHundredHoldAtWhite) {
  Restorer kept;
  auto* settings = VXGetGlobalSettings();
  // The settings are global, so the old weights must be registered before they are overwritten, or
  // later tests would compute with 100.
  kept.keep(settings->RedToGrayCoef);
  kept.keep(settings->GreenToGrayCoef);
  settings->RedToGrayCoef = 100;
  settings->GreenToGrayCoef = 100;
  auto image = toneImage(2, 1);
  // Blue is 0 in both pixels, so its unchanged weight has no effect. The first sums to 200 + 100 =
  // 300 and is held at 255; the second gives 100 + 50 = 150.
  tonePut(*image, 0, 0, 200, 100, 0);
  tonePut(*image, 1, 0, 100, 50, 0);
  VXConvertToGray(image.get(), 0, 0, 2, 1, {}, nullptr);
  EXPECT_EQ(toneText(toneGet(*image, 0, 0)), "255,255,255");
  EXPECT_EQ(toneText(toneGet(*image, 1, 0)), "150,150,150");
}

TEST(ToneMappingTest, SepiaColorizeAndGrayRamp) {
  struct Case {
    const char* name;
    std::function<void(TVXBitmap&)> core;
    uint8_t r, g, b;
    const char* expected;
  };
  std::vector<TRGB> ramp(256);
  // TRGB is initialised blue first, so blue is 7 throughout, red equals the level and green runs
  // against it. Level 115 therefore reads 115,140,7.
  for (int32_t i = 0; i < 256; ++i) ramp[i] = TRGB{7, uint8_t(255 - i), uint8_t(i)};
  // Holds levels 0 to 99, so the pixel's gray level 115 has no entry and the pixel must keep its
  // colour.
  const std::vector<TRGB> shortRamp(ramp.begin(), ramp.begin() + 100);
  // Sepia starts from the average (200 + 100 + 30) / 3 = 110, adds twice the depth to red and the
  // depth to green, and holds both at 255. Depth 300 counts as 300 - 256 = 44: red 110 + 88 = 198,
  // green 110 + 44 = 154, blue 110.
  const Case cases[] = {
      {"sepia 0 is the plain average", [](TVXBitmap& b) { VXConvertToSepia(&b, 0, 0, 1, 1, 0, {}, nullptr); }, 200,
       100, 30, "110,110,110"},
      {"sepia 200", [](TVXBitmap& b) { VXConvertToSepia(&b, 0, 0, 1, 1, 200, {}, nullptr); }, 200, 100, 30,
       "255,255,110"},
      {"sepia takes the depth's low byte", [](TVXBitmap& b) { VXConvertToSepia(&b, 0, 0, 1, 1, 300, {}, nullptr); },
       200, 100, 30, "198,154,110"},
      // Gray (255 x 100) shr 8 = 99, value 99: pure red.
      {"colorize white", [](TVXBitmap& b) { VXColorize(&b, 0, 99, 1.0, {}, nullptr); }, 255, 255, 255, "255,0,0"},
      // Gray (100 x 100) shr 8 = 39, x 0.5 = 19: Round(19 / 99 x 255) = 49.
      {"colorize gray at half", [](TVXBitmap& b) { VXColorize(&b, 120, 0, 0.5, {}, nullptr); }, 100, 100, 100,
       "49,49,49"},
      // Gray (200 x 21 + 100 x 71 + 30 x 8) div 100 = 115.
      {"gray ramp", [&](TVXBitmap& b) { VXMapGrayToColor(&b, ramp, 0, 0, 1, 1, {}, nullptr); }, 200, 100, 30,
       "115,140,7"},
      {"level beyond a short ramp", [&](TVXBitmap& b) { VXMapGrayToColor(&b, shortRamp, 0, 0, 1, 1, {}, nullptr); },
       200, 100, 30, "200,100,30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = toneImage(1, 1);
    tonePut(*image, 0, 0, c.r, c.g, c.b);
    c.core(*image);
    EXPECT_EQ(toneText(toneGet(*image, 0, 0)), c.expected);
  }
}

TEST(ToneMappingTest, ColorizeChangesAPaletteNotItsIndexes) {
  auto image = toneImage(3, 1, vx8p);
  // The one pixel that is checked uses this entry. White turns pure blue in the palette while the
  // stored index stays 5, so the pixel changes colour without being written.
  image->SetPalette(5, TRGB{255, 255, 255});
  static_cast<uint8_t*>(image->ScanLine(0))[1] = 5;
  VXColorize(image.get(), 240, 99, 1.0, {}, nullptr);
  EXPECT_EQ(toneText(image->GetPalette(5)), "0,0,255");
  EXPECT_EQ(static_cast<uint8_t*>(image->ScanLine(0))[1], 5);
}

TEST(ToneMappingTest, WordInversionCoversEveryWordOfTheRow) {
  auto image = toneImage(3, 2, vx16g);
  for (int32_t y = 0; y < 2; ++y) {
    auto* w = static_cast<uint16_t*>(image->ScanLine(y));
    // Adding y makes the rows differ, so a row inverted twice or skipped shows up. The last word
    // of row 1 is 0x369D and must become 0xC962.
    for (int32_t x = 0; x < 3; ++x) w[x] = static_cast<uint16_t>(0x1234 * (x + 1) + y);
  }
  VXInvertWords16(image.get());
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x)
      EXPECT_EQ(static_cast<uint16_t*>(image->ScanLine(y))[x], static_cast<uint16_t>(~(0x1234 * (x + 1) + y)));
  // An image without pixels and a null pointer only have to return; nothing is checked afterwards.
  TVXBitmap empty;
  VXInvertWords16(&empty);
  VXInvertWords16(nullptr);
}

// Rectangles partly outside change their inside part; other formats and
// empty images nothing.
TEST(ToneMappingTest, RectangleCoresKeepToTheImage) {
  const std::vector<TRGB> ramp(256, TRGB{1, 2, 3});
  // One signature lets the same checks run over the three cores. The ramp is captured by reference
  // and so has to outlive this array.
  const std::function<void(TVXBitmap&, int32_t, int32_t, int32_t, int32_t)> cores[] = {
      [](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) { VXConvertToGray(&b, x1, y1, x2, y2, {}, nullptr); },
      [](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        VXConvertToSepia(&b, x1, y1, x2, y2, 20, {}, nullptr);
      },
      [&](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        VXMapGrayToColor(&b, ramp, x1, y1, x2, y2, {}, nullptr);
      },
  };
  for (const auto& core : cores) {
    auto image = toneLevels();
    auto original = toneLevels();
    // Right and bottom are exclusive: clipped to the image, the rectangle covers columns 14 and 15
    // of row 0, and the loop below skips just those two pixels.
    core(*image, 14, -3, 40, 1);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x)
        if (!(x >= 14 && y == 0)) {
          EXPECT_EQ(toneText(toneGet(*image, x, y)), toneText(toneGet(*original, x, y)));
        }
    // Guards against a core that passes by doing nothing. The pixel starts as 15,240,43 and
    // becomes gray 176, sepia 139,119,99 or the ramp's 3,2,1, so each core must change it.
    EXPECT_NE(toneText(toneGet(*image, 15, 0)), toneText(toneGet(*original, 15, 0)));
    // Begins one column past the right edge, so no pixel is left after clipping.
    core(*image, 16, 0, 30, 16);
    auto gray = toneImage(2, 2, vx8g);
    gray->Fill(3);
    core(*gray, 0, 0, 2, 2);
    EXPECT_EQ(static_cast<uint8_t*>(gray->ScanLine(1))[1], 3);
    TVXBitmap empty;
    core(empty, 0, 0, 2, 2);
  }
}

}  // namespace
}  // namespace varnexa::testing
