#pragma once
// What a viewer draws over its image: the zone cursor of the brush-like
// tools, the three display grids and the soft-crop shading. The routines take
// what they need as arguments; the viewer decides when they apply.
//
// The grids draw with the global settings' GridPen (its colour, style,
// width and mode). With GridMajorStep > 1 every line whose index is a
// multiple of it uses the alternate mode: pmNotCopy when the pen's mode is
// pmCopy, else pmCopy.

#include <cstdint>
#include <functional>

#include "platform/gui/colors.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"
#include "viewer/view_types.h"

namespace varnexa {

class TCanvas;
class TVXBitmap;

// The client facts the zone cursor needs.
struct VARNEXA_API ZoneCursorArea {
  int32_t ClientWidth = 0;
  int32_t ClientHeight = 0;
  // The client area without the ruler areas: drawing is clipped to it.
  TRect ImageArea;
  // The clone tool is active: the returned rectangle grows by 12 pixels.
  bool CloneTool = false;
};

// Draws the zone cursor inverted (pmNot, clear brush) around CenterPt: the
// shape in the box of SizeX x SizeY when both are at least 6, and with
// DrawCrossHair a cross-hair (arm 13, shorter for sizes from 24 on). Rect
// receives the area drawn (empty when nothing was). Nothing is drawn for
// vxcsDefault or a centre outside the client area. The canvas's pen mode and
// brush style are restored.
VARNEXA_API void PaintZoneCursor(TCanvas* Canvas, TVXCursorShape Shape, TPoint CenterPt, int32_t SizeX, int32_t SizeY,
                     bool DrawCrossHair, TRect& Rect, const ZoneCursorArea& Area);

// The drawing geometry of the layer the pixel grid follows.
struct VARNEXA_API PixelGridParams {
  // Where the layer lies on screen.
  int32_t DestX = 0, DestY = 0, DestWidth = 0, DestHeight = 0;
  // The layer's bitmap size in pixels.
  int32_t SrcWidth = 0, SrcHeight = 0;
  // The bitmap pixel to frame; x or y below 0: none.
  TPoint HighlightedPixel{-1, -1};
  TColor HighlightedPixelColor = clRed;
  // The layer's bitmap-to-screen conversion of a bitmap point.
  std::function<TPoint(int32_t bx, int32_t by)> Bmp2Scr;
};

// One line per bitmap column and row edge across the layer's destination,
// then the highlighted pixel framed by a rounded rectangle (2-pixel pen).
// Nothing for a layer without source pixels.
VARNEXA_API void PaintPixelGrid(TCanvas* Canvas, const PixelGridParams& P);

// Guide lines over the image (extent ExtentX x ExtentY on screen at
// OffsetX, OffsetY) whose density follows the global GuidelineCount and the
// client size.
VARNEXA_API void PaintGuideLines(TCanvas* Canvas, int32_t ExtentX, int32_t ExtentY, int32_t OffsetX, int32_t OffsetY,
                     int32_t ClientWidth, int32_t ClientHeight);

// What PaintRulerGuides reads of one ruler (the horizontal ruler gives the
// vertical lines, the vertical ruler the horizontal lines).
struct VARNEXA_API RulerGuideAxis {
  // Screen pixels per ruler unit; nothing is drawn when it is not positive.
  double DotPerUnit = 1;
  // The ruler value at the near edge of the image area.
  double ViewPos = 0;
  // Values grow from the far edge.
  bool Inverted = false;
  // Units between labels; nothing is drawn when it is not positive.
  double LabelFrequency = 1;
  // Minimum pixels between labels: the frequency doubles until reached.
  int32_t MinLabelSpacing = 0;
  bool DisplayNegativeValues = false;
  // The ruler areas at the near (left or top) and far (right or bottom) end
  // of this axis, and at the near and far end of the other axis, which bound
  // the lines' length.
  int32_t NearRulerArea = 0, FarRulerArea = 0;
  // The client extent along this axis.
  int32_t ClientExtent = 0;
  // The working bitmap's extent along this axis (width for the horizontal
  // ruler, height for the vertical one): values from 0 to it get a line
  // (others only with DisplayNegativeValues).
  double BitmapExtent = 0;
};

// Lines at the rulers' label positions: vertical lines from Horizontal,
// horizontal lines from Vertical, each spanning the other axis's client
// extent without its ruler areas.
VARNEXA_API void PaintRulerGuides(TCanvas* Canvas, const RulerGuideAxis& Horizontal, const RulerGuideAxis& Vertical);

// Shades the 24-bit Dest outside layer 0. Inside holds layer 0's drawing
// rectangle in client pixels as x, y, width, height in Left, Top, Right,
// Bottom. vxsfGrid paints every outside pixel whose x + y is even mid grey
// (128, 128, 128), the column x + width and the row y + height counting as
// inside; vxsfAdd adds SoftCropValue to each channel of every outside pixel,
// clamped to 0..255. Other modes and other pixel formats change nothing.
VARNEXA_API void ApplySoftCrop(TVXBitmap* Dest, TVXSoftCropMode Mode, int32_t SoftCropValue, const TRect& Inside);

}  // namespace varnexa
