#pragma once
// Fitting sizes into boxes, aspect ratios, zoom steps and angle ranges.
// Stateless; angles in degrees. Rectangles are TRect with Right and Bottom
// exclusive, except in VXCenterRectOn.
//
// Integer results that would leave the 32-bit range saturate at its ends.

#include <cstdint>

#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

// ---- Fitting ------------------------------------------------------------------

// Where a SrcWidth x SrcHeight image goes in the box BoxWidth x BoxHeight at
// (BoxX, BoxY).
// - The side that limits the fit is scaled to the box side when Shrink (image
//   larger) or Enlarge (image smaller) allows it, the other side follows with
//   the image's proportions; otherwise the image keeps its size. With Fill the
//   other side limits, so that the box is covered rather than contained.
// - Overflow (percent, 0..100; values outside are clamped) lets the limiting
//   side grow so that up to that share of the image lies outside the box,
//   while the other side still fits; 100 grows it until the other side fills
//   the box.
// - CenterH and CenterV centre the result in the box; otherwise it starts at
//   (BoxX, BoxY).
// A source or box side of 0 or less gives the empty rectangle at the box
// origin, (BoxX, BoxY, BoxX, BoxY): width and height 0 wherever the box lies.
VARNEXA_API TRect VXFitRectInArea(int32_t SrcWidth, int32_t SrcHeight, int32_t BoxWidth, int32_t BoxHeight, int32_t BoxX,
                      int32_t BoxY, bool Enlarge, bool Shrink, bool CenterH, bool CenterV, int32_t Overflow,
                      bool Fill);

// VXFitRectInArea with the box given as a rectangle.
VARNEXA_API TRect VXFitRectInRect(int32_t SrcWidth, int32_t SrcHeight, const TRect& Box, bool Enlarge, bool Shrink, bool CenterH,
                      bool CenterV, int32_t Overflow, bool Fill);

// VXFitRectInArea with the box in X, Y, Width, Height on entry; they receive
// the result as left, top, width and height.
VARNEXA_API void VXFitRectInAreaXYWH(int32_t SrcWidth, int32_t SrcHeight, int32_t& X, int32_t& Y, int32_t& Width,
                         int32_t& Height, bool Enlarge, bool Shrink, bool CenterH, bool CenterV, int32_t Overflow,
                         bool Fill);

// The width and height of a SrcWidth x SrcHeight image fitted into a box,
// keeping its proportions: shrunk when larger, enlarged only with Enlarge;
// with Fill the box is covered instead of contained. A side of 0 or less
// gives 0 x 0.
VARNEXA_API TSize VXFittedSize(int32_t SrcWidth, int32_t SrcHeight, int32_t BoxWidth, int32_t BoxHeight, bool Enlarge, bool Fill);

// Width x Height scaled by the smaller of MaxWidth / Width and
// MaxHeight / Height (enlarged as well as reduced), each side truncated and
// raised to 1 when it would be 0. A Width or Height of 0 leaves the outputs
// unchanged.
VARNEXA_API void VXFitSize(int32_t Width, int32_t Height, int32_t MaxWidth, int32_t MaxHeight, int32_t& OutWidth,
               int32_t& OutHeight);

// A W x H image fitted into a BoxW x BoxH box with a clipping of Clip percent
// (limited to 100). The side that limits the fit is the width when
// W / BoxW > H / BoxH, else the height. Clip 0 or less: the whole image fits
// the box keeping its proportions. Clip 1 to 99: (100 - Clip) percent of the
// limiting side spans the box; Clip 100: the image covers the box; in both
// the other side never exceeds the box. FullW x FullH is the whole scaled
// size, OutW x OutH that size cut to the box. Sizes round to the nearest
// integer, halves to even. A side or box side of 0 gives four zeros.
VARNEXA_API void VXFitSizeClipped(int32_t W, int32_t H, int32_t BoxW, int32_t BoxH, int32_t& OutW, int32_t& OutH,
                                  int32_t Clip, int32_t& FullW, int32_t& FullH);

// ---- Aspect ---------------------------------------------------------------------

// Source brought to the aspect TargetWidth : TargetHeight around its centre.
// The source is first limited to 0..MaxWidth x 0..MaxHeight on its size and
// to non-negative coordinates on its origin. Without Inside the rectangle
// grows to the aspect and may leave the limits; with Inside it shrinks and is
// kept within 0..MaxWidth x 0..MaxHeight.
// A target side of 0 or less names no aspect: the limited source rectangle is
// returned as it is.
VARNEXA_API TRect VXAspectCropRect(const TRect& Source, int32_t MaxWidth, int32_t MaxHeight, int32_t TargetWidth,
                       int32_t TargetHeight, bool Inside);

// The true width-to-height ratio of the rectangle whose perspective image is
// the quadrilateral (x1, y1) .. (x4, y4) (corners in order around it), with
// the image centre (cx, cy) as principal point. Where the perspective
// solution does not exist (parallel sides, or no real focal length) the ratio
// of the sides |p3 p4| / |p1 p4| is taken.
// The result is always finite and positive: a degenerate quadrilateral (three
// corners on a line, coinciding corners) for which neither gives such a ratio
// yields 1, so that callers sizing an image from it never divide by 0.
VARNEXA_API double VXPerspectiveCoefficients(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                 double y4, double cx, double cy);

// ---- Zoom -------------------------------------------------------------------------

// The next zoom percentage from Current, in (ZoomIn) or out: the steps 1, 5,
// 10, 25, 33, 50, 75, 100, 150, then by 100 up to 500 and by 250 beyond.
// When SnapZoom (> 0) lies strictly between the current zoom and the step,
// the result is SnapZoom, so zooming passes through it. A Current that is not
// a finite number gives 100; zooms beyond 1e15 count as 1e15.
VARNEXA_API double VXNextZoom(bool ZoomIn, double Current, double SnapZoom);

// ---- Angles -----------------------------------------------------------------------
// Angles that are not finite numbers become 0.

// Into 0 <= Angle < 360.
VARNEXA_API void VXNormalizeAngle360(double& Angle);
VARNEXA_API void VXNormalizeAngle360Int(int32_t& Angle);
// Into -180 <= Angle <= 180 (both ends are kept as they are: 180 stays 180,
// -180 stays -180).
VARNEXA_API void VXNormalizeAngle180(double& Angle);
VARNEXA_API void VXNormalizeAngle180Int(int32_t& Angle);
// -Angle brought into -180 .. 180; VXNegateAngle(-180) is 180.
VARNEXA_API double VXNegateAngle(double Angle);
// Whole turns removed with the sign kept: a non-negative angle lands in
// 0 <= a < 360, a negative one in -360 <= a < 0 (-360 stays -360).
VARNEXA_API double VXWrapAngleTurns(double Angle);

// ---- Others -----------------------------------------------------------------------

// The value at the fractional position of (x, y) between the upper-left a,
// upper-right b, lower-left c and lower-right d, cut toward zero. Only the
// fractions of x and y count; a negative fraction has 1 added. A coordinate
// that is not finite counts as fraction 0.
VARNEXA_API int32_t VXBilinearInterpolate(double x, double y, int32_t a, int32_t b, int32_t c, int32_t d);

// Moves rectangle 2 without changing its size so that it is centred on
// rectangle 1. Both are inclusive: width = right - left + 1.
VARNEXA_API void VXCenterRectOn(int32_t Left1, int32_t Top1, int32_t Right1, int32_t Bottom1, int32_t& Left2, int32_t& Top2,
                    int32_t& Right2, int32_t& Bottom2);

}  // namespace varnexa
