/*
 * Checks small helpers with fixed tables: bits per sample and sample counts for pixel formats and
 * bit counts, points along a Bezier curve, and two conversions of buffers and rectangles.
 */
#include "foundation/small_conversions.h"

#include <gtest/gtest.h>

namespace varnexa {
namespace {

TEST(SmallConversions, BitsAndSamplesOfPixelFormats) {
  struct Case { TVXPixelFormat f; int32_t bits, samples; };
  // The bits are per sample, so a 32-bit RGB format gives 8 and 4. Formats without a case of their
  // own, such as vxnull, give 8 and 3.
  for (const Case c : {Case{vx1g, 1, 1}, {vx8p, 8, 1}, {vx8g, 8, 1}, {vx16g, 16, 1}, {vx32RGB, 8, 4},
                       {vx24RGB, 8, 3}, {vxCMYK, 8, 3}, {vx48RGB, 8, 3}, {vx32f, 8, 3}, {vxnull, 8, 3}}) {
    int32_t bits = -1, samples = -1;
    VXPixelFormatToBitsAndSamples(c.f, bits, samples);
    EXPECT_EQ(bits, c.bits) << int(c.f);
    EXPECT_EQ(samples, c.samples) << int(c.f);
  }
}

TEST(SmallConversions, BitsAndSamplesOfBitCounts) {
  struct Case { int32_t count; bool alpha; int32_t bits, samples; };
  // 15 bits split into 5 per sample, yet 16 reports 8. Alpha matters only at 32 bits, where it
  // adds the fourth sample.
  for (const Case c : {Case{1, false, 1, 1}, {4, true, 4, 1}, {8, false, 8, 1}, {15, false, 5, 3}, {16, false, 8, 3},
                       {24, true, 8, 3}, {32, true, 8, 4}, {32, false, 8, 3}, {0, false, 8, 3}}) {
    int32_t bits = -1, samples = -1;
    VXBitCountToBitsAndSamples(c.count, c.alpha, bits, samples);
    EXPECT_EQ(bits, c.bits) << c.count;
    EXPECT_EQ(samples, c.samples) << c.count;
  }
}

TEST(SmallConversions, BezierPoints) {
  TPoint pts[4];
  // Evenly spaced control points make x equal to 30t, at t = 1/4 to 4/4: 7.5, 15, 22.5 and 30.
  // Halves round to the even number, giving 8 and 22; the start point is not part of the output.
  VXBezierPoints({0, 0}, {10, 0}, {20, 0}, {30, 0}, pts, 4);
  EXPECT_EQ(pts[0], (TPoint{8, 0}));
  EXPECT_EQ(pts[1], (TPoint{15, 0}));
  EXPECT_EQ(pts[2], (TPoint{22, 0}));
  EXPECT_EQ(pts[3], (TPoint{30, 0}));

  TPoint one{-1, -1};
  VXBezierPoints({0, 0}, {5, 9}, {7, 3}, {40, 20}, &one, 1);
  EXPECT_EQ(one, (TPoint{40, 20})) << "only the end point";

  TPoint untouched{-1, -1};
  VXBezierPoints({0, 0}, {5, 9}, {7, 3}, {40, 20}, &untouched, 0);
  EXPECT_EQ(untouched, (TPoint{-1, -1}));
}

TEST(SmallConversions, BufferToStringAndZeroRect) {
  std::string s = "old";
  const char data[] = {'a', '\0', 'b'};
  VXBufferToAnsiString(s, data, 3);
  EXPECT_EQ(s, std::string(data, 3)) << "embedded zero bytes are kept";
  EXPECT_TRUE(VXRectIsZero(TRect{}));
  EXPECT_FALSE(VXRectIsZero(TRect{0, 0, 0, 1}));
}

}  // namespace
}  // namespace varnexa
