// The reduction of an image to the thumbnail the grid stores: the sizes of
// the fit with and without stretching and clipping, bi-level pages kept
// crisp, transparent pixels and the alpha channel, and the pixels equal to
// the pack's own resampling at the thumbnail size.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "bitmap/bitmap.h"
#include "multiview/mview_thumbnail.h"
#include "procfront/resample_front.h"
#include "tests/support/pattern_images.h"
#include "tests/support/pixels.h"

namespace varnexa {
namespace {

TEST(MViewThumbnail, SizesOfTheFit) {
  struct Case {
    int32_t w, h, clip;
    bool stretch;
    int32_t tw, th;  // 0 x 0: no thumbnail needed
    int32_t boxW = 100, boxH = 100;
  };
  const Case cases[] = {
      {40, 30, 0, false, 0, 0},     // fits the 100 x 100 box: stored as it is
      {40, 30, 0, true, 100, 75},   // enlarged to the box
      {400, 200, 0, false, 100, 50},
      {400, 200, 50, false, 200, 100},  // the whole clipped size is kept
      {100, 100, 0, true, 0, 0},    // already the fitted size
      {1, 1000, 0, false, 1, 100},  // a side that rounds to nothing keeps a pixel
      // A box the texts leave no room for: a pixel, never the whole image.
      {400, 200, 0, false, 1, 1, 0, -5},
      {400, 200, 0, false, 2, 1, 2, 1}};
  for (const Case& c : cases) {
    auto source = testing::patternImage(c.w, c.h, vx24RGB, false, 7);
    auto thumb = VXMViewMakeThumbnail(source.get(), c.boxW, c.boxH, c.clip, c.stretch, rfFastLinear);
    if (c.tw == 0) {
      EXPECT_EQ(thumb, nullptr) << c.w << "x" << c.h;
      continue;
    }
    ASSERT_NE(thumb, nullptr) << c.w << "x" << c.h;
    EXPECT_EQ(thumb->Width(), c.tw) << c.w << "x" << c.h;
    EXPECT_EQ(thumb->Height(), c.th) << c.w << "x" << c.h;
    EXPECT_EQ(thumb->PixelFormat(), vx24RGB);
    EXPECT_EQ(source->Width(), c.w);  // the source is the caller's, untouched
  }
}

TEST(MViewThumbnail, PixelsAreThePacksResampleAtTheBoxSize) {
  for (TResampleFilter filter : {rfFastLinear, rfLanczos3, rfNone}) {
    auto source = testing::patternImage(300, 180, vx24RGB, false, 3);
    auto thumb = VXMViewMakeThumbnail(source.get(), 100, 100, 0, false, filter);
    ASSERT_NE(thumb, nullptr);
    TVXBitmap expected;
    ASSERT_TRUE(expected.Allocate(100, 60, vx24RGB));
    VXResampleInto(source.get(), &expected, filter, nullptr, nullptr);
    EXPECT_TRUE(testing::sameImage(*thumb, expected)) << int(filter);
  }
}

TEST(MViewThumbnail, BiLevelPagesStayCrisp) {
  auto source = testing::patternImage(400, 300, vx1g, false, 5);
  auto thumb = VXMViewMakeThumbnail(source.get(), 100, 100, 0, false, rfLanczos3);
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->PixelFormat(), vx24RGB);
  ASSERT_EQ(thumb->Width(), 100);
  for (int32_t y = 0; y < thumb->Height(); ++y)
    for (int32_t x = 0; x < thumb->Width(); ++x) {
      const TRGB p = thumb->GetPixels_vx24RGB(x, y);
      ASSERT_TRUE((p.r == 0 || p.r == 255) && p.r == p.g && p.g == p.b) << x << "," << y;
    }
}

TEST(MViewThumbnail, TransparentPixelsTurnGreyAndAlphaIsSmoothed) {
  TVXBitmap source;
  ASSERT_TRUE(source.Allocate(200, 200, vx24RGB));
  source.Fill(TRGBA{0, 0, 255, 255});
  TVXBitmap* alpha = source.AlphaChannel();
  ASSERT_NE(alpha, nullptr);
  alpha->Fill(255.0);
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 100; ++x) static_cast<uint8_t*>(alpha->GetScanLine(y))[x] = 0;
  alpha->SetFull(false);
  auto thumb = VXMViewMakeThumbnail(&source, 100, 100, 0, false, rfNone);
  ASSERT_NE(thumb, nullptr);
  ASSERT_TRUE(thumb->HasAlphaChannel());
  EXPECT_FALSE(thumb->AlphaChannel()->Full());
  EXPECT_EQ(thumb->GetPixels_vx24RGB(10, 50), (TRGB{128, 128, 128}));
  EXPECT_EQ(thumb->GetAlpha(10, 50), 0);
  EXPECT_EQ(thumb->GetAlpha(90, 50), 255);
  // Smoothed even with rfNone: the edge gets values between.
  bool between = false;
  for (int32_t x = 45; x < 55; ++x) {
    const uint8_t a = thumb->GetAlpha(x, 50);
    between = between || (a > 0 && a < 255);
  }
  EXPECT_TRUE(between);
  // The caller's picture keeps its own colours.
  EXPECT_NE(source.GetPixels_vx24RGB(10, 50), (TRGB{128, 128, 128}));
}

}  // namespace
}  // namespace varnexa
