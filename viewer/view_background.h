#pragma once
// The viewers' background painter, the style colour mapping and the pack's
// style hook for the viewer controls.

#include <cstdint>

#include "foundation/enumerations.h"
#include "platform/gui/colors.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/export.h"
#include "viewer/view_types.h"

namespace varnexa {

class TBitmap;
class TCanvas;
class TControl;
class TPicture;
class TVXBitmap;

// Paints Style over the rectangle (X, Y, Width, Height) of Canvas, then the
// wallpaper. Bitmap is the platform bitmap behind Canvas, or nullptr. Color2
// is the second colour (clNone: not set). The image rectangle (ImageLeft,
// ImageTop)-(ImageRight, ImageBottom), right and bottom excluded, is where
// the viewer draws its image: the frame, shadow and photo styles follow it.
// With CanvasOnly the chessboard is never written straight into Bitmap's
// rows. Control is the viewer (for the style check of vxbsCropped);
// DesignerBlank tells that it sits in the form designer showing a blank
// view. A rectangle without width or height paints nothing; a chessboard
// size below 1 counts as 1.
VARNEXA_API void VXDrawBackground(TCanvas* Canvas, TBitmap* Bitmap, TVXBackgroundStyle Style, TColor Color, TColor Color2,
                      int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t ImageLeft, int32_t ImageTop,
                      int32_t ImageRight, int32_t ImageBottom, int32_t ChessboardSize,
                      TBrushStyle ChessboardBrushStyle, TColor GradientEndColor, TPicture* Wallpaper,
                      TVXWallpaperStyle WallpaperStyle, TVXBitmap* BlurredImage, bool CanvasOnly, TControl* Control,
                      bool DesignerBlank);

// Whether the platform's style services (a visual style) are active for
// Control. This platform has no style engine: always false.
VARNEXA_API bool VXStyleServicesEnabled(TControl* Control) noexcept;

// The colour to paint for Color in painting element Element (0 a viewer's
// background, 2 its gradient end colour): the active style's colour for the
// element when styles apply to Control (Force, or ClientStyled: the control's
// style elements include its client area) and Color is a default system
// colour; any other colour unchanged. Without a style engine every colour is
// returned unchanged.
VARNEXA_API TColor VXGetStyleColor(TControl* Control, int32_t Element, TColor Color, bool Force, bool ClientStyled) noexcept;

}  // namespace varnexa
