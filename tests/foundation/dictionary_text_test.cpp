/*
 * Checks how a dictionary is written as JSON or XML and read back. Dump walks the entries in
 * bucket order and Parse adds what it reads to the dictionary it is called on, returning false on
 * a fault instead of raising. The tests compare exact text, send awkward strings and numbers
 * through both directions, and pin down what the lenient reader accepts. Others cover what is kept
 * after a fault and the limit on nesting. Helpers build a sample dictionary and parse a text while
 * checking the outcome.
 */
#include "foundation/dictionary_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/dictionary.h"
#include "foundation/text_conversions.h"

namespace varnexa {
namespace {

using namespace std::string_literals;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Strings that upset careless writers: quotes, backslashes (also where they
// look like escapes), every kind of control character, markup, non-ASCII
// text and bytes that are not UTF-8 at all.
const std::vector<std::string> kHostileTexts = {
    "",
    "say \"hi\"",
    "it's",
    "C:\\temp\\new\\",
    "\\\"",
    "\\u0041 stays six characters",
    "line\nfeed\rreturn\ttab\bback\fform",
    "\x01\x1f\x7f"s,
    "nul\0inside"s,
    "<b>&amp; \"x\" 'y'</b>",
    "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
    "\xFF\xFE not UTF-8 \xC3",
    "{\"a\":[1,2]}",
};

// The dictionary is returned even when failure is expected, so a test can look at what was read
// before the fault. It uses the default settings and therefore ignores case in keys.
std::unique_ptr<TVXDictionary> parsed(const std::string& text, bool expectSuccess = true) {
  auto dict = std::make_unique<TVXDictionary>();
  EXPECT_EQ(dict->Parse(text), expectSuccess) << text;
  return dict;
}

// The silent lookup gives null for a missing key, and the cast gives null for a wrong kind, so
// both end in a failed expectation and not an exception. The caller still receives that null.
template <typename T>
T* valueAs(TVXDictionary& dict, const std::string& key) {
  auto* value = dynamic_cast<T*>(dict.Get(key, true));
  EXPECT_NE(value, nullptr) << key;
  return value;
}

// Keys "a".."j" hash to consecutive buckets, so the text order is fixed.
TVXDictionary& sampleDictionary(TVXDictionary& dict) {
  // Inserted from "j" back to "a", so output in alphabetical order can come from the buckets
  // alone.
  dict.Insert("j", 2.5);
  dict.Insert("i", 0.1 + 0.2);
  dict.Insert("h", new TObject);
  dict.Insert("g", new TObjectList);
  auto* nested = new TVXDictionary;
  auto* list = new TObjectList;
  list->Add(new TVXDictionaryValueInteger(1));
  list->Add(new TVXDictionaryValueWideString("s"));
  list->Add(new TVXDictionary);
  nested->Insert("z", list);
  dict.Insert("f", nested);
  dict.Insert("e", true);
  dict.Insert("d", 1e20);
  dict.Insert("c", 2.0);
  dict.Insert("b", 1);
  dict.Insert("a", "x");
  return dict;
}

TEST(DictionaryJSONTest, WritesCompactTextInBucketOrder) {
  TVXDictionary dict;
  // A real carries a point or an exponent, as in 2.0 and 1E20, which is how the reader tells it
  // from an integer. An object of no known value class becomes null.
  EXPECT_EQ(sampleDictionary(dict).Dump(vxplJSON),
            "{\"a\":\"x\",\"b\":1,\"c\":2.0,\"d\":1E20,\"e\":true,\"f\":{\"z\":[1,\"s\",{}]},\"g\":[],\"h\":null,"
            "\"i\":0.30000000000000004,\"j\":2.5}");
  TVXDictionary empty;
  EXPECT_EQ(empty.Dump(vxplJSON), "{}");
}

TEST(DictionaryJSONTest, EscapesQuotesBackslashesAndControlCharacters) {
  const struct {
    std::string value;
    const char* json;
  } cases[] = {
      {"a\"b", R"("a\"b")"},
      {"a\\b", R"("a\\b")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
      {"\x01\x1f"s, R"("\u0001\u001f")"},
      {"\0"s, R"("\u0000")"},
      {"\x7f/\xC3\xA9", "\"\x7f/\xC3\xA9\""},
  };
  for (const auto& c : cases) {
    TVXDictionary dict;
    dict.Insert(c.value, c.value);
    EXPECT_EQ(dict.Dump(vxplJSON), "{"s + c.json + ":" + c.json + "}");
  }
}

TEST(DictionaryJSONTest, HostileTextsRoundTripInKeysAndValues) {
  TVXDictionary dict(103, true);
  auto* list = new TObjectList;
  // Nested dictionaries are read back with the default settings.
  auto* nested = new TVXDictionary;
  for (std::size_t i = 0; i < kHostileTexts.size(); ++i) {
    dict.Insert(kHostileTexts[i], kHostileTexts[i]);
    list->Add(new TVXDictionaryValueWideString(kHostileTexts[i]));
    nested->Insert("k" + std::to_string(i), kHostileTexts[i]);
  }
  dict.Insert("list", list);
  dict.Insert("nested", nested);

  const std::string json = dict.Dump(vxplJSON);
  TVXDictionary back(103, true);
  ASSERT_TRUE(back.Parse(json));
  // Writing the parsed copy must give the same text again, which covers order, kinds and escapes
  // at once.
  EXPECT_EQ(back.Dump(vxplJSON), json);
  for (std::size_t i = 0; i < kHostileTexts.size(); ++i) {
    EXPECT_EQ(back.GetString(kHostileTexts[i]), kHostileTexts[i]) << i;
    EXPECT_EQ(dynamic_cast<TVXDictionaryValueWideString*>(back.GetList("list")->Items(int32_t(i)))->value,
              kHostileTexts[i]);
    EXPECT_EQ(back.GetDictionary("nested")->GetString("k" + std::to_string(i)), kHostileTexts[i]);
  }
}

TEST(DictionaryJSONTest, NestedListsAndDictionariesRoundTrip) {
  const std::string text =
      R"({"a":[[1,[2.5,[]]],{"b":{"c":[true,false,"x"]}}],"d":{},"e":[{"f":-7},{"f":"g"}]})";
  auto dict = parsed(text);
  TVXDictionary back;
  // Compares two generations of written text and not the input, whose key order and spacing need
  // not match the writer's.
  ASSERT_TRUE(back.Parse(dict->Dump(vxplJSON)));
  EXPECT_EQ(back.Dump(vxplJSON), dict->Dump(vxplJSON));
  TObjectList* a = back.GetList("a");
  ASSERT_EQ(a->Count(), 2);
  auto* inner = dynamic_cast<TObjectList*>(a->Items(0));
  ASSERT_NE(inner, nullptr);
  ASSERT_EQ(inner->Count(), 2);
  EXPECT_EQ(dynamic_cast<TVXDictionaryValueInteger*>(inner->Items(0))->value, 1);
  EXPECT_EQ(back.GetList("c", true)->Count(), 3);
  EXPECT_TRUE(back.GetDictionary("d")->IsEmpty());
  // The list under "e" holds two entries for "f"; the search takes them in order and stops at -7.
  EXPECT_EQ(back.GetInteger("f", true), -7);
}

TEST(DictionaryJSONTest, RealsStayReal) {
  // Covers whole numbers, the smallest and largest doubles, values that need 17 digits, and the
  // infinities and NaN. Comparison is exact, so the text must carry enough digits to restore each
  // value.
  const double values[] = {2.0,     -2.0, 0.0,  1e20, -1.5e-7, 1e-300, 5e-324, std::numeric_limits<double>::max(),
                           0.1 + 0.2, 1.0 / 3, 123456789012345678.0, kInf, -kInf, kNaN};
  for (const double value : values) {
    TVXDictionary dict;
    dict.Insert("v", value);
    const std::string json = dict.Dump(vxplJSON);
    auto back = parsed(json);
    auto* real = valueAs<TVXDictionaryValueDouble>(*back, "v");
    ASSERT_NE(real, nullptr) << json;
    // NaN is unequal to itself, so it needs its own check.
    if (std::isnan(value))
      EXPECT_TRUE(std::isnan(real->value)) << json;
    else
      EXPECT_EQ(real->value, value) << json;

    // A direct copy must keep the kind as well, including for whole numbers and infinities.
    TVXDictionary copy;
    copy.Assign(&dict);
    EXPECT_NE(dynamic_cast<TVXDictionaryValueDouble*>(copy.Get("v")), nullptr) << json;
  }
}

TEST(DictionaryJSONTest, RealTextIgnoresTheProcessDecimalSeparator) {
  const char saved = VXGetDecimalSeparator();
  // This setting is shared by the whole process. Writing and reading both happen while the comma
  // is set, and the old value is restored before the checks, so a failed one cannot leave it
  // behind.
  VXSetDecimalSeparator(',');
  TVXDictionary dict;
  dict.Insert("v", 2.5);
  const std::string json = dict.Dump(vxplJSON);
  auto back = parsed(json);
  VXSetDecimalSeparator(saved);
  EXPECT_EQ(json, "{\"v\":2.5}");
  EXPECT_EQ(valueAs<TVXDictionaryValueDouble>(*back, "v")->value, 2.5);
}

TEST(DictionaryJSONTest, LiteralsReadByTheirForm) {
  struct Case {
    const char* literal;
    // Selects the value class expected for the literal; value holds the expected content as a
    // double for all three kinds.
    char kind;  // 'b'oolean, 'i'nteger, 'd'ouble
    double value;
  };
  // A point, or an exponent with digits, makes a real: 1e5 is one, but 1e is an integer that reads
  // as 0. In 0x1E the E is a hex digit, giving 30. Unreadable literals become 0 of their kind, as
  // does 99999999999, which exceeds 32 bits, while 1e400 becomes infinity.
  const Case cases[] = {
      {"true", 'b', 1},   {"false", 'b', 0},   {"TRUE", 'i', 0},       {"null", 'i', 0},     {"3", 'i', 3},
      {"-12", 'i', -12},  {"$1F", 'i', 31},    {"0x1E", 'i', 30},      {"99999999999", 'i', 0},
      {"1e", 'i', 0},     {"", 'i', 0},        {"2.50", 'd', 2.5},     {"1.x", 'd', 0},
      {"1e5", 'd', 1e5},  {"1E+20", 'd', 1e20}, {"-2e-3", 'd', -2e-3}, {"1e400", 'd', kInf}, {"INF", 'd', kInf},
      {"-INF", 'd', -kInf},
  };
  for (const Case& c : cases) {
    auto dict = parsed("{\"v\":"s + c.literal + "}");
    TObject* v = dict->Get("v");
    switch (c.kind) {
      case 'b':
        ASSERT_NE(dynamic_cast<TVXDictionaryValueBoolean*>(v), nullptr) << c.literal;
        EXPECT_EQ(dynamic_cast<TVXDictionaryValueBoolean*>(v)->value, c.value != 0) << c.literal;
        break;
      case 'i':
        ASSERT_NE(dynamic_cast<TVXDictionaryValueInteger*>(v), nullptr) << c.literal;
        EXPECT_EQ(dynamic_cast<TVXDictionaryValueInteger*>(v)->value, c.value) << c.literal;
        break;
      default:
        ASSERT_NE(dynamic_cast<TVXDictionaryValueDouble*>(v), nullptr) << c.literal;
        EXPECT_EQ(dynamic_cast<TVXDictionaryValueDouble*>(v)->value, c.value) << c.literal;
    }
  }
  // Kept out of the table because the equality check there would fail for NaN.
  auto nan = parsed(R"({"v":NAN})");
  EXPECT_TRUE(std::isnan(valueAs<TVXDictionaryValueDouble>(*nan, "v")->value));
}

// Text as the earlier writer made it: only the double quote escaped,
// backslashes and control characters raw.
TEST(DictionaryJSONTest, ReadsTheEarlierWritersText) {
  const struct {
    const char* json;
    std::string value;
  } cases[] = {
      {R"({"v":"say \"hi\""})", "say \"hi\""},
      {R"({"v":"C:\Program Files\x"})", "C:\\Program Files\\x"},
      {R"({"v":"\d\e\g \a \z"})", "\\d\\e\\g \\a \\z"},
      {R"({"v":"\u00zz"})", "\\u00zz"},
      {"{\"v\":\"two\nlines\ttab\"}", "two\nlines\ttab"},
      {"{\"v\":\"caf\xC3\xA9\"}", "caf\xC3\xA9"},
      {R"({'v':"x"})", "x"},
      {R"({'v\'w':"x"})", "x"},
      // Where a raw backslash stands before an escape letter the pair is an
      // escape: this is the one way such old text reads differently.
      {R"({"v":"C:\temp"})", "C:\temp"},
  };
  for (const auto& c : cases) {
    auto dict = parsed(c.json);
    ASSERT_EQ(dict->Count(), 1) << c.json;
    // Takes the single entry through the enumerator, since the key is not "v" in each case.
    TVXStrStrEnumerator e;
    ASSERT_TRUE(dict->GetNext(&e));
    EXPECT_EQ(dynamic_cast<TVXDictionaryValueWideString*>(e.item->value.get())->value, c.value) << c.json;
  }
  auto singleQuoted = parsed(R"({'v\'w':1})");
  // The backslash stops the quote from ending the key but stays in it, so the key has four
  // characters.
  EXPECT_TRUE(singleQuoted->HasKey("v\\'w"));
  // Parse reports failure, yet the value read so far is stored.
  auto unterminated = parsed(R"({"v":"open)", false);
  EXPECT_EQ(unterminated->GetString("v"), "open") << "the end of the text ends a string";
}

TEST(DictionaryJSONTest, DecodesStandardEscapes) {
  auto dict = parsed(R"({"v":"\"\\\/\b\f\n\r\t\u0041\u00e9\ud83d\ude00\ud800x\udc00"})");
  EXPECT_EQ(dict->GetString("v"), "\"\\/\b\f\n\r\tA\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBDx\xEF\xBF\xBD");
}

TEST(DictionaryJSONTest, GrammarEdgeCases) {
  EXPECT_TRUE(parsed("  {}  ")->IsEmpty());
  // A comma before the closing bracket adds no entry, in objects as in lists.
  EXPECT_EQ(parsed(R"({"a":1,"b":2,})")->Count(), 2);
  EXPECT_EQ(parsed(R"({"a":[1,2,]})")->GetList("a")->Count(), 2);
  // A missing value counts as an empty literal and reads as integer 0.
  EXPECT_EQ(parsed(R"({"a":})")->GetInteger("a"), 0);
  EXPECT_EQ(parsed(R"({"a":'single'})")->GetInteger("a"), 0) << "single-quoted values are literals";
  // Reading stops at the brace that closes the top level, so what follows is no fault.
  EXPECT_EQ(parsed(" {\t\"a\" :\r\n 1 } trailing")->GetInteger("a"), 1);

  // A repeated key turns its value into a list that gathers the values in order. "K" joins in
  // because the dictionary ignores case.
  auto repeated = parsed(R"({"k":1,"k":2,"K":3})");
  TObjectList* list = repeated->GetList("k");
  ASSERT_EQ(list->Count(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(dynamic_cast<TVXDictionaryValueInteger*>(list->Items(i))->value, i + 1);

  auto listFirst = parsed(R"({"k":[1],"k":2})");
  EXPECT_EQ(listFirst->GetList("k")->Count(), 2) << "a list value collects later ones";
}

TEST(DictionaryJSONTest, ParseMergesAndKeepsWhatCameBeforeAFault) {
  TVXDictionary dict;
  // Parse does not clear the dictionary, so this entry must survive next to the new one.
  dict.Insert("old", 1);
  EXPECT_TRUE(dict.Parse(R"({"new":2})"));
  EXPECT_EQ(dict.Count(), 2);

  auto noColon = parsed(R"({"a" 1})", false);
  EXPECT_TRUE(noColon->IsEmpty());

  // The fault lies inside "b". What was read before it stays, including the half-filled "b", and
  // "e" behind it is not reached.
  auto partial = parsed(R"({"a":1,"b":{"c":2,"d" 3},"e":4})", false);
  EXPECT_EQ(partial->GetInteger("a"), 1);
  EXPECT_EQ(partial->GetDictionary("b")->GetInteger("c"), 2);
  EXPECT_FALSE(partial->HasKey("e"));

  auto brokenArray = parsed(R"({"a":1,"b":[1,2)", false);
  EXPECT_EQ(brokenArray->GetInteger("a"), 1);
  EXPECT_FALSE(brokenArray->HasKey("b")) << "an array that breaks off is dropped";
}

TEST(DictionaryTextTest, MalformedTextFailsWithoutRaising) {
  // Includes texts cut off at various points, and input the reader does not support: XML comments,
  // a DOCTYPE and a leading byte order mark. The s suffix on the last one keeps its NUL, which
  // would otherwise end the string at once.
  const std::string cases[] = {
      "",
      "   ",
      "[1,2]",
      "plain text",
      "{",
      "{\"a\"",
      "{\"a\":",
      "{\"a\":1",
      "{\"a\":1,",
      "{1:2}",
      "{\"a\":[1 2]}",
      "{\"a\":{\"b\":1}",
      "{\"a\":1]",
      "<",
      "<a",
      "<a b>",
      "<a b=c>",
      "<a b=\"c\"",
      "<?xml version=\"1.0\"",
      "<a>",
      "<a>text",
      "<a><b></a>",
      "<a></a x>",
      "<!DOCTYPE html><html/>",
      "<!-- comment --><a/>",
      "\xEF\xBB\xBF{}",
      "\0{}"s,
  };
  for (const std::string& text : cases) {
    TVXDictionary dict;
    EXPECT_FALSE(dict.Parse(text)) << text;
  }
}

TEST(DictionaryTextTest, NestingIsBoundedAndHostileDepthFailsCleanly) {
  // The arrays sit inside an object, so n arrays make n + 1 levels.
  auto nestedArrays = [](int32_t levels) {
    return "{\"a\":" + std::string(std::size_t(levels), '[') + std::string(std::size_t(levels), ']') + "}";
  };
  auto nestedObjects = [](int32_t levels) {
    std::string text;
    for (int32_t i = 0; i < levels; ++i) text += "{\"a\":";
    text += "1";
    for (int32_t i = 0; i < levels; ++i) text += "}";
    return text;
  };
  auto nestedElements = [](int32_t levels) {
    std::string text;
    for (int32_t i = 0; i < levels; ++i) text += "<e>";
    for (int32_t i = 0; i < levels; ++i) text += "</e>";
    return text;
  };
  const int32_t limit = TVXDictionaryParser::MaxNestingDepth;
  // The top-level object is the first level of a JSON text.
  EXPECT_TRUE(parsed(nestedArrays(limit - 1))->HasKey("a"));
  // One level too many, counting the enclosing object; limit - 1 arrays just fit.
  parsed(nestedArrays(limit), false);
  // Here the outermost object is one of the counted levels, so exactly limit of them are accepted.
  parsed(nestedObjects(limit));
  parsed(nestedObjects(limit + 1), false);
  parsed(nestedElements(limit));
  parsed(nestedElements(limit + 1), false);
  // A reader that recursed without a bound could run out of stack at this depth. The last text has
  // no closing braces at all and must fail just as quietly.
  for (const std::string& hostile : {nestedArrays(200000), nestedObjects(200000), nestedElements(200000),
                                     "{\"a\":" + std::string(200000, '{')})
    parsed(hostile, false);
}

TEST(DictionaryParserTest, ChoosesTheLanguageAndCanCreateTheDictionary) {
  TVXDictionaryParser json(" \n{\"a\":1}");
  // Without a target the parser creates a dictionary, and the caller owns it.
  std::unique_ptr<TVXDictionary> made(json.Parse(nullptr));
  EXPECT_FALSE(json.Aborted());
  EXPECT_EQ(made->GetInteger("a"), 1);
  EXPECT_TRUE(made->HasKey("A")) << "a created dictionary ignores case";

  // Leading blanks are skipped, and the first other character decides: a brace means JSON and an
  // angle bracket XML.
  TVXDictionaryParser xml("\t<a/>");
  TVXDictionary target;
  EXPECT_EQ(xml.Parse(&target), &target);
  EXPECT_FALSE(xml.Aborted());
  EXPECT_TRUE(target.HasKey("a"));

  // Starts with neither, so the parser aborts and adds nothing, even though an element follows.
  TVXDictionaryParser neither("x<a/>");
  TVXDictionary untouched;
  (void)neither.Parse(&untouched);
  EXPECT_TRUE(neither.Aborted());
  EXPECT_TRUE(untouched.IsEmpty());
}

TEST(DictionaryXMLTest, WritesElementsWithEscapedMarkup) {
  TVXDictionary dict;
  // There is no enclosing root element. List items are written one after another without marks, so
  // 1, "s" and an empty dictionary give 1s, and an unknown object is written as its class name.
  EXPECT_EQ(sampleDictionary(dict).Dump(vxplXML),
            "<a>x</a><b>1</b><c>2.0</c><d>1E20</d><e>true</e><f><z>1s</z></f><g></g><h>TObject</h>"
            "<i>0.30000000000000004</i><j>2.5</j>");
  TVXDictionary markup;
  // Keys become element names, so markup in them is escaped in the opening and the closing tag
  // alike.
  markup.Insert("a<&>\"'b", "x<y & z>\"'");
  EXPECT_EQ(markup.Dump(vxplXML),
            "<a&lt;&amp;&gt;&quot;&apos;b>x&lt;y &amp; z&gt;&quot;&apos;</a&lt;&amp;&gt;&quot;&apos;b>");
}

TEST(DictionaryXMLTest, ReadsElementsAttributesAndText) {
  // Attributes are stored directly in the element's dictionary, child elements and text under
  // "#content". The text on both sides of <b/> is trimmed and joined with one space.
  auto dict = parsed(R"(<a x="1">hi <b/> there</a>)");
  TVXDictionary* a = dict->GetDictionary("a");
  EXPECT_EQ(a->GetString("x"), "1");
  TVXDictionary* content = a->GetDictionary("#content");
  EXPECT_TRUE(content->GetDictionary("b")->IsEmpty());
  EXPECT_EQ(content->GetString("#text"), "hi there");
  // Reading an element as a string goes through "#content" to its text.
  EXPECT_EQ(dict->GetString("a", true), "hi there");

  // The declaration counts as an entry of its own, named "xml", with its attributes inside, hence
  // two entries.
  auto declared = parsed("<?xml version=\"1.0\" encoding='UTF-8'?>\n<r/>");
  EXPECT_EQ(declared->Count(), 2);
  EXPECT_EQ(declared->GetDictionary("xml")->GetString("encoding"), "UTF-8");
  EXPECT_TRUE(declared->HasKey("r"));

  // Repeated elements gather into a list, unlike repeated attributes.
  auto repeated = parsed(R"(<rdf:li>one</rdf:li> <rdf:li>two</rdf:li><x a="1" a="2"/>)");
  EXPECT_EQ(repeated->GetList("rdf:li")->Count(), 2);
  EXPECT_EQ(repeated->GetString("a", true), "2") << "a repeated attribute replaces the earlier one";

  // The closing tag of another name still ends <a>, but its bracket is left over and becomes text
  // of the top level along with the y.
  auto mismatched = parsed("<a>x</b>y</a>");
  EXPECT_EQ(mismatched->GetString("#text"), ">y");
  EXPECT_EQ(mismatched->GetString("a", true), "x");

  EXPECT_EQ(parsed("<a/></b>junk")->Count(), 1) << "a closing tag ends the top level quietly";
  // A backslash keeps the quote from ending the attribute, and is dropped from the value.
  EXPECT_EQ(parsed(R"(<a t="say \"hi\""/>)")->GetString("t", true), "say \"hi\"");
}

TEST(DictionaryXMLTest, DecodesEntitiesAndCharacterReferences) {
  // Unknown names, malformed numbers, 0, surrogates and values above 10FFFF stay as written, as
  // does a number with many leading zeros. Decoding is done once, so &amp;lt; ends as &lt;, and
  // after trimming, so the spaces given as &#32; survive.
  const struct {
    const char* text;
    std::string decoded;
  } cases[] = {
      {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
      {"&#65;&#x42;&#X43;&#x1F600;", "ABC\xF0\x9F\x98\x80"},
      {"a & b &unknown; &amp", "a & b &unknown; &amp"},
      {"&#0;&#xD800;&#x110000;&#;&#x;&#12a;&#000000065;", "&#0;&#xD800;&#x110000;&#;&#x;&#12a;&#000000065;"},
      {"&#32;edge&#32;", " edge "},
      {"&amp;lt;", "&lt;"},
  };
  for (const auto& c : cases) {
    // The same text is used as attribute and as content, so both paths must decode alike.
    auto dict = parsed("<e v=\""s + c.text + "\">" + c.text + "</e>");
    EXPECT_EQ(dict->GetString("e", true), c.decoded) << c.text;
    EXPECT_EQ(dict->GetString("v", true), c.decoded) << c.text;
  }
  EXPECT_TRUE(parsed("<a&amp;b/>")->HasKey("a&b"));
}

TEST(DictionaryXMLTest, TextsRoundTripThroughTheElements) {
  TVXDictionary dict(103, true);
  auto* nested = new TVXDictionary(103, true);
  for (std::size_t i = 0; i < kHostileTexts.size(); ++i) nested->Insert("k" + std::to_string(i), kHostileTexts[i]);
  dict.Insert("outer", nested);
  auto back = parsed(dict.Dump(vxplXML));
  // Works out what should remain of each text. Bytes are compared as unsigned, since UTF-8 bytes
  // could be negative as plain char and would then be trimmed as if below the space.
  for (std::size_t i = 0; i < kHostileTexts.size(); ++i) {
    const std::string key = "k" + std::to_string(i);
    // A text is trimmed of the characters up to the space, and an empty one
    // leaves its element without text.
    std::string expected = kHostileTexts[i];
    while (!expected.empty() && static_cast<unsigned char>(expected.front()) <= ' ') expected.erase(0, 1);
    while (!expected.empty() && static_cast<unsigned char>(expected.back()) <= ' ') expected.pop_back();
    // For the text of bytes 01, 1F and 7F just 7F remains. The empty text leaves no "#text" entry
    // behind, so reading it raises.
    if (expected.empty())
      EXPECT_THROW(back->GetString(key, true), EVXException) << i;
    else
      EXPECT_EQ(back->GetString(key, true), expected) << i;
  }
}

}  // namespace
}  // namespace varnexa
