// The platform bitmap: layout, formats, size limits and drawing results as
// stored in the rows.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "tests/gui/test_pixels.h"
#include "tests/support/exceptions.h"

namespace varnexa {
namespace {

using testing::raisesContaining;

using testing::storedPixel;

// Pairs a colour with the raw value it must leave in a row of the given format. TColor keeps red
// in its lowest byte, while 24-bit and 32-bit pixels hold blue there, so 0x030201 is stored as
// 0x010203. In pf16bit 0x8482FF becomes red 31, green 0x82 >> 2 = 32 and blue 0x84 >> 3 = 16,
// which widen back to the same bytes.
struct FillCase {
  const char* name;
  TPixelFormat format;
  int32_t bits;
  TColor color;     // what is drawn
  uint32_t stored;  // the pixel value it must leave
  TColor readBack;  // what Pixels answers for it
};

// Colours chosen to be exact in each format, so the read-back is the colour.
const FillCase kFillCases[] = {
    {"pf1bit", pf1bit, 1, clWhite, 1, clWhite},
    {"pf4bit", pf4bit, 4, clRed, 9, clRed},
    {"pf8bit", pf8bit, 8, 0x1E140A, 200, 0x1E140A},  // entry 200 of the palette set below
    {"pf15bit", pf15bit, 16, 0x8400FF, (31u << 10) | 16u, 0x8400FF},
    {"pf16bit", pf16bit, 16, 0x8482FF, (31u << 11) | (32u << 5) | 16u, 0x8482FF},
    {"pf24bit", pf24bit, 24, 0x030201, 0x010203, 0x030201},
    {"pf32bit", pf32bit, 32, 0x030201, 0x010203, 0x030201},
    {"pfDevice", pfDevice, 24, 0x030201, 0x010203, 0x030201},
};

// googletest finds this overload by argument-dependent lookup and prints the name of the case
// instead of a dump of its bytes.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class GuiBitmapFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(GuiBitmapFill, FillRectSetsExactlyTheRectangle) {
  const FillCase& c = GetParam();
  TBitmap bmp;
  bmp.SetPixelFormat(c.format);
  bmp.SetSize(9, 5);
  if (c.format == pf8bit) {
    std::vector<TRGBQuad> palette = bmp.GetPalette();
    ASSERT_EQ(palette.size(), 256u);
    // TRGBQuad lists blue, green, red, so this is the colour 0x1E140A. It has to be in the palette
    // before the drawing, which must then choose index 200.
    palette[200] = {0x1E, 0x14, 0x0A, 0};
    bmp.SetPalette(palette);
  }
  const uint32_t background = storedPixel(bmp.ScanLine(0), 0, c.bits);
  bmp.Canvas()->Brush()->SetColor(c.color);
  // Right and bottom are exclusive, so columns 2 to 6 and rows 1 to 3 are filled. At 4 bits a
  // pixel, column 6 ends in the middle of a byte, and pixel 7 must keep its half.
  bmp.Canvas()->FillRect(Rect(2, 1, 7, 4));

  for (int32_t y = 0; y < 5; ++y) {
    for (int32_t x = 0; x < 9; ++x) {
      const bool inside = x >= 2 && x < 7 && y >= 1 && y < 4;
      EXPECT_EQ(storedPixel(bmp.ScanLine(y), x, c.bits), inside ? c.stored : background)
          << c.name << " at " << x << "," << y;
    }
  }
  EXPECT_EQ(bmp.Canvas()->Pixels(2, 1), c.readBack);
  EXPECT_EQ(bmp.Canvas()->Pixels(6, 3), c.readBack);
  EXPECT_EQ(bmp.Canvas()->Pixels(7, 3), TColor(bmp.Canvas()->Pixels(0, 0)));
}

TEST_P(GuiBitmapFill, SetPixelsAndPixelsAgree) {
  const FillCase& c = GetParam();
  TBitmap bmp;
  bmp.SetPixelFormat(c.format);
  bmp.SetSize(3, 3);
  if (c.format == pf8bit) {
    std::vector<TRGBQuad> palette = bmp.GetPalette();
    palette[200] = {0x1E, 0x14, 0x0A, 0};
    bmp.SetPalette(palette);
  }
  bmp.Canvas()->SetPixels(1, 2, c.color);
  EXPECT_EQ(storedPixel(bmp.ScanLine(2), 1, c.bits), c.stored);
  EXPECT_EQ(bmp.Canvas()->Pixels(1, 2), c.readBack);
  EXPECT_EQ(bmp.Canvas()->Pixels(3, 0), -1) << "outside the bitmap";
}

// The lambda turns the format name into the suffix of the test name, which googletest wants unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, GuiBitmapFill, ::testing::ValuesIn(kFillCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(GuiBitmapLayout, RowsAreBottomUpAndPaddedToFourBytes) {
  struct Case {
    TPixelFormat format;
    int32_t width;
    int64_t rowBytes;
  };
  // A row's bits are rounded up to a multiple of 32: 33 pixels of 1 bit take 64 bits, or 8 bytes,
  // and 5 pixels of 24 bits take 120, rounded to 128, or 16 bytes.
  const Case cases[] = {{pf1bit, 33, 8}, {pf4bit, 9, 8},  {pf8bit, 5, 8},   {pf15bit, 3, 8},
                        {pf16bit, 2, 4}, {pf24bit, 3, 12}, {pf24bit, 5, 16}, {pf32bit, 3, 12}};
  for (const Case& c : cases) {
    TBitmap bmp;
    bmp.SetPixelFormat(c.format);
    bmp.SetSize(c.width, 4);
    EXPECT_EQ(bmp.RowBytes(), c.rowBytes) << int(c.format) << " width " << c.width;
    const auto* top = static_cast<const uint8_t*>(bmp.ScanLine(0));
    const auto* bottom = static_cast<const uint8_t*>(bmp.ScanLine(3));
    // The top row is the last one in memory.
    EXPECT_EQ(top - bottom, 3 * c.rowBytes);
    EXPECT_EQ(static_cast<const uint8_t*>(bmp.ScanLine(1)) - bottom, 2 * c.rowBytes);
  }
}

TEST(GuiBitmapLayout, BytesPerScanlineRoundsToTheAlignment) {
  EXPECT_EQ(BytesPerScanline(33, 1, 32), 8);
  EXPECT_EQ(BytesPerScanline(33, 1, 16), 6);
  EXPECT_EQ(BytesPerScanline(33, 1, 8), 5);
  EXPECT_EQ(BytesPerScanline(3, 24, 32), 12);
  // The result, 8589934588, needs more than 32 bits, so the calculation has to be done in 64. The
  // bad arguments below, a negative width and an alignment of 12, are answered with -1 and not
  // with an exception.
  EXPECT_EQ(BytesPerScanline(0x7FFFFFFF, 32, 32), int64_t(0x7FFFFFFF) * 4);
  EXPECT_EQ(BytesPerScanline(-1, 24, 32), -1);
  EXPECT_EQ(BytesPerScanline(3, 24, 12), -1);
}

TEST(GuiBitmapLimits, AbsurdSizesRaiseAndLeaveTheBitmapAlone) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf32bit);
  bmp.SetSize(4, 4);
  bmp.Canvas()->SetPixels(1, 1, clRed);
  // At 4 bytes a pixel this asks for 40,000,000,000 bytes, and the next size passes even the range
  // of int64_t, so a product taken too narrowly could look acceptable. The old pixels must not be
  // given up before the new size is accepted, as the checks below show.
  EXPECT_THROW(bmp.SetSize(100000, 100000), EOutOfMemory);
  EXPECT_THROW(bmp.SetSize(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()),
               EOutOfMemory);
  EXPECT_THROW(bmp.SetSize(-1, 10), EInvalidGraphic);
  EXPECT_THROW(bmp.SetPixelFormat(pfCustom), EInvalidGraphic);
  EXPECT_EQ(bmp.Width(), 4);
  EXPECT_EQ(bmp.Height(), 4);
  EXPECT_EQ(bmp.PixelFormat(), pf32bit);
  EXPECT_EQ(bmp.Canvas()->Pixels(1, 1), clRed);

  ASSERT_TRUE(raisesContaining<EOutOfMemory>([&] { bmp.SetSize(70000, 70000); }, "70000 x 70000"));
}

TEST(GuiBitmapLimits, ScanLineOutsideTheRowsRaises) {
  TBitmap bmp(3, 2);
  EXPECT_NO_THROW(bmp.ScanLine(1));
  EXPECT_THROW(bmp.ScanLine(2), EInvalidGraphicOperation);
  EXPECT_THROW(bmp.ScanLine(-1), EInvalidGraphicOperation);
  TBitmap empty;
  EXPECT_THROW(empty.ScanLine(0), EInvalidGraphicOperation);
}

TEST(GuiBitmapSize, GrowingKeepsTheTopLeftAndZeroesTheRest) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(2, 2);
  bmp.Canvas()->SetPixels(0, 0, clRed);
  bmp.Canvas()->SetPixels(1, 1, clBlue);
  // Rows grow from 8 to 12 bytes and the bottom-up order moves them, so pixels have to be carried
  // over row by row; copying the block as a whole would misplace them.
  bmp.SetSize(4, 3);
  EXPECT_EQ(bmp.Canvas()->Pixels(0, 0), clRed);
  EXPECT_EQ(bmp.Canvas()->Pixels(1, 1), clBlue);
  EXPECT_EQ(bmp.Canvas()->Pixels(3, 2), clBlack);
  bmp.SetWidth(1);
  EXPECT_EQ(bmp.Width(), 1);
  EXPECT_EQ(bmp.Canvas()->Pixels(0, 0), clRed);
}

TEST(GuiBitmapFormat, ConversionsKeepColoursThatTheTargetCanHold) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(4, 1);
  const TColor colours[] = {clBlack, clWhite, clRed, clLime};
  for (int32_t x = 0; x < 4; ++x) bmp.Canvas()->SetPixels(x, 0, colours[x]);

  // The formats form a chain in which each conversion starts from the result of the one before, so
  // a colour lost at one step would stay lost.
  for (TPixelFormat f : {pf4bit, pf8bit, pf15bit, pf16bit, pf32bit, pf24bit}) {
    bmp.SetPixelFormat(f);
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(bmp.Canvas()->Pixels(x, 0), colours[x]) << int(f);
  }
  bmp.SetPixelFormat(pf1bit);
  EXPECT_EQ(bmp.Canvas()->Pixels(1, 0), clWhite);
  EXPECT_EQ(bmp.Canvas()->Pixels(0, 0), clBlack);
}

TEST(GuiBitmapFormat, GrowingPaletteKeepsIndicesAndColours) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf1bit);
  bmp.SetSize(8, 1);
  const TRGBQuad twoColours[] = {{0, 0, 255, 0}, {0, 255, 0, 0}};  // red, green
  bmp.SetPalette(twoColours);
  static_cast<uint8_t*>(bmp.ScanLine(0))[0] = 0xA0;  // pixels 0 and 2 use entry 1
  // The new format has room for more entries, but the indices must come over as 1, 0, 1 and entry
  // 1 must still be green, not be matched to some other palette.
  bmp.SetPixelFormat(pf8bit);
  const auto* row = static_cast<const uint8_t*>(bmp.ScanLine(0));
  EXPECT_EQ(row[0], 1);
  EXPECT_EQ(row[1], 0);
  EXPECT_EQ(row[2], 1);
  EXPECT_EQ(bmp.Canvas()->Pixels(0, 0), clLime);
  EXPECT_EQ(bmp.Canvas()->Pixels(1, 0), clRed);
}

TEST(GuiBitmapFormat, HandleTypeFollowsDeviceFormat) {
  TBitmap bmp;
  EXPECT_EQ(bmp.PixelFormat(), pfDevice);
  EXPECT_EQ(bmp.HandleType(), bmDDB);
  bmp.SetSize(2, 2);
  EXPECT_EQ(bmp.RowBytes(), 8);  // 24-bit rows on every machine
  bmp.SetHandleType(bmDIB);
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  bmp.SetMonochrome(true);
  EXPECT_EQ(bmp.PixelFormat(), pf1bit);
}

TEST(GuiBitmapAssign, CopiesPixelsPaletteAndFlagsIndependently) {
  TBitmap a;
  a.SetPixelFormat(pf8bit);
  a.SetSize(3, 2);
  std::vector<TRGBQuad> palette(256, TRGBQuad{1, 2, 3, 0});
  a.SetPalette(palette);
  static_cast<uint8_t*>(a.ScanLine(1))[2] = 77;
  a.SetTransparent(true);

  TBitmap b;
  b.Assign(&a);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 2);
  EXPECT_EQ(b.PixelFormat(), pf8bit);
  EXPECT_TRUE(b.Transparent());
  EXPECT_EQ(b.GetPalette()[10], (TRGBQuad{1, 2, 3, 0}));
  EXPECT_EQ(static_cast<const uint8_t*>(b.ScanLine(1))[2], 77);
  // Different row addresses show that b has memory of its own, and the write of 5 below confirms
  // that a keeps its 77.
  EXPECT_NE(b.ScanLine(0), a.ScanLine(0));
  static_cast<uint8_t*>(b.ScanLine(1))[2] = 5;
  EXPECT_EQ(static_cast<const uint8_t*>(a.ScanLine(1))[2], 77);

  b.Assign(nullptr);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Handle(), nullptr);
}

TEST(GuiBitmapHandle, BelongsToTheBitmapUntilReleased) {
  TBitmap bmp(4, 3);
  HBITMAP h = bmp.Handle();
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(DeleteObject(h)) << "the bitmap owns its handle";
  BITMAP info;
  ASSERT_EQ(GetObject(h, sizeof(info), &info), int32_t(sizeof(info)));
  EXPECT_EQ(info.bmWidth, 4);
  EXPECT_EQ(info.bmHeight, 3);
  EXPECT_EQ(info.bmBitsPixel, 24);
  EXPECT_EQ(info.bmWidthBytes, 12);
  EXPECT_EQ(info.bmBits, nullptr) << "a device-dependent bitmap hides its pixels";
  bmp.SetHandleType(bmDIB);
  ASSERT_NE(GetObject(h, sizeof(info), &info), 0);
  EXPECT_EQ(info.bmBits, bmp.ScanLine(2)) << "the lowest row in memory is the bottom one";

  // The handle is still the value fetched at the start, so the change to bmDIB kept it. From here
  // on the caller owns it, and DeleteObject, refused before, succeeds once.
  HBITMAP released = bmp.ReleaseHandle();
  EXPECT_EQ(released, h);
  EXPECT_TRUE(bmp.Empty());
  EXPECT_TRUE(DeleteObject(released));
  EXPECT_FALSE(DeleteObject(released)) << "a freed handle is recognised as stale";
}

TEST(GuiBitmapDraw, TransparentDrawingLeavesTheKeyColourOut) {
  TBitmap sprite;
  sprite.SetPixelFormat(pf24bit);
  sprite.SetSize(3, 3);
  sprite.Canvas()->Brush()->SetColor(clFuchsia);
  sprite.Canvas()->FillRect(Rect(0, 0, 3, 3));
  sprite.Canvas()->SetPixels(1, 1, clBlue);
  sprite.SetTransparent(true);  // key: the bottom-left pixel, fuchsia
  EXPECT_EQ(sprite.TransparentColor(), clFuchsia);

  TBitmap back;
  back.SetPixelFormat(pf32bit);
  back.SetSize(5, 5);
  back.Canvas()->Brush()->SetColor(clYellow);
  back.Canvas()->FillRect(Rect(0, 0, 5, 5));
  // The 3 x 3 sprite covers pixels 1 to 3, so its blue centre lands at 2, 2 while its fuchsia
  // corners leave the yellow standing.
  back.Canvas()->Draw(1, 1, &sprite);
  EXPECT_EQ(back.Canvas()->Pixels(2, 2), clBlue);
  EXPECT_EQ(back.Canvas()->Pixels(1, 1), clYellow);
  EXPECT_EQ(back.Canvas()->Pixels(3, 3), clYellow);

  back.Canvas()->StretchDraw(Rect(0, 0, 5, 5), nullptr);  // nothing to draw: no effect
  sprite.SetTransparent(false);
  // Stretching 3 pixels to 6 doubles them: source pixel 0 fills 0 and 1, pixel 1 fills 2 and 3,
  // pixel 2 fills 4 and 5. The last row and column fall outside the 5 x 5 bitmap and are clipped.
  back.Canvas()->StretchDraw(Rect(0, 0, 6, 6), &sprite);
  EXPECT_EQ(back.Canvas()->Pixels(0, 0), clFuchsia);
  EXPECT_EQ(back.Canvas()->Pixels(2, 2), clBlue);
  EXPECT_EQ(back.Canvas()->Pixels(3, 3), clBlue);
  EXPECT_EQ(back.Canvas()->Pixels(4, 4), clFuchsia);
}

TEST(GuiBitmapEvents, ChangesFireOnChangeAndSetModified) {
  TBitmap bmp;
  int changes = 0;
  bmp.OnChange = [&](TObject*) { ++changes; };
  bmp.SetSize(2, 2);
  EXPECT_EQ(changes, 1);
  bmp.SetSize(2, 2);
  EXPECT_EQ(changes, 1) << "no change, no event";
  // Drawing goes through the canvas and not through a setter of the bitmap, so the canvas has to
  // report back to its owner, and one FillRect counts as one change.
  bmp.Canvas()->FillRect(Rect(0, 0, 1, 1));
  EXPECT_EQ(changes, 2) << "drawing changes the bitmap";
  EXPECT_TRUE(bmp.Modified());
}

}  // namespace
}  // namespace varnexa
