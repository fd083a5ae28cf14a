// Chroma keying: the chroma against ImageMagick's YCbCr, the backdrop guess
// on planted grids, the removal's matching rules, the mask form and the
// rectangle form, against values worked out by hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "processing/chroma_key.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

TRGB chromaRgb(uint8_t r, uint8_t g, uint8_t b) { return TRGB{b, g, r}; }

// A vx24RGB image whose pixel (x, y) is Colour(x, y).
std::unique_ptr<TVXBitmap> chromaImage(int32_t Width, int32_t Height,
                                       const std::function<TRGB(int32_t, int32_t)>& Colour) {
  auto b = std::make_unique<TVXBitmap>(Width, Height, vx24RGB);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) static_cast<TRGB*>(b->ScanLine(y))[x] = Colour(x, y);
  return b;
}

TRGB chromaPixelAt(TVXBitmap& b, int32_t x, int32_t y) { return static_cast<const TRGB*>(b.ScanLine(y))[x]; }
uint8_t chromaAlphaAt(TVXBitmap& b, int32_t x, int32_t y) {
  return static_cast<const uint8_t*>(b.AlphaChannel()->ScanLine(y))[x];
}

// Strongly varied hues, so that a sampled region holding any of these has a
// wide hue range.
TRGB chromaNoisyColour(int32_t x, int32_t y) {
  static const TRGB palette[] = {chromaRgb(255, 0, 0), chromaRgb(0, 0, 255), chromaRgb(255, 255, 0),
                                 chromaRgb(255, 0, 255)};
  return palette[(x * 7 + y * 3) % 4];
}

TEST(ChromaKeyChroma, MatchesImageMagickYCbCr) {
  const std::vector<TRGB> colours{chromaRgb(0, 0, 0),   chromaRgb(255, 255, 255), chromaRgb(0, 0, 255),
                                  chromaRgb(0, 255, 0), chromaRgb(255, 0, 0),     chromaRgb(12, 200, 34),
                                  chromaRgb(90, 60, 220)};
  std::vector<std::string> args;
  for (const TRGB& c : colours)
    args.push_back("xc:rgb(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")");
  for (const char* a : {"+append", "-colorspace", "YCbCr", "-depth", "16", "txt:-"}) args.emplace_back(a);
  args.insert(args.begin(), imageMagickConvert());
  std::string out;
  ASSERT_TRUE(runProgram(args, &out, ErrorOutput::Shown));
  std::istringstream lines(out);
  std::string line;
  size_t i = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    ASSERT_LT(i, colours.size());
    int y = 0, cb = 0, cr = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + line.find('(') + 1, "%d,%d,%d", &y, &cb, &cr), 3) << line;
    double u = 0, v = 0;
    VXColorToChroma(colours[i], u, v);
    EXPECT_NEAR(u, cb / 65535.0, 1e-4) << line;
    EXPECT_NEAR(v, cr / 65535.0, 1e-4) << line;
    ++i;
  }
  EXPECT_EQ(i, colours.size());
}

TEST(ChromaKeyTolerance, LargestDistanceInRectAndMask) {
  // Green against blue: dU = 0.83126, dV = 0.33738 by the formulas, so
  // 3 x sqrt((dU^2 + dV^2) / 2) = 1.90307.
  const double greenToBlue = 1.90307;
  auto b = chromaImage(6, 4, [](int32_t x, int32_t y) {
    return x == 4 && y == 2 ? chromaRgb(0, 0, 255) : chromaRgb(0, 255, 0);
  });
  const TRGB green = chromaRgb(0, 255, 0);
  EXPECT_NEAR(VXCalcChromaTolerance(b.get(), nullptr, 0, 0, 6, 4, green), greenToBlue, 1e-4);
  // Right and bottom are excluded; the rectangle is held inside the image.
  EXPECT_DOUBLE_EQ(VXCalcChromaTolerance(b.get(), nullptr, 0, 0, 4, 4, green), 0);
  EXPECT_NEAR(VXCalcChromaTolerance(b.get(), nullptr, -5, -5, 100, 100, green), greenToBlue, 1e-4);
  // A mask whose box starts at (4, 2): the rectangle's (0, 0) is tested at
  // the mask's (4, 2).
  TVXMask mask;
  mask.AllocateBits(6, 4, 8);
  mask.SetPixel(5, 3, 255);
  mask.SetPixel(4, 2, 255);
  mask.SyncRect();
  EXPECT_NEAR(VXCalcChromaTolerance(b.get(), &mask, 0, 0, 2, 2, green), 0, 1e-12);
  EXPECT_NEAR(VXCalcChromaTolerance(b.get(), &mask, 0, 0, 2, 2, chromaRgb(0, 0, 255)), greenToBlue, 1e-4);
  // Other formats are read through their RGB accessor.
  TVXBitmap rgba(6, 4, vx32RGB);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) rgba.SetPixels(x, y, chromaPixelAt(*b, x, y));
  EXPECT_NEAR(VXCalcChromaTolerance(&rgba, nullptr, 0, 0, 6, 4, green), greenToBlue, 1e-4);
  TVXBitmap bits(13, 3, vx1g);
  EXPECT_NEAR(VXCalcChromaTolerance(&bits, nullptr, 0, 0, 13, 3, chromaRgb(0, 0, 0)), 0, 1e-9);
}

TEST(ChromaKeyGuess, RegionsOfTheThreeByThreeGrid) {
  // 30 x 30: cells of 10, regions of 7 (6.6 rounded) at offsets 1, 1 and 2
  // in the first, middle and last cell. A uniform patch covering exactly one
  // region, in noise, is the only region without a hue spread; a patch one
  // pixel off would take in noise.
  struct Case {
    const char* name;
    int32_t left, top;  // the planted region's top left
  } cases[] = {{"first cell", 1, 1}, {"middle cell", 11, 11}, {"last cell", 22, 22}, {"last column", 22, 1}};
  const TRGB patch = chromaRgb(20, 180, 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = chromaImage(30, 30, [&](int32_t x, int32_t y) {
      const bool inside = x >= c.left && x < c.left + 7 && y >= c.top && y < c.top + 7;
      return inside ? patch : chromaNoisyColour(x, y);
    });
    TRGB key = chromaRgb(1, 2, 3);
    double tolerance = -1;
    VXGuessChromaKeyColor(b.get(), key, true, tolerance);
    EXPECT_EQ(key, patch);
    EXPECT_NEAR(tolerance, 0, 1e-12);
  }
}

TEST(ChromaKeyGuess, BackdropAroundASubject) {
  // A green screen with a colourful subject over the centre and a colourful
  // blotch over the top-left region: the key is the backdrop, found in the
  // next region with no hue spread (top middle).
  const TRGB screen = chromaRgb(30, 190, 60);
  auto b = chromaImage(90, 60, [&](int32_t x, int32_t y) {
    const bool subject = (x - 45) * (x - 45) + (y - 30) * (y - 30) < 15 * 15;
    const bool blotch = x < 20 && y < 15;
    return subject || blotch ? chromaNoisyColour(x, y) : screen;
  });
  TRGB key{};
  double tolerance = -1;
  VXGuessChromaKeyColor(b.get(), key, false, tolerance);
  EXPECT_EQ(key, screen);
  EXPECT_EQ(tolerance, 210.0);
  // A uniform image: the first region wins; the tolerance it measures is 0.
  auto flat = chromaImage(9, 9, [](int32_t, int32_t) { return chromaRgb(5, 6, 7); });
  VXGuessChromaKeyColor(flat.get(), key, true, tolerance);
  EXPECT_EQ(key, chromaRgb(5, 6, 7));
  EXPECT_NEAR(tolerance, 0, 1e-12);
}

TEST(ChromaKeyGuess, NothingToSample) {
  // Cells of 0 pixels give no region: the key stays, the tolerance is 210.
  auto tiny = chromaImage(2, 2, [](int32_t, int32_t) { return chromaRgb(0, 255, 0); });
  TRGB key = chromaRgb(9, 9, 9);
  double tolerance = 0;
  VXGuessChromaKeyColor(tiny.get(), key, true, tolerance);
  EXPECT_EQ(key, chromaRgb(9, 9, 9));
  EXPECT_EQ(tolerance, 210.0);
  VXGuessChromaKeyColor(nullptr, key, true, tolerance);
  EXPECT_EQ(tolerance, 210.0);
}

TEST(ChromaKeyRemoval, MatchingRules) {
  // One row per case: the pixels, the key, tolerance and saturation, and
  // which pixels are removed (white, alpha 0); HueReduction 0 leaves every
  // other pixel bit-exact and its alpha 255.
  struct Case {
    const char* name;
    std::vector<TRGB> pixels;
    TRGB key;
    double tolerance;
    int32_t saturation;
    std::vector<bool> removed;
  } cases[] = {
      // Tolerance 0 still takes the exact key colour; green one level off
      // is outside.
      {"exact key",
       {chromaRgb(0, 200, 0), chromaRgb(0, 201, 0), chromaRgb(1, 200, 0)},
       chromaRgb(0, 200, 0),
       0,
       30,
       {true, false, false}},
      // Adding grey keeps the chroma: a saturated key takes only pixels at
      // least Saturation saturated ((155, 255, 155) has 39 of 99).
      {"saturated key",
       {chromaRgb(0, 100, 0), chromaRgb(155, 255, 155), chromaRgb(60, 160, 60)},
       chromaRgb(0, 100, 0),
       0.003,
       50,
       {true, false, true}},
      // An unsaturated key takes only pixels at most Saturation saturated.
      {"unsaturated key",
       {chromaRgb(128, 128, 128), chromaRgb(20, 20, 20), chromaRgb(0, 100, 0)},
       chromaRgb(90, 90, 90),
       0.003,
       30,
       {true, true, false}},
      // The distance is compared with Tolerance / 3.
      {"tolerance scale", {chromaRgb(0, 255, 0), chromaRgb(0, 0, 255)}, chromaRgb(0, 255, 0), 1.91, 0, {true, true}},
      {"tolerance scale below", {chromaRgb(0, 255, 0), chromaRgb(0, 0, 255)}, chromaRgb(0, 255, 0), 1.90, 0,
       {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto n = static_cast<int32_t>(c.pixels.size());
    auto b = chromaImage(n, 1, [&](int32_t x, int32_t) { return c.pixels[size_t(x)]; });
    VXRemoveChromaKey(b.get(), nullptr, c.saturation, c.key, c.tolerance, 0, 0, false, 0, false, {}, nullptr);
    for (int32_t x = 0; x < n; ++x) {
      SCOPED_TRACE(x);
      if (c.removed[size_t(x)]) {
        EXPECT_EQ(chromaPixelAt(*b, x, 0), chromaRgb(255, 255, 255));
        EXPECT_EQ(chromaAlphaAt(*b, x, 0), 0);
      } else {
        EXPECT_EQ(chromaPixelAt(*b, x, 0), c.pixels[size_t(x)]);
        EXPECT_EQ(chromaAlphaAt(*b, x, 0), 255);
      }
    }
    EXPECT_FALSE(b->AlphaChannel()->Full());
  }
}

TEST(ChromaKeyRemoval, HueReductionDesaturatesNearHues) {
  // Key green (hue 120). Pale green (hue 120, similarity 1) loses all its
  // saturation under the strongest curve and turns grey; magenta (hue 300,
  // similarity 0) and rose (hue 330, 210 away) are untouched.
  const std::vector<TRGB> pixels{chromaRgb(150, 250, 150), chromaRgb(255, 0, 255), chromaRgb(255, 0, 128)};
  auto b = chromaImage(3, 1, [&](int32_t x, int32_t) { return pixels[size_t(x)]; });
  b->AlphaChannel()->Fill(7.0);
  VXRemoveChromaKey(b.get(), nullptr, 30, chromaRgb(0, 255, 0), 0.01, 0, 5, false, 0, false, {}, nullptr);
  const TRGB grey = chromaPixelAt(*b, 0, 0);
  EXPECT_TRUE(grey.r == grey.g && grey.g == grey.b) << int(grey.r) << " " << int(grey.g) << " " << int(grey.b);
  EXPECT_GE(grey.g, 245);
  EXPECT_EQ(chromaAlphaAt(*b, 0, 0), 255);
  for (int32_t x = 1; x < 3; ++x) {
    EXPECT_EQ(chromaPixelAt(*b, x, 0), pixels[size_t(x)]) << x;
    EXPECT_EQ(chromaAlphaAt(*b, x, 0), 7) << x;
  }
  // The mildest curve (k^8) leaves the saturation of red, 120 degrees away,
  // as it was (k = 1/3: 99 x 0.00015 truncates to 0), and still makes it
  // opaque.
  auto red = chromaImage(1, 1, [](int32_t, int32_t) { return chromaRgb(255, 0, 0); });
  red->AlphaChannel()->Fill(7.0);
  VXRemoveChromaKey(red.get(), nullptr, 30, chromaRgb(0, 255, 0), 0.01, 0, 1, false, 0, false, {}, nullptr);
  EXPECT_EQ(chromaPixelAt(*red, 0, 0), chromaRgb(255, 0, 0));
  EXPECT_EQ(chromaAlphaAt(*red, 0, 0), 255);
}

TEST(ChromaKeyRemoval, MaskFormLeavesTheImage) {
  const std::vector<TRGB> pixels{chromaRgb(0, 200, 0), chromaRgb(200, 0, 0), chromaRgb(0, 200, 0)};
  for (bool invert : {false, true}) {
    SCOPED_TRACE(invert);
    auto b = chromaImage(3, 2, [&](int32_t x, int32_t) { return pixels[size_t(x)]; });
    TVXMask mask;
    mask.AllocateBits(3, 2, 8);
    std::vector<int32_t> progress;
    VXRemoveChromaKey(b.get(), &mask, 30, chromaRgb(0, 200, 0), 0.1, 3, 5, true, 200, invert,
                      [&](TObject*, int32_t p) { progress.push_back(p); }, nullptr);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 3; ++x) {
        const bool match = x != 1;
        EXPECT_EQ(mask.GetPixel(x, y), match != invert ? 200 : 0) << x << "," << y;
        EXPECT_EQ(chromaPixelAt(*b, x, y), pixels[size_t(x)]);
      }
    EXPECT_FALSE(b->HasAlphaChannel());
    EXPECT_EQ(progress, (std::vector<int32_t>{0, 50}));
  }
}

TEST(ChromaKeyRemoval, NoiseRemovalAndFeathering) {
  // A green screen with one stray red pixel and an opaque red right part.
  auto make = [] {
    return chromaImage(16, 12, [](int32_t x, int32_t y) {
      return (x == 4 && y == 5) || x >= 10 ? chromaRgb(220, 0, 0) : chromaRgb(0, 200, 0);
    });
  };
  auto plain = make();
  VXRemoveChromaKey(plain.get(), nullptr, 30, chromaRgb(0, 200, 0), 0.1, 0, 0, false, 0, false, {}, nullptr);
  EXPECT_EQ(chromaAlphaAt(*plain, 4, 5), 255);
  EXPECT_EQ(chromaAlphaAt(*plain, 10, 5), 255);
  // The k-fill pass clears the lone opaque pixel and keeps the solid part.
  auto cleaned = make();
  VXRemoveChromaKey(cleaned.get(), nullptr, 30, chromaRgb(0, 200, 0), 0.1, 0, 0, true, 0, false, {}, nullptr);
  EXPECT_EQ(chromaAlphaAt(*cleaned, 4, 5), 0);
  EXPECT_EQ(chromaAlphaAt(*cleaned, 12, 5), 255);
  // Feathering 4 deep: alpha rises from the cut by 64 per pixel (64, 128,
  // 192, 255, ...), then each pixel becomes the mean of its four neighbours,
  // the right neighbour of the last column counting 0.
  auto feathered = make();
  VXRemoveChromaKey(feathered.get(), nullptr, 30, chromaRgb(0, 200, 0), 0.1, 4, 0, false, 0, false, {}, nullptr);
  std::vector<int32_t> row;
  for (int32_t x = 9; x < 16; ++x) row.push_back(chromaAlphaAt(*feathered, x, 6));
  EXPECT_EQ(row, (std::vector<int32_t>{0, 64, 128, 191, 239, 255, 191}));
}

TEST(ChromaKeyRemoval, OtherFormatsAreRefusedUntouched) {
  // The removal reads three-byte rows: a one-bit image (a few bytes a row)
  // or a 32-bit one is left exactly as it was, without an alpha channel.
  TVXBitmap bits(13, 3, vx1g);
  static_cast<uint8_t*>(bits.ScanLine(1))[0] = 0xA5;
  VXRemoveChromaKey(&bits, nullptr, 0, chromaRgb(0, 0, 0), 210.0, 2, 5, true, 0, false, {}, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(bits.ScanLine(1))[0], 0xA5);
  EXPECT_FALSE(bits.HasAlphaChannel());
  VXRemoveChromaKeyInRect(&bits, TRect{0, 0, 12, 2}, false, chromaRgb(0, 0, 0), 210.0, 0, 2, 0);
  EXPECT_FALSE(bits.HasAlphaChannel());
  TVXBitmap rgba(4, 4, vx32RGB);
  VXRemoveChromaKey(&rgba, nullptr, 0, chromaRgb(0, 0, 0), 210.0, 0, 0, false, 0, false, {}, nullptr);
  EXPECT_FALSE(rgba.HasAlphaChannel());
}

TEST(ChromaKeyRemovalInRect, RectangleEllipseAndFeather) {
  const TRGB key = chromaRgb(0, 200, 0);
  auto keyed = [&] { return chromaImage(10, 10, [&](int32_t, int32_t) { return key; }); };
  // Inclusive bounds, held inside the image; only alpha changes.
  auto b = keyed();
  VXRemoveChromaKeyInRect(b.get(), TRect{-5, 2, 3, 20}, false, key, 0.1, 30, 0, 17);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      EXPECT_EQ(chromaAlphaAt(*b, x, y), x <= 3 && y >= 2 ? 17 : 255) << x << "," << y;
      EXPECT_EQ(chromaPixelAt(*b, x, y), key);
    }
  EXPECT_FALSE(b->AlphaChannel()->Full());
  // The ellipse inscribed in (1, 1)-(8, 8) leaves the corners.
  auto e = keyed();
  VXRemoveChromaKeyInRect(e.get(), TRect{1, 1, 8, 8}, true, key, 0.1, 30, 0, 0);
  EXPECT_EQ(chromaAlphaAt(*e, 1, 1), 255);
  EXPECT_EQ(chromaAlphaAt(*e, 8, 8), 255);
  EXPECT_EQ(chromaAlphaAt(*e, 4, 4), 0);
  // Feathering 2 deep over the rectangle grown by 2: the cut (1..4, 0..9)
  // makes column 5 rise by 128, then 255.
  auto f = keyed();
  VXRemoveChromaKeyInRect(f.get(), TRect{1, 0, 4, 9}, false, key, 0.1, 30, 2, 0);
  EXPECT_EQ(chromaAlphaAt(*f, 4, 5), 0);
  EXPECT_EQ(chromaAlphaAt(*f, 5, 5), 128);
  EXPECT_EQ(chromaAlphaAt(*f, 6, 5), 255);
  EXPECT_EQ(chromaAlphaAt(*f, 0, 5), 128);
  // Far outside the grown rectangle nothing is touched.
  EXPECT_EQ(chromaAlphaAt(*f, 9, 5), 255);
  // Huge edges are grown without overflowing.
  VXRemoveChromaKeyInRect(f.get(), TRect{INT32_MIN + 1, INT32_MIN + 1, INT32_MAX - 1, INT32_MAX - 1}, false, key,
                          0.1, 30, 5, 0);
  EXPECT_EQ(chromaAlphaAt(*f, 9, 9), 0);
}

}  // namespace
}  // namespace varnexa::testing
