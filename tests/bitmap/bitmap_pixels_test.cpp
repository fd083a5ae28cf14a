// Single pixels, the Full flag, the palette, fills and gradients by format,
// format checks and virtual bitmaps.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/vxxBitmaps.h"
#include "bitmap_fixture.h"
#include "tests/support/cmyk_formula.h"
#include "foundation/colour_spaces.h"
#include "foundation/pixel_formats.h"

namespace varnexa::testing {
namespace {

// Checks single-pixel access, the Full flag, fills, gradients, palettes, format checks and virtual
// bitmaps on small images. Most tests take a fresh bitmap from the fixture's helper, put it in a
// known state with Fill or SetFull, perform one operation and compare the result. Where formats
// differ, a local table pairs each format with a small function and its expected outcome, and a
// loop runs the rows. The virtual bitmap tests work without stored pixels: a callback or a
// provider must be attached before allocation, and pixels are then computed when they are read.
class BitmapPixels : public BitmapTest {
protected:
  // Lives from before SetUp until after TearDown, so it surrounds the CMYK conversions whose exact
  // bytes are expected below.
  CMYKFormulaScope fFormula;
  // A small memory image, so the tests read pixels, not storage.
  static std::unique_ptr<TVXBitmap> image(TVXPixelFormat Format, int32_t Width = 10, int32_t Height = 6) {
    auto b = std::make_unique<TVXBitmap>();
    // Set before Allocate, so that the size limit already applies when the image chooses its
    // storage.
    b->SetMinFileSize(INT64_MAX);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a failure the caller still gets a bitmap, though not a usable image.
    EXPECT_TRUE(b->Allocate(Width, Height, Format));
    return b;
  }
};

TEST_F(BitmapPixels, GetPixelsReadsEveryFormatAsEightBitRGB) {
  // The write function sets pixel (1, 1) through the setter of its own format; expected is what
  // the general GetPixels must make of it, in the order blue, green, red.
  struct Case {
    const char* name;
    TVXPixelFormat format;
    std::function<void(TVXBitmap&)> write;
    TRGB expected;
  };
  // The expected colour comes from the library's own conversion, so this row checks that GetPixels
  // uses it, not the conversion's numbers.
  const TCIELab lab{140, 20, -30};
  // Wider samples are narrowed without rounding: 0xABCD gives its high byte 0xAB, and 0.5 x 255 =
  // 127.5 gives 127. Above 1 only the low byte is left: 2.0 x 255 = 510, which is 0x1FE, gives
  // 254.
  const Case cases[] = {
      {"1g set", vx1g, [](TVXBitmap& b) { b.SetPixels_vx1g(1, 1, true); }, TRGB{255, 255, 255}},
      {"1g clear", vx1g, [](TVXBitmap& b) { b.SetPixels_vx1g(1, 1, false); }, TRGB{0, 0, 0}},
      {"8p through the palette", vx8p,
       [](TVXBitmap& b) {
         b.SetPalette(7, TRGB{1, 2, 3});
         b.SetPixels_vx8(1, 1, 7);
       },
       TRGB{1, 2, 3}},
      {"8g", vx8g, [](TVXBitmap& b) { b.SetPixels_vx8(1, 1, 100); }, TRGB{100, 100, 100}},
      {"16g high byte", vx16g, [](TVXBitmap& b) { b.SetPixels_vx16g(1, 1, 0xABCD); }, TRGB{0xAB, 0xAB, 0xAB}},
      {"32f truncated", vx32f, [](TVXBitmap& b) { b.SetPixels_vx32f(1, 1, 0.5f); }, TRGB{127, 127, 127}},
      {"32f low bits above 1", vx32f, [](TVXBitmap& b) { b.SetPixels_vx32f(1, 1, 2.0f); }, TRGB{254, 254, 254}},
      {"24RGB", vx24RGB,
       [](TVXBitmap& b) {
         b.SetPixels_vx24RGB(1, 1, TRGB{1, 2, 3});
       },
       TRGB{1, 2, 3}},
      {"32RGB", vx32RGB,
       [](TVXBitmap& b) {
         b.SetPixels_vx32RGB(1, 1, TRGBA{1, 2, 3, 4});
       },
       TRGB{1, 2, 3}},
      {"CMYK", vxCMYK,
       [](TVXBitmap& b) {
         // Each of the first three channels is multiplied by the last: 255 x 153 / 255 = 153 for
         // red, 170 x 153 / 255 = 102 for green and 85 x 153 / 255 = 51 for blue.
         b.SetPixels_vxCMYK(1, 1, TCMYK{255, 170, 85, 153});
       },
       TRGB{51, 102, 153}},
      {"CIELab", vxCIELab, [&](TVXBitmap& b) { b.SetPixels_vxCIELab(1, 1, lab); }, VXCIELabToRGB(lab)},
      {"48RGB high bytes", vx48RGB,
       [](TVXBitmap& b) {
         // The samples are given as red, green, blue, while TRGB starts with blue, so the high
         // bytes appear in reverse order in the expected value.
         b.SetPixels_vx48RGB(1, 1, TRGB48{0x1234, 0x5678, 0x9ABC});
       },
       TRGB{0x9A, 0x56, 0x12}},
  };
  for (const Case& c : cases) {
    auto b = image(c.format);
    b->Fill(0);
    c.write(*b);
    EXPECT_EQ(b->GetPixels(1, 1), c.expected) << c.name;
  }
  // A bitmap that was never allocated reads as a zero colour instead of failing.
  TVXBitmap empty;
  EXPECT_EQ(empty.GetPixels(0, 0), TRGB{});
}

TEST_F(BitmapPixels, SetPixelsWritesEveryFormatFromEightBitRGB) {
  // Grey with the default weights: (100 x 21 + 200 x 71 + 30 x 8) div 100 = 165.
  const TRGB colour{30, 200, 100};
  // Here the direction is reversed: one general SetPixels call, then a check through the getter of
  // the format.
  struct Case {
    TVXPixelFormat format;
    std::function<bool(TVXBitmap&)> holds;
  };
  // The vx8p row expects the 9 left by the fill, because SetPixels with a colour does not change a
  // palette index. The grey formats start from 165: vx16g repeats the byte by multiplying by 257,
  // and vx32f divides by 255.
  const Case cases[] = {
      {vx1g, [](TVXBitmap& b) { return b.GetPixels_vx1g(2, 3); }},
      {vx8p, [](TVXBitmap& b) { return b.GetPixels_vx8(2, 3) == 9; }},
      {vx8g, [](TVXBitmap& b) { return b.GetPixels_vx8(2, 3) == 165; }},
      {vx16g, [](TVXBitmap& b) { return b.GetPixels_vx16g(2, 3) == 165 * 257; }},
      {vx32f, [](TVXBitmap& b) { return b.GetPixels_vx32f(2, 3) == static_cast<float>(165 / 255.0); }},
      {vx24RGB, [&](TVXBitmap& b) { return b.GetPixels_vx24RGB(2, 3) == colour; }},
      {vx32RGB,
       [](TVXBitmap& b) {
         // The colour has no fourth byte, so SetPixels stores 255 there.
         return b.GetPixels_vx32RGB(2, 3) == TRGBA{30, 200, 100, 255};
       }},
      {vxCMYK,
       [](TVXBitmap& b) {
         // The maximum of red 100, green 200 and blue 30 is 200, the last channel. The others are
         // scaled and cut off: 100 x 255 / 200 = 127.5 gives 127, 200 gives 255, and 30 x 255 /
         // 200 = 38.25 gives 38.
         return b.GetPixels_vxCMYK(2, 3) == TCMYK{127, 255, 38, 200};
       }},
      {vxCIELab, [&](TVXBitmap& b) { return b.GetPixels_vxCIELab(2, 3) == VXRGBToCIELab(colour); }},
      {vx48RGB,
       [](TVXBitmap& b) {
         return b.GetPixels_vx48RGB(2, 3) == TRGB48{100 * 257, 200 * 257, 30 * 257};
       }},
  };
  for (const Case& c : cases) {
    auto b = image(c.format);
    // Gives each image a known content that differs from the expected values, except for vx8p,
    // where it is the expected value.
    b->Fill(9);
    b->SetPixels(2, 3, colour);
    EXPECT_TRUE(c.holds(*b)) << VXBitsPerPixelOf(c.format) << " bits, format " << int(c.format);
  }
  auto bilevel = image(vx1g);
  bilevel->Fill(1);
  // Black must clear a bit that was set, the opposite of the first table row.
  bilevel->SetPixels(4, 4, TRGB{});
  EXPECT_FALSE(bilevel->GetPixels_vx1g(4, 4));
  // The colour route of a bilevel image leaves Full alone.
  EXPECT_TRUE(bilevel->Full());
}

TEST_F(BitmapPixels, OneBitPixelsAreMostSignificantBitFirst) {
  auto b = image(vx1g, 20, 2);
  b->Fill(0);
  b->SetPixels_vx1g(9, 1, true);
  const auto* row = static_cast<const uint8_t*>(b->ScanLine(1));
  EXPECT_EQ(row[0], 0);
  // Pixel 9 is the second pixel of byte 1. Counting from the top bit, that is 0x80 shifted right
  // once, 0x40. Whole bytes are compared, so no neighbouring bit may be set.
  EXPECT_EQ(row[1], 0x40);
  EXPECT_TRUE(b->GetPixels_vx1g(9, 1));
  EXPECT_FALSE(b->GetPixels_vx1g(8, 1));
}

TEST_F(BitmapPixels, SettersClearFullOnlyBelowTheFormatsMaximum) {
  // Each row writes pixel (0, 0) once and states whether the flag survives.
  struct Case {
    const char* name;
    TVXPixelFormat format;
    std::function<void(TVXBitmap&)> set;
    bool fullAfter;
  };
  // NaN compares false with any number, so a plain test for a value below 1 would miss it; the
  // flag must still be cleared.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // For RGB formats one channel below its maximum is enough to clear the flag. The last two rows
  // write zero pixels and expect the flag to stay, since the CMYK and CIELab setters do not touch
  // it.
  const Case cases[] = {
      {"1g set", vx1g, [](TVXBitmap& b) { b.SetPixels_vx1g(0, 0, true); }, true},
      {"1g clear", vx1g, [](TVXBitmap& b) { b.SetPixels_vx1g(0, 0, false); }, false},
      {"8 at 255", vx8g, [](TVXBitmap& b) { b.SetPixels_vx8(0, 0, 255); }, true},
      {"8 below", vx8g, [](TVXBitmap& b) { b.SetPixels_vx8(0, 0, 254); }, false},
      {"16g at 65535", vx16g, [](TVXBitmap& b) { b.SetPixels_vx16g(0, 0, 65535); }, true},
      {"16g below", vx16g, [](TVXBitmap& b) { b.SetPixels_vx16g(0, 0, 65534); }, false},
      {"32f at 1", vx32f, [](TVXBitmap& b) { b.SetPixels_vx32f(0, 0, 1.0f); }, true},
      {"32f below", vx32f, [](TVXBitmap& b) { b.SetPixels_vx32f(0, 0, 0.5f); }, false},
      {"32f NaN", vx32f, [&](TVXBitmap& b) { b.SetPixels_vx32f(0, 0, nan); }, false},
      {"24 white", vx24RGB,
       [](TVXBitmap& b) {
         b.SetPixels_vx24RGB(0, 0, TRGB{255, 255, 255});
       },
       true},
      {"24 below", vx24RGB,
       [](TVXBitmap& b) {
         b.SetPixels_vx24RGB(0, 0, TRGB{255, 254, 255});
       },
       false},
      {"32RGB fourth byte ignored", vx32RGB,
       [](TVXBitmap& b) {
         // A zero in the fourth byte does not count as below the maximum; only the three colour
         // bytes decide.
         b.SetPixels_vx32RGB(0, 0, TRGBA{255, 255, 255, 0});
       },
       true},
      {"32RGB below", vx32RGB,
       [](TVXBitmap& b) {
         b.SetPixels_vx32RGB(0, 0, TRGBA{0, 255, 255, 255});
       },
       false},
      {"48 white", vx48RGB,
       [](TVXBitmap& b) {
         b.SetPixels_vx48RGB(0, 0, TRGB48{65535, 65535, 65535});
       },
       true},
      {"48 below", vx48RGB,
       [](TVXBitmap& b) {
         b.SetPixels_vx48RGB(0, 0, TRGB48{65535, 1, 65535});
       },
       false},
      {"CMYK untouched", vxCMYK, [](TVXBitmap& b) { b.SetPixels_vxCMYK(0, 0, TCMYK{}); }, true},
      {"CIELab untouched", vxCIELab, [](TVXBitmap& b) { b.SetPixels_vxCIELab(0, 0, TCIELab{}); }, true},
  };
  for (const Case& c : cases) {
    auto b = image(c.format);
    // The flag is set by hand, without regard to the pixels, so the test sees only what the setter
    // does to it.
    b->SetFull(true);
    c.set(*b);
    EXPECT_EQ(b->Full(), c.fullAfter) << c.name;
  }
}

TEST_F(BitmapPixels, CoordinatesOutsideTheImageReadZeroAndWriteNothing) {
  for (int f = vx1g; f <= vx32RGB; ++f) {
    auto b = image(static_cast<TVXPixelFormat>(f), 8, 4);
    b->Fill(0);
    // One step beyond each edge of the 8 by 4 image, and the smallest int32_t, which would
    // overflow if it were negated or reduced before the range check.
    for (auto [x, y] : {std::pair{-1, 0}, {8, 0}, {0, 4}, {0, -1}, {std::numeric_limits<int32_t>::min(), 2}}) {
      b->SetPixels(x, y, TRGB{255, 255, 255});
      b->SetPixels_vx8(x, y, 1);
      // Setters are called whatever the image's format is, so the range check has to come before
      // any address is worked out.
      b->SetPixels_vx48RGB(x, y, TRGB48{1, 1, 1});
      EXPECT_EQ(b->GetPixels(x, y), TRGB{});
      EXPECT_EQ(b->GetPixels_vx48RGB(x, y), TRGB48{});
      EXPECT_EQ(b->GetPPixels_vx24RGB(x, y), nullptr);
      // GetSegment takes the row before the column, the other way round from the pixel methods.
      EXPECT_EQ(b->GetSegment(y, x, 1), nullptr);
    }
  }
}

// ---- fills ----------------------------------------------------------------------

class BitmapFills : public BitmapPixels {};

TEST_F(BitmapFills, FillSetsWholeRowsAndFullByFormat) {
  // Thirteen pixels need two bytes with three bits to spare, so the rows have padding to look at.
  auto bilevel = image(vx1g, 13, 3);
  bilevel->Fill(1);
  for (int32_t y = 0; y < 3; ++y) {
    const auto* row = static_cast<const uint8_t*>(bilevel->ScanLine(y));
    // RowLen counts the padding too: a bilevel fill writes whole bytes, not just the bits of the
    // 13 pixels.
    for (int64_t i = 0; i < bilevel->RowLen(); ++i) ASSERT_EQ(row[i], 255) << "padding included";
  }
  EXPECT_TRUE(bilevel->Full());
  bilevel->Fill(0);
  EXPECT_FALSE(bilevel->GetPixels_vx1g(12, 2));
  EXPECT_FALSE(bilevel->Full());

  // 255 is pure red as a colour number; a grey image stores its low byte.
  auto grey = image(vx8g);
  // Weighted as a colour, pure red would be 255 x 21 / 100, about 53. The stored 255 shows that a
  // grey image takes the number directly.
  grey->Fill(255);
  EXPECT_EQ(grey->GetPixels_vx8(9, 5), 255);
  EXPECT_TRUE(grey->Full());

  auto samples = image(vx32f);
  samples->Fill(0.5);
  EXPECT_EQ(samples->GetPixels_vx32f(3, 3), 0.5f);
  EXPECT_FALSE(samples->Full());
  samples->Fill(1.0);
  EXPECT_TRUE(samples->Full());

  auto rgba = image(vx32RGB);
  rgba->Fill(TRGBA{1, 2, 3, 4});
  rgba->FillRect(0, 0, 4, 4, 0x0A0B0C);
  // FillRect replaces the three colour bytes and keeps the 4 from the fill before it, whereas the
  // Fill that follows sets the fourth byte to 0.
  EXPECT_EQ(rgba->GetPixels_vx32RGB(4, 4), (TRGBA{0x0A, 0x0B, 0x0C, 4}));
  rgba->Fill(0x0A0B0C);
  EXPECT_EQ(rgba->GetPixels_vx32RGB(4, 4), (TRGBA{0x0A, 0x0B, 0x0C, 0}));

  int changes = 0;
  grey->OnChanged = [&](TObject*) { ++changes; };
  // The rectangle lies wholly outside the 10 by 6 image: no pixel changes, yet OnChanged is called
  // once.
  grey->FillRect(20, 20, 30, 30, 7);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(grey->GetPixels_vx8(9, 5), 255);
}

TEST_F(BitmapFills, FillWithAlphaFillsTheAlphaChannelToo) {
  auto colour = image(vx24RGB);
  // For vx24RGB the fourth byte has no room in the pixel, so it goes to the alpha channel, which
  // the fill creates.
  colour->Fill(TRGBA{10, 20, 30, 128});
  EXPECT_EQ(colour->GetPixels_vx24RGB(9, 5), (TRGB{10, 20, 30}));
  ASSERT_TRUE(colour->HasAlphaChannel());
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(colour->GetAlpha(x, y), 128);

  // Other formats read the colour number: a grey image gets the red byte.
  auto grey = image(vx8g);
  // The bytes are blue 9, green 8 and red 7. Red is the lowest byte of the colour number, and a
  // grey image stores that byte.
  grey->Fill(TRGBA{9, 8, 7, 255});
  EXPECT_EQ(grey->GetPixels_vx8(0, 0), 7);
  EXPECT_TRUE(grey->AlphaChannel()->Full());

  TVXBitmap allocated;
  allocated.SetMinFileSize(INT64_MAX);
  // Full opacity in Allocate makes no alpha channel, unlike Fill with an alpha of 255 above. The
  // second Allocate on the same object, with 60, does make one.
  ASSERT_TRUE(allocated.Allocate(4, 4, 0x0000FF, 255));
  EXPECT_EQ(allocated.PixelFormat(), vx24RGB);
  EXPECT_EQ(allocated.GetPixels_vx24RGB(3, 3), (TRGB{0, 0, 255}));
  EXPECT_FALSE(allocated.HasAlphaChannel());
  ASSERT_TRUE(allocated.Allocate(4, 4, 0x0000FF, 60));
  EXPECT_EQ(allocated.GetAlpha(3, 3), 60);
}

TEST_F(BitmapFills, AHorizontalGradientOverTwoHundredFiftySixColumnsCountsUp) {
  auto b = image(vx8g, 256, 2);
  // There are 255 steps for 255 levels, so column x gets x x 255 / 255 = x with no rounding
  // involved.
  b->GradientFillRect(0, 0, 255, 1, 0, 255, gdHorizontal);
  for (int32_t x = 0; x < 256; ++x) ASSERT_EQ(b->GetPixels_vx8(x, 1), x);
}

TEST_F(BitmapFills, ASingleLineGradientTakesTheStartValue) {
  struct Case {
    TVXPixelFormat format;
    int32_t width, height;
    TVXGradientDir direction;
  };
  // Each image is one pixel long in the direction of its gradient, so there is no distance to
  // spread the levels over.
  const Case cases[] = {
      {vx8g, 1, 5, gdHorizontal}, {vx8g, 5, 1, gdVertical},      {vx16g, 1, 5, gdHorizontal},
      {vx32f, 5, 1, gdVertical},  {vx24RGB, 1, 5, gdHorizontal}, {vx48RGB, 5, 1, gdVertical},
      {vx1g, 1, 5, gdHorizontal},
  };
  for (const Case& c : cases) {
    auto b = image(c.format, c.width, c.height);
    b->Fill(0);
    // A bilevel image needs a start value it can store, so it gets 1. The zero fill before it
    // makes sure that the value read comes from the gradient.
    const double start = c.format == vx1g ? 1 : 50;
    b->GradientFill(start, 200, c.direction);
    // As a colour number 50 is red 50 with no green or blue. The default branch below uses it for
    // the two colour formats in the table.
    const TRGB startColour = VXColorToRGB(50);
    for (int32_t y = 0; y < c.height; ++y) {
      for (int32_t x = 0; x < c.width; ++x) {
        switch (c.format) {
          case vx1g: ASSERT_TRUE(b->GetPixels_vx1g(x, y)); break;
          case vx8g: ASSERT_EQ(b->GetPixels_vx8(x, y), 50); break;
          case vx16g: ASSERT_EQ(b->GetPixels_vx16g(x, y), 50); break;
          case vx32f: ASSERT_EQ(b->GetPixels_vx32f(x, y), 50.0f); break;
          default: ASSERT_EQ(b->GetPixels(x, y), startColour); break;
        }
      }
    }
  }
  // A one-column rectangle inside a larger image as well.
  auto wide = image(vx8g, 10, 10);
  wide->Fill(0);
  // Column 4 is both the first and the last column, so rows 2 to 8 take the start value 90 and the
  // end value 10 is not used. Column 5 must stay untouched.
  wide->GradientFillRect(4, 2, 4, 8, 90, 10, gdHorizontal);
  EXPECT_EQ(wide->GetPixels_vx8(4, 5), 90);
  EXPECT_EQ(wide->GetPixels_vx8(5, 5), 0);
}

TEST_F(BitmapFills, ScaledAlphaFillsMultiplyWithRounding) {
  auto b = image(vx24RGB, 4, 1);
  // False stores the level as it is; true, used below, multiplies it with the alpha already
  // present.
  b->AlphaFill(255, false);
  b->SetAlpha(1, 0, 1);
  b->SetAlpha(2, 0, 3);
  b->AlphaFillRect(0, 0, 2, 0, 128, true);
  EXPECT_EQ(b->GetAlpha(0, 0), 128);
  EXPECT_EQ(b->GetAlpha(1, 0), 1);  // 1 x 128 / 255 rounds to 1
  EXPECT_EQ(b->GetAlpha(2, 0), 2);  // 1.506 rounds to 2
  EXPECT_EQ(b->GetAlpha(3, 0), 255);

  // An alpha channel fills itself.
  TVXBitmap* alpha = b->AlphaChannel();
  // Called on the alpha channel itself, the fill changes its own pixels rather than giving it a
  // channel of its own, and the owning bitmap reads the new value.
  alpha->AlphaFill(40, false);
  EXPECT_EQ(alpha->GetAlpha(3, 0), 40);
  EXPECT_EQ(b->GetAlpha(3, 0), 40);
  EXPECT_FALSE(alpha->HasAlphaChannel());
}

// ---- palette ------------------------------------------------------------------------

TEST_F(BitmapPixels, PaletteEntriesOutsideTheRangeAreNeitherReadNorWritten) {
  auto b = image(vx8p);
  EXPECT_EQ(b->PaletteLength(), 256);
  EXPECT_NE(b->GetPaletteBuffer(), nullptr);
  int changes = 0;
  b->OnChanged = [&](TObject*) { ++changes; };
  // The valid indexes are 0 to 255. A write outside them is dropped without a change event, and a
  // read gives a zero colour.
  b->SetPalette(-1, TRGB{1, 1, 1});
  b->SetPalette(256, TRGB{1, 1, 1});
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(b->GetPalette(-1), TRGB{});
  EXPECT_EQ(b->GetPalette(256), TRGB{});
  b->SetPalette(255, TRGB{4, 5, 6});
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(b->GetPalette(255), (TRGB{4, 5, 6}));
  // The number of used entries is kept apart from the length, which stays 256; entry 255 remains
  // readable although only 16 count as used.
  b->SetPaletteUsed(16);

  TVXBitmap copy;
  b->CopyPaletteTo(&copy);
  EXPECT_EQ(copy.PaletteLength(), 256);
  EXPECT_EQ(copy.PaletteUsed(), 16);
  EXPECT_EQ(copy.GetPalette(255), (TRGB{4, 5, 6}));
  TVXBitmap none;
  // Copying from a bitmap without a palette removes the target's: the length drops to 0, the
  // buffer is null and the used count returns to 256.
  none.CopyPaletteTo(&copy);
  EXPECT_EQ(copy.PaletteLength(), 0);
  EXPECT_EQ(copy.PaletteUsed(), 256);
  EXPECT_EQ(copy.GetPaletteBuffer(), nullptr);
}

// ---- format checks -----------------------------------------------------------------

TEST_F(BitmapPixels, CheckFormatConvertsToThePreferredAllowedFormat) {
  struct Case {
    TVXPixelFormat current;
    TVXPixelFormatSet allowed;
    bool autoConvert;
    bool result;
    TVXPixelFormat after;
  };
  // The second and third rows show a real preference: vx48RGB wins although vx32RGB has the higher
  // ordinal. Without automatic conversion a format outside the set gives false and stays as it is.
  const Case cases[] = {
      {vx1g, {vx8g}, true, true, vx8g},
      {vx8g, {vx32RGB, vx48RGB}, true, true, vx48RGB},
      {vx16g, {vx32RGB, vx48RGB}, true, true, vx48RGB},
      {vx24RGB, {vx32RGB}, true, true, vx32RGB},       // no candidate: the highest allowed
      {vx1g, {vx8p, vxCIELab}, true, true, vxCIELab},  // likewise, by ordinal
      {vx8g, {vx32RGB}, false, false, vx8g},
      {vx8g, {vx8g, vx1g}, true, true, vx8g},
  };
  for (const Case& c : cases) {
    auto b = image(c.current);
    b->Fill(c.current == vx1g ? 1 : 0);
    EXPECT_EQ(b->CheckFormat(c.allowed, c.autoConvert), c.result) << int(c.current);
    EXPECT_EQ(b->PixelFormat(), c.after) << int(c.current);
  }
  for (int f = vx1g; f <= vx32RGB; ++f) {
    auto b = image(static_cast<TVXPixelFormat>(f));
    // An empty set places no restriction, so any format passes even without conversion.
    EXPECT_TRUE(b->CheckFormat({}, false));
  }
  // White bits become white grey levels.
  auto bilevel = image(vx1g);
  bilevel->Fill(1);
  ASSERT_TRUE(bilevel->CheckFormat({vx8g}, true));
  EXPECT_EQ(bilevel->GetPixels_vx8(3, 3), 255);
}

// ---- virtual bitmaps -------------------------------------------------------------------

class RowProvider : public TVXVirtualBitmapProvider {
public:
  void Render(TVXBitmap*, TVXBitmap*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t*, int32_t*, int32_t,
              TVXRenderOperation, double) override {}
  // Fills the whole segment with Row x 10 + Col, so the value read shows which row and first
  // column were asked for. One byte per pixel suits vx8g only, and the pointer holds until the
  // next call refills the buffer.
  void* GetSegment(TVXBitmap*, int32_t Row, int32_t Col, int32_t Width) override {
    rows.push_back(Row);
    buffer.assign(static_cast<size_t>(Width), static_cast<uint8_t>(Row * 10 + Col));
    return buffer.data();
  }
  void DrawTo(TVXBitmap*) override {}
  // The requested rows in order of arrival, which lets the test check both the row numbers and how
  // many requests were made.
  std::vector<int32_t> rows;
  std::vector<uint8_t> buffer;
};

TEST_F(BitmapPixels, VirtualBitmapsProducePixelsOnDemand) {
  TVXBitmap b;
  // Attached before Allocate, so the bitmap is already virtual and needs no pixel storage. The
  // handler writes a single byte, which fits vx8g; after the change to vx24RGB below no pixel is
  // read.
  b.OnRenderVirtualPixel = [](TObject*, int32_t x, int32_t y, void* out) {
    *static_cast<uint8_t*>(out) = static_cast<uint8_t>(x + 10 * y);
  };
  EXPECT_TRUE(b.IsVirtual());
  ASSERT_TRUE(b.Allocate(4, 3, vx8g));
  EXPECT_EQ(b.Memory(), nullptr);
  EXPECT_TRUE(imageStoresIn(fFolder).empty());
  EXPECT_EQ(b.GetPixels_vx8(2, 1), 12);
  const auto* row = static_cast<const uint8_t*>(b.ScanLine(2));
  ASSERT_NE(row, nullptr);
  // Column 3 of row 2 is 3 + 10 x 2 = 23; ScanLine builds the row from the same handler.
  EXPECT_EQ(row[3], 23);
  EXPECT_TRUE(b.SetPixelFormat(vx24RGB));
  EXPECT_EQ(b.PixelFormat(), vx24RGB);
  EXPECT_TRUE(b.SetWidth(40));
  EXPECT_EQ(b.Width(), 40);

  TVXBitmap provided;
  auto provider = std::make_unique<RowProvider>();
  // Ownership passes to the bitmap in the next line, so this plain pointer is for looking only and
  // must not be used once the provider is replaced.
  RowProvider* rows = provider.get();
  provided.SetVirtualBitmapProvider(std::move(provider));
  EXPECT_TRUE(provided.IsVirtual());
  ASSERT_TRUE(provided.Allocate(5, 4, vx8g));
  provided.SetOrigin(vxboTOPLEFT);
  // The provider is asked for storage rows.
  EXPECT_EQ(static_cast<const uint8_t*>(provided.ScanLine(0))[0], 30);
  // With the top-left origin, row 1 of 4 is storage row 4 - 1 - 1 = 2. The segment starts at
  // column 2, giving 2 x 10 + 2 = 22.
  EXPECT_EQ(provided.GetPixels_vx8(2, 1), 22);
  // Each of the two reads made exactly one request, for storage rows 3 and 2.
  EXPECT_EQ(rows->rows, (std::vector<int32_t>{3, 2}));
  provided.SetVirtualBitmapProvider(nullptr);
  EXPECT_FALSE(provided.IsVirtual());
}

}  // namespace
}  // namespace varnexa::testing
