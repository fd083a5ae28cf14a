/*
 * Draws overlays straight onto a canvas: a translucent surround for a rectangle, a two-colour
 * frame, a text box that first saves its background, and soft shadows along two sides of an image.
 * The label box draws its frame through the bevel routine. Both soft shadow entry points end in
 * one shared routine that works in across and along coordinates, and a small pixel helper turns
 * these into x and y. That helper writes into the bitmap's rows where it can and goes through the
 * canvas otherwise.
 */
#include "bitmap/decorations.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "bitmap/canvas.h"
#include "platform/gui/pixel_format.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

// The shadow bands are laid out along the right side; along the bottom side
// the same layout is read with rows and columns exchanged.
struct ShadowPixels {
  TCanvas* canvas;
  TBitmap* bitmap;
  bool exchanged;

  // Null means that the caller must go through the canvas. This is decided per pixel, so with a
  // 24-bit bitmap present, positions outside it still reach the canvas.
  uint8_t* bitmapPixel(int32_t x, int32_t y) const {
    if (bitmap == nullptr || bitmap->PixelFormat() != pf24bit) return nullptr;
    if (x < 0 || y < 0 || x >= bitmap->Width() || y >= bitmap->Height()) return nullptr;
    return static_cast<uint8_t*>(bitmap->ScanLine(y)) + std::size_t(x) * 3;
  }

  // Position (u, v) of the band: u across it, v along it.
  void darken(int32_t u, int32_t v, double f) const {
    // All three channels get the same factor, so their order in memory does not matter here. The
    // factor must stay within 0 to 1, or the result would not fit a byte.
    const int32_t x = exchanged ? v : u, y = exchanged ? u : v;
    auto scale = [f](uint8_t c) { return uint8_t(Trunc(c * f)); };
    if (uint8_t* p = bitmapPixel(x, y)) {
      for (int i = 0; i < 3; ++i) p[i] = scale(p[i]);
      return;
    }
    const TColor c = canvas->Pixels(x, y);
    if (c < 0) return;  // outside the canvas
    canvas->SetPixels(x, y, TColor(scale(c & 0xFF) | (scale((c >> 8) & 0xFF) << 8) | (scale((c >> 16) & 0xFF) << 16)));
  }

  void setGray(int32_t u, int32_t v, uint8_t g) const {
    const int32_t x = exchanged ? v : u, y = exchanged ? u : v;
    if (uint8_t* p = bitmapPixel(x, y)) {
      p[0] = p[1] = p[2] = g;
      return;
    }
    canvas->SetPixels(x, y, TColor(g | (g << 8) | (g << 16)));
  }
};

// Lo and Hi run across the band (the shadow's width), Start and End along it.
void softShadow(TCanvas* Canvas, TBitmap* Bitmap, int32_t Lo, int32_t Start, int32_t Hi, int32_t End, int32_t Mode,
                bool Exchanged) {
  if (Canvas == nullptr) return;
  const int32_t w = Hi - Lo + 1, h = End - Start + 1;
  const ShadowPixels px{Canvas, Bitmap, Exchanged};
  switch (Mode) {
    case 1:
      Canvas->FillRect(Exchanged ? TRect{Start + w, Lo, End + 1, Hi} : TRect{Lo, Start + w, Hi, End + 1});
      break;
    case 2: {
      if (w <= 0) return;
      const double sigma = w / 3.0;
      for (int32_t u = 0; u < w; ++u) {
        // d falls from 3 at the first column towards 0 at the last. With w = 9 sigma is 3, so
        // column 0 keeps about 0.20 of its brightness and column 8 about 0.89.
        const double d = (w - u) / sigma;
        const double f = std::exp(-0.1 - d * d / 6);
        // Each column runs one row further than the one before, which gives a slanted end. With w
        // = 9 column 0 stops at End - 6 and column 8 at End + 2.
        for (int32_t v = Start + w; v <= End - w + u + 3; ++v) px.darken(Lo + u, v, f);
      }
      break;
    }
    case 3: {
      // Both sizes are divisors below, so an empty band has to leave here.
      if (w <= 0 || h <= 0) return;
      const double e = std::numbers::e;
      for (int32_t v = 0; v <= h; ++v) {
        const int64_t g0 = std::clamp<int64_t>(Trunc(255 * e / std::exp(double(h - 3 * v) / h)), 0, 255);
        // The last rows start one column further in each: a diagonal end.
        const int32_t first = v > h - w + 1 ? v - (h - w + 1) : 0;
        // With w = 5 and h = 20, rows up to 16 start at column 0, row 17 at column 1 and row 20 at
        // column 4.
        for (int32_t u = first; u <= w; ++u) {
          const int64_t g = std::clamp<int64_t>(std::max(g0, Trunc(255 * e / std::exp(double(u) / w))), 0, 255);
          px.setGray(Lo + u, Start + v, uint8_t(g));
        }
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

void VXDrawRectShadow(TCanvas* Canvas, int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t Left,
                      int32_t Top, int32_t Right, int32_t Bottom) {
  if (Canvas == nullptr || Left >= Right || Top >= Bottom) return;
  TVXCanvas canvas(Canvas, false, true);
  canvas.Brush()->SetColor(clBlack);
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetTransparency(150);
  const int32_t W = Width + 1, H = Height + 1;
  // The left and right strips take the full height; the top and bottom ones span only the columns
  // between them.
  canvas.FillRect(TRect{X, Y, Left + 2, Y + H});
  canvas.FillRect(TRect{Right, Y, X + W, Y + H});
  canvas.FillRect(TRect{Left + 1, Y, Right + 1, Top + 2});
  canvas.FillRect(TRect{Left + 1, Bottom + 1, Right + 1, Y + H});
}

void VXDrawBevel(TCanvas* Canvas, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, TColor TopLeftColor,
                 TColor BottomRightColor) {
  if (Canvas == nullptr) return;
  TPen* pen = Canvas->Pen();
  pen->SetMode(pmCopy);
  pen->SetStyle(psSolid);
  pen->SetWidth(1);
  pen->SetColor(TopLeftColor);
  // LineTo leaves out its end point, so this path does not paint (Right, Top). The second path
  // paints that corner by running on to Top - 1, and it also repaints the shared start (Left,
  // Bottom) in its own colour. The canvas pen keeps the settings made here.
  Canvas->MoveTo(Left, Bottom);
  Canvas->LineTo(Left, Top);
  Canvas->LineTo(Right, Top);
  pen->SetColor(BottomRightColor);
  Canvas->MoveTo(Left, Bottom);
  Canvas->LineTo(Right, Bottom);
  Canvas->LineTo(Right, Top - 1);
}

void VXDrawSavedLabel(TCanvas* Canvas, int32_t& X, int32_t& Y, const std::string& Text, TFont* Font, TBrush* Brush,
                      TBitmap& Background, int32_t WidthLimit, int32_t HeightLimit, TColor TopLeftColor,
                      TColor BottomRightColor) {
  if (Canvas == nullptr) return;
  if (Font != nullptr) Canvas->SetFont(Font);
  if (Brush != nullptr) Canvas->SetBrush(Brush);
  // Measured only after the font is set, since the box size depends on it. The 12 extra pixels are
  // 9 before the text and 3 after it.
  const TSize extent = Canvas->TextExtent(Text);
  const int32_t boxW = extent.cx + 12, boxH = extent.cy + 12;
  X = std::max(X, 0);
  Y = std::max(Y, 0);
  // With a 40 pixel wide text the box is 52 wide, so under a limit of 100 an X of 60 becomes 47.
  X = std::min(X, WidthLimit - 1 - boxW);
  Y = std::min(Y, HeightLimit - 1 - boxH);

  // The copy must be taken before anything is drawn, and at the adjusted X and Y, so that the
  // caller can put it back at the same place.
  Background.SetPixelFormat(pf24bit);
  Background.SetSize(boxW, boxH);
  Background.Canvas()->SetCopyMode(cmSrcCopy);
  Background.Canvas()->CopyRect(TRect{0, 0, boxW, boxH}, Canvas, TRect{X, Y, X + boxW, Y + boxH});

  Canvas->FillRect(TRect{X + 6, Y + 6, X + boxW, Y + boxH});
  // One less than the filled rectangle, because the fill leaves out its right and bottom edges
  // while the bevel paints on them.
  VXDrawBevel(Canvas, X + 6, Y + 6, X + boxW - 1, Y + boxH - 1, TopLeftColor, BottomRightColor);
  Canvas->TextOut(X + 9, Y + 9, Text);
}

void VXDrawSoftShadow(TCanvas* Canvas, TBitmap* Bitmap, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                      int32_t Mode) {
  softShadow(Canvas, Bitmap, Left, Top, Right, Bottom, Mode, false);
}

void VXDrawSoftShadowEx(TCanvas* Canvas, TBitmap* Bitmap, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                        int32_t Mode) {
  // Top and Bottom become the across range, Left and Right the along range.
  softShadow(Canvas, Bitmap, Top, Left, Bottom, Right, Mode, true);
}

}  // namespace varnexa
