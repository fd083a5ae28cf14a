// The virtual image list: images of every format in and out of the store,
// the bounded set of mapped images, reuse of freed blocks, lending, and the
// stream with its hostile forms.

#include "bitmap/virtual_image_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap_fixture.h"
#include "platform/rtl/streams.h"
#include "tests/support/bytes.h"
#include "tests/support/damaged_streams.h"
#include "tests/support/pattern_images.h"
#include "tests/support/truncation.h"

namespace varnexa::testing {
namespace {

// Adds nothing to BitmapTest but a name of its own, under which the tests below are grouped and
// from which HostileListStream derives.
class VirtualImageListTest : public BitmapTest {};

struct FormatCase {
  TVXPixelFormat format;
  bool alpha;
};

// Ten formats in thirteen rows: vx1g, vx8p and vx24RGB come both with and without alpha.
// StreamRoundTripPacksTheImagesWithoutHoles addresses rows 2, 4 and 5 by position, so the table
// needs at least six rows, and a reordering changes which formats that test deletes, names and
// resizes.
const FormatCase kFormats[] = {
    {vx1g, false},     {vx8p, false},    {vx8g, true},     {vx16g, false},   {vx24RGB, true},
    {vx32f, false},    {vxCMYK, false},  {vx48RGB, true},  {vxCIELab, false}, {vx32RGB, false},
    {vx1g, true},      {vx8p, true},     {vx24RGB, false},
};

// The text is returned by value, so it can be loaded into other lists after List and the stream
// are gone.
std::string saved(TVXVirtualImageList& List) {
  TStringStream stream;
  List.SaveToStream(&stream);
  return stream.DataString();
}

// Each store takes 13 formats times 2 ways in, 26 images in one list. Nothing is deleted between
// steps, so every image is added and read back beside all the earlier ones.
TEST_F(VirtualImageListTest, EveryFormatComesBackThroughBothWaysInAndBothStores) {
  for (bool useDisk : {true, false}) {
    TVXVirtualImageList list("VLTEST", useDisk);
    // The seed goes up with each image, so no two sources of one list share a seed. Pixels taken
    // from a neighbour's block would then not pass for the right ones.
    uint32_t seed = 1;
    for (const FormatCase& c : kFormats) {
      for (bool mapped : {true, false}) {
        SCOPED_TRACE("format " + std::to_string(c.format) + (c.alpha ? " with alpha" : "") +
                     (mapped ? " mapped" : " unmapped") + (useDisk ? " on disk" : " in memory"));
        auto source = patternImage(13, 7, c.format, c.alpha, seed++);
        void* image = mapped ? list.AddVXBitmap(source.get()) : list.AddVXBitmapNoMap(source.get());
        // Fatal, because the calls that follow take the handle.
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(list.GetImageWidth(image), 13);
        EXPECT_EQ(list.GetImageHeight(image), 7);
        EXPECT_EQ(list.GetImagePixelFormat(image), c.format);
        TVXBitmap copy;
        list.CopyToVXBitmap(image, &copy);
        EXPECT_TRUE(sameImage(copy, *source));
      }
    }
  }
}

TEST_F(VirtualImageListTest, AFileLocatedBitmapIsStoredRowByRow) {
  auto source = patternImage(40, 30, vx24RGB, true, 7);
  // Were the move to a file to fail quietly, the test would still pass, but on a bitmap held in
  // memory; hence the fatal check.
  ASSERT_TRUE(source->SetLocation(vxFile));
  TVXVirtualImageList list("VLTEST", true);
  void* image = list.AddVXBitmapNoMap(source.get());
  TVXBitmap copy;
  list.CopyToVXBitmap(image, &copy);
  EXPECT_TRUE(sameImage(copy, *source));
}

// Each request is turned down with a null handle, and the count at the end shows that none of them
// left an entry behind.
TEST_F(VirtualImageListTest, ImpossibleShapesMakeNoImage) {
  TVXVirtualImageList list("VLTEST", false);
  EXPECT_EQ(list.AddBlankImage(0, 5, 24, vx24RGB, false, false), nullptr);
  EXPECT_EQ(list.AddBlankImage(-3, 5, 24, vx24RGB, false, false), nullptr);
  // Bit count and format must agree: vx24RGB goes with 24 bits elsewhere in these tests, here it
  // is given 8.
  EXPECT_EQ(list.AddBlankImage(5, 5, 8, vx24RGB, false, false), nullptr);
  // 70000 * 70000 is 4,900,000,000 bytes, more than 32 bits can count (4,294,967,296), although
  // each side alone is an acceptable integer.
  EXPECT_EQ(list.AddBlankImage(70000, 70000, 8, vx8g, false, false), nullptr);
  // Never allocated, so it has no pixels to store.
  TVXBitmap empty;
  EXPECT_EQ(list.AddVXBitmap(&empty), nullptr);
  EXPECT_EQ(list.ImageCount(), 0);
}

TEST_F(VirtualImageListTest, AtMostOneMoreThanTheBoundStaysMappedOldestFirstOut) {
  TVXVirtualImageList list("VLTEST", true);
  // The numbers below rest on this default: 12 images are read, which is two more than the bound
  // and one more than can stay mapped.
  ASSERT_EQ(list.MaxImagesInMemory, 10);
  std::vector<void*> images;
  for (int i = 0; i < 12; ++i) images.push_back(list.AddBlankImage(8, 8, 8, vx8g, false, false));
  TVXBitmapOrigin origin;
  // Asking for the bits is what maps an image; the blank images were added without it.
  for (void* image : images) ASSERT_NE(list.GetImageBits(image, origin), nullptr);
  EXPECT_EQ(list.mappedCount(), 11);

  // Image 1 is the oldest mapping; reading it again makes it the newest, so
  // the next mapping pushes out image 2 instead and image 1 keeps its copy.
  TVXVirtualImageList recent("VLTEST", false);
  // With a bound of 2, three images can be mapped at once. After few[0], few[1] and few[2] are
  // read the set is full, and the next new mapping has to push one out.
  recent.MaxImagesInMemory = 2;
  std::vector<void*> few;
  for (int i = 0; i < 5; ++i) few.push_back(recent.AddBlankImage(4, 4, 8, vx8g, false, false));
  void* first = recent.GetImageBits(few[0], origin);
  recent.GetImageBits(few[1], origin);
  recent.GetImageBits(few[2], origin);
  // The same pointer shows that the image was still mapped and was not loaded a second time. The
  // order from oldest to newest is now few[1], few[2], few[0].
  EXPECT_EQ(recent.GetImageBits(few[0], origin), first);
  recent.GetImageBits(few[3], origin);
  // Memory is looked at directly, since GetImageBits would map the image again and hide whether it
  // had been pushed out.
  EXPECT_EQ(static_cast<TVXVirtualImage*>(few[0])->Memory, first);
  EXPECT_EQ(static_cast<TVXVirtualImage*>(few[1])->Memory, nullptr);
}

// Each large block is 16 * 16 * 3 = 768 bytes, each small one 4 * 4 = 16 bytes.
TEST_F(VirtualImageListTest, FreedBlocksAreReusedFirstFit) {
  TVXVirtualImageList list("VLTEST", false);
  void* a = list.AddBlankImage(16, 16, 24, vx24RGB, false, false);
  void* b = list.AddBlankImage(16, 16, 24, vx24RGB, false, false);
  // Stays in place behind b, so that deleting b leaves a hole between two blocks and not just a
  // shorter end of the store.
  list.AddBlankImage(16, 16, 24, vx24RGB, false, false);
  const int64_t posA = list.GetImageFilePos(a);
  const int64_t posB = list.GetImageFilePos(b);
  list.Delete(b);
  void* same = list.AddBlankImage(16, 16, 24, vx24RGB, false, false);
  EXPECT_EQ(list.GetImageFilePos(same), posB);
  // Now the hole is at posA, 768 bytes long. The first small image takes its first 16 bytes and
  // the rest remains free, so the second small image lands at posA + 16.
  list.Delete(a);
  void* smaller = list.AddBlankImage(4, 4, 8, vx8g, false, false);
  void* second = list.AddBlankImage(4, 4, 8, vx8g, false, false);
  EXPECT_EQ(list.GetImageFilePos(smaller), posA);
  EXPECT_EQ(list.GetImageFilePos(second), posA + 16);
}

// Sizes and formats alternate, from about 20 KB for an 8-bit image to about 60 KB for a 24-bit
// one, so the blocks are unequal and a wrong position shows in the pixels. Twelve images also
// exceed the default bound of 10 mapped ones.
TEST_F(VirtualImageListTest, ImagesKeepTheirPixelsAcrossStoreGrowthAndDeletes) {
  TVXVirtualImageList list("VLTEST", true);
  std::vector<std::unique_ptr<TVXBitmap>> sources;
  std::vector<void*> images;
  for (uint32_t i = 0; i < 12; ++i) {
    // Large enough that the store grows several times.
    sources.push_back(patternImage(200 + static_cast<int32_t>(i), 100, i % 2 ? vx24RGB : vx8p, i % 3 == 0, i));
    images.push_back(list.AddVXBitmap(sources.back().get()));
  }
  // Both deleted images are vx24RGB, and only number 3 has alpha. Their handles must not be used
  // again, which is why the loop below skips them.
  list.Delete(images[3]);
  list.Delete(images[7]);
  for (size_t i = 0; i < images.size(); ++i) {
    if (i == 3 || i == 7) continue;
    TVXBitmap copy;
    list.CopyToVXBitmap(images[i], &copy);
    EXPECT_TRUE(sameImage(copy, *sources[i])) << "image " << i;
  }
}

TEST_F(VirtualImageListTest, AlphaBitsAreNilForAnOpaquePlane) {
  TVXVirtualImageList list("VLTEST", false);
  auto opaque = patternImage(5, 5, vx24RGB, true, 1);
  // The plane exists and is full of 255, and SetFull marks it so. Null below therefore tells of an
  // opaque plane, as opposed to the missing one at the end of the test.
  opaque->AlphaChannel()->Fill(255.0);
  opaque->AlphaChannel()->SetFull(true);
  auto partial = patternImage(5, 5, vx24RGB, true, 2);
  TVXBitmapOrigin origin;
  EXPECT_EQ(list.GetAlphaBits(list.AddVXBitmap(opaque.get()), origin), nullptr);
  void* image = list.AddVXBitmap(partial.get());
  auto* bits = static_cast<const uint8_t*>(list.GetAlphaBits(image, origin));
  ASSERT_NE(bits, nullptr);
  // With the origin at the bottom left, the first byte of the bits belongs to row 4 of the 5 rows,
  // which is the row compared next.
  EXPECT_EQ(origin, vxboBOTTOMLEFT);
  // Bottom row first.
  EXPECT_EQ(0, std::memcmp(bits, partial->AlphaChannel()->ScanLine(4), 5));
  auto withoutAlpha = patternImage(5, 5, vx24RGB, false, 3);
  EXPECT_EQ(list.GetAlphaBits(list.AddVXBitmap(withoutAlpha.get()), origin), nullptr);
}

// Each GetBitmap needs a ReleaseBitmap of its own. The two loans here share one bitmap, which
// stays lent until the second is given back; whether changes reach the store is decided by the
// flag of each release.
TEST_F(VirtualImageListTest, LendingSharesOneBitmapAndWritesBackOnRequest) {
  TVXVirtualImageList list("VLTEST", true);
  auto source = patternImage(9, 6, vx24RGB, false, 4);
  void* image = list.AddVXBitmap(source.get());
  TVXBitmap* first = list.GetBitmap(image);
  TVXBitmap* second = list.GetBitmap(image);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(sameImage(*first, *source));
  first->SetPixels_vx24RGB(2, 3, TRGB{1, 2, 3});
  // Writes the changed pixel to the store while the other loan is still out, so the bitmap remains
  // valid and can be altered further.
  list.ReleaseBitmap(first, true);
  EXPECT_TRUE(static_cast<TVXVirtualImage*>(image)->Lent);
  // While lent, the sizes are the lent bitmap's.
  ASSERT_TRUE(first->Allocate(18, 12, vx24RGB));
  EXPECT_EQ(list.GetImageWidth(image), 18);
  // The last release, without writing back: the 18 x 12 shape is dropped, and the image is again
  // the 9 x 6 one stored by the release before, with its changed pixel.
  list.ReleaseBitmap(second, false);
  EXPECT_FALSE(static_cast<TVXVirtualImage*>(image)->Lent);
  TVXBitmap copy;
  list.CopyToVXBitmap(image, &copy);
  EXPECT_EQ(copy.Width(), 9);
  EXPECT_EQ(copy.GetPixels_vx24RGB(2, 3), (TRGB{1, 2, 3}));

  // A bitmap written back in another shape is placed anew.
  TVXBitmap* lent = list.GetBitmap(image);
  // Same width and height, but one byte per pixel instead of three, so the stored format and block
  // no longer match the bitmap.
  ASSERT_TRUE(lent->Allocate(9, 6, vx8g));
  list.ReleaseBitmap(lent, true);
  EXPECT_EQ(list.GetImagePixelFormat(image), vx8g);
  list.CopyToVXBitmap(image, &copy);
  EXPECT_EQ(copy.PixelFormat(), vx8g);
  list.ReleaseBitmap(&copy, false);  // not lent: ignored
}

// Two images carry names at once, so a lookup that returned merely the first image would fail for
// one of them. The second name has spaces and a letter outside ASCII.
TEST_F(VirtualImageListTest, IdentifiersAreFoundByTheirHash) {
  TVXVirtualImageList list("VLTEST", false);
  void* a = list.AddBlankImage(2, 2, 8, vx8g, false, false);
  void* b = list.AddBlankImage(2, 2, 8, vx8g, false, false);
  list.SetImageIdentifier(a, "first.jpg");
  list.SetImageIdentifier(b, "zweite Datei ä.png");
  EXPECT_EQ(list.GetImageByIdentifier("zweite Datei ä.png"), b);
  EXPECT_EQ(list.GetImageByIdentifier("first.jpg"), a);
  EXPECT_EQ(list.GetImageByIdentifier("missing"), nullptr);
  // An empty name finds nothing, just as an unknown one does.
  EXPECT_EQ(list.GetImageByIdentifier(""), nullptr);
  list.SetImageIdentifier(a, "");
  EXPECT_EQ(static_cast<TVXVirtualImage*>(a)->IdentifierHash, 0u);
}

// The source list has a gap where image 2 was. After loading, each block has to start where the
// one before it ended, so the gap must not travel through the stream; names and original widths
// must.
TEST_F(VirtualImageListTest, StreamRoundTripPacksTheImagesWithoutHoles) {
  TVXVirtualImageList list("VLTEST", true);
  std::vector<std::unique_ptr<TVXBitmap>> sources;
  std::vector<void*> images;
  uint32_t seed = 20;
  for (const FormatCase& c : kFormats) {
    sources.push_back(patternImage(11, 5, c.format, c.alpha, seed++));
    images.push_back(list.AddVXBitmap(sources.back().get()));
  }
  list.Delete(images[2]);
  list.SetImageIdentifier(images[4], "four");
  list.SetImageOriginalWidth(images[5], 1234);
  const std::string stream = saved(list);
  // The tag is a 32-bit little-endian length, 16, followed by its 16 letters. The literal holds
  // zero bytes, so its length of 20 is given explicitly; otherwise the string would end after the
  // first byte.
  EXPECT_EQ(stream.substr(0, 20), std::string("\x10\0\0\0VIRTUALIMAGELIST", 20));

  for (bool useDisk : {true, false}) {
    TVXVirtualImageList loaded("VLTEST", useDisk);
    TStringStream in(stream);
    ASSERT_TRUE(loaded.LoadFromStream(&in));
    ASSERT_EQ(loaded.ImageCount(), static_cast<int32_t>(sources.size()) - 1);
    int64_t expectedPos = 0;
    // i counts the loaded images and s the sources. When s reaches the deleted number 2 it steps
    // on to 3, so i = 2 is compared with source 3 and i = 3 with source 4.
    for (int32_t i = 0, s = 0; i < loaded.ImageCount(); ++i, ++s) {
      if (s == 2) ++s;
      void* image = loaded.GetImageFromIndex(i);
      EXPECT_EQ(loaded.GetImageFilePos(image), expectedPos);
      expectedPos += static_cast<TVXVirtualImage*>(image)->Size;
      EXPECT_FALSE(static_cast<TVXVirtualImage*>(image)->Lent);
      TVXBitmap copy;
      loaded.CopyToVXBitmap(image, &copy);
      EXPECT_TRUE(sameImage(copy, *sources[static_cast<size_t>(s)])) << "image " << i;
    }
    // Source 4 has moved down to index 3, and source 5 to index 4, because of the deleted image
    // before them.
    EXPECT_EQ(loaded.GetImageByIdentifier("four"), loaded.GetImageFromIndex(3));
    EXPECT_EQ(loaded.GetImageOriginalWidth(loaded.GetImageFromIndex(4)), 1234);
    // New images go after the loaded ones.
    auto extra = patternImage(3, 3, vx24RGB, false, 99);
    void* added = loaded.AddVXBitmap(extra.get());
    // expectedPos is now the sum of all loaded sizes, the first free position.
    EXPECT_EQ(loaded.GetImageFilePos(added), expectedPos);
    TVXBitmap copy;
    // Read again after the addition, to show that the new image did not overwrite the first block.
    loaded.CopyToVXBitmap(loaded.GetImageFromIndex(0), &copy);
    EXPECT_TRUE(sameImage(copy, *sources[0]));
  }
}

// The colour plane alone has 700 * 600 * 3 = 1,260,000 bytes and the alpha plane adds 420,000. The
// small image behind it shows that the large block ended at the right place.
TEST_F(VirtualImageListTest, BlocksLargerThanOneCopyStepComeBackWhole) {
  TVXVirtualImageList list("VLTEST", true);
  auto large = patternImage(700, 600, vx24RGB, true, 31);
  auto small = patternImage(3, 3, vx8g, false, 32);
  list.AddVXBitmapNoMap(large.get());
  list.AddVXBitmapNoMap(small.get());
  const std::string stream = saved(list);
  for (bool useDisk : {true, false}) {
    TVXVirtualImageList loaded("VLTEST", useDisk);
    TStringStream in(stream);
    ASSERT_TRUE(loaded.LoadFromStream(&in));
    TVXBitmap copy;
    loaded.CopyToVXBitmap(loaded.GetImageFromIndex(0), &copy);
    EXPECT_TRUE(sameImage(copy, *large));
    loaded.CopyToVXBitmap(loaded.GetImageFromIndex(1), &copy);
    EXPECT_TRUE(sameImage(copy, *small));
  }
}

TEST_F(VirtualImageListTest, ThreadsAddReadAndLendAtOnce) {
  TVXVirtualImageList list("VLTEST", true);
  // A low bound makes the two threads push out each other's mappings all the time.
  list.MaxImagesInMemory = 3;
  auto work = [&list](uint32_t seed, bool* ok) {
    for (uint32_t i = 0; i < 40; ++i) {
      auto source = patternImage(17, 9, i % 2 ? vx24RGB : vx8g, i % 3 == 0, seed + i);
      void* image = list.AddVXBitmapNoMap(source.get());
      TVXBitmap copy;
      list.CopyToVXBitmap(image, &copy);
      TVXBitmap* lent = list.GetBitmap(image);
      // The null checks come first, so a failed loan is never dereferenced. Each thread writes
      // only its own flag, and both are read after the join.
      if (!image || !lent || !sameImage(copy, *source) || !sameImage(*lent, *source)) *ok = false;
      list.ReleaseBitmap(lent, false);
    }
  };
  bool ok1 = true, ok2 = true;
  // Seeds 1000 to 1039 here and 1 to 40 in the main thread do not overlap, so an image that came
  // from the other thread would not match.
  std::thread other(work, 1000u, &ok2);
  work(1u, &ok1);
  other.join();
  EXPECT_TRUE(ok1);
  EXPECT_TRUE(ok2);
  EXPECT_EQ(list.ImageCount(), 80);
}

// A list holding two known images, to see that failed loads leave it alone.
class HostileListStream : public VirtualImageListTest {
protected:
  void SetUp() override {
    VirtualImageListTest::SetUp();
    list = std::make_unique<TVXVirtualImageList>("VLTEST", false);
    // One source for both images, so either can be compared with it later.
    kept = patternImage(6, 4, vx24RGB, true, 5);
    list->AddVXBitmap(kept.get());
    list->AddVXBitmap(kept.get());
  }
  // Image 1 is the one compared; it lies behind image 0 in the store, so a shifted position would
  // show as well. The fatal check leaves only this function, not the calling test.
  void expectUnchanged() {
    ASSERT_EQ(list->ImageCount(), 2);
    TVXBitmap copy;
    list->CopyToVXBitmap(list->GetImageFromIndex(1), &copy);
    EXPECT_TRUE(sameImage(copy, *kept));
  }
  // Hands the list's loader to loadReporting, which supplies the stream; Reason may be null when
  // the caller does not care why a load failed.
  bool load(const std::string& Bytes, std::string* Reason = nullptr) {
    return loadReporting(Bytes, Reason, [&](TStream* In) { return list->LoadFromStream(In); });
  }
  std::unique_ptr<TVXVirtualImageList> list;
  std::unique_ptr<TVXBitmap> kept;
};

// Two unlike records: a palette image of 5 x 3 without alpha, then a vx32RGB one of 4 x 2 with
// alpha. The damaged fields in DamagedFieldsAreRefusedWithAReason are chosen to contradict just
// these shapes.
std::string validStream() {
  TVXVirtualImageList source("VLTEST", false);
  auto a = patternImage(5, 3, vx8p, false, 8);
  auto b = patternImage(4, 2, vx32RGB, true, 9);
  source.AddVXBitmap(a.get());
  source.AddVXBitmap(b.get());
  return saved(source);
}

// The same list goes through every prefix, so a partial load that altered it would be noticed at
// once, at the prefix that did it.
TEST_F(HostileListStream, EveryTruncationFailsAndLeavesTheListAsItWas) {
  const std::string stream = validStream();
  EXPECT_TRUE(everyTruncationFails(stream, [&](const std::string& prefix) {
    const bool ok = load(prefix);
    expectUnchanged();
    return ok;
  }));
}

TEST_F(HostileListStream, DamagedFieldsAreRefusedWithAReason) {
  // The header is 4 bytes of tag length, 16 of tag, one byte at offset 20 and the count at 21,
  // which makes 25. The second record starts at 25 + 56 = 81.
  const std::string stream = validStream();
  // Offsets in the stream: header 25 bytes, then records of 56.
  const Damage damages[] = {
      {"tag length", 0, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"tag text", 4, {'X'}},
      {"count beyond the data", 21, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"size of the first block", 25 + 8, {0x01, 0x00, 0x00, 0x00, 0x01}},
      {"negative size", 25 + 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"width", 25 + 36, {0x00, 0x00, 0x01, 0x00}},
      {"negative height", 25 + 40, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"bit count", 25 + 44, {24}},
      {"pixel format", 25 + 48, {200}},
      {"alpha flag of the second", 25 + 56 + 32, {0}},
  };
  // Each entry damages a fresh copy of the stream. The first block size, for example, becomes
  // 0x100000001, or 4,294,967,297, which would look like 1 if it were cut to 32 bits; the width of
  // 5 becomes 65536; and the bit count becomes 24 for an 8-bit palette image.
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::string reason;
    EXPECT_FALSE(load(damaged(stream, d), &reason));
    // The text must name the list's stream, so a failure that comes from elsewhere does not count
    // as a refusal.
    EXPECT_NE(reason.find("Virtual image list stream"), std::string::npos) << reason;
    expectUnchanged();
  }
}

// Such a load succeeds and still does not clear the list. The 21 bytes are tag length, tag and the
// byte after it; the appended count completes the header of 25 bytes.
TEST_F(HostileListStream, ACountOfZeroKeepsTheImages) {
  Bytes empty = bytesOf(std::string("\x10\0\0\0VIRTUALIMAGELIST\x01", 21));
  appendLE32(empty, 0);
  EXPECT_TRUE(load(std::string(empty.begin(), empty.end())));
  expectUnchanged();
  Bytes negative = bytesOf(std::string("\x10\0\0\0VIRTUALIMAGELIST\x01", 21));
  // Read as a signed number this is -2,147,483,648, and it is treated as zero is.
  appendLE32(negative, 0x80000000u);
  EXPECT_TRUE(load(std::string(negative.begin(), negative.end())));
  expectUnchanged();
}

}  // namespace
}  // namespace varnexa::testing
