#pragma once
// Non-linear neighbourhood filters: square-window maximum and minimum with
// opening and closing, the median family (noise cleaning, sharpening, edge
// maps), the local-contrast Wallis filter, and two clean-ups of black and
// white images (small connected spots, and a k-fill of isolated noise).
//
// Window sizes and counts a caller gives are held to what the image can use
// before anything is allocated; each routine says how.

#include <cstdint>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TObject;
class TVXBitmap;

// Square-window maximum (Operation 0), minimum (1), opening (2: minimum then
// maximum) or closing (3: maximum then minimum) over the rectangle x1, y1,
// x2, y2 (x2, y2 exclusive) of a vx1g or vx24RGB bitmap; WindowSize is the
// half-width N, the window covering N pixels on each side cut to the
// rectangle. A vx24RGB pixel is chosen whole by its grey level (the
// settings' weights): the first pixel in row order that is strictly lighter
// (darker) than every earlier one and than black (white); with none the
// centre stays. A vx1g maximum sets a pixel when any pixel of its window is
// set, a minimum clears it when any is clear. A WindowSize of 0 or less
// changes nothing; one beyond the rectangle acts as the whole rectangle.
// Other formats and operations do nothing. OnProgress hears
// Trunc((row + pass x rows) x p) after every row, p = 100 / (rows - 0.5),
// halved for the two-pass operations.
VARNEXA_API void VXMinMaxFilter(TVXBitmap* Bitmap, int32_t WindowSize, int32_t Operation, int32_t x1, int32_t y1,
                                int32_t x2, int32_t y2, const TVXProgressEvent& OnProgress, TObject* Sender);

// The median family over a whole vx24RGB bitmap, with a window of WindowX x
// WindowY pixels centred on each pixel (an even size is taken as the next
// odd one; sizes above 255 as 255; a size below 1 or a 1 x 1 window changes
// nothing). Luminance here is (54 R + 182 G + 20 B) shr 8. The border of
// half a window keeps its pixels (mfEdgeExtract: white).
// - mfMedianFilter: a pixel is replaced by the window pixel nearest to the
//   window's mean colour (sum of channel distances) always when Threshold x
//   2.56 truncates to 0, otherwise only when a channel of it lies at least
//   the inter-quartile width of the window's luminance away from the median
//   (the quartile positions move with Threshold).
// - mfSharpen: each channel moves away from the nearest-to-mean pixel by
//   Multiplier, offset by Brightness (50 neutral).
// - mfEdgeExtract: the green channel's distance to the median luminance,
//   scaled by Contrast and offset by Brightness, thresholded by Threshold
//   into black edges on white.
// OnProgress hears Trunc(y / height x 100) + 1 after every border row and
// every interior row y with y mod 10 = 0.
VARNEXA_API void VXMedianFilter(TVXBitmap* Bitmap, int32_t WindowX, int32_t WindowY, int32_t Brightness,
                                int32_t Contrast, int32_t Multiplier, int32_t Threshold, TVXMedFilType MedianOp,
                                const TVXProgressEvent& OnProgress, TObject* Sender);

// Wallis local-contrast filter over a whole vx24RGB bitmap: each pixel's HSL
// lightness is pulled toward Mean (percent) with the deviation StDev x 3 /
// 100, gain InGain, edge weight Edge (percent) and deviation limit Limit x 6
// / 100, using the mean and deviation of the lightness in a window of
// WinWidth x WinHeight percent of the smaller side plus 29 (at least 21
// pixels; the image is taken as repeated 15 pixels beyond every edge).
// Pixels within half a window of the padded image's edge keep their colour;
// the others keep hue and saturation. With Thresholding every computed
// pixel becomes white above lightness 0.5, else black, and the kept ones
// white. Window percentages beyond 100 leave nothing computed. OnProgress
// hears Trunc(row / (height + 30) x 100) once per padded row.
VARNEXA_API void VXWallisFilter(TVXBitmap* Bitmap, int32_t WinWidth, int32_t WinHeight, int32_t Mean, int32_t StDev,
                                int32_t InGain, int32_t Edge, int32_t Limit, bool Thresholding,
                                const TVXProgressEvent& OnProgress, TObject* Sender);

// Flips every connected spot of at most PixelsCount pixels of the value
// NoiseColor (set bit when true) that has a pixel in the rectangle x1, y1,
// x2, y2 (x2, y2 exclusive) of a vx1g bitmap; the spot itself may reach
// anywhere in the image. Pixels connect through their four sides, and
// with CheckDiagonals also through their corners. The fill keeps its own
// list of pending runs, so no image is too large for it. PixelsCount of 0
// or less does nothing. OnProgress hears scheme R after every row.
VARNEXA_API void VXRemoveIsolatedPixels(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                        bool NoiseColor, int32_t PixelsCount, bool CheckDiagonals,
                                        const TVXProgressEvent& OnProgress, TObject* Sender);

// k-fill noise removal on a vx1g (set bit is ON) or vx8g (above 128 is ON)
// bitmap with square windows of 3 up to MaxWindow pixels (held to 3..6):
// passes that alternately turn ON cores OFF and OFF cores ON, where a
// window's ring pattern (ON count, ON corners and, with ConnectivityCheck,
// the number of ON groups) says the core is noise. AllNeighboursRule makes
// the OFF-ward rule ask for an entirely OFF ring instead of a mostly OFF
// one. InvertImage swaps ON and OFF on the way in and out. At most
// Iterations passes run (held to 250, the markers' room; 0 or less does
// nothing). The outermost row and column on each side are left as they are.
VARNEXA_API void VXRemoveNoise(TVXBitmap* Bitmap, bool ConnectivityCheck, bool AllNeighboursRule, bool InvertImage,
                               int32_t MaxWindow, int32_t Iterations);

}  // namespace varnexa
