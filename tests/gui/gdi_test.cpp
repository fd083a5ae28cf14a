// Device contexts, DIB sections and pixel transfers.

#include <gtest/gtest.h>

#include "platform/gui/screen.h"

#include <cstring>
#include <vector>

#include "platform/gui/gdi.h"
#include "tests/gui/test_pixels.h"

namespace varnexa {
namespace {

using testing::storedPixel;

// A memory context with a DIB section selected, freed in the right order.
class Surface {
public:
  // Builds the context, the section and the selection in that order. Header fields not set here
  // keep the defaults of BITMAPINFO. The grey ramp matters for 8-bit surfaces, where index i then
  // means grey level i.
  Surface(int32_t width, int32_t height, uint16_t bits = 32, bool topDown = true) {
    BITMAPINFO info;
    info.bmiHeader.biWidth = width;
    // A negative height asks for top-down rows.
    info.bmiHeader.biHeight = topDown ? -height : height;
    info.bmiHeader.biBitCount = bits;
    for (int i = 0; i < 256; ++i) info.bmiColors[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits_);
    old = SelectObject(dc, bitmap);
    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 is 3, so the
    // stride is 12. The 64-bit cast keeps the product from overflowing.
    stride = ((int64_t(width) * bits + 31) / 32) * 4;
    this->height = height;
    this->topDown = topDown;
  }
  // The old bitmap goes back first, because a bitmap still selected isn't freed until it is
  // deselected.
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // A copy would free the same handles a second time.
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // Image row y (0 at the top).
  uint8_t* row(int32_t y) const {
    // In a bottom-up section of 4 rows, image row 0 is memory row 3.
    return static_cast<uint8_t*>(bits_) + (topDown ? y : height - 1 - y) * stride;
  }
  // Both this and set assume 32-bit pixels and coordinates inside the surface. The mask drops the
  // unused top byte, so comparisons see the colour alone.
  uint32_t at(int32_t x, int32_t y) const { return storedPixel(row(y), x, 32) & 0xFFFFFF; }
  void set(int32_t x, int32_t y, uint32_t v) const {
    std::memcpy(row(y) + 4 * x, &v, 4);
  }

  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HBITMAP old = nullptr;
  // Filled in by CreateDIBSection; the memory belongs to the bitmap and goes with it.
  void* bits_ = nullptr;
  int64_t stride = 0;
  int32_t height = 0;
  bool topDown = true;
};

// Gives every pixel of a small surface its own value, for example 0x100102 for (2, 1), so a copy
// from the wrong place shows up.
uint32_t patternValue(int32_t x, int32_t y) { return 0x100000u + uint32_t(y) * 0x100u + uint32_t(x); }

TEST(GuiDibSection, OrientationFollowsTheSignOfTheHeight) {
  for (bool topDown : {true, false}) {
    Surface s(3, 4, 24, topDown);
    ASSERT_NE(s.bitmap, nullptr);
    ASSERT_NE(s.bits_, nullptr);
    EXPECT_EQ(SetPixel(s.dc, 0, 0, RGB(1, 2, 3)), RGB(1, 2, 3));
    // Image row 0 is the first row in memory when top-down, the last otherwise.
    const auto* memory = static_cast<const uint8_t*>(s.bits_);
    const uint8_t* expected = topDown ? memory : memory + 3 * 12;
    // Memory holds blue, green, red, the reverse of the argument order of RGB.
    EXPECT_EQ(expected[0], 3);
    EXPECT_EQ(expected[1], 2);
    EXPECT_EQ(expected[2], 1);
    BITMAP bm;
    ASSERT_EQ(GetObject(s.bitmap, sizeof(bm), &bm), int32_t(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 3);
    // The reported height is positive for both orientations.
    EXPECT_EQ(bm.bmHeight, 4);
    EXPECT_EQ(bm.bmWidthBytes, 12);
    EXPECT_EQ(bm.bmBitsPixel, 24);
    EXPECT_EQ(bm.bmBits, s.bits_);
  }
}

TEST(GuiDibSection, BadHeadersAreRefused) {
  struct Case {
    const char* what;
    void (*spoil)(BITMAPINFO&);
  };
  // Every entry spoils one aspect of an otherwise valid 4 by 4 header of 24 bits. The most
  // negative height is listed because its magnitude doesn't fit a signed 32-bit integer, so simply
  // negating it would overflow.
  const Case cases[] = {
      {"bit count 7", [](BITMAPINFO& i) { i.bmiHeader.biBitCount = 7; }},
      {"zero width", [](BITMAPINFO& i) { i.bmiHeader.biWidth = 0; }},
      {"negative width", [](BITMAPINFO& i) { i.bmiHeader.biWidth = -5; }},
      {"zero height", [](BITMAPINFO& i) { i.bmiHeader.biHeight = 0; }},
      {"two planes", [](BITMAPINFO& i) { i.bmiHeader.biPlanes = 2; }},
      {"short header", [](BITMAPINFO& i) { i.bmiHeader.biSize = 12; }},
      {"run-length compression", [](BITMAPINFO& i) { i.bmiHeader.biCompression = BI_RLE8; }},
      {"odd masks",
       [](BITMAPINFO& i) {
         i.bmiHeader.biBitCount = 16;
         i.bmiHeader.biCompression = BI_BITFIELDS;
         // With bit fields the three masks take the place of the colour table. These split 16 bits
         // into 4, 4 and 8, which is neither the 5-5-5 nor the 5-6-5 layout.
         const uint32_t masks[3] = {0xF000, 0x0F00, 0x00FF};
         std::memcpy(i.bmiColors, masks, sizeof(masks));
       }},
      {"beyond the size limit",
       [](BITMAPINFO& i) {
         // At 24 bits this would need 300,000 bytes a row and 30,000,000,000 in total.
         i.bmiHeader.biWidth = 100000;
         i.bmiHeader.biHeight = 100000;
       }},
      {"most negative height", [](BITMAPINFO& i) { i.bmiHeader.biHeight = INT32_MIN; }},
  };
  for (const Case& c : cases) {
    BITMAPINFO info;
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 4;
    info.bmiHeader.biBitCount = 24;
    c.spoil(info);
    // Starts out non-null so the check below can tell that a refusal resets the pointer.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits), nullptr) << c.what;
    EXPECT_EQ(bits, nullptr) << c.what;
  }
  void* bits = nullptr;
  EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits), nullptr);
}

// x, y, w and h describe the target rectangle; xs and ys are the source point that meets its top
// left corner.
struct BlitCase {
  const char* name;
  int32_t x, y, w, h, xs, ys;
};

// GoogleTest finds this by overload and prints the case name in place of the raw bytes of the
// struct.
void PrintTo(const BlitCase& c, std::ostream* os) { *os << c.name; }

class GuiBitBltClipping : public ::testing::TestWithParam<BlitCase> {};

// The transfer touches only target pixels inside the target whose source
// pixel lies inside the source; every other pixel keeps its value.
TEST_P(GuiBitBltClipping, CopiesOnlyWhatBothBitmapsHold) {
  const BlitCase& c = GetParam();
  // The two surfaces differ in width and height, so clipping against the wrong one gives a visible
  // error.
  Surface src(6, 5), dst(7, 4);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 6; ++x) src.set(x, y, patternValue(x, y));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 7; ++x) dst.set(x, y, 0xABCDEF);

  // The call succeeds even when clipping leaves nothing to copy, as in the case wholly outside.
  ASSERT_TRUE(BitBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.xs, c.ys, SRCCOPY));
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 7; ++x) {
      // Maps a target pixel back to its source. For the case starting at (-2, -1), target (0, 0)
      // takes source (2, 1): clipping the left and top must advance the source by the same amount.
      const int32_t sx = x - c.x + c.xs, sy = y - c.y + c.ys;
      const bool covered = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h && sx >= 0 &&
                           sx < 6 && sy >= 0 && sy < 5;
      EXPECT_EQ(dst.at(x, y), covered ? patternValue(sx, sy) : 0xABCDEFu)
          << c.name << " at " << x << "," << y;
    }
  }
}

// The source case with xs -3 first finds data at target column 3. In the huge case target (0, 0)
// maps to source (2000000, 2000000), so nothing may change, and the clipping sums must cope with
// such values.
INSTANTIATE_TEST_SUITE_P(
    Edges, GuiBitBltClipping,
    ::testing::Values(BlitCase{"inside", 1, 1, 3, 2, 2, 1}, BlitCase{"left_top_outside", -2, -1, 5, 4, 0, 0},
                      BlitCase{"right_bottom_outside", 5, 2, 10, 10, 0, 0},
                      BlitCase{"source_outside", 0, 0, 7, 4, -3, 2},
                      BlitCase{"all_outside", 20, 20, 3, 3, 0, 0},
                      BlitCase{"huge_extent", -1000000, -1000000, 2000000, 2000000, 1000000, 1000000}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(GuiBitBlt, RasterOperationsCombinePixelValues) {
  struct Case {
    uint32_t rop;
    uint32_t expected;  // for source 0x0F0F0F over target 0x330033
  };
  // Taking the low byte, source 0x0F and target 0x33 give 0x3F for or, 0x03 for and, and 0x3C for
  // exclusive or. The middle byte of the target is zero, which separates the operations further.
  const Case cases[] = {{SRCCOPY, 0x0F0F0F},  {SRCPAINT, 0x3F0F3F},   {SRCAND, 0x030003},
                        {SRCINVERT, 0x3C0F3C}, {NOTSRCCOPY, 0xF0F0F0}, {BLACKNESS, 0x000000},
                        {WHITENESS, 0xFFFFFF}, {DSTINVERT, 0xCCFFCC}};
  for (const Case& c : cases) {
    // Fresh surfaces for each operation keep one result from becoming the next target.
    Surface src(2, 2), dst(2, 2);
    src.set(0, 0, 0x0F0F0F);
    dst.set(0, 0, 0x330033);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, c.rop)) << std::hex << c.rop;
    EXPECT_EQ(dst.at(0, 0), c.expected) << std::hex << c.rop;
  }
  Surface dst(2, 2);
  // Operations that ignore the source accept a null source context; the copy two lines on must
  // refuse it.
  EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 2, 2, nullptr, 0, 0, WHITENESS)) << "no source needed";
  EXPECT_EQ(dst.at(1, 1), 0xFFFFFFu);
  EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY)) << "source needed";
  EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 2, 2, dst.dc, 0, 0, 0x12345678)) << "unknown operation";
}

// Shifts four pixels right by one within a single row. Copying left to right without a buffer
// would read pixels already overwritten and spread the 1 across the row.
TEST(GuiBitBlt, OverlappingCopyWithinOneBitmapReadsTheOriginal) {
  Surface s(5, 1);
  for (int32_t x = 0; x < 5; ++x) s.set(x, 0, uint32_t(x + 1));
  ASSERT_TRUE(BitBlt(s.dc, 1, 0, 4, 1, s.dc, 0, 0, SRCCOPY));
  const uint32_t expected[] = {1, 1, 2, 3, 4};
  for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(s.at(x, 0), expected[x]);
}

TEST(GuiBitBlt, PaletteTargetsGetNearestEntriesAndInvertIndices) {
  Surface grey(4, 1, 8);  // grey-ramp colour table
  Surface colour(4, 1);
  colour.set(0, 0, 0x101010);
  colour.set(1, 0, 0xFFFFFF);
  // Grey 0x7F is off by one in a single channel and 0x80 in two, so 0x7F is the nearer entry.
  colour.set(2, 0, 0x7F7F80);
  ASSERT_TRUE(BitBlt(grey.dc, 0, 0, 3, 1, colour.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(grey.row(0)[0], 0x10);
  EXPECT_EQ(grey.row(0)[1], 0xFF);
  EXPECT_EQ(grey.row(0)[2], 0x7F);
  // Inversion works on the stored index, not on a colour that is then looked up: 0x10 becomes
  // 0xEF.
  ASSERT_TRUE(BitBlt(grey.dc, 0, 0, 3, 1, nullptr, 0, 0, DSTINVERT));
  EXPECT_EQ(grey.row(0)[0], 0xEF);
  EXPECT_EQ(grey.row(0)[1], 0x00);
}

TEST(GuiStretchBlt, NearestScalesAndMirrors) {
  Surface src(2, 2), dst(4, 4);
  src.set(0, 0, 1);
  src.set(1, 0, 2);
  src.set(0, 1, 3);
  src.set(1, 1, 4);
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
  // Doubling both sides turns each source pixel into a block of two by two.
  const uint32_t doubled[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(dst.at(x, y), doubled[y][x]) << x << "," << y;

  // A negative target width mirrors left to right.
  ASSERT_TRUE(StretchBlt(dst.dc, 2, 0, -2, 2, src.dc, 0, 0, 2, 2, SRCCOPY));
  // Starting at column 2 with width -2 covers columns 0 and 1. Source column 1 lands in column 0,
  // so the top row reads 2, 1.
  EXPECT_EQ(dst.at(0, 0), 2u);
  EXPECT_EQ(dst.at(1, 0), 1u);
  EXPECT_EQ(dst.at(0, 1), 4u);
}

TEST(GuiStretchBlt, HalftoneAveragesWhenShrinking) {
  Surface src(4, 2), dst(2, 1);
  const uint32_t values[2][4] = {{0x000000, 0x646464, 0xFF0000, 0xFF0000},
                                 {0x323232, 0x0A0A0A, 0x00FF00, 0x00FF00}};
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x) src.set(x, y, values[y][x]);
  // The call returns the mode it replaces, which for a new context is BLACKONWHITE.
  EXPECT_EQ(SetStretchBltMode(dst.dc, HALFTONE), BLACKONWHITE);
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 2, SRCCOPY));
  EXPECT_EQ(dst.at(0, 0), 0x282828u);  // (0 + 100 + 50 + 10) / 4
  // Two red and two green pixels average to 510 / 4 = 127.5 per channel, which rounds up to 0x80.
  EXPECT_EQ(dst.at(1, 0), 0x808000u);

  SetStretchBltMode(dst.dc, COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 2, SRCCOPY));
  // The centre of the first target pixel falls at source (1, 1), which holds 0x0A0A0A.
  EXPECT_EQ(dst.at(0, 0), 0x0A0A0Au) << "nearest takes the sample under the centre";
}

TEST(GuiStretchDIBits, BottomUpSourcesCountRowsFromTheBottom) {
  // A 1 x 3 bottom-up 32-bit DIB: memory rows hold 1, 2, 3, so the image
  // from the top reads 3, 2, 1.
  BITMAPINFO info;
  info.bmiHeader.biWidth = 1;
  info.bmiHeader.biHeight = 3;
  info.bmiHeader.biBitCount = 32;
  const uint32_t bits[3] = {1, 2, 3};
  Surface dst(1, 3);
  // The result is the number of rows taken from the source, so 0 stands for failure.
  EXPECT_EQ(StretchDIBits(dst.dc, 0, 0, 1, 3, 0, 0, 1, 3, bits, &info, DIB_RGB_COLORS, SRCCOPY), 3);
  EXPECT_EQ(dst.at(0, 0), 3u);
  EXPECT_EQ(dst.at(0, 2), 1u);
  // ySrc 0 with one row names the bottom row.
  EXPECT_EQ(StretchDIBits(dst.dc, 0, 0, 1, 1, 0, 0, 1, 1, bits, &info, DIB_RGB_COLORS, SRCCOPY), 1);
  EXPECT_EQ(dst.at(0, 0), 1u);

  info.bmiHeader.biHeight = -3;  // top-down: ySrc counts from the top
  EXPECT_EQ(StretchDIBits(dst.dc, 0, 0, 1, 1, 0, 0, 1, 1, bits, &info, DIB_RGB_COLORS, SRCCOPY), 1);
  // The same call again yields 1, since the first row in memory is now the top of the image
  // instead of the bottom.
  EXPECT_EQ(dst.at(0, 0), 1u);
  EXPECT_EQ(StretchDIBits(dst.dc, 0, 0, 1, 1, 0, 0, 1, 1, nullptr, &info, DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST(GuiGetDIBits, ReportsTheFormatAndConvertsRows) {
  // A bottom-up 8-bit source. Its two marked pixels sit in opposite corners, so a flipped or
  // shifted row would be noticed.
  Surface grey(3, 2, 8, false);
  grey.row(0)[0] = 10;
  grey.row(1)[2] = 200;

  BITMAPINFO info;
  // A bit count of 0 with no buffer asks for the format alone: the header and colour table are
  // filled in and no pixels are copied.
  info.bmiHeader.biBitCount = 0;
  ASSERT_NE(GetDIBits(grey.dc, grey.bitmap, 0, 2, nullptr, &info, DIB_RGB_COLORS), 0);
  EXPECT_EQ(info.bmiHeader.biWidth, 3);
  EXPECT_EQ(info.bmiHeader.biHeight, 2);
  EXPECT_EQ(info.bmiHeader.biBitCount, 8);
  EXPECT_EQ(info.bmiColors[200], (TRGBQuad{200, 200, 200, 0}));

  // As 24-bit bottom-up rows: the first row out is the image's bottom row.
  info = BITMAPINFO{};
  // The header was overwritten by the query, so it is reset and then describes the wanted output.
  info.bmiHeader.biWidth = 3;
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biBitCount = 24;
  // Three 24-bit pixels take 9 bytes, padded to 12 a row.
  std::vector<uint8_t> out(2 * 12, 0xEE);
  ASSERT_EQ(GetDIBits(grey.dc, grey.bitmap, 0, 2, out.data(), &info, DIB_RGB_COLORS), 2);
  // Grey 200 is 0xC8 and was set in the bottom row, so it comes out first; 10 is 0x0A and follows
  // in the second row.
  EXPECT_EQ(storedPixel(out.data(), 2, 24), 0xC8C8C8u);
  EXPECT_EQ(storedPixel(out.data() + 12, 0, 24), 0x0A0A0Au);
  EXPECT_EQ(GetDIBits(grey.dc, nullptr, 0, 2, out.data(), &info, DIB_RGB_COLORS), 0);
}

TEST(GuiDeviceContext, SelectObjectReturnsWhatItReplaces) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  HBITMAP a = CreateCompatibleBitmap(dc, 2, 2);
  HBITMAP b = CreateCompatibleBitmap(dc, 3, 3);
  // A new memory context already holds a bitmap of 1 by 1 with one bit per pixel. It is kept here
  // because selecting it again is how b gets released later.
  HBITMAP placeholder = SelectObject(dc, a);
  ASSERT_NE(placeholder, nullptr);
  BITMAP bm;
  ASSERT_NE(GetObject(placeholder, sizeof(bm), &bm), 0);
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(SelectObject(dc, b), a);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  HPEN oldPen = SelectObject(dc, pen);
  EXPECT_NE(oldPen, nullptr);
  EXPECT_EQ(SelectObject(dc, oldPen), pen);

  // A selected object is freed when deselected, not while in use.
  EXPECT_TRUE(DeleteObject(b));
  // Pixel (2, 2) exists only in the 3 by 3 bitmap, so this shows that b is still in use after
  // DeleteObject.
  EXPECT_EQ(SetPixel(dc, 2, 2, RGB(9, 9, 9)), RGB(9, 9, 9));
  // Deselecting still returns the handle, but the pending deletion takes effect here, so the
  // handle is no longer valid for GetObject.
  EXPECT_EQ(SelectObject(dc, placeholder), b);
  EXPECT_EQ(GetObject(b, sizeof(bm), &bm), 0) << "freed on deselection";

  // Both were deselected above, so they can be deleted at once.
  EXPECT_TRUE(DeleteObject(a));
  EXPECT_TRUE(DeleteObject(pen));
  // Stock objects are shared and can't be deleted.
  EXPECT_FALSE(DeleteObject(GetStockObject(WHITE_BRUSH)));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
}

TEST(GuiDeviceContext, BadHandlesGiveFalseResults) {
  HDC dc = CreateCompatibleDC(nullptr);
  // The handle value stays in dc, and the calls below must recognise it as dead. Each reports
  // failure in its own way: false, null, CLR_INVALID or 0.
  DeleteDC(dc);
  TRect r{0, 0, 1, 1};
  EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, nullptr, 0, 0, WHITENESS));
  EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), nullptr);
  EXPECT_EQ(SetPixel(dc, 0, 0, 0), CLR_INVALID);
  EXPECT_EQ(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 0);
  EXPECT_FALSE(LineTo(nullptr, 1, 1));
  EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSX), 0);
  EXPECT_FALSE(DeleteObject(nullptr));
  // The address of a local variable was never handed out as a handle, so the functions must reject
  // it without treating the memory behind it as an object.
  int local = 0;
  EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(&local))) << "not a handle of ours";
  EXPECT_EQ(GetObject(reinterpret_cast<HGDIOBJ>(&local), sizeof(local), &local), 0);
}

TEST(GuiDeviceContext, SaveAndRestoreBringBackAttributesAndClip) {
  Surface s(4, 4);
  // The returned level is positive and names the state for RestoreDC.
  const int32_t saved = SaveDC(s.dc);
  ASSERT_GT(saved, 0);
  SetTextColor(s.dc, RGB(1, 2, 3));
  // Leaves just pixel (0, 0) drawable, so (2, 2) is refused until the clip is restored.
  IntersectClipRect(s.dc, 0, 0, 1, 1);
  EXPECT_EQ(SetPixel(s.dc, 2, 2, RGB(5, 5, 5)), CLR_INVALID) << "clipped";
  EXPECT_TRUE(RestoreDC(s.dc, saved));
  // Black is the text colour from before the save.
  EXPECT_EQ(GetTextColor(s.dc), RGB(0, 0, 0));
  EXPECT_EQ(SetPixel(s.dc, 2, 2, RGB(5, 5, 5)), RGB(5, 5, 5));
  // Restoring a level removes it, so the same number can't be used twice.
  EXPECT_FALSE(RestoreDC(s.dc, saved)) << "already restored";
}

TEST(GuiDeviceContext, ScreenContextReportsFixedFactsWithoutApplication) {
  // These fixed values hold only without an application, and one started by an earlier test stays
  // for the rest of the process.
  if (GuiApplicationRunning()) GTEST_SKIP() << "an earlier test started the application";
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 24);
  EXPECT_EQ(GetDeviceCaps(screen, PLANES), 1);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1920);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 1080);
  EXPECT_EQ(GetDeviceCaps(screen, NUMCOLORS), -1);
  EXPECT_NE(GetDeviceCaps(screen, RASTERCAPS) & RC_STRETCHBLT, 0);
  // The width in millimetres follows from the other facts: 1920 pixels at 96 per inch are 20
  // inches, or 508 mm.
  EXPECT_EQ(GetDeviceCaps(screen, HORZSIZE), 508);
  EXPECT_TRUE(Rectangle(screen, 0, 0, 10, 10)) << "drawing on the screen context is ignored";
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

}  // namespace
}  // namespace varnexa
