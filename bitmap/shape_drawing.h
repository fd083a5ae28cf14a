#pragma once
// Putting catalogue shapes on a surface: a shape with border, fill, gradient
// and smoothing on a drawing canvas or with plain GDI on a platform canvas,
// the simple frame figures of layers and objects, and the owner-drawn items
// of the shape and image pickers.

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/canvas.h"
#include "foundation/enumerations.h"
#include "platform/gui/gdi_handles.h"
#include "platform/gui/colors.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TCanvas;
class TCustomImageList;
class TGraphic;

// Draws Shape in the box (X, Y, Width, Height), fitted to its ratio as
// RatioMode asks (VXAdjustShapeRect). The border (BorderColor clNone: none)
// lies inside the box; FillColor clNone leaves the inside open; FillColor2
// and GradientDir give a gradient. Frames are filled with the alternate rule
// and stay hollow.
VARNEXA_API void VXDrawShape(TVXCanvas& Canvas, TVXShape Shape, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                 int32_t RatioMode, TColor BorderColor, int32_t BorderWidth, TColor FillColor, TColor FillColor2,
                 TVXGDIPlusGradient GradientDir, bool AntiAlias, int32_t Angle, int32_t ShapeModifier);

// The same outline with plain GDI: no gradient, no smoothing.
VARNEXA_API void VXDrawShapeGDI(TCanvas* Canvas, TVXShape Shape, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                    int32_t RatioMode, TColor BorderColor, int32_t BorderWidth, TColor FillColor, int32_t Angle,
                    int32_t ShapeModifier);

// An ellipse (vxsEllipse), a rounded rectangle (vxsRoundRect, corners of
// RoundSize) or a rectangle (any other shape) with the canvas's own figures;
// a box one pixel wide or high is always a rectangle.
VARNEXA_API void VXDrawBasicShape(TVXCanvas& Canvas, int32_t X, int32_t Y, int32_t Width, int32_t Height, TColor BorderColor,
                      int32_t BorderWidth, double BorderOpacity, TColor FillColor, TColor FillColor2,
                      TVXGDIPlusGradient GradientDir, double FillOpacity, TVXShape Shape, int32_t RoundSize,
                      bool AntiAlias);

// A new region of the shape in the box, fitted as RatioMode asks and turned
// by Angle degrees; the caller deletes it. The ellipse and the unturned
// rectangle are regions of their own kind, every other shape the polygon of
// its outline under the winding rule (a turned outline keeps its ratio).
VARNEXA_API HRGN VXCreateShapeRegion(TVXShape Shape, int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t RatioMode,
                         int32_t Angle);
VARNEXA_API HRGN VXCreateShapeRegion(TVXShape Shape, const TRect& Rect, int32_t RatioMode, int32_t Angle);

// One item of an owner-drawn shape list: the background in the canvas's
// brush, the shape filled with Color in a square at the left and, with
// ShowText, its name beside it. Disabled items are grey.
VARNEXA_API void VXDrawShapeListItem(TCanvas* Canvas, const TRect& Rect, bool Enabled, TVXShape Shape, TColor Color,
                         bool ShowText);

// One item of an owner-drawn list with an image: the image of Images at
// ImageIndex at the left (greyed when disabled) and Text beside it, cut with
// "..." to the room left; without an image the text alone.
VARNEXA_API void VXDrawImageListItem(TCanvas* Canvas, const TRect& Rect, bool Enabled, const std::string& Text,
                         TCustomImageList* Images, int16_t ImageIndex);

// Fills (0, 0) - (Width, Height) with copies of Graphic.
VARNEXA_API void VXTileGraphic(TCanvas* Canvas, int32_t Width, int32_t Height, TGraphic* Graphic);

namespace detail {

// What VXCreateShapeRegion makes a region of: the ellipse in the fitted box,
// the box itself, or the outline under the winding rule.
struct ShapeFigure {
  enum Kind : uint8_t { ellipse, rectangle, polygon };
  Kind kind = polygon;
  TRect box;
  std::vector<TPoint> outline;
};
ShapeFigure shapeRegionFigure(TVXShape Shape, int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t RatioMode,
                              int32_t Angle);

// The outline of the shape as VXDrawShape and VXDrawShapeGDI draw it, in
// canvas pixels; BorderWidth comes back as drawn (0 without a border
// colour). Raises as VXGetShapePoints does.
std::vector<TPoint> shapeDrawingOutline(TVXShape Shape, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                                        int32_t RatioMode, TColor BorderColor, int32_t& BorderWidth, int32_t Angle,
                                        int32_t ShapeModifier);

}  // namespace detail

}  // namespace varnexa
