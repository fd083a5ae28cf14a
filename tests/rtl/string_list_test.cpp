/*
 * Tests the string list: sorting and searching, duplicates, name and value lines, delimited and
 * plain text, streams, change events, and the objects that lines carry. Most cases load a list
 * through fill, call one operation and compare the result of items, so order counts as well as
 * content. Settings shape what later calls do: sorting decides where Add places a line, case
 * sensitivity decides what counts as equal, and the separator, delimiter and quote characters
 * decide how text is split.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"

namespace varnexa {
namespace {

using Items = std::vector<std::string>;

Items items(const TStrings& list) {
  Items out;
  for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
  return out;
}

// Goes through Add, so on a sorted list the values end up in sort order and the duplicates setting
// applies to them.
void fill(TStrings& list, const Items& values) {
  list.Clear();
  for (const std::string& v : values) list.Add(v);
}

// An object carried by a line; counts how often it is freed.
class TLineObject : public TObject {
public:
  explicit TLineObject(int* frees) : fFrees(frees) {}
  // Counts through the pointer, so the counter must outlive the object.
  ~TLineObject() override { ++*fFrees; }

private:
  int* fFrees;
};

// The fixed text for no exception makes a missing error show up as a plain mismatch. Exceptions of
// other types pass through and fail the test.
std::string messageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EStringListError& e) {
    return e.Message();
  }
  return "(no EStringListError)";
}

TEST(TStringList, SortedListIgnoresAsciiCaseByDefault) {
  TStringList list;
  list.SetSorted(true);
  for (const char* s : {"delta", "Bravo", "alpha", "Charlie", "_under", "bravo2"}) list.Add(s);
  // The underscore comes first, so letters compare as lower case: its code 0x5F lies below 'a' at
  // 0x61 but above 'Z' at 0x5A, and upper-casing would have put it last.
  EXPECT_EQ(items(list), (Items{"_under", "alpha", "Bravo", "bravo2", "Charlie", "delta"}));

  int32_t index = -1;
  EXPECT_TRUE(list.Find("CHARLIE", index));
  EXPECT_EQ(index, 4);
  EXPECT_FALSE(list.Find("beta", index));
  EXPECT_EQ(index, 2);  // where it would go
  EXPECT_EQ(list.IndexOf("ALPHA"), 1);
  EXPECT_EQ(list.IndexOf("zulu"), -1);

  list.SetCaseSensitive(true);  // re-sorted by bytes
  // Byte order puts capitals before the underscore and small letters after it. Changing the
  // setting has to re-sort at once, or later searches would run over a list in the wrong order.
  EXPECT_EQ(items(list), (Items{"Bravo", "Charlie", "_under", "alpha", "bravo2", "delta"}));
  EXPECT_EQ(list.IndexOf("ALPHA"), -1);
  EXPECT_EQ(list.IndexOf("alpha"), 3);
}

TEST(TStringList, UnsortedSearchAlsoIgnoresCase) {
  TStringList list;
  fill(list, {"One", "two", "THREE"});
  EXPECT_EQ(list.IndexOf("three"), 2);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("three"), -1);
}

TEST(TStringList, DuplicatesOnASortedList) {
  struct Case {
    TDuplicates mode;
    Items expected;
    bool raises;
  };
  for (const Case& c : {Case{dupIgnore, {"a", "B", "c"}, false}, Case{dupAccept, {"a", "b", "B", "c"}, false},
                        Case{dupError, {"a", "B", "c"}, true}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(c.mode);
    // These three do not clash with one another. The later "b" does, because it equals "B" when
    // case is ignored.
    fill(list, {"c", "a", "B"});
    if (c.raises) {
      EXPECT_EQ(messageOf([&] { list.Add("b"); }), "String list does not allow duplicates");
    } else {
      const int32_t index = list.Add("b");
      EXPECT_EQ(index, 1);  // the existing one when ignored, the first place when accepted
    }
    // Also covers the refused Add, which must leave the list as it was.
    EXPECT_EQ(items(list), c.expected);
  }
}

TEST(TStringList, PositionalChangesAreRefusedWhenSorted) {
  TStringList list;
  fill(list, {"b", "a"});
  list.SetSorted(true);
  const std::string refused = "Operation not allowed on sorted list";
  EXPECT_EQ(messageOf([&] { list.Insert(0, "z"); }), refused);
  EXPECT_EQ(messageOf([&] { list.SetStrings(0, "z"); }), refused);
  EXPECT_EQ(messageOf([&] { list.Move(0, 1); }), refused);
  EXPECT_EQ(items(list), (Items{"a", "b"}));
  // Index 2 is one past the end of the two items, and the message carries the index.
  EXPECT_EQ(messageOf([&] { list.Strings(2); }), "List index out of bounds (2)");
}

TEST(TStringList, NameValueAccess) {
  TStringList list;
  // The lines cover a plain pair, no separator, an empty value and a second '='. The first '='
  // splits, so Title has the value "a=b".
  fill(list, {"Width=10", "no separator", "Height=", "Title=a=b"});
  EXPECT_EQ(list.Names(0), "Width");
  EXPECT_EQ(list.Names(1), "");
  EXPECT_EQ(list.Values("WIDTH"), "10");
  EXPECT_EQ(list.Values("Title"), "a=b");
  EXPECT_EQ(list.Values("no separator"), "");
  // Values gives an empty string both for a missing name and for an empty value; IndexOfName tells
  // them apart, with -1 here and 2 for Height.
  EXPECT_EQ(list.IndexOfName("no separator"), -1);
  EXPECT_EQ(list.IndexOfName("height"), 2);
  EXPECT_EQ(list.ValueFromIndex(3), "a=b");
  EXPECT_EQ(list.ValueFromIndex(1), "");

  list.SetValues("width", "20");   // replaced in place, name kept as given
  list.SetValues("Depth", "3");    // appended
  list.SetValues("Height", "");    // removed
  list.SetValueFromIndex(0, "30");
  // Removing Height at index 2 moved Title up, and Depth had been appended behind it.
  EXPECT_EQ(items(list), (Items{"width=30", "no separator", "Title=a=b", "Depth=3"}));

  // The new separator applies to old lines too: it changes how they are read, not their text. The
  // list has four lines, "Key:Value" becomes index 4 and the added pair index 5.
  list.SetNameValueSeparator(':');
  list.Add("Key:Value");
  EXPECT_EQ(list.Values("key"), "Value");
  EXPECT_EQ(list.AddPair("A", "1"), 5);
  EXPECT_EQ(list.Strings(5), "A:1");
}

TEST(TStringList, ValuesOnASortedListKeepItSorted) {
  TStringList list;
  list.SetSorted(true);
  fill(list, {"b=2", "d=4"});
  list.SetValues("a", "1");
  // SetStrings is refused on a sorted list, so a changed value needs another way in that keeps the
  // order.
  list.SetValues("b", "9");
  list.SetValues("d", "0");
  EXPECT_EQ(items(list), (Items{"a=1", "b=9", "d=0"}));
  list.SetValues("b", "");
  EXPECT_EQ(items(list), (Items{"a=1", "d=0"}));
}

TEST(TStringList, CommaTextQuotesWhatWouldNotSurviveReading) {
  struct Case {
    Items values;
    const char* text;
  };
  // An empty list and a list of one empty item must differ, so the latter is written as a pair of
  // quotes. Beside other items an empty one needs none, since the commas show it. Bytes above
  // ASCII stay unquoted.
  for (const Case& c : {Case{{}, ""},
                        Case{{""}, "\"\""},
                        Case{{"a", "b"}, "a,b"},
                        Case{{"a", ""}, "a,"},
                        Case{{"x", "", "y"}, "x,,y"},
                        Case{{"two words"}, "\"two words\""},
                        Case{{"a,b"}, "\"a,b\""},
                        Case{{"say \"hi\""}, "\"say \"\"hi\"\"\""},
                        Case{{"tab\there"}, "\"tab\there\""},
                        Case{{"caf\xC3\xA9"}, "caf\xC3\xA9"}}) {
    TStringList list;
    fill(list, c.values);
    EXPECT_EQ(list.CommaText(), c.text);
  }
}

TEST(TStringList, CommaTextReadingSplitsAtCommasAndBlanks) {
  struct Case {
    const char* text;
    Items expected;
  };
  // Blanks separate items but are dropped around a comma, so "  a , b  " gives two. A comma at
  // either end does add an empty item. A closing quote ends its item even with text right behind
  // it, and a missing one lets the item run to the end.
  for (const Case& c : {Case{"", {}},
                        Case{"a b,c", {"a", "b", "c"}},
                        Case{"  a , b  ", {"a", "b"}},
                        Case{"\"a b\",c", {"a b", "c"}},
                        Case{"a,", {"a", ""}},
                        Case{",a", {"", "a"}},
                        Case{"a,,b", {"a", "", "b"}},
                        Case{",", {"", ""}},
                        Case{"\"\"", {""}},
                        Case{"\"a\"\"b\"", {"a\"b"}},
                        Case{"\"ab\"cd", {"ab", "cd"}},
                        Case{"\"open ended", {"open ended"}},
                        Case{"a\tb\r\nc", {"a", "b", "c"}}}) {
    SCOPED_TRACE(c.text);
    TStringList list;
    // The earlier line must vanish in each case, even when the new text is empty.
    list.Add("old");
    list.SetCommaText(c.text);
    EXPECT_EQ(items(list), c.expected);
  }
}

TEST(TStringList, DelimitedTextRoundTripsTrickyItems) {
  // The explicit length 6 keeps the zero byte and what follows it inside the item.
  const Items tricky = {"plain", "", "with space", " lead", "trail ", "q\"uote", "\"", "semi;colon", "comma,",
                        "'single'", "tab\t", "", std::string("nul\0in", 6), "last"};
  for (const bool strict : {false, true}) {
    for (const auto& [delimiter, quote] : std::vector<std::pair<char, char>>{{',', '"'}, {';', '\''}, {'|', '"'}}) {
      SCOPED_TRACE(std::string(1, delimiter) + quote + (strict ? " strict" : ""));
      TStringList source;
      source.SetDelimiter(delimiter);
      source.SetQuoteChar(quote);
      source.SetStrictDelimiter(strict);
      fill(source, tricky);
      TStringList copy;
      copy.SetDelimiter(delimiter);
      copy.SetQuoteChar(quote);
      copy.SetStrictDelimiter(strict);
      // Both lists need the same delimiter, quote and strict setting, since the text does not
      // record them.
      copy.SetDelimitedText(source.DelimitedText());
      EXPECT_EQ(items(copy), tricky);
      copy.SetCommaText(source.CommaText());
      EXPECT_EQ(items(copy), tricky);
    }
  }
}

TEST(TStringList, StrictDelimiterKeepsBlanksInsideItems) {
  TStringList list;
  list.SetDelimiter(';');
  list.SetStrictDelimiter(true);
  list.SetDelimitedText(" a b ;c");
  // In strict mode blanks neither split nor get trimmed, and writing adds no quotes for them.
  EXPECT_EQ(items(list), (Items{" a b ", "c"}));
  EXPECT_EQ(list.DelimitedText(), " a b ;c");
}

TEST(TStringList, TextEndsEveryLineAndReadsAnyLineBreak) {
  TStringList list;
  fill(list, {"a", "", "b"});
  EXPECT_EQ(list.Text(), "a\r\n\r\nb\r\n");

  struct Case {
    const char* text;
    Items expected;
  };
  // "\r\n" is one break but "\n\r" is two, so "a\n\rb" has an empty line in the middle. A break at
  // the very end closes the last line and does not start another.
  for (const Case& c : {Case{"", {}}, Case{"one", {"one"}}, Case{"a\r\n", {"a"}},
                        Case{"a\nb\r\nc\rd", {"a", "b", "c", "d"}}, Case{"\n\n", {"", ""}},
                        Case{"a\n\rb", {"a", "", "b"}}, Case{"x\r\n\r\n", {"x", ""}}}) {
    SCOPED_TRACE(c.text);
    list.SetText(c.text);
    EXPECT_EQ(items(list), c.expected);
    TStringList again;
    again.SetText(list.Text());
    EXPECT_EQ(items(again), c.expected);
  }
}

TEST(TStringList, StreamsCarryUtf8AndSkipAByteOrderMark) {
  TStringStream input("\xEF\xBB\xBFna\xC3\xAFve\r\nsecond");
  TStringList list;
  list.LoadFromStream(&input);
  // The three mark bytes must not become part of the first item, where they would spoil searches
  // for it. Saving does not write them back.
  EXPECT_EQ(items(list), (Items{"na\xC3\xAFve", "second"}));

  TStringStream output;
  list.SaveToStream(&output);
  EXPECT_EQ(output.DataString(), "na\xC3\xAFve\r\nsecond\r\n");
}

TEST(TStringList, ChangeEventsBracketEachChangeOrEachUpdate) {
  TStringList list;
  std::string log;
  list.OnChanging = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    log += '(';
  };
  list.OnChange = [&](TObject*) { log += ')'; };
  list.Add("a");
  list.Delete(0);
  EXPECT_EQ(log, "()()");

  log.clear();
  list.BeginUpdate();
  list.BeginUpdate();
  // Two changes inside two nested updates yield a single pair of events, and the closing one waits
  // for the outer EndUpdate.
  list.Add("a");
  list.SetCommaText("x,y,z");
  list.EndUpdate();
  EXPECT_EQ(log, "(");
  list.EndUpdate();
  EXPECT_EQ(log, "()");
  list.EndUpdate();  // unbalanced: ignored
  EXPECT_EQ(log, "()");
}

TEST(TStringList, OwnedObjectsAreDeletedWithTheirLines) {
  int frees = 0;
  {
    // Passing true makes the list own its objects, so deleting a line frees the object.
    TStringList list(true);
    list.AddObject("a", new TLineObject(&frees));
    list.AddObject("b", new TLineObject(&frees));
    list.AddObject("c", new TLineObject(&frees));
    list.AddObject("d", new TLineObject(&frees));
    list.Move(0, 3);
    list.Exchange(0, 1);
    EXPECT_EQ(frees, 0);
    // Move turns a b c d into b c d a, then Exchange swaps the first two. Objects must travel with
    // their lines and must not be freed on the way.
    EXPECT_EQ(items(list), (Items{"c", "b", "d", "a"}));
    list.Delete(0);
    EXPECT_EQ(frees, 1);
    list.SetValues("d", "");  // a line without '=' has no name: nothing happens
    EXPECT_EQ(frees, 1);
    list.Clear();
    EXPECT_EQ(frees, 4);
    // Left in the list on purpose: the destructor has to free it, which makes five.
    list.AddObject("e", new TLineObject(&frees));
  }
  EXPECT_EQ(frees, 5);

  frees = 0;
  // Lives on the stack, so a list that deleted it would corrupt the program. Its destructor still
  // counts into frees, which is declared earlier and so outlives it.
  TLineObject outside(&frees);
  {
    TStringList borrowing;
    borrowing.AddObject("x", &outside);
  }
  EXPECT_EQ(frees, 0);
}

TEST(TStringList, AssignCopiesItemsAndSettings) {
  TStringList source;
  source.SetCaseSensitive(true);
  source.SetSorted(true);
  source.SetDuplicates(dupAccept);
  source.SetDelimiter(';');
  TObject marker;
  fill(source, {"b", "B", "a"});
  // Set after fill, when index 0 is already "B"; the copy must show the marker at the same line.
  source.SetObjects(0, &marker);

  TStringList copy;
  // Starts with a different setting and an old line, so Assign has to overwrite both.
  copy.SetDuplicates(dupError);
  fill(copy, {"old"});
  copy.Assign(&source);
  EXPECT_EQ(items(copy), (Items{"B", "a", "b"}));
  EXPECT_EQ(copy.Objects(0), &marker);
  EXPECT_TRUE(copy.Sorted());
  EXPECT_TRUE(copy.CaseSensitive());
  EXPECT_EQ(copy.Duplicates(), dupAccept);
  EXPECT_EQ(copy.Delimiter(), ';');

  // Assigning a list to itself must not clear it before reading it.
  copy.Assign(&copy);
  EXPECT_EQ(copy.Count(), 3);
  TComponent stranger(nullptr);
  EXPECT_THROW(copy.Assign(&stranger), EConvertError);

  // Works because Assign brought dupAccept along. The loop must also not chase a count that grows
  // as it adds.
  copy.AddStrings(&copy);  // doubles itself
  EXPECT_EQ(copy.Count(), 6);
  EXPECT_TRUE(copy.Equals(&copy));
  EXPECT_FALSE(copy.Equals(&source));
}

TEST(TStringList, CustomSortIsStableAndSurvivesABadCallback) {
  TStringList list;
  fill(list, {"ccc", "a", "bb", "b", "dd"});
  list.CustomSort([](TStringList* l, int32_t a, int32_t b) {
    // The callback receives indexes, not strings. The sizes are made signed before the
    // subtraction, as an unsigned difference would wrap for a shorter first line. Equal lengths
    // keep their order, so "a" stays before "b".
    return static_cast<int32_t>(l->Strings(a).size()) - static_cast<int32_t>(l->Strings(b).size());
  });
  EXPECT_EQ(items(list), (Items{"a", "b", "bb", "dd", "ccc"}));

  int calls = 0;
  // Answers 0, 1, -1 in turn whatever is compared, so no order fits it. The sort must still end
  // and keep all five lines; their order is left open, and SetSorted restores a known one below.
  list.CustomSort([&](TStringList*, int32_t, int32_t) { return (++calls % 3) - 1; });
  EXPECT_EQ(list.Count(), 5);

  list.SetSorted(true);
  EXPECT_EQ(items(list), (Items{"a", "b", "bb", "ccc", "dd"}));
}

}  // namespace
}  // namespace varnexa
