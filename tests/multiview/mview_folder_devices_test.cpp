// The folder grid on a portable device (libgphoto2's directory-browse
// camera over a temporary folder, under the device layer's test switch):
// the connected devices, a device folder's pictures with their names and
// pixels, copying to the computer, deleting from the device and uploading.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "acquisition/vxxWPD.h"
#include "bitmap/bitmap.h"
#include "multiview/varnexa_folder_mview.h"
#include "platform/devices/portable_device.h"
#include "platform/rtl/lists.h"
#include "platform/widgets/forms.h"
#include "tests/multiview/mview_model_fixture.h"
#include "tests/support/files.h"
#include "tests/support/gphoto_drivers.h"
#include "tests/support/pixels.h"
#include "tests/support/reference_image.h"
#include "tests/support/tools.h"

namespace varnexa {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

class MViewFolderDevices : public testing::MViewFormatsTest {
protected:
  // The device folder and the variable pointing to it have to be in place before the grid is
  // created, since the device layer finds its camera through them.
  void SetUp() override {
    testing::MViewFormatsTest::SetUp();
    testing::keepGphotoDriversLoaded();
    fs::create_directories(camera.path("DCIM/100TEST"));
    // A PNG with 8 bits per channel is stored without loss, so its pixels can later be compared
    // exactly. The JPEG below is only compared byte by byte as a file.
    ASSERT_TRUE(testing::runImageMagick({"-size", "40x30", "gradient:red-blue", "-depth", "8", camera.path("DCIM/100TEST/a.png")}));
    ASSERT_TRUE(testing::runImageMagick({"-size", "20x10", "gradient:green-white", camera.path("DCIM/100TEST/b.jpg")}));
    ::setenv(kPortableTestFolderVariable, camera.path().c_str(), 1);
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    view = new TVarnexaFolderMView(form.get());
    view->SetParent(form.get());
    view->SetBounds(0, 0, 360, 260);
    view->HandleNeeded();
  }
  void TearDown() override {
    // The form and its grid go first, while the test variable is still set, so nothing looks for a
    // device after its folder has been taken away.
    form.reset();
    ::unsetenv(kPortableTestFolderVariable);
    testing::MViewFormatsTest::TearDown();
  }
  // Device entries are named by paths with backslashes, so the display name is asked of the grid
  // instead of being cut from the path. The set makes the listing order irrelevant.
  std::set<std::string> shown() {
    std::set<std::string> names;
    for (int32_t i = 0; i < view->ImageCount(); ++i)
      names.insert(view->GetFileDisplayName(view->ImageFileName(i), false));
    return names;
  }
  // The folder of the camera's pictures, as the grid names it.
  std::string pictureFolder() {
    // The level between device and DCIM is a storage whose name the driver chooses, so it is read
    // from the first folder object found on the device. This moves the grid's own device object to
    // the root; callers then set the folder they want.
    TVXPortableDevices* devices = view->PortableDevices();
    devices->NavigateToFolderPath("WPD:Directory Browse", false, {vxwFolder});
    return "WPD:Directory Browse\\" + devices->GetObjects(0).FriendlyName + "\\DCIM\\100TEST";
  }

  TempFolder camera{"vxmvcamera"};
  std::unique_ptr<TForm> form;
  TVarnexaFolderMView* view = nullptr;  // owned by the form
};

TEST_F(MViewFolderDevices, ListsTheDeviceAndItsPicturesWithTheirPixels) {
  view->SetFolder("VXF_CONNECTED_DEVICES");
  ASSERT_EQ(view->ImageCount(), 1);
  EXPECT_EQ(view->ImageFileName(0), "WPD:Directory Browse");
  EXPECT_EQ(view->ImageType(0), vxftFolder);

  const std::string folder = pictureFolder();
  view->SetFolder(folder);
  EXPECT_EQ(shown(), (std::set<std::string>{"a.png", "b.jpg"}));
  const int32_t idx = view->FilenameToIndex(folder + "\\a.png");
  ASSERT_GE(idx, 0);
  TVXBitmap image;
  view->CopyToVXBitmap(idx, &image, true);
  // The reference is decoded straight from the file behind the camera by a separate tool, so this
  // covers both the transfer and the grid's decoding.
  EXPECT_TRUE(testing::samePixels(image, testing::decodeWithImageMagick(camera.path("DCIM/100TEST/a.png"))));
}

TEST_F(MViewFolderDevices, CopiesToTheComputerDeletesFromTheDeviceAndUploads) {
  const std::string folder = pictureFolder();
  view->SetFolder(folder);
  ASSERT_EQ(view->ImageCount(), 2);
  TempFolder dest("vxmvdest");
  // Read before anything is changed, because b.jpg is deleted from the device further down and is
  // compared again after the upload.
  const testing::Bytes original = testing::readFile(camera.path("DCIM/100TEST/b.jpg"));

  view->SetSelectedImage(view->FilenameToIndex(folder + "\\b.jpg"));
  ASSERT_TRUE(view->CopySelectedFilesToFolder(dest.path()));
  EXPECT_EQ(testing::readFile(dest.path("b.jpg")), original);
  // Copying must leave the file on the device, in contrast to the move below.
  EXPECT_TRUE(fs::exists(camera.path("DCIM/100TEST/b.jpg")));

  // The index is looked up by name before each operation, as indexes may change when entries come
  // and go.
  view->SetSelectedImage(view->FilenameToIndex(folder + "\\b.jpg"));
  ASSERT_TRUE(view->DeleteSelectedFilesFromFolder());
  EXPECT_FALSE(fs::exists(camera.path("DCIM/100TEST/b.jpg")));
  // A negative index means the entry is gone from the grid too, without setting the folder again.
  EXPECT_LT(view->FilenameToIndex(folder + "\\b.jpg"), 0);
  // The other entry still names its own object.
  const int32_t a = view->FilenameToIndex(folder + "\\a.png");
  ASSERT_GE(a, 0);
  view->SetSelectedImage(a);
  // A move is a copy followed by removal from the device, so both ends are checked.
  ASSERT_TRUE(view->MoveSelectedFilesToFolder(dest.path()));
  EXPECT_TRUE(fs::exists(dest.path("a.png")));
  EXPECT_FALSE(fs::exists(camera.path("DCIM/100TEST/a.png")));

  // Back onto the device, into the folder the grid shows.
  TStringList files;
  files.Add(dest.path("b.jpg"));
  ASSERT_TRUE(view->CopyFilesToCurrentFolder(&files));
  // The bytes have gone from the device to the computer and back, and must equal those read at the
  // start.
  EXPECT_EQ(testing::readFile(camera.path("DCIM/100TEST/b.jpg")), original);
  // The grid must list the uploaded file by itself; the folder is not set again here.
  EXPECT_GE(view->FilenameToIndex(folder + "\\b.jpg"), 0);
}

}  // namespace
}  // namespace varnexa
