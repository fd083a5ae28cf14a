// The multi-image container: entries and parameter sets in step, copies in
// and out, lending, loading on demand, digests and the view refresh.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/virtual_image_list.h"
#include "foundation/definitions.h"
#include "foundation/dictionary.h"
#include "io/io_params.h"
#include "mio/multi_params.h"
#include "multi_fixture.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "tests/support/pattern_images.h"
#include "tests/support/pixels.h"
#include "tests/support/reference_image.h"

namespace varnexa::testing {
namespace {

// Drives a TVXMultiBitmap through its public calls and checks that the list of entries, the
// parallel list of parameter sets and the stored pixels stay consistent. Typical tests append
// small synthetic images and compare what comes back by copy, as a lent bitmap or as a digest. A
// ChangeLog records the index of each change notification from the moment it is attached, with -1
// standing for the list as a whole. An entry may exist without an image, and several tests use
// such entries to reach the load-on-demand and error paths.
class ContainerTest : public MultiBitmapTest {};

TEST_F(ContainerTest, ANewContainerIsEmptyWithItsDefaults) {
  TVXMultiBitmap m;
  EXPECT_EQ(m.Count(), 0);
  EXPECT_TRUE(m.ParamsEnabled());
  EXPECT_EQ(m.ImageCacheSize(), 100);
  EXPECT_TRUE(m.ImageCacheUseDisk());
  EXPECT_EQ(m.imageList()->MaxImagesInMemory, 100);
  EXPECT_EQ(m.ParamsList()->Count(), 0);
  EXPECT_FALSE(m.Modified());
}

TEST_F(ContainerTest, InsertAndDeleteKeepEntriesAndParameterSetsInStep) {
  TVXMultiBitmap m;
  ChangeLog log;
  log.attach(m);
  auto red = plainImage(4, 3, TRGB{0, 0, 255});
  auto green = plainImage(5, 3, TRGB{0, 255, 0});
  EXPECT_EQ(m.AppendImage(red.get()), 0);
  EXPECT_EQ(m.AppendImage(green.get()), 1);
  EXPECT_EQ(m.AppendImage(6, 2, vx8g), 2);
  EXPECT_EQ(m.ParamsList()->Count(), 3);
  EXPECT_TRUE(m.Modified());
  // Insertion notifies the list, then the new image.
  EXPECT_EQ(log.indexes, (std::vector<int32_t>{-1, 0, -1, 1, -1, 2}));

  // The later comparison is by address: when entry 0 goes, green moves from index 1 to 0, and the
  // very same parameter set must move with it rather than be rebuilt.
  TIOParams* paramsOfGreen = m.GetParams(1);
  m.DeleteImage(0);
  EXPECT_EQ(m.Count(), 2);
  EXPECT_EQ(m.ParamsList()->Count(), 2);
  EXPECT_EQ(m.GetParams(0), paramsOfGreen);
  EXPECT_EQ(m.GetImageWidth(0), 5);
  EXPECT_EQ(m.GetImageBitCount(1), 8);

  // An index past the end is clamped. With two entries, 7 becomes 2, so the new entry goes last;
  // it has no image yet, hence the width of 0.
  m.InsertImage(m.Count() + 5);
  EXPECT_EQ(m.Count(), 3);
  EXPECT_EQ(m.GetImageWidth(2), 0);
  EXPECT_EQ(m.GetImageBackground(2), static_cast<TColor>(0xFF000005));
  // A negative index is refused, not clamped. Both counts are checked afterwards, because a throw
  // between the two insertions would leave one list longer than the other.
  EXPECT_THROW(m.InsertImage(-1), EListError);
  EXPECT_EQ(m.Count(), 3);
  EXPECT_EQ(m.ParamsList()->Count(), 3);

  // Deleting a missing entry is silently ignored, unlike inserting at -1.
  m.DeleteImage(7);
  EXPECT_EQ(m.Count(), 3);
  m.Clear();
  EXPECT_EQ(m.Count(), 0);
  EXPECT_EQ(m.ParamsList()->Count(), 0);
}

TEST_F(ContainerTest, InvalidIndexesGiveEmptyValuesAndChangeNothing) {
  TVXMultiBitmap m;
  // One entry without an image makes 0 the only valid index, so the loop probes below the range,
  // just past it and far past it. Index 0 itself serves further down for the case of a valid entry
  // that has no image.
  m.AppendImage();
  ChangeLog log;
  log.attach(m);
  for (int32_t idx : {-1, 1, 50}) {
    EXPECT_EQ(m.GetImageInfo(idx), nullptr);
    EXPECT_EQ(m.GetParams(idx), nullptr);
    EXPECT_EQ(m.GetImageWidth(idx), 0);
    EXPECT_EQ(m.GetImageTag(idx), 0);
    EXPECT_EQ(m.GetImageFileName(idx), "");
    EXPECT_EQ(m.GetImageDictionary(idx), nullptr);
    EXPECT_EQ(m.GetImageHash(idx), "");
    EXPECT_EQ(m.GetTVXBitmap(idx), nullptr);
    m.SetImageTag(idx, 3);
    m.SetImageBackground(idx, 1);
    m.SetImageDelayTime(idx, 2);
    // Releasing is stricter than the calls above it: they answer with null, zero or an empty
    // string, or do nothing, while this one throws.
    EXPECT_THROW(m.ReleaseBitmap(idx, false), EListError);
  }
  auto image = plainImage(2, 2, TRGB{});
  // The cast selects the bitmap overload for a null argument. A null image at a valid index and a
  // real image at the missing index 3 must both be ignored without a notification; the empty log
  // covers the setters in the loop too.
  m.SetImage(0, static_cast<TVXBaseBitmap*>(nullptr));
  m.SetImage(3, static_cast<TVXBaseBitmap*>(image.get()));
  EXPECT_TRUE(log.indexes.empty());
  // Index 0 exists but has no image and index 4 does not exist. Both raise the same exception type
  // when pixels are needed.
  EXPECT_THROW(m.CopyToVXBitmap(0, image.get()), EVXException);
  EXPECT_THROW(m.CopyToVXBitmap(4, image.get()), EVXException);
  EXPECT_THROW(m.Flip(0, fdHorizontal), EVXException);
  EXPECT_THROW(m.GetImageToFile(0, path("none.png"), nullptr), EVXException);
}

TEST_F(ContainerTest, ImagesAreCopiesInEveryFormatOnDiskAndInMemory) {
  const TVXPixelFormat formats[] = {vx1g, vx8p, vx8g, vx16g, vx24RGB, vx32f, vxCMYK, vx48RGB, vxCIELab, vx32RGB};
  for (bool onDisk : {true, false}) {
    TVXMultiBitmap m(onDisk);
    std::vector<std::unique_ptr<TVXBitmap>> sources;
    uint32_t seed = 3;
    for (TVXPixelFormat f : formats) {
      // The seed rises with each format, so every source has its own pattern seed and its own
      // place in the list.
      sources.push_back(patternImage(9, 4, f, f == vx24RGB || f == vx8g, seed++));
      m.AppendImage(sources.back().get());
    }
    // Changing a source after adding it changes nothing inside.
    sources[4]->Fill(0.0);
    // Rebuilds the image that was just blanked. Seeds start at 3 and rise by one, so index 4, the
    // vx24RGB entry, was made with seed 7 and a true flag. Reordering the formats means changing
    // the index, format and seed here together.
    auto fresh = patternImage(9, 4, vx24RGB, true, 7);
    for (size_t i = 0; i < sources.size(); ++i) {
      TVXBitmap copy;
      m.CopyToVXBitmap(static_cast<int32_t>(i), &copy);
      EXPECT_TRUE(sameImage(copy, i == 4 ? *fresh : *sources[i])) << "image " << i << (onDisk ? " on disk" : "");
    }
  }
}

TEST_F(ContainerTest, LentBitmapsCarryTheParametersAndWriteBackOnRequest) {
  TVXMultiBitmap m;
  auto source = plainImage(6, 6, TRGB{10, 20, 30});
  m.AppendImage(source.get());
  m.GetParams(0)->TIFF_PageName = "page";
  const std::string before = m.GetImageHash(0);
  ASSERT_EQ(before.size(), 32u);

  TVXBitmap* lent = m.GetTVXBitmap(0);
  ASSERT_NE(lent, nullptr);
  ASSERT_TRUE(lent->ParamsEnabled());
  EXPECT_EQ(lent->Params()->TIFF_PageName, "page");
  // The edit is made on a lent bitmap that is then released with false, so it must be dropped and
  // the digest must stay as it was.
  lent->SetPixels_vx24RGB(0, 0, TRGB{1, 1, 1});
  m.ReleaseBitmap(0, false);
  EXPECT_EQ(m.GetImageHash(0), before);

  lent = m.GetTVXBitmap(0);
  lent->SetPixels_vx24RGB(0, 0, TRGB{1, 1, 1});
  // Attached only after lending, so the log holds nothing but what the release sends: one
  // notification for image 0.
  ChangeLog log;
  log.attach(m);
  m.ReleaseBitmap(0, true);
  EXPECT_EQ(log.indexes, (std::vector<int32_t>{0}));
  const std::string after = m.GetImageHash(0);
  EXPECT_NE(after, before);
  // Repeats the edit on the outside image. The digests can match only if the pixel was written
  // back and GetImageHash digests in the same way as GetHash with this argument.
  source->SetPixels_vx24RGB(0, 0, TRGB{1, 1, 1});
  EXPECT_EQ(after, source->GetHash(0x8003));

  TVXBitmap copy;
  m.CopyToVXBitmap(0, &copy);
  EXPECT_EQ(copy.GetPixels_vx24RGB(0, 0), (TRGB{1, 1, 1}));
}

TEST_F(ContainerTest, DigestsFindImagesWhateverTheCase) {
  TVXMultiBitmap m;
  auto a = plainImage(3, 3, TRGB{1, 2, 3});
  auto b = plainImage(3, 3, TRGB{4, 5, 6});
  m.AppendImage(a.get());
  m.AppendImage(b.get());
  // This entry has no image. It is there so that the search for an empty digest further down could
  // wrongly match it; the answer must still be -1.
  m.AppendImage();
  std::string hash = b->GetHash(0x8003);
  EXPECT_EQ(m.IndexOf(hash), 1);
  // The inner cast matters because toupper is undefined for negative values other than EOF, and
  // char may be signed.
  for (char& c : hash) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(m.IndexOf(hash), 1);
  EXPECT_EQ(m.IndexOf(a.get()), 0);
  EXPECT_EQ(m.IndexOf(""), -1);
  auto c = plainImage(3, 3, TRGB{7, 8, 9});
  EXPECT_EQ(m.IndexOf(c.get()), -1);
}

TEST_F(ContainerTest, FilesLoadWhenAddedOrWhenFirstAskedFor) {
  const std::string png = imageMagickPng("ramp.png", 17, 9);
  const std::string tiny = imageMagickPng("tiny.png", 1, 1);
  const ReferenceImage reference = decodeWithImageMagick(png);

  TVXMultiBitmap m;
  const int32_t loaded = m.AppendImage(png);
  EXPECT_EQ(m.GetImageFileName(loaded), png);
  TVXBitmap copy;
  m.CopyToVXBitmap(loaded, &copy);
  EXPECT_EQ(pixelDifference(copy, reference).Worst, 0);
  EXPECT_EQ(m.GetImageOriginalWidth(loaded), 17);

  // A file that does not load leaves an entry without image or name.
  const int32_t missing = m.AppendImage(path("missing.png"));
  EXPECT_EQ(m.GetImageInfo(missing)->Image, nullptr);
  EXPECT_EQ(m.GetImageFileName(missing), "");

  // An entry given only a name loads on the first question about its image.
  m.InsertImage(0);
  // A leftover identifier is planted to show that setting a file name resets it to -1. Setting the
  // name loads nothing by itself: Image stays null until the width is asked for.
  m.GetImageInfo(0)->ID = 12;
  m.SetImageFileName(0, png);
  EXPECT_EQ(m.GetImageInfo(0)->ID, -1);
  EXPECT_EQ(m.GetImageInfo(0)->Image, nullptr);
  EXPECT_EQ(m.GetImageWidth(0), 17);
  EXPECT_NE(m.GetImageInfo(0)->Image, nullptr);

  // A 1 x 1 file counts as a load error there: the entry stays empty.
  m.InsertImage(0);
  m.SetImageFileName(0, tiny);
  EXPECT_EQ(m.GetImageWidth(0), 0);
  EXPECT_EQ(m.GetImageInfo(0)->Image, nullptr);
}

TEST_F(ContainerTest, PagesOfAStreamReplaceOnlyOnSuccess) {
  const std::string png = imageMagickPng("ramp.png", 8, 5);
  TVXMultiBitmap m;
  auto original = plainImage(3, 3, TRGB{9, 9, 9});
  m.AppendImage(original.get());
  // These bytes hold no image, so the call returns false and the 3 pixel wide original must
  // survive. Decoding therefore has to succeed before the stored image is replaced.
  TStringStream garbage(std::string(100, 'x'));
  EXPECT_FALSE(m.SetImage(0, &garbage, 0, 0));
  EXPECT_EQ(m.GetImageWidth(0), 3);
  TFileStream file(png, fmOpenRead);
  EXPECT_TRUE(m.SetImage(0, &file, 0, 0));
  EXPECT_EQ(m.GetImageWidth(0), 8);
  EXPECT_EQ(m.GetImageFileName(0), "");
}

// A container that hands out images by identifier.
class IdContainer : public TVXMultiBitmap {
public:
  bool InternalLoadImageByID_Assigned() override { return true; }
  // Setting Bitmap supplies the image, and leaving it alone means there is none for that
  // identifier. The bitmap handed out is a member of this object, so the caller must not delete
  // it. Params may be null.
  void InternalLoadImageByID(TObject*, int32_t, int32_t ID, TVXBitmap*& Bitmap, TIOParams* Params) override {
    ++calls;
    if (ID == 7) {
      Bitmap = &image;
      if (Params) Params->TIFF_PageName = "seven";
    }
  }
  TVXBitmap image;
  int32_t calls = 0;
};

TEST_F(ContainerTest, ImagesLoadThroughTheIdentifierCallback) {
  IdContainer m;
  ASSERT_TRUE(m.image.Allocate(5, 4, vx24RGB));
  m.AppendImage();
  m.AppendImage();
  m.GetImageInfo(0)->ID = 7;
  m.GetImageInfo(1)->ID = 8;
  EXPECT_EQ(m.GetImageWidth(0), 5);
  EXPECT_EQ(m.GetParams(0)->TIFF_PageName, "seven");
  EXPECT_EQ(m.GetImageWidth(0), 5);
  // Two width questions and one parameter lookup cost a single call, since the image is kept once
  // loaded. The check has to come before entry 1 is asked about, which may call back again.
  EXPECT_EQ(m.calls, 1);
  // No bitmap for identifier 8: the entry stays empty.
  EXPECT_EQ(m.GetImageWidth(1), 0);
  EXPECT_EQ(m.GetTVXBitmap(1), nullptr);
}

// Records requests without supplying an image, so an entry asked of this view stays empty.
struct CountingView : MultiImageView {
  void refresh() override { ++refreshes; }
  void obtainImageNow(int32_t idx) override { asked.push_back(idx); }
  int32_t refreshes = 0;
  std::vector<int32_t> asked;
};

TEST_F(ContainerTest, TheViewIsRefreshedOnlyWhenUpdatesAreUnlocked) {
  TVXMultiBitmap m;
  CountingView view;
  m.attachView(&view);
  // Locks nest. The first unlock leaves a count of 1, so neither it nor the Update call under the
  // lock reaches the view; the second brings the count to 0 and refreshes once.
  m.LockUpdate();
  m.LockUpdate();
  m.Update();
  EXPECT_EQ(m.UnlockUpdate(), 1);
  EXPECT_EQ(view.refreshes, 0);
  EXPECT_EQ(m.UnlockUpdate(), 0);
  EXPECT_EQ(view.refreshes, 1);
  // An unlock without a matching lock keeps the count at 0 instead of going to -1, and still
  // refreshes the view.
  EXPECT_EQ(m.UnlockUpdate(), 0);
  EXPECT_EQ(view.refreshes, 2);

  // With a view attached, images are asked of the view.
  m.AppendImage();
  m.SetImageFileName(0, "whatever.png");
  EXPECT_EQ(m.GetImageWidth(0), 0);
  EXPECT_EQ(view.asked, (std::vector<int32_t>{0}));
}

TEST_F(ContainerTest, ChangingWhereTheStoreLivesEmptiesTheContainer) {
  TVXMultiBitmap m;
  m.AppendImage(4, 4, vx24RGB);
  // Disk use is already on by default, so this changes nothing and the image stays. Only a real
  // change of location empties the container.
  m.SetImageCacheUseDisk(true);
  EXPECT_EQ(m.Count(), 1);
  m.SetImageCacheUseDisk(false);
  EXPECT_EQ(m.Count(), 0);
  m.SetImageCacheSize(3);
  EXPECT_EQ(m.imageList()->MaxImagesInMemory, 3);
}

TEST_F(ContainerTest, GeometryOnOneAndOnAllImages) {
  TVXMultiBitmap m;
  auto source = patternImage(5, 3, vx24RGB, false, 11);
  m.AppendImage(source.get());
  m.AppendImage(source.get());
  std::vector<int32_t> progress;
  m.OnProgress = [&](TObject*, int32_t per) { progress.push_back(per); };
  m.FlipAll(fdHorizontal);
  // Progress is the image index as a percentage of the count: 0 of 2 gives 0 and 1 of 2 gives 50.
  // No closing 100 is sent.
  EXPECT_EQ(progress, (std::vector<int32_t>{0, 50}));
  source->Flip(fdHorizontal);
  for (int32_t i = 0; i < 2; ++i) {
    TVXBitmap copy;
    m.CopyToVXBitmap(i, &copy);
    EXPECT_TRUE(sameImage(copy, *source));
  }
  // The third entry has no image, which makes the operation throw. The lock count must be back at
  // 0 afterwards, or a failure would leave view updates blocked.
  m.AppendImage();
  EXPECT_THROW(m.FlipAll(fdVertical), EVXException);
  EXPECT_EQ(m.LockUpdateCount(), 0);
}

TEST_F(ContainerTest, AnImageIsSavedThroughTheFrontEnd) {
  TVXMultiBitmap m;
  auto source = patternImage(7, 5, vx24RGB, false, 12);
  m.AppendImage(source.get());
  const std::string file = path("out.bmp");
  m.GetImageToFile(0, file, nullptr);
  const ReferenceImage reference = decodeWithImageMagick(file);
  EXPECT_EQ(pixelDifference(*source, reference).Worst, 0);
  EXPECT_FALSE(m.GetImageInfo(0)->Image == nullptr);
  // Saving must not leave the stored image marked as lent.
  EXPECT_FALSE(static_cast<TVXVirtualImage*>(m.GetImageInfo(0)->Image)->Lent);
}

TEST_F(ContainerTest, ContainersAreInsertedImageByImageWithTheirDictionaries) {
  TVXMultiBitmap source;
  auto a = plainImage(2, 2, TRGB{1, 0, 0});
  auto b = plainImage(3, 3, TRGB{2, 0, 0});
  source.AppendImage(a.get());
  source.AppendImage(b.get());
  // Only image 1 gets a dictionary and a tag. After the insertion the dictionary must have come
  // across and the tag must not, while image 0 must arrive without a dictionary.
  source.GetImageDictionary(1)->Insert("key", "value");
  source.SetImageTag(1, 5);
  TVXMultiBitmap target;
  target.AppendImage(4, 4, vx8g);
  target.InsertImage(0, &source);
  ASSERT_EQ(target.Count(), 3);
  EXPECT_EQ(target.GetImageWidth(0), 2);
  EXPECT_EQ(target.GetImageWidth(1), 3);
  EXPECT_EQ(target.GetImageWidth(2), 4);
  ASSERT_NE(target.GetImageInfo(1)->Dictionary, nullptr);
  EXPECT_EQ(target.GetImageInfo(1)->Dictionary->GetString("key"), "value");
  EXPECT_EQ(target.GetImageInfo(0)->Dictionary, nullptr);
  EXPECT_EQ(target.GetImageTag(1), 0);

  // Into itself: the images it had, once each.
  target.InsertImage(1, &target);
  ASSERT_EQ(target.Count(), 6);
  // The target held widths 2, 3, 4, and all three go in at index 1, between the 2 and the 3.
  // Source and target are the same list, so it grows while being read: a loop that asked for the
  // count afresh would not end.
  const int32_t widths[] = {2, 2, 3, 4, 3, 4};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(target.GetImageWidth(i), widths[i]) << i;
}

}  // namespace
}  // namespace varnexa::testing
