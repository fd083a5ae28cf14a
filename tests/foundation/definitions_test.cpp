/*
 * Pins values and layouts that other code depends on: the byte order of pixel records, enumeration
 * ordinals, starting values and rounding. Array types are compared by static_assert, so a mismatch
 * there stops the build, while the remaining checks run as separate tests that share no state.
 * Layout checks copy a record into plain bytes or words, so they see memory order and not field
 * names.
 */
#include "foundation/tovxdefs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

namespace varnexa {
namespace {

TEST(Definitions, PixelRecordsKeepTheirByteOrder) {
  const TRGB rgb{1, 2, 3};  // b, g, r
  uint8_t bytes[3];
  std::memcpy(bytes, &rgb, 3);
  EXPECT_EQ(bytes[0], 1) << "TRGB starts with blue";
  EXPECT_EQ(bytes[2], 3);

  TRGB48 rgb48;
  // g is left alone here, so the middle word is not compared.
  rgb48.r = 0x1111;
  rgb48.b = 0x3333;
  uint16_t words[3];
  std::memcpy(words, &rgb48, 6);
  EXPECT_EQ(words[0], 0x1111) << "TRGB48 starts with red";
  EXPECT_EQ(words[2], 0x3333);

  const TCIELab lab{200, -5, 7};
  // Signed bytes suit the two negative-capable fields; the first one, 200, reads as -56 in an
  // int8_t and is cast back before comparing.
  int8_t labBytes[3];
  std::memcpy(labBytes, &lab, 3);
  EXPECT_EQ(static_cast<uint8_t>(labBytes[0]), 200);
  EXPECT_EQ(labBytes[1], -5);
  EXPECT_EQ(offsetof(TBitmapInfoHeader256, biClrImportant), 36u);
  // 36 plus a four-byte field gives 40, so the palette follows the header without a gap.
  EXPECT_EQ(offsetof(TBitmapInfoHeader256, Palette), 40u);
}

// Each open-ended array type has no fixed length and holds what its pointer
// type addresses, so a row or list passed either way reads the same elements.
template <class Array, class Pointer>
constexpr bool openArrayOf() {
  // True for T[] but not for T[N], so giving one of these types a fixed length fails the asserts
  // below.
  return std::is_unbounded_array_v<Array> &&
         std::is_same_v<std::remove_extent_t<Array>, std::remove_pointer_t<Pointer>>;
}
static_assert(openArrayOf<TRGBROW, PRGBROW>());
static_assert(openArrayOf<TPointArray, PPointArray>());
static_assert(openArrayOf<TVXPointArray, PVXPointArray>());
static_assert(openArrayOf<TDPointArray, PDPointArray>());
static_assert(openArrayOf<TPointerArray, PPointerArray>());
static_assert(openArrayOf<TDoubleArray, PDoubleArray>());
static_assert(openArrayOf<IntegerArray, pIntegerArray>());
static_assert(openArrayOf<int64array, pint64array>());
static_assert(std::is_same_v<TVXArrayOfTRGB::value_type, TRGB> && sizeof(TVXArrayOfTRGB::value_type) == 3);
static_assert(std::is_same_v<TVXDPointArray::value_type, TDPoint>);

TEST(Definitions, EnumerationOrdinalsAreStable) {
  // Ordinals are stored in files; a spot check at both ends of each long list.
  EXPECT_EQ(vx32RGB, 10);
  EXPECT_EQ(vxlLuminosity2, 43);
  EXPECT_EQ(vxsTag2Down, 99);
  EXPECT_EQ(rfWICFant, 17);
  EXPECT_EQ(msNorwegian, 24);
  EXPECT_EQ(vxosUnknown, 11);
  EXPECT_EQ(VXMsg_AdjustTheCurvatureOfTheLine, 844);
}

TEST(Definitions, EmptyFormatSetDiffersFromNullOnly) {
  TVXPixelFormatSet empty;
  // A set holding vxnull has a member, so it must not count as empty.
  TVXPixelFormatSet nullOnly{vxnull};
  EXPECT_TRUE(empty.Empty());
  EXPECT_FALSE(nullOnly.Empty());
  EXPECT_NE(empty, nullOnly);
  EXPECT_TRUE(nullOnly.Contains(vxnull));
  EXPECT_FALSE(nullOnly.Contains(vx1g));
}

TEST(Definitions, ProgressRecordInitialisation) {
  TProgressRec rec;
  rec.val = 7;
  rec.per1 = 2.5;
  bool abortFlag = true;
  int calls = 0;
  VXInitProgressRec(nullptr, &abortFlag, rec, [&](TObject*, int32_t) { ++calls; });
  EXPECT_EQ(rec.val, 7) << "counters stay";
  EXPECT_EQ(rec.per1, 2.5);
  EXPECT_EQ(rec.Aborting, &abortFlag);
  ASSERT_TRUE(rec.fOnProgress);
  rec.fOnProgress(nullptr, 50);
  EXPECT_EQ(calls, 1);

  // The cast selects the pointer overload; the flag set up above is not passed and must stay true.
  VXInitNullProgress(static_cast<pboolean>(nullptr), true, rec);
  EXPECT_FALSE(rec.fOnProgress) << "an absent flag still clears the handler";
  EXPECT_EQ(rec.Aborting, nullptr);
  EXPECT_TRUE(abortFlag);

  // Here the flag itself is passed: its address is stored and it is reset to false.
  VXInitNullProgress(abortFlag, true, rec);
  EXPECT_EQ(rec.Aborting, &abortFlag);
  EXPECT_FALSE(abortFlag);
}

TEST(Definitions, SoftShadowDefaultsAndAssign) {
  TVXVSoftShadow a;
  EXPECT_FALSE(a.Enabled);
  EXPECT_EQ(a.Radius, 3.0);
  EXPECT_EQ(a.OffsetX, 3);
  EXPECT_EQ(a.Intensity, 100);
  TVXVSoftShadow b;
  b.Enabled = true;
  b.Radius = 7.5;
  b.OffsetY = -2;
  b.ShadowColor = {9, 8, 7};
  a.Assign(b);
  EXPECT_TRUE(a.Enabled);
  EXPECT_EQ(a.Radius, 7.5);
  EXPECT_EQ(a.OffsetY, -2);
  EXPECT_EQ(a.ShadowColor, (TRGB{9, 8, 7}));
}

TEST(Definitions, PointConversionsRoundHalfToEven) {
  // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, where rounding half up would give
  // 3 and 4.
  EXPECT_EQ(VXDPointToPoint(VXDPoint(2.5, -1.5)), (TPoint{2, -2}));
  EXPECT_EQ(VXDPointToPoint(VXDPoint(3.5, 0.49)), (TPoint{4, 0}));
  EXPECT_EQ(VXPointToDPoint(TPoint{-3, 4}), VXDPoint(-3, 4));
}

TEST(Definitions, WordTablesHaveOneSlotPerWord) {
  // One more than the highest message ordinal checked above, 844, so that ordinal is still a valid
  // index.
  EXPECT_EQ(VXWordTable().size(), 845u);
  EXPECT_TRUE(VXCustomWords().empty());
}

}  // namespace
}  // namespace varnexa
