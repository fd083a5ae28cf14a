// The whole-image average: each pixel format's channel values, the row-wise
// integer division, ImageMagick's mean of a noise picture, and 128 for what
// cannot be averaged.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "bitmap/bitmap.h"
#include "processing/image_average.h"
#include "tests/support/files.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

// Checks the whole-image average on small images whose channel means can be worked out by hand.
// Each test fills a zeroed bitmap from the first helper through raw row pointers. Most then
// compare the text "r,g,b" from the second helper; the noise test instead calls the routine
// directly and holds its integers against the means ImageMagick prints for the same pixels. The
// fills depend on each format's memory order, while results are listed red first.
std::unique_ptr<TVXBitmap> averageImage(int32_t Width, int32_t Height, TVXPixelFormat Format) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not compile in a
  // function that returns one.
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  // Fills below set only the samples they care about and count on the rest being 0: the gray case
  // writes 201 to one pixel and expects (0 + 201) / 2 = 100.
  for (int32_t y = 0; y < Height; ++y) std::memset(b->ScanLine(y), 0, static_cast<size_t>(b->RowLen()));
  return b;
}

std::string averageOf(TVXBitmap* B) {
  // No expected text contains -1, so an output the routine left unwritten fails the comparison.
  int32_t r = -1, g = -1, b = -1;
  VXCalcImageAverageRGB(B, r, g, b);
  return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
}

TEST(ImageAverageTest, EveryFormatGivesItsChannelValues) {
  struct Case {
    const char* name;
    TVXPixelFormat format;
    std::function<void(TVXBitmap&)> fill;  // a 2 x 1 image
    const char* expected;
  };
  const Case cases[] = {
      {"one bit", vx1g, [](TVXBitmap& b) { static_cast<uint8_t*>(b.ScanLine(0))[0] = 0x80; }, "127,127,127"},
      {"palette", vx8p,
       [](TVXBitmap& b) {
         // TRGB lists blue first, so red is 30 here and 50 in the next entry: (30 + 50) / 2 = 40
         // leads the expected text.
         b.SetPalette(1, TRGB{10, 20, 30});
         b.SetPalette(2, TRGB{30, 40, 50});
         auto* p = static_cast<uint8_t*>(b.ScanLine(0));
         p[0] = 1;
         p[1] = 2;
       },
       "40,30,20"},
      {"gray", vx8g, [](TVXBitmap& b) { static_cast<uint8_t*>(b.ScanLine(0))[1] = 201; }, "100,100,100"},
      {"16-bit gray keeps its scale", vx16g,
       [](TVXBitmap& b) {
         static_cast<uint16_t*>(b.ScanLine(0))[0] = 60000;
         static_cast<uint16_t*>(b.ScanLine(0))[1] = 1000;
       },
       "30500,30500,30500"},
      {"24-bit", vx24RGB,
       [](TVXBitmap& b) {
         const uint8_t px[6] = {1, 2, 3, 5, 6, 7};
         std::memcpy(b.ScanLine(0), px, 6);
       },
       "5,4,3"},
      {"32-bit skips the fourth byte", vx32RGB,
       [](TVXBitmap& b) {
         const uint8_t px[8] = {1, 2, 3, 255, 5, 6, 7, 255};
         std::memcpy(b.ScanLine(0), px, 8);
       },
       "5,4,3"},
      {"float", vx32f,
       [](TVXBitmap& b) {
         static_cast<float*>(b.ScanLine(0))[0] = 0.5f;
         static_cast<float*>(b.ScanLine(0))[1] = 1.0f;
       },
       "191,191,191"},
      {"48-bit", vx48RGB,
       [](TVXBitmap& b) {
         // Red comes first here, unlike the 24-bit case. Green is 257 * 7 and 257 * 9, levels 7
         // and 9 in 8 bits, mean 8; blue 0 and 256 averages to 0.
         const uint16_t px[6] = {65535, 257 * 7, 0, 65535, 257 * 9, 256};
         std::memcpy(b.ScanLine(0), px, 12);
       },
       "255,8,0"},
      {"CMYK", vxCMYK,
       [](TVXBitmap& b) {
         // A stored 255 counts as full brightness: only the 0 in the second pixel's second
         // component lowers a channel, green, to 255 / 2 = 127.
         const TCMYK px[2] = {{255, 255, 255, 255}, {255, 0, 255, 255}};
         std::memcpy(b.ScanLine(0), px, sizeof px);
       },
       "255,127,255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = averageImage(2, 1, c.format);
    c.fill(*image);
    EXPECT_EQ(averageOf(image.get()), c.expected);
  }
}

// Each row is divided by the width before the rows are added: rows of
// means 1/3 and 1 give 0, not 2/3 rounded.
TEST(ImageAverageTest, RowsAreDividedBeforeTheyAreAdded) {
  auto image = averageImage(3, 2, vx8g);
  // Row 0 sums to 1 and 1 / 3 = 0; row 1 sums to 3 and 3 / 3 = 1; then (0 + 1) / 2 = 0.
  static_cast<uint8_t*>(image->ScanLine(0))[2] = 1;
  std::memset(image->ScanLine(1), 1, 3);
  EXPECT_EQ(averageOf(image.get()), "0,0,0");
}

TEST(ImageAverageTest, NoiseMeanAgreesWithImageMagick) {
  TempFolder folder("vxaverage");
  auto image = averageImage(64, 48, vx24RGB);
  std::mt19937 random(4);
  std::string ppm = "P6\n64 48\n255\n";
  for (int32_t y = 0; y < 48; ++y) {
    auto* p = static_cast<uint8_t*>(image->ScanLine(y));
    for (int32_t x = 0; x < 64; ++x) {
      // The three ranges differ, so the means lie near 99, 127 and 24 and swapped channels would
      // miss the two-level window below.
      const uint8_t r = uint8_t(random() % 200), g = uint8_t(random()), b = uint8_t(random() % 50);
      p[x * 3] = b;
      p[x * 3 + 1] = g;
      p[x * 3 + 2] = r;
      ppm += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
    }
  }
  const std::string file = folder.write("noise.ppm", ppm);
  std::string text;
  // ImageMagick's fx means run from 0 to 1, hence the factor 255.
  ASSERT_TRUE(runProgram({imageMagickConvert(), file, "-format", "%[fx:255*mean.r] %[fx:255*mean.g] %[fx:255*mean.b]",
                          "info:"},
                         &text, ErrorOutput::Shown));
  double mr = 0, mg = 0, mb = 0;
  ASSERT_EQ(std::sscanf(text.c_str(), "%lf %lf %lf", &mr, &mg, &mb), 3) << text;
  int32_t r = 0, g = 0, b = 0;
  VXCalcImageAverageRGB(image.get(), r, g, b);
  // Each row division and the final one take less than a level each off
  // the exact mean.
  EXPECT_LE(r, mr + 1e-9);
  EXPECT_GT(r, mr - 2);
  EXPECT_LE(g, mg + 1e-9);
  EXPECT_GT(g, mg - 2);
  EXPECT_LE(b, mb + 1e-9);
  EXPECT_GT(b, mb - 2);
}

TEST(ImageAverageTest, WhatCannotBeAveragedGives128) {
  TVXBitmap empty;
  EXPECT_EQ(averageOf(&empty), "128,128,128");
  EXPECT_EQ(averageOf(nullptr), "128,128,128");
  auto huge = averageImage(2, 1, vx32f);
  // The other pixel is 0, so a single infinite sample is enough to turn all three channels to 128.
  static_cast<float*>(huge->ScanLine(0))[1] = std::numeric_limits<float>::infinity();
  EXPECT_EQ(averageOf(huge.get()), "128,128,128");
}

// A tall image of white pixels: 32-bit sums of its rows would wrap.
TEST(ImageAverageTest, SixteenBitSumsDoNotWrap) {
  // One row already sums to 70000 * 65535 = 4587450000, above the 32-bit limit of 4294967295; a
  // width of 65537 or less would not pass it.
  auto image = averageImage(70000, 2, vx16g);
  for (int32_t y = 0; y < 2; ++y) {
    auto* p = static_cast<uint16_t*>(image->ScanLine(y));
    for (int32_t x = 0; x < 70000; ++x) p[x] = 65535;
  }
  EXPECT_EQ(averageOf(image.get()), "65535,65535,65535");
}

}  // namespace
}  // namespace varnexa::testing
