// Content tests, value levels, the fourth byte and the alpha channel, masked
// copies and the alpha merge, on small memory images.

#include <gtest/gtest.h>

#include <memory>

#include "bitmap/vxxBitmaps.h"
#include "bitmap_fixture.h"

namespace varnexa::testing {
namespace {

// Fixture for tests on images small enough to work out by hand; image() gives each test a bitmap
// of its own, so no pixels or levels pass from one test to the next.
class BitmapAnalysis : public BitmapTest {
protected:
  // The file threshold has to be raised before Allocate, so that no image reaches it. The check is
  // EXPECT_TRUE because gtest's ASSERT macros cannot be used in a function that returns a value.
  static std::unique_ptr<TVXBitmap> image(TVXPixelFormat Format, int32_t Width = 4, int32_t Height = 3) {
    auto b = std::make_unique<TVXBitmap>();
    b->SetMinFileSize(INT64_MAX);
    EXPECT_TRUE(b->Allocate(Width, Height, Format));
    return b;
  }
};

TEST_F(BitmapAnalysis, BlackAndBlankLookAtPackedBytesOnly) {
  auto b = image(vx8g, 3, 2);  // one padding byte per row
  b->Fill(0.0);
  // Index 3 lies past the three pixels of row 0. A scan over the full stored row would meet this 9
  // and report the image as neither black nor blank.
  static_cast<uint8_t*>(b->ScanLine(0))[3] = 9;  // padding
  EXPECT_TRUE(b->IsAllBlack());
  EXPECT_TRUE(b->IsBlank());
  b->Fill(7.0);
  EXPECT_FALSE(b->IsAllBlack());
  EXPECT_TRUE(b->IsBlank());
  b->SetPixels_vx8(2, 1, 8);
  EXPECT_FALSE(b->IsBlank());
  TVXBitmap empty;
  EXPECT_TRUE(empty.IsAllBlack());
  EXPECT_TRUE(empty.IsBlank());
}

TEST_F(BitmapAnalysis, AutoCalcBWValuesFindsExtremesByFormat) {
  auto rgb = image(vx24RGB);
  rgb->Fill(TRGBA{100, 100, 100, 255});
  rgb->SetPixels_vx24RGB(1, 1, TRGB{3, 200, 250});
  // The flag is cleared after the pixel writes, so the later check shows that working out the
  // levels does not itself count as a change.
  rgb->SetModified(false);
  rgb->AutoCalcBWValues();
  // The extremes are taken over single channel values, not over brightness: 3 and 250 both come
  // from the one pixel {3, 200, 250}.
  EXPECT_EQ(rgb->BlackValue(), 3);
  EXPECT_EQ(rgb->WhiteValue(), 250);
  EXPECT_FALSE(rgb->Modified());

  auto f = image(vx32f);
  f->Fill(-2.0);
  f->SetPixels_vx32f(0, 0, -5.5f);
  f->AutoCalcBWValues();
  EXPECT_EQ(f->BlackValue(), -5.5);
  // All samples are negative, so a maximum that started at 0 would give 0 here instead of -2.
  EXPECT_EQ(f->WhiteValue(), -2);

  auto bw = image(vx1g);
  // A one-bit image keeps its levels: the 1 set here must survive the call, and the white value
  // stays 0.
  bw->SetBlackValue(1);
  bw->AutoCalcBWValues();
  EXPECT_EQ(bw->BlackValue(), 1);
  EXPECT_EQ(bw->WhiteValue(), 0);
}

TEST_F(BitmapAnalysis, StretchValuesMapsTheRangeAndClearsIt) {
  auto b = image(vx8g);
  int changes = 0;
  b->OnChanged = [&](TObject*) { ++changes; };
  b->SetBlackValue(10);
  b->SetWhiteValue(10);
  // Equal levels span no range, so the call must return without touching pixels or notifying;
  // scaling would otherwise divide by 20 - 20 = 0 in the same way as 10 - 10.
  b->StretchValues();
  EXPECT_EQ(changes, 0);

  b->SetPixels_vx8(0, 0, 15);
  b->SetPixels_vx8(1, 0, 5);
  b->SetPixels_vx8(2, 0, 30);
  b->SetWhiteValue(20);
  // With levels 10 and 20, 15 becomes (15 - 10) * 255 / 10 = 127.5, stored as 127. The 5 lies
  // below the range and gives 0, the 30 lies above it and gives 255.
  b->StretchValues();
  EXPECT_EQ(b->GetPixels_vx8(0, 0), 127);
  EXPECT_EQ(b->GetPixels_vx8(1, 0), 0);
  EXPECT_EQ(b->GetPixels_vx8(2, 0), 255);
  // Both levels return to 0, an empty range, so a second call would leave the stretched pixels
  // alone.
  EXPECT_EQ(b->BlackValue(), 0);
  EXPECT_EQ(b->WhiteValue(), 0);
  EXPECT_EQ(changes, 1);
}

TEST_F(BitmapAnalysis, StretchValuesFollowsTheAdjustmentsMask) {
  auto b = image(vx8g);
  b->Fill(15.0);
  TVXMask* mask = b->AdjustmentsMask();
  mask->AllocateBits(b->Width(), b->Height(), 1);
  // Just pixel (1, 1) is selected. It is stretched from 15 to 127, while the unselected (0, 0)
  // keeps its 15.
  mask->SetRectangle(1, 1, 1, 1, 255);
  b->SetBlackValue(10);
  b->SetWhiteValue(20);
  b->StretchValues();
  EXPECT_EQ(b->GetPixels_vx8(1, 1), 127);
  EXPECT_EQ(b->GetPixels_vx8(0, 0), 15);
}

TEST_F(BitmapAnalysis, NormalizeStartsFromTheFirstSample) {
  struct Case {
    float a, b;
    float expectA, expectB;
  };
  // Minimum and maximum must start from a sample, not from 0. For -4 and -2, a maximum starting at
  // 0 would map -2 to 0.5 instead of 1; for 2 and 6, a minimum starting at 0 would map 2 to a
  // third. Two equal samples have no range and stay as they are.
  for (const Case& c : {Case{-1, -1, -1, -1}, Case{-4, -2, 0, 1}, Case{2, 6, 0, 1}, Case{0, 1, 0, 1}}) {
    auto f = image(vx32f, 2, 1);
    f->SetPixels_vx32f(0, 0, c.a);
    f->SetPixels_vx32f(1, 0, c.b);
    f->Normalize();
    EXPECT_FLOAT_EQ(f->GetPixels_vx32f(0, 0), c.expectA) << c.a << " " << c.b;
    EXPECT_FLOAT_EQ(f->GetPixels_vx32f(1, 0), c.expectB) << c.a << " " << c.b;
    EXPECT_TRUE(f->Modified());
  }
}

TEST_F(BitmapAnalysis, FixContrastScalesAroundMidGrey) {
  struct Case {
    int32_t contrast;
    uint8_t in, out;
  };
  // Contrast 10 doubles the distance from 128: 100 becomes 128 - 56 = 72, and 200 would become 272
  // and is clamped to 255. Contrast -100 pulls every value onto 128, 0 changes nothing, and a huge
  // contrast must still end in the clamp.
  for (const Case& c : {Case{10, 200, 255}, Case{10, 100, 72}, Case{-100, 7, 128}, Case{0, 77, 77},
                        Case{1000000000, 129, 255}}) {
    for (TVXPixelFormat format : {vx24RGB, vx32RGB}) {
      auto b = image(format, 1, 1);
      b->SetPixels(0, 0, TRGB{c.in, c.in, c.in});
      b->SetContrast(c.contrast);
      b->FixContrast();
      EXPECT_EQ(b->GetPixels(0, 0), (TRGB{c.out, c.out, c.out})) << c.contrast << " " << int(c.in);
      EXPECT_EQ(b->Contrast(), 0);
    }
  }
  auto w = image(vx48RGB, 1, 1);
  w->SetPixels_vx48RGB(0, 0, TRGB48{40000, 32768, 0});
  w->SetContrast(10);
  w->FixContrast();
  // The 16-bit centre is 32768: 40000 lies 7232 above it and moves to 32768 + 14464 = 47232, the
  // centre stays, and 0 is clamped at 0.
  EXPECT_EQ(w->GetPixels_vx48RGB(0, 0), (TRGB48{47232, 32768, 0}));
}

TEST_F(BitmapAnalysis, FixChannelOffsetClampsAndIgnoresTheFourth) {
  auto b = image(vx24RGB, 1, 1);
  b->SetPixels_vx24RGB(0, 0, TRGB{5, 100, 250});
  // Offset 0 belongs to red and offset 2 to blue, while TRGB lists blue first. Red 250 + 10 is
  // clamped to 255 and blue 5 - 10 to 0.
  b->SetChannelOffset(0, 10);
  b->SetChannelOffset(1, 0);
  b->SetChannelOffset(2, -10);
  // The fourth offset alters no colour, yet it is reset to 0 together with the other three.
  b->SetChannelOffset(3, 99);
  b->FixChannelOffset();
  EXPECT_EQ(b->GetPixels_vx24RGB(0, 0), (TRGB{0, 100, 255}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b->GetChannelOffset(i), 0);

  auto w = image(vx48RGB, 1, 1);
  w->SetPixels_vx48RGB(0, 0, TRGB48{65000, 10, 10});
  // 65000 + 2147483647 does not fit a signed 32-bit integer, so the sum needs a wider type before
  // it is clamped to 65535.
  w->SetChannelOffset(0, 2147483647);
  w->SetChannelOffset(2, -2147483647);
  w->FixChannelOffset();
  EXPECT_EQ(w->GetPixels_vx48RGB(0, 0), (TRGB48{65535, 10, 0}));
}

TEST_F(BitmapAnalysis, NegativeNeedsTheProcessingModule) {
  auto b = image(vx24RGB);
  EXPECT_THROW(b->Negative(), EVXException);
}

TEST_F(BitmapAnalysis, SynchronizeRGBAMovesTheFourthByte) {
  auto b = image(vx32RGB, 2, 1);
  b->SetPixels_vx32RGB(0, 0, TRGBA{1, 2, 3, 255});
  b->SetPixels_vx32RGB(1, 0, TRGBA{4, 5, 6, 40});
  // The fourth byte moves into an alpha channel and the pixels shrink to 24 bits. One value of 40
  // is enough for the channel not to count as full.
  b->SynchronizeRGBA(true, true);
  EXPECT_EQ(b->PixelFormat(), vx24RGB);
  ASSERT_TRUE(b->HasAlphaChannel());
  EXPECT_EQ(b->GetAlpha(1, 0), 40);
  EXPECT_EQ(b->GetAlpha(0, 0), 255);
  EXPECT_FALSE(b->AlphaChannel()->Full());
  EXPECT_EQ(b->GetPixels_vx24RGB(1, 0), (TRGB{4, 5, 6}));

  // The way back: the alpha channel's 40 returns to the fourth byte of a 32-bit pixel.
  b->SynchronizeRGBA(false, true);
  EXPECT_EQ(b->PixelFormat(), vx32RGB);
  EXPECT_EQ(b->GetPixels_vx32RGB(1, 0).a, 40);

  auto plain = image(vx32RGB, 1, 1);
  plain->SetPixels_vx32RGB(0, 0, TRGBA{1, 2, 3, 0});
  // This image has no alpha channel to take values from, so the fourth byte is set to opaque, 0
  // becoming 255.
  plain->SynchronizeRGBA(false, false);
  EXPECT_EQ(plain->GetPixels_vx32RGB(0, 0).a, 255);
}

TEST_F(BitmapAnalysis, MaskedCopiesTakeTheBoundingBox) {
  auto b = image(vx24RGB, 4, 4);
  b->Fill(TRGBA{10, 20, 30, 255});
  b->SetPixels_vx24RGB(2, 1, TRGB{1, 2, 3});
  TVXMask mask;
  mask.AllocateBits(4, 4, 1);
  mask.SetRectangle(1, 1, 2, 2, 255);
  // What remains selected is (1, 1), (2, 1) and (2, 2). The bounding box is still columns 1 to 2
  // and rows 1 to 2, with one unselected pixel inside it at (1, 2).
  mask.SetRectangle(1, 2, 1, 2, 0);

  TVXBitmap over;
  over.SetMinFileSize(INT64_MAX);
  b->CopyWithMask1(&over, &mask, clWhite);
  ASSERT_EQ(over.Width(), 2);
  ASSERT_EQ(over.Height(), 2);
  // Box pixel (1, 0) is source pixel (2, 1). Box pixel (0, 1) is the unselected (1, 2) and takes
  // the background colour.
  EXPECT_EQ(over.GetPixels_vx24RGB(1, 0), (TRGB{1, 2, 3}));
  EXPECT_EQ(over.GetPixels_vx24RGB(0, 1), (TRGB{255, 255, 255}));

  TVXBitmap own;
  own.SetMinFileSize(INT64_MAX);
  // Without a background colour the unselected pixel in the box keeps its source colour.
  b->CopyWithMask1(&own, &mask);
  EXPECT_EQ(own.GetPixels_vx24RGB(0, 1), (TRGB{10, 20, 30}));

  auto dest = image(vx24RGB, 4, 4);
  dest->Fill(TRGBA{0, 0, 0, 255});
  TVXMask empty;
  over.CopyWithMask2(dest.get(), &empty);
  EXPECT_TRUE(dest->IsAllBlack());
  // The source holds only the box: mask (x, y) reads it at (x - X1, y - Y1).
  over.CopyWithMask2(dest.get(), &mask);
  EXPECT_EQ(dest->GetPixels_vx24RGB(2, 1), (TRGB{1, 2, 3}));
  // The source holds white for this pixel, but the mask leaves it out, so the destination stays
  // black.
  EXPECT_EQ(dest->GetPixels_vx24RGB(1, 2), (TRGB{}));
}

TEST_F(BitmapAnalysis, MergeWithAlphaBlendsByBothAlphas) {
  // Two transparent pixels give the source colour with alpha 0. Over an opaque destination,
  // transparency 128 gives 200 * 128 / 255 + 100 * 127 / 255, about 150, and opacity 0.5 halves
  // the source in the same way. Over a transparent destination the source colour is taken whole,
  // with its own alpha.
  struct Case {
    uint8_t srcAlpha, dstAlpha;
    int32_t transparency;
    double opacity;
    uint8_t expectColour, expectAlpha;
  };
  // Source colour 200 over destination colour 100.
  for (const Case& c : {Case{0, 255, 255, 1, 100, 255}, Case{0, 0, 255, 1, 200, 0}, Case{255, 255, 255, 1, 200, 255},
                        Case{255, 0, 255, 1, 200, 255}, Case{255, 255, 128, 1, 150, 255},
                        Case{255, 255, 255, 0.5, 150, 255}, Case{128, 0, 255, 1, 200, 128}}) {
    auto dest = image(vx24RGB, 2, 1);
    dest->Fill(TRGBA{100, 100, 100, 255});
    // The destination's alpha lives in its alpha channel, the source's in the fourth byte of its
    // pixels; the merge has to read both.
    dest->AlphaFill(c.dstAlpha, false);
    auto src = image(vx32RGB, 2, 1);
    src->Fill(TRGBA{200, 200, 200, c.srcAlpha});
    dest->MergeWithAlpha(src.get(), 0, 0, -1, -1, c.transparency, rfNone, vxlNormal, false, 0, 0, c.opacity);
    EXPECT_EQ(dest->GetPixels_vx24RGB(1, 0).r, c.expectColour) << int(c.srcAlpha) << " " << int(c.dstAlpha);
    EXPECT_EQ(dest->GetAlpha(1, 0), c.expectAlpha) << int(c.srcAlpha) << " " << int(c.dstAlpha);
  }
}

TEST_F(BitmapAnalysis, MergeWithAlphaPlacesAndClipsTheSource) {
  auto src = image(vx24RGB, 10, 1);
  for (int32_t x = 0; x < 10; ++x) src->SetPixels_vx24RGB(x, 0, TRGB{uint8_t(x), 0, 0});
  auto dest = image(vx24RGB, 4, 1);
  dest->Fill(TRGBA{0, 0, 99, 255});
  dest->MergeWithAlpha(src.get(), -5, 0, -1, -1, 255, rfNone, vxlNormal, false, 1, 0, 1);
  // Column 0 takes source column 5 + SrcX; source column 10 does not exist.
  EXPECT_EQ(dest->GetPixels_vx24RGB(0, 0).b, 6);
  EXPECT_EQ(dest->GetPixels_vx24RGB(3, 0).b, 9);
  dest->Fill(TRGBA{0, 0, 99, 255});
  // Columns 0 and 1 read source columns 8 and 9. Column 2 would need source column 10, so it keeps
  // its red 99, a channel the source holds at 0.
  dest->MergeWithAlpha(src.get(), 0, 0, -1, -1, 255, rfNone, vxlNormal, false, 8, 0, 1);
  EXPECT_EQ(dest->GetPixels_vx24RGB(1, 0).b, 9);
  EXPECT_EQ(dest->GetPixels_vx24RGB(2, 0), (TRGB{0, 0, 99}));
}

TEST_F(BitmapAnalysis, MergeWithAlphaStretchesWithoutResampler) {
  auto src = image(vx24RGB, 2, 1);
  src->SetPixels_vx24RGB(0, 0, TRGB{10, 0, 0});
  src->SetPixels_vx24RGB(1, 0, TRGB{20, 0, 0});
  auto dest = image(vx24RGB, 4, 1);
  // Two source columns spread over four: destination column x reads source column x / 2, with no
  // blending between 10 and 20.
  dest->MergeWithAlpha(src.get(), 0, 0, 4, 1, 255, rfNone, vxlNormal, true, 0, 0, 1);
  const uint8_t expected[] = {10, 10, 20, 20};
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(dest->GetPixels_vx24RGB(x, 0).b, expected[x]) << x;

  // Other render operations combine the colours: Add sums them.
  dest->MergeWithAlpha(src.get(), 0, 0, -1, -1, 255, rfNone, vxlAdd, false, 0, 0, 1);
  // The unstretched source covers columns 0 and 1, giving 10 + 10 and 10 + 20; columns 2 and 3 lie
  // beyond it and keep 20.
  const uint8_t added[] = {20, 30, 20, 20};
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(dest->GetPixels_vx24RGB(x, 0).b, added[x]) << x;
}

}  // namespace
}  // namespace varnexa::testing
