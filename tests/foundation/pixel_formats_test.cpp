#include "foundation/pixel_formats.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "tests/support/colours.h"

namespace varnexa {
namespace {

// ---- Format tables --------------------------------------------------------------

TEST(PixelFormatFacts, BitsAndChannelsPerFormat) {
  struct Case { TVXPixelFormat format; int32_t bits, channels; };
  for (const Case c : {Case{vxnull, 0, 0}, {vx1g, 1, 1}, {vx8p, 8, 1}, {vx8g, 8, 1}, {vx16g, 16, 1},
                       {vx24RGB, 24, 3}, {vx32f, 32, 1}, {vxCMYK, 32, 4}, {vx48RGB, 48, 3},
                       {vxCIELab, 24, 3}, {vx32RGB, 32, 4}}) {
    EXPECT_EQ(VXBitsPerPixelOf(c.format), c.bits) << int(c.format);
    EXPECT_EQ(VXChannelsPerPixelOf(c.format), c.channels) << int(c.format);
  }
  // Values read from damaged files must not index past the tables.
  for (const int raw : {11, 100, 255}) {
    EXPECT_EQ(VXBitsPerPixelOf(static_cast<TVXPixelFormat>(raw)), 0) << raw;
    EXPECT_EQ(VXChannelsPerPixelOf(static_cast<TVXPixelFormat>(raw)), 0) << raw;
  }
}

TEST(PixelFormatFacts, PlatformFormats) {
  struct Case { TPixelFormat format; int32_t bits; TVXPixelFormat vx; };
  for (const Case c : {Case{pfDevice, 0, vx24RGB}, {pf1bit, 1, vx1g}, {pf4bit, 4, vx8p}, {pf8bit, 8, vx8p},
                       {pf15bit, 15, vx24RGB}, {pf16bit, 16, vx24RGB}, {pf24bit, 24, vx24RGB},
                       {pf32bit, 32, vx24RGB}, {pfCustom, 0, vx24RGB},
                       {static_cast<TPixelFormat>(200), 0, vx24RGB}}) {
    EXPECT_EQ(VXGetVclBitCount(c.format), c.bits) << int(c.format);
    EXPECT_EQ(VXConvertVclPixelFormat(c.format), c.vx) << int(c.format);
  }
}

// ---- Row length -----------------------------------------------------------------

TEST(RowLength, PaddedToAlignment) {
  struct Case { int32_t width, bits, alignment; int64_t bytes; };
  for (const Case c : {
           Case{1, 1, 32, 4}, {3, 24, 32, 12}, {10, 1, 8, 2}, {5, 24, 8, 15}, {100, 48, 32, 600},
           {0, 24, 32, 0}, {0, 1, 8, 0}, {0, 48, 16, 0}, {0, 32, 64, 0},
           {3, 8, 16, 4}, {3, 8, 64, 8}, {33, 1, 32, 8}, {32, 1, 32, 4}, {7, 4, 8, 4},
           {5, 0, 32, 0},
       }) {
    EXPECT_EQ(VXCalcRowLen(c.width, c.bits, c.alignment), c.bytes)
        << c.width << " x " << c.bits << " / " << c.alignment;
  }
}

TEST(RowLength, LargeDimensionsDoNotWrap) {
  // 2^30 pixels of 48 bits is 6 GiB; a 32-bit product of width and bits wraps
  // to 0 and would size the row buffer at nothing.
  EXPECT_EQ(VXCalcRowLen(0x40000000, 48, 32), int64_t{6} * 1024 * 1024 * 1024);
  EXPECT_EQ(VXCalcRowLen(0x40000000, 48, 8), int64_t{6} * 1024 * 1024 * 1024);
  constexpr int32_t maxWidth = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(VXCalcRowLen(maxWidth, 48, 8), int64_t{maxWidth} * 6);
  EXPECT_EQ(VXCalcRowLen(maxWidth, 1, 32), 268435456);
  EXPECT_EQ(VXCalcRowLen(maxWidth, maxWidth, 32), (int64_t{maxWidth} * maxWidth + 31) / 32 * 4);
  EXPECT_EQ(VXCalcRowLen(100000, 100000, 32), 1250000000);
}

TEST(RowLength, InvalidArgumentsGiveMinusOne) {
  struct Case { int32_t width, bits, alignment; };
  for (const Case c : {Case{-1, 24, 32}, {10, -1, 32}, {10, 24, 0}, {10, 24, -32}, {10, 24, 12}, {10, 24, 7},
                       {std::numeric_limits<int32_t>::min(), 24, 32}}) {
    EXPECT_EQ(VXCalcRowLen(c.width, c.bits, c.alignment), -1) << c.width << " " << c.bits << " " << c.alignment;
  }
}

TEST(RowLength, PlatformFormats) {
  struct Case { int32_t width; TPixelFormat format; int64_t bytes; };
  for (const Case c : {Case{100, pfDevice, 0}, {100, pfCustom, 0}, {1, pf1bit, 4}, {9, pf4bit, 8},
                       {5, pf8bit, 8}, {3, pf15bit, 8}, {3, pf16bit, 8}, {3, pf24bit, 12}, {3, pf32bit, 12},
                       {0x40000000, pf32bit, int64_t{0x40000000} * 4}}) {
    EXPECT_EQ(VXCalcVclRowLen(c.width, c.format), c.bytes) << c.width << " " << int(c.format);
  }
}

TEST(PixelFormatFacts, ColorCount) {
  constexpr int32_t saturated = std::numeric_limits<int32_t>::max();
  struct Case { int32_t bits, samples, count; };
  for (const Case c : {Case{1, 1, 2}, {4, 1, 16}, {8, 1, 256}, {5, 3, 32768}, {8, 3, 16777216},
                       {10, 3, 1 << 30}, {8, 0, 1}, {8, -2, 1}, {0, 3, 1},
                       // 2^32 colours wrap to 0 in 32 bits, which would read as "fits a palette".
                       {8, 4, saturated}, {16, 2, saturated}, {16, 3, saturated}, {1, 31, saturated},
                       {std::numeric_limits<int32_t>::max(), 2, saturated}, {-1, 3, 0}}) {
    EXPECT_EQ(VXCalcColorCount(c.bits, c.samples), c.count) << c.bits << " x " << c.samples;
  }
}

// ---- Masks ------------------------------------------------------------------------

TEST(ColorMasks, ShiftWidthAndIndexBits) {
  struct MaskCase { uint32_t mask; int32_t shift, width; };
  for (const MaskCase c : {MaskCase{0x00FF0000, 17, 8}, {0x0000F800, 12, 5}, {0x000007E0, 6, 6},
                           {0x0000001F, 1, 5}, {0x00000001, 1, 1}, {0, 0, 0}, {0x80000000, 32, 1},
                           {0xFF000000, 25, 8}, {0xFFFFFFFF, 1, 32}, {0x00000F0F, 1, 4}}) {
    EXPECT_EQ(VXGetMaskShift(c.mask), c.shift) << std::hex << c.mask;
    EXPECT_EQ(VXCountMaskBits(c.mask), c.width) << std::hex << c.mask;
  }

  struct CountCase { int32_t count, bits; };
  for (const CountCase c : {CountCase{1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {16, 4}, {17, 5}, {255, 8},
                            {256, 8}, {257, 9}, {0x40000000, 30}, {0x40000001, 31},
                            {std::numeric_limits<int32_t>::max(), 31}, {0, -1}, {-5, -1}}) {
    EXPECT_EQ(VXBitsForCount(c.count), c.bits) << c.count;
  }
}

// ---- Bit and byte order -----------------------------------------------------------

TEST(BitOrder, ReverseBitsInByte) {
  struct Case { uint8_t in, out; };
  for (const Case c : {Case{0x00, 0x00}, {0x01, 0x80}, {0x02, 0x40}, {0x03, 0xC0}, {0x04, 0x20}, {0x0F, 0xF0},
                       {0xA5, 0xA5}, {0x12, 0x48}, {0xFE, 0x7F}, {0xFF, 0xFF}}) {
    uint8_t b = c.in;
    VXReverseBitsInByte(b);
    EXPECT_EQ(b, c.out) << int(c.in);
  }
  for (int i = 0; i < 256; ++i) {
    uint8_t b = static_cast<uint8_t>(i);
    VXReverseBitsInByte(b);
    EXPECT_EQ(std::popcount(b), std::popcount(static_cast<unsigned>(i))) << i;
    VXReverseBitsInByte(b);
    EXPECT_EQ(b, i);
  }
}

TEST(BitOrder, ReverseBitsInDWord) {
  struct Case { uint32_t in, out; };
  for (const Case c : {Case{0x00000001, 0x80000000}, {0x80000000, 0x00000001}, {0x12345678, 0x1E6A2C48},
                       {0x0000FFFF, 0xFFFF0000}, {0xF0F0F0F0, 0x0F0F0F0F}, {0, 0}, {0xFFFFFFFF, 0xFFFFFFFF}}) {
    uint32_t d = c.in;
    VXReverseBitsInDWord(d);
    EXPECT_EQ(d, c.out) << std::hex << c.in;
  }
}

TEST(ByteOrder, SwapValues) {
  EXPECT_EQ(VXSwapWord(0x1234), 0x3412);
  EXPECT_EQ(VXSwapWord(0xFF00), 0x00FF);
  EXPECT_EQ(VXSwapDWord(0x12345678u), 0x78563412u);
  EXPECT_EQ(VXSwapDWord(0xFF000001u), 0x010000FFu);
  EXPECT_EQ(VXSwapInt64(0x0102030405060708), 0x0807060504030201);
  EXPECT_EQ(VXSwapInt64(-2), static_cast<int64_t>(0xFEFFFFFFFFFFFFFFull));
  EXPECT_EQ(VXSwapInt64(static_cast<int64_t>(0x80000000000000FFull)), static_cast<int64_t>(0xFF00000000000080ull));
}

TEST(ByteOrder, SwapArraysTouchExactlyCountElements) {
  const std::vector<uint16_t> words = {0x0102, 0x0304, 0x0506, 0x0708};
  for (const int32_t count : {0, -1}) {
    std::vector<uint16_t> w = words;
    VXSwapWordArray(w.data(), count);
    EXPECT_EQ(w, words) << count;
  }
  std::vector<uint16_t> w = words;
  VXSwapWordArray(w.data(), 3);
  EXPECT_EQ(w, (std::vector<uint16_t>{0x0201, 0x0403, 0x0605, 0x0708}));
  VXSwapWordArray(nullptr, 3);

  const std::vector<uint32_t> dwords = {0x01020304, 0x05060708, 0x090A0B0C};
  std::vector<uint32_t> d = dwords;
  VXSwapDWordArray(d.data(), 0);
  EXPECT_EQ(d, dwords);
  VXSwapDWordArray(d.data(), 2);
  EXPECT_EQ(d, (std::vector<uint32_t>{0x04030201, 0x08070605, 0x090A0B0C}));
  VXSwapDWordArray(nullptr, 2);
}

// ---- Power, 16-bit RGB ------------------------------------------------------------

TEST(Power, WholeAndFractionalExponents) {
  struct Case { double base, exponent; long double expected; };
  for (const Case c : {Case{2, 10, 1024}, {0, 0, 1}, {0, 3, 0}, {0, -1, 0}, {0, -2, 0}, {5, 0, 1}, {7, 1, 7},
                       {3, 2, 9}, {2, -1, 0.5L}, {2, -2, 0.25L}, {2, -10, 1.0L / 1024}, {-2, 3, -8},
                       {-3, 2, 9}, {1, 1e12, 1}, {0, 1e12, 0}, {0, -1e12, 0}}) {
    EXPECT_EQ(VXPower(c.base, c.exponent), c.expected) << c.base << " ^ " << c.exponent;
  }
  EXPECT_NEAR(static_cast<double>(VXPower(9, 0.5)), 3.0, 1e-15);
  EXPECT_NEAR(static_cast<double>(VXPower(8, 1.0 / 3.0)), 2.0, 1e-15);
  EXPECT_NEAR(static_cast<double>(VXPower(0.5, 2.4)), std::pow(0.5, 2.4), 1e-15);
  EXPECT_NEAR(static_cast<double>(VXPower(1.5, 40)), std::pow(1.5, 40), 1e-6);
  EXPECT_TRUE(std::isnan(static_cast<double>(VXPower(-8, 1.0 / 3.0))));
}

TEST(Rgb48, ChannelsScaledBy257RedFirst) {
  const TRGB48 w = VXRGBToRGB48(TRGB{/*b*/ 0, /*g*/ 128, /*r*/ 255});
  EXPECT_EQ(w, (TRGB48{65535, 32896, 0}));
  uint16_t words[3];
  std::memcpy(words, &w, sizeof words);
  EXPECT_EQ(words[0], 65535);
  EXPECT_EQ(words[2], 0);
  EXPECT_EQ(VXRGBToRGB48(TRGB{1, 2, 3}), (TRGB48{771, 514, 257}));
}

// ---- CIE L*a*b* ---------------------------------------------------------------------

TEST(CIELab, BlackAndWhite) {
  EXPECT_EQ(VXRGBToCIELab(TRGB{0, 0, 0}), (TCIELab{0, 0, 0}));
  const TCIELab white = VXRGBToCIELab(TRGB{255, 255, 255});
  EXPECT_GE(white.l, 254);
  EXPECT_EQ(white.a, 0);
  EXPECT_EQ(white.b, 0);
  EXPECT_EQ(VXCIELabToRGB(TCIELab{0, 0, 0}), (TRGB{0, 0, 0}));
  EXPECT_EQ(VXCIELabToRGB(TCIELab{255, 0, 0}), (TRGB{255, 255, 255}));
}

// The independent reference: lcms2 from its built-in sRGB profile to XYZ, then
// L*a*b* relative to D65. The profile connection space of an ICC transform is
// D50 and the sRGB profile's colorants are adapted to it; a Lab profile's white
// point is only a tag, so a D65 Lab output profile still yields D50-relative
// values (a* off by up to 12). Our routine divides plain D65 XYZ by the D65
// white, so the reference undoes the adaptation: absolute colorimetric intent
// with adaptation state 0 gives the unadapted D65 XYZ of the colour.
class LcmsReference {
public:
  LcmsReference() : ctx_(cmsCreateContext(nullptr, nullptr), cmsDeleteContext) {
    cmsSetAdaptationStateTHR(ctx_.get(), 0);
    cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(ctx_.get());
    cmsHPROFILE xyz = cmsCreateXYZProfileTHR(ctx_.get());
    toXYZ_ = cmsCreateTransformTHR(ctx_.get(), srgb, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL, INTENT_ABSOLUTE_COLORIMETRIC,
                                   cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    toRGB_ = cmsCreateTransformTHR(ctx_.get(), xyz, TYPE_XYZ_DBL, srgb, TYPE_RGB_DBL, INTENT_ABSOLUTE_COLORIMETRIC,
                                   cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    cmsCloseProfile(srgb);
    cmsCloseProfile(xyz);
    const cmsCIExyY d65{0.3127, 0.3290, 1.0};
    cmsxyY2XYZ(&white_, &d65);
  }
  ~LcmsReference() {
    if (toXYZ_) cmsDeleteTransform(toXYZ_);
    if (toRGB_) cmsDeleteTransform(toRGB_);
  }
  bool ok() const { return toXYZ_ && toRGB_; }

  cmsCIELab lab(const TRGB& c) const {
    const double rgb[3] = {c.r / 255.0, c.g / 255.0, c.b / 255.0};
    cmsCIEXYZ xyz;
    cmsDoTransform(toXYZ_, rgb, &xyz, 1);
    cmsCIELab lab;
    cmsXYZ2Lab(&white_, &lab, &xyz);
    return lab;
  }

  // Unclamped RGB in 0..255 units.
  void rgb(const cmsCIELab& lab, double out[3]) const {
    cmsCIEXYZ xyz;
    cmsLab2XYZ(&white_, &xyz, &lab);
    double rgb[3];
    cmsDoTransform(toRGB_, &xyz, rgb, 1);
    for (int i = 0; i < 3; ++i) out[i] = rgb[i] * 255.0;
  }

private:
  std::unique_ptr<std::remove_pointer_t<cmsContext>, decltype(&cmsDeleteContext)> ctx_;
  cmsHTRANSFORM toXYZ_ = nullptr;
  cmsHTRANSFORM toRGB_ = nullptr;
  cmsCIEXYZ white_{};
};

using testing::colourGrid;

// A truncated value lies within one unit of the exact one, on the side of zero.
// slack covers the differences of constants (the 0.008856 and 903.3 of the
// linear segment, the rounded matrix) between the two implementations.
void expectTruncationOf(double exact, int stored, const char* what, const TRGB& c) {
  constexpr double slack = 0.05;
  const double d = exact - stored;
  if (exact >= 0) {
    EXPECT_TRUE(d > -slack && d < 1 + slack) << what << " exact " << exact << " stored " << stored << " for rgb "
                                             << int(c.r) << "," << int(c.g) << "," << int(c.b);
  } else {
    EXPECT_TRUE(d < slack && d > -1 - slack) << what << " exact " << exact << " stored " << stored << " for rgb "
                                             << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
}

TEST(CIELab, RGBToLabMatchesLcms) {
  const LcmsReference ref;
  ASSERT_TRUE(ref.ok());
  std::vector<TRGB> colours = colourGrid(15);  // 18 levels per channel, 0 and 255 included
  for (int v = 0; v < 256; ++v) colours.push_back(TRGB{uint8_t(v), uint8_t(v), uint8_t(v)});
  for (const TRGB& c : colours) {
    const cmsCIELab exact = ref.lab(c);
    const TCIELab ours = VXRGBToCIELab(c);
    expectTruncationOf(exact.L * 2.55, ours.l, "L*", c);
    expectTruncationOf(exact.a, ours.a, "a*", c);
    expectTruncationOf(exact.b, ours.b, "b*", c);
  }
}

TEST(CIELab, LabToRGBMatchesLcms) {
  const LcmsReference ref;
  ASSERT_TRUE(ref.ok());
  // Every 5th stored value of each component, out-of-gamut triples included.
  // Within the cube our result is the reference rounded, off by at most one
  // level: the inverse matrix is given to four decimals, which moves dark
  // channels (where the sRGB curve is steepest) by up to a third of a level.
  // Far outside the gamut that matrix error grows with the size of X, Y, Z, and
  // only the clamping is compared, within two levels.
  for (int l = 0; l <= 255; l += 5)
    for (int a = -128; a <= 127; a += 5)
      for (int b = -128; b <= 127; b += 5) {
        const TCIELab lab{static_cast<uint8_t>(l), static_cast<int8_t>(a), static_cast<int8_t>(b)};
        double exact[3];
        ref.rgb(cmsCIELab{l / 2.55, double(a), double(b)}, exact);
        const bool nearGamut = std::all_of(exact, exact + 3, [](double v) { return v > -13 && v < 268; });
        const TRGB ours = VXCIELabToRGB(lab);
        const int got[3] = {ours.r, ours.g, ours.b};
        for (int i = 0; i < 3; ++i) {
          ASSERT_NEAR(got[i], std::clamp(exact[i], 0.0, 255.0), nearGamut ? 1.0 : 2.0)
              << "channel " << i << " of lab " << l << "," << a << "," << b;
        }
      }
}

TEST(CIELab, RoundTripStaysWithinTheTruncation) {
  // Truncation moves L* by under 1/2.55 and a*, b* by under one unit, so the
  // colour that comes back differs from the original by a CIE76 distance of at
  // most sqrt(0.39^2 + 1 + 1) = 1.47, plus half a level of 8-bit rounding.
  // Per-channel differences are no measure here: near 0 the sRGB curve is so
  // steep that a thousandth of linear light is a dozen levels, so (0, 150, 233)
  // comes back as (31, 149, 231) while looking the same.
  const LcmsReference ref;
  ASSERT_TRUE(ref.ok());
  double worst = 0;
  for (const TRGB& c : colourGrid(5)) {
    const TRGB back = VXCIELabToRGB(VXRGBToCIELab(c));
    const cmsCIELab before = ref.lab(c);
    const cmsCIELab after = ref.lab(back);
    const double dE = cmsDeltaE(&before, &after);
    worst = std::max(worst, dE);
    ASSERT_LE(dE, 2.5) << int(c.r) << "," << int(c.g) << "," << int(c.b) << " came back as " << int(back.r) << ","
                       << int(back.g) << "," << int(back.b);
  }
  EXPECT_GT(worst, 0.5);  // the truncation is real: a lossless round trip would mean it went missing
}

}  // namespace
}  // namespace varnexa
