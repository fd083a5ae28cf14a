// The anti-aliased drawing layer over device contexts: exact colours of
// solid and blended fills, aliased pixels, coverage of smoothed edges,
// transforms, clipping, compositing into alpha, text and bad input.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/gui/gdiplus.h"

namespace varnexa::gdiplus {
namespace {

// The layer started for the test, a white bitmap and a graphics over its
// context.
class GdiPlusTest : public ::testing::Test {
protected:
  // The order matters: objects can be made only once the layer is started, and the graphics needs
  // the context of a bitmap that already has its format and size.
  void SetUp() override {
    const GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&fToken, &input, nullptr), Ok);
    fBitmap = std::make_unique<TBitmap>();
    fBitmap->SetPixelFormat(format());
    fBitmap->SetSize(40, 30);
    fBitmap->Canvas()->Brush()->SetColor(clWhite);
    fBitmap->Canvas()->FillRect(Rect(0, 0, 40, 30));
    ASSERT_EQ(GdipCreateFromHDC(fBitmap->Canvas()->Handle(), &fGraphics), Ok);
  }
  // Undoes SetUp in reverse: the graphics goes before the bitmap it draws on, and the layer stops
  // after both. The check on fGraphics covers a SetUp that stopped early.
  void TearDown() override {
    if (fGraphics) GdipDeleteGraphics(fGraphics);
    fBitmap.reset();
    GdiplusShutdown(fToken);
  }
  // SetUp asks for this after construction, so a derived fixture's override takes effect.
  virtual TPixelFormat format() const { return pf24bit; }

  // 0x00RRGGBB of a 24-bit pixel.
  uint32_t rgb(int32_t x, int32_t y) const {
    // Three bytes a pixel, blue first, so red is p[2]. This holds for pf24bit only; a 32-bit
    // fixture needs its own reader.
    const auto* p = static_cast<const uint8_t*>(fBitmap->ScanLine(y)) + x * 3;
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
  }
  // Columns of row y that are not white, as a string of '#' and '.'.
  std::string row(int32_t y, int32_t from, int32_t to) const {
    // The range excludes column `to`: row(y, 8, 16) gives eight characters, and character i stands
    // for column 8 + i.
    std::string s;
    for (int32_t x = from; x < to; ++x) s += rgb(x, y) == 0xFFFFFF ? '.' : '#';
    return s;
  }
  int32_t countNonWhite() const {
    int32_t n = 0;
    for (int32_t y = 0; y < fBitmap->Height(); ++y)
      for (int32_t x = 0; x < fBitmap->Width(); ++x) n += rgb(x, y) != 0xFFFFFF;
    return n;
  }
  // The brush returned belongs to fBrushes, so a test can make one inside a call and must not
  // delete it itself.
  GpBrush* solid(ARGB c) {
    GpBrush* b = nullptr;
    EXPECT_EQ(GdipCreateSolidFill(c, &b), Ok);
    fBrushes.emplace_back(b, &GdipDeleteBrush);
    return b;
  }
  // Works as solid() does, with fPens as the owner. The width is in pixels.
  GpPen* pen(ARGB c, float w) {
    GpPen* p = nullptr;
    EXPECT_EQ(GdipCreatePen1(c, w, UnitPixel, &p), Ok);
    fPens.emplace_back(p, &GdipDeletePen);
    return p;
  }

  ULONG_PTR fToken = 0;
  std::unique_ptr<TBitmap> fBitmap;
  GpGraphics* fGraphics = nullptr;
  // Each entry pairs a handle with its Gdip delete function, since these objects are released
  // through the API and not with delete.
  std::vector<std::unique_ptr<GpBrush, Status (*)(GpBrush*)>> fBrushes;
  std::vector<std::unique_ptr<GpPen, Status (*)(GpPen*)>> fPens;
};

// Uses no fixture, because it has to begin with the layer stopped.
TEST(GdiPlusStartup, ObjectsNeedTheLayerStartedAndStartUpsNest) {
  // A pointer that is not null, so the check below proves that the failed call itself cleared it.
  GpBrush* brush = reinterpret_cast<GpBrush*>(1);
  ASSERT_FALSE(GdiplusStarted());
  EXPECT_EQ(GdipCreateSolidFill(0xFF000000, &brush), GdiplusNotInitialized);
  EXPECT_EQ(brush, nullptr);
  const GdiplusStartupInput input;
  ULONG_PTR a = 0, b = 0;
  ASSERT_EQ(GdiplusStartup(&a, &input, nullptr), Ok);
  ASSERT_EQ(GdiplusStartup(&b, &input, nullptr), Ok);
  // Start-ups are counted: after two of them the first shutdown leaves the layer running, and the
  // second stops it.
  GdiplusShutdown(a);
  EXPECT_TRUE(GdiplusStarted());
  GdiplusShutdown(b);
  EXPECT_FALSE(GdiplusStarted());
  GdiplusStartupInput wrong;
  wrong.GdiplusVersion = 2;
  EXPECT_EQ(GdiplusStartup(&a, &wrong, nullptr), UnsupportedGdiplusVersion);
}

TEST_F(GdiPlusTest, SolidAndHalfTransparentFillsGiveExactColours) {
  // For 0x80FF0000 the alpha is 128/255, so green and blue become 255 * 127/255 = 127, or 0x7F,
  // while red stays 255. For 0x33000000 the alpha is 0.2, which leaves 204, or 0xCC.
  struct Case {
    ARGB color;
    uint32_t expected;
  };
  // Over white: each channel becomes s * a + 255 * (1 - a), exact for these.
  const Case cases[] = {{0xFF0000FF, 0x0000FF}, {0x80FF0000, 0xFF7F7F}, {0x00000000, 0xFFFFFF},
                        {0x33000000, 0xCCCCCC}};
  int32_t x = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(GdipFillRectangle(fGraphics, solid(c.color), float(x), 2, 5, 4), Ok);
    EXPECT_EQ(rgb(x, 2), c.expected) << std::hex << c.color;
    EXPECT_EQ(rgb(x + 4, 5), c.expected) << std::hex << c.color;
    EXPECT_EQ(rgb(x + 5, 5), 0xFFFFFFu);  // width 5 covers x .. x + 4
    // Height 4 from y = 2 covers rows 2 to 5, so row 6 is the first one left white.
    EXPECT_EQ(rgb(x, 6), 0xFFFFFFu);
    // A step of 8 with fills 5 wide leaves three white columns between them, so the check at x + 5
    // is not disturbed by the next case.
    x += 8;
  }
}

TEST_F(GdiPlusTest, AliasedLinesAndOutlinesCoverWholePixels) {
  ASSERT_EQ(GdipSetSmoothingMode(fGraphics, SmoothingModeNone), Ok);
  ASSERT_EQ(GdipDrawLine(fGraphics, pen(0xFF000000, 1), 2, 3, 12, 3), Ok);
  // Flat caps: a line 10 long covers 10 pixels.
  EXPECT_EQ(row(3, 0, 15), "..##########...");
  EXPECT_EQ(rgb(5, 3), 0x000000u);
  EXPECT_EQ(row(2, 0, 15), "...............");
  EXPECT_EQ(row(4, 0, 15), "...............");

  // Pen width decides the rows covered.
  ASSERT_EQ(GdipDrawLine(fGraphics, pen(0xFF000000, 3), 2, 10, 12, 10), Ok);
  // Counts the rows in column 6 and does not name them, so the test fixes the thickness but not
  // the side on which the line grows. Starting at row 5 keeps the earlier line on row 3 out of the
  // count.
  int32_t rows = 0;
  for (int32_t y = 5; y < 16; ++y) rows += rgb(6, y) != 0xFFFFFF;
  EXPECT_EQ(rows, 3);

  // A rectangle outline of (20, 20, 5, 4) runs on columns 20 and 25.
  ASSERT_EQ(GdipDrawRectangle(fGraphics, pen(0xFF000000, 1), 20, 20, 5, 4), Ok);
  // The outline includes both end columns, so a width of 5 inks six pixels, 20 to 25. In the same
  // way a height of 4 puts the bottom edge on row 24.
  EXPECT_EQ(row(20, 18, 28), "..######..");
  EXPECT_EQ(row(22, 18, 28), "..#....#..");
  EXPECT_EQ(row(24, 18, 28), "..######..");
}

TEST_F(GdiPlusTest, AntialiasedEdgesArePartlyCovered) {
  ASSERT_EQ(GdipSetSmoothingMode(fGraphics, SmoothingModeAntiAlias), Ok);
  ASSERT_EQ(GdipFillEllipse(fGraphics, solid(0xFF000000), 5, 5, 20, 20), Ok);
  EXPECT_EQ(rgb(15, 15), 0x000000u);
  int32_t partial = 0;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      // Black over white gives greys with equal channels, so the blue byte alone tells how far a
      // pixel is covered.
      const uint32_t v = rgb(x, y) & 0xFF;
      partial += v > 0 && v < 255;
    }
  EXPECT_GT(partial, 10);
  // Aliased, the same ellipse has no partial pixels.
  fBitmap->Canvas()->FillRect(Rect(0, 0, 40, 30));
  ASSERT_EQ(GdipSetSmoothingMode(fGraphics, SmoothingModeHighSpeed), Ok);
  ASSERT_EQ(GdipFillEllipse(fGraphics, solid(0xFF000000), 5, 5, 20, 20), Ok);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) ASSERT_TRUE(rgb(x, y) == 0 || rgb(x, y) == 0xFFFFFF) << x << "," << y;
}

TEST_F(GdiPlusTest, WorldTransformsMoveAndTurnFigures) {
  ASSERT_EQ(GdipTranslateWorldTransform(fGraphics, 10, 5, MatrixOrderPrepend), Ok);
  // Moved by (10, 5), the 4 x 3 figure covers columns 10 to 13 and rows 5 to 7. The strings start
  // at column 8, hence two dots on either side.
  ASSERT_EQ(GdipFillRectangle(fGraphics, solid(0xFF000000), 0, 0, 4, 3), Ok);
  EXPECT_EQ(row(5, 8, 16), "..####..");
  EXPECT_EQ(row(7, 8, 16), "..####..");
  EXPECT_EQ(row(8, 8, 16), "........");

  // Turned a quarter clockwise about (30, 10): the 6 x 2 bar stands upright
  // left of that point.
  fBitmap->Canvas()->FillRect(Rect(0, 0, 40, 30));
  ASSERT_EQ(GdipResetWorldTransform(fGraphics), Ok);
  // With prepended steps the last one added acts first on a point: the bar is turned about the
  // origin and then moved. A point (x, y) goes to (30 - y, 10 + x), so the 6 x 2 bar covers
  // columns 28 and 29 and rows 10 to 15. Swapping the two calls would turn the offset as well.
  ASSERT_EQ(GdipTranslateWorldTransform(fGraphics, 30, 10, MatrixOrderPrepend), Ok);
  ASSERT_EQ(GdipRotateWorldTransform(fGraphics, 90, MatrixOrderPrepend), Ok);
  ASSERT_EQ(GdipFillRectangle(fGraphics, solid(0xFF000000), 0, 0, 6, 2), Ok);
  EXPECT_EQ(countNonWhite(), 12);
  for (int32_t y = 10; y < 16; ++y) EXPECT_EQ(row(y, 26, 32), "..##..") << y;
}

TEST_F(GdiPlusTest, ClipRectangleLimitsDrawingAndCanBeReset) {
  ASSERT_EQ(GdipSetClipRect(fGraphics, 2, 3, 4, 5, CombineModeReplace), Ok);
  ASSERT_EQ(GdipFillRectangle(fGraphics, solid(0xFF000000), -100, -100, 1000, 1000), Ok);
  // The fill is far larger than the bitmap, so the clip alone sets the result: 4 * 5 = 20 pixels,
  // from (2, 3) to (5, 7).
  EXPECT_EQ(countNonWhite(), 20);
  EXPECT_EQ(rgb(2, 3), 0u);
  EXPECT_EQ(rgb(5, 7), 0u);
  ASSERT_EQ(GdipResetClip(fGraphics), Ok);
  ASSERT_EQ(GdipFillRectangle(fGraphics, solid(0xFF000000), 0, 0, 40, 30), Ok);
  EXPECT_EQ(countNonWhite(), 40 * 30);
}

// Runs the same set-up on a 32-bit bitmap. The inherited rgb(), row() and countNonWhite() step
// three bytes a pixel and so do not fit here; argb() steps four.
class GdiPlusAlphaTest : public GdiPlusTest {
protected:
  TPixelFormat format() const override { return pf32bit; }
  uint32_t argb(int32_t x, int32_t y) const {
    const auto* p = static_cast<const uint8_t*>(fBitmap->ScanLine(y)) + x * 4;
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
  }
};

// The clearing starts at the last scan line because the rows are stored bottom-up, which puts that
// line at the lowest address of the block.
TEST_F(GdiPlusAlphaTest, FourthByteIsAlphaAndSourceCopyStoresIt) {
  // Cleared to transparent black.
  std::memset(fBitmap->ScanLine(fBitmap->Height() - 1), 0, size_t(fBitmap->RowBytes() * fBitmap->Height()));
  ASSERT_EQ(GdipFillRectangle(fGraphics, solid(0x80FF0000), 0, 0, 4, 4), Ok);
  EXPECT_EQ(argb(1, 1), 0x80FF0000u);  // over transparent: the source itself
  ASSERT_EQ(GdipFillRectangle(fGraphics, solid(0x80FF0000), 0, 0, 4, 4), Ok);
  // Alpha adds up as s + d * (1 - s): 128 + 128 * 127/255 is about 192, or 0xC0.
  EXPECT_EQ(argb(1, 1) >> 24, 0xC0u);  // 0.5 over 0.5
  ASSERT_EQ(GdipSetCompositingMode(fGraphics, CompositingModeSourceCopy), Ok);
  ASSERT_EQ(GdipFillRectangle(fGraphics, solid(0x4000FF00), 0, 0, 4, 4), Ok);
  // Source copy replaces the pixel without blending, and its colour is stored as given, not
  // multiplied by the alpha: green stays 0xFF at alpha 0x40.
  EXPECT_EQ(argb(1, 1), 0x4000FF00u);
  EXPECT_EQ(argb(5, 5), 0u);
}

TEST_F(GdiPlusTest, TextLiesWithinItsMeasuredBox) {
  LOGFONT lf = fBitmap->Canvas()->Font()->LogFont();
  lf.lfHeight = -14;
  GpFont* font = nullptr;
  ASSERT_EQ(GdipCreateFontFromLogfont(fBitmap->Canvas()->Handle(), &lf, &font), Ok);
  GpStringFormat* typographic = nullptr;
  GpStringFormat* plain = nullptr;
  ASSERT_EQ(GdipStringFormatGetGenericTypographic(&typographic), Ok);
  ASSERT_EQ(GdipCreateStringFormat(0, 0, &plain), Ok);
  // Only the position matters here: the layout rectangle has no size, so the measured box gives
  // the extent of the text.
  const GpRectF at{4, 6, 0, 0};
  GpRectF box, padded;
  ASSERT_EQ(GdipMeasureString(fGraphics, "Wy", font, &at, typographic, &box), Ok);
  ASSERT_EQ(GdipMeasureString(fGraphics, "Wy", font, &at, plain, &padded), Ok);
  EXPECT_GT(box.Width, 5);
  EXPECT_GT(box.Height, 8);
  EXPECT_GT(padded.Width, box.Width);  // the default format pads the sides
  ASSERT_EQ(GdipDrawString(fGraphics, "Wy", font, &at, typographic, solid(0xFF000000)), Ok);
  int32_t inside = 0, outside = 0;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      if (rgb(x, y) == 0xFFFFFF) continue;
      // The box has fractional sides, so it is widened to whole pixels: one from 4 to 30.4 takes
      // in columns 4 to 30.
      const bool in = x >= std::floor(box.X) && x < std::ceil(box.X + box.Width) && y >= std::floor(box.Y) &&
                      y < std::ceil(box.Y + box.Height);
      (in ? inside : outside)++;
    }
  // Without this check, a call that drew nothing would pass the test for ink outside.
  EXPECT_GT(inside, 10);
  EXPECT_EQ(outside, 0);
  // Two lines measure taller than one.
  GpRectF two;
  ASSERT_EQ(GdipMeasureString(fGraphics, "Wy\nWy", font, &at, typographic, &two), Ok);
  // The factor of 1.5 asks for a real second line without fixing the exact line spacing.
  EXPECT_GT(two.Height, box.Height * 1.5);
  GdipDeleteStringFormat(plain);
  GdipDeleteStringFormat(typographic);
  GdipDeleteFont(font);
}

TEST_F(GdiPlusTest, BadAndAbsurdInputIsRefusedOrClipped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  GpBrush* black = solid(0xFF000000);
  // A NaN, an infinity and a negative width are each refused with an error and not silently
  // dropped.
  EXPECT_EQ(GdipFillRectangle(fGraphics, black, nan, 0, 5, 5), InvalidParameter);
  EXPECT_EQ(GdipFillRectangle(fGraphics, black, 0, 0, inf, 5), InvalidParameter);
  EXPECT_EQ(GdipFillRectangle(fGraphics, black, 0, 0, -5, 5), InvalidParameter);
  // 3e30 is a finite float, so this shows a limit on the size of coordinates as well as the check
  // for infinity.
  EXPECT_EQ(GdipDrawLine(fGraphics, pen(0xFF000000, 1), 0, 0, 3e30f, 1), InvalidParameter);
  EXPECT_EQ(GdipTranslateWorldTransform(fGraphics, nan, 0, MatrixOrderPrepend), InvalidParameter);
  EXPECT_EQ(GdipFillRectangle(nullptr, black, 0, 0, 5, 5), InvalidParameter);
  EXPECT_EQ(GdipFillRectangle(fGraphics, nullptr, 0, 0, 5, 5), InvalidParameter);
  EXPECT_EQ(GdipDrawLinesI(fGraphics, pen(0xFF000000, 1), nullptr, 4), InvalidParameter);
  GpPen* p = nullptr;
  EXPECT_EQ(GdipCreatePen1(0xFF000000, nan, UnitPixel, &p), InvalidParameter);
  EXPECT_EQ(p, nullptr);
  // Checked once for all the refused calls above: none of them may have left a pixel.
  EXPECT_EQ(countNonWhite(), 0);
  // Far outside and huge: only the bitmap's pixels are touched.
  EXPECT_EQ(GdipFillRectangle(fGraphics, black, -1e6f, -1e6f, 2e6f, 2e6f), Ok);
  // The rectangle runs from -1e6 to 1e6 both ways and so covers the bitmap. It also shows that the
  // refused NaN translation did not spoil the transform.
  EXPECT_EQ(countNonWhite(), 40 * 30);
  // Lying wholly outside the bitmap is no error: the call succeeds and has nothing to draw.
  EXPECT_EQ(GdipFillRectangle(fGraphics, black, 1e6f, 1e6f, 10, 10), Ok);
  // No graphics over something that is not a context.
  GpGraphics* g = nullptr;
  EXPECT_EQ(GdipCreateFromHDC(nullptr, &g), InvalidParameter);
  EXPECT_EQ(g, nullptr);
}

TEST_F(GdiPlusTest, GraphicsOverAGivenBitmapDrawsIntoIt) {
  TBitmap other;
  other.SetPixelFormat(pf24bit);
  other.SetSize(8, 8);
  GpGraphics* g = nullptr;
  // The second argument names the bitmap to draw into, in place of the one that belongs to the
  // context.
  ASSERT_EQ(GdipCreateFromHDC2(fBitmap->Canvas()->Handle(), other.Handle(), &g), Ok);
  ASSERT_EQ(GdipFillRectangle(g, solid(0xFFFFFFFF), 0, 0, 2, 2), Ok);
  // The graphics is deleted while `other`, the bitmap it draws into, still exists.
  GdipDeleteGraphics(g);
  // The fill covers bytes 0 to 5 of this row. Byte 3 is the blue of the second pixel, inside the
  // fill, and byte 6 that of the third, which is still zero.
  const auto* p = static_cast<const uint8_t*>(other.ScanLine(1));
  EXPECT_EQ(p[3], 0xFF);
  EXPECT_EQ(p[6], 0x00);
  EXPECT_EQ(countNonWhite(), 0);  // the context's own bitmap (white) untouched
}

}  // namespace
}  // namespace varnexa::gdiplus
