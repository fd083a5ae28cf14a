#pragma once
// Measuring routines over bitmaps: the channel histogram, the sampled
// average colour of a rectangle, exact bitmap equality and the distance of
// two histograms. The histogram control, the viewer's colour sampling, the
// vector viewer's shared pictures and the processing component's analysis
// operations call them directly; none changes a bitmap.
//
// Rectangles run from x1, y1 inclusive to x2, y2 exclusive and are held
// inside the bitmap, so no part of one outside it is ever read. The grey
// level of a colour is (R x RedToGrayCoef + G x GreenToGrayCoef + B x
// BlueToGrayCoef) div 100 with the settings' weights read when a routine
// starts, held to 0..255 where it indexes a table.

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/definitions.h"

#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"

namespace varnexa {

class TObject;
class TVXBitmap;
class TVXMask;

// One level's counts. 64-bit: a 65536 x 65536 image of one colour has 2^32
// pixels at one level, which a 32-bit counter would wrap to 0.
struct THistogramItem {
  uint64_t R = 0;
  uint64_t G = 0;
  uint64_t B = 0;
  uint64_t Gray = 0;
  uint64_t Hue = 0;
  friend bool operator==(const THistogramItem&, const THistogramItem&) = default;
};
// Indexed by sample value, or by hue bucket.
using TVXHistogram = std::vector<THistogramItem>;

enum TVXHistogramChannel : uint8_t { vxhcRed, vxhcGreen, vxhcBlue, vxhcGray, vxhcHue };
// Which counters of each item are filled.
using TVXHistogramContent = TSet<TVXHistogramChannel, 8>;

enum TVXCmpMode : uint8_t { vxcmpRMSE, vxcmpHamming, vxcmpCovariance };

// Hist becomes one zeroed item per level and counts the pixels of the
// rectangle the mask lets through (Mask nullptr or empty: every pixel; else
// IsPointInside(x, y) in image coordinates). Levels: 360 when Content is
// exactly {vxhcHue}; else 256 for vx8g, vx8p, vx24RGB, vx32RGB, vxCMYK and
// vxCIELab, 65536 for vx16g and vx48RGB, 2 for vx1g, 1 for vx32f. Counted
// are vx8g and vx16g (R, G, B and Gray at the sample) and vx24RGB and vx32RGB
// (each channel at its byte, Gray at the grey level, Hue at Trunc(H / 360 x
// levels) with H the 0..359 hue of VXRGB2HSV); other formats only get the
// zeroed table. An image of width 0 leaves Hist as it was.
VARNEXA_API void VXCalcHistogram(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVXMask* Mask,
                                 TVXHistogramContent Content, TVXHistogram& Hist);

// The average colour of a grid of samples in the rectangle, for the colour
// pickers: at least 5 x 5 points (Trunc(sqrt(SampleCount)) per axis, at most
// one per column or row), counted where the mask holds them (tested at the
// mask's X1 + x, Y1 + y) or, without a mask and with Ellipse, inside the
// rectangle's inscribed ellipse. HueRange becomes the spread of the hues met.
// A rectangle one pixel wide or high gives the colour of its first pixel; an
// empty one (after holding it inside the bitmap) leaves Color as it was.
// When no point counts, Color is the exact average of the counted pixels of
// a vx24RGB bitmap (black for none) and HueRange 0.
VARNEXA_API void VXCalcRectAverageColor(TVXBitmap* Bitmap, TVXMask* Mask, int32_t x1, int32_t y1, int32_t x2,
                                        int32_t y2, int32_t& HueRange, int32_t SampleCount, bool Ellipse,
                                        TRGB& Color);

// The exact average colour of the rectangle's pixels that the mask lets
// through (tested at the mask's X1 + x, Y1 + y when it is set and not
// empty), each channel Trunc(sum / count); black when none counts. Only
// vx24RGB; any other format leaves Color as it was.
namespace detail {
void exactAverageColour(TVXBitmap* Bitmap, TVXMask* Mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        TRGB& Color);
}  // namespace detail

// The density profiles of a rectangle: each row's (VertHist) and each
// column's (HorizHist) sum of grey levels (vx24RGB) or of set bits (vx1g),
// then scaled so that the largest row becomes norm_vert and the largest
// column norm_horiz (Trunc; a profile whose largest sum is 0 keeps its
// sums). At most the spans' sizes are written, from the rectangle's first
// row and column. Progress follows scheme R after every row. False, with
// nothing written or reported, for other formats and an empty rectangle;
// the skew and orientation measures and the component's profile operation
// share it.
VARNEXA_API bool VXCalcDensityProfiles(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                       std::span<int32_t> VertHist, std::span<int32_t> HorizHist,
                                       int32_t norm_vert, int32_t norm_horiz, TObject* Sender,
                                       const TVXProgressEvent& OnProgress);

// Same size, same presence of an alpha channel, same row length and the same
// pixel bytes in every row (and in the alpha rows). The pixel format itself
// is not compared; the padding at the end of a row is not either, since
// nothing defines what it holds.
VARNEXA_API bool VXBitmapsEqual(TVXBitmap* A, TVXBitmap* B);

// The distance of one counter column (0 R, 1 G, 2 B, 3 Gray, 4 Hue) over the
// first n = min(sizes) items. vxcmpRMSE: sqrt(sum (a - b)^2 / n) / (max -
// min) with max and min the extreme counters of both; vxcmpHamming: the
// share of items whose counters differ; vxcmpCovariance: the running mean of
// (a - m1)(b - m2). 0 for n = 0, for a channel outside 0..4, and in RMSE mode
// when every counter is the same (max = min).
VARNEXA_API double VXCompareHistograms(const TVXHistogram& H1, const TVXHistogram& H2, TVXCmpMode Mode,
                                       int32_t Channel);

}  // namespace varnexa
