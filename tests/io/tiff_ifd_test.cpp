// TIFF directories: chain walking, typed reads in both byte orders, BigTIFF,
// hostile chains and counts, and the directory writer.

#include "io/tiff_ifd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "foundation/typed_lists.h"
#include "platform/rtl/streams.h"
#include "tests/support/bytes.h"

namespace varnexa {
namespace {

using testing::Bytes;

struct IfdEntry {
  uint16_t tag, type;
  uint32_t count;
  uint32_t value;  // value field as a number in the file's byte order
};

// Bytes of a classic TIFF built by hand: header, then at each given offset a
// directory with the entries and the given next link.
class TiffBuilder {
public:
  explicit TiffBuilder(bool LittleEndian, std::size_t Size = 8) : fLE(LittleEndian), fData(Size, 0) {
    fData[0] = fData[1] = LittleEndian ? 'I' : 'M';
    put(2, 42, 2);
  }
  void put(std::size_t Pos, uint64_t v, int n) {
    if (fData.size() < Pos + n) fData.resize(Pos + n, 0);
    for (int i = 0; i < n; ++i) fData[Pos + i] = static_cast<uint8_t>(v >> (8 * (fLE ? i : n - 1 - i)));
  }
  void dir(std::size_t Pos, const std::vector<IfdEntry>& Entries, uint32_t Next) {
    put(Pos, Entries.size(), 2);
    std::size_t p = Pos + 2;
    for (const auto& e : Entries) {
      put(p, e.tag, 2);
      put(p + 2, e.type, 2);
      put(p + 4, e.count, 4);
      put(p + 8, e.value, 4);
      p += 12;
    }
    put(p, Next, 4);
  }
  TMemoryStream& stream() {
    fStream.SetSize(0);
    fStream.SetPosition(0);
    fStream.Write(fData.data(), static_cast<int64_t>(fData.size()));
    return fStream;
  }

private:
  bool fLE;
  Bytes fData;
  TMemoryStream fStream;
};

TVXTIFFIFDReader readerOver(TStream& S, bool LittleEndian) {
  TVXTIFFIFDReader r;
  r.Stream = &S;
  r.LittleEndian = LittleEndian;
  return r;
}

TEST(TiffIfd, TypeSizesFollowTheFieldTable) {
  const uint32_t expected[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 1, 1, 8, 8, 8, 0};
  for (uint16_t t = 0; t < 20; ++t) EXPECT_EQ(VXTIFFTypeSize(t), expected[t]) << t;
  EXPECT_EQ(VXTIFFTypeSize(0xFFFF), 0u);
}

TEST(TiffIfd, ChainsCountAndLoopsEnd) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> dirs;  // (offset, next)
    bool firstEmpty;
    int32_t wantCount;
  };
  const Case cases[] = {
      {"three in a row", {{8, 40}, {40, 80}, {80, 0}}, false, 3},
      {"loop back to the first", {{8, 40}, {40, 8}}, false, 2},
      {"self loop", {{8, 8}}, false, 1},
      {"link into the header", {{8, 4}}, false, 1},
      {"link past the end", {{8, 100000}}, false, 1},
      {"empty first directory passed over", {{8, 40}, {40, 0}}, true, 1},
  };
  for (const auto& c : cases) {
    for (const bool le : {true, false}) {
      TiffBuilder b(le, 120);
      for (std::size_t i = 0; i < c.dirs.size(); ++i) {
        if (i == 0 && c.firstEmpty) {
          b.dir(c.dirs[i].first, {}, c.dirs[i].second);
        } else {
          b.dir(c.dirs[i].first, {{256, 3, 1, static_cast<uint32_t>(le ? 10 + i : (10 + i) << 16)}}, c.dirs[i].second);
        }
      }
      auto r = readerOver(b.stream(), le);
      int32_t count = -1;
      EXPECT_TRUE(r.ReadIFD(0, 8, count)) << c.name;
      EXPECT_EQ(count, c.wantCount) << c.name;
      EXPECT_EQ(r.ReadInteger(256, 0, -1), c.firstEmpty ? 11 : 10) << c.name;
      EXPECT_FALSE(r.ReadIFD(c.wantCount, 8, count)) << c.name;
      EXPECT_EQ(r.FindTAG(256), -1);
    }
  }
}

TEST(TiffIfd, InlineAndOutOfLineValuesInBothByteOrders) {
  for (const bool le : {true, false}) {
    TiffBuilder b(le, 200);
    // SHORT x2 inline: 0x0102, 0x0304 in file order.
    const uint32_t twoShorts = le ? (0x0102u | (0x0304u << 16)) : ((0x0102u << 16) | 0x0304u);
    b.dir(8,
          {{258, 3, 2, twoShorts},
           {273, 4, 3, 100},     // three LONGs at 100
           {282, 5, 1, 120},     // 1/0
           {283, 5, 1, 128},     // 7/2
           {305, 2, 6, 136},     // "abc\0\0\0"
           {40091, 1, 6, 144}},  // UTF-16 "Hi" + terminator
          0);
    b.put(100, 70000, 4);
    b.put(104, 2, 4);
    b.put(108, 0xFFFFFFFF, 4);
    b.put(120, 1, 4);
    b.put(124, 0, 4);
    b.put(128, 7, 4);
    b.put(132, 2, 4);
    for (int i = 0; i < 3; ++i) b.put(136 + i, "abc"[i], 1);
    const uint8_t hi[] = {'H', 0, 'i', 0, 0, 0};
    for (int i = 0; i < 6; ++i) b.put(144 + i, hi[i], 1);
    auto r = readerOver(b.stream(), le);
    int32_t count = 0;
    ASSERT_TRUE(r.ReadIFD(0, 8, count));
    const int32_t t = r.FindTAG(258);
    EXPECT_EQ(r.GetItem(t, 0), 258);
    EXPECT_EQ(r.GetItem(t, 1), 772);
    EXPECT_EQ(r.GetItem(t, 2), 0);
    EXPECT_EQ(r.ReadArrayIntegers(273), (std::vector<int64_t>{70000, 2, 0xFFFFFFFF}));
    EXPECT_DOUBLE_EQ(r.ReadRational(282, 0, -1), 1.0);
    EXPECT_DOUBLE_EQ(r.ReadRational(283, 0, -1), 3.5);
    EXPECT_EQ(r.ReadInteger(283, 0, -1), 3);
    EXPECT_EQ(r.ReadInteger(999, 0, -5), -5);
    EXPECT_TRUE(r.ReadArrayIntegers(999).empty());
    EXPECT_EQ(r.ReadString(305, true), "abc");
    EXPECT_EQ(r.ReadString(305, false), std::string("abc\0\0\0", 6));
    EXPECT_EQ(r.ReadWideString(40091), "Hi");
    EXPECT_EQ(r.GetDataLengthInBytes(r.FindTAG(273)), 12);
  }
}

TEST(TiffIfd, SignedRationalsAndSignedElements) {
  TiffBuilder b(true, 64);
  b.dir(8, {{37380, 10, 1, 40}, {1000, 8, 1, 0xFFFE}}, 0);
  b.put(40, static_cast<uint32_t>(-3), 4);
  b.put(44, 2, 4);
  auto r = readerOver(b.stream(), true);
  int32_t count = 0;
  ASSERT_TRUE(r.ReadIFD(0, 8, count));
  EXPECT_DOUBLE_EQ(r.ReadRational(37380, 0, 0), -1.5);
  EXPECT_DOUBLE_EQ(r.ReadURational(37380, 0, 0), 4294967293.0 / 2);
  EXPECT_EQ(r.ReadInteger(1000, 0, 0), 0xFFFE);
  EXPECT_EQ(r.ReadSignedInteger(1000, 0, 0), -2);
}

TEST(TiffIfd, HostileCountsReadAsEmpty) {
  TiffBuilder b(true, 64);
  // A string and an array claiming far more than the stream, a table of
  // 65535 entries further on.
  b.dir(8, {{305, 2, 0x7FFFFFFF, 20}, {273, 4, 0x40000000, 20}, {320, 3, 3, 0xFFFFFFF0}}, 40);
  b.put(40, 0xFFFF, 2);
  auto r = readerOver(b.stream(), true);
  int32_t count = 0;
  ASSERT_TRUE(r.ReadIFD(0, 8, count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(r.ReadString(305, false), "");
  EXPECT_TRUE(r.ReadArrayIntegers(273).empty());
  EXPECT_TRUE(r.ReadArrayIntegers(320).empty());
  int32_t size = -7;
  EXPECT_EQ(r.ReadRawData(305, size), nullptr);
  EXPECT_EQ(size, -7);
  EXPECT_EQ(r.GetItem(r.FindTAG(320), 2), 0);
  EXPECT_FALSE(r.ReadIFD(1, 8, count));
}

// A little-endian BigTIFF laid out by hand after Base bytes of something
// else: a 16-byte header whose first directory is at 16.
class BigTiffBuilder {
public:
  explicit BigTiffBuilder(std::size_t Base) : fBase(Base), fData(Base, 0xEE) {
    put(0, 'I' | ('I' << 8), 2);
    put(2, 43, 2);
    put(4, 8, 2);
    put(8, 16, 8);
  }
  // Pos counts from the header.
  void put(std::size_t Pos, uint64_t v, int n) {
    const std::size_t at = fBase + Pos;
    if (fData.size() < at + n) fData.resize(at + n, 0);
    for (int i = 0; i < n; ++i) fData[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  // A reader over the bytes so far, its base offset at the header.
  TVXTIFFIFDReader reader() {
    fStream.SetSize(0);
    fStream.SetPosition(0);
    fStream.Write(fData.data(), static_cast<int64_t>(fData.size()));
    TVXTIFFIFDReader r;
    r.Stream = &fStream;
    r.BigTIFF = true;
    r.InlineSize = 8;
    r.BaseOffset = static_cast<int64_t>(fBase);
    return r;
  }

private:
  std::size_t fBase;
  Bytes fData;
  TMemoryStream fStream;
};

TEST(TiffIfd, BigTIFFEntriesAndBaseOffset) {
  // 16-byte BigTIFF header after 5 bytes of something else.
  BigTiffBuilder b(5);
  b.put(16, 2, 8);  // two entries
  b.put(24, 256, 2);
  b.put(26, 16, 2);  // LONG8 inline
  b.put(28, 1, 8);
  b.put(36, 0x123456789ull, 8);
  b.put(44, 273, 2);
  b.put(46, 4, 2);  // 3 LONGs out of line
  b.put(48, 3, 8);
  b.put(56, 80, 8);
  b.put(64, 0, 8);
  b.put(80, 11, 4);
  b.put(84, 22, 4);
  b.put(88, 33, 4);
  TVXTIFFIFDReader r = b.reader();
  int32_t count = 0;
  ASSERT_TRUE(r.ReadIFD(0, 16, count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(r.ReadInteger(256, 0, 0), 0x123456789ll);
  EXPECT_EQ(r.ReadArrayIntegers(273), (std::vector<int64_t>{11, 22, 33}));
  TVXTIFFIFDReader copy;
  copy.Assign(r);
  EXPECT_EQ(copy.ReadInteger(256, 0, 0), 0x123456789ll);
  EXPECT_EQ(copy.BaseOffset, 5);
}

TEST(TiffIfd, BigTIFFOffsetsAndCountsAtTheLimitsReadAsEmpty) {
  // BigTIFF fields are 64 bits wide: offsets and counts near the top of the
  // range must neither wrap past the stream's checks nor turn negative.
  BigTiffBuilder b(5);
  b.put(16, 2, 8);
  b.put(24, 273, 2);  // 3 LONGs at an offset near the top of the range
  b.put(26, 4, 2);
  b.put(28, 3, 8);
  b.put(36, 0x7FFFFFFFFFFFFFF0ull, 8);
  b.put(44, 279, 2);  // a count past the signed range, its data in the stream
  b.put(46, 4, 2);
  b.put(48, 0x8000000000000001ull, 8);
  b.put(56, 80, 8);
  b.put(64, 0, 8);
  b.put(80, 11, 4);
  TVXTIFFIFDReader r = b.reader();
  int32_t count = 0;
  ASSERT_TRUE(r.ReadIFD(0, 16, count));
  const int32_t far = r.FindTAG(273), many = r.FindTAG(279);
  EXPECT_TRUE(r.ReadArrayIntegers(273).empty());
  EXPECT_EQ(r.GetItem(far, 0), 0);
  EXPECT_EQ(r.GetItem(far, 2), 0);
  EXPECT_EQ(r.GetDataNum(many), std::numeric_limits<int64_t>::max());
  EXPECT_TRUE(r.ReadArrayIntegers(279).empty());
  EXPECT_EQ(r.GetItem(many, 0), 11);  // the items that lie in the stream still read
  EXPECT_EQ(r.GetItem(many, 1000), 0);
  // A directory offset at the top of the range is no directory.
  EXPECT_FALSE(r.ReadIFD(0, std::numeric_limits<int64_t>::max(), count));
}

TEST(TiffIfd, WriterPlacesValuesAndSortsEntries) {
  TMemoryStream s;
  const uint8_t pad = 0;
  s.Write(&pad, 1);  // odd position: every block is aligned first
  TVXTIFFIFDWriter w;
  bool aborting = false;
  w.WriteString(&s, 306, "abcd", aborting);
  w.WriteString(&s, 256, "abcde", aborting);
  w.WriteMultiShort(&s, 271, {1, 2}, aborting);
  EXPECT_EQ(s.Size(), 8);  // pad + aligned "abcde\0"
  w.WriteMultiShort(&s, 258, {8, 8, 8}, aborting);
  EXPECT_EQ(s.Size(), 14);
  w.WriteString(&s, 1, "", aborting);
  w.WriteWideString(&s, 40091, "A", aborting);
  w.WriteSingleRational(&s, 282, 300.0, aborting, nullptr);
  ASSERT_EQ(w.Count(), 6);
  EXPECT_EQ(w.GetTag(0)->DataType, 2u);
  EXPECT_EQ(w.GetTag(0)->DataNum, 4u);
  EXPECT_EQ(w.GetTag(0)->DataPos, 0x64636261u);
  EXPECT_EQ(w.GetTag(1)->DataNum, 6u);
  EXPECT_EQ(w.GetTag(1)->DataPos, 2u);
  EXPECT_EQ(w.GetTag(2)->DataPos, 0x00020001u);
  EXPECT_EQ(w.GetTag(4)->DataType, 1u);
  EXPECT_EQ(w.GetTag(4)->DataNum, 4u);
  EXPECT_EQ(w.GetTag(4)->DataPos, uint32_t{'A'});
  EXPECT_FALSE(aborting);

  // The written directory reads back through the reader.
  const int64_t ifd = w.WriteDirectory(&s, 0, aborting);
  EXPECT_EQ(ifd % 2, 0);
  EXPECT_EQ(w.GetTag(0)->IdTag, 256);
  EXPECT_EQ(w.GetTag(5)->IdTag, 40091);
  auto r = readerOver(s, true);
  int32_t count = 0;
  ASSERT_TRUE(r.ReadIFD(0, ifd, count));
  EXPECT_EQ(r.ReadString(256, true), "abcde");
  EXPECT_EQ(r.ReadString(306, true), "abcd");
  EXPECT_EQ(r.ReadArrayIntegers(258), (std::vector<int64_t>{8, 8, 8}));
  EXPECT_DOUBLE_EQ(r.ReadURational(282, 0, 0), 300.0);
  EXPECT_EQ(r.ReadArrayIntegers(271), (std::vector<int64_t>{1, 2}));
}

TEST(TiffIfd, WriterFiltersByListAndReportsShortWrites) {
  TVXTIFFIFDWriter w;
  TVXIntegerList list;
  list.Add(33434);
  w.WriteSingleShort(37383, 5, &list);
  w.WriteSingleShort(33434, 5, &list);
  w.WriteSingleShort(1, 5, nullptr);
  EXPECT_EQ(w.Count(), 2);

  // A stream that takes nothing.
  class Full final : public TMemoryStream {
  public:
    int64_t Write(const void*, int64_t) override { return 0; }
  } full;
  bool aborting = false;
  w.WriteString(&full, 270, "long text", aborting);
  EXPECT_TRUE(aborting);
}

TEST(TiffIfd, TagNames) {
  EXPECT_STREQ(detail::tiffTagName(271), "Manufacturer");
  EXPECT_STREQ(detail::tiffTagName(34665), "Sub EXIF");
  EXPECT_STREQ(detail::tiffTagName(1), "Unknown");
}

TEST(TiffIfd, SwapRoutines) {
  EXPECT_EQ(VXSwapWord(uint16_t{0x1234}, true), 0x3412);
  EXPECT_EQ(VXSwapWord(uint16_t{0x1234}, false), 0x1234);
  EXPECT_EQ(VXSwapDWord(0x12345678u, true), 0x78563412u);
  EXPECT_EQ(VXSwapQWord(true, 0x0102030405060708ull), 0x0807060504030201ull);
  TMemoryStream s;
  const uint8_t b[] = {1, 2, 3, 4, 5, 6, 7, 8};
  s.Write(b, 8);
  s.SetPosition(0);
  EXPECT_EQ(VXReadWordSwap(&s, true), 0x0102);
  EXPECT_EQ(VXReadWordSwap(&s, false), 0x0403);
  bool failure = false;
  s.SetPosition(3);
  EXPECT_EQ(VXStreamAlignWord(&s, failure), 4);
  EXPECT_FALSE(failure);
}

}  // namespace
}  // namespace varnexa
