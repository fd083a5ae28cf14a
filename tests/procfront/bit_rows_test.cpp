#include "coders/bitrows/bit_rows.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace varnexa
