/*
 * Checks the conversions between numbers or booleans and text, in both directions. Parsers come in
 * three forms: the Try form returns false and leaves its output alone, the Def form returns a
 * fallback, and the plain form raises EConvertError. Float conversions use the process-wide
 * FormatSettings unless settings are passed in, so most tests pass the invariant ones, and a test
 * that changes the global ones holds a SettingsGuard. Tables pair each input with its exact
 * result, because rounding, signs and exponents are part of the contract.
 */
#include "platform/rtl/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rtl/exceptions.h"
#include "tests/support/exceptions.h"

namespace varnexa {
namespace {

using testing::raises;

// Restores the process-wide settings a test changes.
class SettingsGuard {
public:
  SettingsGuard() : fSaved(FormatSettings) {}
  // Running in a destructor, the restore also happens when a failed assertion leaves the test
  // early.
  ~SettingsGuard() { FormatSettings = fSaved; }

private:
  TFormatSettings fSaved;
};

TEST(IntegerText, ToText) {
  EXPECT_EQ(IntToStr(0), "0");
  // Written as a subtraction because 2147483648 does not fit an int, so the minimum cannot be
  // written as one int literal.
  EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(IntToStr(uint64_t{18446744073709551615u}), "18446744073709551615");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0x12345, 2), "12345");  // digits is a minimum
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  // The 16-bit value is widened with its sign to 32 bits first, hence eight digits and not four.
  EXPECT_EQ(IntToHex(int16_t{-1}, 0), "FFFFFFFF");
  EXPECT_EQ(IntToHex(int64_t{-1}, 0), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(0, 0), "0");
}

TEST(IntegerText, Parsing) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  };
  // Hexadecimal input may use all 32 bits, so $FFFFFFFF is accepted and reads as -1, while decimal
  // input stops at the signed limits. A prefix or sign without digits is refused.
  const Case cases[] = {
      {"123", true, 123},
      {"  -45", true, -45},        // leading spaces are allowed
      {"+7", true, 7},
      {"$1F", true, 31},
      {"0x1f", true, 31},
      {"-$10", true, -16},
      {"$FFFFFFFF", true, -1},     // hexadecimal spans the unsigned range
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},    // overflow
      {"-2147483649", false, 0},
      {"$100000000", false, 0},
      {"12 ", false, 0},           // trailing spaces are not
      {"", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"1.0", false, 0},
      {"12a", false, 0},
      {"99999999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    // The 99 shows whether a failed parse wrote to its output.
    int32_t value = 99;
    EXPECT_EQ(TryStrToInt(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 99) << c.text;
    EXPECT_EQ(StrToIntDef(c.text, -5), c.ok ? c.value : -5) << c.text;
  }
  int64_t big = 0;
  EXPECT_TRUE(TryStrToInt64("-9223372036854775808", big));
  EXPECT_EQ(big, INT64_MIN);
  EXPECT_FALSE(TryStrToInt64("9223372036854775808", big));
  // Sixteen F digits fill all 64 bits, which read as -1.
  EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(StrToInt64Def("x", 3), 3);
  ASSERT_TRUE(raises<EConvertError>([&] { StrToInt("abc"); }, "'abc' is not a valid integer value"));
}

TEST(FloatText, GeneralForm) {
  struct Case {
    long double value;
    const char* text;
  };
  // General form keeps at most 15 significant digits and drops trailing zeros. 123456789012345
  // just fits, while a sixteenth integer digit brings in the exponent. On the small side 0.0001
  // stays plain and 0.00001 becomes 1E-5. Negative zero loses its sign.
  const Case cases[] = {
      {0.0L, "0"},
      {-0.0L, "0"},
      {2.0L, "2"},
      {-3.25L, "-3.25"},
      {0.1L, "0.1"},
      {0.1 + 0.2, "0.3"},                       // 15 digits hide the binary error
      {1e20L, "1E20"},
      {1.5e-7L, "1.5E-7"},
      {-2.5e-300L, "-2.5E-300"},
      {0.0001L, "0.0001"},
      {0.00001L, "1E-5"},
      {123456789012345.0L, "123456789012345"},
      {1234567890123456.0L, "1.23456789012346E15"},
      {999999999999999.9L, "1E15"},              // rounding carries into a new digit
      {std::numeric_limits<double>::max(), "1.79769313486232E308"},
      {std::numeric_limits<long double>::quiet_NaN(), "NAN"},
      {-std::numeric_limits<long double>::infinity(), "-INF"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << static_cast<double>(c.value);
}

TEST(FloatText, RoundTripsThroughText) {
  for (double v : {0.1, 1e20, 1e-7, -3.25, 123456789012345.0, 2.0, 0.5, -1e-300, 6.02214076e23, 1.0 / 3.0}) {
    // One third needs more than 15 digits, so its text reads back about 3e-16 off and is compared
    // with a tolerance; the other values must return exactly.
    const std::string text = FloatToStr(v);
    double back = 0;
    ASSERT_TRUE(TryStrToFloat(text, back)) << text;
    // 15 digits keep every value that has 15 or fewer exactly.
    if (v == 1.0 / 3.0)
      EXPECT_NEAR(back, v, 1e-15) << text;
    else
      EXPECT_EQ(back, v) << text;
  }
  EXPECT_EQ(FloatToStr(2.0), "2");
}

TEST(FloatText, DecimalSeparatorFollowsSettings) {
  // Has to come before the change below, since it saves the settings as it finds them.
  SettingsGuard guard;
  FormatSettings.DecimalSeparator = ',';
  EXPECT_EQ(FloatToStr(1.5), "1,5");
  EXPECT_EQ(FloatToStr(1.5, TFormatSettings::Invariant()), "1.5");
  EXPECT_EQ(StrToFloat("2,25"), 2.25L);
  // With a comma as separator the point is not valid, so the fallback of -1 comes back.
  EXPECT_FALSE(StrToFloatDef("2.25", -1) == 2.25L);
  EXPECT_EQ(StrToFloat("2.25", TFormatSettings::Invariant()), 2.25L);
  EXPECT_EQ(TFormatSettings::Invariant().DecimalSeparator, '.');
}

TEST(FloatText, FormattedForms) {
  TFormatSettings s = TFormatSettings::Invariant();
  EXPECT_EQ(FloatToStrF(1234.5678L, ffFixed, 15, 2, s), "1234.57");
  // The value is first cut to 4 significant digits, giving 1235, and only then shown with 2
  // decimals.
  EXPECT_EQ(FloatToStrF(1234.5678L, ffFixed, 4, 2, s), "1235.00");  // precision first
  EXPECT_EQ(FloatToStrF(1234567.0L, ffNumber, 15, 1, s), "1,234,567.0");
  EXPECT_EQ(FloatToStrF(-999.0L, ffNumber, 15, 0, s), "-999");
  // The number has 26 integer digits, more than the precision of 15, so the fixed form gives way
  // to an exponent.
  EXPECT_EQ(FloatToStrF(1e25L, ffFixed, 15, 2, s), "1E25");  // too many integer digits
  // In exponent form the precision counts all mantissa digits, so 4 gives 0.000, and the last
  // number is the minimum of exponent digits. With 0 there, as in the next check, the exponent is
  // as short as possible.
  EXPECT_EQ(FloatToStrF(0.0L, ffExponent, 4, 2, s), "0.000E+00");
  EXPECT_EQ(FloatToStrF(-0.000123456L, ffExponent, 3, 0, s), "-1.23E-4");
  EXPECT_EQ(FloatToStrF(0.125L, ffFixed, 15, 2, s), "0.13");
  // Three digits round 9.999 up to 10.0, and general form then drops the trailing zero.
  EXPECT_EQ(FloatToStrF(9.999L, ffGeneral, 3, 0, s), "10");
}

TEST(FloatText, FormatFloatPictures) {
  TFormatSettings s = TFormatSettings::Invariant();
  struct Case {
    const char* format;
    long double value;
    const char* text;
  };
  // A 0 in the picture forces a digit, while # shows one only when it is needed, so 0.5 under #.##
  // has no leading zero. Semicolons separate the forms for positive, negative and zero values; an
  // empty negative form falls back to the first one with a minus sign. E+ writes the exponent's
  // sign in both directions, E- only when it is negative.
  const Case cases[] = {
      {"0.00", 3.14159L, "3.14"},
      {"0.00", -0.001L, "0.00"},
      {"#.##", 0.5L, ".5"},
      {"0.##", 2.0L, "2"},
      {"0.0#", 2.125L, "2.13"},
      {"000", 7.0L, "007"},
      {"#,##0.00", 1234567.891L, "1,234,567.89"},
      {"#,##0", -1234.0L, "-1,234"},
      {"$#,##0.00", 5.0L, "$5.00"},
      {"0.00E+00", 12345.0L, "1.23E+04"},
      {"0.0E-0", 0.00012L, "1.2E-4"},
      {"0.0'%'", 12.34L, "12.3%"},
      {"\"x\"0", 4.0L, "x4"},
      {"0.0;(0.0);zero", -1.5L, "(1.5)"},
      {"0.0;(0.0);zero", 0.0L, "zero"},
      {"0.0;;zero", -1.5L, "-1.5"},
      {"", 0.25L, "0.25"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.format, c.value, s), c.text) << c.format;
}

TEST(FloatText, StrictParsing) {
  const TFormatSettings s = TFormatSettings::Invariant();
  struct Case {
    const char* text;
    bool ok;
    long double value;
  };
  // Unlike the integer parser, this one accepts trailing spaces as well as leading ones, but not a
  // tab. A point needs a digit on at least one side, and an exponent mark needs digits after it.
  const Case cases[] = {
      {"1.5", true, 1.5L},
      {"  -1.5  ", true, -1.5L},
      {"+2", true, 2.0L},
      {"1.", true, 1.0L},
      {".5", true, 0.5L},
      {"1e3", true, 1000.0L},
      {"1.5E-2", true, 0.015L},
      {"-0", true, 0.0L},
      {"1e-99999", true, 0.0L},     // below the range: zero
      {"1e99999", false, 0},        // beyond it: failure
      {"1e999999999999999999", false, 0},
      {"1,5", false, 0},            // not the decimal separator here
      {"1,000.5", false, 0},        // no thousand separators
      {"1.2.3", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {".", false, 0},
      {"-", false, 0},
      {"e5", false, 0},
      {"1e", false, 0},
      {"1e+", false, 0},
      {"0x10", false, 0},
      {"12abc", false, 0},
      {"\t1", false, 0},
      {"1 2", false, 0},
  };
  for (const Case& c : cases) {
    long double value = 42;
    EXPECT_EQ(TryStrToFloat(c.text, value, s), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 42) << c.text;
  }
  long double special = 0;
  // NaN is not equal to itself, so it cannot be a row in the table above and is tested with isnan.
  ASSERT_TRUE(TryStrToFloat("nan", special, s));
  EXPECT_TRUE(std::isnan(special));
  ASSERT_TRUE(TryStrToFloat("-INF", special, s));
  EXPECT_TRUE(std::isinf(special) && special < 0);

  double narrow = 7;
  EXPECT_FALSE(TryStrToFloat("1e400", narrow, s));  // fits a long double, not a double
  // The failed narrowing left the old value in place.
  EXPECT_EQ(narrow, 7);
  EXPECT_THROW(StrToFloat("x", s), EConvertError);
  EXPECT_EQ(StrToFloatDef("x", 9.5L, s), 9.5L);
}

TEST(BooleanText, BothWays) {
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false), "0");
  EXPECT_EQ(BoolToStr(true, true), "True");
  struct Case {
    const char* text;
    bool ok;
    bool value;
  };
  // The words match in either case but not when shortened, and a number other than zero, such as
  // 2.5, counts as true.
  const Case cases[] = {{"true", true, true}, {"FALSE", true, false}, {"-1", true, true}, {"0", true, false},
                        {"2.5", true, true},  {"yes", false, false},  {"", false, false},  {"T", false, false}};
  for (const Case& c : cases) {
    bool value = false;
    EXPECT_EQ(TryStrToBool(c.text, value), c.ok) << c.text;
    // For refused text only the return value is checked, not what the output holds.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  EXPECT_THROW(StrToBool("maybe"), EConvertError);
  EXPECT_TRUE(StrToBoolDef("maybe", true));
}

}  // namespace
}  // namespace varnexa
