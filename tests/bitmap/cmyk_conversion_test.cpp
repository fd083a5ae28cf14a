/*
 * Checks conversion between CMYK and RGB in both directions, for single pixels and whole rows, and
 * then a row converter that handles many colour layouts. CMYK goes either through an integer
 * formula or through colour profile transforms, and a global setting that the fixture saves and
 * restores picks between them. CMYK bytes are held inverted, so 255 means no ink, and TRGB lists
 * its channels as b, g, r. Expected values come from worked numbers, from Little CMS called
 * directly, from round trips, or from the single-colour functions that a row must agree with.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bitmap/cmyk_conversion.h"
#include "bitmap/color_profile.h"
#include "foundation/colour_spaces.h"
#include "foundation/pixel_formats.h"
#include "foundation/vxsettings.h"
#include "tests/support/colours.h"

namespace varnexa {
namespace {

// Puts the two settings these tests change back as they were.
class CMYKConversion : public ::testing::Test {
protected:
  // The settings object is shared by the whole process, so the values are read before a test body
  // can change them; otherwise one test's choice of path would leak into the next.
  void SetUp() override {
    fUseProfile = VXGetGlobalSettings()->UseCMYKProfile;
    fEnableCMS = VXGetGlobalSettings()->EnableCMS;
  }
  void TearDown() override {
    VXGetGlobalSettings()->UseCMYKProfile = fUseProfile;
    VXGetGlobalSettings()->EnableCMS = fEnableCMS;
  }
  // A test may call this between two conversions, because the next one follows the new value.
  // EnableCMS has no such helper and is set directly where it matters.
  static void useProfile(bool On) { VXGetGlobalSettings()->UseCMYKProfile = On; }

private:
  bool fUseProfile = true;
  bool fEnableCMS = false;
};

using testing::colourGrid;
using testing::worstChannelDifference;

// ---- the formula ----------------------------------------------------------------------

TEST_F(CMYKConversion, FormulaServesWhenTheProfileIsOff) {
  useProfile(false);
  struct ToRGB {
    TCMYK in;
    TRGB out;
  };
  // Each colour channel is its ink byte scaled by k over 255, rounded down. For {200, 100, 50,
  // 128}, red is 200 * 128 / 255 = 100, green 50 and blue 25. With k at 255 the ink bytes pass
  // through unchanged.
  for (const ToRGB c : {ToRGB{{255, 255, 255, 255}, {255, 255, 255}}, ToRGB{{0, 0, 0, 0}, {0, 0, 0}},
                        ToRGB{{255, 255, 255, 128}, {128, 128, 128}}, ToRGB{{255, 0, 0, 255}, {0, 0, 255}},
                        ToRGB{{200, 100, 50, 128}, {25, 50, 100}}}) {
    EXPECT_EQ(VXCMYKToRGB(c.in), c.out);
    TRGB row;
    // The row function without weights must give the same result as the one-pixel function, even
    // for a row of one.
    VXCMYKRowToRGB(&c.in, &row, 1);
    EXPECT_EQ(row, c.out);
  }
  struct ToCMYK {
    TRGB in;
    TCMYK out;
  };
  // Here k is the largest channel and the inks are the channels scaled up by 255 / k, rounded
  // down. For b 25, g 50, r 100, k is 100, so c is 255, m is 50 * 255 / 100 = 127 and y is 63.
  // Black would divide by zero, and is expected as no coloured ink with k at 0.
  for (const ToCMYK c : {ToCMYK{{0, 0, 0}, {255, 255, 255, 0}}, ToCMYK{{255, 255, 255}, {255, 255, 255, 255}},
                         ToCMYK{{0, 0, 255}, {255, 0, 0, 255}}, ToCMYK{{25, 50, 100}, {255, 127, 63, 100}}}) {
    EXPECT_EQ(VXRGBToCMYK(c.in), c.out);
    TCMYK row;
    VXRGBRowToCMYK(&c.in, &row, 1);
    EXPECT_EQ(row, c.out);
  }
  // The formula's way back is exact up to integer rounding.
  for (const TRGB& c : colourGrid(17)) EXPECT_LE(worstChannelDifference(VXCMYKToRGB(VXRGBToCMYK(c)), c), 1);
}

// ---- the profile path -------------------------------------------------------------------

TEST_F(CMYKConversion, ProfilePathAgreesWithTheEngine) {
  useProfile(true);
  // The comparisons below mean something only if the profile transforms exist, so the test stops
  // here when they cannot be prepared.
  ASSERT_TRUE(VXPrepareCMYKTransforms());
  TVXICC cmyk;
  cmyk.Assign_CMYKProfile();
  // The engine reads the same profile bytes that TVXICC assigns, so a difference in results comes
  // from the conversion and not from a different ink description.
  cmsHPROFILE from = cmsOpenProfileFromMem(cmyk.Raw().data(), static_cast<cmsUInt32Number>(cmyk.Raw().size()));
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  ASSERT_TRUE(from && srgb);
  cmsHTRANSFORM toRGB = cmsCreateTransform(from, TYPE_CMYK_16, srgb, TYPE_RGB_16, INTENT_PERCEPTUAL, 0);
  cmsHTRANSFORM toCMYK = cmsCreateTransform(srgb, TYPE_RGB_16, from, TYPE_CMYK_16, INTENT_PERCEPTUAL, 0);
  // Little CMS transforms do not need their profiles once created, so both can be closed before
  // the transforms are used.
  cmsCloseProfile(from);
  cmsCloseProfile(srgb);
  ASSERT_TRUE(toRGB && toCMYK);

  const TCMYK inks[] = {{255, 255, 255, 255}, {0, 0, 0, 0}, {255, 255, 255, 128}, {128, 200, 30, 255}, {10, 250, 180, 90}};
  for (const TCMYK& c : inks) {
    // The engine counts ink upwards, so each byte is inverted first. Multiplying by 257 spreads
    // 0..255 exactly over 0..65535: 255 becomes 65535, and 128 inverts to 127 and becomes 32639.
    const uint16_t in[4] = {uint16_t((255 - c.c) * 257), uint16_t((255 - c.m) * 257), uint16_t((255 - c.y) * 257),
                            uint16_t((255 - c.k) * 257)};
    uint16_t rgb[3];
    cmsDoTransform(toRGB, in, rgb, 1);
    // The engine writes r, g, b while TRGB starts with blue, hence the reversed indices. The high
    // byte brings 16 bits down to 8, and the tolerance of 1 below allows for a different rounding.
    const TRGB expected{uint8_t(rgb[2] >> 8), uint8_t(rgb[1] >> 8), uint8_t(rgb[0] >> 8)};
    EXPECT_LE(worstChannelDifference(VXCMYKToRGB(c), expected), 1);
  }
  for (const TRGB& c : {TRGB{0, 0, 0}, TRGB{255, 255, 255}, TRGB{30, 140, 220}, TRGB{128, 128, 128}}) {
    const uint16_t in[3] = {uint16_t(c.r * 257), uint16_t(c.g * 257), uint16_t(c.b * 257)};
    uint16_t ink[4];
    cmsDoTransform(toCMYK, in, ink, 1);
    const TCMYK ours = VXRGBToCMYK(c);
    // Reduced to 8 bits first, then inverted back to the stored form: an engine value of 0, no
    // ink, becomes 255.
    const uint8_t expected[4] = {uint8_t(255 - (ink[0] >> 8)), uint8_t(255 - (ink[1] >> 8)),
                                 uint8_t(255 - (ink[2] >> 8)), uint8_t(255 - (ink[3] >> 8))};
    const uint8_t got[4] = {ours.c, ours.m, ours.y, ours.k};
    for (int i = 0; i < 4; ++i) EXPECT_LE(std::abs(got[i] - expected[i]), 1) << "ink " << i;
  }
  cmsDeleteTransform(toRGB);
  cmsDeleteTransform(toCMYK);

  // Paper white and full black are kept; the dot gain darkens a half tone
  // beyond the formula's linear scale.
  EXPECT_GE(VXCMYKToRGB(TCMYK{255, 255, 255, 255}).g, 254);
  EXPECT_LE(VXCMYKToRGB(TCMYK{255, 255, 255, 0}).g, 1);
  // Taken while the profile path is still on. The formula gives exactly 128 for this ink, so a gap
  // of more than 10 shows that the earlier comparisons did not run through the formula.
  const TRGB half = VXCMYKToRGB(TCMYK{255, 255, 255, 128});
  useProfile(false);
  EXPECT_EQ(VXCMYKToRGB(TCMYK{255, 255, 255, 128}), (TRGB{128, 128, 128})) << "the switch takes effect at once";
  EXPECT_GT(std::abs(half.g - 128), 10) << "the profile path was in use";
}

// RGB to CMYK and back, and CMYK to RGB, CMYK and RGB again, on grids. The
// ink model reaches every sRGB colour, so only table interpolation and
// 8-bit steps separate the results: within 4 in every channel (the inks'
// 8-bit steps are coarsest where a channel nears 0, one step of nearly full
// cyan moving red by several units).
TEST_F(CMYKConversion, ProfileRoundTripsStayWithinFour) {
  useProfile(true);
  ASSERT_TRUE(VXPrepareCMYKTransforms());
  constexpr int tolerance = 4;
  const std::vector<TRGB> colours = colourGrid(15);
  std::vector<TCMYK> inks(colours.size());
  std::vector<TRGB> back(colours.size());
  VXRGBRowToCMYK(colours.data(), inks.data(), int32_t(colours.size()));
  VXCMYKRowToRGB(inks.data(), back.data(), int32_t(colours.size()));
  int worst = 0;
  for (size_t i = 0; i < colours.size(); ++i) worst = std::max(worst, worstChannelDifference(colours[i], back[i]));
  EXPECT_LE(worst, tolerance) << "RGB to CMYK and back";

  std::vector<TCMYK> grid;
  // Steps of 51 hit both ends of the range and give six levels per ink, 6 * 6 * 6 * 6 = 1296
  // combinations.
  for (int c = 0; c <= 255; c += 51)
    for (int m = 0; m <= 255; m += 51)
      for (int y = 0; y <= 255; y += 51)
        for (int k = 0; k <= 255; k += 51)
          grid.push_back(TCMYK{uint8_t(c), uint8_t(m), uint8_t(y), uint8_t(k)});
  std::vector<TRGB> first(grid.size());
  std::vector<TCMYK> again(grid.size());
  std::vector<TRGB> second(grid.size());
  VXCMYKRowToRGB(grid.data(), first.data(), int32_t(grid.size()));
  VXRGBRowToCMYK(first.data(), again.data(), int32_t(grid.size()));
  VXCMYKRowToRGB(again.data(), second.data(), int32_t(grid.size()));
  worst = 0;
  // The two RGB results are compared, not the inks, because different ink mixes can give the same
  // colour and the way back need not return the mix it started from.
  for (size_t i = 0; i < grid.size(); ++i) worst = std::max(worst, worstChannelDifference(first[i], second[i]));
  EXPECT_LE(worst, tolerance) << "CMYK to RGB, to CMYK and to RGB again";
}

TEST_F(CMYKConversion, WeightsBlendIntoTheDestination) {
  for (const bool profile : {false, true}) {
    SCOPED_TRACE(profile ? "profile" : "formula");
    useProfile(profile);
    const std::vector<TCMYK> src = {{255, 255, 255, 255}, {0, 0, 0, 0}, {200, 50, 120, 180}};
    std::vector<TRGB> plain(src.size());
    VXCMYKRowToRGB(src.data(), plain.data(), int32_t(src.size()));

    const std::vector<TRGB> background(src.size(), TRGB{100, 150, 200});
    std::vector<TRGB> full = background;
    // A weight of 262144, or 2 to the 18th, is full coverage: the result must equal the unweighted
    // conversion, with nothing of the background left.
    const std::vector<int32_t> all(src.size(), 262144);
    VXCMYKRowToRGB(src.data(), full.data(), int32_t(src.size()), all.data());
    EXPECT_EQ(full, plain);

    std::vector<TRGB> none = background;
    // Zero weight must leave the destination bytes exactly as they were.
    const std::vector<int32_t> zero(src.size(), 0);
    VXCMYKRowToRGB(src.data(), none.data(), int32_t(src.size()), zero.data());
    EXPECT_EQ(none, background);

    std::vector<TRGB> half = background;
    const std::vector<int32_t> halves(src.size(), 131072);
    VXCMYKRowToRGB(src.data(), half.data(), int32_t(src.size()), halves.data());
    // White over (100, 150, 200) at one half: d + (v - d) / 2, the shift
    // rounding toward minus infinity.
    EXPECT_EQ(half[0].b, 100 + (plain[0].b - 100) / 2);
    // Black over red 200 makes the difference negative, which is where a shift and a division
    // part: -199 >> 1 is -100, while -199 / 2 is -99. White over 100 above is never negative, so
    // there both agree.
    EXPECT_EQ(half[1].r, 200 + ((plain[1].r - 200) >> 1));
  }
}

TEST_F(CMYKConversion, ByProfileUsesTheProfilesTransformOrTheFormula) {
  const TCMYK c{200, 100, 50, 128};
  TRGB out;
  // Holds a CMYK profile but no transform until InitTransform further down. Until then it must
  // behave like the null profile, and both calls give the formula's result.
  TVXICC noTransform;
  noTransform.Assign_CMYKProfile();
  VXCMYKRowToRGBByProfile(&c, &out, 1, nullptr, &noTransform);
  EXPECT_EQ(out, (TRGB{25, 50, 100})) << "formula when the profile holds no transform";
  VXCMYKRowToRGBByProfile(&c, &out, 1, nullptr, nullptr);
  EXPECT_EQ(out, (TRGB{25, 50, 100}));

  TVXICC srgb;
  srgb.Assign_sRGBProfile();
  ASSERT_TRUE(noTransform.InitTransform(&srgb, vxcmsCMYK, vxcmsBGR, 0, 0));
  useProfile(false);  // the profile given is used whatever the setting says
  VXCMYKRowToRGBByProfile(&c, &out, 1, nullptr, &noTransform);
  TRGB expected;
  ASSERT_TRUE(noTransform.transformWithCurrent(vxcmsCMYK, vxcmsBGR, &c, &expected, 1));
  EXPECT_EQ(out, expected);
  // Guards the comparison above: if the transform happened to give the formula's colour, the test
  // could not tell which path had run.
  EXPECT_NE(out, (TRGB{25, 50, 100}));
}

// ---- the default row converter ------------------------------------------------------------

TEST_F(CMYKConversion, DefaultConverterTable) {
  // The CMYK rows of the table expect the formula's numbers, so the profile path has to be off.
  useProfile(false);
  struct Case {
    const char* name;
    TVXCMSColorSpace from;
    std::vector<uint8_t> in;
    TVXCMSColorSpace to;
    std::vector<uint8_t> expected;
  };
  const uint16_t grey16 = 0xAB12;
  const uint16_t rgb48[3] = {0x1100, 0x22FF, 0x3380};
  std::vector<uint8_t> grey16Bytes(2), rgb48Bytes(6);
  // Copied as memory so that the samples keep the machine's own byte order. The swapped case
  // instead spells its bytes out, high byte first; both expect just the high byte of each sample
  // to survive.
  std::memcpy(grey16Bytes.data(), &grey16, 2);
  std::memcpy(rgb48Bytes.data(), rgb48, 6);
  const TRGB sample{30, 60, 90};  // b, g, r
  const TCIELab lab = VXRGBToCIELab(sample);
  const TRGB fromLab = VXCIELabToRGB(TCIELab{200, 10, -20});
  TRGB fromYCbCr;
  VXYCbCr2RGB(fromYCbCr, 120, 100, 160);
  // Integer weights 21, 71 and 8 for r, g and b add up to 100. For the sample this is (1890 + 4260
  // + 240) / 100 = 63, rounded down.
  const uint8_t grey = static_cast<uint8_t>((90 * 21 + 60 * 71 + 30 * 8) / 100);

  const Case cases[] = {
      {"gray8", vxcmsGray8, {77}, vxcmsBGR, {77, 77, 77}},
      {"gray16", vxcmsGray16, grey16Bytes, vxcmsBGR, {0xAB, 0xAB, 0xAB}},
      {"RGB", vxcmsRGB, {1, 2, 3}, vxcmsBGR, {3, 2, 1}},
      {"RGB48", vxcmsRGB48, rgb48Bytes, vxcmsBGR, {0x33, 0x22, 0x11}},
      {"RGB48 swapped", vxcmsRGB48_SE, {0x11, 0x00, 0x22, 0xFF, 0x33, 0x80}, vxcmsBGR, {0x33, 0x22, 0x11}},
      {"BGR", vxcmsBGR, {4, 5, 6}, vxcmsBGR, {4, 5, 6}},
      {"to CMYK", vxcmsBGR, {100, 50, 25}, vxcmsCMYK, {63, 127, 255, 100}},
      {"to Lab", vxcmsBGR, {30, 60, 90}, vxcmsCIELab, {lab.l, uint8_t(lab.a), uint8_t(lab.b)}},
      {"to gray8", vxcmsBGR, {30, 60, 90}, vxcmsGray8, {grey}},
      {"to gray16", vxcmsBGR, {30, 60, 90}, vxcmsGray16, {0, grey}},
      {"CMYK", vxcmsCMYK, {200, 100, 50, 128}, vxcmsBGR, {25, 50, 100}},
      {"CMYK6", vxcmsCMYK6, {55, 155, 205, 127, 9, 9}, vxcmsBGR, {25, 50, 100}},
      {"Lab", vxcmsCIELab, {200, 10, uint8_t(-20)}, vxcmsBGR, {fromLab.b, fromLab.g, fromLab.r}},
      {"YCbCr", vxcmsYCBCR, {120, 100, 160}, vxcmsBGR, {fromYCbCr.b, fromYCbCr.g, fromYCbCr.r}},
      {"BGR to RGB: no rule", vxcmsBGR, {1, 2, 3}, vxcmsRGB, {0xEE, 0xEE, 0xEE}},
      {"BGR to CMYK6: no rule", vxcmsBGR, {1, 2, 3}, vxcmsCMYK6, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"Lab to gray: no rule", vxcmsCIELab, {1, 2, 3}, vxcmsGray8, {0xEE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because the converter takes a writable row and may change it, as the six-byte CMYK
    // check after the loop shows.
    std::vector<uint8_t> in = c.in;
    // The 0xEE fill makes untouched output visible: a pair of layouts without a rule must leave
    // these bytes alone, so the "no rule" cases expect them back.
    std::vector<uint8_t> out(c.expected.size(), 0xEE);
    detail::convertColorRow(in.data(), c.from, out.data(), c.to, 1, nullptr);
    EXPECT_EQ(out, c.expected);
  }

  // The six-byte CMYK row comes back inverted in its first four bytes.
  std::vector<uint8_t> six = {55, 155, 205, 127, 9, 8};
  TRGB out;
  detail::convertColorRow(six.data(), vxcmsCMYK6, &out, vxcmsBGR, 1, nullptr);
  EXPECT_EQ(six, (std::vector<uint8_t>{200, 100, 50, 128, 9, 8}));
}

// The profiles are used when CMS is enabled, the output profile is filled in, and the input
// profile, or the fallback if the input is empty, can still be applied. Otherwise the row goes
// through the table, which copies BGR to BGR unchanged.
TEST_F(CMYKConversion, DefaultConverterTriesTheParameterSetsProfilesFirst) {
  TVXICC wide;
  wide.Assign_AdobeRGB1998();
  TVXICC srgb;
  srgb.Assign_sRGBProfile();
  TVXICC empty;
  const TRGB green{100, 200, 100};

  struct Case {
    const char* name;
    bool enable;
    TVXICC* input;
    TVXICC* fallback;
    TVXICC* output;
    bool converted;
  };
  for (const Case c : {Case{"input profile", true, &wide, nullptr, &srgb, true},
                       Case{"default profile when the input is empty", true, &empty, &wide, &srgb, true},
                       Case{"CMS off", false, &wide, nullptr, &srgb, false},
                       Case{"no output profile", true, &wide, nullptr, &empty, false},
                       Case{"input profile already applied", true, &wide, nullptr, &srgb, false}}) {
    SCOPED_TRACE(c.name);
    VXGetGlobalSettings()->EnableCMS = c.enable;
    if (std::string(c.name) == "input profile already applied") {
      // Freeing the transform leaves the profile marked as applied, and the converter must then
      // not apply it a second time. The cases share this object and nothing here resets it, so
      // this case has to stay last.
      ASSERT_TRUE(wide.InitTransform(&srgb, vxcmsBGR, vxcmsBGR, 0, 0));
      wide.FreeTransform();
      ASSERT_TRUE(wide.IsApplied());
    }
    const detail::ConvertColorProfiles profiles{c.input, c.fallback, c.output};
    TRGB in = green;
    TRGB out{};
    detail::convertColorRow(&in, vxcmsBGR, &out, vxcmsBGR, 1, &profiles);
    if (c.converted) {
      // Red starts at 100. The wide space's green needs less red than sRGB can express, so a real
      // conversion pushes it close to 0, while a plain copy would keep 100.
      EXPECT_LT(out.r, 20) << "the wide space's green lies outside sRGB's";
    } else {
      EXPECT_EQ(out, green) << "copied by the table";
    }
  }

  // A profile that refuses the input layout leaves the work to the table.
  VXGetGlobalSettings()->EnableCMS = true;
  // An sRGB profile describes three channels and cannot take four-channel CMYK input. With CMS on
  // and the CMYK profile off, the result must be the formula's {25, 50, 100}.
  const detail::ConvertColorProfiles profiles{&srgb, nullptr, &srgb};
  const uint8_t cmyk[4] = {200, 100, 50, 128};
  TRGB out;
  useProfile(false);
  detail::convertColorRow(const_cast<uint8_t*>(cmyk), vxcmsCMYK, &out, vxcmsBGR, 1, &profiles);
  EXPECT_EQ(out, (TRGB{25, 50, 100}));
}

}  // namespace
}  // namespace varnexa
