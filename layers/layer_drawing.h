#pragma once
// The drawing routines the layer kinds call from RenderToBitmap: basic shapes,
// outlines, line end shapes, angles and the measures shown on rulers. They
// draw in destination pixels; ScaleX and ScaleY are destination pixels per
// layer pixel. They keep nothing between calls: what a layer needs again
// (the drawn outline, end-shape points, occupied rectangles) comes back
// through the arguments.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "foundation/enumerations.h"
#include "layers/layer_types.h"
#include "platform/gui/colors.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TVXCanvas;
class TFont;

// What a drawing call is for (the Purpose argument).
inline constexpr uint8_t kLayerDrawView = 0;
inline constexpr uint8_t kLayerDrawCopy = 1;
inline constexpr uint8_t kLayerDrawSizeToContent = 2;
inline constexpr uint8_t kLayerDrawMeasure = 3;

// A point that a line or angle layer has not placed yet has an X of this
// value or less.
inline constexpr int32_t kLayerUnsetPoint = -1000000;

enum TVXLineEndShape : uint8_t {
  vxesNone,
  vxesArrow,
  vxesCircle,
  vxesDiamond,
  vxesArrow2,
  vxesReverseArrow,
  vxesBar,
  vxesDot
};

enum TVXAngleMode : uint8_t { vxaNormal, vxaInverted, vxaSmallOnly, vxaLargeOnly };

// What the end-shape routine drew, in layer pixels.
struct TVXEndShapeDrawInfo {
  TVXLineEndShape Shape = vxesNone;
  std::array<TPoint, 4> Points{};
  int32_t PointCount = 0;
};

// An ellipse, rounded rectangle or (any other shape) rectangle in the box,
// the border width scaled by min(ScaleX, ScaleY).
void VXDrawLayerShape(TVXCanvas& Canvas, int32_t X, int32_t Y, int32_t Width, int32_t Height, TColor BorderColor,
                      int32_t BorderWidth, double Opacity, TColor FillColor, TColor FillColor2,
                      TVXLayerGradient FillGradient, double FillOpacity, double ScaleX, double ScaleY, TVXShape Shape,
                      bool AntiAlias);

// Maps the outline Points (any coordinate range; its bounds fill the box)
// into the box turned by Angle degrees, keeping the width/height ratio A
// when A is not 0, and draws it closed or open. DrawnPoints receives the
// mapped outline in layer pixels unless this is a copy at another scale.
void VXDrawLayerPolygon(TVXCanvas& Canvas, int32_t X, int32_t Y, int32_t Width, int32_t Height, double ScaleX,
                        double ScaleY, const TDPointArrayRec& Points, bool Closed, TDPointArrayRec& DrawnPoints,
                        TColor BorderColor, int32_t BorderWidth, double Opacity, TColor FillColor, TColor FillColor2,
                        TVXLayerGradient FillGradient, double FillOpacity, bool AntiAlias, int32_t Angle, double A,
                        uint8_t Purpose);

// Draws one line end shape at (X, Y), pointing away from (FromX, FromY), with
// the canvas's pen and brush.
void VXDrawLineEndShape(TVXCanvas& Canvas, int32_t FromX, int32_t FromY, int32_t X, int32_t Y,
                        TVXLineEndShape Shape, int32_t Size, double ScaleX, double ScaleY, TVXEndShapeDrawInfo& Info);

// The two arms P0-P1-P2 of an angle with an arc at the vertex P1 and the
// formatted angle as a label. Points holds three points; unset ones have
// X <= kLayerUnsetPoint.
void VXDrawLayerAngle(TVXCanvas& Canvas, std::span<const TPoint> Points, double ScaleX, double ScaleY,
                      TColor LineColor, int32_t LineWidth, TVXAngleMode AngleMode, const std::string& LabelText,
                      int32_t LabelDecimalPlaces, TFont* LabelFont, bool AntiAlias, bool TextAntiAlias,
                      TPoint& TextDrawPos, TDPointArrayRec& DrawnPoints, uint8_t Purpose, TRect& OccupiedRect);

// Length of P1-P2 and area of a rectangle or ellipse, in measure units.
double VXLineLengthInUnits(const TDPoint& P1, const TDPoint& P2, TVXUnits Units, double DpiX, double DpiY);
std::string VXLineLengthText(const TDPoint& P1, const TDPoint& P2, TVXUnits Units, double DpiX, double DpiY);
double VXRectAreaInUnits(const TRect& R, TVXUnits Units, bool IsEllipse, double DpiX, double DpiY, double ZoomX,
                         double ZoomY);
std::string VXRectAreaText(const TRect& R, TVXUnits Units, bool IsEllipse, double DpiX, double DpiY, double ZoomX,
                           double ZoomY);

}  // namespace varnexa
