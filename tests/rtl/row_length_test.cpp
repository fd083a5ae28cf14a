/*
 * Checks the byte length of bitmap rows padded to 32-bit words, and of rows with an alignment
 * passed in, against literal results. A DibRowCase ties one width to nine byte counts, which
 * expectDibRows walks in step with the depth array. Small widths test the padding, huge ones the
 * width of the arithmetic, and bad arguments the -1 result.
 */
#include "platform/rtl/row_length.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

namespace varnexa {
namespace {

// The order matters: bytes[i] in a table row belongs to the depth at i, so a new depth needs a new
// column in every row.
constexpr std::array<int64_t, 9> kRowTestDepths{1, 4, 8, 15, 16, 24, 32, 48, 64};

struct DibRowCase {
  int64_t width;
  std::array<int64_t, 9> bytes;  // one per depth of kRowTestDepths
};

void expectDibRows(const DibRowCase& c) {
  for (size_t i = 0; i < kRowTestDepths.size(); ++i)
    EXPECT_EQ(detail::dibRowLength(c.width, kRowTestDepths[i]), c.bytes[i])
        << c.width << " pixels of " << kRowTestDepths[i] << " bits";
}

// Seven pixels of 15 bits take 105 bits, which round up to 128, so the row is 16 bytes.
TEST(DibRowLength, PadsEveryDepthToWholeWords) {
  for (const DibRowCase& c : {
           DibRowCase{0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
           {1, {4, 4, 4, 4, 4, 4, 4, 8, 8}},
           {7, {4, 4, 8, 16, 16, 24, 28, 44, 56}},
           {8, {4, 4, 8, 16, 16, 24, 32, 48, 64}},
           {31, {4, 16, 32, 60, 64, 96, 124, 188, 248}},
           {32, {4, 16, 32, 60, 64, 96, 128, 192, 256}},
           {33, {8, 20, 36, 64, 68, 100, 132, 200, 264}},
       })
    expectDibRows(c);
}

TEST(DibRowLength, WidthsNearThe32BitLimitDoNotWrap) {
  // Width x bits passes 32 bits long before the row does: a wrapped product
  // would size the row far too small.
  for (const DibRowCase& c : {
           // At 4 bits the first width gives exactly 2^32 bits, which a 32-bit product would turn
           // into 0 instead of 536870912 bytes.
           DibRowCase{1073741824, {134217728, 536870912, 1073741824, 2013265920, 2147483648, 3221225472,
                                   4294967296, 6442450944, 8589934592}},
           {2147483615, {268435452, 1073741808, 2147483616, 4026531780, 4294967232, 6442450848, 8589934460,
                         12884901692, 17179868920}},
           {2147483646, {268435456, 1073741824, 2147483648, 4026531840, 4294967292, 6442450940, 8589934584,
                         12884901876, 17179869168}},
           {2147483647, {268435456, 1073741824, 2147483648, 4026531840, 4294967296, 6442450944, 8589934588,
                         12884901884, 17179869176}},
       })
    expectDibRows(c);
}

TEST(DibRowLength, ArgumentsOutsideThe32BitRangeGiveMinusOne) {
  constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max();
  struct Case { int64_t width, bits, alignment; };
  // One argument is bad per case, so a failure points at its check. The last alignment, 2^31, is a
  // power of two and is refused for its size.
  for (const Case c : {Case{-1, 24, 32}, {10, -1, 32}, {kMax32 + 1, 1, 32}, {10, kMax32 + 1, 32},
                       {std::numeric_limits<int64_t>::max(), 64, 32}, {10, 24, 0}, {10, 24, 12},
                       {10, 24, -32}, {10, 24, kMax32 + 1}})
    EXPECT_EQ(detail::rowLength(c.width, c.bits, c.alignment), -1) << c.width << " " << c.bits << " " << c.alignment;
  EXPECT_EQ(detail::dibRowLength(-1, 24), -1);
}

}  // namespace
}  // namespace varnexa
