// The bitmap's own geometry operations that need no processing module:
// canvas resizing with alignment, crops, region moves and rectangles.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap_fixture.h"
#include "foundation/gray_level.h"
#include "platform/gui/colors.h"

namespace varnexa {
namespace {

using testing::BitmapTest;

// The inherited SetUp points DefTempPath at a private folder, which matters for the cases that
// place their image in a file.
class BitmapGeometry : public BitmapTest {};

// The pattern pixel (x, y) as GetPixels reads it back, per format.
TRGB patternPixel(TVXPixelFormat Format, int32_t x, int32_t y) {
  switch (Format) {
    case vx1g: {
      // The pattern repeats after 7 columns, not 8, so a row shifted by a whole byte still looks
      // wrong. Row 0 starts 255, 0, 0, 255.
      const uint8_t v = ((x * 3 + y * 5) % 7) < 3 ? 255 : 0;
      return TRGB{v, v, v};
    }
    case vx8g: {
      // Wraps at 256; neighbours differ by 9 across and 31 down, so a shift by one pixel shows.
      const auto v = static_cast<uint8_t>(x * 9 + y * 31 + 1);
      return TRGB{v, v, v};
    }
    // vx8p comes here too: patterned() stores the red value as the palette index, and red is the
    // third value, (x + y) * 3 + 5.
    default:
      return TRGB{static_cast<uint8_t>(x * 7 + 1), static_cast<uint8_t>(y * 11 + 2),
                  static_cast<uint8_t>((x + y) * 3 + 5)};
  }
}

// The result lies between 20 and 219, so a kept pixel cannot be mistaken for the opaque 255 that
// several tests expect in filled areas.
uint8_t patternAlpha(int32_t x, int32_t y) { return static_cast<uint8_t>((x * 13 + y * 29) % 200 + 20); }

std::unique_ptr<TVXBitmap> patterned(int32_t Width, int32_t Height, TVXPixelFormat Format, bool WithAlpha,
                                     TVXLocation Location = vxMemory) {
  auto b = std::make_unique<TVXBitmap>();
  // The minimum is lowered before Allocate, so that even an image of a few pixels can go to a
  // file.
  if (Location == vxFile) b->SetMinFileSize(0);
  b->SetLocation(Location);
  // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
  EXPECT_TRUE(b->Allocate(Width, Height, Format));
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) {
      const TRGB p = patternPixel(Format, x, y);
      // The one-bit and 8-bit formats are written as raw pixel values; for vx8p that value is an
      // index, so no palette has to be set up first.
      if (Format == vx1g)
        b->SetPixels_vx1g(x, y, p.r != 0);
      else if (Format == vx8g || Format == vx8p)
        b->SetPixels_vx8(x, y, p.r);
      else
        b->SetPixels(x, y, p);
      if (WithAlpha) b->SetAlpha(x, y, patternAlpha(x, y));
    }
  // Clears the mark left by filling in the pattern, so a test can tell whether its own operation
  // changed the image.
  b->SetModified(false);
  return b;
}

std::string describe(const TRGB& c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// Called once the bitmap is set up, so that filling it is not counted. The handler keeps a
// reference to Count, which must therefore be alive whenever OnChanged fires.
void countingChanges(TVXBitmap& b, int& Count) {
  Count = 0;
  b.OnChanged = [&Count](TObject*) { ++Count; };
}

// ---- Resize with alignment ---------------------------------------------------------------

struct ResizeCase {
  const char* name;
  int32_t newWidth, newHeight;
  TVXHAlign h;
  TVXVAlign v;
};

const ResizeCase kResizeCases[] = {
    {"grow centred", 11, 9, vxhCenter, vxvCenter},      {"grow right bottom", 10, 8, vxhRight, vxvBottom},
    {"grow left top", 9, 7, vxhLeft, vxvTop},           {"shrink centred", 4, 3, vxhCenter, vxvCenter},
    {"shrink right bottom", 5, 2, vxhRight, vxvBottom}, {"shrink left top", 3, 4, vxhLeft, vxvTop},
    {"wider and lower", 10, 3, vxhCenter, vxvBottom},   {"narrower and taller", 2, 9, vxhRight, vxvCenter},
};

// Offset of the old image on the new canvas (divisions truncate toward zero).
int32_t alignOffset(int32_t Old, int32_t New, int Align) {
  // Both alignment enums arrive as int, with 1 for the centre and 2 for the far edge, so one
  // function serves both axes. Width 7 to 11 gives 2; 7 to 4 gives -3 / 2 = -1, which drops one
  // column on the left and two on the right.
  if (Align == 1) return (New - Old) / 2;
  if (Align == 2) return New - Old;
  return 0;
}

TEST_F(BitmapGeometry, ResizePlacesTheOldImageAsAlignedOnTheBackground) {
  constexpr int32_t W = 7, H = 5;
  for (const TVXLocation location : {vxMemory, vxFile})
    for (const TVXPixelFormat format : {vx24RGB, vx8g, vx1g})
      for (const ResizeCase& c : kResizeCases) {
        SCOPED_TRACE(std::string(c.name) + " format " + std::to_string(format) + " location " +
                     std::to_string(location));
        // One-bit images go without alpha here; the padding test further down gives them one.
        const bool withAlpha = format != vx1g;
        auto b = patterned(W, H, format, withAlpha, location);
        // The background is read according to the format: a packed colour with blue in the high
        // byte, a grey level, or a bit, where 1 reads back as 255.
        const double bg = format == vx24RGB ? 0x405060 : (format == vx8g ? 77 : 1);
        const TRGB bgPixel =
            format == vx24RGB ? TRGB{0x40, 0x50, 0x60} : (format == vx8g ? TRGB{77, 77, 77} : TRGB{255, 255, 255});
        // 201 is the alpha expected wherever the new canvas shows background.
        b->Resize(c.newWidth, c.newHeight, bg, 201, c.h, c.v);
        ASSERT_EQ(b->Width(), c.newWidth);
        ASSERT_EQ(b->Height(), c.newHeight);
        EXPECT_EQ(b->PixelFormat(), format);
        const int32_t ox = alignOffset(W, c.newWidth, c.h);
        const int32_t oy = alignOffset(H, c.newHeight, c.v);
        if (withAlpha) {
          ASSERT_NE(b->AlphaChannelOpt(), nullptr);
          EXPECT_EQ(b->AlphaChannelOpt()->Width(), c.newWidth);
          EXPECT_EQ(b->AlphaChannelOpt()->Height(), c.newHeight);
        }
        for (int32_t y = 0; y < c.newHeight; ++y)
          for (int32_t x = 0; x < c.newWidth; ++x) {
            // Maps a canvas pixel back to the old image. Centred from 7 to 11 columns the offset
            // is 2, so x = 1 gives -1 and is background, while x = 2 shows old column 0.
            const int32_t sx = x - ox, sy = y - oy;
            const bool old = sx >= 0 && sy >= 0 && sx < W && sy < H;
            const TRGB want = old ? patternPixel(format, sx, sy) : bgPixel;
            const TRGB got = b->GetPixels(x, y);
            ASSERT_EQ(got, want)
                << "at " << x << "," << y << " got " << describe(got) << " want " << describe(want);
            if (withAlpha) {
              ASSERT_EQ(b->GetAlpha(x, y), old ? patternAlpha(sx, sy) : 201) << x << "," << y;
            }
          }
      }
}

TEST_F(BitmapGeometry, ResizeCentredByTwoAddsOneOpaqueBackgroundColumnEachSide) {
  auto b = patterned(6, 4, vx24RGB, true);
  // The offset is (8 - 6) / 2 = 1, so the old columns 0 to 5 move to 1 to 6 and leave 0 and 7 as
  // background.
  b->Resize(8, 4, 0.0, 255, vxhCenter, vxvTop);
  for (int32_t y = 0; y < 4; ++y) {
    for (const int32_t x : {0, 7}) {
      EXPECT_EQ(b->GetPixels(x, y), (TRGB{0, 0, 0}));
      EXPECT_EQ(b->GetAlpha(x, y), 255);
    }
    EXPECT_EQ(b->GetPixels(1, y), patternPixel(vx24RGB, 0, y));
  }
}

// The bits that pad a grown one-bit row past its last pixel hold nothing
// the memory happened to hold: the same image grows to the same bytes (and is
// saved so) every time.
TEST_F(BitmapGeometry, GrownOneBitRowsHaveClearPadding) {
  // Centring puts the old rows at bit (42 - 24) / 2 = 9, inside a byte; left top keeps them at bit
  // 0. The two cover shifted and byte-aligned placement.
  for (const auto& [h, v] : {std::pair{vxhCenter, vxvCenter}, std::pair{vxhLeft, vxvTop}}) {
    auto b = patterned(24, 18, vx1g, true);
    // The background is 1, so a fill that ran on past column 41 would leave set bits in the
    // padding.
    b->Resize(42, 36, 1.0, 255, h, v);
    ASSERT_EQ(b->Width(), 42);
    // 42 pixels take six bytes, which leaves at least 6 padding bits; the row length may add more.
    const int64_t rowBits = b->GetRowLen() * 8;
    ASSERT_GT(rowBits, 42);
    for (int32_t y = 0; y < b->Height(); ++y) {
      const auto* row = static_cast<const uint8_t*>(b->ScanLine(y));
      // The leftmost pixel is the highest bit of its byte: bit 42 is in byte 5 under the mask 0x80
      // >> 2 = 0x20.
      for (int64_t bit = 42; bit < rowBits; ++bit)
        ASSERT_EQ(row[bit / 8] & (0x80 >> (bit % 8)), 0) << "row " << y << ", bit " << bit;
    }
  }
}

TEST_F(BitmapGeometry, ResizeToTheSameSizeDoesNothingAndAVirtualBitmapOnlyTakesTheSize) {
  auto b = patterned(5, 4, vx24RGB, false);
  int changes = 0;
  countingChanges(*b, changes);
  b->Resize(5, 4, 0.0, 255, vxhCenter, vxvCenter);
  // Neither a change event nor the modified mark is expected, since size and pixels stay the same.
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(b->Modified());

  TVXBitmap v;
  // Setting this handler makes the bitmap virtual: its pixels come from the callback, so Resize
  // has no memory to allocate and Memory() stays null.
  v.OnRenderVirtualPixel = [](TObject*, int32_t, int32_t, void* out) { static_cast<uint8_t*>(out)[0] = 9; };
  v.Resize(12, 3, 0.0, 255, vxhCenter, vxvCenter);
  EXPECT_EQ(v.Width(), 12);
  EXPECT_EQ(v.Height(), 3);
  EXPECT_EQ(v.Memory(), nullptr);

  EXPECT_THROW(b->Resize(-1, 4, 0.0, 255, vxhLeft, vxvTop), EVXException);
  // The refused size must leave the bitmap as it was, still 5 wide.
  EXPECT_EQ(b->Width(), 5);
}

// ---- Resize by amounts per side ---------------------------------------------------------------

struct AddCase {
  const char* name;
  // Columns or rows to add on each side; a negative amount removes them.
  int32_t left, top, right, bottom;
};

const AddCase kAddCases[] = {
    {"add all sides", 2, 1, 3, 2}, {"remove all sides", -2, -1, -1, -2},   {"left only", 3, 0, 0, 0},
    {"bottom only", 0, 0, 0, 2},   {"remove left add right", -3, 0, 2, 0}, {"add top remove bottom", 0, 2, 0, -3},
};

TEST_F(BitmapGeometry, ResizeByAmountsAddsAndRemovesOnEachSide) {
  constexpr int32_t W = 7, H = 6;
  for (const AddCase& c : kAddCases) {
    SCOPED_TRACE(c.name);
    auto b = patterned(W, H, vx24RGB, true);
    // This overload takes four amounts, then background and alpha. 0x0000FF is red, as the lowest
    // byte holds red.
    b->Resize(c.left, c.top, c.right, c.bottom, 0x0000FF, 9);
    const int32_t newW = W + c.left + c.right, newH = H + c.top + c.bottom;
    ASSERT_EQ(b->Width(), newW);
    ASSERT_EQ(b->Height(), newH);
    for (int32_t y = 0; y < newH; ++y)
      for (int32_t x = 0; x < newW; ++x) {
        // The left and top amounts act as the offset: with left = -2, canvas column 0 shows old
        // column 2; with left = 3, columns 0 to 2 are background.
        const int32_t sx = x - c.left, sy = y - c.top;
        const bool old = sx >= 0 && sy >= 0 && sx < W && sy < H;
        const TRGB want = old ? patternPixel(vx24RGB, sx, sy) : TRGB{0, 0, 255};
        ASSERT_EQ(b->GetPixels(x, y), want) << x << "," << y;
        ASSERT_EQ(b->GetAlpha(x, y), old ? patternAlpha(sx, sy) : 9) << x << "," << y;
      }
  }
}

TEST_F(BitmapGeometry, ResizeRemovingTheWholeWidthLeavesOnlyTheAddedBackground) {
  auto b = patterned(6, 4, vx24RGB, true);
  // Six columns go from the left, which is the whole width, and five are added on the right. No
  // old pixel may survive, though the height is unchanged.
  b->Resize(-6, 0, 5, 0, 0x00FF00, 33);
  ASSERT_EQ(b->Width(), 5);
  ASSERT_EQ(b->Height(), 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) {
      EXPECT_EQ(b->GetPixels(x, y), (TRGB{0, 0xFF, 0})) << x << "," << y;
      EXPECT_EQ(b->GetAlpha(x, y), 33);
    }

  // Removing more than there is leaves an empty image, not a negative size.
  auto c = patterned(6, 4, vx24RGB, false);
  c->Resize(-10, 0, 0, 0, 0, 255);
  EXPECT_TRUE(c->IsEmpty());
}

// ---- Crop --------------------------------------------------------------------------------------

struct CropCase {
  const char* name;
  // Both corners are part of the crop, and they may lie outside the image.
  int32_t x1, y1, x2, y2;
};

const CropCase kCropCases[] = {
    {"inside", 2, 1, 6, 4},
    {"over the top left", -3, -2, 3, 2},
    {"over the bottom right", 5, 3, 12, 9},
    {"around the image", -1, -2, 9, 7},
    {"wholly outside", 20, 20, 24, 22},
    {"one pixel", 4, 4, 4, 4},
};

TEST_F(BitmapGeometry, CropKeepsTheRectangleAndFillsWhatLiesOutsideOpaque) {
  constexpr int32_t W = 8, H = 6;
  for (const TVXLocation location : {vxMemory, vxFile})
    for (const CropCase& c : kCropCases) {
      SCOPED_TRACE(std::string(c.name) + " location " + std::to_string(location));
      auto b = patterned(W, H, vx24RGB, true, location);
      b->Crop(c.x1, c.y1, c.x2, c.y2, 0x00102030);
      // For "over the top left" this gives 3 + 3 + 1 = 7 by 2 + 2 + 1 = 5: the result has the full
      // size of the rectangle and is not clipped to the image.
      const int32_t w = c.x2 - c.x1 + 1, h = c.y2 - c.y1 + 1;
      ASSERT_EQ(b->Width(), w);
      ASSERT_EQ(b->Height(), h);
      ASSERT_EQ(b->AlphaChannelOpt()->Width(), w);
      ASSERT_EQ(b->AlphaChannelOpt()->Height(), h);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          // Crop pixel (0, 0) is image pixel (x1, y1). With x1 = -3 the first three columns fall
          // outside and take the fill colour.
          const int32_t sx = x + c.x1, sy = y + c.y1;
          const bool inside = sx >= 0 && sy >= 0 && sx < W && sy < H;
          const TRGB want = inside ? patternPixel(vx24RGB, sx, sy) : TRGB{0x10, 0x20, 0x30};
          ASSERT_EQ(b->GetPixels(x, y), want)
              << x << "," << y << " got " << describe(b->GetPixels(x, y)) << " want " << describe(want);
          // Crop takes no alpha argument; what lies outside the image becomes opaque.
          ASSERT_EQ(b->GetAlpha(x, y), inside ? patternAlpha(sx, sy) : 255) << x << "," << y;
        }
    }
}

TEST_F(BitmapGeometry, CropOverTheTopLeftCornerOfALargeImageIsWhiteAndOpaqueThere) {
  auto b = patterned(100, 100, vx24RGB, true);
  b->Crop(-10, -10, 9, 9, clWhite);
  ASSERT_EQ(b->Width(), 20);
  ASSERT_EQ(b->Height(), 20);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      // Checks the corner where both coordinates are outside and the part where both are inside;
      // the case table above covers the mixed areas.
      if (x < 10 && y < 10) {
        ASSERT_EQ(b->GetPixels(x, y), (TRGB{255, 255, 255}));
        ASSERT_EQ(b->GetAlpha(x, y), 255);
      } else if (x >= 10 && y >= 10) {
        ASSERT_EQ(b->GetPixels(x, y), patternPixel(vx24RGB, x - 10, y - 10));
        ASSERT_EQ(b->GetAlpha(x, y), patternAlpha(x - 10, y - 10));
      }
    }
}

TEST_F(BitmapGeometry, CropOfTheWholeImageOrAnInvertedRectangleChangesNothing) {
  auto b = patterned(6, 5, vx24RGB, true);
  int changes = 0;
  countingChanges(*b, changes);
  // With inclusive corners, (0, 0)-(5, 4) is exactly the 6 by 5 image.
  b->Crop(0, 0, 5, 4, clWhite);
  b->Crop(TRect{0, 0, 5, 4}, clWhite);
  // The right edge is one short of the left, which makes the width 3 - 4 + 1 = 0; the next call
  // does the same to the height.
  b->Crop(4, 0, 3, 4, clWhite);
  b->Crop(0, 3, 5, 2, clWhite);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(b->Modified());
  EXPECT_EQ(b->Width(), 6);
  EXPECT_EQ(b->Height(), 5);
}

TEST_F(BitmapGeometry, CropKeepsOneBitColumnsThePaletteAndTheRectOverload) {
  auto bits = patterned(21, 5, vx1g, false);
  // Column 3 is not at a byte boundary, so the bits of each row have to be shifted: source bit 3
  // becomes bit 0. The width is 17 - 3 + 1 = 15.
  bits->Crop(TRect{3, 1, 17, 4}, clNone);
  ASSERT_EQ(bits->Width(), 15);
  ASSERT_EQ(bits->Height(), 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 15; ++x)
      ASSERT_EQ(bits->GetPixels(x, y), patternPixel(vx1g, x + 3, y + 1)) << x << "," << y;

  auto pal = patterned(6, 4, vx8p, false);
  for (int32_t i = 0; i < 256; ++i) pal->SetPalette(i, TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7});
  // The used count is set below entry 200, which is checked after the crop: entries beyond the
  // count must survive as well.
  pal->SetPaletteUsed(100);
  pal->Crop(1, 1, 3, 2, clNone);
  ASSERT_EQ(pal->Width(), 3);
  EXPECT_EQ(pal->PaletteUsed(), 100);
  EXPECT_EQ(pal->GetPalette(200).g, 55);
  // The index stored at (1, 1) is (1 + 1) * 3 + 5 = 11.
  EXPECT_EQ(pal->GetPixels_vx8(0, 0), patternPixel(vx8p, 1, 1).r);

  auto grey = patterned(4, 4, vx8g, false);
  // The width would be INT32_MAX + 1, which does not fit an int32_t. The call must throw and leave
  // the image 4 wide.
  EXPECT_THROW(grey->Crop(0, 0, INT32_MAX, 0, clNone), EVXException);
  EXPECT_EQ(grey->Width(), 4);
}

// ---- MoveRegion -----------------------------------------------------------------------------------

TEST_F(BitmapGeometry, MoveRegionMovesOverlappingPixelsAndFillsTheSourceOnly) {
  for (const bool fillSource : {true, false}) {
    SCOPED_TRACE(fillSource ? "fill source" : "keep source");
    auto b = patterned(10, 6, vx24RGB, true);
    // Columns 1 to 5 and rows 1 to 3 move by (2, 1), so source and destination share columns 3 to
    // 5 and rows 2 to 3.
    b->MoveRegion(1, 1, 5, 3, 3, 2, 0x0000FF, fillSource);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 10; ++x) {
        TRGB want = patternPixel(vx24RGB, x, y);
        if (fillSource && x >= 1 && x <= 5 && y >= 1 && y <= 3) want = TRGB{0, 0, 255};
        // Comes after the fill test because moved pixels win where the two areas overlap: (4, 2)
        // lies in both and must show the old (2, 1).
        if (x >= 3 && x <= 7 && y >= 2 && y <= 4) want = patternPixel(vx24RGB, x - 2, y - 1);
        ASSERT_EQ(b->GetPixels(x, y), want) << x << "," << y;
        // The alpha channel stays where it was.
        ASSERT_EQ(b->GetAlpha(x, y), patternAlpha(x, y));
      }
  }
}

TEST_F(BitmapGeometry, MoveRegionMovesOnlyThePixelsTheImageHas) {
  // The region reaches two columns left of the image: only its columns 0..3
  // exist, and they land at DstX + 2 .. DstX + 5.
  auto b = patterned(12, 4, vx24RGB, false);
  b->MoveRegion(-2, 0, 3, 3, 5, 0, 0, false);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 12; ++x) {
      // Region column -2 belongs at x = 5, so image column 0 lands at 7 and column 3 at 10.
      // Columns 5 and 6 would come from outside the image and keep their pixels.
      const TRGB want = (x >= 7 && x <= 10) ? patternPixel(vx24RGB, x - 7, y) : patternPixel(vx24RGB, x, y);
      ASSERT_EQ(b->GetPixels(x, y), want) << x << "," << y;
    }

  // A destination beyond the image receives nothing; the source is filled.
  auto c = patterned(6, 3, vx8g, false);
  c->MoveRegion(0, 0, 1, 2, 40, 0, 5, true);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 6; ++x)
      ASSERT_EQ(c->GetPixels_vx8(x, y), x <= 1 ? 5 : patternPixel(vx8g, x, y).r) << x << "," << y;
}

// ---- Rectangle --------------------------------------------------------------------------------------

uint8_t blend(uint8_t s, uint8_t d, int a) { return static_cast<uint8_t>((s * a + d * (255 - a) + 127) / 255); }

// Rectangle draws through the bitmap's drawing canvas: the brush fills
// (X1, Y1) up to one short of (X2, Y2) with the corners ordered, and the pen
// is centred on that box's edges.
TEST_F(BitmapGeometry, RectangleDrawsThroughTheDrawingCanvas) {
  for (const TVXPixelFormat format : {vx24RGB, vx32RGB}) {
    SCOPED_TRACE(format);
    TVXBitmap b;
    b.SetLocation(vxMemory);
    ASSERT_TRUE(b.Allocate(14, 12, format));
    b.Fill(0.0);
    int changes = 0;
    // Attached after Allocate and Fill, so that just the drawing is counted.
    countingChanges(b, changes);
    // Corners given reversed: the box is (2, 2)-(10, 9) exclusive, a pen of
    // width 2 on its edges x = 2, x = 10, y = 2 and y = 9.
    b.Rectangle(11, 10, 2, 2, 0x0000FF, 2, 255, 0xFF0000, 255);
    EXPECT_GE(changes, 1);
    // TRGB lists blue first, so {0, 0, 255} is red, the pen colour 0x0000FF.
    const TRGB red{0, 0, 255}, blue{255, 0, 0}, black{0, 0, 0};
    // A pen of width 2 centred on x = 2 covers columns 1 and 2, hence the red probes at (1, 5) and
    // (2, 6); (10, 6) and (6, 9) test the far edges. The black probes lie clear of the box.
    const struct {
      int32_t x, y;
      TRGB want;
    } probes[] = {{6, 5, blue}, {4, 4, blue}, {1, 5, red}, {2, 6, red}, {10, 6, red}, {6, 1, red},
                  {6, 9, red},  {0, 0, black}, {13, 6, black}, {6, 11, black}};
    for (const auto& p : probes)
      EXPECT_EQ(b.GetPixels(p.x, p.y), p.want) << p.x << "," << p.y << " " << describe(b.GetPixels(p.x, p.y));
  }
}

TEST_F(BitmapGeometry, RectangleBlendsByTransparencyAndSkipsWhatIsNone) {
  TVXBitmap b;
  b.SetLocation(vxMemory);
  ASSERT_TRUE(b.Allocate(10, 10, vx24RGB));
  b.Fill(static_cast<double>(0x204060));  // r 0x60, g 0x40, b 0x20
  const TRGB ground = b.GetPixels(0, 0);
  b.Rectangle(2, 2, 8, 8, clNone, 1, 255, 0xC0C0C0, 128);
  const TRGB half = b.GetPixels(4, 4);
  // For red, (192 * 128 + 96 * 127 + 127) / 255 gives 144. The tolerance of 1 allows the canvas to
  // round differently.
  EXPECT_NEAR(half.r, blend(0xC0, 0x60, 128), 1);
  EXPECT_NEAR(half.g, blend(0xC0, 0x40, 128), 1);
  EXPECT_NEAR(half.b, blend(0xC0, 0x20, 128), 1);
  EXPECT_EQ(b.GetPixels(0, 0), ground);
  EXPECT_EQ(b.GetPixels(9, 9), ground);

  // A fully transparent pen leaves the brush alone; no pen and no brush
  // draws nothing.
  b.Rectangle(2, 2, 8, 8, 0xFFFFFF, 1, 0, clNone, 255);
  // (2, 4) is on the left edge, where a visible pen would have drawn; it must match the inside of
  // the box.
  EXPECT_EQ(b.GetPixels(2, 4), b.GetPixels(4, 4));
  const auto* row = static_cast<const uint8_t*>(b.ScanLine(0));
  // Ten pixels of three bytes make up the row. It is copied before drawing, as the pointer would
  // show the new contents.
  const std::vector<uint8_t> before(row, row + 30);
  b.Rectangle(0, 0, 10, 10, clNone, 1, 255, clNone, 255);
  row = static_cast<const uint8_t*>(b.ScanLine(0));
  EXPECT_EQ(std::vector<uint8_t>(row, row + 30), before);

  // Clipped to the image.
  b.Rectangle(-5, -5, 2, 2, clNone, 1, 255, 0x000000, 255);
  // With corners (-5, -5) and (2, 2) the brush reaches columns and rows 0 and 1 of the image, so
  // (4, 4) below keeps its blended colour.
  EXPECT_EQ(b.GetPixels(0, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(b.GetPixels(4, 4), half);
}

TEST_F(BitmapGeometry, RectangleOnAPaletteImageTakesTheNearestEntry) {
  TVXBitmap p;
  p.SetLocation(vxMemory);
  ASSERT_TRUE(p.Allocate(6, 6, vx8p));
  // Black everywhere else leaves entries 3 and 9 as the sole near matches for red and blue.
  for (int32_t i = 0; i < 256; ++i) p.SetPalette(i, TRGB{0, 0, 0});
  p.SetPalette(3, TRGB{0, 0, 250});  // nearly red
  p.SetPalette(9, TRGB{250, 0, 0});  // nearly blue
  p.Fill(0.0);
  p.Rectangle(0, 0, 6, 6, 0xFF0000, 1, 255, 0x0000FF, 255);
  // Column 0 is on the box's edge, so the blue pen covers the brush there; (2, 2) is inside and
  // takes the red brush. Neither exact colour is in the palette, so each goes to the entry 5
  // levels away.
  EXPECT_EQ(p.GetPixels_vx8(0, 2), 9);
  EXPECT_EQ(p.GetPixels_vx8(2, 2), 3);
}

}  // namespace
}  // namespace varnexa
