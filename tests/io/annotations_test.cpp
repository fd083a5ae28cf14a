/*
 * Checks two annotation containers by feeding them hand-built bytes and comparing what they write
 * back. The first holds a list of marks, each with a fixed attribute record and optional points,
 * text or image; the second holds one body of bytes and a flag that tells vector objects from
 * layers. Small builders compose the blocks, overloaded load and saved helpers pass them through a
 * container, and most comparisons are byte for byte. Truncated and damaged blocks go through the
 * same helpers, and a TIFF built in memory serves the test for a block inside a file. Savers
 * allocate the buffer they return, and the helpers free it.
 */
#include "io/annotations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/packed_dib.h"
#include "foundation/definitions.h"
#include "foundation/pixel_memory.h"
#include "foundation/vxsettings.h"
#include "joined_bytes.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/bytes.h"
#include "tests/support/files.h"
#include "tests/support/restorer.h"
#include "tests/support/streams.h"
#include "tests/support/tools.h"
#include "tests/support/truncation.h"

namespace varnexa {
namespace {

using testing::appendLE32;
using testing::Bytes;
using testing::bytesOf;
using testing::operator+;
using testing::readLE32;

// Each value takes four bytes, lowest first, and negatives go in as two's complement: -1 becomes
// four 0xFF bytes.
Bytes ints(std::initializer_list<int32_t> values) {
  Bytes b;
  for (int32_t v : values) appendLE32(b, static_cast<uint32_t>(v));
  return b;
}

// An annotation block written by hand, independent of the writer under test.
class BlockBuilder {
public:
  // Every block starts with these eight bytes, a zero and the flag. With flag 0, block() puts four
  // extra bytes after each data length.
  explicit BlockBuilder(uint32_t flag = 1) : fFlag(flag) {
    appendLE32(fBytes, 0);
    appendLE32(fBytes, flag);
  }
  // A 164-byte attribute record: every byte a pattern value, then the kind
  // and the font height at their offsets.
  static Bytes attributes(int32_t kind, int32_t fontHeight = -15) {
    Bytes a(164);
    // Seven is odd, so no two of the 164 pattern bytes are equal, and a field read from a wrong
    // offset shows a wrong value. The cast wraps: byte 37 is 262 - 256 = 6.
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 7 + 3);
    std::memcpy(a.data(), &kind, 4);
    std::memcpy(a.data() + 48, &fontHeight, 4);
    return a;
  }
  // Entry type 5, the length 164, then the record: 172 bytes in all. No filler follows this
  // length, whatever the flag.
  BlockBuilder& mark(const Bytes& attributes) {
    appendLE32(fBytes, 5);
    appendLE32(fBytes, 164);
    fBytes = fBytes + attributes;
    return *this;
  }
  // Writes the type, the size 12 of the name and length that follow, the name in eight zero-padded
  // bytes, the data length and the data. That is 20 bytes before the data with flag 1. A name
  // longer than eight bytes is cut.
  BlockBuilder& block(uint32_t type, const std::string& name, const Bytes& data) {
    appendLE32(fBytes, type);
    appendLE32(fBytes, 12);
    Bytes padded(8, 0);
    std::memcpy(padded.data(), name.data(), std::min<std::size_t>(name.size(), 8));
    fBytes = fBytes + padded;
    appendLE32(fBytes, static_cast<uint32_t>(data.size()));
    // The filler is not counted in the data length. A reader that failed to skip it would take it
    // for the first four data bytes, and everything after would be shifted.
    if (fFlag == 0) appendLE32(fBytes, 0xDEADBEEF);
    fBytes = fBytes + data;
    return *this;
  }
  // The closing zero counts as data, so the value "0" has length 2 and the whole entry takes 22
  // bytes.
  BlockBuilder& text(const std::string& name, const std::string& value, uint32_t type = 6) {
    return block(type, name, bytesOf(value) + Bytes{0});
  }
  // Entries of type 2 stand before the first mark, whereas trailer() writes the same two names
  // with type 6 after a mark. Each pair takes 44 bytes while the index has one digit.
  BlockBuilder& defaults() { return text("OiGroup", "0", 2).text("OiIndex", "1", 2); }
  BlockBuilder& trailer(int32_t index) { return text("OiGroup", "0").text("OiIndex", std::to_string(index)); }
  const Bytes& bytes() const { return fBytes; }

private:
  uint32_t fFlag;
  Bytes fBytes;
};

// The count stands twice, then come the X and Y pairs. Two points give 8 + 16 = 24 bytes, a figure
// the truncation test relies on.
Bytes pointsBlock(const std::vector<TPoint>& points) {
  Bytes b = ints({static_cast<int32_t>(points.size()), static_cast<int32_t>(points.size())});
  for (const TPoint& p : points) b = b + ints({p.X, p.Y});
  return b;
}

// The third integer is the creation scale that governs how the font height is read. The fourth is
// the text length without the closing zero, so "Hello" stores 5 but has six bytes after the
// header.
Bytes textBlock(const std::string& text, int32_t scale = 7500) {
  return ints({0, 1000, scale, static_cast<int32_t>(text.size())}) + bytesOf(text) + Bytes{0};
}

// The resolutions come from the global settings rather than constants, because the block is
// compared with what the writer produces on the machine running the test.
Bytes imageBlock() {
  const TVXVarnexaGlobalSettings* s = VXGetGlobalSettings();
  return ints({1, 1000, s->SystemDPIX, s->SystemDPIY, s->SystemDPIX, s->SystemDPIY, 0, 0}) + Bytes(24, 0);
}

// A 3 x 2 24-bit image as a packed DIB.
Bytes smallDIB() {
  TVXBitmap bitmap(3, 2, vx24RGB);
  for (int32_t y = 0; y < 2; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.GetScanLine(y));
    // Row 0 holds 0 to 8 and row 1 holds 10 to 18, so swapped rows or shifted bytes show up after
    // a round trip.
    for (int32_t i = 0; i < 9; ++i) row[i] = static_cast<uint8_t>(10 * y + i);
  }
  return _CopyBitmaptoDIBEx(bitmap, 0, 0, 0, 0, 200, 200);
}

// Loading adds to the marks already present, so a test that wants only this block's marks has to
// start from a new object.
void load(TVXImagingAnnot& annot, const Bytes& bytes) {
  annot.LoadFromStandardBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

Bytes saved(const TVXImagingAnnot& annot) {
  // The start values are deliberately wrong: an empty set must itself set the pointer to null and
  // the length to 0, not just leave them alone.
  void* buffer = reinterpret_cast<void*>(1);
  int32_t length = -1;
  annot.SaveToStandardBuffer(buffer, length);
  Bytes bytes;
  if (buffer != nullptr) bytes.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
  else EXPECT_EQ(length, 0);
  // The buffer belongs to the caller once the saver returns, so it is freed here after its bytes
  // are copied, and this is reached with a null buffer too.
  freeMem(buffer);
  return bytes;
}

// A mark without points gives an empty vector; otherwise the points are copied out and the result
// stays valid after the mark is gone.
std::vector<TPoint> pointsOf(const TVXImagingObject& o) {
  return o.points ? std::vector<TPoint>(o.points.get(), o.points.get() + o.pointsLen) : std::vector<TPoint>();
}

// Negative coordinates are included so that a reader treating them as unsigned or narrower would
// be caught.
const std::vector<TPoint> kFreehand = {{0, 0}, {5, -3}, {12, 7}, {-1, 40}};

// One mark of every kind that carries data, and two that carry none.
Bytes fullBlock(uint32_t flag = 1) {
  BlockBuilder b(flag);
  b.defaults();
  b.mark(BlockBuilder::attributes(3)).block(6, "OiAnoDat", pointsBlock({{1, 2}, {30, 40}})).trailer(0);
  b.mark(BlockBuilder::attributes(4)).block(6, "OiAnoDat", pointsBlock(kFreehand)).trailer(1);
  // Height -20 is the one value in this block that does not survive loading: it comes back as -15,
  // while the -30 of the next mark stays.
  b.mark(BlockBuilder::attributes(7, -20)).block(6, "OiAnText", textBlock("Hello")).trailer(2);
  b.mark(BlockBuilder::attributes(10, -30)).block(6, "OiAnText", textBlock("note")).trailer(3);
  b.mark(BlockBuilder::attributes(1)).block(6, "OiAnoDat", imageBlock()).block(6, "OiDIB", smallDIB()).trailer(4);
  b.mark(BlockBuilder::attributes(5)).trailer(5);
  // Kind 99 stands for a kind the reader has no special handling to show for: its attributes must
  // still be kept and written again.
  b.mark(BlockBuilder::attributes(99)).trailer(6);
  return b.bytes();
}

TEST(ImagingAnnotTest, EmptySetSavesNothing) {
  TVXImagingAnnot annot;
  EXPECT_TRUE(saved(annot).empty());
  // Index 0 is already out of range in an empty set, and like a negative index it gives null
  // rather than an exception.
  EXPECT_EQ(annot.GetObject(0), nullptr);
  EXPECT_EQ(annot.GetObject(-1), nullptr);
}

TEST(ImagingAnnotTest, HollowRectangleReadsEveryFieldAndWritesTheSameBytes) {
  const Bytes attributes = BlockBuilder::attributes(5);
  const Bytes block = BlockBuilder().defaults().mark(attributes).trailer(0).bytes();
  // The header takes 8 bytes, the defaults 44, the mark 172 and the trailer 44, which makes 268.
  ASSERT_EQ(block.size(), 268u);

  TVXImagingAnnot annot;
  load(annot, block);
  ASSERT_EQ(annot.ObjectsCount(), 1);
  const OIAN_MARK_ATTRIBUTES& a = annot.GetObject(0)->attrib;
  EXPECT_EQ(a.uType, 5);
  // The fields are compared with the raw bytes at fixed offsets, from the bounds at 4 to the last
  // reserved integer at 160, so padding slipped into the structure would be noticed. The casts
  // only let signed fields be compared with the unsigned values.
  EXPECT_EQ(static_cast<uint32_t>(a.lrBounds.Left), readLE32(attributes, 4));
  EXPECT_EQ(static_cast<uint32_t>(a.lrBounds.Bottom), readLE32(attributes, 16));
  EXPECT_EQ(a.rgbColor1.rgbBlue, attributes[20]);
  EXPECT_EQ(a.rgbColor2.rgbReserved, attributes[27]);
  EXPECT_EQ(a.uLineSize, readLE32(attributes, 36));
  EXPECT_EQ(a.lfFont.lfHeight, -15);
  EXPECT_EQ(static_cast<uint32_t>(a.lfFont.lfWeight), readLE32(attributes, 64));
  EXPECT_EQ(a.lfFont.lfPitchAndFamily, attributes[75]);
  EXPECT_EQ(static_cast<uint8_t>(a.lfFont.lfFaceName[31]), attributes[107]);
  EXPECT_EQ(a.bReserved3, readLE32(attributes, 108));
  EXPECT_EQ(a.dwReserved4, readLE32(attributes, 120));
  EXPECT_EQ(static_cast<uint32_t>(a.lReserved[9]), readLE32(attributes, 160));

  EXPECT_EQ(saved(annot), block);
}

TEST(ImagingAnnotTest, SavedBlockIsByteExactAndReadsBack) {
  TVXImagingAnnot annot;
  load(annot, fullBlock());
  ASSERT_EQ(annot.ObjectsCount(), 7);

  // What the writer gives: the text heights after rescaling, the DIB as the
  // image writes it again.
  BlockBuilder expected;
  expected.defaults();
  expected.mark(BlockBuilder::attributes(3)).block(6, "OiAnoDat", pointsBlock({{1, 2}, {30, 40}})).trailer(0);
  expected.mark(BlockBuilder::attributes(4)).block(6, "OiAnoDat", pointsBlock(kFreehand)).trailer(1);
  expected.mark(BlockBuilder::attributes(7, -15)).block(6, "OiAnText", textBlock("Hello")).trailer(2);
  expected.mark(BlockBuilder::attributes(10, -30)).block(6, "OiAnText", textBlock("note")).trailer(3);
  expected.mark(BlockBuilder::attributes(1)).block(6, "OiAnoDat", imageBlock()).block(6, "OiDIB", smallDIB()).trailer(4);
  expected.mark(BlockBuilder::attributes(5)).trailer(5);
  expected.mark(BlockBuilder::attributes(99)).trailer(6);
  const Bytes out = saved(annot);
  EXPECT_EQ(out, expected.bytes());

  // Reads the writer's own output, so the two directions are also checked against each other and
  // not only against the hand-built block.
  TVXImagingAnnot back;
  load(back, out);
  ASSERT_EQ(back.ObjectsCount(), 7);
  EXPECT_EQ(pointsOf(*back.GetObject(0)), (std::vector<TPoint>{{1, 2}, {30, 40}}));
  EXPECT_EQ(pointsOf(*back.GetObject(1)), kFreehand);
  EXPECT_STREQ(back.GetObject(2)->text.get(), "Hello");
  EXPECT_STREQ(back.GetObject(3)->text.get(), "note");
  TVXBitmap* image = back.GetObject(4)->image.get();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 3);
  EXPECT_EQ(image->GetHeight(), 2);
  // The last byte of the second row was filled with 10 * 1 + 8 = 18.
  EXPECT_EQ(static_cast<uint8_t*>(image->GetScanLine(1))[8], 18);
  // The hollow rectangle and the mark of kind 99 had no data entries, so all three pointers have
  // to stay null.
  for (int32_t i : {5, 6}) {
    EXPECT_EQ(back.GetObject(i)->points, nullptr);
    EXPECT_EQ(back.GetObject(i)->text, nullptr);
    EXPECT_EQ(back.GetObject(i)->image, nullptr);
  }
}

TEST(ImagingAnnotTest, TextHeightsFollowTheCreationScale) {
  struct Case {
    int32_t height;
    int32_t scale;
    int32_t expected;
  };
  // At scale 7500 a height of -20 becomes -15 and -15 stays, so saving and loading again does not
  // shrink the text further. Scale 0 gives the same result as 7500, a third of the scale triples
  // 40 to 120, and the smallest integer stays at that limit instead of wrapping round.
  const Case cases[] = {
      {-15, 7500, -15}, {-20, 7500, -15}, {-30, 7500, -30}, {-20, 0, -15},
      {-20, 15000, -7}, {40, 2500, 120}, {-2147483647 - 1, 1, -2147483647 - 1}, {1000, -7500, -997},
  };
  for (const Case& c : cases) {
    TVXImagingAnnot annot;
    // Neither defaults nor a trailer are written here, so a mark must also load without them.
    load(annot, BlockBuilder().mark(BlockBuilder::attributes(8, c.height)).block(6, "OiAnText", textBlock("t", c.scale)).bytes());
    ASSERT_EQ(annot.ObjectsCount(), 1);
    EXPECT_EQ(annot.GetObject(0)->attrib.lfFont.lfHeight, c.expected) << c.height << " at scale " << c.scale;
  }
}

TEST(ImagingAnnotTest, IntegerSizeFlagZeroSkipsFourBytesAfterEveryLength) {
  TVXImagingAnnot wide;
  TVXImagingAnnot normal;
  load(wide, fullBlock(0));
  load(normal, fullBlock(1));
  ASSERT_EQ(wide.ObjectsCount(), 7);
  // Both sets save to the same bytes, which shows that the filler is dropped on reading and the
  // flag of the loaded block is not carried into the output.
  EXPECT_EQ(saved(wide), saved(normal));
}

TEST(ImagingAnnotTest, ImageReferenceKeepsOnlyItsAttributes) {
  TVXImagingAnnot annot;
  // Each kind of data follows this mark on purpose. The reader has to step over all of it and
  // attach nothing, because the mark is of kind 2.
  load(annot, BlockBuilder()
                  .mark(BlockBuilder::attributes(2))
                  .block(6, "OiAnoDat", imageBlock())
                  .block(6, "OiDIB", smallDIB())
                  .block(6, "OiAnText", textBlock("x"))
                  .text("OiFilNam", "C:\\image.tif")
                  .bytes());
  ASSERT_EQ(annot.ObjectsCount(), 1);
  const TVXImagingObject& o = *annot.GetObject(0);
  EXPECT_EQ(o.attrib.uType, 2);
  EXPECT_EQ(o.image, nullptr);
  EXPECT_EQ(o.text, nullptr);
  EXPECT_EQ(o.points, nullptr);
}

TEST(ImagingAnnotTest, LoadingAppendsAndClearsUserChanged) {
  TVXImagingAnnot annot;
  annot.SetUserChanged(true);
  load(annot, fullBlock());
  EXPECT_FALSE(annot.UserChanged());
  load(annot, BlockBuilder().mark(BlockBuilder::attributes(6)).bytes());
  // The first load gave seven marks, so the new one is the eighth, at index 7.
  ASSERT_EQ(annot.ObjectsCount(), 8);
  EXPECT_EQ(annot.GetObject(7)->attrib.uType, 6);

  annot.SetUserChanged(true);
  // A null buffer or a zero length returns before anything happens: the changed flag stays set and
  // no mark is added, unlike a real load, which clears the flag.
  annot.LoadFromStandardBuffer(nullptr, 100);
  annot.LoadFromStandardBuffer(fullBlock().data(), 0);
  EXPECT_TRUE(annot.UserChanged());
  EXPECT_EQ(annot.ObjectsCount(), 8);

  annot.Clear();
  EXPECT_EQ(annot.ObjectsCount(), 0);
}

TEST(ImagingAnnotTest, AssignCopiesDeeply) {
  TVXImagingAnnot copy;
  // The copy starts with a mark of its own, so a count of seven after Assign proves that the old
  // content is replaced, not added to.
  load(copy, BlockBuilder().mark(BlockBuilder::attributes(6)).bytes());
  {
    TVXImagingAnnot source;
    load(source, fullBlock());
    copy.Assign(&source);
    ASSERT_EQ(copy.ObjectsCount(), 7);
    EXPECT_NE(copy.GetObject(1)->points.get(), source.GetObject(1)->points.get());
    EXPECT_NE(copy.GetObject(2)->text.get(), source.GetObject(2)->text.get());
    EXPECT_NE(copy.GetObject(4)->image.get(), source.GetObject(4)->image.get());
    // Changing the source and then letting it go out of scope would spoil the copy if the two
    // shared any memory.
    source.GetObject(1)->points[0] = {77, 77};
  }
  EXPECT_EQ(pointsOf(*copy.GetObject(1)), kFreehand);
  EXPECT_STREQ(copy.GetObject(2)->text.get(), "Hello");
  ASSERT_NE(copy.GetObject(4)->image, nullptr);
  EXPECT_EQ(copy.GetObject(4)->image->GetWidth(), 3);

  // Assigning a set to itself or assigning null must leave the seven marks alone. Clearing before
  // looking at the source would lose them.
  copy.Assign(&copy);
  copy.Assign(nullptr);
  EXPECT_EQ(copy.ObjectsCount(), 7);
}

// Every cut of a valid block reads without touching a byte past the cut
// (the sanitizers watch the copy), and keeps the marks completed before it.
TEST(ImagingAnnotTest, TruncatedBlocksKeepTheMarksReadBeforeTheCut) {
  const Bytes full = fullBlock();
  testing::forEachPrefix(full, [](const Bytes& Part) {
    TVXImagingAnnot annot;
    load(annot, Part);
    ASSERT_LE(annot.ObjectsCount(), 7);
    // Points are all or nothing: a cut inside the point data leaves the pointer null, never a
    // shorter list.
    if (annot.ObjectsCount() >= 2 && annot.GetObject(1)->points) {
      ASSERT_EQ(pointsOf(*annot.GetObject(1)), kFreehand);
    }
    // The pattern kinds are all positive, so a zero here would mean that a mark was added from an
    // incomplete attribute record.
    for (int32_t i = 0; i < annot.ObjectsCount(); ++i) ASSERT_GT(annot.GetObject(i)->attrib.uType, 0);
  });

  // Named cut points: inside the first mark's points, and inside the second
  // attribute record (the first mark is finished once, not twice).
  const Bytes start = BlockBuilder().defaults().mark(BlockBuilder::attributes(3)).bytes();
  struct Cut {
    std::size_t length;
    int32_t marks;
    bool points;
  };
  // The first mark ends at byte 224. Its points entry adds 20 bytes of header and 24 of data,
  // ending at 268, and the 44-byte trailer puts the second mark at 312.
  const std::size_t pointsEnd = start.size() + 20 + 24;
  const std::size_t secondMark = pointsEnd + 44;
  // One byte short of 224 gives no mark, 224 gives a mark without points, 267 still gives none,
  // and 268 gives the points. The second mark counts only at 312 + 8 + 164 = 484, when its whole
  // record is there.
  for (const Cut& c : {Cut{start.size() - 1, 0, false}, Cut{start.size(), 1, false}, Cut{pointsEnd - 1, 1, false},
                       Cut{pointsEnd, 1, true}, Cut{secondMark + 8 + 100, 1, true}, Cut{secondMark + 8 + 164, 2, true}}) {
    TVXImagingAnnot annot;
    load(annot, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.length)));
    ASSERT_EQ(annot.ObjectsCount(), c.marks) << c.length;
    if (c.marks > 0) {
      EXPECT_EQ(annot.GetObject(0)->points != nullptr, c.points) << c.length;
    }
  }
}

TEST(ImagingAnnotTest, HostileBlocksEndTheParseWithoutOverrun) {
  struct Case {
    const char* what;
    Bytes block;
    int32_t marks;
  };
  const Bytes freehand = BlockBuilder::attributes(4);
  // The first count would fit the one pair that follows, so it is the second that has to be
  // refused. At eight bytes a point its size also overflows 32 bits, so a check done in 32-bit
  // arithmetic could pass wrongly.
  Bytes hugeCount = ints({1, 0x7FFFFFFF, 1, 2});
  Bytes negativeCount = ints({1, -1});
  // Written by hand because block() always stores the true length. Here the length is -1, or
  // 4294967295 if read as unsigned, with only eight bytes behind it.
  Bytes hugeLength = BlockBuilder().mark(freehand).bytes() + ints({6, 12}) + bytesOf("OiAnoDat") + ints({-1, 0, 0});
  const Case cases[] = {
      {"point count past the block", BlockBuilder().mark(freehand).block(6, "OiAnoDat", hugeCount).bytes(), 1},
      {"negative point count", BlockBuilder().mark(freehand).block(6, "OiAnoDat", negativeCount).bytes(), 1},
      {"points block without counts", BlockBuilder().mark(freehand).block(6, "OiAnoDat", Bytes{1, 2}).bytes(), 1},
      {"data length past the buffer", hugeLength, 1},
      {"header only", ints({0, 1}), 0},
      {"shorter than the header", Bytes{0, 0, 0}, 0},
      {"unknown entry types", ints({0, 1, 9, 0, 77, 3}), 0},
  };
  for (const Case& c : cases) {
    TVXImagingAnnot annot;
    load(annot, c.block);
    ASSERT_EQ(annot.ObjectsCount(), c.marks) << c.what;
    // The damaged entry costs the mark its points, but the mark itself, read before the damage, is
    // kept.
    if (c.marks > 0) {
      EXPECT_EQ(annot.GetObject(0)->points, nullptr) << c.what;
    }
  }

  // A text without its zero ends at its block; a text block shorter than its
  // header gives no text; a DIB that is not one gives no image.
  TVXImagingAnnot annot;
  // The first text announces 50 bytes but has 3, the second has 8 bytes of a 16-byte header, and
  // the DIB claims 100000 by 100000 pixels in 16 bytes. Without trailers, each new attribute
  // record also has to close the mark before it.
  load(annot, BlockBuilder()
                  .mark(BlockBuilder::attributes(9))
                  .block(6, "OiAnText", ints({0, 1000, 7500, 50}) + bytesOf("abc"))
                  .mark(BlockBuilder::attributes(9))
                  .block(6, "OiAnText", ints({0, 1000}))
                  .mark(BlockBuilder::attributes(1))
                  .block(6, "OiDIB", ints({40, 100000, 100000, 0x180001}))
                  .bytes());
  ASSERT_EQ(annot.ObjectsCount(), 3);
  EXPECT_STREQ(annot.GetObject(0)->text.get(), "abc");
  EXPECT_EQ(annot.GetObject(1)->text, nullptr);
  EXPECT_EQ(annot.GetObject(2)->image, nullptr);
}

// ---- the marks in a view ---------------------------------------------------------------

// The marks become layers, come from layers and are drawn by the viewer
// module; without it the layer operations find no view and drawing raises,
// and the marks stay as they were.
TEST(ImagingAnnotTest, LayerOperationsNeedTheViewerModule) {
  TVXImagingAnnot annot;
  load(annot, fullBlock());
  const int32_t count = annot.ObjectsCount();
  ASSERT_GT(count, 0);
  TObject target;
  // A null target and an object of another class must be refused alike, with the same message.
  for (TObject* t : {static_cast<TObject*>(nullptr), &target}) {
    for (const auto& copy : {std::function<void()>([&] { annot.CopyToTVarnexaView(t); }),
                             std::function<void()>([&] { annot.CopyFromTVarnexaView(t); })}) {
      try {
        copy();
        // Reached only if the call returned normally. The failure is recorded, not thrown, so the
        // handler below does not swallow it.
        ADD_FAILURE() << "no exception";
      } catch (const EVXException& e) {
        EXPECT_STREQ("Target not a TVarnexaView", e.what());
      }
    }
  }
  // Copying from a view must check its target before dropping the present marks, or the count
  // would have changed here.
  EXPECT_EQ(annot.ObjectsCount(), count);
  TVXBitmap bitmap(4, 4, vx24RGB);
  try {
    annot.DrawToBitmap(&bitmap, false);
    ADD_FAILURE() << "no exception";
  } catch (const EVXException& e) {
    EXPECT_STREQ("Imaging annotations need the viewer module", e.what());
  }
  // Nothing to draw, or nothing to draw on: no view is needed.
  TVXImagingAnnot none;
  none.DrawToBitmap(&bitmap, false);
  annot.DrawToBitmap(nullptr, false);
  TVXBitmap empty;
  annot.DrawToBitmap(&empty, false);
}

// ---- TVXVarnexaAnnot ------------------------------------------------------------------

Bytes saved(const TVXVarnexaAnnot& annot) {
  // Both outputs start with wrong values, as for the mark list, so that an empty block has to set
  // them itself.
  void* buffer = reinterpret_cast<void*>(1);
  int32_t length = -1;
  annot.SaveToBuffer(buffer, length);
  Bytes bytes;
  if (buffer != nullptr) bytes.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
  else EXPECT_EQ(length, 0);
  freeMem(buffer);
  return bytes;
}

void load(TVXVarnexaAnnot& annot, const Bytes& bytes) {
  annot.LoadFromBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// The stream form is a four-byte length and the body. Unlike the buffer form it has no header
// naming the kind.
Bytes streamed(const TVXVarnexaAnnot& annot) { return testing::savedBytes(annot); }

void loadStream(TVXVarnexaAnnot& annot, const Bytes& bytes) { testing::loadFromBytes(annot, bytes); }

// The magic takes 13 bytes and the three integers 12, so the layer header is 25 bytes long and the
// layer count is its last field.
Bytes layersBody(int32_t version, int32_t layers) {
  return bytesOf("VARNEXALAYERS") + ints({version, -1, layers}) + bytesOf("layer records");
}

// The space after the escape matters: it ends the hexadecimal number, which would otherwise take
// in any following hex digits.
const Bytes kVectorBody = bytesOf("VXV\x01 vector objects");

TEST(VarnexaAnnotTest, EmptyBlock) {
  TVXVarnexaAnnot annot(nullptr);
  EXPECT_TRUE(annot.IsEmpty());
  // An empty block counts as vector objects, saves to no bytes at all as a buffer, and to a zero
  // length as a stream.
  EXPECT_TRUE(annot.HasVectorialObjects());
  EXPECT_TRUE(saved(annot).empty());
  EXPECT_EQ(streamed(annot), Bytes(4, 0));

  TVXVarnexaAnnot back(&annot);
  EXPECT_EQ(back.Parent(), &annot);
  // Layers are loaded first, so the empty stream that follows has to remove the body and also set
  // the kind back to vector objects.
  load(back, bytesOf("VXNVIEWANNOT") + layersBody(9030, 1));
  loadStream(back, Bytes(4, 0));
  EXPECT_TRUE(back.IsEmpty());
  EXPECT_TRUE(back.HasVectorialObjects());
}

TEST(VarnexaAnnotTest, BufferHeaderTest) {
  struct Case {
    Bytes buffer;
    bool accepted;
    bool vector;
  };
  // The twelve header bytes must match exactly, including case. The entry ending in a zero gives
  // its length of 12 explicitly, because a plain string literal would stop before that zero and
  // test only a short buffer.
  const Case cases[] = {
      {bytesOf("VARNEXAANNOT"), true, true},
      {bytesOf("VXNVIEWANNOT"), true, false},
      {bytesOf("VARNEXAANNOTbody"), true, true},
      {bytesOf("VARNEXAANNO"), false, false},
      {bytesOf("VARNEXAANNOt"), false, false},
      {bytesOf(std::string("VXNVIEWANNO\0", 12)), false, false},
      {Bytes(), false, false},
  };
  for (const Case& c : cases) {
    // Both start values are tried, so a refused buffer must leave the flag as it was and an
    // accepted one must really set it.
    for (bool before : {false, true}) {
      bool kind = before;
      EXPECT_EQ(TVXVarnexaAnnot::BufferContainsVarnexaAnnot(c.buffer.data(), static_cast<int32_t>(c.buffer.size()), kind),
                c.accepted);
      EXPECT_EQ(kind, c.accepted ? c.vector : before);
    }
  }
  bool kind = false;
  EXPECT_FALSE(TVXVarnexaAnnot::BufferContainsVarnexaAnnot(nullptr, 100, kind));
}

TEST(VarnexaAnnotTest, BufferRoundTripAndKind) {
  for (const Bytes& block : {bytesOf("VARNEXAANNOT") + kVectorBody, bytesOf("VXNVIEWANNOT") + layersBody(9030, 2)}) {
    TVXVarnexaAnnot annot(nullptr);
    load(annot, block);
    EXPECT_FALSE(annot.IsEmpty());
    // The second byte separates the two headers: 'A' for vector objects and 'X' for layers.
    EXPECT_EQ(annot.HasVectorialObjects(), block[1] == 'A');
    EXPECT_EQ(saved(annot), block);
  }

  // The bare header loads as an empty block of its kind; Clear keeps the kind.
  TVXVarnexaAnnot annot(nullptr);
  load(annot, bytesOf("VXNVIEWANNOT"));
  EXPECT_TRUE(annot.IsEmpty());
  EXPECT_FALSE(annot.HasVectorialObjects());
  load(annot, bytesOf("VXNVIEWANNOT") + layersBody(9030, 1));
  annot.Clear();
  EXPECT_TRUE(annot.IsEmpty());
  EXPECT_FALSE(annot.HasVectorialObjects());

  // A buffer without a header empties the block and keeps the kind.
  load(annot, bytesOf("VXNVIEWANNOT") + layersBody(9030, 1));
  load(annot, bytesOf("not an annotation block"));
  EXPECT_TRUE(annot.IsEmpty());
  EXPECT_FALSE(annot.HasVectorialObjects());
}

TEST(VarnexaAnnotTest, StreamRoundTripFindsTheKindAgain) {
  struct Case {
    const char* what;
    Bytes body;
    bool vector;
  };
  const Bytes oneLayer = layersBody(9030, 1);
  // With no kind in the stream, the reader infers it from the body: layers need the magic, a
  // complete header, a positive version and at least one layer, and anything else counts as vector
  // objects. The cut at 24 bytes is one short of the 25-byte header.
  const Case cases[] = {
      {"layers", layersBody(9030, 2), false},
      {"vector objects", kVectorBody, true},
      {"layers without layers", layersBody(9030, 0), true},
      {"layers of version 0", layersBody(0, 3), true},
      {"layer header cut short", Bytes(oneLayer.begin(), oneLayer.begin() + 24), true},
  };
  for (const Case& c : cases) {
    TVXVarnexaAnnot annot(nullptr);
    load(annot, bytesOf(c.vector ? "VARNEXAANNOT" : "VXNVIEWANNOT") + c.body);
    const Bytes stream = streamed(annot);
    EXPECT_EQ(stream, ints({static_cast<int32_t>(c.body.size())}) + c.body) << c.what;

    TVXVarnexaAnnot back(nullptr);
    // The receiver starts with the opposite kind, so a reader that merely kept its old flag would
    // fail.
    load(back, bytesOf(c.vector ? "VXNVIEWANNOT" : "VARNEXAANNOT"));
    loadStream(back, stream);
    EXPECT_EQ(back.HasVectorialObjects(), c.vector) << c.what;
    EXPECT_EQ(saved(back), bytesOf(c.vector ? "VARNEXAANNOT" : "VXNVIEWANNOT") + c.body) << c.what;
  }
}

TEST(VarnexaAnnotTest, StreamReaderRefusesBadLengths) {
  TVXVarnexaAnnot annot(nullptr);
  load(annot, bytesOf("VARNEXAANNOT") + kVectorBody);
  EXPECT_THROW(loadStream(annot, ints({-5}) + kVectorBody), EVXException);
  // The old body is gone even though reading failed, so a caller that catches the exception holds
  // an empty block, not the previous one.
  EXPECT_TRUE(annot.IsEmpty());
  load(annot, bytesOf("VARNEXAANNOT") + kVectorBody);
  // Two bytes cannot hold the four-byte length, which raises, whereas a complete length that is
  // too large does not.
  EXPECT_THROW(loadStream(annot, Bytes{3, 0}), EVXException);
  EXPECT_TRUE(annot.IsEmpty());
  EXPECT_THROW(annot.LoadFromStream(nullptr), EVXException);

  // A length past the end gives the bytes the stream holds.
  loadStream(annot, ints({0x7FFFFFFF}) + kVectorBody);
  EXPECT_EQ(saved(annot), bytesOf("VARNEXAANNOT") + kVectorBody);
}

TEST(VarnexaAnnotTest, AssignCopiesBodyAndKind) {
  TVXVarnexaAnnot source(nullptr);
  load(source, bytesOf("VXNVIEWANNOT") + layersBody(9030, 1));
  TVXVarnexaAnnot copy(nullptr);
  copy.Assign(&source);
  EXPECT_FALSE(copy.HasVectorialObjects());
  // The source takes a new body of the other kind after the copy was made, so shared data or a
  // shared flag would show in the copy.
  load(source, bytesOf("VARNEXAANNOT") + kVectorBody);
  EXPECT_EQ(saved(copy), bytesOf("VXNVIEWANNOT") + layersBody(9030, 1));

  copy.Assign(&copy);
  copy.Assign(nullptr);
  EXPECT_EQ(saved(copy), bytesOf("VXNVIEWANNOT") + layersBody(9030, 1));
  copy.Assign(&source);
  EXPECT_TRUE(copy.HasVectorialObjects());
  EXPECT_EQ(saved(copy), bytesOf("VARNEXAANNOT") + kVectorBody);
}

}  // namespace
// A little-endian TIFF file of one-pixel pages; page i carries Tags[i] (tag
// 40101, type UNDEFINED) when it is not empty.
Bytes tiffWithTags(const std::vector<Bytes>& Tags) {
  Bytes out = bytesOf("II*");
  out.push_back(0);
  appendLE32(out, 8);
  for (std::size_t page = 0; page < Tags.size(); ++page) {
    const Bytes& tag = Tags[page];
    const uint16_t entries = tag.empty() ? 2 : 3;
    // The directory takes 2 bytes for the entry count, 12 for each entry and 4 for the link. The
    // first one starts at 8 with three entries and ends at 50, where its 31-byte block goes. An
    // odd length gets one byte of padding, so the next directory starts at 82.
    const std::size_t ifdEnd = out.size() + 2 + entries * 12 + 4;
    const std::size_t next = ifdEnd + tag.size() + (tag.size() & 1);
    testing::appendLE16(out, entries);
    // Width and length, both 1, are the only image fields written, in ascending tag order ahead of
    // 40101 as TIFF requires.
    for (const uint32_t field : {256u, 257u}) {
      testing::appendLE16(out, field);
      testing::appendLE16(out, 4);  // LONG
      appendLE32(out, 1);
      appendLE32(out, 1);
    }
    if (!tag.empty()) {
      testing::appendLE16(out, 40101);
      testing::appendLE16(out, 7);
      appendLE32(out, static_cast<uint32_t>(tag.size()));
      // TIFF keeps a value of up to four bytes in the entry itself; a longer one is stored
      // elsewhere and the entry holds its offset, here the end of the directory.
      appendLE32(out, tag.size() <= 4 ? 0 : static_cast<uint32_t>(ifdEnd));
    }
    // A link of 0 ends the chain of pages.
    appendLE32(out, page + 1 < Tags.size() ? static_cast<uint32_t>(next) : 0);
    if (tag.size() > 4) out = out + tag;
    if (tag.size() > 4 && (tag.size() & 1)) out.push_back(0);
  }
  return out;
}

TEST(VarnexaAnnotTest, TiffPagesTellWhetherTheyCarryABlock) {
  const Bytes block = bytesOf("VARNEXAANNOT") + kVectorBody;
  // A bare header on page 2 is enough to count as a block. Page 3 is one byte short of a header,
  // and page 4 is long enough but has other content.
  const Bytes tiff = tiffWithTags({block, {}, bytesOf("VXNVIEWANNOT"), bytesOf("VARNEXAANNO"), bytesOf("OTHER DATA HERE")});
  testing::TempFolder folder;
  const std::string file = folder.write("annotated.tif", tiff);
  // The fixture is a TIFF file to libtiff too, with the tag on the first page.
  std::string dump;
  ASSERT_TRUE(testing::runProgram({"tiffdump", file}, &dump)) << dump;
  EXPECT_NE(std::string::npos, dump.find("40101 (0x9ca5) UNDEFINED (7) " + std::to_string(block.size()))) << dump;

  struct Case {
    int32_t page;
    // Page 5 is just past the last one; it and -1 must answer false without raising.
    bool carries;
  } cases[] = {{0, true}, {1, false}, {2, true}, {3, false}, {4, false}, {5, false}, {-1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.carries, TVXVarnexaAnnot::TIFFContainsVarnexaAnnot(file, c.page)) << c.page;
    TMemoryStream stream;
    stream.WriteBuffer(tiff.data(), static_cast<int64_t>(tiff.size()));
    // An odd position inside the file header: the check has to find the TIFF from the start of the
    // stream and put the caller's position back, whatever the answer.
    stream.SetPosition(5);
    EXPECT_EQ(c.carries, TVXVarnexaAnnot::TIFFContainsVarnexaAnnot(&stream, c.page)) << c.page;
    EXPECT_EQ(5, stream.Position()) << c.page;
  }

  // The tag is the one the settings name.
  {
    // The settings are shared by the whole process, so the old tag has to be back when this scope
    // ends, or later tests would look for the wrong one.
    testing::Restorer kept;
    kept.keep(VXGetGlobalSettings()->ObjectsTIFFTag);
    VXGetGlobalSettings()->ObjectsTIFFTag = 40102;
    EXPECT_FALSE(TVXVarnexaAnnot::TIFFContainsVarnexaAnnot(file, 0));
    // TIFF tags are 16 bits wide, so no entry can carry this number.
    VXGetGlobalSettings()->ObjectsTIFFTag = 70000;
    EXPECT_FALSE(TVXVarnexaAnnot::TIFFContainsVarnexaAnnot(file, 0));
  }

  // Not a TIFF file, a tag whose data lies past the end, no stream, no file.
  Bytes cut = tiff;
  // The third directory entry starts at byte 34 and needs 12 bytes, so 40 bytes end inside it.
  cut.resize(40);
  for (const Bytes& bytes : {bytesOf("not a tiff file at all"), cut, Bytes()}) {
    TMemoryStream stream;
    if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    EXPECT_FALSE(TVXVarnexaAnnot::TIFFContainsVarnexaAnnot(&stream, 0));
  }
  // The cast selects the stream overload. A null stream just answers false, but a missing file
  // raises, so callers with a path have to expect an exception.
  EXPECT_FALSE(TVXVarnexaAnnot::TIFFContainsVarnexaAnnot(static_cast<TStream*>(nullptr), 0));
  EXPECT_THROW((void)TVXVarnexaAnnot::TIFFContainsVarnexaAnnot(folder.path("missing.tif"), 0), EFOpenError);
}

TEST(VarnexaAnnotTest, ObjectsCountOfLayerData) {
  struct Case {
    Bytes block;
    int32_t count;
  } cases[] = {
      {bytesOf("VXNVIEWANNOT") + layersBody(9030, 3), 3},
      {bytesOf("VXNVIEWANNOT") + layersBody(9030, 1), 1},
      {bytesOf("VXNVIEWANNOT") + layersBody(0, 3), 0},     // damaged header
      {bytesOf("VXNVIEWANNOT") + layersBody(9030, -4), 0},  // damaged count
      {bytesOf("VXNVIEWANNOT") + bytesOf("VARNEXALAYERS"), 0},  // header cut short
      {bytesOf("VXNVIEWANNOT"), 0},
  };
  for (const Case& c : cases) {
    TVXVarnexaAnnot annot(nullptr);
    load(annot, c.block);
    EXPECT_FALSE(annot.HasVectorialObjects());
    EXPECT_EQ(c.count, annot.ObjectsCount()) << c.block.size();
  }
  TVXVarnexaAnnot empty(nullptr);
  EXPECT_EQ(0, empty.ObjectsCount());
}

// Without the viewer module nothing is a view with layers.
TEST(VarnexaAnnotTest, LayerOperationsNeedTheViewerModule) {
  TVXVarnexaAnnot annot(nullptr);
  load(annot, bytesOf("VXNVIEWANNOT") + layersBody(9030, 1));
  TObject target;
  // The block really holds a layer, so the exceptions come from the target and not from having
  // nothing to copy.
  for (TObject* t : {static_cast<TObject*>(nullptr), &target}) {
    EXPECT_THROW(annot.CopyToTVarnexaView(t), EVXException);
    EXPECT_THROW(annot.CopyFromTVarnexaView(t), EVXException);
  }
  // The failed copies left the block as it was.
  EXPECT_EQ(1, annot.ObjectsCount());
  TVXBitmap bitmap(4, 4, vx24RGB);
  try {
    annot.DrawToBitmap(&bitmap, false);
    ADD_FAILURE() << "no exception";
  } catch (const EVXException& e) {
    EXPECT_STREQ("Annotation layers need the viewer module", e.what());
  }
}

}  // namespace varnexa
