/*
 * Checks TVXIPTCInfoList, a list of byte items tagged with record and dataset numbers, through its
 * editing calls and its two binary forms. The stream form holds a count and 32-bit item fields;
 * the standard form holds tagged datasets, bare or behind a Photoshop resource header. The two
 * loaders treat damaged input differently: the stream loader throws and leaves the list empty,
 * while the standard loader keeps the items completed before the damage and returns whether it has
 * any.
 */
#include "io/iptc_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/pixel_memory.h"
#include "joined_bytes.h"
#include "platform/rtl/streams.h"
#include "tests/support/streams.h"

namespace varnexa {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::operator+;
using testing::SequentialStream;

Bytes dataOf(const TVXIPTCInfoList& list, int32_t idx) {
  const uint8_t* data = list.GetItemData(idx);
  return data == nullptr ? Bytes() : Bytes(data, data + list.GetItemLength(idx));
}

struct Item {
  int32_t record;
  int32_t dataSet;
  Bytes data;
  bool operator==(const Item&) const = default;
};

std::vector<Item> itemsOf(const TVXIPTCInfoList& list) {
  std::vector<Item> items;
  for (int32_t i = 0; i < list.Count(); ++i) items.push_back({list.GetRecordNumber(i), list.GetDataSet(i), dataOf(list, i)});
  return items;
}

// Adds to what the list already holds, so tests that reuse a list call Clear first. An empty item
// passes length 0, for which the data pointer may be null.
void fill(TVXIPTCInfoList& list, const std::vector<Item>& items) {
  for (const Item& item : items)
    list.AddBufferItem(item.record, item.dataSet, item.data.data(), static_cast<int32_t>(item.data.size()));
}

// The outputs start at a non-null pointer and -1, so the null and 0 expected of an empty list can
// only come from the call. The caller owns the buffer and releases it with freeMem.
Bytes standardForm(const TVXIPTCInfoList& list, bool header) {
  void* buffer = reinterpret_cast<void*>(1);
  int32_t length = -1;
  list.SaveToStandardBuffer(buffer, length, header);
  Bytes bytes;
  if (buffer != nullptr) bytes.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
  else EXPECT_EQ(length, 0);
  freeMem(buffer);
  return bytes;
}

bool loadStandard(TVXIPTCInfoList& list, const Bytes& bytes) {
  return list.LoadFromStandardBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Gives 26 bytes: 14 for the signature with its zero, 4 for 8BIM, 2 for the resource number, 2 for
// an empty name and 4 for the size, high byte first. The explicit 22 keeps the zeros inside the
// text.
Bytes photoshopHeader(uint32_t resourceSize) {
  Bytes header = bytesOf(std::string("Photoshop 3.0\0" "8BIM\x04\x04\0\0", 22));
  for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<uint8_t>(resourceSize >> shift));
  return header;
}

// Dataset 2:0 with a two-byte value of 2: tag marker, record, dataset, length 00 02, value 00 02.
// The bare form begins with it even when the list holds its own 2:0 item with another value.
const Bytes kRecordVersion = {0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x02};

Bytes saved(const TVXIPTCInfoList& list) { return testing::savedBytes(list); }

void load(TVXIPTCInfoList& list, const Bytes& bytes) { testing::loadFromBytes(list, bytes); }

TEST(IPTCInfo, ItemsTextsAndIndexes) {
  TVXIPTCInfoList list;
  EXPECT_FALSE(list.UserChanged());
  EXPECT_EQ(list.AddStringItem(2, 120, "Caption"), 0);
  EXPECT_TRUE(list.UserChanged());
  EXPECT_EQ(list.AddBufferItem(2, 25, "key", 3), 1);
  list.InsertStringItem(1, 2, 25, "first key");
  EXPECT_EQ(list.IndexOf(2, 25), 1);
  EXPECT_EQ(list.IndexOf(2, 26), -1);
  EXPECT_EQ(list.GetStrings(1), "first key");

  // Text is stored in code page 1252 and read back as UTF-8.
  list.SetStrings(0, "Caf\xC3\xA9 \xE2\x82\xAC");
  // The nine UTF-8 bytes become six: C3 A9 turns into E9, and E2 82 AC, the euro sign, into 80.
  EXPECT_EQ(dataOf(list, 0), (Bytes{'C', 'a', 'f', 0xE9, ' ', 0x80}));
  EXPECT_EQ(list.GetStrings(0), "Caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(list.StringItem(0), list.GetStrings(0));
  list.SetStrings(0, "");
  EXPECT_EQ(list.GetItemLength(0), 0);
  EXPECT_EQ(list.GetItemData(0), nullptr);

  list.SetRecordNumber(2, 1);
  list.SetDataSet(2, 90);
  EXPECT_EQ(list.RecordNumber(2), 1);
  EXPECT_EQ(list.DataSet(2), 90);
  list.DeleteItem(1);
  EXPECT_EQ(itemsOf(list), (std::vector<Item>{{2, 120, {}}, {1, 90, bytesOf("key")}}));

  for (const int32_t idx : {-1, list.Count()}) {
    EXPECT_EQ(list.GetStrings(idx), "") << idx;
    EXPECT_EQ(list.GetItemData(idx), nullptr) << idx;
    EXPECT_EQ(list.GetItemLength(idx), 0) << idx;
    EXPECT_EQ(list.GetRecordNumber(idx), 0) << idx;
    EXPECT_THROW(list.SetStrings(idx, "x"), EVXException) << idx;
    EXPECT_THROW(list.SetDataSet(idx, 1), EVXException) << idx;
    EXPECT_THROW(list.DeleteItem(idx), EVXException) << idx;
  }
  // With two items, index 3 lies beyond even the position after the last one. The null pointer is
  // refused because the length is 4.
  EXPECT_THROW(list.InsertStringItem(3, 2, 5, "x"), EVXException);
  EXPECT_THROW(list.AddBufferItem(2, 5, nullptr, 4), EVXException);
  EXPECT_THROW(list.AddBufferItem(2, 5, "x", -1), EVXException);
  EXPECT_EQ(list.Count(), 2);
}

TEST(IPTCInfo, AssignCopiesDeeplyAndIgnoresNil) {
  TVXIPTCInfoList source;
  fill(source, {{2, 5, bytesOf("title")}, {2, 25, {}}});
  TVXIPTCInfoList copy;
  copy.AddStringItem(2, 80, "by");
  copy.SetUserChanged(false);
  copy.Assign(nullptr);
  EXPECT_EQ(copy.Count(), 1);
  EXPECT_FALSE(copy.UserChanged());

  copy.Assign(&source);
  EXPECT_EQ(itemsOf(copy), itemsOf(source));
  EXPECT_TRUE(copy.UserChanged());
  EXPECT_NE(copy.GetItemData(0), source.GetItemData(0));
  source.Clear();
  EXPECT_EQ(dataOf(copy, 0), bytesOf("title"));
}

TEST(IPTCInfo, StreamRoundTripAndLayout) {
  TVXIPTCInfoList list;
  fill(list, {{2, 120, bytesOf("ab")}, {2, 0, {0x00, 0x02}}, {2, 25, {}}, {1, 90, Bytes(40000, 0x41)}});
  const Bytes bytes = saved(list);
  // Four zero bytes, the count 4, then record 2, dataset 120 and length 2, low byte first, and the
  // data: 8 + 12 + 2 = 22 bytes. Unlike the standard form, this one also keeps 2:0 and empty
  // items.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 22),
            (Bytes{0, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 120, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'}));

  TVXIPTCInfoList back;
  back.AddStringItem(9, 9, "old");
  back.SetUserChanged(false);
  load(back, bytes);
  EXPECT_EQ(itemsOf(back), itemsOf(list));
  EXPECT_TRUE(back.UserChanged());

  TVXIPTCInfoList empty;
  EXPECT_EQ(saved(empty), (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));
  load(back, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(back.Count(), 0);
}

TEST(IPTCInfo, TruncatedOrHostileStreamsAreRefused) {
  TVXIPTCInfoList list;
  fill(list, {{2, 120, bytesOf("abcde")}, {2, 25, bytesOf("k")}});
  const Bytes good = saved(list);  // 8 + (12 + 5) + (12 + 1) = 38 bytes
  // The first item covers bytes 8 to 24, the second 25 to 37. Cuts from 30 on leave the first item
  // whole, yet neither it nor the old item may remain.
  for (const std::size_t cut : {0u, 3u, 4u, 7u, 8u, 11u, 20u, 30u, 33u, 36u, 37u}) {
    TVXIPTCInfoList back;
    back.AddStringItem(2, 5, "old");
    EXPECT_THROW(load(back, Bytes(good.begin(), good.begin() + cut)), EVXException) << "cut at " << cut;
    EXPECT_EQ(back.Count(), 0) << "cut at " << cut;
    EXPECT_TRUE(back.UserChanged()) << "cut at " << cut;
  }

  const Bytes lead = {0, 0, 0, 0};
  // FF FF FF 7F reads as 2147483647 and FF FF FF FF as -1. The second case promises two items and
  // holds one.
  const std::vector<std::pair<const char*, Bytes>> hostile = {
      {"huge count", lead + Bytes{0xFF, 0xFF, 0xFF, 0x7F, 2, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}},
      {"count beyond items", lead + Bytes{2, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}},
      {"negative length", lead + Bytes{1, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"huge length", lead + Bytes{1, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
  };
  for (const auto& [name, bytes] : hostile) {
    TVXIPTCInfoList back;
    EXPECT_THROW(load(back, bytes), EVXException) << name;
    EXPECT_EQ(back.Count(), 0) << name;
  }
  EXPECT_THROW(list.LoadFromStream(nullptr), EVXException);

  // A stream that cannot tell its size: the data is read as it comes.
  TVXIPTCInfoList back;
  SequentialStream pipe(good);
  back.LoadFromStream(&pipe);
  EXPECT_EQ(itemsOf(back), itemsOf(list));
  SequentialStream hostilePipe(hostile[3].second);
  EXPECT_THROW(back.LoadFromStream(&hostilePipe), EVXException);
  EXPECT_EQ(back.Count(), 0);
}

TEST(IPTCInfo, StandardFormBytes) {
  TVXIPTCInfoList list;
  EXPECT_TRUE(standardForm(list, false).empty());
  EXPECT_TRUE(standardForm(list, true).empty());

  // Items 2:0 and empty items are never written as datasets.
  fill(list, {{2, 0, {0x00, 0x04}}, {2, 25, {}}});
  // Only the 7-byte record version is left, and a zero makes the length even. With the header
  // there is no record version and the resource size is 0.
  EXPECT_EQ(standardForm(list, false), kRecordVersion + Bytes{0x00});
  EXPECT_EQ(standardForm(list, true), photoshopHeader(0));

  const Bytes five = bytesOf("hello");
  list.Clear();
  fill(list, {{2, 120, five}});
  const Bytes dataset = Bytes{0x1C, 0x02, 0x78, 0x00, 0x05} + five;
  EXPECT_EQ(standardForm(list, false), kRecordVersion + dataset + Bytes{0x00});
  EXPECT_EQ(standardForm(list, true), photoshopHeader(10) + dataset);

  list.Clear();
  // 32767 bytes is the longest data that fits the plain two-byte length; 40000 needs the extended
  // form, where 80 04 announces a four-byte length. The datasets take 9 + 40000 and 5 + 32767
  // bytes.
  fill(list, {{2, 202, Bytes(40000, 0x33)}, {2, 201, Bytes(0x7FFF, 0x22)}});
  const Bytes extended = standardForm(list, true);
  ASSERT_EQ(extended.size(), 26u + 40009u + 32772u + 1u);
  // The resource size 00 01 1C 4D is 72781 = 40009 + 32772, which leaves out the zero added at the
  // end to make the length even.
  EXPECT_EQ(Bytes(extended.begin() + 22, extended.begin() + 35),
            (Bytes{0x00, 0x01, 0x1C, 0x4D, 0x1C, 0x02, 0xCA, 0x80, 0x04, 0x00, 0x00, 0x9C, 0x40}));
  EXPECT_EQ(Bytes(extended.begin() + 26 + 40009, extended.begin() + 26 + 40009 + 5),
            (Bytes{0x1C, 0x02, 0xC9, 0x7F, 0xFF}));
  EXPECT_EQ(extended.back(), 0x00);
}

TEST(IPTCInfo, StandardFormRoundTrips) {
  // The last item is filled with the tag marker 0x1C, so a reader that searched the data for the
  // next tag, rather than stepping over it by length, would find false datasets.
  const std::vector<Item> items = {{2, 0, {0x00, 0x04}}, {2, 5, bytesOf("Title")}, {2, 25, {}},
                                   {2, 25, bytesOf("one")},  {2, 25, bytesOf("two")}, {1, 90, {0x1B, 0x25, 0x47}},
                                   {2, 202, Bytes(40000, 0x1C)}};
  const std::vector<Item> written = {items[1], items[3], items[4], items[5], items[6]};
  TVXIPTCInfoList list;
  fill(list, items);

  TVXIPTCInfoList back;
  EXPECT_TRUE(loadStandard(back, standardForm(list, true)));
  EXPECT_EQ(itemsOf(back), written);
  EXPECT_FALSE(back.UserChanged());

  EXPECT_TRUE(loadStandard(back, standardForm(list, false)));
  // The record version in the bare form is read back as an item of its own, so the items after it
  // move up by one and the first 2:25 is at index 2.
  std::vector<Item> bare = {{2, 0, {0x00, 0x02}}};
  bare.insert(bare.end(), written.begin(), written.end());
  EXPECT_EQ(itemsOf(back), bare);
  EXPECT_EQ(back.IndexOf(2, 25), 2);

  // Resource sizes with the tag marker in one of their bytes: 0x1C in the
  // last byte (the size 0x1C itself), and in the third (7168 to 7423 bytes).
  for (const int32_t dataLength : {0x1C - 5, 7168 - 5, 7423 - 5}) {
    // A dataset adds 5 bytes to its data, so 23 bytes give the size 00 00 00 1C, and 7163 give 00
    // 00 1C 00. A reader that took the first 0x1C for a tag would start inside the size.
    TVXIPTCInfoList one;
    fill(one, {{2, 120, Bytes(static_cast<std::size_t>(dataLength), 0x61)}});
    TVXIPTCInfoList loaded;
    EXPECT_TRUE(loadStandard(loaded, standardForm(one, true))) << dataLength;
    EXPECT_EQ(itemsOf(loaded), itemsOf(one)) << dataLength;
  }
}

TEST(IPTCInfo, StandardFormInsideOtherResources) {
  // These 7 bytes match the size stated in the named resource below. Its name is a length byte 3
  // and "abc"; the literal is split there because the hex escape would otherwise take in the
  // letters.
  const Bytes dataset = {0x1C, 0x02, 0x05, 0x00, 0x02, 'h', 'i'};
  // A named resource after another one, and a following resource that ends
  // the datasets.
  const Bytes block = bytesOf(std::string("Photoshop 3.0\0" "8BIM\x04\x25\0\0\0\0\0\x02zz", 28)) +
                      bytesOf(std::string("8BIM\x04\x04\x03" "abc\0\0\0\x07", 14)) + dataset + Bytes{0x00} +
                      bytesOf(std::string("8BIM\x04\x0C\0\0\0\0\0\0", 12));
  TVXIPTCInfoList list;
  EXPECT_TRUE(loadStandard(list, block));
  EXPECT_EQ(itemsOf(list), (std::vector<Item>{{2, 5, bytesOf("hi")}}));

  // Without "8BIM" 04 04 nothing is read.
  EXPECT_FALSE(loadStandard(list, bytesOf(std::string("Photoshop 3.0\0" "8BIM\x04\x25", 20)) + dataset));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.UserChanged());
}

TEST(IPTCInfo, TruncatedOrHostileStandardFormsStopSafely) {
  TVXIPTCInfoList list;
  fill(list, {{2, 5, bytesOf("Title")}, {2, 202, Bytes(40000, 0x1C)}, {2, 25, bytesOf("k")}});
  for (const bool header : {true, false}) {
    const Bytes good = standardForm(list, header);
    const std::size_t start = header ? 26 : 7;
    // Cut points: inside the header, each part of the first dataset, the
    // extended length of the second, its data, the third dataset.
    const std::vector<std::pair<std::size_t, int32_t>> cuts = {
        {0, 0},          {12, 0},         {start, 0},          {start + 3, 0},          {start + 4, 0},
        {start + 9, 0},  {start + 10, 1}, {start + 13, 1},     {start + 15, 1},         {start + 10 + 40008, 1},
        {start + 10 + 40009, 2},         {start + 10 + 40009 + 5, 2},                   {start + 10 + 40009 + 6, 3}};
    for (const auto& [cut, expected] : cuts) {
      TVXIPTCInfoList back;
      const Bytes bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
      const int32_t bare = header ? 0 : (cut >= 7 ? 1 : 0);  // the record-version item
      const bool result = back.LoadFromStandardBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
      // Items completed before the cut are kept. For example, a bare cut at 12 holds the record
      // version and 5 bytes of the title's 10-byte dataset, which gives one item.
      EXPECT_EQ(back.Count(), expected + bare) << (header ? "header, " : "bare, ") << "cut at " << cut;
      EXPECT_EQ(result, back.Count() > 0) << cut;
    }
  }

  // No dataset can be completed here: 7F FF promises 32767 bytes with one present, and four tag
  // markers are one byte short of a dataset's five-byte head.
  const std::vector<std::pair<const char*, Bytes>> hostile = {
      {"length past the end", {0x1C, 0x02, 0x05, 0x7F, 0xFF, 'a'}},
      {"extended length past the end", {0x1C, 0x02, 0x05, 0x80, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}},
      {"extended length cut", {0x1C, 0x02, 0x05, 0x80, 0x04, 0x00, 0x00}},
      {"only tag markers", {0x1C, 0x1C, 0x1C, 0x1C}},
      {"no tag marker", {0x00, 0x01, 0x02}},
      {"header without resource bytes", bytesOf(std::string("Photoshop 3.0\0" "8BIM\x04\x04", 20))},
      {"resource name past the end", bytesOf(std::string("Photoshop 3.0\0" "8BIM\x04\x04\xFF", 21))},
  };
  for (const auto& [name, bytes] : hostile) {
    TVXIPTCInfoList back;
    EXPECT_FALSE(loadStandard(back, bytes)) << name;
    EXPECT_EQ(back.Count(), 0) << name;
  }
  TVXIPTCInfoList back;
  EXPECT_FALSE(back.LoadFromStandardBuffer(nullptr, 10));
  EXPECT_FALSE(back.LoadFromStandardBuffer("x", -1));
  EXPECT_FALSE(back.LoadFromStandardBuffer("x", 0));
  // A new list starts with the flag unset, so these calls without usable bytes set it; a buffer
  // that was searched in vain left it unset in an earlier test.
  EXPECT_TRUE(back.UserChanged());
}

}  // namespace
}  // namespace varnexa
