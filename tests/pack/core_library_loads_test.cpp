// A program on the imaging core alone (this one links libvarnexa.so and
// nothing of the widget half) loads no widget library and no OpenGL wrapper
// of its own, even after it has loaded an image and written a PDF with it.
// (libOpenGL.so.0 and libGLX.so.0 are needed by the toolkit's GUI library
// itself, which the drawing layer uses, so they are not checked here.)

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "foundation/pack_startup.h"
#include "io/varnexa_io.h"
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

}  // namespace
}  // namespace varnexa::testing
