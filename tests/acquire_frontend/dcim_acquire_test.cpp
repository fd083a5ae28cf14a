// Camera-folder import from the directory-browse camera: its source, every
// picture delivered with ImageMagick's pixels, a damaged JPEG reported while
// the rest arrive, copying to a folder and deleting from the device, the
// messages of an import that finds nothing, and the acquisition front end's
// third kind of source.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "acquisition/acquisition_module.h"
#include "acquisition/vxxAcquire.h"
#include "acquisition/vxxDCIM.h"
#include "bitmap/bitmap.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"
#include "mio/multi_bitmap.h"
#include "mio/varnexa_mio.h"
#include "platform/rtl/lists.h"
#include "platform/widgets/application.h"
#include "tests/acquire_frontend/dcim_fixture.h"
#include "tests/acquire_frontend/front_end_fixture.h"
#include "tests/acquire_frontend/sane_environment.h"
#include "tests/support/pixels.h"
#include "tests/support/reference_image.h"

namespace varnexa {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

class DcimAcquire : public testing::DcimCameraTest {
protected:
  TVXDcimAcquire dcim{nullptr};
};

TEST_F(DcimAcquire, OneSourcePerStorageWithADcimFolderFoundByNameOrDeviceName) {
  ASSERT_EQ(dcim.SourceCount(), 1);
  const TVXPortableDevicesSource source = dcim.GetSources(0);
  EXPECT_EQ(source.Name, "Directory Browse");
  EXPECT_EQ(source.DeviceName, "Directory Browse");
  EXPECT_EQ(source.Path.substr(source.Path.size() - 6), "\\DCIM\\");
  EXPECT_FALSE(source.FolderID.empty());
  EXPECT_FALSE(source.IsDrive);
  EXPECT_EQ(dcim.SelectedSource(), 0);
  EXPECT_EQ(dcim.SourceNameToIndex("DIRECTORY BROWSE"), 0);
  EXPECT_EQ(dcim.SourceNameToIndex(""), -1);
  EXPECT_EQ(dcim.SourceNameToIndex("E:\\"), -1);
  EXPECT_EQ(dcim.GetSources(1).Name, "");

  // A storage without "DCIM" gives no source.
  TempFolder bare("vxdcimbare");
  useCamera(bare.path());
  ASSERT_TRUE(dcim.Refresh());
  EXPECT_EQ(dcim.SourceCount(), 0);
  EXPECT_EQ(dcim.SelectedSource(), -1);
}

TEST_F(DcimAcquire, EveryPictureArrivesWithImageMagicksPixelsAndTheDamagedOneIsReported) {
  std::vector<std::unique_ptr<TVXBitmap>> pages;
  std::vector<int32_t> progress;
  std::vector<std::string> log;
  dcim.SetOnLog([&](TObject*, const std::string& Line) { log.push_back(Line); });
  ASSERT_TRUE(dcim.Acquire(
      [&](TVXBitmap* Bitmap, TObject*&, int32_t, int32_t) {
        auto copy = std::make_unique<TVXBitmap>();
        copy->Assign(Bitmap);
        pages.push_back(std::move(copy));
      },
      [&](TObject* Sender, int32_t Percent) {
        EXPECT_EQ(Sender, static_cast<TObject*>(&dcim));
        progress.push_back(Percent);
      }));
  // a.jpg, b.png, the damaged c.jpg and d.jpg: four files, so the progress
  // reports the start and each file's start.
  EXPECT_EQ(progress, (std::vector<int32_t>{0, 0, 25, 50, 75}));
  ASSERT_EQ(pages.size(), 3u);
  const char* files[] = {"DCIM/100TEST/a.jpg", "DCIM/100TEST/b.png", "DCIM/101TEST/d.jpg"};
  for (size_t i = 0; i < 3; ++i)
    EXPECT_TRUE(testing::samePixels(*pages[i], testing::decodeWithImageMagick(camera.path(files[i])))) << files[i];
  EXPECT_EQ(dcim.LastImportFailures(), std::vector<std::string>{"c.jpg"});
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& Line) {
    return Line.rfind("Unable to read c.jpg", 0) == 0;
  }));
  EXPECT_TRUE(testing::dcimShownMessages().empty());

  // One picture into a bitmap: the first that loads.
  TVXBitmap single;
  TIOParams params(nullptr);
  ASSERT_TRUE(dcim.Acquire(&single, &params));
  EXPECT_TRUE(testing::samePixels(single, testing::decodeWithImageMagick(camera.path(files[0]))));
  EXPECT_EQ(params.Width, 40);
}

TEST_F(DcimAcquire, CopyToAFolderThenDeleteFromTheDevice) {
  TempFolder dest("vxdcimdest");
  std::vector<std::string> originals = {"DCIM/100TEST/a.jpg", "DCIM/100TEST/b.png", "DCIM/100TEST/c.jpg",
                                        "DCIM/101TEST/d.jpg"};
  std::vector<testing::Bytes> content;
  for (const std::string& name : originals) content.push_back(testing::readFile(camera.path(name)));
  ASSERT_TRUE(dcim.CopyImages(dest.path(), nullptr, true));
  EXPECT_EQ(testing::folderEntries(dest.path()), (std::set<std::string>{"a.jpg", "b.png", "c.jpg", "d.jpg"}));
  for (size_t i = 0; i < originals.size(); ++i) {
    EXPECT_EQ(testing::readFile(dest.path(fs::path(originals[i]).filename().string())), content[i]) << originals[i];
    EXPECT_FALSE(fs::exists(camera.path(originals[i]))) << originals[i];
  }
  // What lies outside "DCIM" is no camera picture.
  EXPECT_TRUE(fs::exists(camera.path("MISC/x.jpg")));
  EXPECT_TRUE(testing::dcimShownMessages().empty());

  // Nothing left: the user is told.
  EXPECT_FALSE(dcim.CopyImages(dest.path(), nullptr, true));
  EXPECT_EQ(testing::dcimShownMessages(), std::vector<std::string>{"No images were found on the specified device."});
}

// Cameras number their files alike in every folder: the same name in two
// folders, and a file of that name already in the destination, all survive
// an import that deletes from the device.
TEST_F(DcimAcquire, TheSameNameInTwoFoldersNeverReplacesAFileOfTheImport) {
  ASSERT_TRUE(testing::runImageMagick({"-size", "33x21", "gradient:black-white", camera.path("DCIM/101TEST/a.jpg")}));
  const testing::Bytes first = testing::readFile(camera.path("DCIM/100TEST/a.jpg"));
  const testing::Bytes second = testing::readFile(camera.path("DCIM/101TEST/a.jpg"));
  ASSERT_NE(first, second);
  TempFolder dest("vxdcimsame");
  const testing::Bytes theirs = {'k', 'e', 'e', 'p'};
  ASSERT_TRUE(testing::writeFile(dest.path("a.jpg"), theirs));
  ASSERT_TRUE(dcim.CopyImages(dest.path(), nullptr, true));
  EXPECT_EQ(testing::folderEntries(dest.path()),
            (std::set<std::string>{"a.jpg", "a (2).jpg", "a (3).jpg", "b.png", "c.jpg", "d.jpg"}));
  EXPECT_EQ(testing::readFile(dest.path("a.jpg")), theirs);
  const std::set<testing::Bytes> arrived = {testing::readFile(dest.path("a (2).jpg")),
                                            testing::readFile(dest.path("a (3).jpg"))};
  EXPECT_EQ(arrived, (std::set<testing::Bytes>{first, second}));
  EXPECT_FALSE(fs::exists(camera.path("DCIM/100TEST/a.jpg")));
  EXPECT_FALSE(fs::exists(camera.path("DCIM/101TEST/a.jpg")));
  EXPECT_TRUE(testing::dcimShownMessages().empty());
}

// The camera goes away in the middle of a move: what arrived was moved, the
// rest stays on the camera, and the message says why the copy failed.
TEST_F(DcimAcquire, ACameraUnpluggedDuringAMoveKeepsTheRestAndSaysWhy) {
  TempFolder dest("vxdcimunplug");
  TempFolder away("vxdcimaway");
  EXPECT_FALSE(dcim.CopyImages(
      dest.path(),
      [&](TObject*, int32_t Percent) {
        if (Percent == 50) fs::rename(camera.path("DCIM"), away.path("DCIM"));
      },
      true));
  EXPECT_EQ(testing::folderEntries(dest.path()), (std::set<std::string>{"a.jpg", "b.png"}));
  EXPECT_TRUE(fs::exists(away.path("DCIM/100TEST/c.jpg")));
  EXPECT_TRUE(fs::exists(away.path("DCIM/101TEST/d.jpg")));
  EXPECT_FALSE(fs::exists(away.path("DCIM/100TEST/a.jpg")));
  ASSERT_EQ(testing::dcimShownMessages().size(), 1u);
  const std::string expected =
      "Error encountered retrieving your images: Unable to copy to: " + dest.path("c.jpg") + ": ";
  const std::string& shown = testing::dcimShownMessages()[0];
  EXPECT_EQ(shown.rfind(expected, 0), 0u) << shown;
  EXPECT_GT(shown.size(), expected.size()) << shown;
}

TEST_F(DcimAcquire, AFolderThatCannotTakeTheCopyStopsTheImportWithAMessage) {
  TempFolder dest("vxdcimfull");
  const std::string missing = dest.path("not-there");
  EXPECT_FALSE(dcim.CopyImages(missing, nullptr, true));
  ASSERT_EQ(testing::dcimShownMessages().size(), 1u);
  EXPECT_EQ(testing::dcimShownMessages()[0].rfind("Error encountered retrieving your images: ", 0), 0u)
      << testing::dcimShownMessages()[0];
  // Nothing was deleted from the device.
  EXPECT_TRUE(fs::exists(camera.path("DCIM/100TEST/a.jpg")));

  // No camera at all.
  testing::dcimShownMessages().clear();
  TempFolder bare("vxdcimnodevice");
  useCamera(bare.path());
  TVXDcimAcquire none(nullptr);
  EXPECT_FALSE(none.CopyImages(dest.path(), nullptr, false));
  EXPECT_EQ(testing::dcimShownMessages(),
            std::vector<std::string>{"Error encountered retrieving your images: No device available"});
}

// The front end asks the scanners too: SANE stays open as for the other
// tests of this program.
class DcimFrontEnd : public testing::FrontEndTest<testing::DcimCameraTest> {};

TEST_F(DcimFrontEnd, TheCameraFolderIsTheThirdKindOfSource) {
  TVarnexaIO io(nullptr);
  auto* params = dynamic_cast<TVXAcquireParams*>(io.AcquireParams());
  ASSERT_NE(params, nullptr);
  ASSERT_NE(dynamic_cast<TVXDcimAcquire*>(params->AttachedDCIMParams()), nullptr);

  TStringList list;
  params->FillListWithSources(&list, {vxaDCIM}, false);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Strings(0), "Directory Browse||0||DCM||DEV");

  EXPECT_FALSE(params->SetSource(vxaDCIM, AcquireLocation{std::string("Nobody")}));
  ASSERT_TRUE(params->SetSource(vxaDCIM, AcquireLocation{std::string("directory browse")}));
  EXPECT_EQ(params->GetSelectedSourceApi(), vxaDCIM);
  EXPECT_EQ(params->GetSelectedSource(), MakeAcquireSource(vxaDCIM, 0, "Directory Browse", vxadDevice));
  // The camera is a WIA device too (after the two scanners), and WIA is
  // asked before the camera folders.
  EXPECT_EQ(params->FindSourceByName("Directory Browse"), MakeAcquireSource(vxaWIA, 2, "Directory Browse", vxadCamera));

  TVXBitmap bitmap;
  TIOParams ioParams(nullptr);
  ASSERT_TRUE(params->Acquire(&bitmap, &ioParams, false));
  EXPECT_TRUE(testing::samePixels(bitmap, testing::decodeWithImageMagick(camera.path("DCIM/100TEST/a.jpg"))));
}

TEST_F(DcimFrontEnd, TheMultiImageFrontEndListsAndAcquiresFromTheCameraFolderToo) {
  TVXMultiBitmap list;
  auto io = TVarnexaMIO::CreateFromVXMBitmap(&list);
  auto* params = dynamic_cast<TVXAcquireParams*>(io->AcquireParams());
  ASSERT_NE(params, nullptr);
  auto* dcim = dynamic_cast<TVXDcimAcquire*>(params->AttachedDCIMParams());
  ASSERT_NE(dcim, nullptr);
  EXPECT_EQ(io->DCIMParams(), dcim);

  TStringList sources;
  params->FillListWithSources(&sources, {vxaDCIM}, false);
  EXPECT_EQ(sources.Count(), 1);

  // Choosing a camera folder on the importer itself selects the kind.
  ASSERT_TRUE(params->SetSource(vxaWIA, AcquireLocation{int32_t{0}}));
  ASSERT_EQ(params->GetSelectedSourceApi(), vxaWIA);
  dcim->SetSelectedSource(0);
  EXPECT_EQ(params->GetSelectedSourceApi(), vxaDCIM);

  // Every picture that loads becomes an image of the list.
  ASSERT_TRUE(io->Acquire(true));
  EXPECT_EQ(list.Count(), 3);
}

}  // namespace
}  // namespace varnexa
