#pragma once
// The catalogue of the pack's hundred named shapes (TVXShape) and the
// outline generator every user of a shape goes through: layers, the PDF
// writer, SVG export, regions and the pickers all get one geometry from
// VXGetShapePoints, so a shape looks the same wherever it appears.
//
// Outlines are built in unit coordinates (roughly 0 .. 1, y downward) from
// an ellipse arc, a regular polygon or star, a radial figure, a point table
// or a drawn path, then oriented, mapped to pixels and stretched into the
// caller's box (shape_outlines.cpp, shape_outline_data.cpp).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/enumerations.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

// No outline has more points than this; callers size their buffers to it.
inline constexpr int32_t kVXMaxShapePoints = 1000;

// Writes the closed outline of Shape fitted into the box (Left, Top) -
// (Left + Width - 1, Top + Height - 1), turned by Angle degrees clockwise,
// into Points[0 .. Count - 1]. ShapeModifier is the sweep of an ellipse
// segment, the sides or points of the custom polygon, star and explosion, or
// the teeth of the custom radial shapes. AspectRatio 1.0 stands for Width /
// Height: the ratio of the box the outline will finally be shown in, so that
// round details stay round there. KeepAspectRatio matters only for angles
// that are not multiples of 90. Raises EVXException when the outline cannot
// be made, and also when Points has room for fewer points than the outline
// needs; Points and Count are then left as they were.
VARNEXA_API void VXGetShapePoints(std::span<TPoint> Points, int32_t& Count, TVXShape Shape, int32_t Left, int32_t Top,
                      int32_t Width, int32_t Height, int32_t Angle, bool KeepAspectRatio, int32_t ShapeModifier,
                      double AspectRatio);

// The display name of the shape; empty for a value beyond the catalogue.
VARNEXA_API std::string VXShapeName(TVXShape Shape);

// A tooth, petal or ray count for the custom radial shapes: below 2 or above
// 30 becomes 12, then it is raised to the next divisor of 360 from
// {3, 4, 5, 6, 8, 9, 10, 12, 15, 18, 20, 24, 30}.
VARNEXA_API int32_t VXNormaliseRadialCount(int32_t N);

// The shape's natural width-to-height ratio; 0 when it has none of its own.
VARNEXA_API double VXShapeAspectRatio(TVXShape Shape);

// Fits the box to the shape's ratio (turned by Angle) as RatioMode asks: 0
// leaves it, 1 always fits (a ratio of 1 for shapes without one), 2 fits
// only shapes with a ratio of their own. The fitted box is the largest of
// that ratio centred in the old one.
VARNEXA_API void VXAdjustShapeRect(int32_t& X, int32_t& Y, int32_t& W, int32_t& H, int32_t Angle, int32_t RatioMode,
                       TVXShape Shape);

namespace detail {

// VXGetShapePoints in the form the layers' and the document builder's
// outline hooks take: the standard form of the shape (no modifier, the
// ratio not kept when turned); returns the number of points written.
int32_t catalogueShapeOutline(std::vector<TPoint>& Points, TVXShape Shape, int32_t X, int32_t Y, int32_t Width,
                              int32_t Height, int32_t Angle, double AspectFactor);

}  // namespace detail

}  // namespace varnexa
