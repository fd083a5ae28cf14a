// Text placement on device contexts (SetTextAlign) and glyph black boxes
// (GetGlyphOutline with GGO_METRICS).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/gui/gdi_text.h"

namespace varnexa {
namespace {

// Makes a white 24-bit bitmap ready for black text. The brush turns clear only after the fill, as
// setting a brush's colour makes a clear brush solid again. With smoothing off, gdiTextInk can
// count each pixel that is not white as ink.
std::unique_ptr<TBitmap> gdiTextBitmap(int32_t w, int32_t h) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  bmp->SetSize(w, h);
  bmp->Canvas()->Brush()->SetColor(clWhite);
  bmp->Canvas()->FillRect(Rect(0, 0, w, h));
  bmp->Canvas()->Brush()->SetStyle(bsClear);
  bmp->Canvas()->Font()->SetName("DejaVu Sans");
  bmp->Canvas()->Font()->SetHeight(-20);
  bmp->Canvas()->Font()->SetColor(clBlack);
  bmp->Canvas()->Font()->SetQuality(fqNonAntialiased);
  return bmp;
}

// Finds the inked box by starting with its sides crossed and widening it at each inked pixel.
// Right and Bottom are the last inked column and row, not one past them. A blank bitmap returns
// Left > Right, which the caller must test for.
TRect gdiTextInk(TBitmap& Bmp) {
  TRect r{1 << 20, 1 << 20, -1, -1};
  for (int32_t y = 0; y < Bmp.Height(); ++y)
    for (int32_t x = 0; x < Bmp.Width(); ++x)
      if (Bmp.Canvas()->Pixels(x, y) != clWhite) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x);
        r.Bottom = std::max(r.Bottom, y);
      }
  return r;
}

TEST(GuiGdiText, TextAlignPlacesThePointOnTheText) {
  struct Case {
    uint32_t Align;
    // Where the point (100, 50) lies on the ink: fractions of its width
    // and height (the capitals sit on the baseline).
    double FracX, FracY;
  };
  const Case cases[] = {
      {TA_LEFT | TA_TOP, 0.0, -1}, {TA_CENTER | TA_BASELINE, 0.5, 1.0}, {TA_RIGHT | TA_BASELINE, 1.0, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Align);
    auto bmp = gdiTextBitmap(200, 100);
    TCanvas* canvas = bmp->Canvas();
    (void)canvas->TextExtent("HHH");  // selects the font
    const HDC dc = canvas->Handle();
    // SetTextAlign returns the alignment it replaces. The bitmap is new in each case, so that is
    // the default one.
    EXPECT_EQ(SetTextAlign(dc, c.Align), TA_LEFT | TA_TOP);
    EXPECT_EQ(GetTextAlign(dc), c.Align);
    canvas->TextOut(100, 50, "HHH");
    const TRect ink = gdiTextInk(*bmp);
    ASSERT_LE(ink.Left, ink.Right);
    // For centred text inked from 80 to 120, 80 + 0.5 * 40 gives back 100.
    EXPECT_NEAR(100, ink.Left + c.FracX * (ink.Right - ink.Left), 3);
    // A negative FracY marks top alignment: y = 50 is then the top of the character cell, and the
    // capitals start at or below it.
    if (c.FracY < 0)
      EXPECT_GE(ink.Top, 50);
    else
      EXPECT_NEAR(50, ink.Top + c.FracY * (ink.Bottom - ink.Top), 2);
  }
  EXPECT_EQ(SetTextAlign(nullptr, TA_CENTER), GDI_ERROR);
  EXPECT_EQ(GetTextAlign(nullptr), GDI_ERROR);
}

TEST(GuiGdiText, GlyphMetricsGiveTheInkedBoxTurnedWithTheFont) {
  auto bmp = gdiTextBitmap(10, 10);
  TCanvas* canvas = bmp->Canvas();
  const int32_t advance = canvas->TextExtent("l").cx;
  GLYPHMETRICS gm;
  ASSERT_EQ(GetGlyphOutline(canvas->Handle(), 'l', GGO_METRICS, &gm, 0, nullptr, nullptr), 0u);
  EXPECT_GT(gm.gmBlackBoxY, gm.gmBlackBoxX);  // a tall, thin letter
  EXPECT_LT(int32_t(gm.gmBlackBoxX), advance);
  EXPECT_EQ(gm.gmCellIncX, advance);
  // Kept aside because the next call overwrites gm.
  const uint32_t upright = gm.gmBlackBoxY;

  // Orientation counts tenths of a degree, so 900 is a quarter turn. The TextExtent call after it
  // selects the changed font into the context before the outline is asked for.
  canvas->Font()->SetOrientation(900);
  (void)canvas->TextExtent("l");
  ASSERT_EQ(GetGlyphOutline(canvas->Handle(), 'l', GGO_METRICS, &gm, 0, nullptr, nullptr), 0u);
  EXPECT_NEAR(gm.gmBlackBoxX, upright, 1);  // lying on its side

  EXPECT_EQ(GetGlyphOutline(canvas->Handle(), 'l', 1, &gm, 0, nullptr, nullptr), GDI_ERROR);
  // 0x110000 is one past the last Unicode code point, 0x10FFFF.
  EXPECT_EQ(GetGlyphOutline(canvas->Handle(), 0x110000, GGO_METRICS, &gm, 0, nullptr, nullptr), GDI_ERROR);
  EXPECT_EQ(GetGlyphOutline(nullptr, 'l', GGO_METRICS, &gm, 0, nullptr, nullptr), GDI_ERROR);
}

}  // namespace
}  // namespace varnexa
