#include "coders/bitrows/bit_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace varnexa {
namespace {

TEST(BitRows, CopiesBitsAcrossByteBoundariesAndKeepsTheRest) {
  const uint8_t source[2] = {0b1011'0110, 0b0100'0001};
  uint8_t dest[3] = {0xFF, 0x00, 0xFF};
  // Ten bits from source bit 3 (1,0,1,1,0,0,1,0,0,0) to dest bit 6.
  VXCopyBitsBitwise(dest, source, 6, 3, 10);
  EXPECT_EQ(dest[0], 0b1111'1110);
  EXPECT_EQ(dest[1], 0b1100'1000);
  EXPECT_EQ(dest[2], 0xFF);  // past the run: untouched
  EXPECT_NE(VXGetBit(dest, 6), 0);
  EXPECT_EQ(VXGetBit(dest, 7), 0);
}

TEST(BitRows, SwapsRedAndBlue) {
  const std::vector<uint8_t> bgr{1, 2, 3, 4, 5, 6};
  std::vector<uint8_t> out(6);
  VXCopySwapRB(out.data(), bgr.data(), 2);
  EXPECT_EQ(out, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
  VXSwapRB24(out.data(), 2);
  EXPECT_EQ(out, bgr);
  std::vector<uint16_t> wide{1, 2, 3, 4, 5, 6};
  VXSwapRB48(wide.data(), 2);
  EXPECT_EQ(wide, (std::vector<uint16_t>{3, 2, 1, 6, 5, 4}));
}

// Every length (the fast path takes five pixels a step and leaves the rest
// to the plain loop), copying and in place, and nothing past the row is
// touched.
TEST(BitRows, SwapsRowsOfEveryLength) {
  for (int32_t count = 0; count <= 40; ++count) {
    SCOPED_TRACE(count);
    std::vector<uint8_t> source(static_cast<size_t>(count) * 3 + 4);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 37 + 11);
    std::vector<uint8_t> expected = source;
    for (int32_t p = 0; p < count; ++p) std::swap(expected[static_cast<size_t>(p) * 3], expected[static_cast<size_t>(p) * 3 + 2]);
    std::vector<uint8_t> copied(source.size(), 0xEE);
    VXCopySwapRB(copied.data(), source.data(), count);
    EXPECT_TRUE(std::equal(copied.begin(), copied.begin() + count * 3, expected.begin()));
    EXPECT_TRUE(std::all_of(copied.begin() + count * 3, copied.end(), [](uint8_t b) { return b == 0xEE; }));
    std::vector<uint8_t> inPlace = source;
    VXSwapRB24(inPlace.data(), count);
    EXPECT_EQ(inPlace, expected);
  }
}

}  // namespace
}  // namespace varnexa
