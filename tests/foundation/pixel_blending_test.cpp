/*
 * Checks VXBlendPixel one operation at a time against expected pixels, most of them in tables of
 * source, destination and result. A case runs through expectCases into blended, which converts
 * both colours to TRGB, blends into a local destination and returns it, so cases cannot affect one
 * another. The base fixture fills the cosine table before its tests blend anything. The gray
 * weights live in global settings shared with the rest of the process, so a derived fixture saves
 * them first and restores them afterwards.
 */
#include "foundation/pixel_blending.h"

#include <gtest/gtest.h>

#include "foundation/colour_spaces.h"
#include "foundation/pack_startup.h"
#include "foundation/vxsettings.h"

namespace varnexa {
namespace {

// Channels written red, green, blue, unlike TRGB's memory order, so the cases
// read as the formulas do.
struct Rgb {
  // Plain ints, so that a failing case prints numbers; uint8_t would stream as characters. toPixel
  // narrows each channel to a byte, so values must stay within 0 to 255.
  int r, g, b;
};

TRGB toPixel(Rgb c) {
  return VXMakeRGB(static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b));
}

TRGB blended(TVXRenderOperation op, Rgb source, Rgb dest, int32_t row = 0) {
  const TRGB s = toPixel(source);
  TRGB d = toPixel(dest);
  VXBlendPixel(&s, &d, op, row);
  return d;
}

struct Case {
  TVXRenderOperation op;
  Rgb source, dest, expected;
};

void expectCases(std::initializer_list<Case> cases) {
  for (const Case& c : cases)
    EXPECT_EQ(blended(c.op, c.source, c.dest), toPixel(c.expected))
        << "operation " << int(c.op) << ", source " << c.source.r << "/" << c.source.g << "/" << c.source.b
        << ", destination " << c.dest.r << "/" << c.dest.g << "/" << c.dest.b;
}

class PixelBlending : public ::testing::Test {
 protected:
  void SetUp() override { VXInitCosineTable(); }
};

// Every channel-wise operation on two pixel pairs whose channels take
// different branches of the formulas (d + s below and above 256, s and d at 0,
// 127, 128 and 255). Expected values worked from the formulas by hand.
TEST_F(PixelBlending, ChannelOperations) {
  // With s1 and d1, red under vxlMul is 200 * 50 / 256 = 39, and vxlSub is the absolute
  // difference, so 0 and 255 give 255 in blue. The blues of s2 and d2 add up to 270: vxlAdd stops
  // at 255, vxlNegation folds back to 240, and vxlExclusion takes off 30 * 240 / 128 = 56 to give
  // 214. Red under vxlReflect is 50 * 50 / (255 - 200) = 45; vxlGlow exchanges the two pixels, 200
  // * 200 / (255 - 50) = 195.
  const Rgb s1{200, 100, 0}, d1{50, 150, 255}, s2{255, 128, 30}, d2{0, 127, 240};
  expectCases({
      {vxlAdd, s1, d1, {250, 250, 255}},
      {vxlAdd, s2, d2, {255, 255, 255}},
      {vxlSub, s1, d1, {150, 50, 255}},
      {vxlSub, s2, d2, {255, 1, 210}},
      {vxlDiv, s1, d1, {0, 1, 255}},
      {vxlDiv, s2, d2, {0, 0, 8}},
      {vxlMul, s1, d1, {39, 58, 0}},
      {vxlMul, s2, d2, {0, 63, 28}},
      {vxlOR, s1, d1, {250, 246, 255}},
      {vxlOR, s2, d2, {255, 255, 254}},
      {vxlAND, s1, d1, {0, 4, 0}},
      {vxlAND, s2, d2, {0, 0, 16}},
      {vxlXOR, s1, d1, {250, 242, 255}},
      {vxlXOR, s2, d2, {255, 255, 238}},
      {vxlMAX, s1, d1, {200, 150, 255}},
      {vxlMAX, s2, d2, {255, 128, 240}},
      {vxlMIN, s1, d1, {50, 100, 0}},
      {vxlMIN, s2, d2, {0, 127, 30}},
      {vxlAverage, s1, d1, {125, 125, 127}},
      {vxlAverage, s2, d2, {127, 127, 135}},
      {vxlScreen, s1, d1, {210, 191, 255}},
      {vxlScreen, s2, d2, {255, 191, 241}},
      {vxlNegation, s1, d1, {250, 250, 255}},
      {vxlNegation, s2, d2, {255, 255, 240}},
      {vxlExclusion, s1, d1, {172, 133, 255}},
      {vxlExclusion, s2, d2, {255, 128, 214}},
      {vxlOverlay, s1, d1, {78, 128, 255}},
      {vxlOverlay, s2, d2, {0, 127, 229}},
      {vxlHardLight, s1, d1, {167, 117, 0}},
      {vxlHardLight, s2, d2, {255, 128, 56}},
      {vxlSoftLight, s1, d1, {85, 136, 255}},
      {vxlSoftLight, s2, d2, {0, 127, 229}},
      {vxlXFader, s1, d1, {72, 136, 254}},
      {vxlXFader, s2, d2, {0, 126, 228}},
      {vxlColorEdge, s1, d1, {232, 247, 255}},
      {vxlColorEdge, s2, d2, {255, 255, 255}},
      {vxlColorBurn, s1, d1, {0, 0, 0}},
      {vxlColorBurn, s2, d2, {0, 0, 127}},
      {vxlInverseColorDodge, s1, d1, {249, 243, 255}},
      {vxlInverseColorDodge, s2, d2, {255, 255, 255}},
      {vxlInverseColorBurn, s1, d1, {0, 0, 0}},
      {vxlInverseColorBurn, s2, d2, {0, 0, 15}},
      {vxlSoftDodge, s1, d1, {116, 123, 128}},
      {vxlSoftDodge, s2, d2, {255, 128, 135}},
      {vxlSoftBurn, s1, d1, {124, 121, 255}},
      {vxlSoftBurn, s2, d2, {128, 128, 191}},
      {vxlReflect, s1, d1, {45, 145, 255}},
      {vxlReflect, s2, d2, {255, 127, 255}},
      {vxlGlow, s1, d1, {195, 95, 255}},
      {vxlGlow, s2, d2, {255, 128, 60}},
      {vxlFreeze, s1, d1, {45, 145, 0}},
      {vxlFreeze, s2, d2, {0, 127, 248}},
      {vxlEat, s1, d1, {195, 95, 0}},
      {vxlEat, s2, d2, {0, 128, 45}},
      {vxlSubtractive, s1, d1, {0, 0, 0}},
      {vxlSubtractive, s2, d2, {0, 0, 14}},
      {vxlInterpolation, s1, d1, {126, 125, 128}},
      {vxlInterpolation, s2, d2, {128, 128, 131}},
      {vxlStamp, s1, d1, {194, 94, 0}},
      {vxlStamp, s2, d2, {254, 127, 44}},
  });
}

// The limits where a divisor would be zero or a sum leaves the byte range.
TEST_F(PixelBlending, Limits) {
  // A zero divisor has a fixed result per operation: vxlDiv keeps the destination, vxlReflect and
  // vxlGlow give 255, vxlFreeze and vxlEat give 0. vxlMul divides by 256, so white times white is
  // 65025 / 256 = 254. vxlStamp works as d + 2 * s - 256, here 0 + 400 - 256 = 144.
  expectCases({
      {vxlDiv, {0, 0, 0}, {77, 255, 0}, {77, 255, 0}},
      {vxlColorEdge, {255, 255, 255}, {0, 100, 255}, {255, 255, 255}},
      {vxlColorBurn, {0, 0, 0}, {255, 100, 0}, {0, 0, 0}},
      {vxlInverseColorDodge, {0, 100, 255}, {255, 255, 255}, {255, 255, 255}},
      {vxlInverseColorBurn, {255, 100, 0}, {0, 0, 0}, {0, 0, 0}},
      {vxlSoftDodge, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}},
      {vxlSoftBurn, {0, 0, 0}, {255, 255, 255}, {255, 255, 255}},
      {vxlReflect, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}},
      {vxlGlow, {0, 0, 0}, {255, 255, 255}, {255, 255, 255}},
      {vxlFreeze, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}},
      {vxlEat, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}},
      {vxlSubtractive, {100, 100, 100}, {100, 100, 100}, {0, 0, 0}},
      {vxlStamp, {200, 255, 0}, {0, 255, 0}, {144, 255, 0}},
      {vxlScreen, {0, 255, 17}, {0, 17, 255}, {0, 255, 255}},
      {vxlMul, {255, 255, 255}, {255, 255, 255}, {254, 254, 254}},
      {vxlExclusion, {255, 255, 0}, {255, 0, 255}, {2, 255, 255}},
      {vxlInterpolation, {255, 0, 0}, {255, 0, 255}, {255, 0, 128}},
      {vxlAdd, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
  });
}

TEST_F(PixelBlending, WholePixelCopiesAndSingleChannels) {
  const Rgb s{10, 20, 30}, d{200, 210, 220};
  expectCases({
      {vxlNormal, s, d, s},
      {vxlStereoColor, s, d, s},
      {vxlRed, s, d, {10, 210, 220}},
      {vxlGreen, s, d, {200, 20, 220}},
      {vxlBlue, s, d, {200, 210, 30}},
  });
}

TEST_F(PixelBlending, InterlacedStereoTakesTheSourceOnEveryOtherRow) {
  const Rgb s{10, 20, 30}, d{200, 210, 220};
  EXPECT_EQ(blended(vxlStereoEven, s, d, 0), toPixel(s));
  EXPECT_EQ(blended(vxlStereoEven, s, d, 1), toPixel(d));
  EXPECT_EQ(blended(vxlStereoEven, s, d, -2), toPixel(s));
  EXPECT_EQ(blended(vxlStereoOdd, s, d, 0), toPixel(d));
  EXPECT_EQ(blended(vxlStereoOdd, s, d, 1), toPixel(s));
  // In C++ -1 % 2 is -1, so a row check that compares the remainder with 1 would miss this odd
  // row.
  EXPECT_EQ(blended(vxlStereoOdd, s, d, -1), toPixel(s));
}

// Hue, saturation and lightness each from the pixel the operation names.
TEST_F(PixelBlending, HslOperations) {
  // The gray 128 has a lightness just over one half, which is why full saturation leaves 1 rather
  // than 0 in green and blue. White has lightness 1, so vxlColor leaves it white whatever the
  // source's hue. vxlLuminosity lifts blue 128 from lightness 0.25 to the 0.5 of pure red, which
  // is blue 255.
  expectCases({
      {vxlHue, {0, 255, 0}, {128, 0, 0}, {0, 128, 0}},
      {vxlHue, {0, 255, 0}, {128, 128, 128}, {128, 128, 128}},  // a gray keeps no hue
      {vxlSaturation, {50, 50, 50}, {255, 0, 0}, {128, 128, 128}},
      {vxlSaturation, {255, 0, 0}, {128, 128, 128}, {255, 1, 1}},
      {vxlColor, {0, 255, 0}, {255, 0, 0}, {0, 255, 0}},
      {vxlColor, {0, 0, 255}, {255, 255, 255}, {255, 255, 255}},
      {vxlLuminosity, {255, 0, 0}, {0, 0, 128}, {0, 0, 255}},
      {vxlLuminosity, {0, 0, 0}, {0, 0, 128}, {0, 0, 0}},
  });
}

// Full-range YCbCr: the source's luma under the destination's chroma.
TEST_F(PixelBlending, Luminosity2) {
  // In the second case Y is 0. Cb at 84 lies 44 below its centre of 128 and would make blue
  // negative, as the high Cr does green, so both clamp to 0.
  expectCases({
      {vxlLuminosity2, {200, 0, 0}, {0, 0, 0}, {59, 59, 59}},  // Y = Trunc(0.299 * 200)
      {vxlLuminosity2, {0, 0, 0}, {255, 0, 0}, {178, 0, 0}},   // Cb 84, Cr 255: red from 1.402 * 127
  });
}

TEST_F(PixelBlending, DuboisAnaglyph) {
  // The destination is the left view and the source the right. Results round to nearest: 45.61
  // gives 46 and 100.37 gives 100, while 288.9 clamps to 255.
  expectCases({
      {vxlStereoColorDubois, {0, 0, 0}, {100, 0, 0}, {46, 0, 0}},  // 45.61; -4.0 and -1.5 clamp to 0
      {vxlStereoColorDubois, {0, 0, 200}, {0, 0, 0}, {0, 0, 245}},
      {vxlStereoColorDubois, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
      {vxlStereoColorDubois, {90, 60, 250}, {10, 200, 30}, {100, 65, 255}},  // 100.37, 65.03, 288.9
  });
}

class PixelBlendingStereoBW : public PixelBlending {
 protected:
  void SetUp() override {
    TVXVarnexaGlobalSettings* s = VXGetGlobalSettings();
    fSaved[0] = s->RedToGrayCoef;
    fSaved[1] = s->GreenToGrayCoef;
    fSaved[2] = s->BlueToGrayCoef;
  }
  // Runs even after a failed expectation, so the weights a test sets do not reach later tests
  // through the global settings.
  void TearDown() override { setCoefficients(fSaved[0], fSaved[1], fSaved[2]); }
  static void setCoefficients(int32_t r, int32_t g, int32_t b) {
    TVXVarnexaGlobalSettings* s = VXGetGlobalSettings();
    s->RedToGrayCoef = r;
    s->GreenToGrayCoef = g;
    s->BlueToGrayCoef = b;
  }
  int32_t fSaved[3] = {};
};

TEST_F(PixelBlendingStereoBW, LeftGrayInRedRightGrayInGreenAndBlue) {
  setCoefficients(30, 59, 11);
  // Left 153 = (3000 + 11800 + 550) div 100; right 42 = (300 + 1180 + 2750) div 100.
  expectCases({{vxlStereoBW, {10, 20, 250}, {100, 200, 50}, {153, 42, 42}}});
}

// Weights adding up past 100 would wrap a light gray round to a dark one.
TEST_F(PixelBlendingStereoBW, GraysSaturateInsteadOfWrapping) {
  // Three weights of 100 turn white into 765, which a byte would keep as 253. The negative weight
  // below gives -255, which would wrap to 1 instead of stopping at 0.
  setCoefficients(100, 100, 100);
  expectCases({{vxlStereoBW, {255, 255, 255}, {0, 0, 1}, {1, 255, 255}}});
  setCoefficients(-100, 0, 0);
  expectCases({{vxlStereoBW, {255, 0, 0}, {255, 0, 0}, {0, 0, 0}}});
}

TEST_F(PixelBlending, UnknownOperationOrMissingPixelLeavesTheDestination) {
  const TRGB s = VXMakeRGB(1, 2, 3);
  for (int op : {44, 45, 255}) {
    TRGB d = VXMakeRGB(200, 100, 50);
    VXBlendPixel(&s, &d, static_cast<TVXRenderOperation>(op), 0);
    EXPECT_EQ(d, VXMakeRGB(200, 100, 50)) << op;
  }
  TRGB d = VXMakeRGB(200, 100, 50);
  VXBlendPixel(nullptr, &d, vxlNormal, 0);
  EXPECT_EQ(d, VXMakeRGB(200, 100, 50));
  // With no destination there is nothing to compare: the call only has to return.
  VXBlendPixel(&s, nullptr, vxlNormal, 0);
}

TEST_F(PixelBlending, RenderPixelsBlendsAsBlendPixel) {
  const TRGB s = VXMakeRGB(200, 100, 0);
  TRGB d = VXMakeRGB(50, 150, 255);
  VXRenderPixels(&s, &d, vxlAdd, 0);
  EXPECT_EQ(d, VXMakeRGB(250, 250, 255));
}

}  // namespace
}  // namespace varnexa
