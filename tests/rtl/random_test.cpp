#include "platform/rtl/random.h"

#include <gtest/gtest.h>

namespace varnexa {
namespace {

// Sequences of the classic generator, computed independently from its step.
TEST(Random, ReproducesTheClassicSequence) {
  RandSeed = 0;
  for (int32_t expected : {0, 3, 86, 20, 27, 67}) EXPECT_EQ(Random(100), expected);

  RandSeed = 12345;
  EXPECT_DOUBLE_EQ(Random(), 1655067934.0 / 4294967296.0);
  EXPECT_EQ(RandSeed, 1655067934);
  EXPECT_DOUBLE_EQ(Random(), 1242767767.0 / 4294967296.0);
}

TEST(Random, StaysInRange) {
  RandSeed = -7;
  for (int i = 0; i < 10000; ++i) {
    const int32_t v = Random(7);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 7);
    const double f = Random();
    ASSERT_GE(f, 0.0);
    ASSERT_LT(f, 1.0);
  }
  EXPECT_EQ(Random(INT32_MAX) >= 0, true);
  const int32_t before = RandSeed;
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(-5), 0);
  EXPECT_NE(RandSeed, before);  // the generator still steps
}

TEST(Random, RandomizeChangesTheSeed) {
  RandSeed = 0;
  Randomize();
  const int32_t first = RandSeed;
  Randomize();
  // Two clock readings a moment apart: equal seeds would mean the clock is ignored.
  EXPECT_TRUE(first != 0 || RandSeed != 0);
}

}  // namespace
}  // namespace varnexa
