/*
 * Checks the string helpers against literal expectations: trimming, case mapping, comparing,
 * searching, replacing and quoting. The tests share no state, so their order does not matter.
 * Letters outside ASCII are written as UTF-8 byte escapes, which keeps the expected bytes
 * independent of how the source file is encoded.
 */
#include "platform/rtl/string_utils.h"

#include <gtest/gtest.h>

namespace varnexa {
namespace {

TEST(StringUtils, TrimRemovesSpacesAndControlCharacters) {
  // Only the ends are trimmed: the space inside "ab c" stays, while the control character 0x01
  // goes like a blank.
  EXPECT_EQ(Trim(" \t\r\nab c\x01 "), "ab c");
  EXPECT_EQ(TrimLeft("  x  "), "x  ");
  EXPECT_EQ(TrimRight("  x  "), "  x");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("\xC3\xA9 "), "\xC3\xA9");  // bytes of UTF-8 letters are kept
}

TEST(StringUtils, CaseMapping) {
  EXPECT_EQ(UpperCase("abc\xC3\xA9z"), "ABC\xC3\xA9Z");  // ASCII only
  EXPECT_EQ(LowerCase("ABC"), "abc");
  // The literal is split after \x9F because a hex escape swallows every hex digit that follows,
  // and "e" is one.
  EXPECT_EQ(AnsiUpperCase("stra\xC3\x9F" "e \xC3\xA9\xD0\xB6"), "STRA\xC3\x9F" "E \xC3\x89\xD0\x96");
  EXPECT_EQ(AnsiLowerCase("\xC3\x89\xD0\x96Q"), "\xC3\xA9\xD0\xB6q");
  EXPECT_EQ(AnsiUpperCase("a\xFF"), "A\xEF\xBF\xBD");  // ill-formed byte
}

TEST(StringUtils, Comparisons) {
  EXPECT_EQ(CompareStr("a", "b"), -1);
  // The order is by character code: 'b' is 98 and 'B' is 66.
  EXPECT_EQ(CompareStr("b", "B"), 1);
  EXPECT_EQ(CompareStr("ab", "ab"), 0);
  EXPECT_EQ(CompareText("abc", "ABD"), -1);
  EXPECT_EQ(CompareText("abc", "AB"), 1);
  EXPECT_TRUE(SameText("Hello", "hELLO"));
  EXPECT_FALSE(SameText("\xC3\xA9", "\xC3\x89"));
  EXPECT_TRUE(AnsiSameText("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"));
  EXPECT_LT(AnsiCompareText("a", "\xC3\xA9"), 0);
  EXPECT_GT(AnsiCompareText("ab", "A"), 0);
}

TEST(StringUtils, PosIsOneBased) {
  EXPECT_EQ(Pos("b", "abcb"), 2);
  // The third argument is the one-based place to start from: the "b" at 2 is passed over, and the
  // result still counts from the start of the string.
  EXPECT_EQ(Pos("b", "abcb", 3), 4);
  EXPECT_EQ(Pos("x", "abc"), 0);
  EXPECT_EQ(Pos("", "abc"), 0);
  EXPECT_EQ(Pos("a", ""), 0);
  EXPECT_EQ(Pos("a", "abc", 0), 0);
  EXPECT_EQ(Pos("a", "abc", 99), 0);
}

TEST(StringUtils, StringReplace) {
  struct Case {
    const char* s;
    const char* from;
    const char* to;
    TReplaceFlags flags;
    const char* expected;
  };
  const Case cases[] = {
      {"aXbXc", "X", "--", {}, "a--bXc"},
      {"aXbXc", "X", "--", {rfReplaceAll}, "a--b--c"},
      {"aXbxc", "x", "_", {rfReplaceAll, rfIgnoreCase}, "a_b_c"},
      {"aaa", "aa", "b", {rfReplaceAll}, "ba"},                    // no overlapping matches
      {"abc", "", "z", {rfReplaceAll}, "abc"},
      {"abc", "abcd", "z", {rfReplaceAll}, "abc"},
      {"x\xC3\xA9y\xC3\x89", "\xC3\xA9", "e", {rfReplaceAll, rfIgnoreCase}, "xeye"},
      {"aaa", "a", "aa", {rfReplaceAll}, "aaaaaa"},                // replacement is not searched again
  };
  for (const Case& c : cases) EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.flags), c.expected) << c.s;
}

TEST(StringUtils, Quoting) {
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");

  std::string_view src = "'it''s' rest";
  EXPECT_EQ(AnsiExtractQuotedStr(src, '\''), "it's");
  // The view is advanced past the closing quote, so the caller can go on parsing from there.
  EXPECT_EQ(src, " rest");
  std::string_view unquoted = "plain";
  EXPECT_EQ(AnsiExtractQuotedStr(unquoted, '\''), "");
  // Without an opening quote nothing is consumed; the unchanged view shows that no quoted string
  // was read.
  EXPECT_EQ(unquoted, "plain");
  std::string_view open = "'never closed";
  EXPECT_EQ(AnsiExtractQuotedStr(open, '\''), "never closed");
  EXPECT_TRUE(open.empty());

  EXPECT_EQ(AnsiDequotedStr("'a''b'", '\''), "a'b");
  EXPECT_EQ(AnsiDequotedStr("'a''", '\''), "'a''");  // the last quote is an escaped one
  EXPECT_EQ(AnsiDequotedStr("'a' b", '\''), "'a' b");
  EXPECT_EQ(AnsiDequotedStr("'", '\''), "'");
  EXPECT_EQ(StringOfChar('-', 3), "---");
  EXPECT_EQ(StringOfChar('-', -3), "");
}

}  // namespace
}  // namespace varnexa
