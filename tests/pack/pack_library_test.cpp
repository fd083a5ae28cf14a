// The shared library starts every module it holds with one VXPackInitialize
// and ends them with VXPackFinalize; this program registers nothing by hand.
// What the modules do once started is checked through the front end, with
// ImageMagick writing the images and qpdf reading the document.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "foundation/pack_startup.h"
#include "io/varnexa_io.h"
#include "tests/support/pixels.h"
#include "tests/support/tools.h"

namespace varnexa::testing {
namespace {

namespace fs = std::filesystem;

class PackLibraryTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vxpack-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    fFolder = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(fFolder, ignored);
  }
  std::string path(const std::string& Name) const { return fFolder + "/" + Name; }

  std::string fFolder;
};

// Through the public interface only, as a program sees it: a bitmap
// resamples itself once the processing module has started, and before that
// raises the pack's exception, which must be caught here, across the
// library's boundary, by its own type.
bool processingStarted() {
  TVXBitmap probe;
  if (!probe.Allocate(4, 4, vx24RGB)) return false;
  try {
    probe.Resample(2, 2, rfTriangle, false, false);
  } catch (const EVXException&) {
    return false;
  }
  return probe.Width() == 2 && probe.Height() == 2;
}

TEST_F(PackLibraryTest, OneStartUpRunsEveryModuleOfTheLibraryAndTheFinalisationEndsThem) {
  ASSERT_FALSE(processingStarted()) << "registering at load time must start nothing";

  VXPackInitialize();
  EXPECT_TRUE(processingStarted());

  // The input/output front end and the formats: images of three formats
  // load by their content, and one becomes a one-page PDF.
  struct Case {
    const char* Name;
    bool Lossless;
  };
  const std::vector<Case> cases{{"picture.png", true}, {"picture.bmp", true}, {"picture.jpg", false}};
  TVXBitmap image;
  std::unique_ptr<TVarnexaIO> io = TVarnexaIO::CreateFromBitmap(&image);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // No extension: the content must decide.
    const std::string file = path(std::string(c.Name) + ".data");
    ASSERT_TRUE(runImageMagick({"-size", "40x30", "gradient:red-navy", "-depth", "8", path(c.Name)}));
    fs::rename(path(c.Name), file);
    ASSERT_TRUE(io->LoadFromFile(file));
    EXPECT_EQ(image.Width(), 40);
    EXPECT_EQ(image.Height(), 30);
    if (c.Lossless) {
      EXPECT_TRUE(samePixels(image, decodeWithImageMagick(file)));
    }
  }
  const std::string pdf = path("page.pdf");
  io->SaveToFilePDF(pdf);
  EXPECT_FALSE(io->Aborting());
  std::string output;
  EXPECT_TRUE(runProgram({"qpdf", "--check", pdf}, &output)) << output;
  output.clear();
  ASSERT_TRUE(runProgram({"pdfinfo", pdf}, &output)) << output;
  std::istringstream lines(output);
  std::string key;
  int32_t pages = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    if (words >> key && key == "Pages:") words >> pages;
  }
  EXPECT_EQ(pages, 1) << output;
  io.reset();

  VXPackFinalize();
  EXPECT_FALSE(processingStarted());

  // A second start-up starts them again.
  VXPackInitialize();
  EXPECT_TRUE(processingStarted());
  io = TVarnexaIO::CreateFromBitmap(&image);
  EXPECT_TRUE(io->LoadFromFile(path("picture.png.data")));
  io.reset();
  VXPackFinalize();
}

}  // namespace
}  // namespace varnexa::testing
