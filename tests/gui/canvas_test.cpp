// Shapes, pens and text drawn through a bitmap's canvas, checked pixel by
// pixel: drawing is aliased, so every pixel is either drawn or not.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"

namespace varnexa {
namespace {

// A white 24-bit bitmap.
std::unique_ptr<TBitmap> whiteCanvasBitmap(int32_t w, int32_t h, TPixelFormat format = pf24bit) {
  // The size is exclusive on the right and bottom, so this fill reaches exactly w by h pixels. The
  // canvas keeps the white brush afterwards, so a test that wants a visible fill must set its own
  // brush colour.
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(format);
  bmp->SetSize(w, h);
  bmp->Canvas()->Brush()->SetColor(clWhite);
  bmp->Canvas()->FillRect(Rect(0, 0, w, h));
  return bmp;
}

// The bitmap as rows of characters: '.' white, 'p' pen, 'b' brush, '?' other.
std::vector<std::string> picture(TBitmap& bmp, TColor pen, TColor brush) {
  // Reads the bitmap back through the canvas, so the result is independent of pixel format and row
  // order in memory. A row's string index is x and the vector index is y.
  std::vector<std::string> rows;
  for (int32_t y = 0; y < bmp.Height(); ++y) {
    std::string row;
    for (int32_t x = 0; x < bmp.Width(); ++x) {
      const TColor c = bmp.Canvas()->Pixels(x, y);
      // White is tested first and the pen before the brush. A pen or brush of clWhite would thus
      // read as '.', and equal pen and brush colours would read as 'p'.
      row += c == clWhite ? '.' : c == pen ? 'p' : c == brush ? 'b' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

// The corners (1, 1) and (5, 4) give columns 1 to 4 and rows 1 to 3. The pen takes the outer ring
// of that area, which leaves the brush columns 2 and 3 of row 2.
TEST(GuiCanvasShapes, RectangleExcludesRightAndBottomEdges) {
  auto bmp = whiteCanvasBitmap(6, 5);
  TCanvas* c = bmp->Canvas();
  c->Pen()->SetColor(clRed);
  c->Brush()->SetColor(clBlue);
  c->Rectangle(1, 1, 5, 4);
  const std::vector<std::string> expected = {"......", ".pppp.", ".pbbp.", ".pppp.", "......"};
  EXPECT_EQ(picture(*bmp, clRed, clBlue), expected);
}

// With no outline the fill loses one more column and row at the right and bottom: columns 1 to 3
// and rows 1 to 2, where the rectangle with a pen reached column 4 and row 3.
TEST(GuiCanvasShapes, RectangleWithoutPenFillsOnePixelLess) {
  auto bmp = whiteCanvasBitmap(6, 5);
  TCanvas* c = bmp->Canvas();
  c->Pen()->SetStyle(psClear);
  c->Brush()->SetColor(clBlue);
  c->Rectangle(1, 1, 5, 4);
  const std::vector<std::string> expected = {"......", ".bbb..", ".bbb..", "......", "......"};
  EXPECT_EQ(picture(*bmp, clRed, clBlue), expected);
}

// The frame is one pixel wide and takes its colour from the brush; the pen is left untouched here.
// A 5 by 4 frame on a 5 by 4 bitmap lies right on its edge.
TEST(GuiCanvasShapes, FrameRectUsesTheBrushAndFillRectClipsToTheBitmap) {
  auto bmp = whiteCanvasBitmap(5, 4);
  TCanvas* c = bmp->Canvas();
  c->Brush()->SetColor(clBlue);
  c->FrameRect(Rect(0, 0, 5, 4));
  const std::vector<std::string> framed = {"bbbbb", "b...b", "b...b", "bbbbb"};
  EXPECT_EQ(picture(*bmp, clRed, clBlue), framed);
  // The rectangle overshoots the bitmap on all four sides, so the fill must be cut to the bitmap
  // before any pixel is written.
  c->FillRect(Rect(-100, -100, 100000, 100000));
  EXPECT_EQ(picture(*bmp, clRed, clBlue), std::vector<std::string>(4, "bbbbb"));
}

// Each corner is drawn by the line that starts there, not by the one that ends there. The first
// call paints columns 0 to 3 of row 0, and (4, 0) comes from the second. Nothing starts at (0, 3),
// so it stays white although the pen position ends there.
TEST(GuiCanvasLines, LineToLeavesOutItsEndPointAndMovesThePen) {
  auto bmp = whiteCanvasBitmap(6, 4);
  TCanvas* c = bmp->Canvas();
  c->Pen()->SetColor(clRed);
  c->MoveTo(0, 0);
  c->LineTo(4, 0);
  c->LineTo(4, 3);
  c->LineTo(0, 3);
  EXPECT_EQ(c->PenPos(), Point(0, 3));
  const std::vector<std::string> expected = {"ppppp.", "....p.", "....p.", ".pppp."};
  EXPECT_EQ(picture(*bmp, clRed, clBlue), expected);
}

// The first segment stops at (3, 3) and the second draws (4, 4) as its start, then goes up to (4,
// 1). The last point (4, 0) is left out, as with LineTo, so row 0 holds a single pen pixel.
TEST(GuiCanvasLines, DiagonalAndPolylineCoverEveryStep) {
  auto bmp = whiteCanvasBitmap(5, 5);
  TCanvas* c = bmp->Canvas();
  c->Pen()->SetColor(clRed);
  c->Polyline({Point(0, 0), Point(4, 4), Point(4, 0)});
  const std::vector<std::string> expected = {"p....", ".p..p", "..p.p", "...pp", "....p"};
  EXPECT_EQ(picture(*bmp, clRed, clBlue), expected);
}

// A dot is three pixels on and three off, so twelve pixels show two full periods. The brush
// decides what happens in the off pixels: solid paints them blue, clear leaves the white beneath.
TEST(GuiCanvasLines, DotsPaintGapsInASolidBrushAndSkipThemInAClearOne) {
  auto bmp = whiteCanvasBitmap(12, 2);
  TCanvas* c = bmp->Canvas();
  c->Pen()->SetColor(clRed);
  c->Pen()->SetStyle(psDot);
  c->Brush()->SetColor(clBlue);
  c->MoveTo(0, 0);
  c->LineTo(12, 0);
  c->Brush()->SetStyle(bsClear);
  c->MoveTo(0, 1);
  c->LineTo(12, 1);
  const std::vector<std::string> expected = {"pppbbbpppbbb", "ppp...ppp..."};
  EXPECT_EQ(picture(*bmp, clRed, clBlue), expected);
}

// The horizontal span is 4,000,000,000 pixels, more than a signed 32-bit difference can hold, and
// walking it pixel by pixel would take far too long. Clipping has to come before stepping, with
// wider arithmetic.
TEST(GuiCanvasLines, LinesFarOutsideTheBitmapAreCheapAndClipped) {
  auto bmp = whiteCanvasBitmap(4, 3);
  TCanvas* c = bmp->Canvas();
  c->Pen()->SetColor(clRed);
  c->MoveTo(-2000000000, 1);
  c->LineTo(2000000000, 1);
  EXPECT_EQ(picture(*bmp, clRed, clBlue), (std::vector<std::string>{"....", "pppp", "...."}));
  c->MoveTo(-2000000000, -2000000000);
  c->LineTo(2000000000, 2000000000);
  // The clipped diagonal must still pass through the pixels of the full line. Since it runs
  // through the origin at 45 degrees, (2, 2) has to be hit; a start point rounded while clipping
  // could shift it.
  EXPECT_EQ(c->Pixels(2, 2), clRed);
}

// Exclusive or with 0x00FF00 flips the middle byte: 0x34 becomes 0xCB in the first pass and 0x34
// again in the second.
TEST(GuiCanvasModes, XorTwiceRestoresAndNotInverts) {
  auto bmp = whiteCanvasBitmap(5, 1);
  TCanvas* c = bmp->Canvas();
  bmp->Canvas()->SetPixels(0, 0, 0x123456);
  c->Pen()->SetColor(0x00FF00);
  c->Pen()->SetMode(pmXor);
  for (int pass = 0; pass < 2; ++pass) {
    c->MoveTo(0, 0);
    c->LineTo(3, 0);
    EXPECT_EQ(c->Pixels(0, 0), pass == 0 ? 0x12CB56 : 0x123456);
  }
  // This mode inverts the target and ignores the pen colour, so white turns black although the pen
  // is still green. The end point 5 is excluded, which makes columns 3 and 4 the two pixels drawn.
  c->Pen()->SetMode(pmNot);
  c->MoveTo(3, 0);
  c->LineTo(5, 0);
  EXPECT_EQ(c->Pixels(3, 0), clBlack);
  EXPECT_EQ(c->Pixels(4, 0), clBlack);
}

// Odd sizes give the ellipse a single middle pixel, (5, 4), and put its topmost and leftmost
// points at (5, 0) and (0, 4). The exact curve between them is left open.
TEST(GuiCanvasShapes, EllipseFillsItsMiddleAndSparesTheCorners) {
  auto bmp = whiteCanvasBitmap(11, 9);
  TCanvas* c = bmp->Canvas();
  c->Pen()->SetColor(clRed);
  c->Brush()->SetColor(clBlue);
  c->Ellipse(0, 0, 11, 9);
  EXPECT_EQ(c->Pixels(5, 4), clBlue);
  EXPECT_EQ(c->Pixels(0, 0), clWhite);
  EXPECT_EQ(c->Pixels(10, 8), clWhite);
  EXPECT_EQ(c->Pixels(5, 0), clRed);
  EXPECT_EQ(c->Pixels(0, 4), clRed);
}

// The vertices themselves are drawn: (6, 6) carries the pen, whereas Rectangle would leave its
// right and bottom coordinates out.
TEST(GuiCanvasShapes, PolygonFillsInsideAndOutlinesWithThePen) {
  auto bmp = whiteCanvasBitmap(8, 8);
  TCanvas* c = bmp->Canvas();
  c->Pen()->SetColor(clRed);
  c->Brush()->SetColor(clBlue);
  c->Polygon({Point(1, 1), Point(6, 1), Point(6, 6), Point(1, 6)});
  EXPECT_EQ(c->Pixels(3, 3), clBlue);
  EXPECT_EQ(c->Pixels(1, 1), clRed);
  EXPECT_EQ(c->Pixels(6, 6), clRed);
  EXPECT_EQ(c->Pixels(0, 0), clWhite);
  EXPECT_EQ(c->Pixels(7, 7), clWhite);
}

// Hatch lines fall on rows where y is a multiple of 8, counted from the top of the bitmap. The
// second rectangle starts at row 3; a pattern tied to the shape would draw rows 3 and 11 there,
// but the expected line is at row 8.
TEST(GuiCanvasShapes, HatchPatternsAlignWithTheBitmapNotTheShape) {
  auto bmp = whiteCanvasBitmap(16, 16);
  TCanvas* c = bmp->Canvas();
  c->Brush()->SetColor(clBlue);
  c->Brush()->SetStyle(bsHorizontal);
  c->FillRect(Rect(0, 0, 8, 16));
  c->FillRect(Rect(8, 3, 16, 16));
  for (int32_t y = 0; y < 16; ++y) {
    EXPECT_EQ(c->Pixels(2, y), y % 8 == 0 ? clBlue : clWhite) << y;
    if (y >= 3) {
      EXPECT_EQ(c->Pixels(10, y), y % 8 == 0 ? clBlue : clWhite) << y;
    }
  }
}

// Entry i holds grey level i, so the stored index equals the grey asked for: 0x404040 becomes
// 0x40. The rectangle covers the entire bitmap, so indices left from the white fill under the
// earlier palette don't matter.
TEST(GuiCanvasShapes, DrawingOnPaletteBitmapsUsesTheNearestEntry) {
  auto bmp = whiteCanvasBitmap(4, 4, pf8bit);
  std::vector<TRGBQuad> greys(256);
  for (int i = 0; i < 256; ++i) greys[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
  bmp->SetPalette(greys);
  TCanvas* c = bmp->Canvas();
  c->Pen()->SetColor(0x404040);
  c->Brush()->SetColor(0x7F7F7F);
  c->Rectangle(0, 0, 4, 4);
  EXPECT_EQ(static_cast<const uint8_t*>(bmp->ScanLine(0))[0], 0x40);
  // Byte 1 of row 1 lies inside the outline, so it shows the brush.
  EXPECT_EQ(static_cast<const uint8_t*>(bmp->ScanLine(1))[1], 0x7F);
}

TEST(GuiCanvasText, ExtentOfAKnownFontIsPositiveAndGrowsWithTheText) {
  auto bmp = whiteCanvasBitmap(2, 2);
  TCanvas* c = bmp->Canvas();
  c->Font()->SetName("DejaVu Sans");
  c->Font()->SetSize(12);
  const TSize one = c->TextExtent("Hello");
  const TSize two = c->TextExtent("HelloHello");
  EXPECT_GT(one.cx, 0);
  EXPECT_GT(one.cy, 0);
  // Doubling the text need not double the width exactly once advances are rounded to pixels, hence
  // the two pixels of tolerance.
  EXPECT_NEAR(two.cx, 2 * one.cx, 2);
  EXPECT_EQ(two.cy, one.cy);
  EXPECT_EQ(c->TextWidth(""), 0);
  c->Font()->SetSize(24);
  EXPECT_GT(c->TextHeight("Hello"), one.cy);
}

TEST(GuiCanvasText, TextOutPaintsInsideItsExtentOnly) {
  auto bmp = whiteCanvasBitmap(120, 40);
  TCanvas* c = bmp->Canvas();
  c->Font()->SetName("DejaVu Sans");
  c->Font()->SetHeight(-16);
  c->Font()->SetColor(clRed);
  // A clear brush leaves the area behind the glyphs alone, so what changes colour is ink.
  c->Brush()->SetStyle(bsClear);
  c->TextOut(10, 5, "Hxg");
  const TSize extent = c->TextExtent("Hxg");
  // TextOut moves the pen position right by the text width and keeps y at the top of the text.
  EXPECT_EQ(c->PenPos(), Point(10 + extent.cx, 5));
  int inked = 0;
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < 120; ++x) {
      const TColor p = c->Pixels(x, y);
      // Blended edge pixels would be neither colour. The assertion ends the test at the first one
      // instead of reporting thousands.
      ASSERT_TRUE(p == clWhite || p == clRed) << "aliased text uses the font colour only";
      if (p == clRed) {
        ++inked;
        EXPECT_GE(x, 10);
        // Glyphs may overhang their advance width a little, so the right limit has two pixels of
        // slack; the other three sides have none.
        EXPECT_LT(x, 10 + extent.cx + 2);
        EXPECT_GE(y, 5);
        EXPECT_LT(y, 5 + extent.cy);
      }
    }
  }
  // Without this a font that draws nothing would pass, since the checks above run only for inked
  // pixels.
  EXPECT_GT(inked, 20);
}

// Probes two opposite corners of the text cell, where the glyphs leave the background visible, and
// pixels beyond its left and right sides.
TEST(GuiCanvasText, SolidBrushPaintsTheTextBackground) {
  auto bmp = whiteCanvasBitmap(80, 30);
  TCanvas* c = bmp->Canvas();
  c->Font()->SetName("DejaVu Sans");
  c->Font()->SetColor(clRed);
  c->Brush()->SetColor(clBlue);
  c->TextOut(2, 2, "ab");
  const TSize extent = c->TextExtent("ab");
  EXPECT_EQ(c->Pixels(2, 2), clBlue);
  EXPECT_EQ(c->Pixels(2 + extent.cx - 1, 2 + extent.cy - 1), clBlue);
  EXPECT_EQ(c->Pixels(2 + extent.cx + 1, 2), clWhite);
  EXPECT_EQ(c->Pixels(1, 2), clWhite);
}

// The text is far wider than the 10-pixel rectangle, so glyphs and background must both stop at
// column 9. Column 4 may be ink or brush, but it must be painted in all 30 rows, including those
// the text doesn't reach.
TEST(GuiCanvasText, TextRectClipsToItsRectangle) {
  auto bmp = whiteCanvasBitmap(60, 30);
  TCanvas* c = bmp->Canvas();
  c->Font()->SetName("DejaVu Sans");
  c->Font()->SetHeight(-20);
  c->Font()->SetColor(clRed);
  c->Brush()->SetColor(clBlue);
  c->TextRect(Rect(0, 0, 10, 30), 0, 0, "WWWW");
  for (int32_t y = 0; y < 30; ++y) {
    EXPECT_NE(c->Pixels(4, y), clWhite);
    for (int32_t x = 10; x < 60; ++x) ASSERT_EQ(c->Pixels(x, y), clWhite) << x << "," << y;
  }
}

// A canvas built on its own has no device context. Drawing on it has to throw rather than be
// silently ignored.
TEST(GuiCanvasHandle, CanvasWithoutContextRefusesToDraw) {
  TCanvas c;
  EXPECT_FALSE(c.HandleAllocated());
  EXPECT_THROW(c.FillRect(Rect(0, 0, 1, 1)), EInvalidOperation);
}

TEST(GuiCanvasHandle, CopyRectUsesTheCopyMode) {
  auto a = whiteCanvasBitmap(4, 4);
  auto b = whiteCanvasBitmap(4, 4);
  a->Canvas()->SetPixels(1, 1, 0x0000FF);
  // Source (1, 1) lands on target (0, 0). The value 0x0000FF is red because a TColor keeps red in
  // its low byte.
  b->Canvas()->CopyRect(Rect(0, 0, 2, 2), a->Canvas(), Rect(1, 1, 3, 3));
  EXPECT_EQ(b->Canvas()->Pixels(0, 0), clRed);
  EXPECT_EQ(b->Canvas()->Pixels(1, 1), clWhite);
  // This mode inverts the target and disregards the source: red 0x0000FF becomes 0xFFFF00. A plain
  // copy would have given the white of the source pixel.
  b->Canvas()->SetCopyMode(cmDstInvert);
  b->Canvas()->CopyRect(Rect(0, 0, 1, 1), a->Canvas(), Rect(0, 0, 1, 1));
  EXPECT_EQ(b->Canvas()->Pixels(0, 0), 0xFFFF00);
}

// TryLock by the thread that already holds the lock succeeds and counts as a third lock, so three
// calls of Unlock are needed to get back to 0.
TEST(GuiCanvasHandle, LockIsRecursive) {
  TCanvas c;
  c.Lock();
  c.Lock();
  EXPECT_EQ(c.LockCount(), 2);
  EXPECT_TRUE(c.TryLock());
  c.Unlock();
  c.Unlock();
  c.Unlock();
  EXPECT_EQ(c.LockCount(), 0);
}

}  // namespace
}  // namespace varnexa
