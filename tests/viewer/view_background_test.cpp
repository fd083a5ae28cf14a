// The background painter over 24-bit platform bitmaps, checked by the pixels
// read back from the rows.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/vxsettings.h"
#include "platform/gui/image_control.h"
#include "platform/rtl/rtl_math.h"
#include "viewer/view_background.h"
#include "viewer_pixels.h"

namespace varnexa {
namespace {

using testing::filledBitmap;
using testing::grey;
using testing::pixel;

// The bitmaps start out filled with this, so a pixel that still reads 0x123456 was not written by
// the painter. A test must not paint in this colour, or the two cases could not be told apart.
constexpr TColor kUntouched = 0x123456;

// What one painting is given besides the style and the colours.
struct Call {
  TVXBackgroundStyle style = vxbsSolid;
  TColor color = clWhite;
  TColor color2 = clNone;
  TRect rect{0, 0, 40, 40};
  TRect image{};
  int32_t chessboardSize = 16;
  TBrushStyle chessboardBrush = bsSolid;
  TColor gradientEnd = clBlack;
  TPicture* wallpaper = nullptr;
  TVXWallpaperStyle wallpaperStyle = vxwoNormal;
  TVXBitmap* blurred = nullptr;
  bool canvasOnly = false;
  bool passBitmap = true;
  bool designerBlank = false;
};

void paint(TBitmap& bmp, const Call& c) {
  // The background goes in as left, top, width and height, the image as left, top, right and
  // bottom. A rectangle with Right below Left therefore arrives as a negative width: {5, 5, -5,
  // 10} gives -10.
  VXDrawBackground(bmp.Canvas(), c.passBitmap ? &bmp : nullptr, c.style, c.color, c.color2, c.rect.Left, c.rect.Top,
                   c.rect.Width(), c.rect.Height(), c.image.Left, c.image.Top, c.image.Right, c.image.Bottom,
                   c.chessboardSize, c.chessboardBrush, c.gradientEnd, c.wallpaper, c.wallpaperStyle, c.blurred,
                   c.canvasOnly, nullptr, c.designerBlank);
}

TEST(ViewBackgroundChessboard, ColoursAndWhichOneIsTopLeft) {
  struct Case {
    TColor color, color2, second;
  };
  // With clNone the expected second colour is the complement, byte by byte: 0x102030 gives
  // 0xEFDFCF, since 0xFF - 0x10 is 0xEF and so on, and white and black swap. clBtnFace expects a
  // light grey instead, and the last row shows that a given color2 is used as it is.
  const Case cases[] = {
      {clBtnFace, clNone, 0xE1E1E1},
      {clWhite, clNone, clBlack},
      {clBlack, clNone, clWhite},
      {0x102030, clNone, 0xEFDFCF},
      {0x102030, 0x00FF00, 0x00FF00},
  };
  for (const Case& c : cases) {
    // The same board is painted through the bitmap's rows and through the canvas. The two agree on
    // where the squares lie but start with opposite colours, so a change that makes them alike
    // fails here.
    for (const bool canvasOnly : {false, true}) {
      SCOPED_TRACE(::testing::Message() << std::hex << c.color << " canvas only " << canvasOnly);
      auto bmp = filledBitmap(40, 40, kUntouched);
      Call call;
      call.style = vxbsChessboard;
      call.color = c.color;
      call.color2 = c.color2;
      call.canvasOnly = canvasOnly;
      paint(*bmp, call);
      // The rows hold Color first; the canvas puts the second colour there.
      const TColor topLeft = canvasOnly ? c.second : ColorToRGB(c.color);
      const TColor other = canvasOnly ? ColorToRGB(c.color) : c.second;
      EXPECT_EQ(pixel(*bmp, 0, 0), topLeft);
      EXPECT_EQ(pixel(*bmp, 15, 15), topLeft);
      EXPECT_EQ(pixel(*bmp, 16, 0), other);
      EXPECT_EQ(pixel(*bmp, 0, 16), other);
      EXPECT_EQ(pixel(*bmp, 16, 16), topLeft);
    }
  }
}

TEST(ViewBackgroundChessboard, SquaresStartAtTheRectangleAndAreCutAtItsEdges) {
  for (const bool canvasOnly : {false, true}) {
    SCOPED_TRACE(canvasOnly);
    auto bmp = filledBitmap(60, 30, kUntouched);
    Call call;
    call.style = vxbsChessboard;
    call.color = clWhite;
    // The rectangle covers columns 5 to 44 and rows 3 to 22, as right and bottom are exclusive.
    // Squares counted from column 5 change at 5 + 16 = 21 and 21 + 16 = 37, which leaves 8 columns
    // for the last one.
    call.rect = TRect{5, 3, 45, 23};
    call.canvasOnly = canvasOnly;
    paint(*bmp, call);
    // 16 on 40 pixels: squares of 16, 16 and 8.
    std::vector<int32_t> edges;
    for (int32_t x = 6; x < 45; ++x)
      if (pixel(*bmp, x, 4) != pixel(*bmp, x - 1, 4)) edges.push_back(x);
    EXPECT_EQ(edges, (std::vector<int32_t>{21, 37}));
    EXPECT_EQ(pixel(*bmp, 4, 4), kUntouched);
    EXPECT_EQ(pixel(*bmp, 45, 4), kUntouched);
    EXPECT_EQ(pixel(*bmp, 10, 2), kUntouched);
    EXPECT_EQ(pixel(*bmp, 10, 23), kUntouched);
    EXPECT_NE(pixel(*bmp, 44, 22), kUntouched);
  }
}

TEST(ViewBackgroundChessboard, SizeBelowOneCountsAsOne) {
  auto bmp = filledBitmap(8, 8, kUntouched);
  Call call;
  call.style = vxbsChessboard;
  call.color = clWhite;
  call.rect = TRect{0, 0, 8, 8};
  call.chessboardSize = 0;
  paint(*bmp, call);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(pixel(*bmp, x, y), (x + y) % 2 == 0 ? clWhite : clBlack);
}

TEST(ViewBackgroundHatch, LinesAndGroundWithAndWithoutSecondColour) {
  struct Case {
    TVXBackgroundStyle style;
    TPoint onLine, onGround;
  };
  const Case cases[] = {
      {vxbsHorizontal, {3, 8}, {3, 9}},
      {vxbsVertical, {8, 3}, {9, 3}},
      {vxbsCross, {8, 3}, {9, 5}},
      {vxbsFDiagonal, {5, 5}, {5, 6}},
  };
  for (const Case& c : cases) {
    for (const TColor color2 : {clNone, TColor(clRed)}) {
      SCOPED_TRACE(::testing::Message() << int(c.style) << " " << color2);
      auto bmp = filledBitmap(24, 24, kUntouched);
      Call call;
      call.style = c.style;
      call.color = clBlue;
      call.color2 = color2;
      call.rect = TRect{0, 0, 24, 24};
      paint(*bmp, call);
      // Color changes its role here. Without a second colour it draws the lines and the ground
      // keeps what was there; with one, the lines take the second colour and Color fills the
      // ground behind them.
      EXPECT_EQ(pixel(*bmp, c.onLine.X, c.onLine.Y), color2 == clNone ? clBlue : clRed);
      EXPECT_EQ(pixel(*bmp, c.onGround.X, c.onGround.Y), color2 == clNone ? kUntouched : clBlue);
    }
  }
}

TEST(ViewBackgroundPhotoLike, BlackBackgroundGivesGreySurroundFrameAndChessboard) {
  auto bmp = filledBitmap(60, 60, kUntouched);
  Call call;
  call.style = vxbsPhotoLike;
  call.color = clBlack;
  call.rect = TRect{0, 0, 60, 60};
  // The image covers 10 to 49 both ways, so the one-pixel frame lies at 9 and 50, and 8 and 51
  // already belong to the surround.
  call.image = TRect{10, 10, 50, 50};
  call.canvasOnly = true;
  paint(*bmp, call);
  // A black background is replaced by grey around the image, against which the black frame can be
  // seen. The next test shows that another colour is kept.
  EXPECT_EQ(pixel(*bmp, 0, 0), 0xB0B0B0);
  EXPECT_EQ(pixel(*bmp, 8, 30), 0xB0B0B0);
  EXPECT_EQ(pixel(*bmp, 51, 51), 0xB0B0B0);
  for (const TPoint p : {TPoint{9, 9}, TPoint{9, 30}, TPoint{50, 30}, TPoint{30, 50}, TPoint{50, 50}})
    EXPECT_EQ(pixel(*bmp, p.X, p.Y), clBlack) << p.X << "," << p.Y;
  // The canvas path puts the second colour (white) in the top-left square.
  EXPECT_EQ(pixel(*bmp, 10, 10), clWhite);
  EXPECT_EQ(pixel(*bmp, 26, 10), clBlack);
  EXPECT_EQ(pixel(*bmp, 26, 26), clWhite);
}

TEST(ViewBackgroundPhotoLike, OtherColoursFillTheSurround) {
  auto bmp = filledBitmap(20, 20, kUntouched);
  Call call;
  call.style = vxbsPhotoLike;
  call.color = 0x336699;
  call.rect = TRect{0, 0, 20, 20};
  call.image = TRect{5, 5, 15, 15};
  paint(*bmp, call);
  EXPECT_EQ(pixel(*bmp, 1, 1), 0x336699);
  EXPECT_EQ(pixel(*bmp, 4, 4), clBlack);
}

// The smooth shadow's factor at distance k from the image, as the shadow
// routines apply it (truncating).
uint8_t shaded(uint8_t value, int32_t k) {
  // The shadow is darkest beside the image. For k = 0, f is 3 and the factor exp(-1.6), about
  // 0.202, so 200 becomes 40; for k = 5, f is 0.5 and the factor about 0.868, so 200 becomes 173.
  const double f = (6 - k) / 2.0;
  return uint8_t(Trunc(value * std::exp(-0.1 - f * f / 6)));
}

TEST(ViewBackgroundCropShadow, BandsDarkenOnceWithADiagonalSplitAtTheCorner) {
  auto bmp = filledBitmap(60, 60, kUntouched);
  Call call;
  call.style = vxbsCropShadow;
  call.color = grey(200);
  call.rect = TRect{0, 0, 60, 60};
  call.image = TRect{10, 10, 30, 30};
  paint(*bmp, call);
  for (int32_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(pixel(*bmp, 30 + k, 20), grey(shaded(200, k)));
    EXPECT_EQ(pixel(*bmp, 20, 30 + k), grey(shaded(200, k)));
    // Column k starts 6 rows below the image top; row k 6 columns right of
    // the image left.
    EXPECT_EQ(pixel(*bmp, 30 + k, 15), grey(200));
    EXPECT_EQ(pixel(*bmp, 30 + k, 16), grey(shaded(200, k)));
    EXPECT_EQ(pixel(*bmp, 15, 30 + k), grey(200));
    EXPECT_EQ(pixel(*bmp, 16, 30 + k), grey(shaded(200, k)));
  }
  // The square beyond the corner: right band on and above the diagonal,
  // bottom band below it, nothing darkened twice.
  for (int32_t b = 0; b < 6; ++b)
    for (int32_t a = 0; a < 6; ++a)
      EXPECT_EQ(pixel(*bmp, 30 + a, 30 + b), grey(shaded(200, b <= a ? a : b))) << a << "," << b;
  // The bands are six pixels wide, so 36 is the first column and row without shadow, and the
  // inside of the image keeps the plain background colour as well.
  EXPECT_EQ(pixel(*bmp, 36, 20), grey(200));
  EXPECT_EQ(pixel(*bmp, 20, 36), grey(200));
  EXPECT_EQ(pixel(*bmp, 20, 20), grey(200));
}

TEST(ViewBackgroundCropShadow, ImageOnePixelWidePaintsOnlyTheBackground) {
  auto bmp = filledBitmap(40, 40, kUntouched);
  Call call;
  call.style = vxbsCropShadow;
  call.color = grey(200);
  call.image = TRect{10, 10, 11, 30};
  paint(*bmp, call);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(pixel(*bmp, x, y), grey(200)) << x << "," << y;
}

TEST(ViewBackgroundCropShadow, DesignerBlankPaintsOnlyTheColour) {
  auto bmp = filledBitmap(40, 40, kUntouched);
  Call call;
  call.style = vxbsCropShadow;
  call.color = grey(200);
  call.image = TRect{5, 5, 20, 20};
  call.designerBlank = true;
  paint(*bmp, call);
  // Both points would lie in a band without the flag: the image starts at 5 and ends at 20, so the
  // right band would cover column 21 from row 11 down.
  EXPECT_EQ(pixel(*bmp, 21, 12), grey(200));
  EXPECT_EQ(pixel(*bmp, 12, 21), grey(200));
}

TEST(ViewBackgroundCropped, SunkenEdgeAroundTheWidenedImage) {
  auto bmp = filledBitmap(40, 40, kUntouched);
  Call call;
  call.style = vxbsCropped;
  call.color = clRed;
  call.image = TRect{10, 10, 30, 30};
  paint(*bmp, call);
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // The probed pixels assume an edge of 2, so the test stops here if the global settings say
  // otherwise, instead of reporting misplaced colours.
  ASSERT_EQ(settings->EdgeX, 2);
  ASSERT_EQ(settings->EdgeY, 2);
  EXPECT_EQ(pixel(*bmp, 0, 0), ColorToRGB(clBtnFace));
  EXPECT_EQ(pixel(*bmp, 8, 20), ColorToRGB(clBtnShadow));
  EXPECT_EQ(pixel(*bmp, 20, 8), ColorToRGB(clBtnShadow));
  // The edge has two rings. On the left the outer one is column 8 and the inner one column 9; on
  // the right the inner one comes first, at 30, and the outer one at 31.
  EXPECT_EQ(pixel(*bmp, 9, 20), ColorToRGB(cl3DDkShadow));
  EXPECT_EQ(pixel(*bmp, 30, 20), ColorToRGB(cl3DLight));
  EXPECT_EQ(pixel(*bmp, 31, 20), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(pixel(*bmp, 20, 31), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(pixel(*bmp, 20, 20), ColorToRGB(clBtnFace));
}

TEST(ViewBackgroundGradient, TopIsTheColourBottomTheEndColour) {
  auto bmp = filledBitmap(10, 50, kUntouched);
  Call call;
  call.style = vxbsGradient;
  call.color = clRed;
  call.gradientEnd = clBlue;
  call.rect = TRect{0, 0, 10, 50};
  paint(*bmp, call);
  EXPECT_EQ(pixel(*bmp, 5, 0), clRed);
  EXPECT_EQ(pixel(*bmp, 5, 49), clBlue);
  const TColor middle = pixel(*bmp, 5, 25);
  // TColor keeps red in the low byte and blue in bits 16 to 23. Half way down both should be near
  // 128, and 0x40 is a loose floor that still catches a jump from one colour to the other.
  EXPECT_GT(middle & 0xFF, 0x40);
  EXPECT_GT((middle >> 16) & 0xFF, 0x40);
}

TEST(ViewBackgroundDiagonals, TwoLinesInTheSecondColour) {
  auto bmp = filledBitmap(41, 41, kUntouched);
  Call call;
  call.style = vxbsDiagonals;
  call.color = clWhite;
  call.rect = TRect{0, 0, 41, 41};
  paint(*bmp, call);
  // Antialiased black lines over white: dark on the diagonals, white away.
  for (const TPoint p : {TPoint{10, 10}, TPoint{30, 10}, TPoint{10, 30}, TPoint{20, 20}})
    EXPECT_LT(pixel(*bmp, p.X, p.Y) & 0xFF, 0x90) << p.X << "," << p.Y;
  EXPECT_EQ(pixel(*bmp, 20, 5), clWhite);
  EXPECT_EQ(pixel(*bmp, 5, 20), clWhite);
}

TEST(ViewBackgroundSoftShadow, NeedsTheBitmap) {
  TPicture wallpaper;
  wallpaper.Bitmap()->SetPixelFormat(pf24bit);
  wallpaper.Bitmap()->SetSize(4, 4);
  wallpaper.Bitmap()->Canvas()->Brush()->SetColor(clRed);
  wallpaper.Bitmap()->Canvas()->FillRect(TRect{0, 0, 4, 4});

  auto bmp = filledBitmap(40, 40, kUntouched);
  Call call;
  call.style = vxbsSoftShadow;
  call.color = clWhite;
  call.image = TRect{10, 10, 30, 30};
  call.wallpaper = &wallpaper;
  // Without the bitmap the shadow is left out and so is the background fill: the wallpaper is
  // drawn in its 4 x 4 corner and the other probed pixels stay untouched.
  call.passBitmap = false;
  paint(*bmp, call);
  EXPECT_EQ(pixel(*bmp, 2, 2), clRed);
  EXPECT_EQ(pixel(*bmp, 20, 20), kUntouched);
  EXPECT_EQ(pixel(*bmp, 31, 20), kUntouched);

  call.passBitmap = true;
  call.wallpaper = nullptr;
  paint(*bmp, call);
  EXPECT_EQ(pixel(*bmp, 20, 20), clWhite);
  EXPECT_EQ(pixel(*bmp, 2, 2), clWhite);
  EXPECT_LT(pixel(*bmp, 31, 20) & 0xFF, 0xFF);
  EXPECT_LT(pixel(*bmp, 20, 31) & 0xFF, 0xFF);
}

TEST(ViewBackgroundBlurredImage, DrawnAtTheOriginOrTheColourWithout) {
  TVXBitmap blurred;
  ASSERT_TRUE(blurred.Allocate(6, 6, clLime, 255));
  auto bmp = filledBitmap(20, 20, kUntouched);
  Call call;
  call.style = vxbsBlurredImage;
  call.color = clBlue;
  call.rect = TRect{0, 0, 20, 20};
  call.blurred = &blurred;
  paint(*bmp, call);
  EXPECT_EQ(pixel(*bmp, 0, 0), clLime);
  EXPECT_EQ(pixel(*bmp, 5, 5), clLime);
  // The blurred image is 6 x 6 and nothing is filled around it, so a small image leaves the rest
  // of the rectangle as it was.
  EXPECT_EQ(pixel(*bmp, 10, 10), kUntouched);

  call.blurred = nullptr;
  paint(*bmp, call);
  EXPECT_EQ(pixel(*bmp, 0, 0), clBlue);
  EXPECT_EQ(pixel(*bmp, 10, 10), clBlue);
}

TEST(ViewBackgroundWallpaper, NormalStretchAndTile) {
  // A 4 x 4 picture: red, with a blue top-left pixel and a green right half.
  TPicture wallpaper;
  TBitmap* w = wallpaper.Bitmap();
  w->SetPixelFormat(pf24bit);
  w->SetSize(4, 4);
  w->Canvas()->Brush()->SetColor(clRed);
  w->Canvas()->FillRect(TRect{0, 0, 4, 4});
  w->Canvas()->Brush()->SetColor(clLime);
  w->Canvas()->FillRect(TRect{2, 0, 4, 4});
  w->Canvas()->SetPixels(0, 0, clBlue);

  struct Case {
    TVXWallpaperStyle style;
    std::vector<std::pair<TPoint, TColor>> expected;
  };
  // Stretching 4 to 20 makes a source pixel 5 wide, so (4, 4) is still the blue pixel and (6, 12)
  // falls in source pixel (1, 2), which is red. Tiling takes the coordinates modulo 4: (17, 17)
  // shows source pixel (1, 1).
  const Case cases[] = {
      // At the canvas origin even though the rectangle starts at (10, 10).
      {vxwoNormal, {{{0, 0}, clBlue}, {{1, 1}, clRed}, {{3, 3}, clLime}, {{4, 4}, clWhite}, {{12, 12}, clWhite}}},
      // Stretched to (0, 0)-(Width, Height) = 20 x 20.
      {vxwoStretch, {{{0, 0}, clBlue}, {{4, 4}, clBlue}, {{6, 12}, clRed}, {{14, 12}, clLime}, {{19, 19}, clLime},
                     {{22, 22}, clWhite}}},
      // Repeated over 20 x 20 from the origin.
      {vxwoTile, {{{0, 0}, clBlue}, {{4, 0}, clBlue}, {{16, 16}, clBlue}, {{17, 17}, clRed}, {{19, 19}, clLime},
                  {{20, 20}, clWhite}, {{24, 24}, clWhite}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.style));
    auto bmp = filledBitmap(30, 30, kUntouched);
    Call call;
    call.style = vxbsSolid;
    call.color = clWhite;
    call.rect = TRect{10, 10, 30, 30};
    call.wallpaper = &wallpaper;
    call.wallpaperStyle = c.style;
    paint(*bmp, call);
    // White in the table means that the wallpaper does not reach the point. What is seen there
    // depends on the rectangle, which starts at (10, 10): (4, 4) is still untouched, while (12,
    // 12) has the white background.
    for (const auto& [p, colour] : c.expected)
      EXPECT_EQ(pixel(*bmp, p.X, p.Y), colour == clWhite && (p.X < 10 || p.Y < 10) ? kUntouched : colour)
          << p.X << "," << p.Y;
  }
}

TEST(ViewBackground, EmptyRectanglesAndMissingCanvasPaintNothing) {
  // One bitmap serves all 15 paintings, five styles by three rectangles, so a stray pixel from an
  // early one is still there when the rows are read at the end.
  auto bmp = filledBitmap(10, 10, kUntouched);
  for (const TVXBackgroundStyle style : {vxbsSolid, vxbsChessboard, vxbsCropShadow, vxbsGradient, vxbsDiagonals}) {
    for (const TRect r : {TRect{0, 0, 0, 10}, TRect{0, 0, 10, 0}, TRect{5, 5, -5, 10}}) {
      Call call;
      call.style = style;
      call.color = clRed;
      call.rect = r;
      call.image = TRect{2, 2, 8, 8};
      paint(*bmp, call);
    }
  }
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(pixel(*bmp, x, y), kUntouched);
  // With a valid rectangle but no canvas the call has to return without drawing; there is nothing
  // to read back, so coming back at all is the check.
  VXDrawBackground(nullptr, nullptr, vxbsChessboard, clRed, clNone, 0, 0, 10, 10, 0, 0, 5, 5, 16, bsSolid, clBlack,
                   nullptr, vxwoNormal, nullptr, false, nullptr, false);
}

TEST(ViewBackground, FastChessboardStaysInsideTheBitmap) {
  // A rectangle reaching past every side of the bitmap.
  auto bmp = filledBitmap(10, 10, kUntouched);
  Call call;
  call.style = vxbsChessboard;
  call.color = clWhite;
  call.rect = TRect{-7, -7, 30, 30};
  call.chessboardSize = 4;
  paint(*bmp, call);
  // Squares counted from (-7, -7): column 0 lies in square 1, column 1 in
  // square 2.
  EXPECT_EQ(pixel(*bmp, 0, 0), clWhite);
  EXPECT_EQ(pixel(*bmp, 1, 0), clBlack);
  EXPECT_EQ(pixel(*bmp, 9, 9), clWhite);
}

TEST(ViewStyleColours, NoStyleEngineLeavesColoursAlone) {
  EXPECT_FALSE(VXStyleServicesEnabled(nullptr));
  // System colours and clNone must come back as they went in, not resolved to RGB, so the caller
  // can still tell them apart from plain colours.
  for (const TColor c : {clBtnFace, clBtnShadow, TColor(0x123456), clNone})
    EXPECT_EQ(VXGetStyleColor(nullptr, 0, c, true, true), c);
}

}  // namespace
}  // namespace varnexa
