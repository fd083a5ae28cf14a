/*
 * Prepares the surroundings of the container tests and builds their images. SetUp installs the
 * services, registers the built-in formats and then makes the scratch folder, which path and
 * imageMagickPng need; TearDown drops the folder before the formats are unregistered. The bitmap
 * builders work in memory and hand ownership to the caller.
 */
#include "multi_fixture.h"

#include "formats/builtin_formats.h"
#include "io/io_unit.h"
#include "procfront/proc_unit.h"
#include "tests/support/tools.h"

namespace varnexa::testing {

void MultiBitmapTest::SetUp() {
  installIoServices();
  installProcessingServices();
  registerBuiltinFormats();
  fFolder = std::make_unique<TempFolder>("vxmulti");
}

void MultiBitmapTest::TearDown() {
  fFolder.reset();
  unregisterBuiltinFormats();
}

std::string MultiBitmapTest::imageMagickPng(const std::string& Name, int32_t Width, int32_t Height) {
  const std::string file = path(Name);
  const std::string size = std::to_string(Width) + "x" + std::to_string(Height);
  EXPECT_TRUE(runImageMagick({"-size", size, "gradient:red-blue", "-depth", "8", "-type", "TrueColor", file}));
  return file;
}

std::unique_ptr<TVXBitmap> colourPage(int32_t Width, int32_t Height, int32_t Seed) {
  auto page = std::make_unique<TVXBitmap>(Width, Height, vx24RGB);
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<TRGB*>(page->GetScanLine(y));
    // The first component wraps at 256: x = 30 with Seed 1 gives 240 + 40 = 280, stored as 24.
    for (int32_t x = 0; x < Width; ++x)
      row[x] = TRGB{uint8_t((x * 8 + Seed * 40) & 0xFF), uint8_t((y * 8) & 0xFF), uint8_t(Seed * 25)};
  }
  return page;
}

std::unique_ptr<TVXBitmap> plainImage(int32_t Width, int32_t Height, TRGB Colour) {
  auto image = std::make_unique<TVXBitmap>();
  if (!image->Allocate(Width, Height, vx24RGB)) return image;
  image->Fill(TRGBA{Colour.b, Colour.g, Colour.r, 255});
  return image;
}

}  // namespace varnexa::testing
