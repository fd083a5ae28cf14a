/*
 * Fixes the byte layout of string, list and font records, checks that they survive a round trip,
 * and checks that damaged ones raise read errors and leave the target alone. Further tests cover
 * the conversion of log font records, checked writes, the stream search, and the ASCII85 and
 * run-length encoders. A memory stream plays the source whose size and position are known and
 * SequentialStream the one without them; the damaged records go through both. The encoders are
 * held against fixed outputs and against decoders written here, and their output buffers have
 * exactly the size the worst-case functions promise.
 */
#include "foundation/stream_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "foundation/mem_stream.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/streams.h"
#include "tests/support/exceptions.h"

namespace varnexa {
namespace {

using testing::raises;

using testing::Bytes;
using testing::bytesOf;
using testing::contentOf;
using testing::SequentialStream;

// Takes int so that numbers and character literals can share a list; each value is cut to its low
// eight bits.
Bytes hex(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// --- Record layouts ----------------------------------------------------------

TEST(StreamRecordsLayout, StringsAndLists) {
  TBytesStream empty;
  VXWriteAnsiStringToStream(&empty, "");
  // The length takes four bytes, low byte first, and is written even when no text follows.
  EXPECT_EQ(contentOf(empty), hex({0, 0, 0, 0}));

  TBytesStream wide;
  VXWriteStringToStream(&wide, "ab");
  // The length counts 16-bit units, not bytes: 2 stands in front of four bytes of text.
  EXPECT_EQ(contentOf(wide), hex({0x02, 0, 0, 0, 0x61, 0, 0x62, 0}));
  TBytesStream wideKind;
  VXWriteWideStringToStream(&wideKind, "ab");
  // Both writers give the same bytes, so a record does not tell which of them made it.
  EXPECT_EQ(contentOf(wideKind), contentOf(wide));

  TStringList list;
  list.Add("one");
  list.Add("two");
  TBytesStream lists;
  VXWriteStringsToStream(&lists, &list);
  // A list is its item count followed by one 8-bit string record per item, with no separator and
  // no end mark.
  EXPECT_EQ(contentOf(lists), concat({hex({2, 0, 0, 0, 3, 0, 0, 0}), bytesOf("one"), hex({3, 0, 0, 0}), bytesOf("two")}));
}

TEST(StreamRecordsLayout, ListItemsAreStoredInCodePage1252) {
  TStringList list;
  list.Add("caf\xC3\xA9 \xE2\x82\xAC");  // "café €"
  list.Add("\xE6\x97\xA5");              // a character the code page lacks
  TBytesStream stream;
  VXWriteStringsToStream(&stream, &list);
  // The item length counts bytes in the code page. The first text has nine bytes in UTF-8 but six
  // here, as the accented letter and the euro sign take one byte each. The character the page
  // lacks becomes a question mark, and reading cannot bring it back.
  EXPECT_EQ(contentOf(stream),
            concat({hex({2, 0, 0, 0, 6, 0, 0, 0}), bytesOf("caf\xE9 \x80"), hex({1, 0, 0, 0}), bytesOf("?")}));

  stream.SetPosition(0);
  TStringList back;
  VXReadStringsFromStream(&stream, &back);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back[0], "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(back[1], "?");
}

TEST(StreamRecordsLayout, FontRecord) {
  TFont font;
  font.SetName("Arial");
  font.SetCharset(238);
  font.SetColor(0x00123456);
  font.SetHeight(-13);
  font.SetStyle({fsBold, fsUnderline});
  TBytesStream stream;
  VXSaveFontToStream(&stream, &font);
  // The order is the name as a 16-bit string record, one byte of character set, four of colour,
  // four of height and one of style. A height of -13 is F3 FF FF FF in two's complement. Bold is
  // bit 0 and underline bit 2, together 5.
  EXPECT_EQ(contentOf(stream), concat({hex({5, 0, 0, 0, 'A', 0, 'r', 0, 'i', 0, 'a', 0, 'l', 0}),
                                     hex({238}),                  // character set
                                     hex({0x56, 0x34, 0x12, 0}),  // colour, red first
                                     hex({0xF3, 0xFF, 0xFF, 0xFF}), hex({0x05})}));
}

// --- Round trips -------------------------------------------------------------

TEST(StreamRecordsRoundTrip, Strings) {
  // All 256 byte values, zero included, must come back unchanged: unlike list items, an 8-bit
  // string record is not converted through a code page.
  std::string allBytes;
  for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<char>(i));
  // The emoji needs two 16-bit units, so its length in the record is not the number of characters,
  // and U+FFFF must not be taken for an end mark or an error.
  const std::string unicode = "\u00e9t\u00e9 \U0001F600 \uFFFF";

  TBytesStream stream;
  VXWriteAnsiStringToStream(&stream, allBytes);
  VXWriteAnsiStringToStream(&stream, "");
  VXWriteStringToStream(&stream, unicode);
  VXWriteStringToStream(&stream, "");
  VXWriteWideStringToStream(&stream, unicode);
  VXWriteWideStringToStream(&stream, "x");
  const int64_t written = stream.Size();

  stream.SetPosition(0);
  // The old text makes sure the reader replaces its target. Reading the empty record next must
  // likewise leave nothing behind.
  std::string ansi = "stale";
  VXReadAnsiStringFromStream(&stream, ansi);
  EXPECT_EQ(ansi, allBytes);
  VXReadAnsiStringFromStream(&stream, ansi);
  EXPECT_EQ(ansi, "");
  std::string wide = "stale";
  VXReadStringFromStream(&stream, wide);
  EXPECT_EQ(wide, unicode);
  VXReadStringFromStream(&stream, wide);
  EXPECT_EQ(wide, "");
  VXReadWideStringFromStream(&stream, wide);
  EXPECT_EQ(wide, unicode);
  EXPECT_EQ(VXReadWideStringAsString(&stream), "x");
  // Ending exactly where the writing ended shows that no reader took a byte too many or too few,
  // which records without separators depend on.
  EXPECT_EQ(stream.Position(), written);
}

TEST(StreamRecordsRoundTrip, ListReplacesTheContent) {
  TStringList source;
  // An empty item and one with an equals sign must stay plain items, and the last one is a letter
  // that code page 1252 has.
  for (const char* s : {"", "a=b", "line with spaces", "\xC3\x9F"}) source.Add(s);
  TBytesStream stream;
  VXWriteStringsToStream(&stream, &source);

  TStringList target;
  target.Add("old");
  stream.SetPosition(0);
  VXReadStringsFromStream(&stream, &target);
  EXPECT_TRUE(target.Equals(&source));

  TStringList none;
  TBytesStream emptyStream;
  VXWriteStringsToStream(&emptyStream, &none);
  emptyStream.SetPosition(0);
  // A count of zero is a valid list and still empties a target that has entries.
  VXReadStringsFromStream(&emptyStream, &target);
  EXPECT_EQ(target.Count(), 0);
}

TEST(StreamRecordsRoundTrip, Font) {
  TFont font;
  // The first letter lies outside ASCII; the 16-bit form of the name carries it without a code
  // page.
  font.SetName("\xC3\x84rial Unicode");
  font.SetCharset(204);
  font.SetColor(0x00A0B0C0);
  font.SetHeight(27);
  font.SetStyle({fsItalic, fsStrikeOut});
  TBytesStream stream;
  VXSaveFontToStream(&stream, &font);

  TFont loaded;
  stream.SetPosition(0);
  VXLoadFontFromStream(&stream, &loaded);
  EXPECT_EQ(loaded.Name(), font.Name());
  EXPECT_EQ(loaded.Charset(), 204);
  EXPECT_EQ(loaded.Color(), 0x00A0B0C0);
  EXPECT_EQ(loaded.Height(), 27);
  EXPECT_EQ(loaded.Style(), (TFontStyles{fsItalic, fsStrikeOut}));
  EXPECT_EQ(stream.Position(), stream.Size());
}

TEST(StreamRecordsRoundTrip, FontStyleBitsBeyondTheFourAreIgnored) {
  // The style byte F2 is 1111 0010 in binary. The low four bits hold only the italic bit, and the
  // upper four must have no effect on the style and raise no error.
  TBytesStream stream(concat({hex({1, 0, 0, 0, 'X', 0, 0}), hex({0, 0, 0, 0}), hex({0, 0, 0, 0}), hex({0xF2})}));
  TFont font;
  VXLoadFontFromStream(&stream, &font);
  EXPECT_EQ(font.Style(), TFontStyles{fsItalic});
  EXPECT_EQ(font.Name(), "X");
}

TEST(StreamRecordsRoundTrip, ThroughAStreamOfUnknownSize) {
  TBytesStream source;
  // Three MiB is more than the one MiB that the damaged cases below accept for a single read, so
  // on a stream of unknown size the text has to be gathered in pieces.
  VXWriteAnsiStringToStream(&source, std::string(3 << 20, 'q'));
  VXWriteStringToStream(&source, "tail");
  SequentialStream stream(contentOf(source));
  std::string big;
  VXReadAnsiStringFromStream(&stream, big);
  EXPECT_EQ(big, std::string(3 << 20, 'q'));
  EXPECT_EQ(VXReadWideStringAsString(&stream), "tail");
}

// --- Damaged records ---------------------------------------------------------

struct DamagedCase {
  const char* name;
  Bytes data;
  // Gives the different readers one signature, so that a single table can drive them all.
  std::function<void(TStream*)> read;
};

// The value read is thrown away, here and in the readers below, because the damaged cases look
// only at the exception.
void readAnsi(TStream* s) {
  std::string v;
  VXReadAnsiStringFromStream(s, v);
}
void readUtf16(TStream* s) {
  std::string v;
  VXReadStringFromStream(s, v);
}
void readWide(TStream* s) {
  std::string v;
  VXReadWideStringFromStream(s, v);
}
void readWideAsString(TStream* s) { VXReadWideStringAsString(s); }
void readList(TStream* s) {
  TStringList v;
  VXReadStringsFromStream(s, &v);
}
void readFont(TStream* s) {
  TFont f;
  VXLoadFontFromStream(s, &f);
}

std::vector<DamagedCase> damagedCases() {
  // The length is 2147483647, the largest positive 32-bit number, with only three bytes behind it.
  // A reader that reserved memory for it first would ask for gigabytes.
  const Bytes huge = hex({0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c'});
  // All bits set is -1 as a signed length. It has to be refused and not turned into a huge
  // unsigned size.
  const Bytes negative = hex({0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'});
  // The cases break off at different depths. In "font without fields" the name is complete and
  // nothing follows. In "font without style" an empty name is followed by 1 + 4 + 4 bytes, so that
  // only the last byte is missing. "list item negative" has a sound count but an item length of
  // -2.
  return {
      {"ansi huge length", huge, readAnsi},
      {"utf16 huge length", huge, readUtf16},
      {"wide huge length", huge, readWide},
      {"wide-as-string huge length", huge, readWideAsString},
      {"list huge count", huge, readList},
      {"font huge name", huge, readFont},
      {"ansi negative length", negative, readAnsi},
      {"utf16 negative length", negative, readUtf16},
      {"list negative count", negative, readList},
      {"ansi short length", hex({3, 0}), readAnsi},
      {"ansi empty stream", {}, readAnsi},
      {"ansi short text", hex({5, 0, 0, 0, 'a', 'b', 'c'}), readAnsi},
      {"utf16 odd byte short", hex({2, 0, 0, 0, 'a', 0, 'b'}), readUtf16},
      {"list item missing", concat({hex({2, 0, 0, 0, 1, 0, 0, 0}), bytesOf("x")}), readList},
      {"list item truncated", concat({hex({1, 0, 0, 0, 4, 0, 0, 0}), bytesOf("xy")}), readList},
      {"list item negative", hex({1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}), readList},
      {"font without fields", hex({1, 0, 0, 0, 'A', 0}), readFont},
      {"font without style", hex({0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), readFont},
  };
}

TEST(StreamRecordsDamaged, FailWithReadErrors) {
  for (const DamagedCase& c : damagedCases()) {
    SCOPED_TRACE(c.name);
    TBytesStream sized(c.data);
    EXPECT_THROW(c.read(&sized), EReadError);
    // A stream without a size offers nothing to compare the length with, so the reader notices the
    // damage only when the data runs out. The exception must be the same one.
    SequentialStream unsized(c.data);
    EXPECT_THROW(c.read(&unsized), EReadError);
    // Nothing is allocated or asked for on the strength of a damaged length.
    EXPECT_LE(unsized.largestRead(), int64_t{1} << 20);
  }
}

TEST(StreamRecordsDamaged, MessageNamesTheLengthAndWhatIsLeft) {
  // Of the seven bytes four are used up by the length, which leaves the three named in the
  // message.
  TBytesStream stream(hex({0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c'}));
  ASSERT_TRUE(raises<EReadError>([&] { readAnsi(&stream); },
                                 "8-bit string record needs 2147483647 bytes but 3 are left in the stream"));
}

TEST(StreamRecordsDamaged, TargetsStayUnchanged) {
  // The first item is complete, and only the second fails, promising nine bytes that are not
  // there. Items must therefore be collected apart from the target, or "kept" would already have
  // been replaced.
  TBytesStream stream(concat({hex({2, 0, 0, 0, 1, 0, 0, 0}), bytesOf("x"), hex({9, 0, 0, 0})}));
  TStringList list;
  list.Add("kept");
  EXPECT_THROW(VXReadStringsFromStream(&stream, &list), EReadError);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0], "kept");

  TBytesStream shortText(hex({4, 0, 0, 0, 'a'}));
  std::string s = "kept";
  EXPECT_THROW(VXReadAnsiStringFromStream(&shortText, s), EReadError);
  EXPECT_EQ(s, "kept");

  TFont font;
  font.SetName("Kept");
  // The name "A" and the character set are readable, and the colour breaks off after one byte. The
  // font may be changed only once the whole record has been read.
  TBytesStream shortFont(hex({1, 0, 0, 0, 'A', 0, 1, 2}));
  EXPECT_THROW(VXLoadFontFromStream(&shortFont, &font), EReadError);
  EXPECT_EQ(font.Name(), "Kept");
}

TEST(StreamRecordsDamaged, WritersReportStreamsThatRefuseBytes) {
  uint8_t block[64] = {};
  TVXMemStream readOnly(block, sizeof block);
  TStringList list;
  list.Add("a");
  TFont font;
  EXPECT_THROW(VXWriteAnsiStringToStream(&readOnly, "abc"), EWriteError);
  // Even an empty text has a length to write, so a stream that refuses bytes is noticed here too.
  EXPECT_THROW(VXWriteStringToStream(&readOnly, ""), EWriteError);
  EXPECT_THROW(VXWriteStringsToStream(&readOnly, &list), EWriteError);
  EXPECT_THROW(VXSaveFontToStream(&readOnly, &font), EWriteError);
  EXPECT_THROW(VXStreamWriteLn(&readOnly, "line"), EWriteError);
  // A null stream raises EStreamError, while a stream that exists but takes no bytes raises
  // EWriteError.
  EXPECT_THROW(VXWriteAnsiStringToStream(nullptr, "abc"), EStreamError);
}

// --- Platform font records -----------------------------------------------------

TEST(StreamRecordsLogFont, Styles) {
  struct Case {
    int32_t weight;
    uint8_t italic, underline, strikeOut;
    TFontStyles expected;
  };
  // Bold starts at a weight of 700, and 699 is still regular. The other flags count as set for any
  // value but zero, which is why 0xFF and 2 appear next to 1.
  const Case cases[] = {
      {400, 0, 0, 0, {}},
      {699, 0, 0, 0, {}},
      {700, 0, 0, 0, {fsBold}},
      {1000, 0, 0, 0, {fsBold}},
      {0, 1, 0, 0, {fsItalic}},
      {0, 0, 0xFF, 0, {fsUnderline}},
      {0, 0, 0, 2, {fsStrikeOut}},
      {900, 1, 1, 1, {fsBold, fsItalic, fsUnderline, fsStrikeOut}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weight);
    TLogFontA a;
    a.lfWeight = c.weight;
    a.lfItalic = c.italic;
    a.lfUnderline = c.underline;
    a.lfStrikeOut = c.strikeOut;
    EXPECT_EQ(VXLogFontAToStyles(&a), c.expected);
    TLogFontW w;
    // The wide record is made by the conversion, so the same expectation checks both style
    // functions and the copying of the four fields.
    VXLogFontAToW(a, w);
    EXPECT_EQ(VXLogFontWToStyles(&w), c.expected);
  }
  // A null record has no styles and raises nothing.
  EXPECT_TRUE(VXLogFontAToStyles(nullptr).Empty());
  EXPECT_TRUE(VXLogFontWToStyles(nullptr).Empty());
}

TEST(StreamRecordsLogFont, AnsiToWideCopiesFieldsAndConvertsTheFaceName) {
  TLogFontA a;
  // Nearly every field gets a value of its own, so a field copied from its neighbour would show.
  a.lfHeight = -12;
  a.lfWidth = 5;
  a.lfEscapement = 900;
  a.lfOrientation = 450;
  a.lfWeight = 700;
  a.lfItalic = 1;
  a.lfUnderline = 2;
  a.lfStrikeOut = 3;
  a.lfCharSet = 238;
  a.lfOutPrecision = 4;
  a.lfClipPrecision = 5;
  a.lfQuality = 6;
  a.lfPitchAndFamily = 7;
  std::strcpy(a.lfFaceName, "Caf\xE9 \x80");
  TLogFontW w;
  // Filled with a visible character so that the conversion has to write the closing zero itself;
  // without it the comparison would run on into the # signs.
  std::fill(std::begin(w.lfFaceName), std::end(w.lfFaceName), u'#');
  VXLogFontAToW(a, w);
  EXPECT_EQ(w.lfHeight, -12);
  EXPECT_EQ(w.lfWidth, 5);
  EXPECT_EQ(w.lfEscapement, 900);
  EXPECT_EQ(w.lfOrientation, 450);
  EXPECT_EQ(w.lfWeight, 700);
  EXPECT_EQ(w.lfItalic, 1);
  EXPECT_EQ(w.lfUnderline, 2);
  EXPECT_EQ(w.lfStrikeOut, 3);
  EXPECT_EQ(w.lfCharSet, 238);
  EXPECT_EQ(w.lfOutPrecision, 4);
  EXPECT_EQ(w.lfClipPrecision, 5);
  EXPECT_EQ(w.lfQuality, 6);
  EXPECT_EQ(w.lfPitchAndFamily, 7);
  // The face name is read as code page 1252, where E9 is the accented e and 80 the euro sign.
  EXPECT_EQ(std::u16string(w.lfFaceName), u"Caf\u00e9 \u20ac");
}

TEST(StreamRecordsLogFont, UnterminatedFaceNameIsCutAndTerminated) {
  TLogFontA a;
  // The name fills the array to its last byte, with no closing zero. The conversion must stop at
  // the end of the array and give up the last character to make room for the terminator, leaving
  // 31.
  std::memset(a.lfFaceName, 'F', sizeof a.lfFaceName);
  TLogFontW w;
  VXLogFontAToW(a, w);
  EXPECT_EQ(std::u16string(w.lfFaceName), std::u16string(31, u'F'));
}

// --- Stream services -----------------------------------------------------------

TEST(StreamRecordsServices, WriteCheckedOnlySetsTheFlag) {
  TBytesStream good;
  bool failed = false;
  VXStreamWriteChecked(&good, failed, "abc", 3);
  EXPECT_FALSE(failed);
  EXPECT_EQ(good.Size(), 3);

  uint8_t block[4] = {};
  TVXMemStream refusing(block, sizeof block);
  // The refusal is reported through the flag and raises nothing. As the flag is never reset, a run
  // of writes can be judged once at the end.
  VXStreamWriteChecked(&refusing, failed, "abc", 3);
  EXPECT_TRUE(failed);
  VXStreamWriteChecked(&good, failed, "d", 1);
  EXPECT_TRUE(failed) << "a later good write does not clear the flag";
}

TEST(StreamRecordsServices, WriteLn) {
  TBytesStream stream;
  VXStreamWriteLn(&stream, "%!PS");
  VXStreamWriteLn(&stream, "");
  // Lines end in CR LF whatever the platform, and an empty line is just that pair.
  EXPECT_EQ(contentOf(stream), bytesOf("%!PS\r\n\r\n"));
}

struct FindCase {
  const char* name;
  std::string data;
  std::string pattern;
  int64_t start;
  // Bounds where an attempt may begin, not where a match may end, and is a position in the stream
  // rather than a distance from start.
  int64_t limit;
  // Offset of the match, or -1. When the stream has positions it counts from the beginning of the
  // stream, not from start.
  int64_t found;
  // Where the stream must stand afterwards: behind the match, or behind the last byte compared.
  int64_t after;
};

// GoogleTest finds this function by its name and prints the case with it, instead of dumping the
// bytes of the struct.
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class StreamRecordsFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(StreamRecordsFind, Memory) {
  const FindCase& c = GetParam();
  TStringStream stream(c.data);
  stream.SetPosition(c.start);
  EXPECT_EQ(VXStreamFind(&stream, c.pattern, c.limit), c.found);
  EXPECT_EQ(stream.Position(), c.after);
}

// After a mismatch the search goes on behind the byte that failed and does not step back. For AAB
// in AAAB the first attempt fails on the third A, only B is left, and the result is -1 at position
// 4. For the limit of 2, ABC in xABC may begin at 1 and end at 4, but in xxABC it would begin at 2
// and is not tried. An empty pattern is never found and moves nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, StreamRecordsFind,
    ::testing::Values(FindCase{"resumes after the mismatch", "AAAB", "AAB", 0, 4, -1, 4},
                      FindCase{"plain match", "xxABCxx", "ABC", 0, 7, 2, 5},
                      FindCase{"match at the start", "ABC", "ABC", 0, 3, 0, 3},
                      FindCase{"from the current position", "ABCABC", "ABC", 1, 6, 3, 6},
                      FindCase{"limit stops before an attempt", "xxABC", "ABC", 0, 2, -1, 2},
                      FindCase{"an attempt may run past the limit", "xABC", "ABC", 0, 2, 1, 4},
                      FindCase{"end of the stream", "xyz", "q", 0, 100, -1, 3},
                      FindCase{"end inside an attempt", "xxAB", "ABC", 0, 100, -1, 4},
                      FindCase{"empty pattern", "abc", "", 1, 100, -1, 1},
                      FindCase{"limit below the position", "abc", "a", 2, 1, -1, 2},
                      FindCase{"binary bytes", std::string("\x00\xFF\x00\xFF\xD9", 5), "\xFF\xD9", 0, 5, 3, 5}),
    [](const ::testing::TestParamInfo<FindCase>& param) {
      // GoogleTest allows only letters, digits and underscores in these names, so the rest is
      // replaced. Two descriptions that differ only in punctuation would collide.
      std::string name = param.param.name;
      std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); },
                      '_');
      return name;
    });

TEST(StreamRecordsServices, FindInAStreamWithoutPositions) {
  // Nothing can be put back, so nothing is read ahead, and offsets count from
  // the start of the search. The end of the data ends the search even though
  // the limit is never reached.
  SequentialStream stream(bytesOf("xxABCyyABC"));
  // The first search uses up five bytes, "xxABC". The second starts counting afresh at "yy" and so
  // gives 2 again, where a stream with positions would give 7.
  EXPECT_EQ(VXStreamFind(&stream, "ABC", 1000), 2);
  EXPECT_EQ(stream.largestRead(), 1);
  EXPECT_EQ(VXStreamFind(&stream, "ABC", 1000), 2);
  EXPECT_EQ(VXStreamFind(&stream, "ABC", 1000), -1);
}

TEST(StreamRecordsServices, FindLeavesTheStreamAfterTheLastByteCompared) {
  // Far more than one read-ahead piece, so the stream must be put back.
  std::string data(20000, 'x');
  data.replace(9000, 3, "END");
  TStringStream stream(data);
  EXPECT_EQ(VXStreamFind(&stream, "END", 20000), 9000);
  EXPECT_EQ(stream.Position(), 9003);
  // Continues at 9003 behind the first match and runs to the end, so the stream finishes at 20000
  // without a find.
  EXPECT_EQ(VXStreamFind(&stream, "END", 20000), -1);
  EXPECT_EQ(stream.Position(), 20000);
}

// --- ASCII85 -----------------------------------------------------------------------

std::string ascii85(const Bytes& source, int32_t& count, int64_t* reported = nullptr) {
  // Exactly the worst case: anything more is an overrun that AddressSanitizer
  // reports.
  std::vector<uint8_t> out(static_cast<std::size_t>(ascii85EncodeMaxSize(static_cast<int64_t>(source.size()))));
  // The encoder takes both pointers by reference and moves them past what it read and wrote.
  // Copies are passed so that the checks below can compare them with the starts of the buffers.
  const uint8_t* src = source.data();
  uint8_t* dst = out.data();
  // count is the column in the current output line. It goes in as the column reached so far and
  // comes back as the new one, which lets several calls share a line.
  const int64_t n = VXASCII85Encode(src, static_cast<int64_t>(source.size()), dst, count);
  EXPECT_EQ(src, source.data() + source.size());
  EXPECT_EQ(dst - out.data(), n);
  if (reported != nullptr) *reported = n;
  return std::string(out.begin(), out.begin() + n);
}

// An independent reader of the ASCII85Decode filter.
Bytes decodeAscii85(const std::string& encoded) {
  Bytes out;
  uint32_t digits[5];
  int k = 0;
  auto flush = [&](int chars) {
    // A short group is filled up with the highest digit, 84, to make up for the low digits the
    // encoder left out. Zeros could make the last byte one too small.
    for (int j = chars; j < 5; ++j) digits[j] = 'u' - 33;
    // Five digits can reach 85^5 - 1 = 4437053124, which no longer fits into 32 bits.
    uint64_t value = 0;
    for (uint32_t d : digits) value = value * 85 + d;
    // A group of n characters carries n - 1 bytes, taken from the top of the value: the four
    // characters "9jqo" give the three bytes of "Man".
    for (int j = 0; j < chars - 1; ++j) out.push_back(static_cast<uint8_t>(value >> (24 - 8 * j)));
  };
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    if (c == '\r' || c == '\n') continue;
    if (c == '~') {
      EXPECT_EQ(encoded.substr(i), "~>\r\n");
      break;
    }
    if (c == 'z') {
      // The letter z stands for four whole zero bytes and is valid only between groups, not inside
      // one.
      EXPECT_EQ(k, 0);
      out.insert(out.end(), 4, 0);
      continue;
    }
    EXPECT_TRUE(c >= '!' && c <= 'u') << static_cast<int>(c);
    digits[k++] = static_cast<uint32_t>(c - 33);
    if (k == 5) {
      flush(5);
      k = 0;
    }
  }
  if (k > 0) flush(k);
  return out;
}

TEST(StreamRecordsEncoders, Ascii85KnownOutput) {
  struct Case {
    Bytes source;
    std::string encoded;
    int32_t countIn;
    int32_t countOut;
  };
  // A last group of n bytes gives n + 1 characters, and z is used only for four zero bytes, so a
  // single zero becomes "!!". A break follows when the column reaches 75: 70 + 5 and 74 + 1 break
  // and return 0, while 73 + 1 stays at 74. The end marker is not counted, and empty input leaves
  // the column as it was.
  const Case cases[] = {
      {bytesOf("Man "), "9jqo^~>\r\n", 0, 5},
      {bytesOf("Man"), "9jqo~>\r\n", 0, 4},
      {hex({0, 0, 0, 0}), "z~>\r\n", 0, 1},
      {hex({0}), "!!~>\r\n", 0, 2},
      {hex({0, 0, 0}), "!!!!~>\r\n", 0, 4},
      {hex({0, 0, 0, 0, 0}), "z!!~>\r\n", 0, 3},
      {hex({0xFF, 0xFF, 0xFF, 0xFF}), "s8W-!~>\r\n", 10, 15},
      {{}, "~>\r\n", 7, 7},
      {bytesOf("Man "), "9jqo^\r\n~>\r\n", 70, 0},
      {hex({0, 0, 0, 0}), "z\r\n~>\r\n", 74, 0},
      {hex({0, 0, 0, 0}), "z~>\r\n", 73, 74},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoded);
    int32_t count = c.countIn;
    int64_t reported = 0;
    EXPECT_EQ(ascii85(c.source, count, &reported), c.encoded);
    EXPECT_EQ(reported, static_cast<int64_t>(c.encoded.size()));
    EXPECT_EQ(count, c.countOut);
  }
}

TEST(StreamRecordsEncoders, Ascii85BreaksLinesAtSeventyFive) {
  int32_t count = 0;
  const std::string encoded = ascii85(Bytes(4 * 16, 0x41), count);
  // Fifteen groups fill the first line; the sixteenth starts the next.
  EXPECT_EQ(encoded.find("\r\n"), 75u);
  // The first line of 75, its break, one group of five, and the four bytes of the end marker with
  // its line ending.
  EXPECT_EQ(encoded.size(), 75u + 2 + 5 + 4);
  EXPECT_EQ(count, 5);
}

TEST(StreamRecordsEncoders, Ascii85RoundTripsAndStaysWithinTheWorstCase) {
  // A fixed seed makes the same inputs in each run, so a failing length can be repeated.
  std::mt19937 random(85);
  // The last three columns are ones no proper line would have. They must neither overflow nor
  // leave the column at 75 or above.
  for (int32_t countIn : {0, 74, 1000, -5, INT32_MAX}) {
    for (std::size_t length = 0; length < 400; ++length) {
      Bytes source(length);
      // About a third of the bytes are zero, so that whole zero groups and their z turn up among
      // the full ones.
      for (auto& b : source) b = static_cast<uint8_t>(random() % 3 == 0 ? 0 : 1 + random() % 255);
      int32_t count = countIn;
      const std::string encoded = ascii85(source, count);
      ASSERT_EQ(decodeAscii85(encoded), source) << length;
      if (length == 0) {
        ASSERT_EQ(count, countIn);
      } else {
        ASSERT_LT(count, 75) << "a line never stays at 75 or more";
      }
    }
  }
  // The bound is reached: every group full width, a break after the first.
  int32_t count = 74;
  // Five characters from column 74 pass 75 and force a break: 5 + 2 + 4 = 11 bytes for four bytes
  // of input.
  EXPECT_EQ(static_cast<int64_t>(ascii85(Bytes(4, 0xFF), count).size()), ascii85EncodeMaxSize(4));
}

// --- Run-length ------------------------------------------------------------------

Bytes runLength(const Bytes& source) {
  // The buffer has exactly the promised worst-case size, so a write beyond it is an overrun that
  // AddressSanitizer can report.
  Bytes out(static_cast<std::size_t>(runLengthEncodeMaxSize(static_cast<int64_t>(source.size()))));
  const int64_t n = VXRunLengthEncode(source.data(), static_cast<int64_t>(source.size()), out.data());
  EXPECT_LE(n, static_cast<int64_t>(out.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// An independent reader of the RunLengthDecode filter.
Bytes decodeRunLength(const Bytes& encoded) {
  Bytes out;
  std::size_t i = 0;
  while (i < encoded.size()) {
    const uint8_t code = encoded[i++];
    if (code == 0x80) {
      EXPECT_EQ(i, encoded.size()) << "data after the end marker";
      return out;
    }
    if (code < 0x80) {
      // Codes below 0x80 announce code + 1 bytes to copy as they are, so 0x02 is followed by
      // three.
      const std::size_t n = code + 1u;
      EXPECT_LE(i + n, encoded.size());
      // A failed EXPECT does not stop the function, so the end is limited as well and a wrong
      // count cannot read past the data.
      out.insert(out.end(), encoded.begin() + static_cast<std::ptrdiff_t>(i),
                 encoded.begin() + static_cast<std::ptrdiff_t>(std::min(i + n, encoded.size())));
      i += n;
    } else {
      EXPECT_LT(i, encoded.size());
      // Codes above 0x80 repeat the next byte 257 - code times: 0xFC gives 5 and 0x81 the longest
      // run, 128.
      if (i < encoded.size()) out.insert(out.end(), 257u - code, encoded[i++]);
    }
  }
  ADD_FAILURE() << "no end marker";
  return out;
}

TEST(StreamRecordsEncoders, RunLengthKnownOutput) {
  Bytes distinct128(128), distinct129(129);
  // Values 0 to 127 go into the first array. The last turn puts 128 at the end of the second,
  // whose other places are filled by the copy below.
  for (int i = 0; i < 129; ++i) (i < 128 ? distinct128[i] : distinct129[i]) = static_cast<uint8_t>(i);
  std::copy(distinct128.begin(), distinct128.end(), distinct129.begin());
  struct Case {
    const char* name;
    Bytes source;
    Bytes encoded;
  };
  // A literal takes in the first byte of a pair before the run is noticed, so ABB becomes the
  // literal AB and a single B. Runs and literals end at 128 bytes, and what is left over starts a
  // new code. ABBCC shows the most growth: five bytes become nine.
  const Case cases[] = {
      {"five equal", bytesOf("AAAAA"), hex({0xFC, 0x41, 0x80})},
      {"three distinct", bytesOf("ABC"), hex({0x02, 0x41, 0x42, 0x43, 0x80})},
      {"literal keeps the first of a pair", bytesOf("ABB"), hex({0x01, 0x41, 0x42, 0x00, 0x42, 0x80})},
      {"empty", {}, hex({0x80})},
      {"one byte", bytesOf("Q"), hex({0x00, 0x51, 0x80})},
      {"pair", bytesOf("QQ"), hex({0xFF, 0x51, 0x80})},
      {"run of 128", Bytes(128, 7), hex({0x81, 7, 0x80})},
      {"run of 129", Bytes(129, 7), hex({0x81, 7, 0x00, 7, 0x80})},
      {"run of 130", Bytes(130, 7), hex({0x81, 7, 0xFF, 7, 0x80})},
      {"literal of 128", distinct128, concat({hex({0x7F}), distinct128, hex({0x80})})},
      {"literal of 129", distinct129, concat({hex({0x7F}), distinct128, hex({0x00, 128, 0x80})})},
      {"worst case", bytesOf("ABBCC"), hex({0x01, 0x41, 0x42, 0x01, 0x42, 0x43, 0x00, 0x43, 0x80})},
      {"classic example", hex({0xAA, 0xAA, 0xAA, 0x80, 0x00, 0x2A, 0xAA, 0xAA, 0xAA, 0xAA, 0x80, 0x00,
                               0x2A, 0x22, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}),
       hex({0xFE, 0xAA, 0x03, 0x80, 0x00, 0x2A, 0xAA, 0xFE, 0xAA, 0x04, 0x80, 0x00, 0x2A, 0x22, 0xAA, 0xF8, 0xAA,
            0x80})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(runLength(c.source), c.encoded);
    EXPECT_EQ(decodeRunLength(c.encoded), c.source);
  }
}

TEST(StreamRecordsEncoders, RunLengthRoundTripsAndStaysWithinTheWorstCase) {
  std::mt19937 random(128);
  for (std::size_t length = 0; length < 700; ++length) {
    Bytes alternatingPairs(length), runs(length);
    // Gives A, B, B, C, C and so on. Each pair is split between two literals, so every two bytes
    // cost three.
    for (std::size_t i = 0; i < length; ++i) alternatingPairs[i] = static_cast<uint8_t>('A' + (i + 1) / 2 % 26);
    for (std::size_t i = 0; i < length;) {
      // Runs of up to 300 bytes go beyond the 128 that one code can hold, so they must be split.
      const std::size_t run = 1 + random() % 300;
      const auto value = static_cast<uint8_t>(random() % 4);
      for (std::size_t j = 0; j < run && i < length; ++j) runs[i++] = value;
    }
    for (const Bytes* source : {&alternatingPairs, &runs}) {
      const Bytes encoded = runLength(*source);
      ASSERT_EQ(decodeRunLength(encoded), *source) << length;
    }
    // "ABBCC..." is the worst input, and it meets the bound.
    EXPECT_EQ(static_cast<int64_t>(runLength(alternatingPairs).size()),
              runLengthEncodeMaxSize(static_cast<int64_t>(length)))
        << length;
  }
}

TEST(StreamRecordsEncoders, WorstCaseSizesRefuseImpossibleLengths) {
  EXPECT_EQ(ascii85EncodeMaxSize(0), 4);
  // A negative length is treated as zero, which still needs room for the end marker "~>" and its
  // line ending.
  EXPECT_EQ(ascii85EncodeMaxSize(-3), 4);
  EXPECT_EQ(runLengthEncodeMaxSize(0), 1);
  // Five bytes, three codes and the end marker, the same nine bytes as for ABBCC above.
  EXPECT_EQ(runLengthEncodeMaxSize(5), 9);
  // The result would not fit into 64 bits. An exception is needed because a wrapped value would
  // lead to a buffer that is too small.
  EXPECT_THROW(ascii85EncodeMaxSize(INT64_MAX), EArgumentOutOfRangeException);
  EXPECT_THROW(runLengthEncodeMaxSize(INT64_MAX), EArgumentOutOfRangeException);
  // Half the range still has a result that fits, so it must be computed without wrapping on the
  // way.
  EXPECT_GT(ascii85EncodeMaxSize(INT64_MAX / 2), INT64_MAX / 2);
}

}  // namespace
}  // namespace varnexa
