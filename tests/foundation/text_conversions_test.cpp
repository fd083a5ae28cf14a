/*
 * Checks the conversions between text and numbers, booleans, colours, GPS positions, GUIDs and
 * zero-terminated strings by comparing literal inputs with expected results. The decimal separator
 * is process-wide state, so the fixture swaps it around each parameterised test, and the plain
 * test that changes it restores it by hand. Many cases preset the output argument, which shows
 * what a call leaves alone as well as what it writes.
 */
#include "foundation/text_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/rtl/format_settings.h"

namespace varnexa {
namespace {

// Runs a test with a given process-wide decimal separator, restoring it after.
class DecimalSeparatorTest : public ::testing::TestWithParam<char> {
protected:
  void SetUp() override {
    // The old value is read before the new one is set; in the other order TearDown would restore
    // the test's own separator.
    fSaved = VXGetDecimalSeparator();
    VXSetDecimalSeparator(GetParam());
  }
  void TearDown() override { VXSetDecimalSeparator(fSaved); }

private:
  char fSaved = '.';
};

TEST_P(DecimalSeparatorTest, FloatTextIsInvariant) {
  EXPECT_EQ(VXFloatToStrInvariant(0.5L), "0.5");
  EXPECT_EQ(VXFloatToWideStrInvariant(2.0L), "2");
  EXPECT_EQ(VXFloatToAnsiStrInvariant(-3.25L), "-3.25");
  EXPECT_EQ(VXFloatToAnsiStrInvariant(1.5e-7L), "1.5E-7");
}

TEST_P(DecimalSeparatorTest, FloatTextReadsEitherSeparator) {
  // The default of -1 marks failure here, since none of these texts spells that number.
  for (const char* text : {"3,25", "3.25", " 3.25 "}) EXPECT_EQ(VXStrToFloatDef(text, -1), 3.25L) << text;
  EXPECT_EQ(VXAnsiStrToFloatDef("3,25", -1), 3.25L);
  EXPECT_EQ(VXOtherStrToFloatDef("3.25", -1), 3.25L);
  // A second separator of either kind makes the text invalid, so "1,000.5" is not read as a
  // grouped thousand.
  for (const char* text : {"", "abc", "1,000.5", "1.000,5", "1,2,3", "--1"})
    EXPECT_EQ(VXStrToFloatDef(text, -1), -1) << text;
  EXPECT_EQ(VXStrToFloatDef(VXFloatToAnsiStrInvariant(0.1L), 0), 0.1L);
}

INSTANTIATE_TEST_SUITE_P(Separators, DecimalSeparatorTest, ::testing::Values('.', ','));

TEST(TextConversions, TryTextToFloatUsesTheSettings) {
  // Starting from 5 shows that a failed call leaves the output as it was.
  long double v = 5;
  EXPECT_FALSE(VXTryTextToFloat(nullptr, v));
  EXPECT_EQ(v, 5);
  EXPECT_TRUE(VXTryTextToFloat("1e2", v));
  EXPECT_EQ(v, 100);
  const char saved = VXGetDecimalSeparator();
  VXSetDecimalSeparator(',');
  // Unlike VXStrToFloatDef, which takes both separators, this call accepts only the one now set.
  // EXPECT rather than ASSERT keeps the test running on failure, so the separator is still
  // restored below.
  EXPECT_FALSE(VXTryTextToFloat("1.5", v));
  EXPECT_TRUE(VXTryTextToFloat("1,5", v));
  VXSetDecimalSeparator(saved);
  EXPECT_EQ(v, 1.5L);
}

TEST(TextConversions, Booleans) {
  EXPECT_EQ(VXBoolToStr(true), "1");
  EXPECT_EQ(VXBoolToWideStr(false), "0");
  EXPECT_EQ(VXBoolToAnsiText(true), "true");
  EXPECT_EQ(VXBoolToAnsiText(false), "false");
  struct Case {
    const char* text;
    bool value;
  };
  // Digits other than 1 do not count as true, and a leading space is not trimmed.
  const Case cases[] = {{"1", true},   {"true", true}, {"TrUe", true}, {"t", true},   {"T", true},
                        {"yes", false}, {"0", false},   {"", false},    {" 1", false}, {"-1", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(VXStrToBool(c.text), c.value);
    EXPECT_EQ(VXWideStrToBool(c.text), c.value);
  }
}

TEST(TextConversions, ColourText) {
  EXPECT_EQ(VXRGBToStr(TRGB{0, 128, 255}), "255, 128, 0");  // blue, green, red fields; red first in text
  EXPECT_EQ(VXRGBToWideStr(TRGB{}), "0, 0, 0");

  struct Case {
    const char* text;
    TRGB expected;  // from a start of r = 9, g = 8, b = 7
  };
  // A part that is missing keeps its channel, while a part that is present but empty writes 0:
  // "10, 20" leaves blue at 7, but "5,," clears green and blue. Out-of-range numbers wrap, so 300
  // becomes 300 - 256 = 44 and -1 becomes 255.
  const Case cases[] = {
      {"10, 20", TRGB{7, 20, 10}},        // blue keeps its value
      {"300, 0, 0", TRGB{0, 0, 44}},      // low 8 bits
      {"1 , 2, 3", TRGB{3, 2, 1}},
      {"-1,x,$10,99", TRGB{16, 0, 255}},  // not a number: 0; further parts ignored
      {"", TRGB{7, 8, 0}},                // one empty part
      {"5,,", TRGB{0, 0, 5}},
  };
  for (const Case& c : cases) {
    TRGB color{7, 8, 9};
    VXStrToRGB(c.text, color);
    EXPECT_EQ(color, c.expected);
    TRGB wide{7, 8, 9};
    VXWideStrToRGB(c.text, wide);
    EXPECT_EQ(wide, c.expected);
  }
}

TEST(TextConversions, ColourValues) {
  // Red sits in the lowest byte of a colour value; 7 is the fallback for unreadable text.
  EXPECT_EQ(VXStringToColorDef("clRed", 7), 0x0000FF);
  EXPECT_EQ(VXStringToColorDef("$00102030", 7), 0x102030);
  EXPECT_EQ(VXStringToColorDef("no colour", 7), 7);

  EXPECT_TRUE(VXIsColorWithinTolerance(0, 0x123456, 0x123456));
  EXPECT_FALSE(VXIsColorWithinTolerance(0, 0x123456, 0x123457));
  // Each channel is compared on its own: all three differ by 2 here and pass, although the
  // differences add up to 6.
  EXPECT_TRUE(VXIsColorWithinTolerance(2, 0x10FF00, 0x12FD02));
  EXPECT_FALSE(VXIsColorWithinTolerance(2, 0x10FF00, 0x13FF00));
  EXPECT_TRUE(VXIsColorWithinTolerance(0, 0xAA123456, 0x00123456));  // the fourth byte is no channel
  // A negative tolerance matches nothing, not even equal colours.
  EXPECT_FALSE(VXIsColorWithinTolerance(-1, 0, 0));

  const std::vector<TRGB> palette = {{0, 0, 0}, {255, 255, 255}, {0, 0, 200}, {0, 0, 200}, {10, 10, 10}};
  EXPECT_EQ(VXNearestPaletteColor(palette, 5, TRGB{0, 0, 190}), 2);  // first of two equal entries
  EXPECT_EQ(VXNearestPaletteColor(palette, 5, TRGB{250, 250, 250}), 1);
  EXPECT_EQ(VXNearestPaletteColor(palette, 5, TRGB{6, 6, 6}), 4);
  EXPECT_EQ(VXNearestPaletteColor(palette, 2, TRGB{0, 0, 190}), 0);  // only the first two looked at
  EXPECT_EQ(VXNearestPaletteColor(palette, 99, TRGB{6, 6, 6}), 4);   // count bounded by the palette
  EXPECT_EQ(VXNearestPaletteColor({}, 0, TRGB{1, 2, 3}), 0);
  // Index 0 is also the answer when no entry was searched; white would otherwise have matched
  // entry 1 exactly.
  EXPECT_EQ(VXNearestPaletteColor(palette, -3, TRGB{255, 255, 255}), 0);
}

TEST(TextConversions, GPSCoordinates) {
  // 33 + 30/60 + 36/3600 = 33.51. Only the exact texts "S" and "W" turn the sign.
  EXPECT_DOUBLE_EQ(VXGPSToDegrees("N", 33, 30, 36), 33.51);
  EXPECT_DOUBLE_EQ(VXGPSToDegrees("S", 33, 30, 0), -33.5);
  EXPECT_DOUBLE_EQ(VXGPSToDegrees("W", 1, 0, 0), -1);
  EXPECT_DOUBLE_EQ(VXGPSToDegrees("s", 33, 30, 0), 33.5);  // case-sensitive
  EXPECT_DOUBLE_EQ(VXGPSToDegrees("SW", 1, 0, 0), 1);

  double d, m, s;
  std::string ref;
  // The first letter of the pair stands for negative values and the second for positive ones; the
  // parts carry the magnitude, with the sign held only by the letter.
  VXDegreesToGPS("SN", -33.5, d, m, s, ref);
  EXPECT_EQ(ref, "S");
  EXPECT_EQ(d, 33);
  EXPECT_EQ(m, 30);
  EXPECT_EQ(s, 0);
  VXDegreesToGPS("WE", 2.51, d, m, s, ref);
  EXPECT_EQ(ref, "E");
  EXPECT_EQ(d, 2);
  EXPECT_EQ(m, 30);
  // 0.51 * 60 = 30.6 minutes, and the remaining 0.6 * 60 gives 36 seconds, with a small binary
  // error.
  EXPECT_NEAR(s, 36, 1e-9);  // not rounded
  VXDegreesToGPS("", 1.0, d, m, s, ref);
  EXPECT_EQ(ref, "");
}

TEST(TextConversions, GUIDText) {
  const TGUID g{0x6274D2D8, 0x3E4C, 0x43F2, {0x81, 0x57, 0x22, 0x95, 0x58, 0xBF, 0xB2, 0xF0}};
  const std::string registry = "{6274d2d8-3e4c-43f2-8157-229558bfb2f0}";
  EXPECT_EQ(VXGUIDToStr(g, '{', "-", '}'), registry);
  EXPECT_EQ(VXGUIDToStr(g, '<', "", '>'), "<6274d2d83e4c43f28157229558bfb2f0>");
  // A bracket of 0 adds no character, leaving just the 32 digits.
  EXPECT_EQ(VXGUIDToStr(TGUID{}, 0, "", 0), std::string(32, '0'));

  TGUID read;
  ASSERT_TRUE(VXStrToGUID(registry, read));
  EXPECT_TRUE(VXIsSameGUID(read, g));
  ASSERT_TRUE(VXStrToGUID("{6274D2D8-3E4C-43F2-8157-229558BFB2F0}", read));
  EXPECT_EQ(read, g);
  TGUID other = g;
  // Changing one bit of the last byte proves that the comparison reaches the end.
  other.D4[7] ^= 1;
  EXPECT_FALSE(VXIsSameGUID(other, g));

  // Rejected in turn: empty text, one digit short, one too many, a non-hex letter, a space in
  // place of a digit, and missing braces and dashes.
  for (const std::string& bad : {std::string(), std::string("{6274d2d8-3e4c-43f2-8157-229558bfb2f}"),
                                std::string("{6274d2d8-3e4c-43f2-8157-229558bfb2f00}"),
                                std::string("{6274d2d8-3e4c-43f2-8157-229558bfb2fg}"),
                                std::string("{ 274d2d8-3e4c-43f2-8157-229558bfb2f0}"),
                                std::string("6274d2d83e4c43f28157229558bfb2f0")}) {
    TGUID untouched = other;
    EXPECT_FALSE(VXStrToGUID(bad, untouched)) << bad;
    EXPECT_EQ(untouched, other) << bad;
  }
}

TEST(TextConversions, ControlCharactersAndSpaces) {
  // The literal is split because a hex escape would otherwise swallow the following "d".
  EXPECT_EQ(VXRemoveControlChars("a\tb\nc\x7F" "d\x1F" "\u00E9"), "abcd\u00E9");
  // The explicit length keeps the embedded zero, where a plain literal would end at "x".
  EXPECT_EQ(VXRemoveControlCharsW(std::string("x\0y", 3)), "xy");
  // Backspace counts as a space here, but tab and form feed do not.
  for (char c : {' ', '\b', '\r', '\n'}) EXPECT_TRUE(VXIsSpaceChar(c));
  for (char c : {'\t', 'a', '\0', '\f'}) EXPECT_FALSE(VXIsSpaceChar(c));
}

TEST(TextConversions, ZeroTerminatedStrings) {
  EXPECT_EQ(VXStrLenA("abc"), 3u);
  EXPECT_EQ(VXStrLenA(nullptr), 0u);
  EXPECT_EQ(VXStrLenW(u"ab"), 2u);

  // The filler makes a missing terminator visible, as the comparison would run on into the z's.
  char buffer[8] = "zzzzzzz";
  EXPECT_EQ(VXStrCopyA(buffer, "hi"), buffer);
  EXPECT_STREQ(buffer, "hi");
  VXStrCopyA(buffer, nullptr);
  EXPECT_STREQ(buffer, "");
  // The view ends before "d" with no zero after it, so the copy must stop by length and add the
  // terminator itself.
  VXStrPCopyA(buffer, std::string_view("abcdef", 3));
  EXPECT_STREQ(buffer, "abc");

  char16_t wide[8] = {};
  VXStrCopyW(wide, u"\u00E9t");
  EXPECT_EQ(std::u16string(wide), u"\u00E9t");
  VXStrPCopyW(wide, u"xyz");
  EXPECT_EQ(std::u16string(wide), u"xyz");
  VXAnsiToWideBuf(wide, "\xE9" "a");
  EXPECT_EQ(std::u16string(wide), u"\u00E9a");  // byte 0xE9 widened as is

  char overlap[] = "abcdef";
  // Source and target overlap by three bytes; a plain forward byte copy would smear the first
  // letter into "aaaaaf".
  VXStrMove(overlap + 1, overlap, 4);
  EXPECT_STREQ(overlap, "aabcdf");

  const char* text = "a,b,c";
  EXPECT_EQ(VXStrScan(text, ','), text + 1);
  EXPECT_EQ(VXStrRScan(text, ','), text + 3);
  EXPECT_EQ(VXStrScan(text, 'x'), nullptr);
  EXPECT_EQ(VXStrRScan(text, 'x'), nullptr);
  // The terminator can itself be searched for, and is found at the end of the text.
  EXPECT_EQ(VXStrScan(text, '\0'), text + 5);
  EXPECT_EQ(VXStrScan(nullptr, 'a'), nullptr);

  // 0x95 0x5C is one character in code page 932 whose trail byte is a backslash.
  const char* sjis = "\x95\x5C\\";
  EXPECT_EQ(VXAnsiStrScan(sjis, '\\', 932), sjis + 2);
  // Without the code page argument the trail byte matches on its own.
  EXPECT_EQ(VXAnsiStrScan(sjis, '\\'), sjis + 1);
  const char* cut = "\x95";  // a lead byte at the end does not swallow the terminator
  EXPECT_EQ(VXAnsiStrScan(cut, '\0', 932), cut + 1);

  EXPECT_EQ(VXStrToBytes(std::string("a\0\xFF", 3)), (std::vector<uint8_t>{'a', 0, 0xFF}));
}

}  // namespace
}  // namespace varnexa
