// Platform bitmap copies and conversions, and 1-bit platform bitmaps whose
// two colours are not black and white.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/platform_bitmap_copies.h"
#include "bitmap_fixture.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi_types.h"

namespace varnexa::testing {
namespace {

// Adds nothing to BitmapTest beyond a suite name; the canvas alpha test in the second namespace
// block below uses it too.
class PlatformBitmapCopies : public BitmapTest {};

// A 24-bit platform bitmap whose pixel (x, y) is red 200 - x, green 30 y,
// blue 7 x.
void paint24(TBitmap& b, int32_t Width, int32_t Height) {
  b.SetPixelFormat(pf24bit);
  b.SetSize(Width, Height);
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(b.ScanLine(y));
    for (int32_t x = 0; x < Width; ++x) {
      // Bytes lie in the order blue, green, red. The casts wrap once x reaches 37 (7 * 37 = 259)
      // or y reaches 9 (30 * 9 = 270); the sizes used here, 5 x 3 and 4 x 2, stay well below that.
      row[3 * x] = static_cast<uint8_t>(7 * x);
      row[3 * x + 1] = static_cast<uint8_t>(30 * y);
      row[3 * x + 2] = static_cast<uint8_t>(200 - x);
    }
  }
}

// A 1-bit platform bitmap of 11 x 2 with bit x of row y set when (x + y) is odd.
void paint1(TBitmap& b) {
  b.SetPixelFormat(pf1bit);
  b.SetSize(11, 2);
  for (int32_t y = 0; y < 2; ++y) {
    auto* row = static_cast<uint8_t*>(b.ScanLine(y));
    // Eleven pixels take two bytes. They are cleared first because the loop below only ORs bits in
    // and would otherwise keep whatever the row held.
    std::memset(row, 0, 2);
    // The leftmost pixel is the top bit of its byte: x = 9 goes to byte 1 with mask 0x80 >> 1 =
    // 0x40.
    for (int32_t x = 0; x < 11; ++x)
      if ((x + y) % 2) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  }
}

TEST_F(PlatformBitmapCopies, CopyAndCloneTakeSizeFormatAndRows) {
  TBitmap source;
  paint24(source, 5, 3);
  TBitmap dest;
  // The destination starts with another format and size, so a copy that kept either would be
  // noticed.
  dest.SetPixelFormat(pf8bit);
  dest.SetSize(2, 9);
  VXCopyTBitmap(&source, &dest);
  std::unique_ptr<TBitmap> clone = VXCloneTBitmap(&source);
  for (TBitmap* copy : {&dest, clone.get()}) {
    ASSERT_EQ(copy->PixelFormat(), pf24bit);
    ASSERT_EQ(copy->Width(), 5);
    ASSERT_EQ(copy->Height(), 3);
    // Only the 15 pixel bytes of a row (5 x 3) are compared; what the padding after them holds is
    // not part of the contract.
    for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(std::memcmp(copy->ScanLine(y), source.ScanLine(y), 15), 0) << y;
  }
  // A source that was never given a size does not empty the destination. It turns the former 5 x 3
  // bitmap into 1 x 1 and still passes its pixel format on.
  TBitmap empty;
  empty.SetPixelFormat(pf1bit);
  VXCopyTBitmap(&empty, &dest);
  EXPECT_EQ(dest.Width(), 1);
  EXPECT_EQ(dest.Height(), 1);
  EXPECT_EQ(dest.PixelFormat(), pf1bit);
}

TEST_F(PlatformBitmapCopies, OneBitExpandsToBlackAndWhite) {
  TBitmap source;
  paint1(source);
  TBitmap dest;
  // The destination is passed in untouched: the conversion itself has to set its format and size.
  VXTBitmap1BitTo24Bit(&source, &dest);
  ASSERT_EQ(dest.PixelFormat(), pf24bit);
  ASSERT_EQ(dest.Width(), 11);
  ASSERT_EQ(dest.Height(), 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 11; ++x) {
      const auto* p = static_cast<const uint8_t*>(dest.ScanLine(y)) + 3 * x;
      const uint8_t v = (x + y) % 2 ? 255 : 0;
      EXPECT_TRUE(p[0] == v && p[1] == v && p[2] == v) << x << "," << y;
    }
}

TEST_F(PlatformBitmapCopies, TwentyFourBitBecomesGreyWithARamp) {
  TBitmap source;
  paint24(source, 4, 2);
  TBitmap dest;
  // Besides the grey values the conversion must install a palette, because the bytes of an 8-bit
  // platform bitmap are indexes into one.
  VXTBitmap24BitToGray8(&source, &dest);
  ASSERT_EQ(dest.PixelFormat(), pf8bit);
  ASSERT_EQ(dest.Width(), 4);
  const auto table = dest.GetPalette();
  ASSERT_EQ(table.size(), 256u);
  // Entry i is grey level i, so a stored byte reads directly as its grey value; entry 77 stands as
  // a sample of the ramp.
  EXPECT_EQ(table[77], (TRGBQuad{77, 77, 77, 0}));
  // Default weights 21, 71, 8: pixel (3, 1) = red 197, green 30, blue 21:
  // (4137 + 2130 + 168) div 100 = 64.
  EXPECT_EQ(static_cast<const uint8_t*>(dest.ScanLine(1))[3], 64);
  // Pixel (0, 0) = red 200: 4200 div 100 = 42.
  EXPECT_EQ(static_cast<const uint8_t*>(dest.ScanLine(0))[0], 42);
}

TEST_F(PlatformBitmapCopies, ColouredOneBitBitmapsKeepTheirColours) {
  const TRGBQuad colours[2] = {{200, 0, 0, 0}, {0, 180, 255, 0}};  // blue, orange
  for (TVXLocation location : {vxMemory, vxTBitmap}) {
    SCOPED_TRACE(int(location));
    TBitmap source;
    paint1(source);
    // Entry 0 colours the clear bits and entry 1 the set ones, so pixels with x + y odd come out
    // orange.
    source.SetPalette(colours);
    TVXBitmap b;
    ASSERT_TRUE(b.SetLocation(location));
    b.CopyFromTBitmap(&source);
    // In memory a palette image; a platform bitmap at vxTBitmap holds it
    // as 24 bits. Either way each pixel keeps its colour.
    ASSERT_EQ(b.PixelFormat(), location == vxMemory ? vx8p : vx24RGB);
    ASSERT_EQ(b.Width(), 11);
    // Brings the palette image to 24 bits as well, so that one TRGB comparison serves both
    // locations.
    ASSERT_TRUE(b.SetPixelFormat(vx24RGB));
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 11; ++x) {
        const TRGB expected = (x + y) % 2 ? TRGB{0, 180, 255} : TRGB{200, 0, 0};
        EXPECT_EQ(static_cast<const TRGB*>(b.ScanLine(y))[x], expected) << x << "," << y;
      }
  }
  // Black then white stays a bilevel image.
  TBitmap plain;
  paint1(plain);
  const TRGBQuad blackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  // Here entry 0 is black and entry 1 white, so the bits already are the grey values and no
  // palette image is needed, unlike the coloured case above.
  plain.SetPalette(blackWhite);
  TVXBitmap b;
  b.SetLocation(vxMemory);
  b.CopyFromTBitmap(&plain);
  EXPECT_EQ(b.PixelFormat(), vx1g);
}

}  // namespace
}  // namespace varnexa::testing

namespace varnexa::testing {
namespace {

TEST_F(PlatformBitmapCopies, CanvasCurrentAlphaDrawsItsGreyLevel) {
  TVXBitmap b;
  b.SetLocation(vxMemory);
  ASSERT_TRUE(b.Allocate(6, 4, vx8g));
  EXPECT_EQ(b.CanvasCurrentAlpha(), -1);
  // Setting the value moves the memory bitmap to platform storage, where a canvas can draw on it,
  // and keeps the vx8g format. Before that the getter answers -1.
  b.SetCanvasCurrentAlpha(77);
  EXPECT_EQ(b.CanvasCurrentAlpha(), 77);
  ASSERT_EQ(b.Location(), vxTBitmap);
  ASSERT_EQ(b.PixelFormat(), vx8g);
  // Right and bottom are left out, so columns 1 to 3 of rows 1 and 2 are filled.
  b.VclBitmap()->Canvas()->FillRect(TRect{1, 1, 4, 3});
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
      const uint8_t v = static_cast<const uint8_t*>(b.VclBitmap()->ScanLine(y))[x];
      // Nothing here has written the pixels outside the rectangle, so they have no expected value.
      if (inside) {
        EXPECT_EQ(v, 77) << x << "," << y;
      }
    }
  // A new value applies to later fills only: (0, 0) becomes 200 while the earlier 77 at (1, 1)
  // stays.
  b.SetCanvasCurrentAlpha(200);
  b.VclBitmap()->Canvas()->FillRect(TRect{0, 0, 1, 1});
  EXPECT_EQ(static_cast<const uint8_t*>(b.VclBitmap()->ScanLine(0))[0], 200);
  EXPECT_EQ(static_cast<const uint8_t*>(b.VclBitmap()->ScanLine(1))[1], 77);
}

}  // namespace
}  // namespace varnexa::testing
