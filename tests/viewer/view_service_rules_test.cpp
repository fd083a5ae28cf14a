// The view-free rules behind the view's services: unit table and measuring
// scale, zone-cursor size packing, the delayed-frame ring and the names of
// the old mouse-mode set.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "tests/support/exceptions.h"
#include "viewer/view_service_rules.h"

namespace varnexa {
namespace {

TEST(ViewServiceRules, MeasuringScaleFollowsTheUnitTable) {
  struct Case {
    int32_t Pixels;
    double Value;
    int32_t Dpi;
    TVXUnits Units;
    double Expected;
  };
  const Case cases[] = {
      {200, 1, 100, vxuInches, 2.0},          // 200 image pixels in an inch at 100 dpi
      {100, 1, 254, vxuCentimeters, 1.0},     // 1 cm at 254 dpi is 100 pixels
      {100, 10, 254, vxuMillimeters, 1.0},    // the same length in millimetres
      {300, 1, 100, vxuFeet, 0.25},           // a foot at 100 dpi is 1200 pixels
      {3600, 1, 100, vxuYards, 1.0},          // a yard is 36 inches
      {254, 1000, 254, vxuMicrons, 25.4},     // a millimetre's worth spans 254 pixels
      {100, 0.0254, 100, vxuMeters, 1.0},     // an inch in metres
  };
  for (const Case& c : cases) {
    const auto scale = detail::measuringScale(c.Pixels, c.Value, c.Dpi, detail::unitsPerInch(c.Units));
    ASSERT_TRUE(scale.has_value()) << c.Pixels << " px, unit " << int(c.Units);
    EXPECT_NEAR(*scale, c.Expected, 1e-9) << c.Pixels << " px, unit " << int(c.Units);
  }
}

TEST(ViewServiceRules, MeasuringScaleRefusesWhatWouldDivideByZero) {
  EXPECT_FALSE(detail::measuringScale(100, 1, 0, 1.0).has_value());
  EXPECT_FALSE(detail::measuringScale(100, 0, 100, 1.0).has_value());
  EXPECT_TRUE(testing::raises<EVXException>([] { detail::unitsPerInch(vxuPixels); }, "Invalid TVXUnit"));
  EXPECT_TRUE(
      testing::raises<EVXException>([] { detail::unitsPerInch(static_cast<TVXUnits>(200)); }, "Invalid TVXUnit"));
}

TEST(ViewServiceRules, ZoneCursorSizePacking) {
  struct Case {
    int32_t Packed;
    int32_t Width, Height;
    int32_t Repacked;
  };
  const Case cases[] = {
      {50, 50, 50, 50},
      {9999, 9999, 9999, 9999},
      {300040, 30, 40, 300040},
      {400030, 40, 30, 400030},
      {200020, 20, 20, 20},  // equal sides read back as the plain size
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const detail::ZoneCursorExtent e = detail::unpackZoneCursorSize(c.Packed);
    EXPECT_EQ(e.Width, c.Width) << c.Packed;
    EXPECT_EQ(e.Height, c.Height) << c.Packed;
    EXPECT_EQ(detail::packZoneCursorSize(e.Width, e.Height), c.Repacked) << c.Packed;
  }
}

TEST(ViewServiceRules, PostFramesRingLagsByTheDelay) {
  // Delay 1000 at interval 100: 12 slots, of which the indices use 11; the
  // frame written at tick n is read at tick n + 10.
  const int32_t size = detail::postFramesRingSize(1000, 100);
  EXPECT_EQ(size, 12);
  std::vector<int32_t> slot(size, 0);
  int32_t readIndex = 0, writeIndex = 0, elapsed = 0;
  std::vector<int32_t> shown;
  for (int32_t tick = 1; tick <= 30; ++tick) {
    elapsed += 100;
    if (elapsed > 1000) {
      shown.push_back(slot[readIndex]);
      readIndex = detail::postFramesNextIndex(readIndex, size);
    }
    slot[writeIndex] = tick;
    writeIndex = detail::postFramesNextIndex(writeIndex, size);
    ASSERT_LT(writeIndex, size - 1);
  }
  ASSERT_EQ(shown.size(), 20u);
  for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], static_cast<int32_t>(i) + 1);
  EXPECT_EQ(detail::postFramesRingSize(50, 100), 2);
  EXPECT_EQ(detail::postFramesNextIndex(0, 2), 0);
}

TEST(ViewServiceRules, LegacySetText) {
  struct Case {
    const char* Text;
    std::vector<std::string> Members;
  };
  const Case cases[] = {
      {"[]", {}},
      {"[miZoom]", {"miZoom"}},
      {"  [miZoom, miScroll ,miMoveLayers]  ", {"miZoom", "miScroll", "miMoveLayers"}},
      {"[a,,b]", {"a", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(detail::legacySetMembers(c.Text), c.Members) << c.Text;
  for (const char* bad : {"", "True", "miZoom", "[miZoom", "[miZoom] x", "12"})
    EXPECT_TRUE(testing::raises<EVXException>([bad] { detail::legacySetMembers(bad); }, "Not a set")) << bad;
}

TEST(ViewServiceRules, LegacyNamesMapByChecksum) {
  struct Case {
    const char* Name;
    bool Known;
    bool Layer;
    uint8_t Ordinal;
  };
  const Case cases[] = {
      {"miZoom", true, false, 0},          {"miSelect", true, false, 3},
      {"miMeasureAngle", true, false, 19}, {"miMoveLayers", true, true, 0},
      {"miDrawCreatePolylineLayers", true, true, 11},
      {"miNoSuchMode", false, false, 0},
  };
  for (const Case& c : cases) {
    const auto mode = detail::legacyMouseModeByChecksum(detail::legacyNameChecksum(c.Name));
    ASSERT_EQ(mode.has_value(), c.Known) << c.Name;
    if (!mode) continue;
    EXPECT_EQ(mode->Layer, c.Layer) << c.Name;
    EXPECT_EQ(mode->Ordinal, c.Ordinal) << c.Name;
  }
  // The checksum itself: ('a' ^ 1) + ('b' ^ 2).
  EXPECT_EQ(detail::legacyNameChecksum("ab"), ('a' ^ 1) + ('b' ^ 2));
}

}  // namespace
}  // namespace varnexa
