#pragma once
// The drawing routines the layer kinds call from RenderToBitmap: basic shapes,
// outlines, line end shapes, angles and the measures shown on rulers. They
// draw in destination pixels; ScaleX and ScaleY are destination pixels per
// layer pixel. They keep nothing between calls: what a layer needs again
// (the drawn outline, end-shape points, occupied rectangles) comes back
// through the arguments.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "foundation/enumerations.h"
#include "layers/layer_types.h"
#include "platform/gui/colors.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TCanvas;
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

enum TVXLineLabelPos : uint8_t {
  vxlpHide,
  vxlpAtStart,
  vxlpAtEnd,
  vxlpAbove,
  vxlpBelow,
  vxlpAutoAbove,
  vxlpAutoBelow
};

enum TVXTextOverflow : uint8_t { vxoTruncate, vxoShrink, vxoHide };

// What the end-shape routine drew, in layer pixels.
struct VARNEXA_API TVXEndShapeDrawInfo {
  TVXLineEndShape Shape = vxesNone;
  std::array<TPoint, 4> Points{};
  int32_t PointCount = 0;
};

// An ellipse, rounded rectangle or (any other shape) rectangle in the box,
// the border width scaled by min(ScaleX, ScaleY).
VARNEXA_API void VXDrawLayerShape(TVXCanvas& Canvas, int32_t X, int32_t Y, int32_t Width, int32_t Height, TColor BorderColor,
                      int32_t BorderWidth, double Opacity, TColor FillColor, TColor FillColor2,
                      TVXLayerGradient FillGradient, double FillOpacity, double ScaleX, double ScaleY, TVXShape Shape,
                      bool AntiAlias);

// Maps the outline Points (any coordinate range; its bounds fill the box)
// into the box turned by Angle degrees, keeping the width/height ratio A
// when A is not 0, and draws it closed or open. DrawnPoints receives the
// mapped outline in layer pixels unless this is a copy at another scale.
VARNEXA_API void VXDrawLayerPolygon(TVXCanvas& Canvas, int32_t X, int32_t Y, int32_t Width, int32_t Height, double ScaleX,
                        double ScaleY, const TDPointArrayRec& Points, bool Closed, TDPointArrayRec& DrawnPoints,
                        TColor BorderColor, int32_t BorderWidth, double Opacity, TColor FillColor, TColor FillColor2,
                        TVXLayerGradient FillGradient, double FillOpacity, bool AntiAlias, int32_t Angle, double A,
                        uint8_t Purpose);

// Draws one line end shape at (X, Y), pointing away from (FromX, FromY), with
// the canvas's pen and brush.
VARNEXA_API void VXDrawLineEndShape(TVXCanvas& Canvas, int32_t FromX, int32_t FromY, int32_t X, int32_t Y,
                        TVXLineEndShape Shape, int32_t Size, double ScaleX, double ScaleY, TVXEndShapeDrawInfo& Info);

// The two arms P0-P1-P2 of an angle with an arc at the vertex P1 and the
// formatted angle as a label. Points holds three points; unset ones have
// X <= kLayerUnsetPoint.
VARNEXA_API void VXDrawLayerAngle(TVXCanvas& Canvas, std::span<const TPoint> Points, double ScaleX, double ScaleY,
                      TColor LineColor, int32_t LineWidth, TVXAngleMode AngleMode, const std::string& LabelText,
                      int32_t LabelDecimalPlaces, TFont* LabelFont, bool AntiAlias, bool TextAntiAlias,
                      TPoint& TextDrawPos, TDPointArrayRec& DrawnPoints, uint8_t Purpose, TRect& OccupiedRect);

// Draws Text framed, aligned and turned by Angle degrees in the box (Left,
// Top) - (Right, Bottom): frame and fill in BorderShape (turned by
// BorderRotate, kept at ratio A when A is not 0), the text cut with "...",
// shrunk or hidden when it does not fit (TextOverflow; never with WordWrap
// or when sizing to content). TextRect receives the text's box in layer
// pixels, OccupiedRect what was covered ((-1, -1, -1, -1) for nothing) and,
// when sizing to content, ContentSize the box the content needs. Purposes
// 2 and 3 draw nothing. Frames other than the rectangle and the ellipse need
// the shape outline generator (detail::installLayerShapeOutline); without
// one such a shape gets no frame and no fill.
VARNEXA_API void VXDrawLayerText(TVXCanvas& Canvas, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, double ScaleX,
                     double ScaleY, const std::string& Text, TFont* Font, TVXAlignment Alignment, TVXLayout Layout,
                     int32_t Angle, TVXTextOverflow TextOverflow, uint8_t ShrinkAnchor, bool WordWrap,
                     int32_t MaxTextWidth, TColor BorderColor, int32_t BorderWidth, double BorderOpacity,
                     TColor FillColor, TColor FillColor2, TVXLayerGradient FillGradient, double FillOpacity,
                     double HorzMargin, double VertMargin, double TextOffsetX, double TextOffsetY, bool AutoSize,
                     bool AntiAlias, TVXShape BorderShape, int32_t BorderRotate, double A, TRect& TextRect,
                     TDPointArrayRec& CachedShapePoints, TDPointArrayRec& DrawnPoints, TRect& OccupiedRect,
                     uint8_t Purpose, TPoint& ContentSize);

namespace detail {

// Writes the closed outline of Shape fitted into the box (X, Y, Width,
// Height), turned by Angle degrees, into Points and returns how many points
// it wrote (at most Points.size()). The shape catalogue's generator is in
// place from the start; another may be installed in its stead.
using LayerShapeOutline = std::function<int32_t(std::vector<TPoint>& Points, TVXShape Shape, int32_t X, int32_t Y,
                                                int32_t Width, int32_t Height, int32_t Angle, double AspectFactor)>;
// Installs Generator (an empty one uninstalls it); returns the one before.
LayerShapeOutline installLayerShapeOutline(LayerShapeOutline Generator);
// The generator installed now (empty when none is).
LayerShapeOutline currentLayerShapeOutline();

}  // namespace detail

// A line from Points[0] to Points[1] (layer pixels; nothing when the first
// is unset), bent into an arc by Curve, with its end shapes (the start shape
// at the second point, the end shape at the first) and a label at an end or
// along the line; a ruler's label is its length in RulerUnits. Purposes 2 and
// 3 draw nothing and give the geometry alone.
VARNEXA_API void VXDrawLayerLine(TVXCanvas& Canvas, int32_t X, int32_t Y, int32_t AreaWidth, int32_t AreaHeight,
                     std::span<const TPoint> Points, double ScaleX, double ScaleY, TColor LineColor,
                     int32_t LineWidth, TVXLineEndShape StartShape, TVXLineEndShape EndShape, int32_t ShapeSize,
                     TColor ShapeFillColor, double Curve, TVXLineLabelPos LabelPosition, const std::string& LabelText,
                     TVXAlignment LabelAlignment, TFont* LabelFont, TVXTextOverflow TextOverflow, TVXShape LabelShape,
                     TColor BorderColor, int32_t BorderWidth, double BorderOpacity, TColor FillColor,
                     TColor FillColor2, TVXLayerGradient FillGradient, double FillOpacity, double LabelHorzMargin,
                     double LabelVertMargin, bool AntiAlias, bool TextAntiAlias, bool IsRuler, TVXUnits RulerUnits,
                     double DpiX, double DpiY, TRect& LabelDrawRect, TPoint& TextDrawPos,
                     TVXEndShapeDrawInfo& StartShapeInfo, TVXEndShapeDrawInfo& EndShapeInfo,
                     TDPointArrayRec& DrawnPoints, TDPointArrayRec& CachedShapePoints, uint8_t Purpose,
                     TRect& OccupiedRect);

// What the rich-text frame needs of a rich-text editor. The editor lies above
// this module and implements it; the frame never paints the editor's text.
class VARNEXA_API IVXLayerRichTextEditor {
 public:
  virtual ~IVXLayerRichTextEditor() = default;
  // The width of the content laid out without a width limit, in pixels.
  virtual int32_t TextWidth() = 0;
  // The height of the content laid out in Width pixels (0: no limit).
  virtual int32_t TextHeight(int32_t Width) = 0;
  // Paints the content into Rect on Canvas at the given scale.
  virtual void PaintTo(TVXCanvas& Canvas, const TRect& Rect, double ScaleX, double ScaleY) = 0;
};

// The frame, fill, margins and layout of a rich text in the box (Left, Top) -
// (Right, Bottom), as the text routine has them without angle and overflow;
// the text's size comes from Editor, which, with PaintEditor, paints itself
// into TextRect (destination pixels) for every purpose. Without an editor
// the text is empty. WordWrap is the editor's own setting and only passed on
// by callers.
VARNEXA_API void VXDrawLayerRichTextFrame(TVXCanvas& Canvas, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                              double ScaleX, double ScaleY, IVXLayerRichTextEditor* Editor, bool PaintEditor,
                              TVXAlignment Alignment, TVXLayout Layout, bool WordWrap, TColor BorderColor,
                              int32_t BorderWidth, double BorderOpacity, TColor FillColor, TColor FillColor2,
                              TVXLayerGradient FillGradient, double FillOpacity, double HorzMargin, double VertMargin,
                              bool AutoSize, bool AntiAlias, TVXShape BorderShape, double A, TRect& TextRect,
                              TDPointArrayRec& CachedShapePoints, TDPointArrayRec& DrawnPoints, uint8_t Purpose,
                              TPoint& ContentSize);


// Paints one entry of an owner-drawn end-shape list on a platform canvas: the
// entry's background in the canvas's brush, a sample line ending in Shape
// (at its right end for the start list, its left end otherwise) and, with
// ShowText, the shape's name.
VARNEXA_API void VXDrawEndShapeItem(TCanvas* Canvas, const TRect& Rect, bool Enabled, TVXLineEndShape Shape, TColor PenColor,
                        TColor BrushColor, bool ShowText, bool IsStart);

// Length of P1-P2 and area of a rectangle or ellipse, in measure units.
VARNEXA_API double VXLineLengthInUnits(const TDPoint& P1, const TDPoint& P2, TVXUnits Units, double DpiX, double DpiY);
VARNEXA_API std::string VXLineLengthText(const TDPoint& P1, const TDPoint& P2, TVXUnits Units, double DpiX, double DpiY);
VARNEXA_API double VXRectAreaInUnits(const TRect& R, TVXUnits Units, bool IsEllipse, double DpiX, double DpiY, double ZoomX,
                         double ZoomY);
VARNEXA_API std::string VXRectAreaText(const TRect& R, TVXUnits Units, bool IsEllipse, double DpiX, double DpiY, double ZoomX,
                           double ZoomY);

}  // namespace varnexa
