// The render entry points, the stretched copy, canvas access and the output
// onto platform canvases.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "bitmap/canvas_output.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/rtl/rtl_math.h"
#include "procfront/proc_unit.h"
#include "procfront/resample_filter.h"
#include "tests/bitmap/bitmap_fixture.h"
#include "tests/support/pixels.h"

namespace varnexa {
namespace {

using testing::samePixels;

// Gives blue, green and red, in that order; (5, 4) is {105, 127, 82}. Larger coordinates wrap at
// 256, from column 13 for blue and row 9 for green. That does no harm, because expected values
// come from the same function.
TRGB colourAt(int32_t x, int32_t y) {
  return TRGB{uint8_t(x * 20 + 5), uint8_t(y * 30 + 7), uint8_t((x + y) * 9 + 1)};
}

std::unique_ptr<TVXBitmap> image(int32_t w, int32_t h, TVXLocation location = vxMemory) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(location);
  // A non-fatal check, because the fatal ASSERT macros can only be used in functions returning
  // void.
  EXPECT_TRUE(b->Allocate(w, h, vx24RGB));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b->SetPixels_vx24RGB(x, y, colourAt(x, y));
  return b;
}

// The colour carries blue in its high byte and red in its low one: 0x102030 is blue 0x10, green
// 0x20, red 0x30.
std::unique_ptr<TBitmap> platformBitmap(int32_t w, int32_t h, TColor fill) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  bmp->SetSize(w, h);
  bmp->Canvas()->Brush()->SetColor(fill);
  bmp->Canvas()->FillRect(TRect{0, 0, w, h});
  return bmp;
}

TRGB platformPixel(TBitmap& bmp, int32_t x, int32_t y) {
  // Steps 3 bytes per pixel, so it fits only 24-bit bitmaps such as platformBitmap makes.
  const auto* p = static_cast<const uint8_t*>(bmp.ScanLine(y)) + x * 3;
  return TRGB{p[0], p[1], p[2]};
}

// The processing services are installed anew before each test, after the base fixture has set
// itself up. The tests then compare the render calls with colourAt, or with a direct run of the
// resampler.
class RenderEntry : public testing::BitmapTest {
protected:
  void SetUp() override {
    BitmapTest::SetUp();
    installProcessingServices();
  }
};

// ---- into platform bitmaps and canvases ---------------------------------------------------------

TEST_F(RenderEntry, APlainCopyOfTheWholeImageMovesItToPlatformStorageAndOthersDoNot) {
  for (const double opacity : {1.0, 0.99}) {
    SCOPED_TRACE(opacity);
    auto src = image(6, 4);
    auto dest = platformBitmap(10, 8, 0x000000);
    src->RenderToTBitmapEx(dest.get(), 2, 3, 6, 4, 0, 0, 6, 4, 255, rfNone, vxlNormal, opacity);
    // Drawing can change the source: a plain, fully opaque copy of the whole image leaves it in
    // platform storage, while a blended one leaves it in memory. Pointers to its rows should not
    // be kept across such a call.
    EXPECT_EQ(src->Location(), opacity == 1.0 ? vxTBitmap : vxMemory);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 6; ++x) {
        const TRGB c = colourAt(x, y);
        // Opacity 0.99 becomes the weight 252 (255 * 0.99 = 252.45). Over black only the source's
        // share remains, so 105 turns into 105 * 252 / 256 = 103.
        const TRGB want =
            opacity == 1.0 ? c : TRGB{uint8_t(c.b * 252 / 256), uint8_t(c.g * 252 / 256), uint8_t(c.r * 252 / 256)};
        ASSERT_EQ(platformPixel(*dest, x + 2, y + 3), want) << x << "," << y;
      }
    EXPECT_EQ(platformPixel(*dest, 0, 0), (TRGB{}));
  }
}

TEST_F(RenderEntry, RenderToTBitmapRefusesAPlatformBitmapThatIsNotTwentyFourBits) {
  auto src = image(4, 4);
  TBitmap grey;
  grey.SetPixelFormat(pf8bit);
  grey.SetSize(4, 4);
  std::vector<int32_t> x, y;
  // An 8-bit target is refused with an exception rather than converted.
  EXPECT_THROW(src->RenderToTBitmap(&grey, x, y, nullptr, 0, 0, 4, 4, 0, 0, 4, 4, true, false, 255, rfNone, true,
                                    vxlNormal, 1.0),
               EVXException);
}

TEST_F(RenderEntry, RenderToCanvasWithAlphaBlendsOverWhatTheCanvasShows) {
  auto src = image(5, 5);
  TVXBitmap* alpha = src->AlphaChannel();
  // Only the first column is transparent, which gives one place where the canvas must show through
  // and others where the image must.
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x) alpha->SetPixels_vx8(x, y, x == 0 ? 0 : 255);
  alpha->SetFull(false);
  auto dest = platformBitmap(8, 8, 0x808080);
  src->DrawToCanvasWithAlpha(dest->Canvas(), 1, 2, 255, 1.0);
  EXPECT_EQ(platformPixel(*dest, 1, 2), (TRGB{128, 128, 128}));
  const TRGB c = colourAt(3, 1);
  // The shift rounds down for negative differences too: 65 over 128 gives -63 * 255 >> 8 = -63 and
  // so exactly 65. A value above the background can lose one: 200 gives 128 + 71 = 199.
  const auto mix = [](uint8_t s) { return uint8_t(128 + (((int32_t(s) - 128) * 255) >> 8)); };
  EXPECT_EQ(platformPixel(*dest, 4, 3), (TRGB{mix(c.b), mix(c.g), mix(c.r)}));
  EXPECT_EQ(platformPixel(*dest, 7, 7), (TRGB{128, 128, 128}));

  // Transparency 0: the background goes out and comes back unchanged.
  auto untouched = platformBitmap(8, 8, 0x102030);
  // The source is also stretched from 5 x 5 to 8 x 8 here, so the background of the entire canvas
  // makes the trip.
  src->RenderToCanvasWithAlpha(untouched->Canvas(), 0, 0, 8, 8, 0, 0, 5, 5, 0, rfNone, vxlNormal, 1.0);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(platformPixel(*untouched, x, y), (TRGB{0x10, 0x20, 0x30}));
}

// ---- DrawToTVXBitmap ------------------------------------------------------------------------------

TEST_F(RenderEntry, DrawToTVXBitmapDrawsTheImageOrARectangleAtItsSize) {
  auto src = image(6, 5);
  TVXBitmap dest(12, 10, vx24RGB);
  dest.Fill(0.0);
  src->DrawToTVXBitmap(&dest, 1, 1);
  // Drawn at (1, 1), the image's last pixel (5, 4) lands on (6, 5).
  EXPECT_EQ(dest.GetPixels_vx24RGB(6, 5), colourAt(5, 4));
  // A source rectangle wider than the image draws only the image's width.
  TVXBitmap part(12, 10, vx24RGB);
  part.Fill(0.0);
  // The rectangle is left, top, width, height. From column 2 only 4 of the 50 columns exist, so
  // columns 0 to 3 of rows 0 to 2 are drawn, and the pixels at (4, 0) and (0, 3) just outside stay
  // black.
  src->DrawToTVXBitmap(&part, 0, 0, TVXRectangle{2, 1, 50, 3});
  EXPECT_EQ(part.GetPixels_vx24RGB(0, 0), colourAt(2, 1));
  EXPECT_EQ(part.GetPixels_vx24RGB(3, 2), colourAt(5, 3));
  EXPECT_EQ(part.GetPixels_vx24RGB(4, 0), (TRGB{}));
  EXPECT_EQ(part.GetPixels_vx24RGB(0, 3), (TRGB{}));
  // Scaled into a destination rectangle through a filter.
  TVXBitmap scaled(12, 10, vx24RGB);
  scaled.Fill(0.0);
  // Twice the size in both directions without a filter, so destination (2, 2) takes source (1, 1)
  // and the last pixel takes the last.
  src->DrawToTVXBitmap(&scaled, TVXRectangle{0, 0, 12, 10}, TVXRectangle{0, 0, 6, 5}, rfNone);
  EXPECT_EQ(scaled.GetPixels_vx24RGB(11, 9), colourAt(5, 4));
  EXPECT_EQ(scaled.GetPixels_vx24RGB(2, 2), colourAt(1, 1));
}

// ---- StretchRectTo --------------------------------------------------------------------------------

TEST_F(RenderEntry, StretchRectToReplacesPixelsAndWritesTheWeighedAlpha) {
  auto src = image(4, 4);
  TVXBitmap dest(8, 8, vx24RGB);
  dest.Fill(double(0x0A0A0A));
  // Transparency is 128, yet the colours are replaced rather than mixed with the 0x0A0A0A
  // background. The value goes into an alpha channel that the call creates in the destination.
  src->StretchRectTo(&dest, 0, 0, 8, 8, 0, 0, 4, 4, rfNone, 128, 1.0);
  EXPECT_EQ(dest.GetPixels_vx24RGB(7, 7), colourAt(3, 3));
  EXPECT_EQ(dest.GetPixels_vx24RGB(2, 5), colourAt(1, 2));
  ASSERT_TRUE(dest.HasAlphaChannel());
  EXPECT_EQ(dest.GetAlpha(3, 3), 128);
  EXPECT_EQ(dest.GetAlpha(7, 0), 128);

  // With a source alpha each value is weighed by Transparency and Opacity.
  TVXBitmap* alpha = src->AlphaChannel();
  alpha->SetPixels_vx8(1, 1, 40);
  alpha->SetPixels_vx8(2, 1, 250);
  alpha->SetFull(false);
  // The expected values match the smaller of source alpha and Transparency, times Opacity: 40
  // gives 40 * 0.5 = 20, while 250 is held to 200 and gives 100.
  src->StretchRectTo(&dest, 0, 0, 4, 4, 0, 0, 4, 4, rfNone, 200, 0.5);
  EXPECT_EQ(dest.GetAlpha(1, 1), 20);
  EXPECT_EQ(dest.GetAlpha(2, 1), 100);
  EXPECT_EQ(dest.GetAlpha(0, 0), 100);
}

TEST_F(RenderEntry, StretchRectToOfAGreyImageWritesOnlyTheAlpha) {
  TVXBitmap grey(4, 4, vx8g);
  grey.Fill(200.0);
  TVXBitmap dest(4, 4, vx24RGB);
  dest.Fill(double(0x123456));
  // Grey 200 never reaches the colours, which keep their fill, but the alpha still receives the
  // Transparency of 90.
  grey.StretchRectTo(&dest, 0, 0, 4, 4, 0, 0, 4, 4, rfNone, 90, 1.0);
  EXPECT_EQ(dest.GetPixels_vx24RGB(2, 2), (TRGB{0x12, 0x34, 0x56}));
  EXPECT_EQ(dest.GetAlpha(2, 2), 90);
}

TEST_F(RenderEntry, StretchRectToWithAFilterMatchesTheResampler) {
  auto src = image(10, 8);
  TVXBitmap dest(25, 20, vx24RGB);
  src->StretchRectTo(&dest, 0, 0, 25, 20, 0, 0, 10, 8, rfLanczos3, 255, 1.0);
  TVXBitmap expected(25, 20, vx24RGB);
  _ResampleEx(src.get(), &expected, nullptr, rfLanczos3, {}, nullptr, nullptr);
  // The result must equal a direct resampler run pixel for pixel, with no tolerance.
  EXPECT_TRUE(samePixels(dest, expected));
}

TEST_F(RenderEntry, StretchRectToHoldsASourceRectangleReachingPastTheImage) {
  auto src = image(4, 4);
  TVXBitmap dest(6, 6, vx24RGB);
  dest.Fill(0.0);
  // Only 2 x 2 pixels remain from (2, 2) on. They are spread over the whole 6 x 6 target, three
  // pixels each, so (5, 5) shows the image's last pixel (3, 3).
  src->StretchRectTo(&dest, 0, 0, 6, 6, 2, 2, 6, 6, rfNone, 255, 1.0);
  EXPECT_EQ(dest.GetPixels_vx24RGB(0, 0), colourAt(2, 2));
  EXPECT_EQ(dest.GetPixels_vx24RGB(5, 5), colourAt(3, 3));
}

// ---- canvas access -----------------------------------------------------------------------------------

TEST_F(RenderEntry, TheCanvasOfAnEmptyMemoryBitmapGivesItTwentyFourBitsAndPlatformStorage) {
  TVXBitmap b;
  b.SetLocation(vxMemory);
  // Called for its side effect alone: asking for the canvas gives the bitmap a format and moves
  // its storage.
  b.Canvas();
  EXPECT_EQ(b.GetPixelFormat(), vx24RGB);
  EXPECT_EQ(b.Location(), vxTBitmap);
}

TEST_F(RenderEntry, ATopDownImagesCanvasDrawsRowZeroIntoTheFirstRow) {
  auto b = image(6, 5);
  b->SetOrigin(vxboTOPLEFT);
  TCanvas* canvas = b->Canvas();
  ASSERT_NE(canvas, nullptr);
  canvas->Pen()->SetColor(0x0000FF);
  canvas->MoveTo(0, 0);
  // The line stops short of its end point, covering columns 0 to 5 of row 0. Were the rows taken
  // upside down, the red would appear in row 4, which is why a pixel there is checked too.
  canvas->LineTo(6, 0);
  EXPECT_EQ(b->GetPixels_vx24RGB(3, 0), (TRGB{0, 0, 255}));
  EXPECT_EQ(b->GetPixels_vx24RGB(3, 4), colourAt(3, 4));
  EXPECT_EQ(b->GetPixels_vx24RGB(3, 1), colourAt(3, 1));
}

TEST_F(RenderEntry, RectangleDrawsThroughTheDrawingCanvas) {
  auto b = image(20, 16);
  ASSERT_NE(b->VXCanvas(), nullptr);
  // The drawing canvas is cached, so repeated access returns the same object.
  EXPECT_EQ(b->VXCanvas(), b->VXCanvas());
  int changes = 0;
  b->OnChanged = [&changes](TObject*) { ++changes; };
  b->Rectangle(2, 3, 18, 14, clNone, 1, 255, 0x00FF00, 255);
  // At least one notification is required; how many a single drawing call sends is left open.
  EXPECT_GE(changes, 1);
  EXPECT_EQ(b->GetPixels_vx24RGB(10, 8), (TRGB{0, 255, 0}));
  EXPECT_EQ(b->GetPixels_vx24RGB(0, 0), colourAt(0, 0));
  EXPECT_EQ(b->GetPixels_vx24RGB(19, 15), colourAt(19, 15));
  // A pen and a half-transparent brush.
  b->Rectangle(2, 3, 18, 14, 0xFF0000, 1, 255, 0x0000FF, 128);
  // Half-transparent red over the green from the first call leaves both channels near 128; the
  // wide bounds allow for rounding in the blend.
  const TRGB inner = b->GetPixels_vx24RGB(10, 8);
  EXPECT_GT(inner.r, 100);
  EXPECT_LT(inner.r, 160);
  EXPECT_GT(inner.g, 100);
  // The antialiased pen is centred on the left edge: columns 1 and 2 turn
  // blue.
  for (int32_t y = 5; y < 12; ++y) {
    // A pen one pixel wide, centred on x = 2, covers half of each neighbouring column, so the sum
    // of both is checked instead of either alone. Rows 5 to 11 keep clear of the top and bottom
    // edges.
    const int32_t b1 = b->GetPixels_vx24RGB(1, y).b, b2 = b->GetPixels_vx24RGB(2, y).b;
    EXPECT_GE(b1 + b2, 250) << y << " " << b1 << " " << b2;
  }
  // Freeing the storage frees the cached canvas; a new one comes with the
  // next access.
  b->FreeImage(true);
  ASSERT_TRUE(b->Allocate(5, 5, vx24RGB));
  ASSERT_NE(b->VXCanvas(), nullptr);
  b->Rectangle(0, 0, 5, 5, clNone, 1, 255, 0xFFFFFF, 255);
  EXPECT_EQ(b->GetPixels_vx24RGB(2, 2), (TRGB{255, 255, 255}));
}

// ---- output onto canvases through packed DIBs ------------------------------------------------------------

TEST_F(RenderEntry, DrawToCanvasDrawsTheImageAtItsSize) {
  auto src = image(7, 5);
  auto dest = platformBitmap(10, 10, 0x000000);
  src->DrawToCanvas(dest->Canvas(), 2, 1);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x) ASSERT_EQ(platformPixel(*dest, x + 2, y + 1), colourAt(x, y));
  EXPECT_EQ(platformPixel(*dest, 0, 0), (TRGB{}));
}

TEST_F(RenderEntry, DrawToCanvasBlendsATransparentImageOverWhiteForGood) {
  auto src = image(3, 1);
  TVXBitmap* alpha = src->AlphaChannel();
  alpha->SetPixels_vx8(0, 0, 0);
  alpha->SetPixels_vx8(1, 0, 128);
  alpha->SetFull(false);
  auto dest = platformBitmap(3, 1, 0x000000);
  // The blend over white is written into the source image itself, not only onto the canvas.
  src->DrawToCanvas(dest->Canvas(), 0, 0);
  EXPECT_EQ(platformPixel(*dest, 0, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(src->GetPixels_vx24RGB(0, 0), (TRGB{255, 255, 255}));
  const TRGB c = colourAt(1, 0);
  // At alpha 128 the blue value 25 becomes 255 + (-230 * 128 >> 8) = 140.
  const auto mix = [](uint8_t s) { return uint8_t(255 + (((int32_t(s) - 255) * 128) >> 8)); };
  EXPECT_EQ(src->GetPixels_vx24RGB(1, 0), (TRGB{mix(c.b), mix(c.g), mix(c.r)}));
  EXPECT_EQ(src->GetPixels_vx24RGB(2, 0), colourAt(2, 0));
  // Only the colours change; the alpha values stay as they were.
  EXPECT_EQ(alpha->GetPixels_vx8(1, 0), 128);
}

TEST_F(RenderEntry, RenderToCanvasScalesThroughTheResamplerInStrips) {
  auto src = image(10, 8);
  // Strips of 3 rows: a quarter of MinFileSize over the 60-byte rows.
  src->SetMinFileSize(4 * 60 * 3);
  auto dest = platformBitmap(30, 30, 0x000000);
  // The 20 x 16 target is sent as five strips of 3 rows and a last one of a single row. Comparing
  // each pixel with a one-pass resample shows a seam or a shifted strip at once.
  src->RenderToCanvas(dest->Canvas(), TRect{1, 2, 21, 18}, rfTriangle, 1.0, 0xFFFFFF, false);
  TVXBitmap expected(20, 16, vx24RGB);
  _ResampleEx(src.get(), &expected, nullptr, rfTriangle, {}, nullptr, nullptr);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 20; ++x)
      ASSERT_EQ(platformPixel(*dest, x + 1, y + 2), expected.GetPixels_vx24RGB(x, y)) << x << "," << y;
  EXPECT_EQ(platformPixel(*dest, 0, 0), (TRGB{}));
  EXPECT_EQ(platformPixel(*dest, 21, 18), (TRGB{}));
}

TEST_F(RenderEntry, RenderToCanvasKeepsTheAspectAndCorrectsGamma) {
  auto src = image(10, 5);
  auto dest = platformBitmap(40, 40, 0x000000);
  // Fitted into 40 x 40: 40 x 20, centred at y 10.
  src->RenderToCanvas(dest->Canvas(), 0, 0, 40, 40, rfNone, 2.0, 0xFFFFFF, true);
  EXPECT_EQ(platformPixel(*dest, 5, 9), (TRGB{}));
  EXPECT_EQ(platformPixel(*dest, 5, 30), (TRGB{}));
  const TRGB c = colourAt(1, 0);
  // Gamma 2 means the exponent 1 / 2. Destination (5, 10) shows source (1, 0), four pixels to one,
  // and its blue 25 becomes 255 * sqrt(25 / 255), rounded to 80.
  const auto gamma = [](uint8_t v) { return uint8_t(Round(std::pow(v / 255.0, 0.5) * 255)); };
  EXPECT_EQ(platformPixel(*dest, 5, 10), (TRGB{gamma(c.b), gamma(c.g), gamma(c.r)}));
}

TEST_F(RenderEntry, PrintStripsStayWithinFortyMebibytesAndAQuarterOfMinFileSize) {
  struct Case {
    int64_t minFileSize;
    int32_t width, height, want;
  };
  // Rows count 3 bytes per pixel, rounded up to 32 bits. 40 MiB over 30000 bytes is 1398 full
  // rows. In the last case a row takes 60,000,000 bytes, so the division gives 0 and is raised to
  // 1; otherwise no strip would ever go out.
  const Case cases[] = {
      {int64_t{1} << 30, 10000, 5000, 1398},  // the 40 MiB bound is the tightest
      {4 * 300 * 7, 100, 50, 7},              // a quarter of MinFileSize
      {int64_t{1} << 40, 100, 50, 50},        // the destination height
      {0, 100, 50, 1},                        // at least one row
      {int64_t{1} << 40, 20000000, 10, 1},    // one row above 40 MiB still goes out
  };
  for (const Case& c : cases)
    EXPECT_EQ(detail::canvasStripHeight(c.minFileSize, c.width, c.height, 32), c.want) << c.width;
}

TEST_F(RenderEntry, ADIBTooShortForItsRowsDrawsNothing) {
  auto src = image(4, 4);
  std::vector<uint8_t> dib = src->CreateDIB();
  // Cuts into the last of the four 12-byte rows. The earlier rows are complete, yet nothing may be
  // drawn: pixel (1, 1) would show {25, 37, 19} if they were.
  dib.resize(dib.size() - 5);
  auto dest = platformBitmap(4, 4, 0x000000);
  _DIBDrawTo(dest->Canvas(), dib, 0, 0, 4, 4, 0, 0, 4, 4);
  EXPECT_EQ(platformPixel(*dest, 1, 1), (TRGB{}));
  // Twenty bytes are less than the 40-byte bitmap header, so even its fields cannot all be read.
  dib.resize(20);
  _DIBDrawTo(dest->Canvas(), dib, 0, 0, 4, 4, 0, 0, 4, 4);
  EXPECT_EQ(platformPixel(*dest, 1, 1), (TRGB{}));
}

}  // namespace
}  // namespace varnexa
