#include "procfront_fixture.h"

#include "foundation/vxsettings.h"
#include "procfront/proc_unit.h"

namespace varnexa::testing {

void ProcTest::SetUp() {
  VXInstallProcessingServices();
  auto* s = VXGetGlobalSettings();
  fAlgorithm = s->ColorReductionAlgorithm;
  fQuality = s->ColorReductionQuality;
  fRed = s->RedToGrayCoef;
  fGreen = s->GreenToGrayCoef;
  fBlue = s->BlueToGrayCoef;
}

void ProcTest::TearDown() {
  auto* s = VXGetGlobalSettings();
  s->ColorReductionAlgorithm = fAlgorithm;
  s->ColorReductionQuality = fQuality;
  s->RedToGrayCoef = fRed;
  s->GreenToGrayCoef = fGreen;
  s->BlueToGrayCoef = fBlue;
}

std::unique_ptr<TVXBitmap> makeImage(int32_t Width, int32_t Height, TVXPixelFormat Format) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  return b;
}

std::unique_ptr<TVXBitmap> uniformRGB(int32_t Width, int32_t Height, const TRGB& Colour) {
  auto b = makeImage(Width, Height, vx24RGB);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) b->SetPixels_vx24RGB(x, y, Colour);
  return b;
}

std::vector<std::string> bitRows(TVXBitmap& Bitmap) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < Bitmap.Height(); ++y) {
    std::string row;
    for (int32_t x = 0; x < Bitmap.Width(); ++x) row += Bitmap.GetPixels_vx1g(x, y) ? '1' : '0';
    rows.push_back(row);
  }
  return rows;
}

TRGB rgb(uint8_t r, uint8_t g, uint8_t b) { return TRGB{b, g, r}; }

}  // namespace varnexa::testing
