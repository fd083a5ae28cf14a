#include "viewer/view_background.h"

namespace varnexa {

void VXDrawBackground(TCanvas* Canvas, TBitmap* Bitmap, TVXBackgroundStyle Style, TColor Color, TColor Color2,
                      int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t ImageLeft, int32_t ImageTop,
                      int32_t ImageRight, int32_t ImageBottom, int32_t ChessboardSize,
                      TBrushStyle ChessboardBrushStyle, TColor GradientEndColor, TPicture* Wallpaper,
                      TVXWallpaperStyle WallpaperStyle, TVXBitmap* BlurredImage, bool CanvasOnly, TControl* Control,
                      bool DesignerBlank) {}

TColor VXDerivedSecondColor(TColor Color, TColor Color2) noexcept {
  if (Color2 != clNone) return Color2;
  if (Color < 0) return 0xE1E1E1;
  return Color ^ 0xFFFFFF;
}

bool VXStyleServicesEnabled(TControl* Control) noexcept { return false; }

TColor VXGetStyleColor(TControl* Control, int32_t Element, TColor Color, bool Force, bool ClientStyled) noexcept {
  return Color;
}

}  // namespace varnexa
