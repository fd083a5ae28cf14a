// Images from the vision library and from a viewer.

#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/image_holder.h"
#include "bitmap_fixture.h"
#include "foundation/plugin_loader.h"
#include "foundation/vision_pixel_types.h"

namespace varnexa::testing {
namespace {

// A vision-library image held in memory; Pad extra bytes end each row.
class FakeNoctelImage : public TNoctelImage {
public:
  // fRowLength is declared ahead of fBytes, so it is set by the time the buffer is sized from it.
  // Five RGB pixels with Pad 3 give rows of 18 bytes, 54 for three rows.
  FakeNoctelImage(int32_t W, int32_t H, uint32_t Type, int32_t Channels, int32_t BytesPerRow, int32_t Pad)
      : fW(W), fH(H), fType(Type), fChannels(Channels), fRowLength(BytesPerRow + Pad),
        fBytes(static_cast<size_t>(fRowLength) * H) {
    // The pattern runs on through the padding, so a copy that steps by the wrong row length meets
    // different values.
    for (size_t i = 0; i < fBytes.size(); ++i) fBytes[i] = static_cast<uint8_t>(i * 7 + 3);
  }
  int32_t Width() const override { return fW; }
  int32_t Height() const override { return fH; }
  uint32_t ElementType() const override { return fType; }
  int32_t Channels() const override { return fChannels; }
  int64_t RowLength() const override { return fRowLength; }
  const uint8_t* Row(int32_t y) const override { return fBytes.data() + static_cast<size_t>(y) * fRowLength; }
  const TNoctelImage* Alpha() const override { return fAlpha.get(); }

  // Owned here and set by the test; while it is null, Alpha() reports no alpha image.
  std::unique_ptr<FakeNoctelImage> fAlpha;

private:
  int32_t fW, fH;
  uint32_t fType;
  int32_t fChannels;
  int32_t fRowLength;
  std::vector<uint8_t> fBytes;
};

TEST(BitmapNoctelExchange, AssignsPixelsAndAlphaOfEachMappedType) {
  struct Case {
    uint32_t Type;
    int32_t Channels;
    // Pixel bytes without the padding: five one-bit pixels need 1, five 16-bit ones 10.
    int32_t BytesPerRow;
    TVXPixelFormat Expected;
  };
  for (const Case c : {Case{kNoctelElement8, 3, 5 * 3, vx24RGB}, {kNoctelElement8, 1, 5, vx8g},
                       {kNoctelElement16, 1, 10, vx16g}, {kNoctelElement1, 1, 1, vx1g}}) {
    FakeNoctelImage source(5, 3, c.Type, c.Channels, c.BytesPerRow, 3);
    if (c.Expected == vx24RGB) source.fAlpha = std::make_unique<FakeNoctelImage>(5, 3, kNoctelElement8, 1, 5, 0);
    TVXBitmap bitmap;
    ASSERT_TRUE(bitmap.Allocate(2, 2, vx24RGB));
    (void)bitmap.AlphaChannel();  // an alpha channel the source may not have
    bitmap.AssignNoctelImage(source);
    ASSERT_EQ(bitmap.PixelFormat(), c.Expected);
    ASSERT_EQ(bitmap.Width(), 5);
    // Rows are compared one at a time and without their padding, as the two images may differ in
    // row length.
    for (int32_t y = 0; y < 3; ++y) {
      const auto* row = static_cast<const uint8_t*>(bitmap.ScanLine(y));
      for (int32_t i = 0; i < c.BytesPerRow; ++i) ASSERT_EQ(row[i], source.Row(y)[i]) << y << "," << i;
    }
    // Outside the RGB case the source has no alpha, so the channel made above must be gone.
    EXPECT_EQ(bitmap.HasAlphaChannel(), c.Expected == vx24RGB);
    if (c.Expected == vx24RGB) {
      // The last alpha pixel is byte 2 * 5 + 4 = 14, which holds 14 * 7 + 3 = 101.
      EXPECT_EQ(bitmap.GetAlpha(4, 2), source.fAlpha->Row(2)[4]);
    }
  }
}

TEST(BitmapNoctelExchange, UnknownTypeLeavesTheBitmapEmptyAndNoLibraryMakesNoImage) {
  FakeNoctelImage source(4, 4, 9, 2, 8, 0);
  TVXBitmap bitmap;
  ASSERT_TRUE(bitmap.Allocate(3, 3, vx24RGB));
  bitmap.AssignNoctelImage(source);
  EXPECT_TRUE(bitmap.IsEmpty());
  // Filled again, so the null below cannot come from an empty bitmap.
  ASSERT_TRUE(bitmap.Allocate(3, 3, vx24RGB));
  EXPECT_EQ(bitmap.GetNoctelImage(), nullptr);  // no vision library here
}

// A viewer holding an image, or none.
class FakeView : public TObject, public IVXImageHolder {
public:
  TVXBitmap* HeldImage() override { return fImage; }
  // Borrowed: the view does not delete it.
  TVXBitmap* fImage = nullptr;
};

TEST(BitmapAssignRect, TakesTheRectangleOfAViewersImage) {
  TVXBitmap image;
  ASSERT_TRUE(image.Allocate(8, 6, vx24RGB));
  image.Fill(TRGBA{1, 2, 3, 255});
  image.SetPixels_vx24RGB(4, 3, TRGB{200, 100, 50});
  FakeView view;
  TVXBitmap copy;
  copy.AssignRect(&view, TRect{2, 2, 5, 4}, false);  // no image yet: nothing
  EXPECT_TRUE(copy.IsEmpty());
  view.fImage = &image;
  copy.AssignRect(&view, TRect{2, 2, 5, 4}, false);
  // Both corners belong to the rectangle: 5 - 2 + 1 = 4 columns and 4 - 2 + 1 = 3 rows.
  ASSERT_EQ(copy.Width(), 4);
  ASSERT_EQ(copy.Height(), 3);
  // The marked pixel (4, 3) lands at (4 - 2, 3 - 2). TRGB lists blue first, so its third value,
  // 50, reads back as red.
  const TRGB p = copy.GetPixels(2, 1);
  EXPECT_EQ(p.r, 50);
  EXPECT_EQ(p.b, 200);
}

}  // namespace
}  // namespace varnexa::testing
