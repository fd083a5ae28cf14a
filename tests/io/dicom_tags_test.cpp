/*
 * Checks the DICOM tag list: how records are typed, padded, ordered, searched, deleted, copied and
 * streamed. Helpers build the input through AddTag or lay out stream bytes by hand, and the tests
 * read the result back through the getters or as a text dump of the whole tree. The dictionary
 * lookup is state shared by the whole program, so the fixture installs a small table before a test
 * and removes it afterwards. One test runs without the fixture and relies on that removal.
 * Hand-built byte blocks pin down the stored format independently of the saving code, including
 * older versions, cut streams and excessive counts.
 */
#include "io/dicom_tags.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/definitions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/streams.h"
#include "tests/support/streams.h"
#include "tests/support/truncation.h"
#include "tests/support/exceptions.h"

namespace varnexa {
namespace {

using testing::raises;

using testing::Bytes;
using testing::SequentialStream;

// A few entries of the data dictionary, enough for the Set operations.
bool testDictionary(uint16_t group, uint16_t element, TVXDicomTagType& vr) {
  struct Entry {
    uint16_t group, element;
    TVXDicomTagType vr;
  };
  // Group 0009 is left out on purpose of this table's use: tests store under it to reach the
  // default types, which are dvCS for strings, dvFD for numbers and dvOB for byte buffers.
  static const Entry entries[] = {
      {0x0010, 0x0010, dvPN}, {0x0008, 0x0018, dvUI}, {0x0028, 0x0010, dvUS}, {0x0028, 0x0106, dvUSorSS},
      {0x0018, 0x9219, dvSS}, {0x0008, 0x0000, dvUL}, {0x0018, 0x0050, dvFL}, {0x0020, 0x0037, dvSL},
      {0x7FE0, 0x0010, dvOW}, {0x0008, 0x1140, dvSQ},
  };
  for (const Entry& e : entries) {
    if (e.group == group && e.element == element) {
      vr = e.vr;
      return true;
    }
  }
  // On a miss vr keeps whatever the caller put there, so only the return value tells whether a
  // type was found.
  return false;
}

// The lookup is global, so each test sets it and clears it again. Without the reset,
// DicomTagsNoDictionaryTest would fail its first assertion when it runs after one of these tests.
class DicomTagsTest : public ::testing::Test {
protected:
  void SetUp() override { setDicomDictionaryLookup(testDictionary); }
  void TearDown() override { setDicomDictionaryLookup(nullptr); }
};

// A missing record, a record without a block and an empty value all come back as an empty vector.
// Tests that must tell them apart look at Data or DataLen directly.
Bytes valueOf(const TVXDicomTag* tag) {
  if (tag == nullptr || tag->Data == nullptr) return {};
  // The zero after the value is part of the block.
  EXPECT_EQ(tag->Data[tag->DataLen], 0);
  return Bytes(tag->Data.get(), tag->Data.get() + tag->DataLen);
}

std::unique_ptr<uint8_t[]> block(const Bytes& bytes) {
  // One byte more than the value, because valueOf expects a zero at Data[DataLen]. The length
  // given to AddTag leaves that byte out.
  std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size() + 1]);
  // An empty vector may return a null data pointer, which memcpy must not receive even for zero
  // bytes.
  if (!bytes.empty()) std::memcpy(data.get(), bytes.data(), bytes.size());
  data[bytes.size()] = 0;
  return data;
}

// Passes on the index AddTag reports, which the insertion tests check. The value is copied into a
// fresh block, while children is moved in and must not be used by the caller afterwards.
int32_t add(TVXDicomTags& tags, uint16_t group, uint16_t element, TVXDicomTagType type, const Bytes& value,
            std::unique_ptr<DicomItemList> children = nullptr) {
  return tags.AddTag(group, element, type, block(value), static_cast<int32_t>(value.size()), std::move(children));
}

std::vector<std::pair<uint16_t, uint16_t>> keysOf(const TVXDicomTags& tags) {
  std::vector<std::pair<uint16_t, uint16_t>> keys;
  for (int32_t i = 0; i < tags.Count(); ++i) keys.emplace_back(tags.GetTag(i)->Group, tags.GetTag(i)->Element);
  return keys;
}

// The whole tree as text, for comparing trees.
std::string dump(const TVXDicomTags& tags) {
  // Recurses through the items, so two equal dumps mean equal keys, types, values and nesting in
  // the same order. The name "Doe " under 0010,0010 gives "16,16:15=68.111.101.32.;" because
  // numbers are printed in decimal. The sorted flag is not part of the text.
  std::string out = "[";
  for (int32_t i = 0; i < tags.Count(); ++i) {
    const TVXDicomTag* t = tags.GetTag(i);
    out += std::to_string(t->Group) + "," + std::to_string(t->Element) + ":" + std::to_string(t->DataType) + "=";
    for (uint8_t b : valueOf(t)) out += std::to_string(b) + ".";
    if (t->Children) {
      // Braces appear whenever a child list exists, so an empty list prints "{}" and differs from
      // a record with no list.
      out += "{";
      for (const auto& item : *t->Children) out += item ? dump(*item) : "nil";
      out += "}";
    }
    out += ";";
  }
  return out + "]";
}

// Patient name, a sequence (0020,9222) of two items whose second holds a
// nested sequence with (0028,0010), then (0028,0010) again in the outer list.
void fillTree(TVXDicomTags& tags) {
  add(tags, 0x0010, 0x0010, dvPN, {'D', 'o', 'e', ' '});
  auto items = std::make_unique<DicomItemList>();
  items->push_back(std::make_unique<TVXDicomTags>());
  add(*items->back(), 0x0008, 0x1150, dvUI, {'1', '.', '2', 0});
  items->push_back(std::make_unique<TVXDicomTags>());
  add(*items->back(), 0x0008, 0x1150, dvUI, {'3', '.', '4', 0});
  add(*items->back(), 0x0008, 0x1155, dvUI, {'5', '.', '6', 0});
  // Lists are filled from the inside out: once inner is moved into its sequence record, the local
  // pointer is null and nothing more can be added through it.
  auto inner = std::make_unique<DicomItemList>();
  inner->push_back(std::make_unique<TVXDicomTags>());
  add(*inner->back(), 0x0028, 0x0010, dvUS, {0x00, 0x02});
  add(*items->back(), 0x0040, 0xA730, dvSQ, {}, std::move(inner));
  add(tags, 0x0020, 0x9222, dvSQ, {}, std::move(items));
  // The same tag as in the nested sequence but with other bytes, 256 here against 512 inside, so
  // search order and mixed-up records show.
  add(tags, 0x0028, 0x0010, dvUS, {0x00, 0x01});
}

Bytes saved(const TVXDicomTags& tags) { return testing::savedBytes(tags); }

void loadBytes(TVXDicomTags& tags, const Bytes& bytes) { testing::loadFromBytes(tags, bytes); }

void put(Bytes& b, uint64_t v, int n) {
  // Lowest byte first: put(b, 0x0010, 2) appends 10 00. n may be at most 8, since a shift by 64
  // bits or more is undefined.
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A record block: group, element, type, padding, slots and length.
Bytes record(uint16_t group, uint16_t element, uint8_t type, const Bytes& value) {
  // The fixed part is 2 + 2 + 1 + 7 + 4 + 4 = 20 bytes, followed by the value. The child count is
  // left to the caller because its width depends on the stream version.
  Bytes b;
  put(b, group, 2);
  put(b, element, 2);
  b.push_back(type);
  put(b, 0, 7);
  put(b, value.size(), 4);
  put(b, 0, 4);
  b.insert(b.end(), value.begin(), value.end());
  return b;
}

TEST(DicomVRTest, CodesAndTypes) {
  const char* codes[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO", "LT", "OB", "OF",
                         "OW", "PN", "SH", "SL", "SQ", "SS", "ST", "TM", "UI", "UL", "UN", "UR", "US", "UT"};
  // The loop index doubles as the enumerator value, so the order of the codes is tied to the order
  // of the enum. The type byte in a stream is this same number, so reordering the enum would
  // change the meaning of saved data.
  for (int i = 0; i < 28; ++i) {
    EXPECT_EQ(VXDicomVRToTagType(codes[i]), i) << codes[i];
    EXPECT_EQ(VXDicomTagTypeToVR(static_cast<TVXDicomTagType>(i)), codes[i]);
  }
  // dvUSorSS shares its code with dvSS, so converting it to text and back does not return the same
  // type.
  EXPECT_EQ(VXDicomTagTypeToVR(dvUSorSS), "SS");
  EXPECT_EQ(VXDicomTagTypeToVR(dvUnknown), "??");
  EXPECT_EQ(VXDicomTagTypeToVR(static_cast<TVXDicomTagType>(200)), "??");
  // Codes match only in full and in upper case: "ss", "S" and "SSS" are all unknown.
  for (const char* other : {"??", "ss", "S", "SSS", "", "XX"}) EXPECT_EQ(VXDicomVRToTagType(other), dvUnknown) << other;
}

TEST_F(DicomTagsTest, SetTagStringPadsByType) {
  struct Case {
    uint16_t group, element;
    std::string value;
    TVXDicomTagType type;
    Bytes stored;
  };
  // Values are filled up to an even length, with a zero for dvUI and a space for the other types
  // here. "Doe" grows from 3 to 4 bytes and "ab" stays at 2. An empty string has an even length
  // already but still becomes two fill bytes.
  const Case cases[] = {
      {0x0010, 0x0010, "Doe", dvPN, {'D', 'o', 'e', ' '}},
      {0x0008, 0x0018, "1.2", dvUI, {'1', '.', '2', 0}},
      {0x0010, 0x0010, "", dvPN, {' ', ' '}},
      {0x0008, 0x0018, "", dvUI, {0, 0}},
      {0x0009, 0x0001, "ab", dvCS, {'a', 'b'}},
      {0x0009, 0x0001, "", dvCS, {' ', ' '}},
  };
  for (const Case& c : cases) {
    TVXDicomTags tags;
    tags.SetTagString(c.group, c.element, c.value, false);
    const TVXDicomTag* tag = tags.GetTag(c.group, c.element);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->DataType, c.type);
    EXPECT_EQ(tag->DataLen, static_cast<int32_t>(c.stored.size()));
    EXPECT_EQ(valueOf(tag), c.stored) << c.value;
  }
  TVXDicomTags tags;
  tags.SetTagString(0x0008, 0x0018, "1.2", false);
  // The fill zero does not show on reading because the text ends at the first zero byte. A fill
  // space does stay in the text, as "new " in InsertionRule shows.
  EXPECT_EQ(tags.GetTagString(0x0008, 0x0018), "1.2");
}

TEST_F(DicomTagsTest, SetTagNumericStoresByType) {
  struct Case {
    uint16_t group, element;
    double value;
    TVXDicomTagType type;
    Bytes stored;
  };
  // The sign picks the type for dvUSorSS: -5 is stored as dvSS, 5 as dvUS. Fractions are cut
  // toward zero, so 2.9 gives 2 and -2.9 gives -2. Too large a value for 16 bits keeps its low
  // bits: 70000 - 65536 = 4464 = 0x1170, stored as 70 11. A value beyond the float range becomes
  // infinity, 00 00 80 7F.
  const Case cases[] = {
      {0x0028, 0x0106, -5, dvSS, {0xFB, 0xFF}},
      {0x0028, 0x0106, 5, dvUS, {0x05, 0x00}},
      {0x0028, 0x0010, 2.9, dvUS, {0x02, 0x00}},
      {0x0018, 0x9219, -2.9, dvSS, {0xFE, 0xFF}},
      {0x0028, 0x0010, 70000, dvUS, {0x70, 0x11}},
      {0x0008, 0x0000, 4294967295.0, dvUL, {0xFF, 0xFF, 0xFF, 0xFF}},
      {0x0020, 0x0037, -7.5, dvSL, {0xF9, 0xFF, 0xFF, 0xFF}},
      {0x0018, 0x0050, 1.5, dvFL, {0x00, 0x00, 0xC0, 0x3F}},
      {0x0018, 0x0050, 1e300, dvFL, {0x00, 0x00, 0x80, 0x7F}},
      {0x0009, 0x0001, 1.5, dvFD, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
  };
  for (const Case& c : cases) {
    TVXDicomTags tags;
    tags.SetTagNumeric(c.group, c.element, c.value, false);
    const TVXDicomTag* tag = tags.GetTag(0);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->DataType, c.type) << c.value;
    EXPECT_EQ(valueOf(tag), c.stored) << c.value;
  }
}

TEST_F(DicomTagsTest, SetOperationsRefuseTypesThatDoNotFit) {
  TVXDicomTags tags;
  tags.SetTagString(0x0010, 0x0010, "Doe", false);
  // The dump taken here must still match after each refusal. The calls ask for replacement, so the
  // type has to be checked before the old record is removed, or the name would be lost.
  const std::string before = dump(tags);
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  const Case cases[] = {
      {[&] { tags.SetTagNumeric(0x0010, 0x0010, 1, true); }, "Tag 0010,0010 cannot be a number"},
      {[&] { tags.SetTagNumeric(0x7FE0, 0x0010, 1, true); }, "Tag 7FE0,0010 cannot be a number"},
      {[&] { tags.SetTagString(0x0028, 0x0010, "1", true); }, "Tag 0028,0010 cannot be a string"},
      {[&] { tags.SetTagString(0x0008, 0x1140, "1", true); }, "Tag 0008,1140 cannot be a string"},
      {[&] { tags.SetTagByteBuffer(0x0010, 0x0010, "ab", 2, true); }, "Tag 0010,0010 cannot be a byte string"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(raises<EVXException>([&] { c.call(); }, c.message)) << c.message;
    EXPECT_EQ(dump(tags), before);
  }
  // A negative length and a null pointer with a positive length are both refused. Null with length
  // 0 is valid, as the next test shows.
  EXPECT_THROW(tags.SetTagByteBuffer(0x0009, 0x0002, "ab", -1, true), EVXException);
  EXPECT_THROW(tags.SetTagByteBuffer(0x0009, 0x0002, nullptr, 3, true), EVXException);
  EXPECT_EQ(dump(tags), before);
}

TEST_F(DicomTagsTest, SetTagByteBufferPadsToEvenLength) {
  TVXDicomTags tags;
  // The three elements are added in ascending order, so indexes 0 to 2 follow the order of the
  // calls in the sorted list.
  tags.SetTagByteBuffer(0x0009, 0x0002, "abc", 3, false);
  tags.SetTagByteBuffer(0x0009, 0x0004, "ab", 2, false);
  tags.SetTagByteBuffer(0x0009, 0x0006, nullptr, 0, false);
  EXPECT_EQ(tags.GetTag(0)->DataType, dvOB);
  EXPECT_EQ(valueOf(tags.GetTag(0)), (Bytes{'a', 'b', 'c', 0}));
  EXPECT_EQ(valueOf(tags.GetTag(1)), (Bytes{'a', 'b'}));
  EXPECT_EQ(tags.GetTag(2)->DataLen, 0);
  // An empty buffer leaves a record with no block at all, unlike an empty string, which is stored
  // as two fill bytes.
  EXPECT_EQ(tags.GetTag(2)->Data, nullptr);
}

TEST_F(DicomTagsTest, GetTagStringAndNumericByType) {
  // Changes a program-wide setting to show that floating-point text follows it. It has to be put
  // back below, or later tests would format with a comma.
  FormatSettings.DecimalSeparator = ',';
  struct Case {
    TVXDicomTagType type;
    Bytes value;
    std::string text;
    double number;
  };
  // The -100 in the last column is the default passed to GetTagNumeric, so it marks types or
  // lengths that yield no number. A value shorter than its type needs gives empty text and the
  // default. With two dvSS values, FE FF 01 00, only the first is read, giving -2. dvAT and
  // dvUSorSS give text but no number.
  const Case cases[] = {
      {dvUL, {0xFF, 0xFF, 0xFF, 0xFF}, "4294967295", 4294967295.0},
      {dvSL, {0xFF, 0xFF, 0xFF, 0xFF}, "-1", -1},
      {dvAT, {0xFE, 0xFF, 0xFF, 0xFF}, "-2", -100},
      {dvFD, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, "1,500000", 1.5},
      {dvFL, {0x00, 0x00, 0x20, 0xC0}, "-2,500000", -2.5},
      {dvSS, {0xFE, 0xFF, 0x01, 0x00}, "-2", -2},
      {dvUS, {0xFE, 0xFF}, "65534", 65534},
      {dvUSorSS, {0xFE, 0xFF}, "65534", -100},
      {dvUS, {0x01}, "", -100},
      {dvFD, {1, 2, 3, 4}, "", -100},
      {dvUL, {1, 2, 3}, "", -100},
      {dvLO, {'a', 'b', 0, 'c'}, "ab", -100},
      {dvOB, {'x', 'y'}, "xy", -100},
      {dvUI, {'1', '2'}, "12", -100},
  };
  for (const Case& c : cases) {
    TVXDicomTags tags;
    add(tags, 0x0009, 0x0010, c.type, c.value);
    EXPECT_EQ(tags.GetTagString(0), c.text) << VXDicomTagTypeToVR(c.type);
    EXPECT_EQ(tags.GetTagNumeric(0x0009, 0x0010, -100), c.number) << VXDicomTagTypeToVR(c.type);
  }
  FormatSettings.DecimalSeparator = '.';

  // Absent records and records without data.
  TVXDicomTags tags;
  // AddTag keeps block and length consistent: a null block forces the length to 0 whatever was
  // passed, and a negative length drops the block.
  tags.AddTag(0x0009, 0x0020, dvUS, nullptr, 4, nullptr);
  tags.AddTag(0x0009, 0x0022, dvUS, block({1, 0}), -1, nullptr);
  EXPECT_EQ(tags.GetTag(0)->DataLen, 0);
  EXPECT_EQ(tags.GetTag(1)->Data, nullptr);
  // Indexes -1 and 2 lie outside the list, while 0 and 1 hold records without data. The getters
  // answer the same way for both and do not throw.
  for (int32_t i : {-1, 0, 1, 2}) {
    EXPECT_EQ(tags.GetTagString(i), "");
    EXPECT_EQ(tags.GetTagNumeric(i, 7), 7);
    EXPECT_EQ(tags.GetTagChildren(i), nullptr);
  }
  EXPECT_EQ(tags.GetTag(5), nullptr);
  EXPECT_EQ(tags.GetTag(0x1234, 0x5678), nullptr);
  EXPECT_EQ(tags.GetTagString(0x1234, 0x5678), "");
}

TEST_F(DicomTagsTest, InsertionRule) {
  TVXDicomTags tags;
  add(tags, 0x0010, 0x0020, dvLO, {'a', 0});
  add(tags, 0x0008, 0x0060, dvCS, {'b', 0});
  // Goes between the two earlier records: after group 0008, and before 0010,0020 because of its
  // lower element.
  EXPECT_EQ(add(tags, 0x0010, 0x0010, dvPN, {'c', 0}), 1);
  EXPECT_EQ(keysOf(tags), (std::vector<std::pair<uint16_t, uint16_t>>{{0x0008, 0x0060}, {0x0010, 0x0010}, {0x0010, 0x0020}}));
  // Groups and elements compare unsigned.
  EXPECT_EQ(add(tags, 0xFFFE, 0xE000, dvUN, {}), 3);
  // Lands before FFFE,E000, which was last at index 3. With signed 16-bit comparison, 8000 and
  // FFFE would count as negative and sort to the front.
  EXPECT_EQ(add(tags, 0x0010, 0x8000, dvUN, {}), 3);

  // A duplicate goes right after the first equal record.
  EXPECT_EQ(add(tags, 0x0010, 0x0010, dvPN, {'d', 0}), 2);
  // The newest duplicate takes index 2 again and pushes "d" to 3, so duplicates read c, e, d
  // rather than in order of arrival.
  EXPECT_EQ(add(tags, 0x0010, 0x0010, dvPN, {'e', 0}), 2);
  EXPECT_EQ(tags.GetTagString(1), "c");
  EXPECT_EQ(tags.GetTagString(2), "e");
  EXPECT_EQ(tags.GetTagString(3), "d");

  // Replacing keeps only the newest record.
  tags.SetTagString(0x0010, 0x0010, "ZZ", true);
  // Seven records less the three duplicates plus the new one leaves 5. The new record returns to
  // sorted index 1.
  EXPECT_EQ(tags.Count(), 5);
  EXPECT_EQ(tags.IndexOf(0x0010, 0x0010), 1);
  EXPECT_EQ(tags.GetTagString(0x0010, 0x0010), "ZZ");

  // Unsorted: appended, and replacing still keeps one.
  TVXDicomTags unsorted;
  unsorted.SetSorted(false);
  for (int i = 0; i < 3; ++i) {
    add(unsorted, 0x0020, 0x0001, dvCS, {static_cast<uint8_t>('a' + i), 0});
    add(unsorted, 0x0010, static_cast<uint16_t>(i), dvCS, {});
  }
  // The keys alternate between the two groups, so the last added record, 0010,0002, sits at index
  // 5.
  EXPECT_EQ(unsorted.GetTag(5)->Element, 2);
  unsorted.SetTagString(0x0020, 0x0001, "new", true);
  EXPECT_EQ(unsorted.Count(), 4);
  // Three of the six records go and the new one is appended behind the remaining three, so it ends
  // up at index 3 and not at the place of the first match.
  EXPECT_EQ(unsorted.IndexOf(0x0020, 0x0001), 3);
  EXPECT_EQ(unsorted.GetTagString(3), "new ");
}

TEST_F(DicomTagsTest, DeleteOperations) {
  TVXDicomTags tags;
  // Without sorting, the elements stay in the order 1, 2, 1, 3, 1, which keeps the duplicates
  // apart and tests removal while indexes shift.
  tags.SetSorted(false);
  for (uint16_t element : {1, 2, 1, 3, 1}) add(tags, 0x0010, element, dvCS, {});
  add(tags, 0x0011, 1, dvCS, {});
  // Indexes just outside 0 to 5 are ignored without an error.
  tags.DeleteTag(-1);
  tags.DeleteTag(6);
  EXPECT_EQ(tags.Count(), 6);
  // With false the first match goes, which brings element 2 to the front. The call with true then
  // takes the two matches left, 5 - 2 = 3 records.
  tags.DeleteTag(0x0010, 1, false);
  EXPECT_EQ(tags.GetTag(0)->Element, 2);
  tags.DeleteTag(0x0010, 1, true);
  EXPECT_EQ(tags.Count(), 3);
  EXPECT_EQ(tags.IndexOf(0x0010, 1), -1);
  tags.DeleteGroup(0x0010);
  EXPECT_EQ(keysOf(tags), (std::vector<std::pair<uint16_t, uint16_t>>{{0x0011, 1}}));
  tags.DeleteTag(0);
  EXPECT_EQ(tags.Count(), 0);
}

TEST_F(DicomTagsTest, FindNestedTag) {
  TVXDicomTags tags;
  fillTree(tags);
  DicomItemList* items = tags.GetTagChildren(0x0020, 0x9222);
  ASSERT_NE(items, nullptr);
  TVXDicomTags* second = (*items)[1].get();

  // Starts at a value no result here can have, so an index left unwritten would show.
  int32_t index = 99;
  // The result is the list that holds the match, and index is the position within that list.
  // 0008,1155 follows 0008,1150 in the second item, hence 1.
  EXPECT_EQ(tags.FindNestedTag(0x0008, 0x1155, index), second);
  EXPECT_EQ(index, 1);
  // The first item holds the first match.
  EXPECT_EQ(tags.FindNestedTag(0x0008, 0x1150, index), (*items)[0].get());
  EXPECT_EQ(index, 0);
  // Deeper: the nested sequence of the second item is searched before the
  // later record of the outer list with the same tag.
  TVXDicomTags* inner = (*second->GetTagChildren(0x0040, 0xA730))[0].get();
  EXPECT_EQ(tags.FindNestedTag(0x0028, 0x0010, index), inner);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(tags.FindNestedTag(0x0010, 0x0010, index), &tags);
  EXPECT_EQ(index, 0);

  // Given a list to start from, the search skips the match in the first item and finds the one in
  // the second.
  EXPECT_EQ(tags.FindNestedTag(0x0008, 0x1150, index, second), second);
  EXPECT_EQ(index, 0);
  // The static form searches a list of items and never sees the outer records, so 0010,0010 is not
  // found. A miss returns null and sets index to -1.
  EXPECT_EQ(TVXDicomTags::FindNestedTag(0x0028, 0x0010, index, items), inner);
  EXPECT_EQ(TVXDicomTags::FindNestedTag(0x0010, 0x0010, index, items), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(tags.FindNestedTag(0x1234, 0x5678, index), nullptr);
  EXPECT_EQ(index, -1);
}

TEST_F(DicomTagsTest, StreamRoundTrip) {
  TVXDicomTags tags;
  fillTree(tags);
  const Bytes stream = saved(tags);

  // Version, count, then the first record byte for byte.
  Bytes head{3};
  put(head, 3, 4);
  Bytes first = record(0x0010, 0x0010, dvPN, {'D', 'o', 'e', ' '});
  // A version 3 record ends with a four-byte child count, zero here because the name has no items.
  put(first, 0, 4);
  head.insert(head.end(), first.begin(), first.end());
  // Must stop the test on failure, since the next line would otherwise form an iterator past the
  // end of the stream.
  ASSERT_GE(stream.size(), head.size());
  EXPECT_EQ(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(head.size())), head);

  TVXDicomTags back;
  loadBytes(back, stream);
  EXPECT_EQ(dump(back), dump(tags));
  // Saving the loaded tree must give the same bytes, which also covers parts the dump does not
  // print.
  EXPECT_EQ(saved(back), stream);

  // Loading appends.
  loadBytes(back, stream);
  // The three records are added again beside the first three, so a caller who wants only the
  // stream's content must clear the list first.
  EXPECT_EQ(back.Count(), 6);

  TVXDicomTags empty;
  EXPECT_EQ(saved(empty), (Bytes{3, 0, 0, 0, 0}));
}

TEST_F(DicomTagsTest, OlderStreamVersions) {
  // Version 1: no child counts.
  Bytes v1{1};
  put(v1, 2, 4);
  for (uint16_t element : {1, 2}) {
    // The next record starts directly after the two value bytes, with nothing in between.
    const Bytes r = record(0x0010, element, dvCS, {'x', 'y'});
    v1.insert(v1.end(), r.begin(), r.end());
  }
  TVXDicomTags tags;
  loadBytes(tags, v1);
  ASSERT_EQ(tags.Count(), 2);
  EXPECT_EQ(tags.GetTagString(1), "xy");
  EXPECT_EQ(tags.GetTagChildren(0), nullptr);

  // Version 2: one byte per child count; the item is a version-1 stream.
  Bytes v2{2};
  put(v2, 1, 4);
  const Bytes r = record(0x0008, 0x1140, dvSQ, {});
  v2.insert(v2.end(), r.begin(), r.end());
  // The first 1 is the number of items, the second is the version byte that opens the item. Every
  // item is a full stream with its own version and count, so an item may use another version than
  // the list around it.
  v2.push_back(1);
  v2.push_back(1);
  put(v2, 1, 4);
  const Bytes inner = record(0x0008, 0x1150, dvUI, {'1', 0});
  v2.insert(v2.end(), inner.begin(), inner.end());
  TVXDicomTags nested;
  loadBytes(nested, v2);
  ASSERT_EQ(nested.Count(), 1);
  ASSERT_NE(nested.GetTagChildren(0), nullptr);
  ASSERT_EQ(nested.GetTagChildren(0)->size(), 1u);
  EXPECT_EQ((*nested.GetTagChildren(0))[0]->GetTagString(0), "1");

  // Version 0 ends the list; an unknown version is refused.
  TVXDicomTags none;
  loadBytes(none, {0, 5, 0, 0, 0});
  EXPECT_EQ(none.Count(), 0);
  EXPECT_THROW(loadBytes(none, {4, 0, 0, 0, 0}), EVXException);
  // The count is -1 when read as a signed number. It adds nothing and raises nothing, although no
  // records follow.
  loadBytes(none, {3, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(none.Count(), 0);
}

TEST_F(DicomTagsTest, TruncatedStreamsKeepTheRecordsReadBefore) {
  TVXDicomTags tags;
  fillTree(tags);
  const Bytes stream = saved(tags);
  // The first record ends after its 20-byte block, 4 value bytes and its
  // child count; the sequence record follows.
  const std::size_t firstEnd = 5 + 20 + 4 + 4;
  testing::forEachPrefix(stream, [&](const Bytes& Part) {
    // A new list for each prefix, because loading appends and the count would otherwise build up.
    TVXDicomTags part;
    EXPECT_THROW(loadBytes(part, Part), EVXException);
    const size_t cut = Part.size();
    // The last record takes 20 + 2 + 4 = 26 bytes, so size - 26 is where the sequence ends. A cut
    // at 32 keeps nothing, since the first child count is one byte short, and a cut at 33 keeps
    // one record. A sequence counts only once all its items are read, so a cut inside it still
    // leaves 1.
    ASSERT_EQ(part.Count(), cut >= firstEnd ? (cut >= stream.size() - 26 ? 2 : 1) : 0);
  });
}

TEST_F(DicomTagsTest, HostileStreamsAreRefused) {
  auto header = [](uint8_t version, int32_t count) {
    Bytes b{version};
    put(b, static_cast<uint32_t>(count), 4);
    return b;
  };
  // Takes its first argument by value, so the caller's block is unchanged. It simply joins two
  // blocks, and is also used below to append a header.
  auto withRecord = [](Bytes b, const Bytes& r) {
    b.insert(b.end(), r.begin(), r.end());
    return b;
  };
  // DataLen claims 2 GB.
  Bytes hugeValue = header(3, 1);
  // Writes group and element in one go: the four bytes 10 00 10 00 are the same as two 16-bit
  // values of 0010.
  put(hugeValue, 0x00100010, 4);
  hugeValue.push_back(dvOB);
  put(hugeValue, 0, 7);
  put(hugeValue, 0x7FFFFFFF, 4);
  put(hugeValue, 0, 4);
  hugeValue.push_back('x');
  // An item count far beyond the bytes that follow.
  Bytes hugeItems = withRecord(header(3, 1), record(0x0008, 0x1140, dvSQ, {}));
  put(hugeItems, 0x7FFFFFFF, 4);
  hugeItems.push_back(3);
  // Sequences nested one level deeper than allowed.
  Bytes deep;
  // The bound is inclusive, giving kMaxDicomNesting + 1 sequences. Each pass adds a header, a
  // sequence record and a child count of 1, so the next header becomes the content of that one
  // item.
  for (int32_t level = 0; level <= kMaxDicomNesting; ++level) {
    deep = withRecord(deep.empty() ? header(3, 1) : withRecord(deep, header(3, 1)), record(0x0008, 0x1140, dvSQ, {}));
    put(deep, 1, 4);
  }
  // The innermost item is an empty list, so the stream is complete and the depth alone is the
  // reason for the refusal.
  deep = withRecord(deep, header(3, 0));

  for (const Bytes& bytes : {hugeValue, hugeItems, deep}) {
    TVXDicomTags tags;
    EXPECT_THROW(loadBytes(tags, bytes), EVXException);
    EXPECT_EQ(tags.Count(), 0);
    // The same bytes come through another stream class, so the refusal must not depend on how the
    // stream delivers them.
    SequentialStream sequential(bytes);
    EXPECT_THROW(tags.LoadFromStream(&sequential), EVXException);
  }

  // One level less loads.
  Bytes allowed;
  // An exclusive bound this time, so exactly kMaxDicomNesting sequences. Together with the deeper
  // stream this fixes the limit from both sides.
  for (int32_t level = 0; level < kMaxDicomNesting; ++level) {
    allowed = withRecord(allowed.empty() ? header(3, 1) : withRecord(allowed, header(3, 1)),
                         record(0x0008, 0x1140, dvSQ, {}));
    put(allowed, 1, 4);
  }
  allowed = withRecord(allowed, header(3, 0));
  TVXDicomTags tags;
  loadBytes(tags, allowed);
  // Count covers the outer list only, so all the nested levels sit behind this single record.
  EXPECT_EQ(tags.Count(), 1);
  EXPECT_THROW(tags.LoadFromStream(nullptr), EVXException);
  EXPECT_THROW(tags.SaveToStream(nullptr), EVXException);
}

TEST_F(DicomTagsTest, SequentialStreamRoundTrip) {
  TVXDicomTags tags;
  fillTree(tags);
  SequentialStream stream(saved(tags));
  TVXDicomTags back;
  back.LoadFromStream(&stream);
  EXPECT_EQ(dump(back), dump(tags));
}

TEST_F(DicomTagsTest, AssignCopiesDeeplyAndClearEmpties) {
  TVXDicomTags copy;
  copy.SetSorted(false);
  // This record must be gone after Assign, which replaces the content instead of adding to it as
  // loading does.
  add(copy, 0x0001, 0x0001, dvCS, {'o', 'l', 'd', ' '});
  {
    TVXDicomTags source;
    fillTree(source);
    source.SetSorted(false);
    copy.Assign(&source);
    EXPECT_EQ(dump(copy), dump(source));
    // Changes the source after the copy, first a value byte and then a nested item. The source is
    // destroyed at the end of the scope, so any shared block or list would show in the checks that
    // follow.
    source.GetTag(0)->Data[0] = 'X';
    (*source.GetTagChildren(1))[0]->Clear();
  }
  EXPECT_EQ(copy.GetTagString(0x0010, 0x0010), "Doe ");
  EXPECT_EQ((*copy.GetTagChildren(1))[0]->Count(), 1);
  EXPECT_FALSE(copy.Sorted());

  // Assigning a list to itself or assigning null leaves the three records in place.
  copy.Assign(&copy);
  copy.Assign(nullptr);
  EXPECT_EQ(copy.Count(), 3);
  copy.Clear();
  EXPECT_EQ(copy.Count(), 0);
  EXPECT_TRUE(TVXDicomTags().Sorted());
}

TEST(DicomTagsNoDictionaryTest, UnknownTagsTakeTheDefaultTypes) {
  // Stops at once if a lookup is still installed, because the types below would then come from
  // that table: dvUS, dvUI and dvOW with the fixture's one.
  ASSERT_EQ(getDicomDictionaryLookup(), nullptr);
  TVXDicomTags tags;
  tags.SetTagNumeric(0x0028, 0x0010, 2, false);
  tags.SetTagString(0x0008, 0x0018, "1.2", false);
  tags.SetTagByteBuffer(0x7FE0, 0x0010, "a", 1, false);
  EXPECT_EQ(tags.GetTag(0x0028, 0x0010)->DataType, dvFD);
  EXPECT_EQ(tags.GetTag(0x0008, 0x0018)->DataType, dvCS);
  // The fill byte follows the stored type: without the dictionary this is dvCS, so it gets a space
  // that stays in the text.
  EXPECT_EQ(tags.GetTagString(0x0008, 0x0018), "1.2 ");
  EXPECT_EQ(tags.GetTag(0x7FE0, 0x0010)->DataType, dvOB);
}

}  // namespace
}  // namespace varnexa
