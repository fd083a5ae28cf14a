/*
 * Checks drawing of device-independent bitmaps through the VXDrawDib calls by painting tiny images
 * into a black 24-bit bitmap and reading pixels back. quadrants builds the source in either row
 * order, blackBitmap prepares the target, and rgb turns one target pixel into a number to compare.
 * The drawing tests open a handle, draw with it and then close it. The last test covers calls that
 * must be refused, and shows that they leave the target as it was.
 */
#include "foundation/drawdib_calls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"

namespace varnexa {
namespace {

// A packed DIB: header, colour table, rows.
struct PackedDib {
  std::vector<uint8_t> header;  // BITMAPINFOHEADER and the table after it
  std::vector<uint8_t> bits;
  const BITMAPINFOHEADER* info() const { return reinterpret_cast<const BITMAPINFOHEADER*>(header.data()); }
};

// 2 x 2 at 24 bits: red, green on the top row; blue, white on the bottom.
PackedDib quadrants(bool topDown) {
  PackedDib dib;
  BITMAPINFOHEADER h;
  h.biWidth = 2;
  // The sign of the height gives the row order in memory: positive is bottom-up, negative is
  // top-down.
  h.biHeight = topDown ? -2 : 2;
  h.biBitCount = 24;
  dib.header.resize(sizeof h);
  std::memcpy(dib.header.data(), &h, sizeof h);
  // Pixels are stored blue, green, red, and rows are padded to a multiple of four bytes: two
  // pixels take 6 bytes, so two zeros follow to make 8.
  const uint8_t top[8] = {0, 0, 255, 0, 255, 0, 0, 0}, bottom[8] = {255, 0, 0, 255, 255, 255, 0, 0};
  // Both forms describe the same picture and differ only in which row comes first, so the tests
  // can expect the same pixels from either.
  const uint8_t* first = topDown ? top : bottom;
  const uint8_t* second = topDown ? bottom : top;
  dib.bits.assign(first, first + 8);
  dib.bits.insert(dib.bits.end(), second, second + 8);
  return dib;
}

// Black reads back as 0 through rgb, so a pixel that no draw has touched stands out from the
// source colours, none of which is 0.
TBitmap* blackBitmap(TBitmap& bmp, int32_t w, int32_t h) {
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(w, h);
  bmp.Canvas()->Brush()->SetColor(clBlack);
  bmp.Canvas()->FillRect(TRect{0, 0, w, h});
  return &bmp;
}

// Relies on the three-byte pixels that blackBitmap sets up, blue first; the result has the form
// 0xRRGGBB.
uint32_t rgb(TBitmap& bmp, int32_t x, int32_t y) {
  const auto* p = static_cast<const uint8_t*>(bmp.ScanLine(y)) + x * 3;
  return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

TEST(DrawDibCalls, StretchesTheDibToTheDestination) {
  for (const bool topDown : {false, true}) {
    const PackedDib dib = quadrants(topDown);
    TBitmap bmp;
    blackBitmap(bmp, 6, 6);
    HDRAWDIB hdd = VXDrawDibOpen();
    ASSERT_NE(hdd, nullptr);
    // The 2 x 2 source is stretched to 4 x 4 at (1, 1), so each source pixel covers a 2 x 2 block:
    // red lands on x 1 to 2, y 1 to 2. The one-pixel frame around it must stay black.
    ASSERT_TRUE(VXDrawDibDraw(hdd, bmp.Canvas()->Handle(), 1, 1, 4, 4, dib.info(), dib.bits.data(), 0, 0, 2, 2, 0));
    struct Case {
      int32_t x, y;
      uint32_t colour;
    };
    const Case cases[] = {{1, 1, 0xFF0000}, {2, 2, 0xFF0000}, {3, 1, 0x00FF00}, {4, 2, 0x00FF00},
                          {1, 3, 0x0000FF}, {2, 4, 0x0000FF}, {3, 3, 0xFFFFFF}, {4, 4, 0xFFFFFF},
                          {0, 0, 0x000000}, {5, 5, 0x000000}, {5, 1, 0x000000}, {1, 5, 0x000000}};
    for (const Case& c : cases) EXPECT_EQ(rgb(bmp, c.x, c.y), c.colour) << c.x << "," << c.y << " " << topDown;
    EXPECT_EQ(VXDrawDibRealize(hdd, bmp.Canvas()->Handle(), false), 0u);
    EXPECT_TRUE(VXDrawDibClose(hdd));
  }
}

TEST(DrawDibCalls, SourceRectangleCountsFromTheTopAndMinusOneKeepsItsSize) {
  for (const bool topDown : {false, true}) {
    const PackedDib dib = quadrants(topDown);
    TBitmap bmp;
    blackBitmap(bmp, 4, 4);
    HDRAWDIB hdd = VXDrawDibOpen();
    // The top-right pixel (green), unstretched at (2, 1).
    ASSERT_TRUE(VXDrawDibDraw(hdd, bmp.Canvas()->Handle(), 2, 1, -1, -1, dib.info(), dib.bits.data(), 1, 0, 1, 1, 0));
    EXPECT_EQ(rgb(bmp, 2, 1), 0x00FF00u) << topDown;
    // The neighbours to the right and below stay black, which shows that -1 gave a size of one
    // pixel.
    EXPECT_EQ(rgb(bmp, 3, 1), 0u);
    EXPECT_EQ(rgb(bmp, 2, 2), 0u);
    // The bottom row (blue, white) stretched over the whole first row.
    ASSERT_TRUE(VXDrawDibDraw(hdd, bmp.Canvas()->Handle(), 0, 0, 4, 1, dib.info(), dib.bits.data(), 0, 1, 2, 1, 0));
    EXPECT_EQ(rgb(bmp, 0, 0), 0x0000FFu) << topDown;
    EXPECT_EQ(rgb(bmp, 1, 0), 0x0000FFu);
    EXPECT_EQ(rgb(bmp, 2, 0), 0xFFFFFFu);
    EXPECT_EQ(rgb(bmp, 3, 0), 0xFFFFFFu);
    VXDrawDibClose(hdd);
  }
}

TEST(DrawDibCalls, PaletteDibsUseTheirColourTable) {
  // 4 x 1 at 8 bits with two colours; the table follows the header.
  BITMAPINFOHEADER h;
  h.biWidth = 4;
  h.biHeight = 1;
  h.biBitCount = 8;
  // Two table entries of four bytes each account for the 8 bytes added to the header buffer.
  h.biClrUsed = 2;
  std::vector<uint8_t> header(sizeof h + 8);
  std::memcpy(header.data(), &h, sizeof h);
  // Entries run blue, green, red, reserved, so index 1 (10, 20, 30) reads back as 0x1E140A.
  const uint8_t table[8] = {0, 128, 255, 0, 10, 20, 30, 0};  // orange, dark red-brown
  std::memcpy(header.data() + sizeof h, table, 8);
  const uint8_t bits[4] = {0, 1, 1, 0};
  TBitmap bmp;
  blackBitmap(bmp, 4, 1);
  HDRAWDIB hdd = VXDrawDibOpen();
  ASSERT_TRUE(VXDrawDibDraw(hdd, bmp.Canvas()->Handle(), 0, 0, -1, -1,
                            reinterpret_cast<const BITMAPINFOHEADER*>(header.data()), bits, 0, 0, 4, 1, 0));
  EXPECT_EQ(rgb(bmp, 0, 0), 0xFF8000u);
  EXPECT_EQ(rgb(bmp, 1, 0), 0x1E140Au);
  EXPECT_EQ(rgb(bmp, 2, 0), 0x1E140Au);
  EXPECT_EQ(rgb(bmp, 3, 0), 0xFF8000u);
  VXDrawDibClose(hdd);
}

TEST(DrawDibCalls, RefusesClosedHandlesAndBadRectangles) {
  const PackedDib dib = quadrants(false);
  TBitmap bmp;
  blackBitmap(bmp, 4, 4);
  HDC dc = bmp.Canvas()->Handle();
  HDRAWDIB hdd = VXDrawDibOpen();
  EXPECT_FALSE(VXDrawDibDraw(hdd, dc, 0, 0, 2, 2, nullptr, dib.bits.data(), 0, 0, 2, 2, 0));
  EXPECT_FALSE(VXDrawDibDraw(hdd, dc, 0, 0, 2, 2, dib.info(), nullptr, 0, 0, 2, 2, 0));
  // Columns 1 and 2 are asked for, but the image has only columns 0 and 1.
  EXPECT_FALSE(VXDrawDibDraw(hdd, dc, 0, 0, 2, 2, dib.info(), dib.bits.data(), 1, 0, 2, 2, 0));  // past the image
  EXPECT_FALSE(VXDrawDibDraw(hdd, dc, 0, 0, 2, 2, dib.info(), dib.bits.data(), 0, 0, 0, 2, 0));
  EXPECT_FALSE(VXDrawDibDraw(hdd, dc, 0, 0, 2, 2, dib.info(), dib.bits.data(), -1, 0, 2, 2, 0));
  EXPECT_TRUE(VXDrawDibClose(hdd));
  // The handle was closed just above, so a second close has to report failure.
  EXPECT_FALSE(VXDrawDibClose(hdd));
  EXPECT_FALSE(VXDrawDibClose(nullptr));
  EXPECT_FALSE(VXDrawDibDraw(nullptr, dc, 0, 0, 2, 2, dib.info(), dib.bits.data(), 0, 0, 2, 2, 0));
  // A refused draw must not paint part of its image before failing, so the whole target is still
  // black.
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) ASSERT_EQ(rgb(bmp, x, y), 0u);
}

}  // namespace
}  // namespace varnexa
