/*
 * Exercises the integer map through its calls for inserting, lookup, iteration, clearing and
 * bucket statistics, then the variant keyed by packed colours. The bucket layout itself is pinned
 * down, because iteration order and the DumpStats text both follow from it: a key's bucket is the
 * absolute value of its remainder by the bucket count minus one, and a new item goes to the front
 * of its bucket.
 */
#include "foundation/integer_map.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "foundation/definitions.h"

namespace varnexa {
namespace {

constexpr int32_t kBuckets = 0x40000;

// The cursor lives in the map, so each call restarts it and leaves it past the last item; an empty
// map gives no keys.
std::vector<int32_t> iterationKeys(TVXIntegerMap& map) {
  std::vector<int32_t> keys;
  for (bool more = map.IterateBegin(); more; more = map.IterateNext()) keys.push_back(map.IterateGetKey());
  return keys;
}

TEST(MapsIntegerMap, SecondInsertOfAKeyFindsTheFirstItem) {
  TVXIntegerMap map(kBuckets);
  TVXIntegerMapItem* first = nullptr;
  TVXIntegerMapItem* again = nullptr;
  EXPECT_TRUE(map.Insert(77, first));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->value, 0);
  first->value = 5;
  EXPECT_FALSE(map.Insert(77, again));
  EXPECT_EQ(again, first);
  EXPECT_EQ(map.KeysCount(), 1);
  EXPECT_TRUE(map.KeyExists(77));
  EXPECT_FALSE(map.KeyExists(78));
  EXPECT_FALSE(map.Insert(77));
  ASSERT_TRUE(map.IterateBegin());
  EXPECT_EQ(map.IterateGetValue(), 5);
}

TEST(MapsIntegerMap, BucketsFollowTheTruncatedRemainderByCountMinusOne) {
  TVXIntegerMap map(kBuckets);
  // 5 and -5 share bucket 5; 262143 = count - 1 falls into bucket 0; the
  // extreme keys hash without overflow.
  for (int32_t key : {5, -5, 262143, INT_MIN, INT_MAX}) EXPECT_TRUE(map.Insert(key));
  EXPECT_EQ(map.KeysCount(), 5);
  EXPECT_TRUE(map.KeyExists(INT_MIN));
  // INT_MIN rem 262143 = -8192, INT_MAX rem 262143 = 8191.
  EXPECT_EQ(map.DumpStats(), "0 => 1\r\n5 => 2\r\n8191 => 1\r\n8192 => 1\r\n");
}

TEST(MapsIntegerMap, IterationRunsBucketByBucketNewestFirst) {
  TVXIntegerMap map(4);  // keys spread over buckets 0..2; bucket 3 stays empty
  // The divisor is 3: bucket 0 takes 3, 6 and 9, bucket 1 takes 1 and -4 (remainder -1), bucket 2
  // takes 2.
  for (int32_t key : {3, 1, 6, 2, 9, -4}) map.Insert(key);
  EXPECT_EQ(iterationKeys(map), (std::vector<int32_t>{9, 6, 3, -4, 1, 2}));
  EXPECT_FALSE(map.IterateNext());
  EXPECT_EQ(map.IterateGetKey(), 0) << "no item under the cursor";

  map.Clear();
  EXPECT_EQ(map.KeysCount(), 0);
  EXPECT_FALSE(map.IterateBegin());
  EXPECT_TRUE(map.Insert(3));
  EXPECT_EQ(iterationKeys(map), std::vector<int32_t>{3});
}

// A count of 1 would make the divisor zero. With 2 the divisor is 1, so all hundred keys leave
// remainder 0.
TEST(MapsIntegerMap, FewerThanTwoBucketsCannotHash) {
  EXPECT_THROW(TVXIntegerMap(1), EVXException);
  EXPECT_THROW(TVXIntegerMap(0), EVXException);
  TVXIntegerMap smallest(2);  // one usable bucket
  for (int32_t key = -50; key < 50; ++key) smallest.Insert(key);
  EXPECT_EQ(smallest.DumpStats(), "0 => 100\r\n");
}

TEST(MapsRGBMap, ColoursArePackedRedGreenBlue) {
  TVXRGBMap map(kBuckets);
  TRGB red;
  red.r = 255;
  EXPECT_TRUE(map.Insert(red));
  // Red takes the highest of the three bytes: 255 * 65536 = 16711680.
  EXPECT_TRUE(map.KeyExists(16711680));
  EXPECT_TRUE(map.KeyExists(red));
  ASSERT_TRUE(map.IterateBegin());
  EXPECT_EQ(map.IterateGetKey(), red);

  TRGB c;
  c.r = 1;
  c.g = 2;
  c.b = 3;
  EXPECT_TRUE(map.Insert(c, 10));
  EXPECT_FALSE(map.Insert(c, 20));  // an existing colour takes the value too
  TVXIntegerMapItem* item = nullptr;
  // This overload hands back the stored item and leaves its value alone.
  EXPECT_FALSE(map.Insert(0x010203, item));
  EXPECT_EQ(item->value, 20);
  EXPECT_EQ(map.KeysCount(), 2);
}

}  // namespace
}  // namespace varnexa
