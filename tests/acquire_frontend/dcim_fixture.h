#pragma once
// A camera for the portable-device and camera-folder tests: libgphoto2's
// directory-browse camera over a temporary folder, reached through the
// device list under the test switch, with pictures made by ImageMagick.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "io/io_unit.h"
#include "platform/devices/portable_device.h"
#include "platform/gui/widget_hooks.h"
#include "tests/support/files.h"
#include "tests/support/gphoto_drivers.h"
#include "tests/support/tools.h"

namespace varnexa::testing {

// The messages the camera-folder import showed.
inline std::vector<std::string>& dcimShownMessages() {
  static std::vector<std::string> messages;
  return messages;
}

class DcimCameraTest : public ::testing::Test {
protected:
  void SetUp() override {
    keepGphotoDriversLoaded();
    installIoServices();
    VXFillFormatRegistry();
    registerBuiltinFormats();
    savedHooks = widgetHalfHooks();
    WidgetHalfHooks hooks = savedHooks;
    hooks.ShowMessageBox = [](const std::string& Text, const std::string&, bool) {
      dcimShownMessages().push_back(Text);
    };
    installWidgetHalfHooks(hooks);
    dcimShownMessages().clear();
    namespace fs = std::filesystem;
    fs::create_directories(camera.path("DCIM/100TEST"));
    fs::create_directories(camera.path("DCIM/101TEST"));
    fs::create_directories(camera.path("MISC"));
    ASSERT_TRUE(runImageMagick({"-size", "40x30", "gradient:red-blue", camera.path("DCIM/100TEST/a.jpg")}));
    ASSERT_TRUE(runImageMagick({"-seed", "3", "-size", "24x20", "plasma:fractal", "-depth", "8", camera.path("DCIM/100TEST/b.png")}));
    ASSERT_TRUE(runImageMagick({"-size", "17x9", "gradient:green-yellow", camera.path("DCIM/101TEST/d.jpg")}));
    // A JPEG whose data breaks off after the markers.
    Bytes broken = readFile(camera.path("DCIM/100TEST/a.jpg"));
    broken.resize(40);
    ASSERT_TRUE(writeFile(camera.path("DCIM/100TEST/c.jpg"), broken));
    ASSERT_TRUE(runImageMagick({"-size", "8x8", "xc:white", camera.path("MISC/x.jpg")}));
    useCamera(camera.path());
  }
  void TearDown() override {
    ::unsetenv(kPortableTestFolderVariable);
    installWidgetHalfHooks(savedHooks);
    unregisterBuiltinFormats();
  }
  static void useCamera(const std::string& Folder) { ::setenv(kPortableTestFolderVariable, Folder.c_str(), 1); }

  TempFolder camera{"vxcamera"};
  WidgetHalfHooks savedHooks;
};

}  // namespace varnexa::testing
