// Fax coders: the code tables, the edge cases of each coding, round trips
// through every mode and fill order, cross-checks against libtiff's coders
// (through tiffcp) and ImageMagick, and hostile data for the decoders.

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "coders/ccitt/ccitt_codec.h"
#include "coders/ccitt/ccitt_codec_p.h"
#include "coders/bitrows/bit_rows.h"
#include "tests/codecs/codec_fixture.h"

namespace varnexa::testing {
namespace {

// Rounds up to whole bytes, so a width of 45 takes 6 bytes and leaves 3 pad bits. Rows are never
// padded further, which lets the image bits go straight into a PBM or be compared with a TIFF
// strip.
int32_t rowBytes(int32_t Width) { return (Width + 7) / 8; }

// The first Count bits of Data in coding order as '0'/'1'.
std::string bitString(const Bytes& Data, int32_t Count, int32_t FillOrder = 1) {
  // Stops at the end of the data, so the string can be shorter than Count. A comparison with a
  // full-length expectation then fails instead of reading out of bounds.
  std::string s;
  for (int32_t i = 0; i < Count && i / 8 < static_cast<int32_t>(Data.size()); ++i) {
    const uint8_t b = Data[i / 8];
    // Bit 9 of the data is in byte 1: shift 6 in fill order 1, shift 1 in fill order 2.
    const int32_t shift = FillOrder == 2 ? (i % 8) : 7 - (i % 8);
    s += ((b >> shift) & 1) ? '1' : '0';
  }
  return s;
}

// Packs a '0'/'1' string most significant bit first (fill order 1).
Bytes packBits(const std::string& Bits) {
  // Unused bits of the last byte stay 0: "10011" becomes the single byte 0x98. The decoders
  // therefore see trailing zeros after the codes of a test case.
  Bytes out((Bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < Bits.size(); ++i)
    if (Bits[i] == '1') out[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
  return out;
}

// A one-bit image in the encoders' polarity (1 black), rows packed, the bits
// past the width 0.
struct Image {
  int32_t Width = 0;
  int32_t Height = 0;
  Bytes Bits;
  // The cast comes before the multiplication so that the row offset is computed in size_t rather
  // than in 32 bits.
  uint8_t* row(int32_t y) { return Bits.data() + static_cast<size_t>(y) * rowBytes(Width); }
  const uint8_t* row(int32_t y) const { return Bits.data() + static_cast<size_t>(y) * rowBytes(Width); }
  bool black(int32_t x, int32_t y) const { return VXGetBit(row(y), x) != 0; }
  void set(int32_t x, int32_t y) { VXSetBit(row(y), x, true); }
};

Image blankImage(int32_t Width, int32_t Height) {
  Image im;
  im.Width = Width;
  im.Height = Height;
  // Zero is white here, so the page starts white and its pad bits start at 0. Tests that compare
  // raw strips depend on the pad bits staying that way.
  im.Bits.assign(static_cast<size_t>(rowBytes(Width)) * Height, 0);
  return im;
}

// Glyph-like strokes and boxes with margins, plus a few long runs.
Image textImage(int32_t Width, int32_t Height, uint32_t Seed) {
  Image im = blankImage(Width, Height);
  std::mt19937 rng(Seed);
  // Cells are 7 by 9 pixels around 5 by 7 shapes, which leaves white gaps of 2 in both directions.
  // The bounds keep a shape inside the page; below 9 rows or 9 columns no shape is drawn and only
  // the rule at the bottom can appear.
  for (int32_t y = 2; y + 6 < Height; y += 9)
    for (int32_t x = 3; x + 5 < Width; x += 7) {
      // The generator is used without a standard distribution, whose results may differ between
      // libraries, so a seed gives the same page everywhere. Shape 4 leaves the cell blank.
      const uint32_t shape = rng() % 5;
      for (int32_t dy = 0; dy < 7; ++dy)
        for (int32_t dx = 0; dx < 5; ++dx) {
          const bool on = shape == 0   ? (dx == 0 || dy == 6)
                          : shape == 1 ? (dx == 2 || dy == 0)
                          : shape == 2 ? (dx == 0 || dx == 4 || dy == 3)
                          : shape == 3 ? (dx + dy) % 3 == 0
                                       : false;
          if (on) im.set(x + dx, y + dy);
        }
    }
  if (Height > 1)
    for (int32_t x = 0; x < Width; ++x) im.set(x, Height - 1);  // a rule across the page
  return im;
}

// Each pixel is drawn on its own, so BlackPercent is a probability, not an exact share. Values
// near 50 give very short runs; small ones give isolated black pixels on white.
Image noiseImage(int32_t Width, int32_t Height, uint32_t Seed, int32_t BlackPercent) {
  Image im = blankImage(Width, Height);
  std::mt19937 rng(Seed);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x)
      if (static_cast<int32_t>(rng() % 100) < BlackPercent) im.set(x, y);
  return im;
}

// Long runs of both colours, some past 2560, changing from row to row.
Image longRunImage(int32_t Width, int32_t Height, uint32_t Seed) {
  Image im = blankImage(Width, Height);
  std::mt19937 rng(Seed);
  for (int32_t y = 0; y < Height; ++y) {
    bool black = (rng() & 1) != 0;
    for (int32_t x = 0; x < Width;) {
      // Runs go from 1 to 3000 pixels. Those above 2560, the longest make-up code, need more than
      // one make-up code or a make-up code plus a longer remainder. The inner loop clips at the
      // width while x still moves by the full run, which ends the row.
      const int32_t run = 1 + static_cast<int32_t>(rng() % 3000);
      for (int32_t i = x; i < std::min(Width, x + run); ++i)
        if (black) im.set(i, y);
      x += run;
      black = !black;
    }
  }
  return im;
}

// MH rows each start on a byte boundary and have no EOL. The two G3 modes put EOLs between rows,
// and G3_2D and G4 code a row against the one above it.
enum class Mode { MH, G3_1D, G3_2D, G4 };

// Codes every row, closes, and for two-dimensional Group 3 writes the bits
// the closing call leaves pending.
Bytes encodeCcitt(const Image& Im, Mode M, int32_t FillOrder) {
  TMemoryStream s;
  bool failed = false;
  // The count and the byte carry an unfinished output byte from one row to the next, because rows
  // in these modes need not end on a byte boundary. They must stay with the same stream and
  // reference row for the whole image.
  int32_t pendingBits = 0;
  uint8_t pendingByte = 0;
  CCITTRow ref;
  for (int32_t y = 0; y < Im.Height; ++y) {
    switch (M) {
      case Mode::MH: VXCCITTEncodeMHRow(Im.row(y), Im.Width, &s, FillOrder, failed); break;
      case Mode::G3_1D:
        VXCCITTEncodeG3_1D(Im.row(y), Im.Width, &s, true, FillOrder, failed, pendingBits, pendingByte);
        break;
      case Mode::G3_2D:
        VXCCITTEncodeG3_2D(Im.row(y), Im.Width, &s, FillOrder, failed, ref, pendingBits, pendingByte);
        break;
      case Mode::G4: VXCCITTEncodeG4(Im.row(y), Im.Width, &s, FillOrder, failed, ref, pendingBits, pendingByte); break;
    }
  }
  // A null row is the closing call. MH has none because each of its rows is already complete in
  // the stream.
  switch (M) {
    case Mode::MH: break;
    case Mode::G3_1D:
      VXCCITTEncodeG3_1D(nullptr, 0, &s, true, FillOrder, failed, pendingBits, pendingByte);
      break;
    case Mode::G3_2D:
      VXCCITTEncodeG3_2D(nullptr, Im.Width, &s, FillOrder, failed, ref, pendingBits, pendingByte);
      // Without this write the end of the closing EOL would be missing from the stream. G4 needs
      // no such step, as its closing call pads and writes the last byte itself.
      if (pendingBits > 0) s.Write(&pendingByte, 1);
      break;
    case Mode::G4: VXCCITTEncodeG4(nullptr, Im.Width, &s, FillOrder, failed, ref, pendingBits, pendingByte); break;
  }
  EXPECT_FALSE(failed);
  EXPECT_FALSE(ref) << "the closing call frees the reference row";
  return contentOf(s);
}

// Decodes Height rows and turns them into the encoders' polarity.
Image decodeCcitt(const Bytes& Data, Mode M, int32_t FillOrder, int32_t Width, int32_t Height) {
  Image out = blankImage(Width, Height);
  const int32_t len = static_cast<int32_t>(Data.size());
  // The decoders use 1 for white, the opposite of Image. The reference starts at 0xFF because the
  // first row is coded against an imaginary white row.
  Bytes row(rowBytes(Width)), refRow(rowBytes(Width), 0xFF);
  int32_t pos = 0;
  for (int32_t y = 0; y < Height; ++y) {
    switch (M) {
      case Mode::MH: {
        // The MH decoder returns the bytes it used, while the other decoders return a bit
        // position. Clamping to len keeps the remaining length from going negative if an earlier
        // row ran past the data.
        const int32_t offset = std::min(pos, len);
        pos = offset + VXCCITTDecodeMHRow(row.data(), Data.data() + offset, len - offset, FillOrder, Width);
        break;
      }
      case Mode::G3_1D: pos = VXCCITTDecodeRow1D(row.data(), Data.data(), len, FillOrder, pos, Width); break;
      case Mode::G3_2D:
      case Mode::G4:
        pos = VXCCITTDecode2D(row.data(), Data.data(), len, M == Mode::G3_2D, FillOrder, pos, refRow.data(), Width);
        // The two-dimensional decoder must leave each finished row in the reference buffer, since
        // the next call decodes against it.
        EXPECT_EQ(0, std::memcmp(row.data(), refRow.data(), row.size()));
        break;
    }
    // Inverts pixel by pixel instead of byte by byte, so the pad bits of the result stay 0
    // whatever the decoder put in its own.
    for (int32_t x = 0; x < Width; ++x)
      if (!VXGetBit(row.data(), x)) out.set(x, y);
  }
  return out;
}

::testing::AssertionResult sameBilevel(const Image& A, const Image& B) {
  // Compares only pixels within the width, so differing pad bits do not matter, and reports the
  // first pixel that differs in row order.
  if (A.Width != B.Width || A.Height != B.Height) return ::testing::AssertionFailure() << "sizes differ";
  for (int32_t y = 0; y < A.Height; ++y)
    for (int32_t x = 0; x < A.Width; ++x)
      if (A.black(x, y) != B.black(x, y))
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------- tables

TEST(CcittTables, KnownCodeWords) {
  struct Case {
    int32_t Colour;
    int32_t Entry;
    const char* Bits;
  };
  // Entries 0 to 63 are the terminating codes for runs of that length. Make-up codes follow in
  // steps of 64: entry 64 is a run of 64 and entry 90 is 64 * (90 - 63) = 1728. Entry 104 is the
  // EOL.
  const Case cases[] = {
      {0, 0, "00110101"},        {0, 8, "10011"},        {0, 63, "00110100"},        {0, 64, "11011"},
      {0, 90, "010011011"},      {1, 0, "0000110111"},   {1, 2, "11"},               {1, 63, "000001100111"},
      {1, 64, "0000001111"},     {1, 90, "0000001100101"}, {0, 91, "00000001000"},   {1, 103, "000000011111"},
      {0, 104, "000000000001"},  {1, 105, "000000001"},  {0, 127, "00000000000000000000000000000001"},
  };
  for (const Case& c : cases) {
    const CCITTRunCode& code = ccitt::runCode(c.Colour, c.Entry);
    std::string s;
    // Codes are stored right-aligned, so the first bit sent is bit Len - 1. Leading zeros are part
    // of the code and would be lost if the value were printed as a number.
    for (int32_t b = code.Len - 1; b >= 0; --b) s += ((code.Code >> b) & 1) ? '1' : '0';
    EXPECT_EQ(c.Bits, s) << "colour " << c.Colour << " entry " << c.Entry;
  }
  EXPECT_EQ(2560, ccitt::runCode(0, ccitt::kMakeUpLast).Value);
  EXPECT_EQ(1728, ccitt::runCode(1, 90).Value);
}

TEST(CcittTables, EachColourIsPrefixFreeAndModesToo) {
  // Takes pairs of length and right-aligned code. A code that begins another would make the
  // decoder stop too early or have to guess.
  auto prefixFree = [](const std::vector<std::pair<int32_t, uint32_t>>& Codes) {
    for (size_t i = 0; i < Codes.size(); ++i)
      for (size_t j = 0; j < Codes.size(); ++j) {
        // A longer code cannot begin a shorter one. Equal lengths are still compared, so two
        // identical codes are reported as well.
        if (i == j || Codes[i].first > Codes[j].first) continue;
        // The shift drops the extra low bits of the longer code: 11011 shifted by 3 is 11, so 11
        // would be its prefix.
        if ((Codes[j].second >> (Codes[j].first - Codes[i].first)) == Codes[i].second)
          return ::testing::AssertionFailure() << "code " << i << " is a prefix of code " << j;
      }
    return ::testing::AssertionSuccess();
  };
  // The colours are checked apart because the decoder knows which colour comes next. Across
  // colours prefixes do occur: black 2 is 11, which begins white 64, 11011.
  for (int32_t colour = 0; colour < 2; ++colour) {
    std::vector<std::pair<int32_t, uint32_t>> codes;
    for (int32_t e = 0; e < ccitt::kRunEntries; ++e)
      codes.emplace_back(ccitt::runCode(colour, e).Len, ccitt::runCode(colour, e).Code);
    EXPECT_TRUE(prefixFree(codes)) << "colour " << colour;
  }
  std::vector<std::pair<int32_t, uint32_t>> modes;
  for (int32_t m = 1; m < ccitt::kModeCount; ++m) modes.emplace_back(ccitt::modeLen(m), ccitt::modeCode(m));
  EXPECT_TRUE(prefixFree(modes));
}

TEST(CcittTables, EveryRunUpTo6000EncodesAndDecodesBack) {
  // The buffer is reused without clearing, so old bits remain behind the new codes. That works
  // only because the writer stores 0 bits as well as 1 bits and the loop below stops at the
  // terminating code.
  Bytes buf(64, 0);
  for (int32_t colour = 0; colour < 2; ++colour)
    for (int32_t run = 0; run <= 6000; ++run) {
      int32_t end = 0;
      VXCCITTWriteRun(buf.data(), end, run, 1, colour == 0);
      int32_t pos = 0, total = 0;
      // A run is any number of make-up codes followed by exactly one terminating code. Run 64 is
      // thus make-up 64 plus terminating 0, and run 6000 is 2560 + 2560 + 832 + 48.
      for (;;) {
        const int32_t e = VXCCITTDecodeRunCode(buf.data(), static_cast<int32_t>(buf.size()), pos, 1, colour);
        // An EOL or a later entry here means that the written bits were not read back as a run;
        // stopping avoids adding up values that are not run lengths.
        ASSERT_LT(e, ccitt::kEolEntry) << "run " << run;
        const CCITTRunCode& c = ccitt::runCode(colour, e);
        pos += c.Len;
        total += c.Value;
        if (e < ccitt::kMakeUpFirst) break;
      }
      ASSERT_EQ(run, total) << "colour " << colour;
      // The sum alone could be right while code lengths disagree, so the read position must also
      // meet the position where the writer stopped.
      ASSERT_EQ(end, pos) << "run " << run;
    }
}

// ---------------------------------------------------------------- bit writing

TEST(CcittWriteBits, MatchesTheBitwiseReferenceInBothFillOrders) {
  std::mt19937 rng(7);
  for (int32_t trial = 0; trial < 300; ++trial) {
    // Both buffers start with the same random bytes, so the comparison also covers the bits around
    // the written field, and 0 bits that must overwrite old 1 bits.
    Bytes fast(8), slow(8);
    for (size_t i = 0; i < fast.size(); ++i) fast[i] = slow[i] = static_cast<uint8_t>(rng());
    const int32_t start = static_cast<int32_t>(rng() % 40);
    // The largest start, 39, plus the largest length, 16, ends at bit 55, inside the 64 bits of
    // the buffer.
    const int32_t n = 1 + static_cast<int32_t>(rng() % 16);
    const uint16_t code = static_cast<uint16_t>(rng());
    const int32_t fillOrder = 1 + static_cast<int32_t>(trial & 1);
    int32_t pos = start;
    VXCCITTWriteBits(fast.data(), pos, n, fillOrder, code);
    EXPECT_EQ(start + n, pos);
    for (int32_t i = 0; i < n; ++i) {
      // Only the low n bits of code count, first bit highest. The bits above them are random, so a
      // writer that lets them through is caught.
      const bool bit = (code >> (n - 1 - i)) & 1;
      const int32_t p = start + i;
      if (fillOrder == 2) {
        const uint8_t mask = static_cast<uint8_t>(1u << (p % 8));
        slow[p / 8] = bit ? static_cast<uint8_t>(slow[p / 8] | mask) : static_cast<uint8_t>(slow[p / 8] & ~mask);
      } else {
        const uint8_t source = 0x80;  // bit 0 set, bit 1 clear
        VXCopyBitsBitwise(slow.data(), &source, p, bit ? 0 : 1, 1);
      }
    }
    ASSERT_EQ(slow, fast) << "trial " << trial;
  }
}

TEST(CcittWriteBits, RowCodersKeepTheBitsAroundThem) {
  const Image im = noiseImage(45, 1, 3, 50);
  for (int32_t fillOrder : {1, 2}) {
    // The pattern 0xA5 has set and clear bits on both sides of the row, and starting at bit 5
    // makes the first code share a byte with bits that must survive.
    Bytes a(128, 0xA5), b(128, 0xA5);
    int32_t posA = 5, posB = 5;
    VXCCITTEncodeRow1D(im.row(0), im.Width, a.data(), true, fillOrder, posA);
    // The same codes bit by bit, through the run writer.
    VXCCITTWriteBits(b.data(), posB, 12, fillOrder, 1);
    int32_t x = 0;
    // Every row starts with a white run. If the first pixel is black, the loop finds e equal to x
    // and writes a white run of 0.
    bool white = true;
    // Ends as soon as the width is reached, so no empty run of the other colour follows the last
    // one.
    while (x < im.Width) {
      int32_t e = x;
      while (e < im.Width && im.black(e, 0) != white) ++e;
      VXCCITTWriteRun(b.data(), posB, e - x, fillOrder, white);
      x = e;
      white = !white;
    }
    EXPECT_EQ(posB, posA);
    EXPECT_EQ(b, a) << "fill order " << fillOrder;
  }
}

// ---------------------------------------------------------------- encoder edge cases

TEST(CcittEncoder, OneDimensionalCodes) {
  struct Case {
    const char* Name;
    int32_t Width;
    std::vector<int32_t> BlackPixels;
    const char* Bits;
  };
  // In the second case white 0 is 00110101, black 1 is 010 and white 7 is 1111: 15 bits, so 2
  // bytes. The third splits 3000 into 2560 + 384 + 56, 28 bits in 4 bytes.
  const Case cases[] = {
      {"eight white pixels: no black run of 0 after them", 8, {}, "10011"},
      {"a black first pixel: white run 0 first", 8, {0}, "00110101" "010" "1111"},
      {"3000 white: make-up 2560, make-up 384, terminating 56", 3000, {}, "000000011111" "00110111" "01011001"},
  };
  for (const Case& c : cases) {
    Image im = blankImage(c.Width, 1);
    for (int32_t x : c.BlackPixels) im.set(x, 0);
    TMemoryStream s;
    bool failed = false;
    VXCCITTEncodeMHRow(im.row(0), c.Width, &s, 1, failed);
    const std::string expected = c.Bits;
    const Bytes out = contentOf(s);
    EXPECT_EQ(expected, bitString(out, static_cast<int32_t>(expected.size()))) << c.Name;
    EXPECT_EQ((expected.size() + 7) / 8, out.size()) << c.Name << ": padded to the byte, nothing more";
  }
}

TEST(CcittEncoder, G4OfAWhitePageIsOneV0ARowThenEofb) {
  const Bytes out = encodeCcitt(blankImage(1728, 5), Mode::G4, 1);
  // Five rows of one bit each and two 12-bit EOLs make 29 bits. A white row under a white
  // reference needs only V0, as both reach the right edge together.
  EXPECT_EQ("11111" "000000000001" "000000000001", bitString(out, 29));
  EXPECT_EQ(4u, out.size());  // 29 bits padded with 0 bits to 32
  EXPECT_EQ("000", bitString(out, 32).substr(29));
}

TEST(CcittEncoder, G3TwoDimensionalTagsAndTheClosingEolLeftPending) {
  // Three rows are too few for any shape, so the page is two white rows and one black row.
  const Image im = textImage(30, 3, 1);
  TMemoryStream s;
  bool failed = false;
  int32_t pendingBits = 0;
  uint8_t pendingByte = 0;
  CCITTRow ref;
  std::vector<int64_t> rowStartBits;
  for (int32_t y = 0; y < im.Height; ++y) {
    // Whole bytes in the stream plus the pending bits give the absolute bit position of the next
    // row. It has to be taken before the call, which changes both.
    rowStartBits.push_back(s.Size() * 8 + pendingBits);
    VXCCITTEncodeG3_2D(im.row(y), im.Width, &s, 1, failed, ref, pendingBits, pendingByte);
    ASSERT_TRUE(ref);
  }
  const int64_t closeStart = s.Size() * 8 + pendingBits;
  VXCCITTEncodeG3_2D(nullptr, im.Width, &s, 1, failed, ref, pendingBits, pendingByte);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(failed);
  // The closing EOL ends off a byte boundary here: its last bits are only in
  // the pending byte, and a caller that drops them truncates the data.
  ASSERT_GT(pendingBits, 0);
  // The closing EOL is 12 bits, without the tag bit that follows the EOL of a row.
  EXPECT_EQ(closeStart + 12, s.Size() * 8 + pendingBits);
  // In fill order 1 the pending bits fill the byte from the top: with 3 pending, the mask 0xFF >>
  // 3 = 0x1F covers the unused ones.
  EXPECT_EQ(0, pendingByte & (0xFF >> pendingBits)) << "unused bits are 0";
  s.Write(&pendingByte, 1);
  const Bytes out = contentOf(s);
  const std::string all = bitString(out, static_cast<int32_t>(out.size() * 8));
  // Tag 1 marks a one-dimensional row and tag 0 a two-dimensional one. The first row has no row
  // above it to refer to, so it has to be one-dimensional.
  for (size_t y = 0; y < rowStartBits.size(); ++y)
    EXPECT_EQ(std::string("000000000001") + (y == 0 ? "1" : "0"), all.substr(rowStartBits[y], 13)) << "row " << y;
  EXPECT_EQ("000000000001", all.substr(closeStart, 12));
  EXPECT_TRUE(sameBilevel(im, decodeCcitt(out, Mode::G3_2D, 1, im.Width, im.Height)));
}

TEST(CcittEncoder, FillOrder2PutsTheFirstBitInTheLeastSignificant) {
  Image im = blankImage(8, 1);  // white run 8: 10011
  TMemoryStream s;
  bool failed = false;
  VXCCITTEncodeMHRow(im.row(0), 8, &s, 2, failed);
  const Bytes out = contentOf(s);
  ASSERT_EQ(1u, out.size());
  // The code 10011 sets bits 0, 3 and 4 when it is placed from the low end: 1 + 8 + 16 = 25.
  EXPECT_EQ(0b00011001, out[0]);
}

TEST(CcittEncoder, ShortStreamSetsFailedWithoutRaising) {
  // Half-black noise gives each row enough codes to fill whole bytes and so to attempt a write. A
  // white G4 row would be a single bit that only waits in the pending byte, and no failure would
  // show.
  const Image im = noiseImage(61, 4, 2, 50);
  for (Mode m : {Mode::MH, Mode::G3_1D, Mode::G3_2D, Mode::G4}) {
    ShortStream s(0);
    bool failed = false;
    int32_t pendingBits = 0;
    uint8_t pendingByte = 0;
    CCITTRow ref;
    for (int32_t y = 0; y < im.Height; ++y) {
      switch (m) {
        case Mode::MH: VXCCITTEncodeMHRow(im.row(y), im.Width, &s, 1, failed); break;
        case Mode::G3_1D:
          VXCCITTEncodeG3_1D(im.row(y), im.Width, &s, true, 1, failed, pendingBits, pendingByte);
          break;
        case Mode::G3_2D:
          VXCCITTEncodeG3_2D(im.row(y), im.Width, &s, 1, failed, ref, pendingBits, pendingByte);
          break;
        case Mode::G4: VXCCITTEncodeG4(im.row(y), im.Width, &s, 1, failed, ref, pendingBits, pendingByte); break;
      }
      EXPECT_TRUE(failed) << "row " << y;
      // Clearing the flag makes each row prove that it reports its own short write, not one left
      // over from the row before.
      failed = false;  // a later short write sets it again
    }
    EXPECT_EQ(0, s.Size());
  }
}

// ---------------------------------------------------------------- round trips

TEST(CcittRoundTrip, EveryModeAndFillOrder) {
  // The widths cover rows with pad bits (61, 77, 130), an exact multiple of 8 (64), a single
  // pixel, and 6000, where runs may exceed the longest make-up code.
  const Image images[] = {textImage(61, 23, 11), noiseImage(77, 9, 5, 50), noiseImage(130, 6, 6, 8),
                          longRunImage(6000, 5, 9), blankImage(1, 3), textImage(64, 12, 4)};
  for (const Image& im : images)
    for (Mode m : {Mode::MH, Mode::G3_1D, Mode::G3_2D, Mode::G4})
      for (int32_t fillOrder : {1, 2}) {
        const Bytes data = encodeCcitt(im, m, fillOrder);
        EXPECT_TRUE(sameBilevel(im, decodeCcitt(data, m, fillOrder, im.Width, im.Height)))
            << "width " << im.Width << " mode " << static_cast<int>(m) << " fill order " << fillOrder;
      }
}

// The two-dimensional coders look only at the pixels within the width, and
// two sequences coded in turn on one thread code as each does alone.
TEST(CcittEncoder, TwoDimensionalCodingIgnoresPadBitsAndOtherSequences) {
  // The widths lie on both sides of 8-byte boundaries, where a coder that scans whole words is
  // easiest to get wrong; 1 and 7 fit within one byte.
  for (const int32_t width : {1, 7, 63, 64, 65, 130, 1000}) {
    SCOPED_TRACE(width);
    const Image a = noiseImage(width, 7, 21, 30);
    const Image b = textImage(width, 12, 5);
    // The copy differs from a only in pad bits, which are set to black. At width 7 the mask 0xFF
    // >> 7 sets just the lowest bit.
    Image padded = a;
    if (width % 8 != 0)
      for (int32_t y = 0; y < a.Height; ++y)
        padded.row(y)[rowBytes(width) - 1] |= static_cast<uint8_t>(0xFFu >> (width % 8));
    for (Mode m : {Mode::G3_2D, Mode::G4}) {
      EXPECT_EQ(encodeCcitt(padded, m, 1), encodeCcitt(a, m, 1));

      TMemoryStream sa, sb;
      bool failed = false;
      int32_t bitsA = 0, bitsB = 0;
      uint8_t byteA = 0, byteB = 0;
      // Each sequence owns its stream, reference row and pending byte. Coding the rows in turn
      // would reveal a coder that keeps row data anywhere else between calls.
      CCITTRow refA, refB;
      auto code = [&](const uint8_t* row, TMemoryStream& s, CCITTRow& ref, int32_t& bits, uint8_t& byte) {
        if (m == Mode::G4)
          VXCCITTEncodeG4(row, width, &s, 1, failed, ref, bits, byte);
        else
          VXCCITTEncodeG3_2D(row, width, &s, 1, failed, ref, bits, byte);
      };
      // The pages have 7 and 12 rows, so the second goes on after the last row of the first, which
      // is still open until the closing calls.
      for (int32_t y = 0; y < std::max(a.Height, b.Height); ++y) {
        if (y < a.Height) code(a.row(y), sa, refA, bitsA, byteA);
        if (y < b.Height) code(b.row(y), sb, refB, bitsB, byteB);
      }
      code(nullptr, sa, refA, bitsA, byteA);
      code(nullptr, sb, refB, bitsB, byteB);
      auto bytesOf = [](TMemoryStream& s, int32_t bits, uint8_t byte) {
        Bytes out = contentOf(s);
        // Adds the pending byte just as encodeCcitt writes it for G3_2D, so the bytes of both ways
        // are comparable. After a G4 close there is nothing to add.
        if (bits > 0) out.push_back(byte);
        return out;
      };
      EXPECT_FALSE(failed);
      EXPECT_EQ(bytesOf(sa, bitsA, byteA), encodeCcitt(a, m, 1));
      EXPECT_EQ(bytesOf(sb, bitsB, byteB), encodeCcitt(b, m, 1));
    }
  }
}

// ---------------------------------------------------------------- decoder edge cases

TEST(CcittDecoder, OneDimensionalEdgeCases) {
  struct Case {
    const char* Name;
    int32_t Width;
    std::string Bits;
    std::string Row;  // expected pixels, 'W' or 'B'
  };
  const std::string eol = "000000000001";
  // The codes used here are white 2 = 0111, white 3 = 1000, black 3 = 10, black 2 = 11 and black 5
  // = 0011. In the third case black 5 starts at pixel 2 of 6, so only 4 of its pixels fit.
  const Case cases[] = {
      {"an EOL in front of the row is skipped", 8, eol + "0111" "10", "WWBBBWWW"},
      {"a second EOL ends the row, the colour carried on", 10, eol + "1000" + eol, "WWWBBBBBBB"},
      {"a black run past the width is clipped", 6, "0111" "0011", "WWBBBB"},
      {"an ignored 9-bit code", 4, "000000001" "0111" "11", "WWBB"},
      {"data ending before a black run makes it black to the end", 9, "1000", "WWWBBBBBB"},
      {"data ending in a white run leaves the row white", 9, "0111" "10", "WWBBBWWWW"},
  };
  for (const Case& c : cases) {
    const Bytes data = packBits(c.Bits);
    // A zeroed row is black to the decoder, so each W in the result must have been written by the
    // call.
    Bytes row(rowBytes(c.Width));
    VXCCITTDecodeRow1D(row.data(), data.data(), static_cast<int32_t>(data.size()), 1, 0, c.Width);
    std::string got;
    for (int32_t x = 0; x < c.Width; ++x) got += VXGetBit(row.data(), x) ? 'W' : 'B';
    EXPECT_EQ(c.Row, got) << c.Name;
  }
  // 1728 white as make-up 1728 plus terminating 0.
  const Bytes data = packBits("010011011" "00110101");
  Bytes row(216, 0);
  // 9 bits of make-up and 8 of terminating code make 17. The row is full after the make-up code,
  // yet the terminating 0 must still be consumed, or the next row would start with it.
  EXPECT_EQ(17, VXCCITTDecodeRow1D(row.data(), data.data(), 3, 1, 0, 1728));
  EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](uint8_t b) { return b == 0xFF; }));
}

TEST(CcittDecoder, TerminatingCodeAfterRowEndIsNotSwallowed) {
  // A row of width 4 ended early by an EOL, then a row without one: the
  // EOL ends the first row and the second row's codes stay with it.
  const Bytes data = packBits("000000000001" "0111" "000000000001" "1000" "010");
  Bytes row(1);
  int32_t pos = VXCCITTDecodeRow1D(row.data(), data.data(), static_cast<int32_t>(data.size()), 1, 0, 4);
  // 12 bits of EOL, 4 of white 2 and 12 of the second EOL make 28, so the next row starts exactly
  // at its own 1000.
  EXPECT_EQ(28, pos);
  EXPECT_EQ(0xC0, row[0] & 0xF0);  // 2 white, then black carried to the end
  pos = VXCCITTDecodeRow1D(row.data(), data.data(), static_cast<int32_t>(data.size()), 1, pos, 4);
  EXPECT_EQ(0xE0, row[0] & 0xF0);  // 3 white, 1 black
  // White 3 takes 4 bits and black 1 takes 3: 28 + 7 = 35.
  EXPECT_EQ(35, pos);
}

TEST(CcittDecoder, TwoDimensionalEdgeCases) {
  // G4 of a white page: V0 per row; the reference stays white.
  {
    const Bytes data = packBits("111");
    Bytes row(3), ref(3, 0xFF);
    int32_t pos = 0;
    // Each row uses one bit, so position and reference must be carried from call to call; the
    // three V0 codes share a single byte.
    for (int32_t y = 0; y < 3; ++y) pos = VXCCITTDecode2D(row.data(), data.data(), 1, false, 1, pos, ref.data(), 20);
    EXPECT_EQ(3, pos);
    EXPECT_EQ(Bytes(3, 0xFF), ref);
  }
  // Group 3: EOL with tag 1 switches the row to one-dimensional coding.
  {
    const Bytes data = packBits("000000000001" "1" "0111" "11");  // white 2, black 2
    Bytes row(1), ref(1, 0xFF);
    const int32_t pos = VXCCITTDecode2D(row.data(), data.data(), 3, true, 1, 0, ref.data(), 4);
    // 12 bits of EOL, the tag, 4 bits for white 2 and 2 bits for black 2 make 19.
    EXPECT_EQ(19, pos);
    EXPECT_EQ(0xC0, row[0] & 0xF0);
    // The reference must also be updated after a one-dimensional row, because the row below may be
    // coded against it.
    EXPECT_EQ(row, ref);
  }
  // Uncompressed mode: 001 gives white, white, black; 000001 five whites;
  // the exit 000000001 and tag 1 two whites and a black run next.
  {
    // The first ten bits switch to uncompressed mode. The pixels then add up to 3 + 5 + 2 = 10,
    // the point where normal coding resumes.
    const std::string bits = std::string("0000001111") + "001" + "000001" + "000000001" + "1" +
                             "011" /* VR1 */ + "1" /* V0 */;
    const Bytes data = packBits(bits);
    Bytes row(2), ref(2, 0xFF);
    VXCCITTDecode2D(row.data(), data.data(), static_cast<int32_t>(data.size()), false, 1, 0, ref.data(), 16);
    std::string got;
    for (int32_t x = 0; x < 16; ++x) got += VXGetBit(row.data(), x) ? 'W' : 'B';
    // Pixels 0-9 from uncompressed mode, then black from 10 to the end (a1 =
    // b1 + 1 beyond the all-white reference clips at the width).
    EXPECT_EQ("WWBWWWWWWWBBBBBB", got);
  }
  // A changing element at pixel 0 of the reference row counts for the first
  // vertical code: a row black from pixel 0 under one black from pixel 0.
  {
    Image im = blankImage(12, 2);
    for (int32_t x = 0; x < 5; ++x) im.set(x, 0);
    // The black run ends at 6 under one that ends at 5, one pixel to the right, which is what VR1
    // codes. Its start at 0 matches the row above and gives the V0 before it.
    for (int32_t x = 0; x < 6; ++x) im.set(x, 1);
    const Bytes data = encodeCcitt(im, Mode::G4, 1);
    // Row 1: horizontal (white 0, black 5), V0; row 2: V0, VR1, V0.
    EXPECT_EQ("001" "00110101" "0011" "1" "1" "011" "1", bitString(data, 21));
    EXPECT_TRUE(sameBilevel(im, decodeCcitt(data, Mode::G4, 1, 12, 2)));
  }
}

// A rejected call returns the position it was given, or 0 bytes used for the MH decoder, and must
// leave both buffers alone.
TEST(CcittDecoder, BadArgumentsAreNoOps) {
  Bytes row(4, 0x5A), ref(4, 0x5A);
  const Bytes data = packBits("10011");
  EXPECT_EQ(3, VXCCITTDecodeRow1D(row.data(), data.data(), -1, 1, 3, 8));
  EXPECT_EQ(3, VXCCITTDecodeRow1D(row.data(), data.data(), 1, 1, 3, -8));
  EXPECT_EQ(3, VXCCITTDecodeRow1D(nullptr, data.data(), 1, 1, 3, 8));
  EXPECT_EQ(3, VXCCITTDecodeRow1D(row.data(), nullptr, 1, 1, 3, 8));
  // This width would overflow 32 bits when rounded up to bytes, so it has to be refused before any
  // row size is computed from it.
  EXPECT_EQ(0, VXCCITTDecodeMHRow(row.data(), data.data(), 1, 1, INT32_MAX));
  EXPECT_EQ(5, VXCCITTDecode2D(row.data(), data.data(), 1, false, 1, 5, nullptr, 8));
  EXPECT_EQ(-2, VXCCITTDecode2D(row.data(), data.data(), 1, false, 1, -2, ref.data(), 8));
  EXPECT_EQ(Bytes(4, 0x5A), row);
  EXPECT_EQ(Bytes(4, 0x5A), ref);
}

TEST(CcittDecoder, HostileDataStaysInBoundsAndEnds) {
  std::mt19937 rng(99);
  for (int32_t trial = 0; trial < 200; ++trial) {
    Bytes data(1 + rng() % 200);
    // Roughly a quarter of the bytes are forced to zero, which makes the long zero runs of EOLs
    // and of the longest codes far more likely than plain random data would.
    for (auto& b : data) b = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : rng());
    const int32_t width = 1 + static_cast<int32_t>(rng() % 300);
    const int32_t fillOrder = 1 + static_cast<int32_t>(rng() % 2);
    // Exact-size buffers, so that ASan sees any write past them.
    auto row = std::make_unique<uint8_t[]>(rowBytes(width));
    auto ref = std::make_unique<uint8_t[]>(rowBytes(width));
    // The reference is reset once per trial, not per kind, so the G4 pass starts from whatever row
    // the Group 3 pass left there.
    std::memset(ref.get(), 0xFF, rowBytes(width));
    const int32_t len = static_cast<int32_t>(data.size());
    const int64_t bits = int64_t{len} * 8;
    for (int32_t kind = 0; kind < 3; ++kind) {
      int32_t pos = 0;
      // The data has at most 200 * 8 = 1600 bits, so even one bit per row finishes before 2000
      // rows. Reaching the cap means that rows no longer advance.
      for (int32_t y = 0; y < 2000 && pos < bits; ++y) {
        const int32_t next =
            kind == 0 ? VXCCITTDecodeRow1D(row.get(), data.data(), len, fillOrder, pos, width)
                      : VXCCITTDecode2D(row.get(), data.data(), len, kind == 1, fillOrder, pos, ref.get(), width);
        // A decoder may step a little beyond the data when its last code is cut off; 64 bits is
        // the allowance.
        ASSERT_LE(next, bits + 64);
        pos = next;
      }
      EXPECT_GE(pos, bits - 64) << "rows stop advancing";
    }
  }
}

// ---------------------------------------------------------------- cross-checks with libtiff

// A little-endian TIFF of one strip of fax data, WhiteIsZero.
Bytes faxTiff(int32_t Width, int32_t Height, int32_t Compression, int32_t T4Options, int32_t FillOrder,
              const Bytes& Data) {
  struct Tag {
    uint16_t Id, Type;
    uint32_t Value;
  };
  // TIFF wants the tags in ascending order. Tag 273, the strip offset, holds 0 for now because it
  // depends on how many tags there are.
  std::vector<Tag> tags = {{256, 4, uint32_t(Width)},      {257, 4, uint32_t(Height)}, {258, 3, 1},
                           {259, 3, uint32_t(Compression)}, {262, 3, 0},                {266, 3, uint32_t(FillOrder)},
                           {273, 4, 0},                     {277, 3, 1},                {278, 4, uint32_t(Height)},
                           {279, 4, uint32_t(Data.size())}};
  // Added last, 292 keeps the ascending order. It applies only to compression 3, where bit 0 of
  // the value selects two-dimensional coding.
  if (Compression == 3) tags.push_back({292, 4, uint32_t(T4Options)});
  // A 2-byte count, 12 bytes per tag and a 4-byte offset of the next directory, which stays 0 to
  // mark the last one. With 10 tags that is 126 bytes, and the data starts at 134.
  const size_t ifdSize = 2 + tags.size() * 12 + 4;
  const size_t dataAt = 8 + ifdSize;
  Bytes out(dataAt, 0);
  out[0] = out[1] = 'I';
  putLE16(out, 2, 42);
  putLE32(out, 4, 8);
  putLE16(out, 8, static_cast<uint16_t>(tags.size()));
  for (size_t i = 0; i < tags.size(); ++i) {
    const size_t at = 10 + i * 12;
    putLE16(out, at, tags[i].Id);
    putLE16(out, at + 2, tags[i].Type);
    putLE32(out, at + 4, 1);
    const uint32_t v = tags[i].Id == 273 ? uint32_t(dataAt) : tags[i].Value;
    // A 16-bit value occupies the first two bytes of the 4-byte field, and the other two stay 0.
    if (tags[i].Type == 3) putLE16(out, at + 8, static_cast<uint16_t>(v));
    else putLE32(out, at + 8, v);
  }
  out.insert(out.end(), Data.begin(), Data.end());
  return out;
}

// What the tests read of a one-strip, one-bit little-endian TIFF.
struct StripTiff {
  // FillOrder starts at 1, the value TIFF defines for files that leave the tag out.
  int32_t Width = 0, Height = 0, Compression = 0, Photometric = 0, FillOrder = 1, T4Options = 0;
  Bytes Strip;
};

StripTiff readStripTiff(const Bytes& File) {
  StripTiff t;
  if (File.size() < 8 || File[0] != 'I') {
    ADD_FAILURE() << "not a little-endian TIFF";
    return t;
  }
  const uint32_t ifd = readLE32(File, 4);
  const uint32_t count = readLE16(File, ifd);
  uint32_t offset = 0, bytes = 0, strips = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = ifd + 2 + i * 12;
    const uint32_t id = readLE16(File, at), type = readLE16(File, at + 2), n = readLE32(File, at + 4);
    const uint32_t v = type == 3 ? readLE16(File, at + 8) : readLE32(File, at + 8);
    switch (id) {
      case 256: t.Width = int32_t(v); break;
      case 257: t.Height = int32_t(v); break;
      case 259: t.Compression = int32_t(v); break;
      case 262: t.Photometric = int32_t(v); break;
      case 266: t.FillOrder = int32_t(v); break;
      case 292: t.T4Options = int32_t(v); break;
      // The field holds the offset itself only when there is one strip; with more it would point
      // to a list of offsets. That is why the count is checked after the loop.
      case 273: offset = v; strips = n; break;
      case 279: bytes = v; break;
      default: break;
    }
  }
  EXPECT_EQ(1u, strips) << "one strip expected";
  // Widening before the addition keeps a large offset plus size from wrapping around in 32 bits
  // and passing the check.
  if (size_t(offset) + bytes <= File.size()) t.Strip.assign(File.begin() + offset, File.begin() + offset + bytes);
  else ADD_FAILURE() << "strip outside the file";
  return t;
}

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class CcittLibtiff : public CodecTest {};

TEST_F(CcittLibtiff, OurCodingDecodesInLibtiff) {
  const Image images[] = {textImage(61, 23, 21), noiseImage(203, 17, 3, 30), longRunImage(3100, 4, 5)};
  for (const Image& im : images)
    for (Mode m : {Mode::G3_2D, Mode::G4, Mode::G3_1D, Mode::MH})
      for (int32_t fillOrder : {1, 2}) {
        // In TIFF, compression 2 is byte-aligned rows without EOLs, 3 is Group 3 and 4 is Group 4,
        // so both G3 modes share 3 and differ in the T4 options.
        const int32_t compression = m == Mode::G4 ? 4 : m == Mode::MH ? 2 : 3;
        const std::string in = path("ours.tif"), out = path("plain.tif");
        writeFile(in, faxTiff(im.Width, im.Height, compression, m == Mode::G3_2D ? 1 : 0, fillOrder,
                              encodeCcitt(im, m, fillOrder)));
        std::string log;
        // Rows per strip equal to the height keeps the output in one strip, which readStripTiff
        // needs, and msb2lsb gives the bit order of Image.
        ASSERT_TRUE(runProgram({"tiffcp", "-c", "none", "-f", "msb2lsb", "-r", std::to_string(im.Height), in, out},
                               &log))
            << log;
        const StripTiff plain = readStripTiff(readFile(out));
        ASSERT_EQ(im.Width, plain.Width);
        // With photometric 0 a set bit is black, as in Image, so the strip can be taken over below
        // without inverting it.
        ASSERT_EQ(0, plain.Photometric);
        ASSERT_EQ(im.Bits.size(), plain.Strip.size());
        Image got = blankImage(im.Width, im.Height);
        got.Bits = plain.Strip;
        EXPECT_TRUE(sameBilevel(im, got)) << "width " << im.Width << " mode " << static_cast<int>(m) << " fill order "
                                        << fillOrder;
      }
}

TEST_F(CcittLibtiff, LibtiffCodingDecodesInOurs) {
  const Image images[] = {textImage(61, 23, 31), noiseImage(203, 17, 8, 20), longRunImage(3100, 4, 6)};
  struct Case {
    const char* Codec;
    Mode M;
  };
  // The fill variants insert zero bits so that each EOL ends on a byte boundary. The same decoders
  // must skip that padding, so they use the same modes.
  const Case cases[] = {{"g3", Mode::G3_1D}, {"g3:fill", Mode::G3_1D}, {"g3:2d", Mode::G3_2D},
                        {"g3:2d:fill", Mode::G3_2D}, {"g4", Mode::G4}};
  for (const Image& im : images) {
    // A PBM (1 black) turned into a plain one-bit TIFF by ImageMagick.
    Bytes pbm;
    // Binary PBM also packs rows to whole bytes, first pixel highest and 1 for black, so the image
    // bits follow the header unchanged.
    const std::string header = "P4\n" + std::to_string(im.Width) + " " + std::to_string(im.Height) + "\n";
    pbm.assign(header.begin(), header.end());
    pbm.insert(pbm.end(), im.Bits.begin(), im.Bits.end());
    writeFile(path("in.pbm"), pbm);
    ASSERT_TRUE(runImageMagick({path("in.pbm"), "-compress", "None", path("im.tif")}));
    for (const Case& c : cases)
      for (const char* order : {"msb2lsb", "lsb2msb"}) {
        std::string log;
        ASSERT_TRUE(runProgram({"tiffcp", "-c", c.Codec, "-f", order, "-r", std::to_string(im.Height),
                                path("im.tif"), path("fax.tif")},
                               &log))
            << log;
        const StripTiff fax = readStripTiff(readFile(path("fax.tif")));
        ASSERT_EQ(im.Width, fax.Width);
        ASSERT_EQ(c.M == Mode::G4 ? 4 : 3, fax.Compression);
        // Uses the fill order recorded in the file, since that describes the strip actually read.
        Image got = decodeCcitt(fax.Strip, c.M, fax.FillOrder, im.Width, im.Height);
        if (fax.Photometric == 1)  // black is 0: white fax runs are the black pixels
          for (int32_t y = 0; y < im.Height; ++y)
            for (int32_t x = 0; x < im.Width; ++x) VXSetBit(got.row(y), x, !got.black(x, y));
        EXPECT_TRUE(sameBilevel(im, got)) << c.Codec << " " << order << " width " << im.Width;
      }
  }
}

}  // namespace
}  // namespace varnexa::testing
