// The percentage and mask blends and the colour fill against values worked
// out by hand: halves rounding to even, shares outside 0..100 held by the
// byte clamp, rectangles cut on every side, the sizes and formats the
// blends refuse, and the fill of every format family.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/vxsettings.h"
#include "processing/image_merge.h"
#include "tests/support/files.h"
#include "tests/support/restorer.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

std::unique_ptr<TVXBitmap> mergeImage(int32_t Width, int32_t Height, TVXPixelFormat Format = vx24RGB) {
  auto b = std::make_unique<TVXBitmap>();
  (void)b->SetLocation(vxMemory);
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  return b;
}

std::unique_ptr<TVXBitmap> mergeUniform(int32_t Width, int32_t Height, uint8_t r, uint8_t g, uint8_t b) {
  auto image = mergeImage(Width, Height);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) image->SetPixels_vx24RGB(x, y, TRGB{b, g, r});
  return image;
}

// Every pixel different, by position.
std::unique_ptr<TVXBitmap> mergePattern(int32_t Width, int32_t Height) {
  auto image = mergeImage(Width, Height);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      image->SetPixels_vx24RGB(x, y, TRGB{uint8_t(31 * x + 7 * y), uint8_t(200 - 11 * y), uint8_t(5 * x * y + 1)});
  return image;
}

std::vector<uint8_t> mergeRGB(TVXBitmap& b, int32_t x, int32_t y) {
  const TRGB c = b.GetPixels_vx24RGB(x, y);
  return {c.r, c.g, c.b};
}

TEST(ImageMergeTest, PercentageBlendRoundsHalvesToEvenAndClampsShares) {
  struct Case {
    int32_t pcf;
    uint8_t dst, src, want;
  };
  const int32_t kMin = std::numeric_limits<int32_t>::min();
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  const Case cases[] = {
      {100, 77, 201, 77},  {0, 77, 201, 201},  {50, 0, 255, 128},  // 127.5 to the even 128
      {50, 10, 21, 16},    {50, 10, 23, 16},                        // 15.5 up, 16.5 down
      {25, 100, 200, 175}, {150, 200, 100, 250}, {200, 200, 100, 255},
      {-100, 200, 0, 0},   {kMin, 1, 0, 0},    {kMin, 0, 1, 255},   {kMax, 1, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pcf);
    auto image = mergeUniform(2, 1, c.dst, c.dst, c.dst);
    auto source = mergeUniform(2, 1, c.src, 0, c.src);
    VXMergeStretched(image.get(), source.get(), c.pcf, 0, 0, 2, 1, {}, nullptr);
    EXPECT_EQ(mergeRGB(*image, 1, 0), (std::vector<uint8_t>{c.want, image->GetPixels_vx24RGB(1, 0).g, c.want}));
  }
}

// The image as a binary portable pixmap.
std::string mergePixmap(TVXBitmap& b) {
  std::string ppm = "P6\n" + std::to_string(b.Width()) + " " + std::to_string(b.Height()) + "\n255\n";
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x)
      for (uint8_t c : mergeRGB(b, x, y)) ppm += static_cast<char>(c);
  return ppm;
}

// ImageMagick's blend composite takes the source's share: pcf of the image
// kept is 100 - pcf of the source. It works at 16 bits and rounds its own
// way, so a channel may land one off.
TEST(ImageMergeTest, PercentageBlendMatchesImageMagick) {
  TempFolder folder("vxmerge");
  auto source = mergeImage(16, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 16; ++x)
      source->SetPixels_vx24RGB(x, y, TRGB{uint8_t(255 - 13 * x), uint8_t(17 * y + 3 * x), uint8_t(29 * x + 31 * y)});
  const std::string sourceFile = folder.write("source.ppm", mergePixmap(*source));
  for (int32_t pcf : {30, 73}) {
    SCOPED_TRACE(pcf);
    auto image = mergePattern(16, 8);
    const std::string imageFile = folder.write("image.ppm", mergePixmap(*image));
    const std::string out = folder.path("out.ppm");
    ASSERT_TRUE(runImageMagick({imageFile, sourceFile, "-compose", "blend", "-define",
                                "compose:args=" + std::to_string(100 - pcf), "-composite", "-depth", "8", out}));
    const std::string ppm = readText(out);
    ASSERT_GE(ppm.size(), size_t{16 * 8 * 3});
    const std::string expected = ppm.substr(ppm.size() - 16 * 8 * 3);
    VXMergeStretched(image.get(), source.get(), pcf, 0, 0, 16, 8, {}, nullptr);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        const std::vector<uint8_t> ours = mergeRGB(*image, x, y);
        for (size_t c = 0; c < 3; ++c)
          EXPECT_NEAR(ours[c], static_cast<uint8_t>(expected[size_t(y * 16 + x) * 3 + c]), 1) << x << "," << y;
      }
  }
}

TEST(ImageMergeTest, PercentageBlendKeepsToTheCutRectangleAndItsSize) {
  // The rectangle -2..3 x 1..9 of a 5 x 4 image is columns 0..2, rows 1..3:
  // a 3 x 3 source meets it pixel for pixel.
  auto image = mergePattern(5, 4);
  auto before = mergePattern(5, 4);
  auto source = mergeUniform(3, 3, 255, 255, 255);
  source->SetPixels_vx24RGB(2, 2, TRGB{0, 0, 0});
  std::vector<int32_t> progress;
  VXMergeStretched(image.get(), source.get(), 0, -2, 1, 3, 9, [&](TObject*, int32_t p) { progress.push_back(p); },
                   nullptr);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      const bool inside = x <= 2 && y >= 1;
      const std::vector<uint8_t> want = !inside                ? mergeRGB(*before, x, y)
                                        : (x == 2 && y == 3) ? std::vector<uint8_t>{0, 0, 0}
                                                             : std::vector<uint8_t>{255, 255, 255};
      EXPECT_EQ(mergeRGB(*image, x, y), want) << x << "," << y;
    }
  // Progress R over three rows: Trunc(k x 100 / 2.5).
  EXPECT_EQ(progress, (std::vector<int32_t>{40, 80, 120}));

  // A source of another size than the cut rectangle, of another format, or
  // a rectangle wholly outside: nothing changes.
  auto wrongSize = mergeUniform(3, 2, 255, 255, 255);
  auto wrongFormat = mergeImage(3, 3, vx8g);
  auto untouched = mergePattern(5, 4);
  VXMergeStretched(untouched.get(), wrongSize.get(), 0, 0, 1, 3, 4, {}, nullptr);
  VXMergeStretched(untouched.get(), wrongFormat.get(), 0, 0, 1, 3, 4, {}, nullptr);
  VXMergeStretched(untouched.get(), source.get(), 0, 5, 0, 8, 3, {}, nullptr);
  VXMergeStretched(untouched.get(), nullptr, 0, 0, 1, 3, 4, {}, nullptr);
  VXMergeStretched(nullptr, source.get(), 0, 0, 1, 3, 4, {}, nullptr);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(mergeRGB(*untouched, x, y), mergeRGB(*before, x, y));
}

TEST(ImageMergeTest, MaskBlendWeighsSourceByTheMask) {
  auto image = mergeUniform(4, 2, 100, 100, 100);
  auto source = mergeUniform(4, 2, 200, 200, 200);
  auto mask = mergeImage(4, 2, vx8g);
  const uint8_t weights[4] = {255, 0, 128, 64};
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x) static_cast<uint8_t*>(mask->ScanLine(y))[x] = weights[x];
  // Only row 1 and columns 0..2 (the rectangle cut on the right).
  VXMergeWithMask(image.get(), source.get(), mask.get(), -1, 1, 3, 7);
  // 128: Trunc((100 x 127 + 200 x 128) / 255) = Trunc(150.2) = 150.
  const uint8_t want[4] = {200, 100, 150, 100};
  for (int32_t x = 0; x < 4; ++x) {
    EXPECT_EQ(image->GetPixels_vx24RGB(x, 0).g, 100) << x;
    EXPECT_EQ(mergeRGB(*image, x, 1), (std::vector<uint8_t>{want[x], want[x], want[x]})) << x;
  }
  // 64 of 255 toward 200 from 100: Trunc(125.09) = 125, when asked for.
  VXMergeWithMask(image.get(), source.get(), mask.get(), 3, 1, 4, 2);
  EXPECT_EQ(image->GetPixels_vx24RGB(3, 1).r, 125);

  // Refused: a mask of another format or size, a source of another size or
  // format.
  auto before = mergePattern(4, 2);
  auto kept = mergePattern(4, 2);
  auto rgbMask = mergeUniform(4, 2, 255, 255, 255);
  auto smallMask = mergeImage(3, 2, vx8g);
  auto bigSource = mergeUniform(5, 2, 0, 0, 0);
  auto graySource = mergeImage(4, 2, vx8g);
  VXMergeWithMask(kept.get(), source.get(), rgbMask.get(), 0, 0, 4, 2);
  VXMergeWithMask(kept.get(), source.get(), smallMask.get(), 0, 0, 4, 2);
  VXMergeWithMask(kept.get(), bigSource.get(), mask.get(), 0, 0, 4, 2);
  VXMergeWithMask(kept.get(), graySource.get(), mask.get(), 0, 0, 4, 2);
  VXMergeWithMask(kept.get(), nullptr, mask.get(), 0, 0, 4, 2);
  VXMergeWithMask(kept.get(), source.get(), nullptr, 0, 0, 4, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(mergeRGB(*kept, x, y), mergeRGB(*before, x, y));
}

// Every level blended with itself under every mask value stays as it was
// (in floating point 1270 of these pairs came out one level darker).
TEST(ImageMergeTest, MaskBlendOfAnImageWithItselfKeepsIt) {
  auto image = mergeImage(256, 256);
  auto mask = mergeImage(256, 256, vx8g);
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      image->SetPixels_vx24RGB(x, y, TRGB{uint8_t(x), uint8_t(255 - x), uint8_t(x ^ y)});
      static_cast<uint8_t*>(mask->ScanLine(y))[x] = uint8_t(y);
    }
  auto same = mergeImage(256, 256);
  same->Assign(image.get());
  VXMergeWithMask(image.get(), same.get(), mask.get(), 0, 0, 256, 256);
  int32_t changed = 0;
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x)
      if (mergeRGB(*image, x, y) != mergeRGB(*same, x, y)) ++changed;
  EXPECT_EQ(changed, 0);
}

class ImageFillTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto* s = VXGetGlobalSettings();
    fKept.keep(s->RedToGrayCoef);
    fKept.keep(s->GreenToGrayCoef);
    fKept.keep(s->BlueToGrayCoef);
  }
  void TearDown() override { fKept.restore(); }

private:
  Restorer fKept;
};

TEST_F(ImageFillTest, OneBitFollowsTheRedComponent) {
  // 11 x 2 so the rectangle 2..9 crosses a byte boundary.
  auto image = mergeImage(11, 2, vx1g);
  image->Fill(0.0);
  VXFillColor(image.get(), TRGB{0, 0, 255}, 2, 0, 10, 1, {}, nullptr);
  for (int32_t x = 0; x < 11; ++x) {
    EXPECT_EQ(image->GetPixels_vx1g(x, 0), x >= 2 && x <= 9) << x;
    EXPECT_FALSE(image->GetPixels_vx1g(x, 1)) << x;
  }
  image->Fill(1.0);
  VXFillColor(image.get(), TRGB{0, 255, 0}, -5, -5, 100, 100, {}, nullptr);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 11; ++x) EXPECT_FALSE(image->GetPixels_vx1g(x, y)) << x << "," << y;
}

TEST_F(ImageFillTest, GrayTakesTheWeightedLevelHeldToAByte) {
  auto* s = VXGetGlobalSettings();
  auto image = mergeImage(3, 3, vx8g);
  image->Fill(7.0);
  // (100 x 21 + 200 x 71 + 50 x 8) div 100 = 167.
  VXFillColor(image.get(), TRGB{50, 200, 100}, 1, 1, 3, 3, {}, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(image->ScanLine(0))[1], 7);
  EXPECT_EQ(static_cast<uint8_t*>(image->ScanLine(1))[0], 7);
  EXPECT_EQ(static_cast<uint8_t*>(image->ScanLine(2))[2], 167);
  // Weights summing above 100 take white past 255: held there.
  s->RedToGrayCoef = 60;
  s->GreenToGrayCoef = 60;
  s->BlueToGrayCoef = 60;
  VXFillColor(image.get(), TRGB{255, 255, 255}, 0, 0, 1, 1, {}, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(image->ScanLine(0))[0], 255);
}

TEST_F(ImageFillTest, ColourFormatsAndProgress) {
  auto image = mergePattern(4, 3);
  auto before = mergePattern(4, 3);
  std::vector<int32_t> progress;
  VXFillColor(image.get(), TRGB{3, 2, 1}, 1, 2, 3, 3, [&](TObject*, int32_t p) { progress.push_back(p); }, nullptr);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(mergeRGB(*image, x, y),
                ((y == 2 && x >= 1 && x <= 2) ? std::vector<uint8_t>{1, 2, 3} : mergeRGB(*before, x, y)));
  EXPECT_EQ(progress, (std::vector<int32_t>{200}));

  // vx32RGB goes through the bitmap's rectangle fill: the fourth byte stays
  // and no progress is reported.
  auto wide = mergeImage(2, 1, vx32RGB);
  auto* row = static_cast<uint8_t*>(wide->ScanLine(0));
  for (int32_t i = 0; i < 8; ++i) row[i] = static_cast<uint8_t>(90 + i);
  progress.clear();
  VXFillColor(wide.get(), TRGB{30, 20, 10}, 1, 0, 2, 1, [&](TObject*, int32_t p) { progress.push_back(p); }, nullptr);
  row = static_cast<uint8_t*>(wide->ScanLine(0));
  EXPECT_EQ(std::vector<uint8_t>(row, row + 8), (std::vector<uint8_t>{90, 91, 92, 93, 30, 20, 10, 97}));
  EXPECT_TRUE(progress.empty());
}

}  // namespace
}  // namespace varnexa::testing
