/*
 * Checks the rounding rules of the numeric helpers, which differ: Round sends exact halves to the
 * even neighbour, Trunc cuts toward zero, and MulDiv sends halves away from zero. MulDiv signals
 * failure by returning -1, which a valid calculation can also produce.
 */
#include "platform/rtl/rtl_math.h"

#include <gtest/gtest.h>

namespace varnexa {
namespace {

TEST(RtlMath, RoundHalvesToEven) {
  struct Case { double in; int64_t out; };
  for (const Case c : {Case{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
                       {2.4999, 2}, {2.5001, 3}, {-7.6, -8}}) {
    EXPECT_EQ(Round(c.in), c.out) << c.in;
  }
  // The long double argument follows the same rule for halves.
  EXPECT_EQ(Round(2.5L), 2);
}

TEST(RtlMath, TruncAndFracCutTowardZero) {
  EXPECT_EQ(Trunc(2.9), 2);
  EXPECT_EQ(Trunc(-2.9), -2);
  EXPECT_DOUBLE_EQ(Frac(-2.25), -0.25);
  EXPECT_EQ(Trunc(1e300), INT64_MAX);  // saturates instead of overflowing
}

TEST(RtlMath, MulDivRoundsAndRefusesZeroDivisor) {
  EXPECT_EQ(MulDiv(10, 3, 4), 8);    // 7.5 rounds away from zero
  EXPECT_EQ(MulDiv(-10, 3, 4), -8);
  EXPECT_EQ(MulDiv(10, 1, 3), 3);
  EXPECT_EQ(MulDiv(5, 7, 0), -1);
  EXPECT_EQ(MulDiv(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF), 0x7FFFFFFF);  // 64-bit intermediate
  EXPECT_EQ(MulDiv(0x7FFFFFFF, 4, 1), -1);                          // does not fit
}

}  // namespace
}  // namespace varnexa
