// Colour inversion through the bitmap's Negative and over part of an image.

#include <cmath>
#include <cstring>

#include "bitmap/bitmap.h"
#include "foundation/pixel_formats.h"
#include "procfront/negative.h"
#include "procfront_fixture.h"

namespace varnexa::testing {
namespace {

// Compares inverted images with an untouched twin, or with values worked out by hand where a
// format has its own rule. A twin is a second image of the same size and format filled with the
// same pattern seed, so the two set-up calls must stay alike. One test calls VXNegative directly
// to bound the area; the others go through the bitmap's Negative.
class NegativeTest : public ProcTest {};

TEST_F(NegativeTest, BitmapNegativeInvertsEveryIntegerFormat) {
  struct Case {
    TVXPixelFormat format;
    int32_t width;
  };
  // Width 13 leaves the second byte of a 1-bit row only partly used.
  const Case cases[] = {{vx1g, 13}, {vx8g, 5}, {vx16g, 5}, {vx24RGB, 5}, {vx48RGB, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.format));
    auto image = makeImage(c.width, 3, c.format);
    fillPattern(*image, 7);
    auto original = makeImage(c.width, 3, c.format);
    fillPattern(*original, 7);
    image->Negative();
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < c.width; ++x) {
        const auto now = pixelAt(*image, x, y);
        const auto was = pixelAt(*original, x, y);
        ASSERT_EQ(now.size(), was.size());
        // Inverting a 16-bit sample also inverts each of its bytes, so one rule serves both
        // depths: 0x1234 becomes 0xEDCB, and 0x12 + 0xED = 255.
        for (size_t i = 0; i < now.size(); ++i) {
          if (c.format == vx1g)
            ASSERT_EQ(now[i], 1 - was[i]) << x << "," << y;
          else
            ASSERT_EQ(uint8_t(now[i] + was[i]), 255) << x << "," << y << " byte " << i;
        }
      }
  }
}

TEST_F(NegativeTest, OneBitRectangleLeavesTheBitsAroundIt) {
  auto image = makeImage(20, 2, vx1g);
  fillPattern(*image, 1);
  auto original = makeImage(20, 2, vx1g);
  fillPattern(*original, 1);
  VXNegative(image.get(), 3, 1, 14, 2, nullptr, nullptr);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      // Right and bottom are exclusive: columns 3 to 13 of row 1 flip, a run that starts and ends
      // inside a byte.
      const bool inside = y == 1 && x >= 3 && x < 14;
      EXPECT_EQ(pixelAt(*image, x, y)[0], inside ? 1 - pixelAt(*original, x, y)[0] : pixelAt(*original, x, y)[0])
          << x << "," << y;
    }
}

TEST_F(NegativeTest, PaletteFloatAndFourthByte) {
  auto palette = makeImage(2, 2, vx8p);
  // The palette entry itself is inverted: 255 - 10 = 245, 255 - 20 = 235, 255 - 200 = 55.
  palette->SetPalette(3, rgb(10, 20, 200));
  palette->Negative();
  EXPECT_EQ(palette->GetPalette(3), rgb(245, 235, 55));

  auto grey = makeImage(2, 1, vx32f);
  // Float samples invert about 1, not 255: 1 - 0.25 = 0.75.
  static_cast<float*>(grey->ScanLine(0))[1] = 0.25f;
  grey->Negative();
  EXPECT_FLOAT_EQ(static_cast<float*>(grey->ScanLine(0))[1], 0.75f);

  auto rgba = makeImage(1, 1, vx32RGB);
  const uint8_t px[4] = {1, 2, 3, 4};
  std::memcpy(rgba->ScanLine(0), px, 4);
  rgba->Negative();
  const auto* out = static_cast<const uint8_t*>(rgba->ScanLine(0));
  EXPECT_EQ(out[0], 254);
  EXPECT_EQ(out[2], 252);
  EXPECT_EQ(out[3], 4);
}

TEST_F(NegativeTest, CmykAndLabAreInvertedInRgb) {
  auto cmyk = uniformRGB(2, 1, rgb(255, 255, 255));
  ASSERT_TRUE(cmyk->SetPixelFormat(vxCMYK));
  cmyk->Negative();
  ASSERT_TRUE(cmyk->SetPixelFormat(vx24RGB));
  EXPECT_EQ(pixelAt(*cmyk, 1, 0), (std::vector<uint8_t>{0, 0, 0}));

  auto lab = uniformRGB(2, 1, rgb(0, 0, 0));
  ASSERT_TRUE(lab->SetPixelFormat(vxCIELab));
  lab->Negative();
  ASSERT_TRUE(lab->SetPixelFormat(vx24RGB));
  // The way through Lab and back may round, so near white is enough here.
  for (uint8_t v : pixelAt(*lab, 0, 0)) EXPECT_GE(v, 250);
}

}  // namespace
}  // namespace varnexa::testing
