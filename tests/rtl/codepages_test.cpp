/*
 * Checks conversion between code page bytes, UTF-8 and UTF-16, both for good text and for input
 * that cannot be converted. Two kinds of loss are kept apart: a character the target code page
 * lacks becomes a question mark, while bytes that cannot be decoded become U+FFFD, and in both
 * cases the text around them survives. Only an unknown code page raises an error. Expected values
 * are written as byte escapes, so they do not depend on the encoding of the source.
 */
#include "platform/rtl/codepages.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace varnexa {
namespace {

TEST(CodePages, KnownCharactersBothWays) {
  struct Case {
    uint32_t codePage;
    std::string bytes;
    std::string utf8;
  };
  const Case cases[] = {
      {CP_ACP, "\x80", "\xE2\x82\xAC"},                                        // euro sign in 1252
      {1252, "caf\xE9", "caf\xC3\xA9"},
      {1250, "\x8A", "\xC5\xA0"},                                              // S caron
      {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},  // Privet
      {1253, "\xC1", "\xCE\x91"},                                              // Alpha
      {1255, "\xE0", "\xD7\x90"},                                              // Alef
      {1256, "\xC7", "\xD8\xA7"},                                              // Alef
      {932, "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},                   // Nihon
      {932, "\xB1", "\xEF\xBD\xB1"},                                           // half-width katakana
      {936, "\xD6\xD0", "\xE4\xB8\xAD"},                                       // zhong
      {949, "\xC7\xD1", "\xED\x95\x9C"},                                       // han
      {950, "\xA4\xA4", "\xE4\xB8\xAD"},                                       // zhong
      {437, "\xB0\xE1", "\xE2\x96\x91\xC3\x9F"},
      {CP_OEMCP, "\xC9", "\xE2\x95\x94"},
      {CP_UTF8, "\xC3\xA9", "\xC3\xA9"},
  };
  // Each row is run both ways, so a new row must be an exact inverse pair; a character with two
  // encodings in a code page would fail one direction.
  for (const Case& c : cases) {
    EXPECT_EQ(AnsiToUtf8(c.bytes, c.codePage), c.utf8) << c.codePage;
    EXPECT_EQ(Utf8ToAnsi(c.utf8, c.codePage), c.bytes) << c.codePage;
  }
}

TEST(CodePages, EveryByteOf1252SurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // The five bytes that 1252 leaves unassigned, such as 0x81, must decode to something that
  // encodes back to the same byte; a replacement character would lose them. Leaving out the code
  // page here must mean the same as passing 1252 below.
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
  EXPECT_EQ(Utf16ToAnsi(AnsiToUtf16(all, 1252), 1252), all);
}

TEST(CodePages, UnmappableCharactersBecomeQuestionMarks) {
  // Three UTF-8 bytes form one character and give one mark. The literal is split because a hex
  // escape takes every hex digit that follows, so the b would otherwise join the A5.
  EXPECT_EQ(Utf8ToAnsi("a\xE6\x97\xA5" "b", 1252), "a?b");
  EXPECT_EQ(Utf8ToAnsi("\xD0\x96\xE2\x82\xAC", 1251), "\xC6\x88");  // 1251 has the euro at 0x88
  EXPECT_EQ(Utf8ToAnsi("\xF0\x9F\x98\x80", 932), "?");                   // one character, one mark
  EXPECT_EQ(Utf8ToAnsi("x\xFF" "y", 1252), "x?y");                      // ill-formed input
  EXPECT_EQ(Utf8ToAnsi("x\xE6\x97", 932), "x?");                        // cut short at the end
  // Even with UTF-8 as the target the input is checked rather than copied through.
  EXPECT_EQ(Utf8ToAnsi("x\xFF", CP_UTF8), "x?");
}

TEST(CodePages, UndefinedAndTruncatedBytesBecomeReplacementCharacters) {
  EXPECT_EQ(AnsiToUtf8("a\x93", 932), "a\xEF\xBF\xBD");        // lead byte without its trail byte
  // Only the lead byte is replaced. The space cannot be a trail byte, so it is read again as a
  // character of its own; swallowing it would lose valid text after a single bad byte.
  EXPECT_EQ(AnsiToUtf8("\x93 x", 932), "\xEF\xBF\xBD x");       // invalid trail byte: it is kept
  EXPECT_EQ(AnsiToUtf8("\x81" "0", 936), "\xEF\xBF\xBD" "0");
  EXPECT_EQ(AnsiToUtf8("a\xAA", 1253), "a\xEF\xBF\xBD");        // a byte 1253 leaves undefined
  EXPECT_EQ(AnsiToUtf8("a\xFF" "b", CP_UTF8), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(AnsiToUtf8("", 932), "");
}

TEST(CodePages, UnknownCodePagesAreRefused) {
  EXPECT_FALSE(IsCodePageSupported(12345));
  EXPECT_TRUE(IsCodePageSupported(CP_ACP));
  EXPECT_TRUE(IsCodePageSupported(28592));
  // Refusal is an exception in both directions, so bad data and a bad code page number cannot be
  // confused.
  EXPECT_THROW(AnsiToUtf8("x", 12345), EEncodingError);
  EXPECT_THROW(Utf8ToAnsi("x", 28600), EEncodingError);
}

TEST(CodePages, DoubleByteLeadBytes) {
  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0x93));
  EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xB1));  // half-width katakana stand alone
  EXPECT_TRUE(IsDBCSLeadByteEx(936, 0xD6));
  // The same byte 0x93 leads a pair in 932 but is a whole character in a single-byte code page, so
  // the answer depends on both arguments.
  EXPECT_FALSE(IsDBCSLeadByteEx(CP_ACP, 0x93));
}

TEST(CodePages, ThreadsConvertAtTheSameTime) {
  std::vector<std::thread> threads;
  // Each thread counts in its own element, so no lock is needed, and the vector is read only after
  // all threads have joined.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &failures] {
      // Two code pages are used in turn, so converter state shared between threads without
      // protection has a chance to mix them up.
      for (int i = 0; i < 300; ++i)
        if (Utf8ToAnsi(AnsiToUtf8("\x93\xFA\x96\x7B", 932), 932) != "\x93\xFA\x96\x7B" ||
            AnsiToUtf8("\x80", 1252) != "\xE2\x82\xAC")
          ++failures[t];
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST(Utf16, ConversionsBothWays) {
  // The last character lies beyond U+FFFF: four bytes in UTF-8, but a surrogate pair in UTF-16.
  EXPECT_EQ(Utf8ToUtf16("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), u"a\u00E9\u20AC\U0001F600");
  EXPECT_EQ(Utf16ToUtf8(u"a\u00E9\u20AC\U0001F600"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToUtf16(""), u"");
}

TEST(Utf16, IllFormedUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  // A sequence that starts correctly but is cut short gives one replacement for all its bytes, so
  // E2 82 gives one. Where the second byte is already not allowed after the first, each byte is
  // replaced alone: E0 80 AF gives three.
  const Case cases[] = {
      {"\xFF", u"\uFFFD"},
      {"a\x80" "b", u"a\uFFFDb"},                    // stray continuation byte
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                 // overlong form of '/'
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},       // overlong three-byte form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},       // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"\xE2\x82", u"\uFFFD"},                       // cut short at the end: one replacement
      {"\xE2\x82" "A", u"\uFFFDA"},                  // cut short before a letter
      {"\xF0\x9F\x98", u"\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
}

TEST(Utf16, LoneSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t(0xD800)}), "a\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDC00), u'b'}), "\xEF\xBF\xBD" "b");
  // The first D800 is followed by another high surrogate and is replaced alone. The second one
  // must still pair with DC00, giving U+10000 as F0 90 80 80.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00)}),
            "\xEF\xBF\xBD\xF0\x90\x80\x80");
}

TEST(Utf16, LittleEndianBytes) {
  const std::string bytes = Utf16ToLEBytes(u"A\u20AC");
  // The length is given because the second byte is zero and would end a plain literal. The low
  // byte comes first, so 20AC is stored as AC 20.
  EXPECT_EQ(bytes, std::string("A\0\xAC\x20", 4));
  EXPECT_EQ(Utf16FromLEBytes(bytes), u"A\u20AC");
  EXPECT_EQ(Utf16FromLEBytes(std::string("A\0B", 3)), u"A");  // odd byte dropped
}

}  // namespace
}  // namespace varnexa
