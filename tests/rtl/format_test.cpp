/*
 * Checks Format, which fills the specifiers of a format string from a list of typed arguments.
 * Each TVarRec carries its argument's type, and a specifier accepts only the types that suit it:
 * nothing is converted between integer, float and text. Tables cover the numeric specifiers, and
 * single checks cover text, argument indexes and star widths. Separators and currency layout come
 * from the settings, and a mismatch raises EConvertError.
 */
#include "platform/rtl/string_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/rtl/exceptions.h"
#include "tests/support/exceptions.h"

namespace varnexa {
namespace {

using testing::raises;

TEST(Format, IntegerSpecifiers) {
  struct Case {
    const char* fmt;
    TVarRec arg;
    const char* expected;
  };
  // For integers the precision is a minimum number of digits and does not count the sign, so -42
  // with precision 4 gives -0042. Signedness follows the argument type, which lets %d print the
  // largest unsigned value.
  const Case cases[] = {
      {"%d", 42, "42"},
      {"%d", -42, "-42"},
      {"%5d", 42, "   42"},
      {"%-5d|", 42, "42   |"},
      {"%.4d", -42, "-0042"},
      {"%d", INT64_MIN, "-9223372036854775808"},
      {"%d", UINT64_MAX, "18446744073709551615"},
      {"%u", -1, "4294967295"},              // a 32-bit argument shows 32 bits
      {"%u", int64_t{-1}, "18446744073709551615"},
      {"%x", 255, "FF"},                      // upper case for both x and X
      {"%X", -1, "FFFFFFFF"},
      {"%.4x", 10, "000A"},
      {"%x", int64_t{-2}, "FFFFFFFFFFFFFFFE"},
      {"%d", uint8_t{200}, "200"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.fmt, {c.arg}), c.expected) << c.fmt;
}

TEST(Format, FloatSpecifiers) {
  struct Case {
    const char* fmt;
    double arg;
    const char* expected;
  };
  // Precision means decimals for f, n and m, but significant digits for e and g: %.3e of
  // -12345.678 keeps 1.23. With %.3g, 1234.5 has more integer digits than the precision allows and
  // switches to an exponent.
  const Case cases[] = {
      {"%f", 3.14159, "3.14"},
      {"%.3f", 2.0005, "2.001"},
      {"%.0f", 2.5, "3"},  // exact halves go away from zero
      {"%.2f", -0.125, "-0.13"},
      {"%.2f", 1.005, "1.00"},  // just below the half in binary
      {"%.1f", -0.04, "0.0"},  // rounds to zero: no minus sign
      {"%8.2f", -1.5, "   -1.50"},
      {"%e", 1.0, "1.00000000000000E+000"},
      {"%.3e", -12345.678, "-1.23E+004"},
      {"%.3e", 0.000123, "1.23E-004"},
      {"%g", 0.1, "0.1"},
      {"%g", 1e20, "1E20"},
      {"%.3g", 1234.5, "1.23E3"},
      {"%n", 1234567.891, "1,234,567.89"},
      {"%.0n", -999.5, "-1,000"},
      {"%m", 1234.5, "$1,234.50"},
      {"%m", -2.0, "($2.00)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.fmt, {c.arg}), c.expected) << c.fmt;
}

TEST(Format, TextPointerIndexAndStar) {
  const std::string owned = "abc";
  EXPECT_EQ(Format("%s-%s-%s", {owned, "lit", std::string_view("view")}), "abc-lit-view");
  EXPECT_EQ(Format("[%6s][%-6s]", {"ab", "ab"}), "[    ab][ab    ]");
  EXPECT_EQ(Format("%.2s", {"abcdef"}), "ab");
  // Precision and width count characters, not bytes, and never split one.
  EXPECT_EQ(Format("%.2s", {"\xC3\xA9\xC3\xA8\xC3\xA0"}), "\xC3\xA9\xC3\xA8");
  EXPECT_EQ(Format("%3s|", {"\xC3\xA9"}), "  \xC3\xA9|");
  // A single character counts as text, and the 16-bit one is written as its two UTF-8 bytes.
  EXPECT_EQ(Format("%s%s", {'x', u'\u00E9'}), "x\xC3\xA9");
  // The cast keeps this a text argument, and a null one prints as nothing.
  EXPECT_EQ(Format("%s", {static_cast<const char*>(nullptr)}), "");
  // Pointers print at full width, two hexadecimal digits for each byte.
  EXPECT_EQ(Format("%p", {nullptr}), std::string(sizeof(void*) * 2, '0'));
  // An index also moves the position for what follows: after %0:s the plain %s takes argument 1,
  // which is b.
  EXPECT_EQ(Format("%1:s %0:s %s", {"a", "b", "c"}), "b a b");
  // Each star consumes an argument before the value itself: width 4 for 7, then width 3 for 8.
  EXPECT_EQ(Format("%*d|%-*d|", {4, 7, 3, 8}), "   7|8  |");
  EXPECT_EQ(Format("%.*f", {1, 2.25}), "2.3");
  EXPECT_EQ(Format("100%% %s", {"sure"}), "100% sure");
  EXPECT_EQ(Format("no specifiers", {}), "no specifiers");
}

TEST(Format, UsesGivenSettings) {
  TFormatSettings german;
  german.DecimalSeparator = ',';
  german.ThousandSeparator = '.';
  german.CurrencyString = "EUR";
  // Layout 3 puts the symbol after the amount with a space between, and negative layout 8 does the
  // same with a leading minus.
  german.CurrencyFormat = 3;
  german.NegCurrFormat = 8;
  EXPECT_EQ(Format("%.2f %n", {1.5, 12345.0}, german), "1,50 12.345,00");
  EXPECT_EQ(Format("%m|%m", {12.0, -3.0}, german), "12,00 EUR|-3,00 EUR");
}

TEST(Format, MismatchesAndMissingArgumentsRaise) {
  struct Case {
    const char* fmt;
    // The braces in the table initialise these lists in place, so their arrays live as long as the
    // table. A list copied out must not outlive it.
    std::initializer_list<TVarRec> args;
  };
  // The rows cover wrong types in both directions, too few arguments, an index past the end,
  // unfinished or unknown specifiers, and widths that are not integers or are far too large.
  const Case cases[] = {
      {"%d", {1.5}},           {"%f", {1}},          {"%s", {1}},         {"%d", {"1"}},
      {"%p", {1}},             {"%d", {true}},       {"%x", {2.0}},       {"%d", {}},
      {"%d %d", {1}},          {"%5:d", {1, 2}},     {"%*d", {"w", 1}},   {"%", {1}},
      {"%5", {1}},             {"%k", {1}},          {"%.2", {1}},        {"%99999999d", {1}},
      {"%*d", {INT64_MIN, 1}}, {"%.*f", {2.0, 1.0}},
  };
  for (const Case& c : cases) EXPECT_THROW(Format(c.fmt, c.args), EConvertError) << c.fmt;
  // The message quotes the whole format, not just the specifier that failed.
  ASSERT_TRUE(raises<EConvertError>([&] { Format("%d items", {"x"}); },
                                    "Format '%d items' invalid or incompatible with argument"));
}

}  // namespace
}  // namespace varnexa
