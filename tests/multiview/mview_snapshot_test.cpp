// The grid's snapshot stream: round trips of a list with images, texts,
// file-only entries and rendered thumbnails in every combination of the
// options, the class check and the descendant's extra data, and streams
// that are cut, damaged or hostile, which must be refused with the list
// left as it was.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/virtual_image_list.h"
#include "foundation/failure.h"
#include "foundation/hash_stream.h"
#include "foundation/stream_records.h"
#include "io/io_params.h"
#include "mio/multi_bitmap.h"
#include "multiview/mview_snapshot.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "tests/support/damaged_streams.h"
#include "tests/support/files.h"
#include "tests/support/pattern_images.h"
#include "tests/support/truncation.h"

namespace varnexa {
namespace {

// Where the parts of a snapshot start: the mark's length and text, the
// version, the class and the body length come first.
constexpr size_t kCchTestBodyAt = 4 + 13 + 1 + 4 + 8;
// Byte 75: the body starts at 30 with one byte of flags, followed by 44 bytes of settings, and the
// entry count comes right after them. A field added to the settings moves this offset and those
// used in the damage cases below.
constexpr size_t kCchTestCountAt = kCchTestBodyAt + 1 + 44;

// Each test gets a filled source list with its thumbnail cache and settings, and a target list
// with one entry of its own. save() turns the source into bytes, load() reads bytes into the
// target, and targetUntouched() tells whether a refused load left the target as SetUp made it. A
// successful load replaces the target's entry, so targetUntouched() has no meaning after one.
class MViewSnapshot : public ::testing::Test {
protected:
  void SetUp() override {
    images.push_back(testing::patternImage(12, 8, vx24RGB, false, 11));
    images.push_back(testing::patternImage(9, 7, vx24RGB, true, 12));
    thumbs.push_back(testing::patternImage(6, 4, vx24RGB, false, 21));
    thumbs.push_back(testing::patternImage(5, 4, vx24RGB, false, 22));

    source.AppendImage(images[0].get());
    // Put in between the two appends, this entry takes index 1, so images[1] ends up at index 2.
    // The tests rely on that shift: source entry 2 belongs to images[1] and thumbs[1].
    source.InsertImage(1);  // file only, waiting to be loaded
    source.AppendImage(images[1].get());
    // Only entry 0 gets a value of its own here, which later shows whether the parameters
    // travelled with the snapshot.
    source.GetParams(0)->JPEG_Quality = 61;
    struct Fields {
      const char* file;
      const char* top;
      uint8_t kind;
      double created;
      int64_t size;
      bool filtered;
    } fields[] = {{"/pics/a.png", "first", 0, 45000.5, 1234, false},
                  {"/pics/later ä.jpg", "", 0, 0, 0, true},
                  {"/pics/folder", "third", 2, 45001.25, -1, false}};
    for (int32_t i = 0; i < 3; ++i) {
      TVXImageInfo* e = source.GetImageInfo(i);
      e->FileName = fields[i].file;
      e->TopText = fields[i].top;
      e->InfoText = "info " + std::to_string(i);
      e->BottomText = "bottom";
      e->ItemKind = fields[i].kind;
      e->CreateDate = fields[i].created;
      // One day apart from the creation date, so that a mix-up of the two fields would show in the
      // comparison.
      e->EditDate = fields[i].created + 1;
      e->FileSize = fields[i].size;
      e->Filtered = fields[i].filtered;
    }
    // Entry 1 alone is checked, so both values of the flag go through the round trip.
    source.GetImageInfo(1)->Checked = true;
    // Rendered thumbnails of the first and the last entry.
    for (const int32_t i : {0, 2}) {
      void* handle = cache.AddVXBitmap(thumbs[i == 0 ? 0 : 1].get());
      // The original size differs per entry, 1000 x 700 for entry 0 and 1002 x 702 for entry 2, so
      // thumbnails assigned to the wrong entry are noticed even apart from their pixels.
      cache.SetImageOriginalWidth(handle, 1000 + i);
      cache.SetImageOriginalHeight(handle, 700 + i);
      cache.SetImageIdentifier(handle, source.GetImageInfo(i)->FileName);
      // The entry refers to its thumbnail by the cache's handle. Entry 1 gets none, and must still
      // have none after loading.
      source.GetImageInfo(i)->CacheImage = handle;
    }
    settings.StoreType = 1;
    settings.ThumbWidth = 140;
    settings.ThumbHeight = 90;
    settings.Style = 3;
    settings.Zoom = 75.5;
    settings.GridWidth = 4;
    settings.DefaultTopText = 1;
    settings.DefaultInfoText = 4;
    settings.DefaultBottomText = 23;
    // The last valid index of a list of three; the damage cases use 3 to step just past it.
    settings.SelectedImage = 2;

    // The list a snapshot is loaded into holds one entry of its own.
    target.AppendImage(testing::patternImage(3, 3, vx24RGB, false, 99).get());
    target.GetImageInfo(0)->TopText = "before";
    // Kept as a bare handle for comparison, so a refused load that rebuilt an identical image
    // would still be caught.
    ownImage = target.GetImageInfo(0)->Image;
  }

  std::string save(bool Compressed, bool SaveCache, bool SaveParams, int32_t ClassID = VXMViewSnapshotClassID,
                   const TVXMViewSnapshotParamsEvent& Extra = nullptr) {
    TStringStream out;
    // The order of the switches differs from this helper's own: the cache comes before the
    // compression here. Since all are bool, swapping them would compile without complaint.
    VXSaveMViewSnapshot(&out, ClassID, source, &cache, settings, SaveCache, Compressed, SaveParams, nullptr, Extra);
    return out.DataString();
  }
  bool load(const std::string& Bytes, TVXMViewSnapshotContent& Loaded, int32_t ClassID = VXMViewSnapshotClassID,
            const TVXMViewSnapshotParamsEvent& Extra = nullptr) {
    TStringStream in(Bytes);
    return VXLoadMViewSnapshot(&in, ClassID, target, false, nullptr, Extra, Loaded);
  }
  // The target still holds only its own entry, in the same store.
  ::testing::AssertionResult targetUntouched(bool ComparePixels = true) {
    // The cheap checks come first, and the count must, because the lines below read entry 0.
    if (target.Count() != 1) return ::testing::AssertionFailure() << target.Count() << " entries";
    if (target.GetImageInfo(0)->TopText != "before") return ::testing::AssertionFailure() << "text changed";
    if (target.GetImageInfo(0)->Image != ownImage) return ::testing::AssertionFailure() << "image replaced";
    // The loops over each cut or byte stop here to stay fast; a full comparison with the pixels
    // follows once after the loop.
    if (!ComparePixels) return ::testing::AssertionSuccess();
    TVXBitmap own;
    target.CopyToVXBitmap(0, &own);
    auto expected = testing::patternImage(3, 3, vx24RGB, false, 99);
    return testing::sameImage(own, *expected);
  }

  std::vector<std::unique_ptr<TVXBitmap>> images;
  std::vector<std::unique_ptr<TVXBitmap>> thumbs;
  TVXMultiBitmap source{false};
  TVXVirtualImageList cache{"ICACHE", false};
  TVXMViewSnapshotSettings settings;
  TVXMultiBitmap target{false};
  void* ownImage = nullptr;
};

TEST_F(MViewSnapshot, RoundTripsInEveryForm) {
  for (int form = 0; form < 8; ++form) {
    // The three low bits of form select the options, so form 5 (binary 101) is compressed, without
    // the cache and with the parameters.
    const bool compressed = form & 1, withCache = form & 2, withParams = form & 4;
    SCOPED_TRACE("compressed " + std::to_string(compressed) + ", cache " + std::to_string(withCache) +
                 ", parameters " + std::to_string(withParams));
    TVXMViewSnapshotContent loaded;
    ASSERT_TRUE(load(save(compressed, withCache, withParams), loaded));
    // Exactly three, not four: loading replaces what the target held instead of appending to it.
    // From the second form on, the entries replaced are those of the round before.
    ASSERT_EQ(target.Count(), 3);
    EXPECT_EQ(loaded.Version, VXMViewSnapshotVersion);

    const TVXMViewSnapshotSettings& s = loaded.Settings;
    EXPECT_EQ(s.StoreType, 1);
    EXPECT_EQ(s.ThumbWidth, 140);
    EXPECT_EQ(s.ThumbHeight, 90);
    EXPECT_EQ(s.Style, 3);
    EXPECT_EQ(s.Zoom, 75.5);
    EXPECT_EQ(s.GridWidth, 4);
    EXPECT_EQ(s.DefaultTopText, 1);
    EXPECT_EQ(s.DefaultInfoText, 4);
    EXPECT_EQ(s.DefaultBottomText, 23);
    EXPECT_EQ(s.SelectedImage, 2);

    for (int32_t i = 0; i < 3; ++i) {
      const TVXImageInfo* a = source.GetImageInfo(i);
      const TVXImageInfo* b = target.GetImageInfo(i);
      EXPECT_EQ(b->FileName, a->FileName) << i;
      EXPECT_EQ(b->TopText, a->TopText) << i;
      EXPECT_EQ(b->InfoText, a->InfoText) << i;
      EXPECT_EQ(b->BottomText, a->BottomText) << i;
      EXPECT_EQ(b->Checked, a->Checked) << i;
      EXPECT_EQ(b->ItemKind, a->ItemKind) << i;
      EXPECT_EQ(b->CreateDate, a->CreateDate) << i;
      EXPECT_EQ(b->EditDate, a->EditDate) << i;
      EXPECT_EQ(b->FileSize, a->FileSize) << i;
      EXPECT_EQ(b->Filtered, a->Filtered) << i;
    }
    // A file-only entry comes back without an image but keeps its place, so the indices after it
    // stay aligned.
    EXPECT_EQ(target.GetImageInfo(1)->Image, nullptr);
    TVXBitmap back;
    target.CopyToVXBitmap(0, &back);
    EXPECT_TRUE(testing::sameImage(back, *images[0]));
    target.CopyToVXBitmap(2, &back);
    EXPECT_TRUE(testing::sameImage(back, *images[1]));
    // Checks both directions: with the parameters the quality must be 61, and without them it must
    // not be. This works only while 61 is not the default quality.
    EXPECT_EQ(target.GetParams(0)->JPEG_Quality == 61, withParams);

    ASSERT_NE(loaded.DisplayCache, nullptr);
    TVXVirtualImageList& c = *loaded.DisplayCache;
    EXPECT_EQ(target.GetImageInfo(1)->CacheImage, nullptr);
    // Without a saved cache the loader still supplies a cache object, but an empty one, and the
    // entries hold no handles.
    if (!withCache) {
      EXPECT_EQ(c.ImageCount(), 0);
      EXPECT_EQ(target.GetImageInfo(0)->CacheImage, nullptr);
      continue;
    }
    ASSERT_EQ(c.ImageCount(), 2);
    for (const int32_t i : {0, 2}) {
      // The handle is looked up in the loaded cache, not the source's: the entries must have been
      // linked to the new thumbnails.
      void* handle = target.GetImageInfo(i)->CacheImage;
      ASSERT_NE(handle, nullptr) << i;
      c.CopyToVXBitmap(handle, &back);
      EXPECT_TRUE(testing::sameImage(back, *thumbs[i == 0 ? 0 : 1])) << i;
      EXPECT_EQ(c.GetImageOriginalWidth(handle), 1000 + i);
      EXPECT_EQ(c.GetImageOriginalHeight(handle), 700 + i);
      // Found again by the identifier it was cached under.
      EXPECT_EQ(c.GetImageByIdentifier(target.GetImageInfo(i)->FileName), handle) << i;
    }
  }
}

TEST_F(MViewSnapshot, ClassAndExtraData) {
  const auto writeExtra = [](TObject*, TStream* Stream, int32_t Version) {
    EXPECT_EQ(Version, VXMViewSnapshotVersion);
    VXWriteAnsiStringToStream(Stream, "/home/folder");
    Stream->WriteValue<int32_t>(7);
  };
  const std::string bytes = save(true, true, false, 101, writeExtra);
  TVXMViewSnapshotContent loaded;
  {
    FailureScope scope;
    // Loaded with the default class, a snapshot written as class 101 has to be refused, and the
    // reason must name the class found.
    EXPECT_FALSE(load(bytes, loaded));
    EXPECT_NE(scope.reason().find("class 101"), std::string::npos) << scope.reason();
  }
  EXPECT_TRUE(targetUntouched());

  // A descendant that cannot read its data refuses the snapshot.
  const auto refuse = [](TObject*, TStream* Stream, int32_t) {
    std::string folder;
    VXReadAnsiStringFromStream(Stream, folder);
    throw EReadError("folder unknown");
  };
  // The exception thrown by the reading handler does not reach the caller; load answers false. A
  // writing handler's exception, in contrast, passes through the save, as the file test expects.
  EXPECT_FALSE(load(bytes, loaded, 101, refuse));
  EXPECT_TRUE(targetUntouched());
  EXPECT_EQ(loaded.DisplayCache, nullptr);

  std::string folder;
  int32_t number = 0;
  // Starts at a value that cannot be right, so a handler that is never called fails the test.
  int64_t left = -1;
  const auto readExtra = [&](TObject*, TStream* Stream, int32_t Version) {
    EXPECT_EQ(Version, VXMViewSnapshotVersion);
    VXReadAnsiStringFromStream(Stream, folder);
    number = Stream->ReadValue<int32_t>();
    // The handler's stream must end with the extra data: after the string and the number nothing
    // may remain, so the digest is not visible to the handler.
    left = Stream->Size() - Stream->Position();
  };
  ASSERT_TRUE(load(bytes, loaded, 101, readExtra));
  EXPECT_EQ(folder, "/home/folder");
  EXPECT_EQ(number, 7);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(target.Count(), 3);
}

TEST_F(MViewSnapshot, EveryCutIsRefusedWithTheListUntouched) {
  for (const bool compressed : {false, true}) {
    const std::string bytes = save(compressed, true, true);
    EXPECT_TRUE(testing::everyTruncationFails(bytes, [&](const std::string& Prefix) {
      TVXMViewSnapshotContent loaded;
      const bool ok = load(Prefix, loaded);
      // Checked inside the callback, after each single cut, so a change cannot be hidden by a
      // later attempt.
      EXPECT_TRUE(targetUntouched(false));
      return ok;
    })) << "compressed " << compressed;
  }
  EXPECT_TRUE(targetUntouched());
}

TEST_F(MViewSnapshot, EveryChangedByteIsRefusedWithTheListUntouched) {
  const std::string bytes = save(true, true, true);
  size_t taken = 0;
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::string damaged = bytes;
    // Flipping the lowest bit changes each byte for certain. In the digest's hex text it gives a
    // different character, never the same letter in the other case.
    damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
    TVXMViewSnapshotContent loaded;
    if (load(damaged, loaded) && ++taken < 5) ADD_FAILURE() << "taken with byte " << at << " changed";
    if (!targetUntouched(false)) {
      ADD_FAILURE() << "the list changed with byte " << at << " changed";
      // Once the list has changed, all later positions would fail the same check, so the first one
      // is enough.
      break;
    }
  }
  EXPECT_EQ(taken, 0u);
  EXPECT_TRUE(targetUntouched());
  // What follows the snapshot in the stream is left there for the caller.
  TStringStream in(bytes + "more");
  TVXMViewSnapshotContent loaded;
  EXPECT_TRUE(VXLoadMViewSnapshot(&in, VXMViewSnapshotClassID, target, false, nullptr, nullptr, loaded));
  EXPECT_EQ(in.Position(), static_cast<int64_t>(bytes.size()));
}

// Values that pass the digest (written by a hostile program, not damaged
// on the way) are still checked.
TEST_F(MViewSnapshot, HostileValuesBehindAValidDigestAreRefused) {
  // Saved uncompressed, so that the fixed offsets of the cases meet the plain fields. The cache is
  // included, the parameters are not.
  const std::string bytes = save(false, true, false);
  // Recomputes the digest over the changed body. Without this the digest mismatch alone would
  // refuse the stream, and the checks of the values would go untested.
  auto withDigest = [](std::string Stream) {
    // The body lies between the 30 byte header and the 32 characters of the digest at the end: a
    // stream of 1000 bytes has a body of 938.
    const size_t bodyLength = Stream.size() - kCchTestBodyAt - 32;
    TVXHashStream hash(CALG_MD5, false);
    hash.WriteBuffer(Stream.data() + kCchTestBodyAt, static_cast<int64_t>(bodyLength));
    const std::string digest = hash.GetHash();
    Stream.replace(Stream.size() - 32, 32, digest);
    return Stream;
  };
  auto le32 = [](int32_t Value) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &Value, 4);
    return b;
  };
  // Most values lie just past a limit: 4 entries where three were saved, or selected image 3 where
  // 2 is the last. Others are extreme: the image list's eight bytes read as the largest signed
  // 64-bit number, to which nothing can be added without overflow. The settings' offsets count
  // from the byte after the flags: the store type at 0, the style at 12, a default text at 32 and
  // the selected image at 40.
  const testing::Damage cases[] = {
      {"entries", kCchTestCountAt, le32(0x7FFFFFFF)},
      {"entries", kCchTestCountAt, le32(-1)},
      {"entries", kCchTestCountAt, le32(4)},
      {"store type", kCchTestBodyAt + 1, le32(3)},
      {"style", kCchTestBodyAt + 1 + 12, le32(5)},
      {"default text", kCchTestBodyAt + 1 + 32, le32(24)},
      {"selected image", kCchTestBodyAt + 1 + 40, le32(3)},
      {"image list", kCchTestCountAt + 4, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"flags", kCchTestBodyAt, {0x80}},
  };
  for (const testing::Damage& d : cases) {
    std::string reason;
    EXPECT_FALSE(testing::loadReporting(withDigest(testing::damaged(bytes, d)), &reason, [&](TStream* In) {
      TVXMViewSnapshotContent loaded;
      return VXLoadMViewSnapshot(In, VXMViewSnapshotClassID, target, false, nullptr, nullptr, loaded);
    })) << d.what;
    // The reason must come from the snapshot's own checks; a refusal for some unrelated cause does
    // not count.
    EXPECT_NE(reason.find("Grid snapshot"), std::string::npos) << d.what << ": " << reason;
    EXPECT_TRUE(targetUntouched()) << d.what;
  }
  // A body claimed longer than the stream.
  std::string longer = bytes;
  // The body length fills bytes 22 to 29, lowest byte first. Byte 28 is the second highest, so the
  // length becomes huge yet stays positive and is not caught merely as negative. The digest needs
  // no renewal, as it covers only the body.
  longer[kCchTestBodyAt - 2] = 0x7F;
  TVXMViewSnapshotContent loaded;
  EXPECT_FALSE(load(longer, loaded));
  EXPECT_TRUE(targetUntouched());
}

TEST_F(MViewSnapshot, FileIsReplacedOnlyByAWholeSnapshot) {
  testing::TempFolder folder("vxmview_snap");
  const std::string file = folder.path("grid.snap");
  VXSaveMViewSnapshot(file, VXMViewSnapshotClassID, source, &cache, settings, true, true, false, nullptr, nullptr);
  // Kept whole, to be compared with the file after the save that fails.
  const std::string first = testing::readText(file);

  const auto failing = [](TObject*, TStream*, int32_t) { throw EWriteError("disk full"); };
  // Here the exception must reach the caller, who otherwise would take the old file for the new
  // snapshot.
  EXPECT_THROW(VXSaveMViewSnapshot(file, VXMViewSnapshotClassID, source, &cache, settings, false, false, false,
                                   nullptr, failing),
               EWriteError);
  EXPECT_EQ(testing::readText(file), first);
  // Only grid.snap may be in the folder, so the failed save must not leave a partial file beside
  // it.
  EXPECT_EQ(testing::folderEntries(folder.path()).size(), 1u);

  TVXMViewSnapshotContent loaded;
  // The surviving file is also loaded, and its two thumbnails show that it is the first snapshot:
  // the failed one was to be saved without the cache.
  ASSERT_TRUE(VXLoadMViewSnapshot(file, VXMViewSnapshotClassID, target, false, nullptr, nullptr, loaded));
  EXPECT_EQ(target.Count(), 3);
  EXPECT_EQ(loaded.DisplayCache->ImageCount(), 2);
}

}  // namespace
}  // namespace varnexa
