/*
 * Checks unit conversion, the size of one pixel in a unit, position codes and the display rotation
 * against values worked out by hand. Three of the tests walk a table of cases and print the inputs
 * of a failing row. Pixels are the special unit throughout: they need a resolution once the other
 * side is a real length, and an ordinal outside the enumeration is treated as pixels.
 */
#include "foundation/measure_units.h"

#include <gtest/gtest.h>

#include "foundation/definitions.h"
#include "platform/gui/widget_hooks.h"
#include "tests/support/exceptions.h"

namespace varnexa {
namespace {

using varnexa::testing::raises;

TEST(MeasureUnits, ConversionsAgainstHandComputedLengths) {
  struct Case {
    TVXUnits from, to;
    double value, dpi, expected;
  };
  const Case cases[] = {
      {vxuInches, vxuCentimeters, 1, 0, 2.54},
      {vxuPixels, vxuInches, 300, 300, 1},
      {vxuPixels, vxuPixels, 17, 0, 17},
      {vxuKM, vxuKM, 3.5, 0, 3.5},
      {vxuInches, vxuPixels, 2, 96, 192},
      {vxuPixels, vxuMillimeters, 96, 96, 25.4},
      {vxuMillimeters, vxuInches, 25.4, 0, 1},
      {vxuCentimeters, vxuMillimeters, 1, 0, 10},
      {vxuMeters, vxuKM, 1000, 0, 1},
      {vxuMicrons, vxuNanometers, 1, 0, 1000},
      {vxuMillimeters, vxuMicrons, 1, 0, 1000},
      {vxuFeet, vxuInches, 1, 0, 12},
      {vxuYards, vxuFeet, 1, 0, 3},
      {vxuMiles, vxuFeet, 1, 0, 5280},
      {vxuMiles, vxuKM, 1, 0, 1.609344},
      {vxuCentimeters, vxuPixels, 2.54, 300, 300},
      // An ordinal past the table counts as pixels.
      {TVXUnits(11), vxuInches, 150, 300, 0.5},
      {vxuInches, TVXUnits(200), 1, 72, 72},
  };
  // The tolerance grows with the expected value, to 5.28e-6 for the 5280 feet of a mile, and stays
  // at 1e-9 for results below 1.
  for (const Case& c : cases)
    EXPECT_NEAR(VXConvertUnits(c.from, c.to, c.value, c.dpi), c.expected, 1e-9 * std::max(1.0, c.expected))
        << int(c.from) << " -> " << int(c.to) << " of " << c.value << " at " << c.dpi;
}

TEST(MeasureUnits, PixelsWithoutResolutionRaise) {
  const char* text = "Cannot convert pixels. DPI not set";
  EXPECT_TRUE(raises<EVXException>([] { VXConvertUnits(vxuCentimeters, vxuPixels, 1, 0); }, text));
  EXPECT_TRUE(raises<EVXException>([] { VXConvertUnits(vxuPixels, vxuInches, 1, 0); }, text));
  EXPECT_TRUE(raises<EVXException>([] { VXConvertUnits(TVXUnits(11), vxuInches, 1, 0); }, text));
  // Neither side is in pixels, so a resolution of 0 is accepted.
  EXPECT_NO_THROW(VXConvertUnits(vxuCentimeters, vxuInches, 1, 0));
}

TEST(MeasureUnits, ScaleIsOnePixelInTheUnit) {
  struct Case {
    TVXUnits units;
    double hdpi, vdpi, h, v;
  };
  // One pixel is an inch in the unit divided by the resolution: 25.4 mm / 254 = 0.1. A zero
  // resolution in either direction sets both scales to 1.
  const Case cases[] = {
      {vxuMillimeters, 254, 254, 0.1, 0.1},
      {vxuInches, 300, 150, 1.0 / 300, 1.0 / 150},
      {vxuCentimeters, 127, 254, 0.02, 0.01},
      {vxuPixels, 300, 150, 1, 1},
      {TVXUnits(11), 300, 150, 1, 1},
      {vxuInches, 0, 150, 1, 1},
      {vxuInches, 300, 0, 1, 1},
  };
  for (const Case& c : cases) {
    // No case expects -1, so an output left unwritten fails.
    double h = -1, v = -1;
    VXGetUnitsScale(c.units, h, v, c.hdpi, c.vdpi);
    EXPECT_NEAR(h, c.h, 1e-12) << int(c.units) << " at " << c.hdpi;
    EXPECT_NEAR(v, c.v, 1e-12) << int(c.units) << " at " << c.vdpi;
  }
}

TEST(MeasureUnits, PositionCodesPackAndUnpack) {
  struct Case {
    int32_t x, y, code;
  };
  // The code is (y + 16000) * 32767 + (x + 16000); for (-5, 7) that is 16007 * 32767 + 15995 =
  // 524517364. Each coordinate must lie within -16000..16000, otherwise the code is 0.
  const Case cases[] = {
      {0, 0, 524288000},
      {-5, 7, 524517364},
      {16000, 16000, 1048576000},
      {-15999, -16000, 1},
      {16001, 0, 0},
      {0, 16001, 0},
      {-16001, 0, 0},
      {0, -16001, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VXPosCodeFromPoint(c.x, c.y), c.code) << c.x << "," << c.y;
    // These rows hold refused points, whose coordinates cannot come back out of the code.
    if (c.code == 0) continue;
    TPoint p{99, 99};
    VXPosCodeToPoint(c.code, p);
    EXPECT_EQ(p, (TPoint{c.x, c.y})) << c.code;
  }
  // The packed form of (-16000, -16000) is 0 and so reads as no position.
  EXPECT_EQ(VXPosCodeFromPoint(-16000, -16000), 0);
  TPoint p{99, 99};
  VXPosCodeToPoint(0, p);
  EXPECT_EQ(p, (TPoint{0, 0}));
}

TEST(MeasureUnits, OffscreenDisplayIsNotRotated) {
  detail::ensureGuiApplication();
  EXPECT_EQ(VXGetDisplayRotation(), 0);
}

}  // namespace
}  // namespace varnexa
