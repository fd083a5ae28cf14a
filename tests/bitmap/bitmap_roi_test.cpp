// Regions of interest: a bitmap standing for a rectangle of another one is
// written back into it when freed, and not before.

#include <memory>

#include "bitmap/bitmap.h"
#include "bitmap_fixture.h"

namespace varnexa::testing {
namespace {

class BitmapROITest : public BitmapTest {
protected:
  void SetUp() override {
    BitmapTest::SetUp();
    ASSERT_TRUE(fParent.Allocate(30, 20, vx24RGB));
    fParent.Fill(TRGBA{10, 20, 30, 255});
  }
  TVXBitmap fParent;
};

TEST_F(BitmapROITest, CopyRegionGoesBackConvertedWhenFreed) {
  // Corners given in reverse order: (12, 8) to (3, 2).
  std::unique_ptr<TVXBitmap> region = fParent.CreateROIBitmap(TRect{12, 8, 3, 2}, vx8g, false);
  ASSERT_EQ(region->Width(), 10);
  ASSERT_EQ(region->Height(), 7);
  EXPECT_EQ(region->PixelFormat(), vx8g);
  region->Fill(200.0);
  EXPECT_EQ(fParent.GetPixels(3, 2).r, 30);  // not before it is freed
  region.reset();
  for (const auto& [x, y, inside] : {std::tuple{3, 2, true}, {12, 8, true}, {2, 2, false}, {13, 8, false},
                                     {12, 9, false}}) {
    const TRGB p = fParent.GetPixels(x, y);
    EXPECT_EQ(p.r, inside ? 200 : 30) << x << "," << y;
    EXPECT_EQ(p.b, inside ? 200 : 10) << x << "," << y;
  }
}

TEST_F(BitmapROITest, CompositingRegionIsBlendedByItsAlpha) {
  std::unique_ptr<TVXBitmap> region = fParent.CreateROIBitmap(TRect{5, 5, 8, 6}, vxnull, true);
  ASSERT_EQ(region->PixelFormat(), vx32RGB);
  ASSERT_EQ(region->Width(), 4);
  ASSERT_EQ(region->Height(), 2);
  // Transparent except one opaque white pixel.
  auto* row = static_cast<uint8_t*>(region->ScanLine(1));
  row[4 * 2 + 0] = row[4 * 2 + 1] = row[4 * 2 + 2] = row[4 * 2 + 3] = 255;
  region.reset();
  const TRGB painted = fParent.GetPixels(7, 6);
  EXPECT_EQ(painted.r, 255);
  EXPECT_EQ(painted.g, 255);
  const TRGB kept = fParent.GetPixels(5, 5);
  EXPECT_EQ(kept.r, 30);
  EXPECT_EQ(kept.b, 10);
}

}  // namespace
}  // namespace varnexa::testing
