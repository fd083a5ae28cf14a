#include "viewer/view_background.h"

#include <algorithm>
#include <limits>

#include "bitmap/bitmap.h"
#include "bitmap/canvas.h"
#include "bitmap/decorations.h"
#include "foundation/pack_startup.h"
#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/image_control.h"
#include "processing/soft_shadows.h"

namespace varnexa {

namespace {

// The soft shadow bands of vxbsCropShadow are six pixels deep; the smooth
// mode of the foundation's shadow routines.
constexpr int32_t kShadowDepth = 6;
constexpr int32_t kSmoothShadowMode = 2;
constexpr TColor kPhotoSurround = 0xB0B0B0;
constexpr TColor kStyledFrame = 0x808080;

// A coordinate sum kept inside the 32-bit range, so that a huge rectangle
// cannot wrap around.
int32_t clampedSum(int64_t a, int64_t b) noexcept {
  return int32_t(std::clamp<int64_t>(a + b, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void fill(TCanvas* Canvas, const TRect& Rect, TColor Color, TBrushStyle Style) {
  TBrush* brush = Canvas->Brush();
  brush->SetColor(Color);
  brush->SetStyle(Style);
  Canvas->FillRect(Rect);
}

// A one-pixel frame in Color around Rect (the frame lies just outside it),
// pen mode copy, no fill.
void frameOutside(TCanvas* Canvas, const TRect& Rect, TColor Color) {
  TPen* pen = Canvas->Pen();
  pen->SetMode(pmCopy);
  pen->SetStyle(psSolid);
  pen->SetWidth(1);
  pen->SetColor(Color);
  Canvas->Brush()->SetStyle(bsClear);
  Canvas->Rectangle(Rect.Left - 1, Rect.Top - 1, Rect.Right + 1, Rect.Bottom + 1);
}

// The sunken 3-D edge of the platform around Rect (two pixels inside it).
void sunkenEdge(TCanvas* Canvas, const TRect& Rect) {
  if (Rect.Width() < 2 || Rect.Height() < 2) return;
  VXDrawBevel(Canvas, Rect.Left, Rect.Top, Rect.Right - 1, Rect.Bottom - 1, clBtnShadow, clBtnHighlight);
  if (Rect.Width() < 4 || Rect.Height() < 4) return;
  VXDrawBevel(Canvas, Rect.Left + 1, Rect.Top + 1, Rect.Right - 2, Rect.Bottom - 2, cl3DDkShadow, cl3DLight);
}

uint32_t rgbOf(TColor Color) noexcept { return uint32_t(ColorToRGB(Color)) & 0xFFFFFF; }

struct Chessboard {
  TCanvas* canvas;
  TBitmap* bitmap;
  TColor color;
  TColor second;
  int32_t size;
  TBrushStyle brushStyle;
  bool canvasOnly;

  void paint(const TRect& R) const {
    if (R.IsEmpty()) return;
    if (!canvasOnly && bitmap != nullptr && brushStyle == bsSolid && bitmap->BitsPerPixel() == 24)
      paintRows(R);
    else
      paintSquares(R);
  }

  // Straight into the 24-bit rows, Color in the top-left square. Rows and
  // columns outside the bitmap are skipped.
  void paintRows(const TRect& R) const {
    const uint32_t colours[2] = {rgbOf(color), rgbOf(second)};
    const int32_t top = std::max(R.Top, 0), bottom = std::min(R.Bottom, bitmap->Height());
    const int32_t left = std::max(R.Left, 0), right = std::min(R.Right, bitmap->Width());
    for (int32_t y = top; y < bottom; ++y) {
      auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
      const int64_t rowParity = (int64_t(y) - R.Top) / size;
      for (int32_t x = left; x < right; ++x) {
        const uint32_t c = colours[(rowParity + (int64_t(x) - R.Left) / size) & 1];
        uint8_t* p = row + std::size_t(x) * 3;
        p[0] = uint8_t(c >> 16);
        p[1] = uint8_t(c >> 8);
        p[2] = uint8_t(c);
      }
    }
  }

  // One fill per square, the second colour in the top-left square; squares
  // outside the canvas's clip are skipped.
  void paintSquares(const TRect& R) const {
    const TRect clip = canvas->ClipRect();
    const int64_t left = std::max<int64_t>(R.Left, clip.Left), right = std::min<int64_t>(R.Right, clip.Right);
    const int64_t top = std::max<int64_t>(R.Top, clip.Top), bottom = std::min<int64_t>(R.Bottom, clip.Bottom);
    if (left >= right || top >= bottom) return;
    const int64_t firstCol = (left - R.Left) / size, lastCol = (right - 1 - R.Left) / size;
    const int64_t firstRow = (top - R.Top) / size, lastRow = (bottom - 1 - R.Top) / size;
    for (int64_t j = firstRow; j <= lastRow; ++j) {
      for (int64_t i = firstCol; i <= lastCol; ++i) {
        const int64_t x = R.Left + i * size, y = R.Top + j * size;
        const TRect square{int32_t(x), int32_t(y), int32_t(std::min<int64_t>(x + size, R.Right)),
                           int32_t(std::min<int64_t>(y + size, R.Bottom))};
        fill(canvas, square, ((i + j) & 1) == 0 ? second : color, brushStyle);
      }
    }
  }
};

void drawWallpaper(TCanvas* Canvas, TPicture* Wallpaper, TVXWallpaperStyle Style, int32_t Width, int32_t Height) {
  if (Wallpaper == nullptr || !Wallpaper->HasBitmap()) return;
  TBitmap* graphic = Wallpaper->Bitmap();
  if (graphic->Empty()) return;
  switch (Style) {
    case vxwoNormal:
      Canvas->Draw(0, 0, graphic);
      break;
    case vxwoStretch:
      Canvas->StretchDraw(TRect{0, 0, Width, Height}, graphic);
      break;
    case vxwoTile: {
      const int32_t w = graphic->Width(), h = graphic->Height();
      for (int64_t y = 0; y < Height; y += h)
        for (int64_t x = 0; x < Width; x += w) Canvas->Draw(int32_t(x), int32_t(y), graphic);
      break;
    }
  }
}

TBrushStyle hatchOf(TVXBackgroundStyle Style) noexcept {
  switch (Style) {
    case vxbsHorizontal: return bsHorizontal;
    case vxbsVertical: return bsVertical;
    case vxbsFDiagonal: return bsFDiagonal;
    case vxbsBDiagonal: return bsBDiagonal;
    case vxbsCross: return bsCross;
    default: return bsDiagCross;
  }
}

// The second colour of the chessboard and the diagonals: Color2 when set,
// the light grey 0xE1E1E1 when Color is a system colour, else the complement
// of Color.
TColor derivedSecondColor(TColor Color, TColor Color2) noexcept {
  if (Color2 != clNone) return Color2;
  if (Color < 0) return 0xE1E1E1;
  return TColor(uint32_t(Color) ^ 0xFFFFFFu) & 0xFFFFFF;
}

}  // namespace

void VXDrawBackground(TCanvas* Canvas, TBitmap* Bitmap, TVXBackgroundStyle Style, TColor Color, TColor Color2,
                      int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t ImageLeft, int32_t ImageTop,
                      int32_t ImageRight, int32_t ImageBottom, int32_t ChessboardSize,
                      TBrushStyle ChessboardBrushStyle, TColor GradientEndColor, TPicture* Wallpaper,
                      TVXWallpaperStyle WallpaperStyle, TVXBitmap* BlurredImage, bool CanvasOnly, TControl* Control,
                      bool DesignerBlank) {
  if (Canvas == nullptr || Width <= 0 || Height <= 0) return;
  const TRect all{X, Y, clampedSum(X, Width), clampedSum(Y, Height)};
  const TRect image{ImageLeft, ImageTop, ImageRight, ImageBottom};
  const int64_t imageWidth = int64_t(ImageRight) - ImageLeft, imageHeight = int64_t(ImageBottom) - ImageTop;
  // The frame and shadow styles need an image more than one pixel wide and
  // high.
  const bool imageShown = imageWidth > 1 && imageHeight > 1;
  const Chessboard chessboard{Canvas,       Bitmap, Color, derivedSecondColor(Color, Color2),
                              std::max(ChessboardSize, 1), ChessboardBrushStyle, CanvasOnly};

  if (DesignerBlank && (Style == vxbsCropped || Style == vxbsCropShadow || Style == vxbsSoftShadow)) {
    fill(Canvas, all, Color, bsSolid);
    drawWallpaper(Canvas, Wallpaper, WallpaperStyle, Width, Height);
    return;
  }

  switch (Style) {
    case vxbsSolid:
      fill(Canvas, all, Color, bsSolid);
      break;
    case vxbsHorizontal:
    case vxbsVertical:
    case vxbsFDiagonal:
    case vxbsBDiagonal:
    case vxbsCross:
    case vxbsDiagCross:
      // A hatch brush leaves the ground between its lines alone.
      if (Color2 != clNone) {
        fill(Canvas, all, Color, bsSolid);
        fill(Canvas, all, Color2, hatchOf(Style));
      } else {
        fill(Canvas, all, Color, hatchOf(Style));
      }
      break;
    case vxbsChessboard:
      chessboard.paint(all);
      break;
    case vxbsPhotoLike:
      fill(Canvas, all, Color == clBtnFace || Color == clBlack || Color == clNone ? kPhotoSurround : Color, bsSolid);
      if (imageWidth > 1 || imageHeight > 1) frameOutside(Canvas, image, clBlack);
      chessboard.paint(image);
      break;
    case vxbsDiagonals: {
      fill(Canvas, all, Color, bsSolid);
      TVXCanvas canvas(Canvas, true, true);
      canvas.Pen()->SetMode(pmCopy);
      canvas.Pen()->SetStyle(psSolid);
      canvas.Pen()->SetWidth(1);
      canvas.Pen()->SetColor(derivedSecondColor(Color, Color2));
      canvas.DrawLine(all.Left, all.Top, all.Right, all.Bottom);
      canvas.DrawLine(all.Right, all.Top, all.Left, all.Bottom);
      break;
    }
    case vxbsCropped:
      fill(Canvas, all, clBtnFace, bsSolid);
      if (imageShown) {
        if (VXStyleServicesEnabled(Control)) {
          frameOutside(Canvas, image, kStyledFrame);
        } else {
          const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
          sunkenEdge(Canvas, TRect{clampedSum(ImageLeft, -int64_t(settings->EdgeX)),
                                   clampedSum(ImageTop, -int64_t(settings->EdgeY)),
                                   clampedSum(ImageRight, settings->EdgeX), clampedSum(ImageBottom, settings->EdgeY)});
        }
      }
      break;
    case vxbsCropShadow:
      fill(Canvas, all, Color, bsSolid);
      if (imageShown) {
        // Column k of the right band runs down to k rows below the image,
        // row k of the bottom band to k - 1 columns right of it: the square
        // beyond the corner is split along its diagonal. The bottom band's
        // routine ends row k at Right - 3 + k, hence Right = image right + 2.
        VXDrawSoftShadow(Canvas, Bitmap, ImageRight, ImageTop, clampedSum(ImageRight, kShadowDepth - 1),
                         clampedSum(ImageBottom, 3), kSmoothShadowMode);
        VXDrawSoftShadowEx(Canvas, Bitmap, ImageLeft, ImageBottom, clampedSum(ImageRight, 2),
                           clampedSum(ImageBottom, kShadowDepth - 1), kSmoothShadowMode);
      }
      break;
    case vxbsGradient:
      if (VXLoadMsImg32()) (void)VXGradientFillRect(all, Canvas, Color, GradientEndColor, true);
      break;
    case vxbsSoftShadow:
      if (Bitmap != nullptr) {
        fill(Canvas, all, Color, bsSolid);
        if (imageShown) VXDrawBlurredShadow(Bitmap, ImageLeft, ImageTop, ImageRight, ImageBottom);
      }
      break;
    case vxbsBlurredImage:
      if (BlurredImage != nullptr && !BlurredImage->IsEmpty())
        BlurredImage->DrawToCanvas(Canvas, 0, 0);
      else
        fill(Canvas, all, Color, bsSolid);
      break;
  }
  drawWallpaper(Canvas, Wallpaper, WallpaperStyle, Width, Height);
}

bool VXStyleServicesEnabled(TControl* Control) noexcept { return false; }

TColor VXGetStyleColor(TControl* Control, int32_t Element, TColor Color, bool Force, bool ClientStyled) noexcept {
  // Without a style engine no style colour replaces a system colour.
  return Color;
}

}  // namespace varnexa
