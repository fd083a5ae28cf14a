// The bitmap's pixel-format conversion with the processing services installed:
// every pair of formats, the ordered dither, the display range, the alpha
// channel and the faults mended in the converter.

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "bitmap/bitmap_services.h"
#include "foundation/pixel_formats.h"
#include "procfront/proc_unit.h"
#include "procfront_fixture.h"
#include "tests/support/cmyk_formula.h"

namespace varnexa::testing {
namespace {

using Probe = std::array<double, 4>;

const char* name(TVXPixelFormat f) {
  static const char* names[] = {"vxnull", "vx1g",   "vx8p",   "vx8g",     "vx16g",  "vx24RGB",
                                "vx32f",  "vxCMYK", "vx48RGB", "vxCIELab", "vx32RGB"};
  return names[f];
}

// Pixel (0, 0) as numbers: vx1g the bit; vx8p the index and its palette
// colour (r, g, b); the grey formats their sample; the colour formats their
// channels in the order r, g, b (a); vxCMYK c, m, y, k; vxCIELab l, a, b.
Probe probe(TVXBitmap& b) {
  switch (b.PixelFormat()) {
    case vx1g:
      return {double(b.GetPixels_vx1g(0, 0)), 0, 0, 0};
    case vx8p: {
      const uint8_t i = b.GetPixels_vx8(0, 0);
      const TRGB c = b.GetPalette(i);
      return {double(i), double(c.r), double(c.g), double(c.b)};
    }
    case vx8g:
      return {double(b.GetPixels_vx8(0, 0)), 0, 0, 0};
    case vx16g:
      return {double(b.GetPixels_vx16g(0, 0)), 0, 0, 0};
    case vx24RGB: {
      const TRGB c = b.GetPixels_vx24RGB(0, 0);
      return {double(c.r), double(c.g), double(c.b), 0};
    }
    case vx32f:
      return {double(b.GetPixels_vx32f(0, 0)), 0, 0, 0};
    case vxCMYK: {
      const TCMYK c = b.GetPixels_vxCMYK(0, 0);
      return {double(c.c), double(c.m), double(c.y), double(c.k)};
    }
    case vx48RGB: {
      const TRGB48 c = b.GetPixels_vx48RGB(0, 0);
      return {double(c.r), double(c.g), double(c.b), 0};
    }
    case vxCIELab: {
      const TCIELab c = b.GetPixels_vxCIELab(0, 0);
      return {double(c.l), double(c.a), double(c.b), 0};
    }
    case vx32RGB: {
      const TRGBA c = b.GetPixels_vx32RGB(0, 0);
      return {double(c.r), double(c.g), double(c.b), double(c.a)};
    }
    default:
      return {};
  }
}

Probe lab(const TRGB& c) {
  const TCIELab l = VXRGBToCIELab(c);
  return {double(l.l), double(l.a), double(l.b), 0};
}

// A 1 x 1 source image of each format with one known pixel.
std::unique_ptr<TVXBitmap> source(TVXPixelFormat f) {
  if (f == vxnull) return std::make_unique<TVXBitmap>();
  auto b = makeImage(1, 1, f);
  b->SetDefaultDitherMethod(vxOrdered);
  switch (f) {
    case vx1g:
      b->SetPixels_vx1g(0, 0, true);
      break;
    case vx8p:
      b->SetPalette(5, rgb(255, 0, 0));
      b->SetPixels_vx8(0, 0, 5);
      break;
    case vx8g:
      b->SetPixels_vx8(0, 0, 128);
      break;
    case vx16g:
      b->SetPixels_vx16g(0, 0, 0x8000);
      break;
    case vx24RGB:
      b->SetPixels_vx24RGB(0, 0, rgb(255, 0, 0));
      break;
    case vx32f:
      b->SetPixels_vx32f(0, 0, 0.5f);
      break;
    case vxCMYK:
      b->SetPixels_vxCMYK(0, 0, TCMYK{255, 0, 0, 255});  // inverted storage: red
      break;
    case vx48RGB:
      b->SetPixels_vx48RGB(0, 0, TRGB48{0xFF80, 0, 0});
      break;
    case vxCIELab:
      // White: the one colour that leaves Lab exactly as it entered.
      b->SetPixels_vxCIELab(0, 0, TCIELab{255, 0, 0});
      break;
    case vx32RGB:
      b->SetPixels_vx32RGB(0, 0, TRGBA{0, 0, 255, 7});
      break;
    default:
      break;
  }
  return b;
}

struct Row {
  TVXPixelFormat from;
  // Indexed by target format; nullopt for vxnull (the image is emptied) and
  // for pairs whose result the source row does not define.
  std::array<std::optional<Probe>, 11> to;
};

std::vector<Row> conversionTable() {
  const Probe white1{1, 0, 0, 0};
  const TRGB red = rgb(255, 0, 0);
  const TRGB grey128 = rgb(128, 128, 128);
  const TRGB grey127 = rgb(127, 127, 127);
  // What a red pixel becomes in every target (G8 = 255 x 21 div 100 = 53,
  // G16 = 65535 x 212 div 1000 = 13893, GF = 0.2126); vx8p learns the exact
  // one-colour palette.
  auto redRow = [&](TVXPixelFormat from, Probe same) {
    Row r{from, {}};
    r.to[vx1g] = white1;
    r.to[vx8p] = Probe{0, 255, 0, 0};
    r.to[vx8g] = Probe{53, 0, 0, 0};
    r.to[vx16g] = Probe{13893, 0, 0, 0};
    r.to[vx24RGB] = Probe{255, 0, 0, 0};
    r.to[vx32f] = Probe{0.2126, 0, 0, 0};
    r.to[vxCMYK] = Probe{255, 0, 0, 255};
    r.to[vx48RGB] = Probe{65535, 0, 0, 0};
    r.to[vxCIELab] = lab(red);
    r.to[vx32RGB] = Probe{255, 0, 0, 255};
    r.to[from] = same;
    return r;
  };
  auto greyRow = [&](TVXPixelFormat from, double g8, double g16, double gf, const TRGB& g) {
    Row r{from, {}};
    r.to[vx1g] = white1;
    r.to[vx8p] = Probe{g8, g8, g8, g8};  // the grey ramp palette
    r.to[vx8g] = Probe{g8, 0, 0, 0};
    r.to[vx16g] = Probe{g16, 0, 0, 0};
    r.to[vx24RGB] = Probe{g8, g8, g8, 0};
    r.to[vx32f] = Probe{gf, 0, 0, 0};
    r.to[vxCMYK] = Probe{255, 255, 255, g8};  // k = max channel, inks full
    r.to[vx48RGB] = Probe{g16, g16, g16, 0};
    r.to[vxCIELab] = lab(g);
    r.to[vx32RGB] = Probe{g8, g8, g8, 255};
    return r;
  };

  std::vector<Row> rows;
  Row bilevel{vx1g, {}};
  bilevel.to[vx1g] = white1;
  bilevel.to[vx8p] = Probe{1, 255, 255, 255};
  bilevel.to[vx8g] = Probe{255, 0, 0, 0};
  bilevel.to[vx16g] = Probe{65535, 0, 0, 0};
  bilevel.to[vx24RGB] = Probe{255, 255, 255, 0};
  bilevel.to[vx32f] = Probe{1, 0, 0, 0};
  bilevel.to[vxCMYK] = Probe{255, 255, 255, 255};
  bilevel.to[vx48RGB] = Probe{65535, 65535, 65535, 0};
  bilevel.to[vxCIELab] = lab(rgb(255, 255, 255));
  bilevel.to[vx32RGB] = Probe{255, 255, 255, 255};
  rows.push_back(bilevel);

  rows.push_back(redRow(vx8p, Probe{5, 255, 0, 0}));

  Row g8 = greyRow(vx8g, 128, 128 * 257, 128 / 255.0, grey128);
  g8.to[vx8g] = Probe{128, 0, 0, 0};
  rows.push_back(g8);

  Row g16 = greyRow(vx16g, 128, 0x8000, 0x8000 / 65535.0, grey128);
  g16.to[vx16g] = Probe{0x8000, 0, 0, 0};
  g16.to[vx48RGB] = Probe{0x8000, 0x8000, 0x8000, 0};
  rows.push_back(g16);

  rows.push_back(redRow(vx24RGB, Probe{255, 0, 0, 0}));

  // 0.5 x 255 = 127.5 truncates to 127; 0.5 x 65535 to 32767.
  Row f = greyRow(vx32f, 127, 32767, 0.5, grey127);
  f.to[vx48RGB] = Probe{32767, 32767, 32767, 0};
  rows.push_back(f);

  rows.push_back(redRow(vxCMYK, Probe{255, 0, 0, 255}));

  // Words 0xFF80: the high byte 255 serves the 8-bit targets; the grey
  // targets use the words themselves.
  Row deep = redRow(vx48RGB, Probe{0xFF80, 0, 0, 0});
  deep.to[vx16g] = Probe{0xFF80 * 212 / 1000, 0, 0, 0};
  deep.to[vx32f] = Probe{0.2126 * 0xFF80 / 256 / 255, 0, 0, 0};
  rows.push_back(deep);

  // White is grey: the palette target gets the grey ramp, white at 255.
  Row labWhite{vxCIELab, {}};
  labWhite.to[vx1g] = white1;
  labWhite.to[vx8p] = Probe{255, 255, 255, 255};
  labWhite.to[vx8g] = Probe{255, 0, 0, 0};
  labWhite.to[vx16g] = Probe{65535, 0, 0, 0};
  labWhite.to[vx24RGB] = Probe{255, 255, 255, 0};
  labWhite.to[vx32f] = Probe{1, 0, 0, 0};
  labWhite.to[vxCMYK] = Probe{255, 255, 255, 255};
  labWhite.to[vx48RGB] = Probe{65535, 65535, 65535, 0};
  labWhite.to[vxCIELab] = Probe{255, 0, 0, 0};
  labWhite.to[vx32RGB] = Probe{255, 255, 255, 255};
  rows.push_back(labWhite);
  // The fourth byte is dropped on the way to vx24RGB.
  rows.push_back(redRow(vx32RGB, Probe{255, 0, 0, 7}));
  return rows;
}

void expectProbe(TVXBitmap& b, const Probe& want, const std::string& what) {
  const Probe got = probe(b);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << what << " channel " << i;
}

class Conversion : public ProcTest {
protected:
  CMYKFormulaScope fFormula;
};

TEST_F(Conversion, EveryPairOfFormatsConvertsByItsRule) {
  ASSERT_EQ(VXCIELabToRGB(TCIELab{255, 0, 0}), rgb(255, 255, 255)) << "fixture: Lab white is white";
  for (const Row& row : conversionTable()) {
    for (int t = vxnull; t <= vx32RGB; ++t) {
      const auto to = static_cast<TVXPixelFormat>(t);
      const std::string what = std::string(name(row.from)) + " -> " + name(to);
      const Probe before = probe(*source(row.from));

      // CopyAndConvertFormat into an allocated target; the source is left
      // exactly as it was, also where the rule passes through vx24RGB.
      if (to != vxnull) {
        auto src = source(row.from);
        auto dst = makeImage(1, 1, to);
        dst->SetDefaultDitherMethod(vxOrdered);
        dst->CopyAndConvertFormat(src.get());
        EXPECT_EQ(src->PixelFormat(), row.from) << what;
        expectProbe(*src, before, what + " (source)");
        ASSERT_TRUE(row.to[t].has_value()) << what;
        expectProbe(*dst, *row.to[t], what + " (copy)");
      }

      // The PixelFormat setter converts in place by the same rules.
      auto b = source(row.from);
      ASSERT_TRUE(b->SetPixelFormat(to)) << what;
      EXPECT_EQ(b->PixelFormat(), to) << what;
      if (to == vxnull) {
        EXPECT_TRUE(b->IsEmpty()) << what;
      } else {
        EXPECT_EQ(b->Width(), 1) << what;
        expectProbe(*b, *row.to[t], what + " (setter)");
      }
    }
  }
  // From no image: the setter only records the format, and a copy from it
  // (whose size differs) does nothing.
  for (int t = vxnull; t <= vx32RGB; ++t) {
    TVXBitmap empty;
    EXPECT_TRUE(empty.SetPixelFormat(static_cast<TVXPixelFormat>(t)));
    EXPECT_TRUE(empty.IsEmpty());
    if (t == vxnull) continue;
    auto dst = makeImage(1, 1, static_cast<TVXPixelFormat>(t));
    const Probe before = probe(*dst);
    TVXBitmap none;
    dst->CopyAndConvertFormat(&none);
    expectProbe(*dst, before, std::string("vxnull -> ") + name(static_cast<TVXPixelFormat>(t)));
  }
}

TEST_F(Conversion, SpecialCasesOfTheTable) {
  // vx1g to vx8p writes palette entries 0 and 1 only.
  auto bits = makeImage(2, 1, vx1g);
  bits->SetPixels_vx1g(0, 0, false);
  bits->SetPixels_vx1g(1, 0, true);
  auto pal = makeImage(2, 1, vx8p);
  pal->SetPalette(2, rgb(9, 8, 7));
  pal->CopyAndConvertFormat(bits.get());
  EXPECT_EQ(pal->GetPalette(0), rgb(0, 0, 0));
  EXPECT_EQ(pal->GetPalette(1), rgb(255, 255, 255));
  EXPECT_EQ(pal->GetPalette(2), rgb(9, 8, 7));
  EXPECT_EQ(pal->GetPixels_vx8(0, 0), 0);
  EXPECT_EQ(pal->GetPixels_vx8(1, 0), 1);

  // Different sizes: nothing at all.
  auto small = makeImage(1, 1, vx8g);
  small->SetPixels_vx8(0, 0, 77);
  small->CopyAndConvertFormat(bits.get());
  EXPECT_EQ(small->GetPixels_vx8(0, 0), 77);

  // Setting the current format changes nothing and reports no change.
  auto same = makeImage(2, 2, vx24RGB);
  int changes = 0;
  same->OnChanged = [&](TObject*) { ++changes; };
  EXPECT_TRUE(same->SetPixelFormat(vx24RGB));
  EXPECT_EQ(changes, 0);
}

TEST_F(Conversion, GreyDisplayRangeMapsToColourAndIsConsumed) {
  struct Case {
    TVXPixelFormat format;
    uint16_t value;
    double black, white;
    uint8_t expected;
  };
  const Case cases[] = {
      {vx8g, 128, 100, 200, 71},      // trunc(28 / 100 x 255)
      {vx8g, 50, 100, 200, 0},        // held to the range
      {vx8g, 250, 100, 200, 255},
      {vx16g, 30000, 20000, 40000, 127},
      {vx8g, 2, 0.9, 2.1, 255},       // integer bounds past the real range stay a byte
      {vx8g, 128, 0, 0, 128},         // no range
  };
  for (const Case& c : cases) {
    auto b = makeImage(1, 1, c.format);
    if (c.format == vx8g)
      b->SetPixels_vx8(0, 0, static_cast<uint8_t>(c.value));
    else
      b->SetPixels_vx16g(0, 0, c.value);
    b->SetBlackValue(c.black);
    b->SetWhiteValue(c.white);
    ASSERT_TRUE(b->SetPixelFormat(vx24RGB));
    EXPECT_EQ(b->GetPixels_vx24RGB(0, 0), rgb(c.expected, c.expected, c.expected)) << c.value;
    EXPECT_EQ(b->BlackValue(), 0);
    EXPECT_EQ(b->WhiteValue(), 0);
  }
  // A copy into a fresh target reads the source's range through the row
  // reader and leaves it in place.
  auto src = makeImage(1, 1, vx8g);
  src->SetPixels_vx8(0, 0, 128);
  src->SetBlackValue(100);
  src->SetWhiteValue(200);
  auto dst = makeImage(1, 1, vx24RGB);
  dst->CopyAndConvertFormat(src.get());
  EXPECT_EQ(dst->GetPixels_vx24RGB(0, 0), rgb(71, 71, 71));
  EXPECT_EQ(src->WhiteValue(), 200);
}

TEST_F(Conversion, AlphaChannelFollowsTheCopy) {
  auto src = makeImage(3, 2, vx24RGB);
  src->AlphaChannel()->Fill(40);
  src->SetAlpha(2, 1, 200);
  auto dst = makeImage(3, 2, vx8g);
  ASSERT_FALSE(dst->HasAlphaChannel());
  dst->CopyAndConvertFormat(src.get());
  ASSERT_TRUE(dst->HasAlphaChannel());
  EXPECT_EQ(dst->GetAlpha(0, 0), 40);
  EXPECT_EQ(dst->GetAlpha(2, 1), 200);

  ASSERT_TRUE(src->SetPixelFormat(vx48RGB));
  EXPECT_EQ(src->GetAlpha(2, 1), 200);
}

// A uniform grey 128 becomes white exactly where the matrix entry is below
// 32: half the pixels, in the same 8 x 8 pattern from every grey source.
TEST_F(Conversion, OrderedDitherOfMidGreyFromEveryGreyFormat) {
  static constexpr uint8_t kBayer[8][8] = {
      {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
      {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
      {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};
  std::vector<std::string> expected;
  for (int y = 0; y < 8; ++y) {
    std::string row;
    for (int x = 0; x < 8; ++x) row += kBayer[x][y] < 32 ? '1' : '0';
    expected.push_back(row);
  }
  for (TVXPixelFormat f : {vx8g, vx16g, vx24RGB, vx32f, vx48RGB}) {
    auto b = makeImage(8, 8, f);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        if (f == vx8g) b->SetPixels_vx8(x, y, 128);
        if (f == vx16g) b->SetPixels_vx16g(x, y, 0x8000);
        if (f == vx24RGB) b->SetPixels_vx24RGB(x, y, rgb(128, 128, 128));
        // The float level dithers on the scale of the 8-bit formats
        // (0.504 x 255 = 128), not at half of it, which left float images
        // nearly black.
        if (f == vx32f) b->SetPixels_vx32f(x, y, 128.5f / 255.0f);
        if (f == vx48RGB) b->SetPixels_vx48RGB(x, y, TRGB48{0x8000, 0x8000, 0x8000});
      }
    b->SetDefaultDitherMethod(vxOrdered);
    ASSERT_TRUE(b->SetPixelFormat(vx1g));
    EXPECT_EQ(bitRows(*b), expected) << name(f);
  }
}

TEST_F(Conversion, OneBitTargetsFollowTheDitherMethod) {
  // Left half black, right half white: the threshold splits them, error
  // diffusion writes every pixel (none is left as allocation gave it).
  auto make = [] {
    auto b = makeImage(16, 4, vx8g);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 16; ++x) b->SetPixels_vx8(x, y, x < 8 ? 0 : 255);
    return b;
  };
  auto threshold = make();
  threshold->SetDefaultDitherMethod(vxThreshold);
  ASSERT_TRUE(threshold->SetPixelFormat(vx1g));
  EXPECT_EQ(bitRows(*threshold)[0], "0000000011111111");

  for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
    auto src = make();
    auto dst = makeImage(16, 4, vx1g);
    for (int y = 0; y < 4; ++y) std::memset(dst->ScanLine(y), fill, static_cast<size_t>(dst->RowLen()));
    dst->SetDefaultDitherMethod(vxDithering);
    dst->CopyAndConvertFormat(src.get());
    for (const std::string& row : bitRows(*dst)) EXPECT_EQ(row, "0000000011111111") << int(fill);
  }
}

TEST_F(Conversion, MissingServicesRaiseClearly) {
  installConversionServices(ConversionServices{});
  auto grey = makeImage(2, 2, vx8g);
  grey->SetDefaultDitherMethod(vxThreshold);
  EXPECT_THROW(grey->SetPixelFormat(vx1g), EVXException);
  EXPECT_EQ(grey->PixelFormat(), vx8g);
  auto colour = makeImage(2, 2, vx24RGB);
  EXPECT_THROW(colour->SetPixelFormat(vx8p), EVXException);
  // The bitmap's own rules need no service.
  grey->SetDefaultDitherMethod(vxOrdered);
  EXPECT_TRUE(grey->SetPixelFormat(vx1g));
  installProcessingServices();
}

}  // namespace
}  // namespace varnexa::testing
