// Pixel-format conversion with fixed palettes and dither types.

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "bitmap/bitmap_conversion.h"
#include "procfront/varnexaproc.h"
#include "procfront_fixture.h"

namespace varnexa::testing {
namespace {

using detail::FormatConverter;

class FormatConversion : public ProcTest {};

using ColourSet = std::set<std::tuple<uint8_t, uint8_t, uint8_t>>;

// As a set it ignores order and merges duplicates, so comparing its size with the palette's shows
// whether entries repeat.
ColourSet colourSet(const std::vector<TRGB>& palette) {
  ColourSet s;
  for (const TRGB& c : palette) s.insert(colourKey(c));
  return s;
}

// Stops at PaletteUsed(), so unused slots do not count as allowed colours.
std::vector<TRGB> paletteOf(TVXBitmap& b) {
  std::vector<TRGB> p;
  for (int32_t i = 0; i < b.PaletteUsed(); ++i) p.push_back(b.GetPalette(i));
  return p;
}

// A smooth colour ramp: every dither has work to do on it.
std::unique_ptr<TVXBitmap> converterPhoto() {
  // The factors keep each channel within a byte: red ends at 31 * 8 = 248, green at 19 * 12 = 228,
  // and blue falls from 255 to 55. No channel wraps around, which would put a hard edge in the
  // ramp.
  auto b = makeImage(32, 20, vx24RGB);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 32; ++x)
      b->SetPixels_vx24RGB(x, y, rgb(uint8_t(x * 8), uint8_t(y * 12), uint8_t(255 - (x + y) * 4)));
  return b;
}

// Counts white pixels, a set bit being white in these tests.
int64_t setBits(TVXBitmap& b) {
  int64_t n = 0;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) n += b.GetPixels_vx1g(x, y) ? 1 : 0;
  return n;
}

const TVXPaletteType kAllPalettes[] = {
    vxptMedianCut,        vxptFixedBW,          vxptFixedHalftone8,   vxptFixedHalftone27,
    vxptFixedHalftone64,  vxptFixedHalftone125, vxptFixedWebPalette,  vxptFixedHalftone252,
    vxptFixedHalftone256, vxptFixedGray4,       vxptFixedGray16,      vxptFixedGray256};
const TVXDitherType kAllDithers[] = {vxdtSolid,         vxdtOrdered4x4,    vxdtOrdered8x8,
                                     vxdtOrdered16x16,  vxdtSpiral4x4,     vxdtSpiral8x8,
                                     vxdtDualSpiral4x4, vxdtDualSpiral8x8, vxdtErrorDiffusion};

TEST(FixedPalettes, SizesAndLevels) {
  struct Case {
    TVXPaletteType type;
    size_t size;
    std::vector<uint8_t> redLevels;
    bool grey;
  };
  // Cube sizes are products of the levels per channel: 6 * 6 * 6 = 216, 6 * 7 * 6 = 252 and 8 * 8
  // * 4 = 256. Levels are spread evenly over 0 to 255 and rounded, so five of them give 64, 128
  // and 191 in between. An empty level list skips that check.
  const Case cases[] = {
      {vxptMedianCut, 0, {}, false},
      {vxptFixedBW, 2, {0, 255}, true},
      {vxptFixedHalftone8, 8, {0, 255}, false},
      {vxptFixedHalftone27, 27, {0, 128, 255}, false},
      {vxptFixedHalftone64, 64, {0, 85, 170, 255}, false},
      {vxptFixedHalftone125, 125, {0, 64, 128, 191, 255}, false},
      {vxptFixedWebPalette, 216, {0, 51, 102, 153, 204, 255}, false},
      {vxptFixedHalftone252, 252, {0, 51, 102, 153, 204, 255}, false},
      {vxptFixedHalftone256, 256, {0, 36, 73, 109, 146, 182, 219, 255}, false},
      {vxptFixedGray4, 4, {0, 85, 170, 255}, true},
      {vxptFixedGray16, 16, {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255}, true},
      {vxptFixedGray256, 256, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    const auto palette = detail::fixedPalette(c.type);
    ASSERT_EQ(palette.size(), c.size);
    // Median cut has no fixed entries. Leaving here also keeps front() and back() from being
    // called on an empty vector.
    if (c.size == 0) continue;
    EXPECT_EQ(colourSet(palette).size(), c.size) << "entries must be distinct";
    EXPECT_EQ(colourKey(palette.front()), colourKey(rgb(0, 0, 0)));
    EXPECT_EQ(colourKey(palette.back()), colourKey(rgb(255, 255, 255)));
    std::set<uint8_t> reds;
    for (const TRGB& e : palette) {
      reds.insert(e.r);
      // On a grey ramp, checking the red levels is enough only if all three channels are equal.
      if (c.grey) { EXPECT_TRUE(e.r == e.g && e.g == e.b); }
    }
    if (!c.redLevels.empty()) { EXPECT_EQ(reds, std::set<uint8_t>(c.redLevels.begin(), c.redLevels.end())); }
  }
  // The uneven cubes: 7 green levels in 252, 4 blue levels in 256.
  std::set<uint8_t> greens, blues;
  for (const TRGB& e : detail::fixedPalette(vxptFixedHalftone252)) greens.insert(e.g);
  for (const TRGB& e : detail::fixedPalette(vxptFixedHalftone256)) blues.insert(e.b);
  EXPECT_EQ(greens, (std::set<uint8_t>{0, 43, 85, 128, 170, 213, 255}));
  EXPECT_EQ(blues, (std::set<uint8_t>{0, 85, 170, 255}));
}

TEST(DitherPlans, BayerMatricesAndMapping) {
  // As many distinct values as there are cells, with size * size - 1 the largest, means each
  // threshold occurs once: 0 to 15 for the 4 x 4 matrix. A repeated threshold would make the
  // dither skip a level.
  for (int32_t size : {2, 4, 8, 16}) {
    std::set<int32_t> seen;
    for (int32_t x = 0; x < size; ++x)
      for (int32_t y = 0; y < size; ++y) seen.insert(detail::bayerIndex(size, x, y));
    EXPECT_EQ(seen.size(), size_t(size * size)) << size;
    EXPECT_EQ(*seen.rbegin(), size * size - 1) << size;
  }
  // The 8 x 8 one is the matrix the bilevel ordered dither uses.
  for (int32_t x = 0; x < 8; ++x)
    for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(detail::bayerIndex(8, x, y), detail::kBayerMatrix[x][y]);

  using detail::DitherKind;
  // Only ordered kinds have a matrix; the others report size 0. The black and white test below
  // uses the size to work out its tolerance, so a wrong one here would loosen or tighten that
  // test.
  const std::tuple<TVXDitherType, DitherKind, int32_t> plans[] = {
      {vxdtSolid, DitherKind::nearest, 0},          {vxdtOrdered4x4, DitherKind::ordered, 4},
      {vxdtOrdered8x8, DitherKind::ordered, 8},     {vxdtOrdered16x16, DitherKind::ordered, 16},
      {vxdtSpiral4x4, DitherKind::ordered, 4},      {vxdtSpiral8x8, DitherKind::ordered, 8},
      {vxdtDualSpiral4x4, DitherKind::ordered, 4},  {vxdtDualSpiral8x8, DitherKind::ordered, 8},
      {vxdtErrorDiffusion, DitherKind::diffusion, 0}};
  for (const auto& [type, kind, size] : plans) {
    const auto plan = detail::ditherPlan(type);
    EXPECT_EQ(plan.kind, kind) << int(type);
    EXPECT_EQ(plan.matrixSize, size) << int(type);
  }
}

TEST_F(FormatConversion, EveryPaletteAndDitherGivesOnlyPaletteColours) {
  auto source = converterPhoto();
  // Runs each of the 12 palettes with each of the 9 dithers, 108 conversions in all, and reads the
  // palette back from the result instead of assuming it.
  for (TVXPaletteType type : kAllPalettes)
    for (TVXDitherType dither : kAllDithers) {
      SCOPED_TRACE(::testing::Message() << "palette " << int(type) << " dither " << int(dither));
      TProgressRec progress{};
      TVXBitmap out;
      ASSERT_TRUE(FormatConverter(type, dither).convert(*source, out, vx8p, progress));
      ASSERT_EQ(out.PixelFormat(), vx8p);
      ASSERT_EQ(out.Width(), source->Width());
      const auto palette = paletteOf(out);
      // Median cut derives its palette from the image and has no fixed one to compare with.
      if (type != vxptMedianCut) { EXPECT_EQ(colourSet(palette), colourSet(detail::fixedPalette(type))); }
      const ColourSet allowed = colourSet(palette);
      ColourSet used;
      for (int32_t y = 0; y < out.Height(); ++y)
        for (int32_t x = 0; x < out.Width(); ++x) {
          const uint8_t index = out.GetPixels_vx8(x, y);
          // Must stop the test, not just report: the next line uses the index to look into the
          // palette.
          ASSERT_LT(index, palette.size());
          used.insert(colourKey(palette[index]));
        }
      EXPECT_TRUE(std::includes(allowed.begin(), allowed.end(), used.begin(), used.end()));
      // Fixed cubes and ramps of more than two colours must be more than
      // black and white on a ramp.
      if (palette.size() > 8) { EXPECT_GT(used.size(), 2u); }
    }
}

TEST_F(FormatConversion, NearestAndDiffusionKeepExactPaletteColours) {
  for (TVXPaletteType type : kAllPalettes) {
    const auto palette = detail::fixedPalette(type);
    if (palette.empty()) continue;
    auto source = makeImage(16, 16, vx24RGB);
    // Pixel i lies at column i % 16 and row i / 16, and the palette repeats once it runs out. As
    // no palette has more than 256 entries, each entry occurs at least once.
    for (int32_t i = 0; i < 256; ++i) source->SetPixels_vx24RGB(i % 16, i / 16, palette[i % palette.size()]);
    for (TVXDitherType dither : {vxdtSolid, vxdtErrorDiffusion}) {
      SCOPED_TRACE(::testing::Message() << "palette " << int(type) << " dither " << int(dither));
      TProgressRec progress{};
      TVXBitmap out;
      ASSERT_TRUE(FormatConverter(type, dither).convert(*source, out, vx8p, progress));
      for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
          ASSERT_EQ(colourKey(out.GetPalette(out.GetPixels_vx8(x, y))),
                    colourKey(source->GetPixels_vx24RGB(x, y)));
    }
  }
  // A palette of the caller's, with a duplicate: the first entry wins.
  const std::vector<TRGB> custom = {rgb(10, 20, 30), rgb(200, 100, 0), rgb(10, 20, 30), rgb(0, 255, 0)};
  auto source = makeImage(4, 1, vx24RGB);
  for (int32_t x = 0; x < 4; ++x) source->SetPixels_vx24RGB(x, 0, custom[x]);
  TProgressRec progress{};
  TVXBitmap out;
  ASSERT_TRUE(FormatConverter(custom, vxdtSolid).convert(*source, out, vx8p, progress));
  // The duplicate keeps its slot in the palette even though no pixel refers to it.
  EXPECT_EQ(out.PaletteUsed(), 4);
  // The third pixel has the colour of entries 0 and 2 and must take 0, while the last keeps 3
  // because entries are not renumbered.
  const uint8_t expected[] = {0, 1, 0, 3};
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(out.GetPixels_vx8(x, 0), expected[x]);
}

TEST_F(FormatConversion, MidGreyToBlackAndWhiteSetsHalfThePixels) {
  // Both 64 and 48 are multiples of 16, so each screen up to 16 x 16 fits a whole number of times
  // and no cut-off cell skews the count.
  auto grey = uniformRGB(64, 48, rgb(128, 128, 128));
  const int64_t total = 64 * 48;
  for (TVXDitherType dither : kAllDithers) {
    SCOPED_TRACE(int(dither));
    TProgressRec progress{};
    TVXBitmap out;
    ASSERT_TRUE(FormatConverter(vxptFixedBW, dither).convert(*grey, out, vx1g, progress));
    ASSERT_EQ(out.PixelFormat(), vx1g);
    const int64_t white = setBits(out);
    switch (detail::ditherPlan(dither).kind) {
      case detail::DitherKind::nearest: EXPECT_EQ(white, total); break;  // 128 is nearer to 255
      case detail::DitherKind::ordered: {
        // One screen cell is the resolution: 128 of 255 lies within it.
        const int32_t cells = detail::ditherPlan(dither).matrixSize * detail::ditherPlan(dither).matrixSize;
        // The ideal count is 3072 * 128 / 255, about 1542. A 4 x 4 screen has 16 cells and may
        // miss it by 3072 / 16 = 192, a 16 x 16 one by only 12.
        EXPECT_NEAR(double(white), total * 128.0 / 255.0, double(total) / cells);
        break;
      }
      case detail::DitherKind::diffusion:
        // Diffusion has no cell size to derive a bound from, so a band of five percent around half
        // is used: more than 1382 and fewer than 1689 white pixels.
        EXPECT_GT(white, total * 45 / 100);
        EXPECT_LT(white, total * 55 / 100);
        break;
    }
  }
  // Pure black and white never pick up a dot, whatever the dither.
  for (TVXDitherType dither : kAllDithers)
    for (uint8_t v : {uint8_t(0), uint8_t(255)}) {
      auto flat = uniformRGB(20, 20, rgb(v, v, v));
      TProgressRec progress{};
      TVXBitmap out;
      ASSERT_TRUE(FormatConverter(vxptMedianCut, dither).convert(*flat, out, vx1g, progress));
      // A 20 x 20 image has 400 pixels, so white must set them all and black none; a single stray
      // dot fails.
      EXPECT_EQ(setBits(out), v ? 400 : 0) << int(dither) << " " << int(v);
    }
}

TEST_F(FormatConversion, OrderedDitherReachesEveryRampLevelEvenly) {
  // 113 sits a third of the way from 85 to 170 on the four-grey ramp: the
  // 4 x 4 screen must put a third-ish of the cells (5 or 6 of 16) on 170.
  auto grey = uniformRGB(16, 16, rgb(113, 113, 113));
  TProgressRec progress{};
  TVXBitmap out;
  ASSERT_TRUE(FormatConverter(vxptFixedGray4, vxdtOrdered4x4).convert(*grey, out, vx8p, progress));
  // A colour other than the two neighbours 85 and 170 counts as other and must not occur, since
  // the dither may only mix the levels on either side.
  int32_t high = 0, other = 0;
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      const TRGB c = out.GetPalette(out.GetPixels_vx8(x, y));
      if (c.r == 170) ++high;
      else if (c.r != 85) ++other;
    }
  EXPECT_EQ(other, 0);
  // The image holds 16 screens of 4 x 4. (113 - 85) / 85 of 16 cells is 5.27, so each screen may
  // set 5 or 6 of them, 80 to 96 pixels in total.
  EXPECT_GE(high, 16 * 5);
  EXPECT_LE(high, 16 * 6);
}

TEST_F(FormatConversion, ParametersAndOtherFormats) {
  auto source = converterPhoto();
  TVXBitmap empty;
  const std::vector<TRGB> none;
  // One more than the 256 entries an 8-bit index can reach.
  const std::vector<TRGB> tooMany(257);
  const std::vector<TRGB> two = {rgb(0, 0, 0), rgb(255, 255, 255)};
  struct Case {
    TVXBitmap* bitmap;
    FormatConverter converter;
    TVXPixelFormat target;
    bool possible;
  };
  // An empty or oversized palette matters only for vx8p: the same empty one is accepted for
  // vx24RGB and vx1g. The palette type 200 is outside the enumeration and must be refused rather
  // than treated as some default.
  const Case cases[] = {
      {source.get(), FormatConverter(vxptFixedBW, vxdtSolid), vx8p, true},
      {&empty, FormatConverter(vxptFixedBW, vxdtSolid), vx8p, false},
      {source.get(), FormatConverter(vxptFixedBW, vxdtSolid), vx32f, false},
      {source.get(), FormatConverter(vxptFixedBW, vxdtSolid), vxCIELab, false},
      {source.get(), FormatConverter(vxptFixedBW, vxdtSolid), vxnull, false},
      {source.get(), FormatConverter(none, vxdtSolid), vx8p, false},
      {source.get(), FormatConverter(tooMany, vxdtSolid), vx8p, false},
      {source.get(), FormatConverter(two, vxdtSolid), vx8p, true},
      {source.get(), FormatConverter(none, vxdtSolid), vx24RGB, true},
      {source.get(), FormatConverter(none, vxdtSolid), vx1g, true},
      {source.get(), FormatConverter(TVXPaletteType(200), vxdtSolid), vx8p, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // canConvert() and convert() have to agree on each row, so a caller may ask first and rely on
    // the answer. The output format is checked only where a conversion took place.
    EXPECT_EQ(c.converter.canConvert(*c.bitmap, c.target), c.possible) << i;
    TProgressRec progress{};
    TVXBitmap out;
    EXPECT_EQ(c.converter.convert(*c.bitmap, out, c.target, progress), c.possible) << i;
    if (c.possible) { EXPECT_EQ(out.PixelFormat(), c.target) << i; }
  }

  // Checking only leaves the image alone; the real run replaces it.
  TProgressRec progress{};
  const FormatConverter toGrey(vxptFixedGray16, vxdtErrorDiffusion);
  // The true flag asks for a check only, so the call succeeds while the format stays vx24RGB. The
  // failed call after it must not touch the image either; the steps further down go on working
  // with this same bitmap.
  EXPECT_TRUE(toGrey.convertInPlace(*source, vx8p, true, progress));
  EXPECT_EQ(source->PixelFormat(), vx24RGB);
  EXPECT_FALSE(toGrey.convertInPlace(*source, vx32f, false, progress));
  EXPECT_EQ(source->PixelFormat(), vx24RGB);
  EXPECT_TRUE(toGrey.convertInPlace(*source, vx8g, false, progress));
  EXPECT_EQ(source->PixelFormat(), vx8g);
  EXPECT_EQ(source->Width(), 32);

  // A grey source to the 16-grey ramp, then back to 24 bits: only ramp greys.
  std::vector<int32_t> reports;
  // Set only now, so the conversions above add no reports. The expected 20 equals the number of
  // rows in the image, and the values must never go down.
  progress.fOnProgress = [&](TObject*, int32_t per) { reports.push_back(per); };
  EXPECT_TRUE(toGrey.convertInPlace(*source, vx8p, false, progress));
  EXPECT_EQ(reports.size(), 20u);
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  EXPECT_TRUE(toGrey.convertInPlace(*source, vx24RGB, false, progress));
  // Going back to 24 bits must copy palette colours unchanged, so a grey outside the 16 steps
  // would mean the dither or the way back had made up a value.
  const ColourSet ramp = colourSet(detail::fixedPalette(vxptFixedGray16));
  for (int32_t y = 0; y < source->Height(); ++y)
    for (int32_t x = 0; x < source->Width(); ++x)
      ASSERT_TRUE(ramp.count(colourKey(source->GetPixels_vx24RGB(x, y))));
}

}  // namespace
}  // namespace varnexa::testing
