/*
 * Exercises the growable containers: the typed integer, double and record lists, the index-based
 * VXQuickSort, TVXByteArray and TVXWideStrings. The list tests change a list through SetCount,
 * Add, Insert, Delete or Assign and then compare items, capacity and the Changed flags with exact
 * expectations. Flags pile up from call to call, so SetChanged({}) comes first wherever a test
 * must see what a single operation flagged. Sorting is tried with proper compares and with random
 * answers. The tests share no objects, so their order does not matter.
 */
#include "foundation/typed_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "foundation/byte_array.h"
#include "foundation/definitions.h"
#include "foundation/quick_sort.h"
#include "foundation/wide_strings.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "tests/support/exceptions.h"

namespace varnexa {
namespace {

using testing::raises;

std::vector<int32_t> itemsOf(const TVXIntegerList& list) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < list.Count(); ++i) v.push_back(list.GetItem(i));
  return v;
}

// The first SetCount on an empty list takes exactly the 10 slots asked for. Growing past them
// doubles the block, so 11 items give a capacity of 20, while shrinking the count to 3 leaves it
// at 10.
TEST(ListsTypedList, CountGrowsByDoublingAndNeverShrinksTheBlock) {
  TVXIntegerList list;
  list.SetCount(10);
  EXPECT_EQ(list.Capacity(), 10);
  list.SetItem(5, 55);
  list.SetCount(3);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Capacity(), 10);
  list.SetCount(11);
  EXPECT_EQ(list.Capacity(), 20);
  // Slots coming back into use read as zero, not as what they held.
  EXPECT_EQ(list.GetItem(5), 0);
  EXPECT_TRUE(list.Changed().Contains(vxlItems));
  EXPECT_THROW(list.SetCount(-1), EListError);
}

// Both operations fit the block to the new count, unlike the doubling in SetCount: two items after
// Delete mean a capacity of 2, and four after the Insert at the front mean 4.
TEST(ListsTypedList, DeleteAndInsertRebuildTheBlockToTheCount) {
  TVXDoubleList list;
  list.Add(1.5);
  list.Add(2.5);
  list.Add(3.5);
  list.SetChanged({});
  list.Delete(1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Capacity(), 2);
  EXPECT_EQ(list.GetItem(1), 3.5);
  EXPECT_TRUE(list.Changed().Contains(vxlItems));

  list.SetChanged({});
  // With two items the valid indices are 0 and 1. Delete ignores a bad index quietly, whereas
  // Insert raises on a negative one.
  list.Delete(2);
  list.Delete(-1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_TRUE(list.Changed().Empty()) << "a bad index changes nothing";

  list.Insert(5, 9.0);  // past the end: appended
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetItem(2), 9.0);
  list.Insert(0, 0.5);
  EXPECT_EQ(list.Capacity(), 4);
  EXPECT_EQ(list.GetItem(0), 0.5);
  EXPECT_EQ(list.GetItem(1), 1.5);
  EXPECT_THROW(list.Insert(-1, 1.0), EVXException);
}

// With == the search for 0.0 would already stop at the -0.0 in slot 0, and a NaN would be found
// nowhere. Comparing the bits tells the zeros apart, giving 2 and 0, and finds the NaN in slot 1
// because the very same pattern is searched for.
TEST(ListsTypedList, IndexOfComparesDoublesBitForBit) {
  TVXDoubleList list;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  list.Add(-0.0);
  list.Add(nan);
  list.Add(0.0);
  EXPECT_EQ(list.IndexOf(0.0), 2);
  EXPECT_EQ(list.IndexOf(-0.0), 0);
  EXPECT_EQ(list.IndexOf(nan), 1);
  EXPECT_EQ(list.IndexOf(7.0), -1);
}

// Reading and writing differ at a bad index: GetItem has no value to hand back and raises, while
// SetItem returns quietly and raises no flag.
TEST(ListsTypedList, ItemAccessOutsideTheListRaisesOrChangesNothing) {
  TVXIntegerList list;
  list.Add(4);
  EXPECT_THROW(list.GetItem(1), EVXException);
  EXPECT_THROW(list.GetItem(-1), EVXException);
  list.SetChanged({});
  list.SetItem(1, 9);
  EXPECT_TRUE(list.Changed().Empty());
  list.SetItem(0, 9);
  EXPECT_EQ(list.GetItem(0), 9);
  EXPECT_TRUE(list.Changed().Contains(vxlItems));
}

TEST(ListsTypedList, CurrentValueFiresOnlyOnChangeAndRangeSettersAlwaysFlag) {
  int gets = 0;
  std::vector<double> sets;
  // The callbacks are created before the list has an address to compare with, so they capture this
  // pointer by reference and it is filled in right after construction.
  TVXDoubleList* self = nullptr;
  TVXDoubleList list(
      [&](TObject* sender, void* value) {
        EXPECT_EQ(sender, self);
        ++gets;
        if (gets == 2) *static_cast<double*>(value) = 42.0;  // the owner refreshes the value
      },
      [&](TObject*, void* value) { sets.push_back(*static_cast<double*>(value)); });
  self = &list;

  list.SetCurrentValue(0.0);  // same as the cleared value
  EXPECT_TRUE(sets.empty());
  EXPECT_FALSE(list.Changed().Contains(vxlCurrentValue));
  list.SetCurrentValue(2.0);
  EXPECT_EQ(sets, std::vector<double>{2.0});
  EXPECT_TRUE(list.Changed().Contains(vxlCurrentValue));

  const double nan = std::numeric_limits<double>::quiet_NaN();
  list.SetCurrentValue(nan);
  list.SetCurrentValue(nan);
  EXPECT_EQ(sets.size(), 3u) << "a NaN always counts as a change";

  EXPECT_TRUE(std::isnan(list.CurrentValue()));
  EXPECT_EQ(list.CurrentValue(), 42.0);
  // Two gets for two reads also show that SetCurrentValue compares with the stored value without
  // asking the get callback.
  EXPECT_EQ(gets, 2);

  list.SetChanged({});
  list.SetRangeMin(list.RangeMin());
  EXPECT_TRUE(list.Changed().Contains(vxlRange));
  EXPECT_FALSE(list.Changed().Contains(vxlItems));

  TVXIntegerList ints;
  ints.SetCurrentValue(0);
  EXPECT_TRUE(ints.Changed().Empty());
  ints.SetRangeStep(0);
  EXPECT_EQ(ints.Changed(), TVXListChanges{vxlRange});
}

// Clear gives up the block, zeroes the range and the current value and drops the flags. The item
// size of 4 has to survive, or the Add that follows could not store its item.
TEST(ListsTypedList, ClearEmptiesItemsFlagsRangeAndValue) {
  TVXIntegerList list;
  list.Add(1);
  list.SetRangeMin(-5);
  list.SetRangeMax(5);
  list.SetRangeStep(1);
  list.SetCurrentValue(3);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
  EXPECT_TRUE(list.Changed().Empty());
  EXPECT_EQ(list.RangeMin(), 0);
  EXPECT_EQ(list.RangeMax(), 0);
  EXPECT_EQ(list.RangeStep(), 0);
  EXPECT_EQ(list.CurrentValue(), 0);
  EXPECT_EQ(list.ItemSize(), 4);
  list.Add(8);
  EXPECT_EQ(itemsOf(list), std::vector<int32_t>{8});
}

// Callbacks belong to the list object and not to its contents. The counters show it: sourceSets
// ends at 1 from the source's own SetCurrentValue(9), and targetSets reaches 1 with the
// SetCurrentValue(1) made after the copy.
TEST(ListsTypedList, AssignCopiesItemsRangeAndFlagsButKeepsCallbacks) {
  int sourceSets = 0;
  int targetSets = 0;
  TVXIntegerList source(nullptr, [&](TObject*, void*) { ++sourceSets; });
  source.Add(7);
  source.Add(9);
  source.SetRangeMin(1);
  source.SetRangeMax(10);
  source.SetCurrentValue(9);
  TVXIntegerList target(nullptr, [&](TObject*, void*) { ++targetSets; });
  target.SetCount(10);
  target.SetChanged({});

  target.Assign(&source);
  EXPECT_EQ(itemsOf(target), (std::vector<int32_t>{7, 9}));
  EXPECT_EQ(target.Capacity(), 2);
  EXPECT_EQ(target.Changed(), source.Changed());
  EXPECT_EQ(target.RangeMin(), 1);
  EXPECT_EQ(target.RangeMax(), 10);
  EXPECT_EQ(target.CurrentValue(), 9);
  EXPECT_EQ(targetSets, 0) << "values are copied raw";

  target.Add(11);  // the block was cut to the count and must grow again
  target.Add(12);
  EXPECT_EQ(itemsOf(target), (std::vector<int32_t>{7, 9, 11, 12}));
  target.SetCurrentValue(1);
  EXPECT_EQ(targetSets, 1);
  EXPECT_EQ(sourceSets, 1);

  // A null source is ignored and not treated as an empty list, so the four items stay.
  target.Assign(nullptr);
  EXPECT_EQ(target.Count(), 4);
}

// The class has to be checked before anything is copied. Had ints taken over the item size of the
// double list, its 4-byte items would be read at wrong offsets, hence the look at ItemSize and the
// further Add.
TEST(ListsTypedList, AssignFromAnotherClassRaisesAndChangesNothing) {
  TVXDoubleList doubles;
  doubles.Add(1.0);
  TVXIntegerList ints;
  ints.Add(3);
  EXPECT_THROW(ints.Assign(&doubles), EInvalidCast);
  EXPECT_EQ(ints.ItemSize(), 4);
  EXPECT_EQ(itemsOf(ints), std::vector<int32_t>{3});
  ints.Add(4);  // still 4-byte items
  EXPECT_EQ(itemsOf(ints), (std::vector<int32_t>{3, 4}));
  EXPECT_THROW(doubles.Assign(&ints), EInvalidCast);
  EXPECT_EQ(doubles.GetItem(0), 1.0);
}

// The first index is tested before the second, so with two bad ones the message names 7 and not
// -1.
TEST(ListsTypedList, ExchangeChecksBothIndicesAndLeavesFlags) {
  TVXIntegerList list;
  list.Add(1);
  list.Add(2);
  list.SetChanged({});
  list.ExchangeItems(0, 1);
  EXPECT_EQ(itemsOf(list), (std::vector<int32_t>{2, 1}));
  EXPECT_TRUE(list.Changed().Empty());
  ASSERT_TRUE(raises<EVXException>([&] { list.ExchangeItems(7, -1); }, "List index out of bounds (7)"));
  ASSERT_TRUE(raises<EVXException>([&] { list.ExchangeItems(1, 2); }, "List index out of bounds (2)"));
}

// Gives n consecutive values starting at -n / 2, in an order fixed by the seed: 1001 yields -500
// to 500. The negative half catches a compare that treats items as unsigned.
std::vector<int32_t> shuffled(int32_t n, uint32_t seed) {
  std::vector<int32_t> v(static_cast<std::size_t>(n));
  std::iota(v.begin(), v.end(), -n / 2);
  std::mt19937 rng(seed);
  std::shuffle(v.begin(), v.end(), rng);
  return v;
}

TEST(ListsTypedList, SortOrdersEveryShapeOfInput) {
  std::vector<int32_t> reversed(300);
  std::iota(reversed.rbegin(), reversed.rend(), 0);
  const std::vector<std::vector<int32_t>> inputs = {
      {}, {5}, {2, 1}, {1, 2, 3, 4}, reversed, std::vector<int32_t>(100, 7), {3, 1, 3, 1, 2, 2, 3}, shuffled(1001, 1)};
  for (const auto& input : inputs) {
    TVXIntegerList list;
    for (int32_t v : input) list.Add(v);
    int compares = 0;
    list.Sort([&](const void* a, const void* b) {
      ++compares;
      int32_t x, y;
      std::memcpy(&x, a, 4);
      std::memcpy(&y, b, 4);
      return x < y ? -1 : x > y ? 1 : 0;
    });
    std::vector<int32_t> expected = input;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(itemsOf(list), expected) << input.size();
    if (input.size() < 2) {
      EXPECT_EQ(compares, 0);
    }
  }
}

TEST(ListsTypedList, SortWithAnInconsistentCompareStaysInsideTheList) {
  // NaNs make a float comparison inconsistent; the sort must neither read
  // outside the list nor lose items.
  TVXRecordList list(16);
  std::vector<uint8_t> record(16);
  for (int i = 0; i < 500; ++i) {
    // The record's number goes into its first two bytes, low byte first, so that it can be
    // recognised after the sort: 300 becomes 0x2C and 0x01, read back as 44 | 256.
    record[0] = static_cast<uint8_t>(i);
    record[1] = static_cast<uint8_t>(i >> 8);
    list.Add(record.data());
  }
  std::mt19937 rng(3);
  list.Sort([&](const void*, const void*) { return static_cast<int32_t>(rng() % 3) - 1; });
  std::vector<int> seen;
  for (int i = 0; i < list.Count(); ++i) {
    const auto* p = static_cast<const uint8_t*>(list.GetItem(i));
    seen.push_back(p[0] | (p[1] << 8));
  }
  // The order means nothing after random answers, so the numbers are sorted first. Equality with 0
  // to 499 then proves that no record was lost or stored twice.
  std::sort(seen.begin(), seen.end());
  std::vector<int> all(500);
  std::iota(all.begin(), all.end(), 0);
  EXPECT_EQ(seen, all);
}

TEST(ListsRecordList, RecordsAreCopiedInAndAddressedInPlace) {
  struct Rec {
    int32_t a;
    double b;
  };
  TVXRecordList list(sizeof(Rec));
  const Rec r1{1, 1.5};
  const Rec r2{2, 2.5};
  EXPECT_EQ(list.Add(&r1), 0);
  EXPECT_EQ(list.Add(&r2), 1);
  EXPECT_EQ(list.IndexOf(&r2), 1);
  static_cast<Rec*>(list.GetItem(0))->a = 10;
  EXPECT_EQ(static_cast<const Rec*>(list.GetItem(0))->a, 10);
  EXPECT_EQ(list.IndexOf(&r1), -1);

  // Adding a copy of an own record while the block grows.
  for (int i = 0; i < 40; ++i) list.Add(list.GetItem(list.Count() - 1));
  // The loop takes the count from 2 to 42, copying the last record at each step, so index 41
  // descends from r2. The source lies in the very block that Add may have to replace, so its bytes
  // must be copied before the old block is given up.
  EXPECT_EQ(static_cast<const Rec*>(list.GetItem(41))->b, 2.5);

  list.SetItem(0, list.GetItem(0));
  EXPECT_EQ(static_cast<const Rec*>(list.GetItem(0))->a, 10);
  EXPECT_THROW(list.GetItem(42), EVXException);
  EXPECT_THROW(TVXRecordList(-4), EVXException);
  EXPECT_THROW(TVXRecordList(0), EVXException);
}

TEST(ListsRecordList, CapacityCanBeReservedAndAbsurdSizesFailCleanly) {
  TVXRecordList list(8);
  list.SetCapacity(100);
  EXPECT_EQ(list.Capacity(), 100);
  EXPECT_EQ(list.Count(), 0);
  list.SetCapacity(10);
  EXPECT_EQ(list.Capacity(), 100);

  TVXRecordList huge(1 << 20);
  // 2^22 records of 2^20 bytes make 2^42 bytes, a product that would wrap to 0 in 32 bits. The
  // request must fail before the count changes.
  EXPECT_THROW(huge.SetCount(1 << 22), EOutOfMemory);
  EXPECT_EQ(huge.Count(), 0);
}

// ---------------------------------------------------------------------------

TEST(ListsQuickSort, SortsThroughTheCallbacksOnly) {
  // VXQuickSort sees positions, and the values stay with the caller. The subtraction in the
  // compare cannot overflow because shuffled keeps these values within 500 of zero.
  for (int32_t n : {0, 1, 2, 3, 17, 1000}) {
    std::vector<int32_t> v = shuffled(n, static_cast<uint32_t>(n));
    int calls = 0;
    VXQuickSort(
        n,
        [&](int32_t i, int32_t j) {
          ++calls;
          return v[static_cast<std::size_t>(i)] - v[static_cast<std::size_t>(j)];
        },
        [&](int32_t i, int32_t j) {
          ++calls;
          std::swap(v[static_cast<std::size_t>(i)], v[static_cast<std::size_t>(j)]);
        });
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << n;
    if (n < 2) {
      EXPECT_EQ(calls, 0) << n;
    }
  }
}

TEST(ListsQuickSort, IndicesStayInRangeWhateverCompareAnswers) {
  const int32_t n = 300;
  std::vector<int32_t> v = shuffled(n, 9);
  std::mt19937 rng(5);
  bool inRange = true;
  auto check = [&](int32_t i) { inRange = inRange && i >= 0 && i < n; };
  VXQuickSort(
      n,
      [&](int32_t i, int32_t j) {
        check(i);
        check(j);
        return static_cast<int32_t>(rng() % 3) - 1;
      },
      [&](int32_t i, int32_t j) {
        check(i);
        check(j);
        std::swap(v[static_cast<std::size_t>(i)], v[static_cast<std::size_t>(j)]);
      });
  EXPECT_TRUE(inRange);
}

// ---------------------------------------------------------------------------

TEST(ListsByteArray, ReserveGrowsAndShrinksByBlocks) {
  // The constructor reserves one block up front. Growth sets the reserve to the needed size plus
  // one block, so byte 1025 gives 1025 + 1024 = 2049.
  TVXByteArray bytes(1024);
  EXPECT_EQ(bytes.Reserved(), 1024);
  for (int i = 0; i < 1025; ++i) bytes.AddByte(static_cast<uint8_t>(i));
  EXPECT_EQ(bytes.Size(), 1025);
  EXPECT_EQ(bytes.Reserved(), 2049);
  EXPECT_EQ(bytes.Data[1024], static_cast<uint8_t>(1024));
  EXPECT_EQ(bytes.Data[7], 7);

  bytes.SetSize(2000);  // within the reserve
  EXPECT_EQ(bytes.Reserved(), 2049);
  EXPECT_EQ(bytes.Data[1999], 0);
  bytes.SetSize(1100);  // not more than a block below the reserve
  EXPECT_EQ(bytes.Reserved(), 2049);
  // The gap to the reserve is now 2049, more than a block, so it is cut to 0 + 1024. At size 1100
  // the gap was 949 and nothing was released.
  bytes.SetSize(0);
  EXPECT_EQ(bytes.Size(), 0);
  EXPECT_EQ(bytes.Reserved(), 1024);
  EXPECT_THROW(bytes.SetSize(-1), EVXException);

  bytes.AddByte(9);
  bytes.Clear();
  EXPECT_EQ(bytes.Size(), 0);
  EXPECT_EQ(bytes.Reserved(), 1024);
}

TEST(ListsByteArray, AppendFromStreamTakesWhatTheStreamHas) {
  TStringStream stream("abcdefgh");
  stream.SetPosition(2);
  TVXByteArray bytes(4);
  bytes.AddByte('>');
  EXPECT_EQ(bytes.AppendFromStream(&stream, 3), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.Data), static_cast<std::size_t>(bytes.Size())), ">cde");
  // A count from a damaged file far beyond the stream's end.
  EXPECT_EQ(bytes.AppendFromStream(&stream, 0x7FFFFFFF), 3);
  EXPECT_EQ(bytes.Size(), 7);
  // The reserve must follow the 7 bytes held and not the count asked for, which would demand about
  // 2 GB.
  EXPECT_LT(bytes.Reserved(), 64);
  EXPECT_EQ(bytes.AppendFromStream(&stream, 10), 0);
  EXPECT_EQ(bytes.AppendFromStream(&stream, -5), 0);
  EXPECT_EQ(bytes.Size(), 7);
}

// With a block of 0 the growth rule of size plus block leaves no slack, so the reserve equals the
// size.
TEST(ListsByteArray, ANegativeBlockSizeIsTakenAsZero) {
  TVXByteArray bytes(-100);
  EXPECT_EQ(bytes.BlockSize(), 0);
  for (int i = 0; i < 10; ++i) bytes.AddByte(1);
  EXPECT_EQ(bytes.Size(), 10);
  EXPECT_EQ(bytes.Reserved(), 10);
}

TEST(ListsWideStrings, CopiesEndAtTheirFirstZeroCharacter) {
  TVXWideStrings list;
  EXPECT_EQ(list.Add(u"first"), 0);
  // The explicit length of 5 keeps the inner zero in the argument, so it is the list that cuts the
  // text to "ab".
  EXPECT_EQ(list.Add(std::u16string(u"ab\0cd", 5)), 1);
  EXPECT_EQ(list.GetString(1), u"ab");
  list.SetString(0, u"\u00e9t\u00e9");
  EXPECT_EQ(list.GetString(0), u"\u00e9t\u00e9");
  EXPECT_EQ(list.Count(), 2);
  EXPECT_THROW(list.GetString(2), EListError);
  EXPECT_THROW(list.SetString(-1, u"x"), EListError);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace varnexa
