// The portable-device layer over libgphoto2's directory-browse camera: a
// folder standing in for a camera's storage, reached through the device
// list under the test switch.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/devices/portable_device.h"
#include "tests/support/gphoto_drivers.h"

namespace varnexa {
namespace {

namespace fs = std::filesystem;

// A camera storage in a temporary folder, named by the test switch while
// the object lives.
struct PdtCamera {
  PdtCamera() {
    testing::keepGphotoDriversLoaded();
    root = fs::temp_directory_path() / ("vxpdt-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "DCIM" / "100TEST");
    write("DCIM/100TEST/a.jpg", std::string(3000, 'a') + "end");
    ::setenv(kPortableTestFolderVariable, root.c_str(), 1);
  }
  ~PdtCamera() {
    ::unsetenv(kPortableTestFolderVariable);
    std::error_code error;
    fs::remove_all(root, error);
  }
  void write(const std::string& Name, const std::string& Content) const {
    std::ofstream(root / Name, std::ios::binary) << Content;
  }
  std::unique_ptr<PortableDeviceConnection> open() const {
    std::vector<std::string> ids;
    std::string error;
    EXPECT_TRUE(listPortableDevices(ids, error)) << error;
    if (ids.size() != 1) return nullptr;
    auto device = openPortableDevice(ids[0], error);
    EXPECT_NE(device, nullptr) << error;
    return device;
  }
  fs::path root;
};

TEST(PortableDevice, TheTestSwitchListsTheDirectoryCameraWithItsStorageTree) {
  PdtCamera camera;
  auto device = camera.open();
  ASSERT_NE(device, nullptr);
  const PortableDeviceInfo info = device->info();
  EXPECT_EQ(info.Model, "Directory Browse");
  EXPECT_EQ(info.Kind, PortableDeviceKind::Camera);

  std::vector<std::string> ids;
  std::string error;
  ASSERT_TRUE(device->children(kPortableDeviceObjectId, ids, error)) << error;
  ASSERT_EQ(ids.size(), 1u);
  PortableObjectInfo storage;
  ASSERT_TRUE(device->object(ids[0], storage, error)) << error;
  EXPECT_TRUE(storage.IsStorage);
  EXPECT_TRUE(storage.IsFolder);
  EXPECT_FALSE(storage.Name.empty());

  ASSERT_TRUE(device->children(ids[0], ids, error)) << error;
  ASSERT_EQ(ids.size(), 1u);
  PortableObjectInfo dcim;
  ASSERT_TRUE(device->object(ids[0], dcim, error));
  EXPECT_EQ(dcim.Name, "DCIM");
  EXPECT_TRUE(dcim.IsFolder);

  PortableObjectInfo file;
  ASSERT_TRUE(device->object("/DCIM/100TEST/a.jpg", file, error)) << error;
  EXPECT_FALSE(file.IsFolder);
  EXPECT_EQ(file.Size, 3003u);
  EXPECT_EQ(file.ParentId, "/DCIM/100TEST");
  EXPECT_FALSE(device->object("/DCIM/100TEST/none.jpg", file, error));
}

TEST(PortableDevice, ReadsInBlocksCreatesAndRemovesObjects) {
  PdtCamera camera;
  auto device = camera.open();
  ASSERT_NE(device, nullptr);
  std::string data, error;
  size_t largest = 0;
  ASSERT_TRUE(device->read("/DCIM/100TEST/a.jpg", false, 1024,
                           [&](const uint8_t* Data, size_t Length) {
                             data.append(reinterpret_cast<const char*>(Data), Length);
                             largest = std::max(largest, Length);
                             return true;
                           },
                           error))
      << error;
  EXPECT_EQ(data, std::string(3000, 'a') + "end");
  EXPECT_LE(largest, 1024u);

  const std::string upload = "uploaded bytes";
  size_t at = 0;
  std::string newId;
  ASSERT_TRUE(device->create("/DCIM/100TEST", "new.jpg", upload.size(), 4,
                             [&](uint8_t* Buffer, size_t Capacity) {
                               const size_t n = std::min(Capacity, upload.size() - at);
                               std::copy_n(upload.data() + at, n, Buffer);
                               at += n;
                               return n;
                             },
                             newId, error))
      << error;
  EXPECT_EQ(newId, "/DCIM/100TEST/new.jpg");
  EXPECT_TRUE(fs::exists(camera.root / "DCIM/100TEST/new.jpg"));
  // A name that would make another path is refused.
  EXPECT_FALSE(device->create("/DCIM", "../escape.jpg", 0, 4, [](uint8_t*, size_t) { return size_t{0}; }, newId,
                              error));

  // A storage cannot go; a folder that is not empty only with what it holds.
  EXPECT_FALSE(device->remove("/", true, error));
  EXPECT_FALSE(device->remove("/DCIM/100TEST", false, error));
  ASSERT_TRUE(device->remove("/DCIM/100TEST/new.jpg", false, error)) << error;
  EXPECT_FALSE(fs::exists(camera.root / "DCIM/100TEST/new.jpg"));
  ASSERT_TRUE(device->remove("/DCIM", true, error)) << error;
  EXPECT_FALSE(fs::exists(camera.root / "DCIM"));
}

TEST(PortableDevice, ACancelFromAnotherConnectionStopsTheRunningReadOnly) {
  PdtCamera camera;
  auto device = camera.open();
  ASSERT_NE(device, nullptr);
  std::string error;
  size_t received = 0;
  bool cancelled = false;
  EXPECT_FALSE(device->read("/DCIM/100TEST/a.jpg", false, 1024,
                            [&](const uint8_t*, size_t Length) {
                              received += Length;
                              if (!cancelled) {
                                auto other = camera.open();
                                cancelled = other != nullptr && other->cancel();
                              }
                              return true;
                            },
                            error));
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(error, "The transfer was cancelled");
  EXPECT_EQ(received, 1024u);

  // Nothing is left pending for the next read.
  received = 0;
  ASSERT_TRUE(device->read("/DCIM/100TEST/a.jpg", false, 1024,
                           [&](const uint8_t*, size_t Length) {
                             received += Length;
                             return true;
                           },
                           error))
      << error;
  EXPECT_EQ(received, 3003u);

  // The directory camera takes no pictures, and says so.
  std::string picture;
  EXPECT_FALSE(device->capture(picture, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(picture.empty());
}

TEST(PortableDevice, AnUnpluggedDeviceFailsWithAReasonAndOtherFoldersAreNotOffered) {
  PdtCamera camera;
  auto device = camera.open();
  ASSERT_NE(device, nullptr);
  fs::remove_all(camera.root);
  std::string error;
  size_t received = 0;
  EXPECT_FALSE(device->read("/DCIM/100TEST/a.jpg", false, 1024,
                            [&](const uint8_t*, size_t Length) {
                              received += Length;
                              return true;
                            },
                            error));
  EXPECT_FALSE(error.empty());

  // Only the folder the switch names is browsed as a camera.
  std::string other = std::string("\\\\?\\gphoto2#Directory Browse#disk:") + fs::temp_directory_path().string();
  EXPECT_EQ(openPortableDevice(other, error), nullptr);
  EXPECT_EQ(openPortableDevice("\\\\?\\nothing", error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace varnexa
