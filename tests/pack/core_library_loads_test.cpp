// A program on the imaging core alone (this one links libvarnexa.so and
// nothing of the widget half) loads no widget library and no OpenGL wrapper
// of its own, even after it has loaded an image and written a PDF with it.
// (libOpenGL.so.0 and libGLX.so.0 are needed by the toolkit's GUI library
// itself, which the drawing layer uses, so they are not checked here.)

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "codecs/jpeg/jpeg_codec.h"
#include "foundation/pack_startup.h"
#include "io/url_download.h"
#include "io/varnexa_io.h"
#include "platform/devices/sane_device.h"
#include "platform/rtl/streams.h"
#include "loaded_libraries.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

namespace fs = std::filesystem;

TEST(PackCoreLibrary, LoadsNoWidgetLibraryWhileConvertingAnImageToPdf) {
  std::string folder = (fs::temp_directory_path() / "vxcore-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const std::string png = folder + "/page.png";
  const std::string pdf = folder + "/page.pdf";
  ASSERT_TRUE(runImageMagick({"-size", "24x16", "gradient:white-navy", png}));

  VXPackInitialize();
  {
    TVXBitmap image;
    std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(&image);
    ASSERT_TRUE(io->LoadFromFile(png));
    io->SaveToFilePDF(pdf);
    EXPECT_FALSE(io->Aborting());
  }
  VXPackFinalize();
  EXPECT_GT(fs::file_size(pdf), 0u);

  const auto loaded = loadedLibraries();
  // The list is read right: the pack and the toolkit it does use are there.
  EXPECT_FALSE(loadedLibrary(loaded, "libvarnexa.so").empty());
  EXPECT_FALSE(loadedLibrary(loaded, "libQt6Gui.so").empty());
  for (const char* forbidden : {"libvarnexa-widgets.so", "libQt6Widgets.so", "libGL.so"})
    EXPECT_EQ(loadedLibrary(loaded, forbidden), "") << forbidden << " is loaded";

  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

// The services a program may never use, and the file each one maps when it
// is first used.
const char* const kOptionalLibraries[] = {"libcurl.so", "libsane.so", "libraw_r.so", "libdcmjpeg.so",
                                          "libvarnexa-jpeg12.so"};

// An 8 x 8 grey JPEG of 12 bits per sample (the extended process): one
// block whose every coefficient is 0, so every sample is the middle value.
std::vector<uint8_t> midGrey12BitJpeg() {
  std::vector<uint8_t> j{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  j.insert(j.end(), 64, 1);
  const std::vector<uint8_t> rest{
      0xFF, 0xC1, 0x00, 0x0B, 12, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00,              // frame
      0xFF, 0xC4, 0x00, 0x14, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00,       // DC: one code
      0xFF, 0xC4, 0x00, 0x14, 0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00,       // AC: end of block
      0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x3F, 0xFF, 0xD9};            // scan
  j.insert(j.end(), rest.begin(), rest.end());
  return j;
}

// Run alone in a fresh process by the test below.
TEST(PackCoreLibraryFreshProcess, OptionalServicesLoadAtTheirFirstUse) {
  if (std::getenv("VARNEXA_FRESH_SERVICES_PROBE") == nullptr) GTEST_SKIP() << "run by OpensOptionalServicesAtFirstUse";
  const std::string png = std::getenv("VARNEXA_FRESH_SERVICES_PROBE");
  VXPackInitialize();
  {
    TVXBitmap image;
    std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(&image);
    ASSERT_TRUE(io->LoadFromFile(png));
    TMemoryStream pdf;
    io->SaveToStreamPDF(&pdf);
    EXPECT_FALSE(io->Aborting());
  }
  auto loaded = loadedLibraries();
  for (const char* optional : kOptionalLibraries)
    EXPECT_EQ(loadedLibrary(loaded, optional), "") << optional << " is loaded before it is needed";

  // Each service opens its library when first asked, and works.
  TMemoryStream body;
  std::string extension;
  EXPECT_FALSE(VXDownloadURL("http://127.0.0.1:1/page.png", &body, "", "", "", nullptr, nullptr, nullptr, extension));
  {
    SaneSession session;
    EXPECT_TRUE(session.ok());
  }
  {
    TVXBitmap image;
    std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(&image);
    // No camera raw file: LibRaw is asked first, then the other decoders.
    (void)io->LoadFromFileRAW(png);
  }
  const std::vector<uint8_t> jpeg = midGrey12BitJpeg();
  TMemoryStream coded;
  coded.WriteBuffer(jpeg.data(), static_cast<int64_t>(jpeg.size()));
  coded.SetPosition(0);
  TVXBitmap grey;
  TIOParams params(nullptr);
  bool aborting = false;
  TProgressRec progress;
  VXInitNullProgress(aborting, true, progress);
  VXReadJPEG12Stream(&coded, &grey, params, progress, true);
  EXPECT_FALSE(aborting);
  ASSERT_EQ(grey.Width(), 8);
  EXPECT_EQ(grey.PixelFormat(), vx16g);
  EXPECT_EQ(static_cast<const uint16_t*>(grey.ScanLine(7))[7], 0x8008);  // 2048 widened to 16 bits

  loaded = loadedLibraries();
  for (const char* optional : kOptionalLibraries)
    EXPECT_NE(loadedLibrary(loaded, optional), "") << optional << " was not loaded by its first use";
  VXPackFinalize();
}

TEST(PackCoreLibrary, OpensOptionalServicesAtFirstUse) {
  std::string folder = (fs::temp_directory_path() / "vxlazy-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const std::string png = folder + "/page.png";
  ASSERT_TRUE(runImageMagick({"-size", "24x16", "gradient:white-navy", png}));
  std::string output;
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const bool ok = runProgram({"/usr/bin/env", "-u", "GTEST_SHARD_INDEX", "-u", "GTEST_TOTAL_SHARDS", "-u",
                              "GTEST_SHARD_STATUS_FILE", "-u", "GTEST_OUTPUT", "VARNEXA_FRESH_SERVICES_PROBE=" + png,
                              self, "--gtest_filter=PackCoreLibraryFreshProcess.*"},
                             &output);
  EXPECT_TRUE(ok && output.find("[  PASSED  ] 1 test") != std::string::npos) << output;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace
}  // namespace varnexa::testing
