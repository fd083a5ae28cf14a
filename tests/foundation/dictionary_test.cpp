/*
 * Checks the hash dictionary: bucket creation, key folding, enumeration order, ownership of
 * values, typed reads and deep copying. Keys go to a bucket by hash and are chained there in
 * insertion order, and enumeration, written output and recursive lookup follow that order. Values
 * are heap objects which the dictionary owns once inserted and frees on replacing, clearing or
 * erasing with the free flag set. Typed getters convert between kinds where that is allowed and
 * raise otherwise. A custom hash lets some tests decide which keys collide.
 */
#include "foundation/dictionary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/exceptions.h"

namespace varnexa {
namespace {

using testing::raises;

// Reports its own destruction, to see which values a dictionary frees.
class Tracked : public TObject {
public:
  // The flag belongs to the test. The destructor can only set it to true, so a test that reuses a
  // flag resets it first.
  explicit Tracked(bool* destroyed) : fDestroyed(destroyed) {}
  ~Tracked() override { *fDestroyed = true; }

private:
  bool* fDestroyed;
};

// Puts a key into the bucket of its first character's offset from 'A', so a
// test decides which keys share a chain.
uint32_t firstLetterHash(const std::string& key, uint32_t) { return key.empty() ? 0 : uint32_t(key[0] - 'A'); }

// A new enumerator starts before the first entry, and GetNext moves it on until it returns false,
// so the result shows bucket order and then chain order.
std::vector<std::string> keysInOrder(TVXDictionary& dict) {
  std::vector<std::string> keys;
  TVXStrStrEnumerator e;
  while (dict.GetNext(&e)) keys.push_back(e.item->key);
  return keys;
}

TEST(DictionaryTest, BucketCountBecomesTheNextPrimeOnFirstUse) {
  const struct {
    uint32_t requested, used;
  } cases[] = {{100, 101}, {103, 103}, {0, 2}, {1, 2}, {2, 2}, {104, 107}};
  // A prime request is kept, 104 moves up to 107, and 0 or 1 becomes 2. A mere lookup counts as
  // first use and creates the buckets.
  for (const auto& c : cases) {
    TVXDictionary dict(c.requested, false);
    EXPECT_EQ(dict.BucketCount(), c.requested) << "buckets appear only on first use";
    EXPECT_FALSE(dict.HasKey("x"));
    EXPECT_EQ(dict.BucketCount(), c.used) << c.requested;
  }
  // One more than 1 << 24, which is 16777216. The range is checked in the constructor and does not
  // wait for the first use.
  EXPECT_TRUE(raises<EVXException>([&] { TVXDictionary tooMany((1u << 24) + 1, false); },
                                   "Bucket count 16777217 out of range"));
}

TEST(DictionaryTest, CaseInsensitiveKeysFoldOnlyAsciiLetters) {
  TVXDictionary dict;
  dict.Insert("Width", 1);
  // Finds the entry stored as "Width" and replaces its value, not its key.
  dict.Insert("WIDTH", 2);
  EXPECT_EQ(dict.Count(), 1);
  EXPECT_EQ(dict.GetInteger("width"), 2);
  EXPECT_EQ(keysInOrder(dict), std::vector<std::string>{"Width"}) << "the first spelling stays";

  // The two spellings differ in their second byte, A4 against 84. Folding leaves such bytes alone,
  // so they make two entries and the count rises from 1 to 3.
  dict.Insert("\xC3\xA4", 3);  // ä
  dict.Insert("\xC3\x84", 4);  // Ä
  EXPECT_EQ(dict.Count(), 3);
  EXPECT_EQ(dict.GetInteger("\xC3\xA4"), 3);

  // With true as the second argument, keys must match in case too, so both spellings are kept.
  TVXDictionary exact(103, true);
  exact.Insert("Width", 1);
  exact.Insert("WIDTH", 2);
  EXPECT_EQ(exact.Count(), 2);
  EXPECT_FALSE(exact.HasKey("width"));
}

// The default hash decides the order a dictionary is written in. "a" and "b"
// hash to 65 and 66; the long key (upper-cased, as UTF-16 with a surrogate
// pair) to 62, the bucket of ">": it comes before ">" when inserted first and
// after it when inserted second, which places it in that very bucket.
TEST(DictionaryTest, DefaultHashOrdersKeysByElfHashOfUtf16Units) {
  TVXDictionary dict;
  // Inserted against the expected order, so reading "a" first proves that buckets decide and not
  // the time of insertion.
  dict.Insert("b", 1);
  dict.Insert("a", 2);
  EXPECT_EQ(keysInOrder(dict), (std::vector<std::string>{"a", "b"}));

  const std::string longKey = "imageDescription\xF0\x9F\x98\x80\xC3\xA9";
  TVXDictionary first;
  first.Insert(longKey, 1);
  first.Insert(">", 2);
  TVXDictionary second;
  second.Insert(">", 2);
  second.Insert(longKey, 1);
  EXPECT_EQ(keysInOrder(first), (std::vector<std::string>{longKey, ">"}));
  EXPECT_EQ(keysInOrder(second), (std::vector<std::string>{">", longKey}));
}

TEST(DictionaryTest, EnumerationGoesByBucketThenInsertionAndRestarts) {
  // A, B and C fall into buckets 0, 1 and 2. The three C keys share a chain and keep their
  // insertion order although other keys came between them.
  TVXDictionary dict(5, firstLetterHash, true);
  for (const char* key : {"C1", "A1", "C2", "B1", "C3"}) dict.Insert(key, 0);
  const std::vector<std::string> expected{"A1", "B1", "C1", "C2", "C3"};
  EXPECT_EQ(keysInOrder(dict), expected);

  TVXStrStrEnumerator e;
  int32_t steps = 0;
  while (dict.GetNext(&e)) ++steps;
  EXPECT_EQ(steps, 5);
  // At the end the enumerator is back in its starting state, no item and bucket 0, which is why
  // the next call begins again.
  EXPECT_EQ(e.item, nullptr);
  EXPECT_EQ(e.bucket, 0u);
  ASSERT_TRUE(dict.GetNext(&e)) << "a finished enumerator starts over";
  EXPECT_EQ(e.item->key, "A1");

  TVXDictionary empty;
  TVXStrStrEnumerator none;
  EXPECT_FALSE(empty.GetNext(&none));
}

TEST(DictionaryTest, HashResultsOutOfRangeStayInsideTheBuckets) {
  // The hash gives 1002 and 1003 for these keys, far beyond seven buckets, so the dictionary has
  // to bring the result into range itself. It depends on length alone, so "AB" still meets "ab".
  TVXDictionary dict(7, [](const std::string& key, uint32_t) { return uint32_t(1000 + key.size()); }, false);
  dict.Insert("ab", 1);
  dict.Insert("abc", 2);
  EXPECT_EQ(dict.GetInteger("AB"), 1);
  EXPECT_EQ(dict.GetInteger("abc"), 2);
}

TEST(DictionaryTest, InsertReplacesAndFreesTheOldValue) {
  TVXDictionary dict;
  bool oldFreed = false;
  dict.Insert("k", new Tracked(&oldFreed));
  // Matches "k" without regard to case, so the tracked object is replaced and must be freed.
  dict.Insert("K", 5);
  EXPECT_TRUE(oldFreed);
  EXPECT_EQ(dict.Count(), 1);
  EXPECT_EQ(dict.GetInteger("k"), 5);

  bool freed = false;
  auto* same = new Tracked(&freed);
  dict.Insert("t", same);
  // Freeing the old value without comparing pointers would leave the entry with a deleted object.
  dict.Insert("t", same);
  EXPECT_FALSE(freed) << "re-inserting the value a key holds keeps it";
  EXPECT_EQ(dict.Get("t"), same);

  // The cast selects the object overload. The null is refused before an entry is made, so the key
  // must not exist afterwards.
  EXPECT_THROW(dict.Insert("n", static_cast<TObject*>(nullptr)), EVXException);
  EXPECT_FALSE(dict.HasKey("n"));
}

TEST(DictionaryTest, InsertOverloadsWrapTheirValues) {
  TVXDictionary dict;
  dict.Insert("s", std::string("text"));
  // A literal converts to bool more readily than to std::string, so without care in the overloads
  // this would be stored as a boolean.
  dict.Insert("c", "chars");
  dict.Insert("i", 7);
  dict.Insert("d", 2.5);
  dict.Insert("b", true);
  // Dictionaries and lists are objects already, so they are stored as they are and not wrapped in
  // a value class.
  dict.Insert("n", new TVXDictionary);
  dict.Insert("l", new TObjectList);
  EXPECT_EQ(dynamic_cast<TVXDictionaryValueWideString*>(dict.Get("s"))->value, "text");
  EXPECT_EQ(dynamic_cast<TVXDictionaryValueWideString*>(dict.Get("c"))->value, "chars");
  EXPECT_EQ(dynamic_cast<TVXDictionaryValueInteger*>(dict.Get("i"))->value, 7);
  EXPECT_EQ(dynamic_cast<TVXDictionaryValueDouble*>(dict.Get("d"))->value, 2.5);
  EXPECT_TRUE(dynamic_cast<TVXDictionaryValueBoolean*>(dict.Get("b"))->value);
  EXPECT_NE(dynamic_cast<TVXDictionary*>(dict.Get("n")), nullptr);
  EXPECT_NE(dynamic_cast<TObjectList*>(dict.Get("l")), nullptr);
  EXPECT_EQ(dict.Count(), 7);
}

TEST(DictionaryTest, EraseUnlinksHeadMiddleAndTailOfAChain) {
  // With this hash the three keys share bucket 0, in the order inserted, so the victims are the
  // head, the middle and the tail of one chain.
  for (const char* victim : {"A1", "A2", "A3"}) {
    TVXDictionary dict(3, firstLetterHash, true);
    for (const char* key : {"A1", "A2", "A3"}) dict.Insert(key, 0);
    EXPECT_TRUE(dict.Erase(victim, true));
    EXPECT_EQ(dict.Count(), 2);
    EXPECT_FALSE(dict.HasKey(victim));
    EXPECT_EQ(keysInOrder(dict).size(), 2u);
    // A second erase finds nothing and reports false instead of raising.
    EXPECT_FALSE(dict.Erase(victim, true));
  }
}

TEST(DictionaryTest, EraseCanLeaveTheValueToTheCaller) {
  TVXDictionary dict;
  bool freed = false;
  dict.Insert("kept", new Tracked(&freed));
  // Erase returns just a success flag, so the pointer has to be fetched before the entry goes.
  TObject* value = dict.Get("kept");
  // With false the entry is removed but its value lives on, and the caller must delete it.
  EXPECT_TRUE(dict.Erase("KEPT", false));
  EXPECT_FALSE(freed);
  EXPECT_TRUE(dict.IsEmpty());
  delete value;
  EXPECT_TRUE(freed);

  freed = false;
  dict.Insert("gone", new Tracked(&freed));
  EXPECT_TRUE(dict.Erase("gone", true));
  EXPECT_TRUE(freed);
}

TEST(DictionaryTest, ClearFreesValuesAndKeepsBuckets) {
  TVXDictionary dict(100, false);
  bool freed = false;
  dict.Insert("a", new Tracked(&freed));
  dict.Insert("b", 1);
  dict.Clear();
  EXPECT_TRUE(freed);
  EXPECT_EQ(dict.Count(), 0);
  EXPECT_TRUE(dict.IsEmpty());
  // The 100 requested buckets became 101 on first use and stay in place, ready for the next
  // insert.
  EXPECT_EQ(dict.BucketCount(), 101u);
  dict.Insert("a", 2);
  EXPECT_EQ(dict.GetInteger("a"), 2);
}

TEST(DictionaryTest, MissingKeysRaiseUnlessSilent) {
  TVXDictionary dict;
  dict.Insert("here", 1);
  // The second argument turns the exception for a missing key into a null result.
  EXPECT_EQ(dict.Get("nowhere", true), nullptr);
  EXPECT_FALSE(dict.HasKey("nowhere"));
  ASSERT_TRUE(raises<EVXException>([&] { dict.Get("nowhere"); }, "Key \"nowhere\" not found"));
  EXPECT_THROW(dict.GetString("nowhere"), EVXException);
}

// "a" (bucket 65) holds the key only two levels down, "b" (bucket 66) right
// away: the search goes depth first in enumeration order, so "a" wins.
TEST(DictionaryTest, RecursiveLookupSearchesDepthFirstInEnumerationOrder) {
  TVXDictionary dict;
  auto* a = new TVXDictionary;
  auto* aChild = new TVXDictionary;
  aChild->Insert("key", "deep");
  a->Insert("child", aChild);
  dict.Insert("a", a);
  auto* b = new TVXDictionary;
  b->Insert("key", "shallow");
  dict.Insert("b", b);

  // The third argument of Get switches the search of nested values on or off. Off, the key is not
  // found, since it exists just inside "a" and "b".
  EXPECT_EQ(dict.Get("key", true, false), nullptr);
  EXPECT_EQ(dict.GetString("key", true), "deep");
  EXPECT_TRUE(dict.HasKey("KEY", true));

  TVXDictionary viaList;
  auto* list = new TObjectList;
  // An integer comes first in the list, so the search must pass over items that cannot hold keys.
  list->Add(new TVXDictionaryValueInteger(1));
  auto* inList = new TVXDictionary;
  inList->Insert("found", 9);
  list->Add(inList);
  viaList.Insert("items", list);
  EXPECT_EQ(viaList.GetInteger("found", true), 9);
  EXPECT_FALSE(viaList.HasKey("absent", true));
}

// Provides one entry for each kind of value, built afresh for each test, so the conversion tables
// below can name a kind by its key.
class DictionaryTypedReadTest : public ::testing::Test {
protected:
  void SetUp() override {
    fDict.Insert("s", "text");
    fDict.Insert("s42", "42");
    fDict.Insert("sReal", "2.5");
    fDict.Insert("sTrue", "true");
    fDict.Insert("sTitle", "True");
    fDict.Insert("i", 7);
    fDict.Insert("i0", 0);
    fDict.Insert("d", -2.7);
    fDict.Insert("dNaN", std::numeric_limits<double>::quiet_NaN());
    fDict.Insert("dHuge", 1e20);
    fDict.Insert("b", true);
    // The same shape as a parsed XML element: its text sits under "#content" and then "#text".
    // Several typed getters read through it, so this node can stand for 12.
    auto* node = new TVXDictionary;
    auto* content = new TVXDictionary;
    content->Insert("#text", "12");
    node->Insert("#content", content);
    fDict.Insert("node", node);
    fDict.Insert("list", new TObjectList);
    // An object of no value class; the scalar, dictionary and list getters must refuse it.
    fDict.Insert("other", new TObject);
  }
  TVXDictionary fDict;
};

TEST_F(DictionaryTypedReadTest, GetStringConvertsByKind) {
  // Numbers are written as text and a node gives its inner text, while booleans, lists and other
  // objects raise.
  const struct {
    const char* key;
    const char* expected;
  } cases[] = {{"s", "text"}, {"i", "7"}, {"d", "-2.7"}, {"dHuge", "1E20"}, {"node", "12"}};
  for (const auto& c : cases) EXPECT_EQ(fDict.GetString(c.key), c.expected) << c.key;
  for (const char* key : {"b", "list", "other"}) EXPECT_THROW(fDict.GetString(key), EInvalidCast) << key;
}

TEST_F(DictionaryTypedReadTest, GetIntegerConvertsByKind) {
  // Reals are cut towards zero, so -2.7 gives -2 and not -3.
  const struct {
    const char* key;
    int32_t expected;
  } cases[] = {{"s42", 42}, {"i", 7}, {"d", -2}, {"node", 12}};
  for (const auto& c : cases) EXPECT_EQ(fDict.GetInteger(c.key), c.expected) << c.key;
  EXPECT_THROW(fDict.GetInteger("s"), EConvertError);
  // NaN and 1e20 have no 32-bit integer value, so they raise in the same way as the kinds that
  // cannot convert. Text that is not a number fails with a conversion error instead.
  for (const char* key : {"b", "list", "dNaN", "dHuge"}) {
    EXPECT_TRUE(raises<EVXException>([&] { fDict.GetInteger(key); }, "Not integer value")) << key;
  }
  EXPECT_THROW(fDict.GetInteger("other"), EInvalidCast);
}

TEST_F(DictionaryTypedReadTest, GetDoubleConvertsByKind) {
  // Text that is not a number gives 0 here, whereas GetInteger raises for the same entry.
  const struct {
    const char* key;
    double expected;
  } cases[] = {{"sReal", 2.5}, {"s", 0}, {"i", 7}, {"d", -2.7}, {"node", 12}};
  for (const auto& c : cases) EXPECT_EQ(fDict.GetDouble(c.key), c.expected) << c.key;
  for (const char* key : {"b", "list", "other"}) EXPECT_THROW(fDict.GetDouble(key), EInvalidCast) << key;
}

TEST_F(DictionaryTypedReadTest, GetBooleanConvertsByKind) {
  // Text is true just for the exact spelling "true". Numbers are true when they differ from 0,
  // which includes NaN, and a node reads as false.
  const struct {
    const char* key;
    bool expected;
  } cases[] = {{"sTrue", true}, {"sTitle", false}, {"s", false}, {"i", true}, {"i0", false},
               {"d", true},     {"dNaN", true},     {"b", true},  {"node", false}};
  for (const auto& c : cases) EXPECT_EQ(fDict.GetBoolean(c.key), c.expected) << c.key;
  for (const char* key : {"list", "other"}) EXPECT_THROW(fDict.GetBoolean(key), EInvalidCast) << key;
}

TEST_F(DictionaryTypedReadTest, GetDictionaryAndGetListWantTheirOwnKind) {
  // The stored object itself is returned, not a copy, so it stays owned by the dictionary.
  EXPECT_EQ(fDict.GetDictionary("node"), fDict.Get("node"));
  EXPECT_EQ(fDict.GetList("list"), fDict.Get("list"));
  for (const char* key : {"s", "i", "d", "b", "list", "other"})
    EXPECT_THROW(fDict.GetDictionary(key), EInvalidCast) << key;
  for (const char* key : {"s", "i", "d", "b", "node", "other"}) EXPECT_THROW(fDict.GetList(key), EInvalidCast) << key;
}

TEST(DictionaryAssignTest, CopiesDeeplyAndKeepsKinds) {
  TVXDictionary source;
  source.Insert("text", "a \"quoted\" \\ path\n");
  // A whole-numbered real must come back as a real, not as an integer.
  source.Insert("whole", 2.0);
  source.Insert("huge", 1e20);
  // The sum is not exactly 0.3, so a copy that lost digits would fail the exact comparison below.
  source.Insert("fine", 0.1 + 0.2);
  source.Insert("count", 3);
  source.Insert("flag", false);
  source.Insert("other", new TObject);
  auto* nested = new TVXDictionary;
  auto* list = new TObjectList;
  list->Add(new TVXDictionaryValueDouble(-4.0));
  list->Add(new TVXDictionaryValueWideString("x"));
  nested->Insert("list", list);
  source.Insert("nested", nested);

  // Differs from the source in case sensitivity and holds an extra key: Assign must drop the key
  // but leave the setting alone.
  TVXDictionary copy(103, true);
  copy.Insert("stale", 1);
  copy.Assign(&source);
  EXPECT_FALSE(copy.HasKey("stale"));
  EXPECT_EQ(copy.Count(), source.Count());
  EXPECT_EQ(copy.GetString("text"), "a \"quoted\" \\ path\n");
  for (const char* key : {"whole", "huge", "fine"}) {
    auto* real = dynamic_cast<TVXDictionaryValueDouble*>(copy.Get(key));
    ASSERT_NE(real, nullptr) << key;
    EXPECT_EQ(real->value, source.GetDouble(key)) << key;
  }
  EXPECT_EQ(copy.GetInteger("count"), 3);
  EXPECT_FALSE(copy.GetBoolean("flag"));
  auto* other = dynamic_cast<TVXDictionaryValueInteger*>(copy.Get("other"));
  ASSERT_NE(other, nullptr) << "objects of other classes come back as 0";
  EXPECT_EQ(other->value, 0);
  TObjectList* copiedList = copy.GetDictionary("nested")->GetList("list");
  ASSERT_EQ(copiedList->Count(), 2);
  // The nested list must be a new object, otherwise both dictionaries would free the same one.
  EXPECT_NE(copiedList, list);
  EXPECT_EQ(dynamic_cast<TVXDictionaryValueDouble*>(copiedList->Items(0))->value, -4.0);
  EXPECT_FALSE(copy.HasKey("TEXT")) << "the copy keeps its own case sensitivity";
}

TEST(DictionaryAssignTest, SelfNilAndTooDeepSources) {
  TVXDictionary dict;
  dict.Insert("k", 1);
  // Clearing the target before reading the source would lose everything here.
  dict.Assign(&dict);
  EXPECT_EQ(dict.GetInteger("k"), 1);

  TVXDictionary deep;
  TVXDictionary* level = &deep;
  // Builds a chain of 600 nested dictionaries, more than Assign accepts. The failure must come
  // before the target is changed, so its single entry is still there afterwards.
  for (int32_t i = 0; i < 600; ++i) {
    auto* child = new TVXDictionary;
    level->Insert("c", child);
    level = child;
  }
  EXPECT_THROW(dict.Assign(&deep), EVXException);
  EXPECT_EQ(dict.Count(), 1);
  EXPECT_EQ(dict.GetInteger("k"), 1);

  // A null source counts as an empty one and clears the target.
  dict.Assign(nullptr);
  EXPECT_TRUE(dict.IsEmpty());
}

}  // namespace
}  // namespace varnexa
