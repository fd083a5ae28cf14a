// TVXWia over a camera: the directory-browse camera as a device of the
// camera kind beside SANE's scanners, its pictures as image items, a
// transfer of one picture checked against ImageMagick, and a picture asked
// of a camera that cannot take one.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/vxwia.h"
#include "bitmap/bitmap.h"
#include "tests/acquire_frontend/dcim_fixture.h"
#include "tests/acquire_frontend/sane_environment.h"
#include "tests/support/pixels.h"
#include "tests/support/reference_image.h"

namespace varnexa {
namespace {

namespace fs = std::filesystem;

class WiaCamera : public testing::DcimCameraTest {
protected:
  void SetUp() override {
    // SANE reads its configuration when the device manager starts.
    testing::useSaneTestScanners();
    testing::DcimCameraTest::SetUp();
    wia = std::make_unique<TVXWia>(nullptr);
  }
  // The camera's index in the device list, -1 when it is not there.
  int32_t cameraIndex() {
    for (int32_t i = 0; i < wia->DevicesInfoCount(); ++i)
      if (wia->GetDevicesInfo(i)->DeviceType == vxwDigitalCamera) return i;
    return -1;
  }
  std::unique_ptr<TVXWia> wia;
};

TEST_F(WiaCamera, ListsTheCameraWithItsPicturesAndTransfersOne) {
  const int32_t index = cameraIndex();
  ASSERT_GE(index, 0);
  EXPECT_EQ(wia->GetDevicesInfo(index)->Name, "Directory Browse");
  ASSERT_TRUE(wia->ConnectTo(index));
  // A camera transfers what it holds unless asked to take a picture.
  EXPECT_FALSE(wia->TakePicture());

  std::vector<WiaTreeNode> nodes;
  wia->FillTreeView(nodes, false);
  ASSERT_EQ(nodes.size(), 1u);
  std::vector<std::string> pictures;
  for (const WiaTreeNode& node : nodes[0].Children) pictures.push_back(node.Text);
  // The pictures the transfer can decode, in the camera's order.
  EXPECT_EQ(pictures, (std::vector<std::string>{"a.jpg", "c.jpg", "d.jpg", "x.jpg"}));

  TVXBitmap bitmap;
  wia->ProcessingBitmap = &bitmap;
  ASSERT_TRUE(wia->Transfer(nullptr, false));
  EXPECT_EQ(wia->TransferFormat(), vxtfJpeg);
  EXPECT_TRUE(testing::samePixels(bitmap, testing::decodeWithImageMagick(camera.path("DCIM/100TEST/a.jpg"))));

  // A picture deleted from the tree leaves the camera.
  wia->DeleteItem(nodes[0].Children[3].Data);
  EXPECT_FALSE(fs::exists(camera.path("MISC/x.jpg")));
}

TEST_F(WiaCamera, APictureTheCameraCannotTakeIsAFailureWithItsReason) {
  const int32_t index = cameraIndex();
  ASSERT_GE(index, 0);
  ASSERT_TRUE(wia->ConnectTo(index));
  wia->SetTakePicture(true);
  wia->SetDeleteTakenPicture(true);
  TVXBitmap bitmap;
  wia->ProcessingBitmap = &bitmap;
  bool pageArrived = false;
  wia->OnGetPage = [&](TVXBitmap*, TObject*&, int32_t, int32_t) { pageArrived = true; };
  // The directory camera takes no pictures: nothing older is handed over
  // in place of the new one, and nothing is deleted.
  EXPECT_FALSE(wia->Transfer(nullptr, false));
  EXPECT_FALSE(pageArrived);
  EXPECT_EQ(wia->LastDeviceError().rfind("The camera took no picture: ", 0), 0u) << wia->LastDeviceError();
  EXPECT_TRUE(fs::exists(camera.path("DCIM/100TEST/a.jpg")));
  EXPECT_TRUE(fs::exists(camera.path("MISC/x.jpg")));
}

}  // namespace
}  // namespace varnexa
