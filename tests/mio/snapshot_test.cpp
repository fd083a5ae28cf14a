// The snapshot stream: round trips of whole containers, the older versions
// the reader accepts, and damaged or cut streams, which must fail without
// touching the container they were loaded into.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/virtual_image_list.h"
#include "foundation/dictionary.h"
#include "foundation/failure.h"
#include "io/io_params.h"
#include "mio/multi_params.h"
#include "multi_fixture.h"
#include "platform/rtl/streams.h"
#include "tests/support/bytes.h"
#include "tests/support/damaged_streams.h"
#include "tests/support/pattern_images.h"
#include "tests/support/truncation.h"

namespace varnexa::testing {
namespace {

class SnapshotTest : public MultiBitmapTest {
protected:
  // Five images of mixed formats and an entry without image, with every
  // stored field set.
  void fill(TVXCustomMultiBitmap& M) {
    const TVXPixelFormat formats[] = {vx1g, vx8p, vx48RGB, vx32RGB, vxCMYK};
    uint32_t seed = 40;
    // Each image gets its own seed, so images that come back in the wrong order can be told apart
    // by content as well as by format.
    for (TVXPixelFormat f : formats) {
      sources.push_back(patternImage(10, 6, f, f == vx32RGB, seed++));
      M.AppendImage(sources.back().get());
    }
    // The empty entry goes between the second and third image, so sources 0 and 1 sit at indexes 0
    // and 1, and sources 2 to 4 at indexes 3 to 5.
    M.InsertImage(2);
    TVXImageInfo* e = M.GetImageInfo(2);
    // The name holds a character outside ASCII, so a text encoding that loses it on the way shows
    // up.
    e->FileName = "C:/pages/seite ä.tif";
    e->ID = 42;
    e->DelayTime = 0.125;
    e->Tag = -7;
    e->TopText = "top";
    e->InfoText = "info";
    e->BottomText = "bottom";
    e->Checked = true;
    e->Background = 0x123456;
    M.GetImageDictionary(0)->Insert("title", "first page");
    M.GetImageDictionary(0)->Insert("number", 1);
    M.GetImageDictionary(1);  // empty, but stored as the text "{}"
  }
  void expectFilled(TVXCustomMultiBitmap& M) {
    // These assertions only leave this helper, not the calling test, but they stop the lines below
    // from reading entries that are not there.
    ASSERT_EQ(M.Count(), 6);
    ASSERT_EQ(M.ParamsList()->Count(), 6);
    // s counts only entries with an image and so falls one behind i after the empty entry: image 3
    // is compared with source 2.
    for (int32_t i = 0, s = 0; i < 6; ++i) {
      if (i == 2) {
        EXPECT_EQ(M.GetImageInfo(2)->Image, nullptr);
        continue;
      }
      TVXBitmap copy;
      M.CopyToVXBitmap(i, &copy);
      EXPECT_TRUE(sameImage(copy, *sources[static_cast<size_t>(s++)])) << "image " << i;
    }
    const TVXImageInfo* e = M.GetImageInfo(2);
    EXPECT_EQ(e->FileName, "C:/pages/seite ä.tif");
    EXPECT_EQ(e->ID, 42);
    EXPECT_EQ(e->DelayTime, 0.125);
    EXPECT_EQ(e->Tag, -7);
    EXPECT_EQ(e->TopText, "top");
    EXPECT_EQ(e->InfoText, "info");
    EXPECT_EQ(e->BottomText, "bottom");
    EXPECT_TRUE(e->Checked);
    EXPECT_EQ(e->Background, 0x123456);
    ASSERT_NE(M.GetImageInfo(0)->Dictionary, nullptr);
    EXPECT_EQ(M.GetImageInfo(0)->Dictionary->GetString("title"), "first page");
    EXPECT_EQ(M.GetImageInfo(0)->Dictionary->GetInteger("number"), 1);
    ASSERT_NE(M.GetImageInfo(1)->Dictionary, nullptr);
    EXPECT_EQ(M.GetImageInfo(1)->Dictionary->Count(), 0);
    // Read through GetImageInfo because GetImageDictionary makes a dictionary on request, as fill
    // relies on, and the check for none would then fail.
    EXPECT_EQ(M.GetImageInfo(3)->Dictionary, nullptr);
  }
  static std::string snapshot(TVXCustomMultiBitmap& M, TVXSaveSnapshotOptions Options) {
    TStringStream out;
    M.SaveSnapshot(&out, Options);
    return out.DataString();
  }
  std::vector<std::unique_ptr<TVXBitmap>> sources;
};

TEST_F(SnapshotTest, ContainersComeBackWholeCompressedOrNotOnDiskOrInMemory) {
  TVXMultiBitmap original;
  fill(original);
  for (bool compressed : {false, true}) {
    const TVXSaveSnapshotOptions options =
        compressed ? TVXSaveSnapshotOptions{vxssoCompressed} : TVXSaveSnapshotOptions{};
    const std::string stream = snapshot(original, options);
    for (bool onDisk : {true, false}) {
      SCOPED_TRACE(std::string(compressed ? "compressed" : "plain") + (onDisk ? ", on disk" : ", in memory"));
      TVXMultiBitmap loaded(onDisk);
      // An image that loading has to replace: expectFilled wants exactly 6 entries, not 7.
      loaded.AppendImage(3, 3, vx8g);
      ChangeLog log;
      log.attach(loaded);
      TStringStream in(stream);
      FailureScope scope;
      ASSERT_TRUE(loaded.LoadSnapshot(&in)) << scope.reason();
      expectFilled(loaded);
      // Loading reports one change with index -1 for the whole container, not one per image.
      EXPECT_EQ(log.indexes, (std::vector<int32_t>{-1}));
      EXPECT_EQ(loaded.ImageCacheUseDisk(), onDisk);
      // The loaded container works on as any other.
      loaded.DeleteImage(0);
      loaded.AppendImage(sources[0].get());
      TVXBitmap copy;
      loaded.CopyToVXBitmap(5, &copy);
      EXPECT_TRUE(sameImage(copy, *sources[0]));
    }
  }
}

TEST_F(SnapshotTest, TheHeaderIsPlainAndTheRestCompressedWhenAsked) {
  TVXMultiBitmap m;
  fill(m);
  const std::string plain = snapshot(m, {});
  const std::string packed = snapshot(m, {vxssoCompressed});
  // The 25 bytes are the tag length 16, the 16 characters of the tag, the version byte 0x5E and
  // the marker 0x66 as four bytes, lowest first. The length is passed explicitly because the text
  // contains zero bytes, at which a plain C string would end.
  const std::string header("\x10\0\0\0MULTIBMPSNAPSHOT\x5E\x66\0\0\0", 25);
  EXPECT_EQ(plain.substr(0, 25), header);
  EXPECT_EQ(packed.substr(0, 25), header);
  // Byte 25 tells whether the rest is compressed, so it must itself stay readable without
  // unpacking.
  EXPECT_EQ(plain[25], 0);
  EXPECT_EQ(packed[25], 1);
  // Count 6, no parameter sets, then the store's own stream.
  EXPECT_EQ(plain.substr(26, 9), std::string("\x06\0\0\0\0\x10\0\0\0", 9));
  // A zlib stream: header byte 0x78, and smaller than the plain one.
  EXPECT_EQ(static_cast<uint8_t>(packed[26]), 0x78);
  EXPECT_LT(packed.size(), plain.size());
}

TEST_F(SnapshotTest, AnEmptyContainerMakesTheShortestSnapshot) {
  TVXMultiBitmap empty;
  // Parameter sets are asked for, but with no images there are none to store, so the flag for them
  // is still 0.
  const std::string stream = snapshot(empty, {vxssoSaveIOParams});
  // Built in stream order: 26 bytes of header with the compression byte, the count 0, the
  // parameter flag 0 and the 25 bytes of an empty store, 56 bytes in all.
  Bytes expected = bytesOf(std::string("\x10\0\0\0MULTIBMPSNAPSHOT\x5E\x66\0\0\0\0", 26));
  appendLE32(expected, 0);
  expected.push_back(0);
  const Bytes store = bytesOf(std::string("\x10\0\0\0VIRTUALIMAGELIST\x01\0\0\0\0", 25));
  expected.insert(expected.end(), store.begin(), store.end());
  EXPECT_EQ(bytesOf(stream), expected);
  TVXMultiBitmap loaded;
  // The container starts with an image, so a count of 0 afterwards shows that an empty snapshot
  // replaces the content and is not merely ignored.
  loaded.AppendImage(2, 2, vx24RGB);
  TStringStream in(stream);
  EXPECT_TRUE(loaded.LoadSnapshot(&in));
  EXPECT_EQ(loaded.Count(), 0);
}

TEST_F(SnapshotTest, ParamsEnabledStaysAsItWasWithoutStoredParameters) {
  TVXMultiBitmap source;
  source.AppendImage(4, 4, vx24RGB);
  source.SetParamsEnabled(false);
  const std::string stream = snapshot(source, {vxssoSaveIOParams});
  // Offset 30 is the 25 header bytes, the compression byte and the four bytes of the count. The
  // flag is 0 although the sets were asked for, because the source has its parameters switched
  // off.
  EXPECT_EQ(stream[30], 0);  // has-parameters
  TVXMultiBitmap loaded;
  loaded.SetParamsEnabled(false);
  TStringStream in(stream);
  ASSERT_TRUE(loaded.LoadSnapshot(&in));
  EXPECT_FALSE(loaded.ParamsEnabled());
  EXPECT_EQ(loaded.Count(), 1);
}

// Each image's parameter set travels after its entry record when asked for;
// loading such a snapshot turns ParamsEnabled on.
TEST_F(SnapshotTest, ParameterSetsTravelWithTheirImages) {
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    TVXMultiBitmap source;
    fill(source);
    // Every image gets different values, so a set that ends up with the wrong image is noticed.
    for (int32_t i = 0; i < source.Count(); ++i) {
      TIOParams* p = source.GetParams(i);
      p->TIFF_PageName = "page " + std::to_string(i);
      p->JPEG_Quality = 10 + i;
      p->SetDpiX(100 + i);
      p->GIF_Comments()->Add("comment " + std::to_string(i));
    }
    TVXSaveSnapshotOptions options{vxssoSaveIOParams};
    if (compressed) options.Include(vxssoCompressed);
    const std::string stream = snapshot(source, options);
    // Only the plain stream can be looked into: in a compressed one, offset 30 lies inside the
    // zlib data.
    if (!compressed) {
      EXPECT_EQ(stream[30], 1);  // has-parameters
    }

    TVXMultiBitmap loaded;
    // Switched off first, so that finding it on afterwards can only come from the load.
    loaded.SetParamsEnabled(false);
    TStringStream in(stream);
    ASSERT_TRUE(loaded.LoadSnapshot(&in));
    expectFilled(loaded);
    EXPECT_TRUE(loaded.ParamsEnabled());
    for (int32_t i = 0; i < loaded.Count(); ++i) {
      const TIOParams* p = loaded.GetParams(i);
      EXPECT_EQ(p->TIFF_PageName, "page " + std::to_string(i));
      EXPECT_EQ(p->JPEG_Quality, 10 + i);
      EXPECT_EQ(p->DpiX(), 100 + i);
      ASSERT_EQ(p->GIF_Comments()->Count(), 1);
      EXPECT_EQ(p->GIF_Comments()->Strings(0), "comment " + std::to_string(i));
    }
  }
}

TEST_F(SnapshotTest, SnapshotFilesRoundTrip) {
  TVXMultiBitmap m;
  fill(m);
  const std::string file = path("content.snapshot");
  // Goes through the overloads that take a file name, where the tests above use streams.
  m.SaveSnapshot(file, {vxssoCompressed});
  TVXMultiBitmap loaded;
  ASSERT_TRUE(loaded.LoadSnapshot(file));
  expectFilled(loaded);
}

// An entry record of an older version, written by hand.
void appendWide(Bytes& B, const std::u16string& Text) {
  // The length counts UTF-16 units, not bytes: a name of 8 characters is written as 8 and then
  // takes 16 bytes.
  appendLE32(B, static_cast<uint32_t>(Text.size()));
  for (char16_t c : Text) appendLE16(B, c);
}
void appendAnsi(Bytes& B, const std::string& Text) {
  // Here the length is in bytes, with one byte per character.
  appendLE32(B, static_cast<uint32_t>(Text.size()));
  B.insert(B.end(), Text.begin(), Text.end());
}
void appendLegacyCaption(Bytes& B, const std::u16string& Caption) {
  // Only the text of such a caption is checked after loading; the reader has to step over the
  // other fields. Their values are all different, and their sizes matter: a caption of one
  // character takes 34 bytes, and a reader that skips too few or too many misreads everything
  // behind it.
  B.push_back(1);
  appendWide(B, Caption);
  B.push_back(2);
  appendLE32(B, 3);
  appendLE32(B, 4);
  appendAnsi(B, "Arial");
  B.push_back(5);
  B.push_back(6);
  appendLE32(B, 7);
  B.push_back(8);
  B.push_back(9);
  B.push_back(10);
}
Bytes oldSnapshotHeader(uint8_t Version, uint32_t Count) {
  Bytes b = bytesOf(std::string("\x10\0\0\0MULTIBMPSNAPSHOT", 20));
  b.push_back(Version);
  // From version 93 on the version byte is followed by the marker 102, the 0x66 seen in the
  // current header. Older headers go straight on to the compression byte.
  if (Version >= 93) appendLE32(b, 102);
  b.push_back(0);  // not compressed
  appendLE32(b, Count);
  b.push_back(0);  // no parameters
  // An empty store closes the header, so the caller appends its entry records directly behind it
  // and they may not refer to an image.
  const Bytes store = bytesOf(std::string("\x10\0\0\0VIRTUALIMAGELIST\x01\0\0\0\0", 25));
  b.insert(b.end(), store.begin(), store.end());
  return b;
}

TEST_F(SnapshotTest, OlderVersionsAreReadByTheirOwnRules) {
  struct Case {
    uint8_t version;
    bool ansiName, intDelay, tag, legacyCaptions, checked, dictionary;
  };
  // The rows sit on both sides of the format's changes: whole-number delays up to version 4, the
  // tag from 6, the long captions up to 7, the checked flag from 7 and the dictionary from 9.
  // Version 200 is read like the newest layout.
  const Case cases[] = {
      {1, true, true, false, true, false, false},    {4, false, true, false, true, false, false},
      {5, false, false, false, true, false, false},  {6, false, false, true, true, false, false},
      {7, false, false, true, true, true, false},    {8, false, false, true, false, true, false},
      {9, false, false, true, false, true, true},    {92, false, false, true, false, true, true},
      {93, false, false, true, false, true, true},   {200, false, false, true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    Bytes b = oldSnapshotHeader(c.version, 1);
    // Read as a signed number this is -1, the position that stands for an entry without image.
    appendLE32(b, 0xFFFFFFFFu);  // no image
    appendLE32(b, 0x00ABCDEF);
    if (c.ansiName) appendAnsi(b, "caf\xE9.bmp");
    else appendWide(b, u"café.bmp");
    appendLE32(b, 9);
    if (c.intDelay) {
      // The two forms carry different values, 250 and 250.5, so the check below also tells which
      // of them the reader took.
      appendLE32(b, 250);
    } else {
      const double delay = 250.5;
      uint64_t bits;
      // The bits are copied out and written lowest byte first, so the stream does not depend on
      // the byte order of the machine that runs the test.
      std::memcpy(&bits, &delay, 8);
      for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    if (c.tag) appendLE32(b, 77);
    for (const std::u16string caption : {u"t", u"i", u"b"}) {
      if (c.legacyCaptions) appendLegacyCaption(b, caption);
      else appendWide(b, caption);
    }
    if (c.checked) b.push_back(1);
    if (c.dictionary) appendWide(b, u"{\"k\":\"v\"}");

    TVXMultiBitmap m;
    TStringStream in(std::string(b.begin(), b.end()));
    ASSERT_TRUE(m.LoadSnapshot(&in));
    ASSERT_EQ(m.Count(), 1);
    const TVXImageInfo* e = m.GetImageInfo(0);
    EXPECT_EQ(e->Image, nullptr);
    EXPECT_EQ(e->Background, 0x00ABCDEF);
    EXPECT_EQ(e->FileName, "café.bmp");
    EXPECT_EQ(e->ID, 9);
    EXPECT_EQ(e->DelayTime, c.intDelay ? 250.0 : 250.5);
    // A field that the version does not store must come back with its default, here 0.
    EXPECT_EQ(e->Tag, c.tag ? 77 : 0);
    EXPECT_EQ(e->TopText, "t");
    EXPECT_EQ(e->InfoText, "i");
    EXPECT_EQ(e->BottomText, "b");
    EXPECT_EQ(e->Checked, c.checked);
    EXPECT_EQ(e->Dictionary != nullptr, c.dictionary);
    // Everything was read: nothing is left over.
    EXPECT_EQ(in.Position(), in.Size());
  }
}

// A container with known content, to see that failed loads leave it alone.
class HostileSnapshot : public SnapshotTest {
protected:
  void SetUp() override {
    // The base class comes first, as it installs the services and formats the tests rely on.
    SnapshotTest::SetUp();
    kept = patternImage(7, 3, vx24RGB, false, 90);
    target.AppendImage(kept.get());
    target.SetImageTag(0, 55);
    // Comes after the edits above, which may mark the container as changed. From here on a failed
    // load that sets the flag is caught by expectUnchanged.
    target.SetModified(false);
  }
  bool load(const std::string& Bytes, std::string* Reason = nullptr) {
    return loadReporting(Bytes, Reason, [&](TStream* In) { return target.LoadSnapshot(In); });
  }
  void expectUnchanged() {
    ASSERT_EQ(target.Count(), 1);
    // The parameter list is checked as well, because it has to stay as long as the image list.
    ASSERT_EQ(target.ParamsList()->Count(), 1);
    EXPECT_EQ(target.GetImageTag(0), 55);
    EXPECT_FALSE(target.Modified());
    TVXBitmap copy;
    target.CopyToVXBitmap(0, &copy);
    EXPECT_TRUE(sameImage(copy, *kept));
  }
  // Kept to two tiny images, so that cutting the stream at every length stays quick. The palette
  // format, the caption and the dictionary still bring in the variable parts of the format.
  std::string small(TVXSaveSnapshotOptions Options) {
    TVXMultiBitmap source;
    auto a = patternImage(3, 2, vx8p, false, 1);
    auto b = patternImage(2, 2, vx32RGB, true, 2);
    source.AppendImage(a.get());
    source.AppendImage(b.get());
    source.GetImageInfo(1)->TopText = "caption";
    source.GetImageDictionary(1)->Insert("k", 1);
    return snapshot(source, Options);
  }
  TVXMultiBitmap target;
  std::unique_ptr<TVXBitmap> kept;
};

TEST_F(HostileSnapshot, EveryTruncationFailsAndLeavesTheContainerAsItWas) {
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    const std::string stream = small(compressed ? TVXSaveSnapshotOptions{vxssoCompressed} : TVXSaveSnapshotOptions{});
    EXPECT_TRUE(everyTruncationFails(stream, [&](const std::string& prefix) {
      const bool ok = load(prefix);
      // Checked after each single cut and not just at the end, so the first prefix that leaves a
      // trace is the one that reports it.
      expectUnchanged();
      return ok;
    }));
  }
}

TEST_F(HostileSnapshot, DamagedStreamsAreRefusedWithAReason) {
  const std::string stream = small({});
  // The first entry record follows the store: header 31 bytes, the store's
  // header 25, two records of 56, the blocks.
  const size_t store = 31;
  // Header 31 + store header 25 + two records of 56 bytes puts the first image block at 168.
  const size_t blocks = store + 25 + 2 * 56;
  // The first block is two rows of 3 pixels, each padded to 4 bytes, and a palette of 256 * 3
  // bytes: 776 in all. The second takes 16 + 8 + 1 = 25, so the entries start at 168 + 776 + 25 =
  // 969.
  const size_t entries = blocks + (4 * 2 + 768) + (8 * 2 + 4 * 2 + 1);
  // Guards the arithmetic above: the first entry points to image 0, so four zero bytes must stand
  // here. If the layout changes, the test stops instead of damaging some other field.
  ASSERT_EQ(stream.substr(entries, 4), std::string("\0\0\0\0", 4));
  // The store holds images 0 and 1, so position 2 is just past the end, and position 1 makes both
  // entries claim the same image. The negative position is -2, because -1 is valid and means no
  // image. The file name length sits 8 bytes into the entry, behind the position and the
  // background.
  const Damage damages[] = {
      {"tag length", 0, {0x00, 0x00, 0x00, 0x40}},
      {"tag", 4, {'m'}},
      {"marker", 21, {0x67}},
      {"negative count", 26, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"count beyond the data", 26, {0x00, 0x00, 0x00, 0x10}},
      {"parameter sets", 30, {1}},
      {"store tag", store + 4, {'v'}},
      {"store block size", store + 25 + 8, {0x03}},
      {"image position past the store", entries, {0x02}},
      {"negative image position", entries, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"two entries on one image", entries, {0x01}},
      {"file name length", entries + 8, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"compression byte", 25, {1}},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::string reason;
    // Each damage is applied to a fresh copy of the whole stream, so the cases do not build on one
    // another.
    EXPECT_FALSE(load(damaged(stream, d), &reason));
    // The first reason stands: the store's own for a damaged store.
    EXPECT_TRUE(reason.find("Multi-image snapshot: ") == 0 || reason.find("Virtual image list stream: ") == 0)
        << reason;
    expectUnchanged();
  }
}

TEST_F(HostileSnapshot, CutOrDamagedParameterSetsLeaveTheContainerAsItWas) {
  const std::string stream = small({vxssoSaveIOParams});
  // Cut at every 13th byte: each parameter stream is several kilobytes.
  forEachPrefix(
      stream,
      [&](const std::string& prefix) {
        // Loading and checking happen for each prefix, so a set that was read completely before
        // the cut must not reach the container either.
        EXPECT_FALSE(load(prefix));
        expectUnchanged();
      },
      13);
  // The first parameter stream follows the first entry record; its magic
  // damaged, and its colour map count made absurd.
  const size_t magic = stream.find("VXIOPARAMSMAGIC");
  // Has to stop the test when the text is missing, since the offsets below are computed from it.
  ASSERT_NE(magic, std::string::npos);
  // The length of the text lies in the 4 bytes before it, and the 15 characters end at magic + 15,
  // where the next field starts. The last case sets the highest bit of that field, which makes it
  // negative as a signed number.
  const Damage damages[] = {
      {"parameter magic", magic, {'X'}},
      {"parameter magic length", magic - 4, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"parameter version cut off", magic + 15, {0x5B, 0x00, 0x00, 0x80}},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::string reason;
    EXPECT_FALSE(load(damaged(stream, d), &reason));
    EXPECT_EQ(reason.find("Multi-image snapshot: "), 0u) << reason;
    expectUnchanged();
  }
}

TEST_F(HostileSnapshot, BrokenCompressedDataAreRefused) {
  std::string stream = small({vxssoCompressed});
  // Byte 27 is the second byte of the zlib header, 40 lies further inside the packed data, and the
  // last but one belongs to the checksum that ends a zlib stream. The last case fails only if the
  // reader goes on to the end and checks that sum.
  for (size_t at : {size_t{27}, size_t{40}, stream.size() - 2}) {
    SCOPED_TRACE("byte " + std::to_string(at));
    std::string bad = stream;
    // An exclusive or with a value other than zero changes the byte whatever it held, so no case
    // can leave the stream intact by chance.
    bad[at] = static_cast<char>(bad[at] ^ 0x5A);
    EXPECT_FALSE(load(bad));
    expectUnchanged();
  }
}

}  // namespace
}  // namespace varnexa::testing

