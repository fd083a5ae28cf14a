#pragma once
// SVG 1.1 output of a picture and its layers. The element writers return
// the text of one element (an empty text when there is nothing to draw, so
// callers concatenate freely); the document writer wraps the elements of all
// visible layers of a view, or one image of a bare bitmap, in the svg
// element and writes the lines. Numbers are integers in bitmap pixels.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "platform/gui/colors.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class IVXLayerViewer;
class TFont;
class TStream;
class TVXBitmap;

// "none" for clNone, else "#RRGGBB" in upper case.
VARNEXA_API std::string VXSVGColor(TColor Color);
// " transform="rotate(-a cx cy)"" with a = Round(Angle); empty for 0.
VARNEXA_API std::string VXSVGRotate(const TPoint& Center, double Angle);
// "  opacity="v"" with Alpha / 255 at two decimals at most; empty for 255.
VARNEXA_API std::string VXSVGOpacity(int32_t Alpha);

VARNEXA_API std::string VXSVGLine(const TPoint& P1, const TPoint& P2, int32_t Width, TColor Color, int32_t Alpha);
// A polygon (Closed) or polyline of the first Count points (no more than
// the array holds); empty without points. The double form rounds.
VARNEXA_API std::string VXSVGPolylineD(const std::vector<TDPoint>& Points, int32_t Count, bool Closed, int32_t Width,
                           TColor BorderColor, TColor FillColor, double Angle, const TPoint& Center, int32_t Alpha);
VARNEXA_API std::string VXSVGPolyline(const std::vector<TPoint>& Points, int32_t Count, bool Closed, int32_t Width,
                          TColor BorderColor, TColor FillColor, double Angle, const TPoint& Center, int32_t Alpha);
// A rect, rounded rect (radii 20), ellipse, or the shape's outline as a
// polygon; empty without visible border and fill, or when the shape has no
// outline to be had.
VARNEXA_API std::string VXSVGShape(TVXShape Shape, int32_t X, int32_t Y, int32_t Width, int32_t Height, int32_t BorderWidth,
                       TColor BorderColor, TColor FillColor, double Angle, int32_t Alpha, int32_t ShapeModifier);
// An image element with Bitmap embedded as Base64 data in the file format
// ImageFormat, followed by its border rectangle (when the border is
// visible). Empty for a bitmap narrower or lower than 2 pixels. Encoding
// errors pass to the caller.
VARNEXA_API std::string VXSVGImage(TVXBitmap* Bitmap, int32_t ImageFormat, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                       int32_t BorderWidth, TColor BorderColor, double Angle, int32_t Alpha);
// Text with the XML escapes of " < > ' & and the degree sign.
VARNEXA_API std::string VXSVGEscapeText(const std::string& Text);
// One text element placed in (X, Y, Width, Height) by Alignment and Layout.
VARNEXA_API std::string VXSVGText(const std::string& Text, TFont* Font, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                      TVXAlignment Alignment, TVXLayout Layout, double Angle, const TPoint& Center, int32_t Margin,
                      int32_t Alpha);
// One or more text elements: Text broken into lines that fit Rect less
// Margin (a word wider than that is broken where it reaches the right
// margin; LF breaks a line). A text that fits on one line is written once
// with the requested layout; lines past the bottom are dropped.
VARNEXA_API std::string VXSVGWrappedText(const std::string& Text, TFont* Font, const TRect& Rect, TVXAlignment Alignment,
                             TVXLayout Layout, double Angle, int32_t Margin, int32_t Alpha);

// Writes the document: the elements of View's visible layers that are not
// masks (in the box of all layers), or without a view one image element of
// Bitmap. To FileName when it is not empty, otherwise to Stream. Without any
// element nothing is written and the progress record's abort flag is set.
VARNEXA_API void VXExportSVG(TStream* Stream, const std::string& FileName, IVXLayerViewer* View, TVXBitmap* Bitmap,
                 int32_t ImageFormat, TProgressRec& Progress);

}  // namespace varnexa
