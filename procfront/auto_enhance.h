#pragma once
// Corrections an image computes from its own content: an automatic colour
// equalisation on a reduced copy, a multi-scale retinex with colour
// restoration, a two-stage local adaptation of the luminance, a sharpening
// guided by an edge map, four white balances and the histogram matching of
// one image to another. Every routine works on its whole bitmap and expects
// vx24RGB pixels; other formats and empty bitmaps are left alone.

#include <array>
#include <cstdint>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TObject;
class TVXBitmap;

// Equalises every channel by its contrast with every other pixel, weighted
// by distance, on a copy at most SubsampledSize pixels wide, then carries
// the result to the full image through the nearest levels of the copy
// (Neighbour columns either side). Slope (degrees) and Cut (percent) limit
// the contrast a pair contributes. SubsampledSize 0 or below does nothing.
VARNEXA_API void VXAutoEqualization(TVXBitmap* Bitmap, int32_t SubsampledSize, int32_t Slope, int32_t Cut,
                                    int32_t Neighbour, const TVXProgressEvent& OnProgress, TObject* Sender);

// Multi-scale retinex: ScaleCount scales up to ScaleHigh spread by
// ScaleCurve (0 dense at the small end, 1 at the large end, 2 even), the
// result stretched over mean +/- Variance standard deviations. Luminance
// works on the luminance alone and keeps the chroma.
VARNEXA_API void VXAutoRetinex(TVXBitmap* Bitmap, int32_t ScaleCount, int32_t ScaleCurve, float Variance,
                               int32_t ScaleHigh, bool Luminance, const TVXProgressEvent& OnProgress,
                               TObject* Sender);

// Two passes of local luminance adaptation, then Gamma and a saturation of
// Saturation percent (100 keeps it). The alpha channel and the size stay.
// A Gamma of 0 or below, which has no curve, counts as 1.
VARNEXA_API void VXAutoAdaptation(TVXBitmap* Bitmap, int32_t Saturation, TObject* Sender, double Gamma,
                                  const TVXProgressEvent& OnProgress);

// Sharpens away from edges: the weaker the edge map (Shen-Castan at Rate,
// blurred) at a pixel, the more it is pushed from its neighbours' mean;
// Intensity 0 keeps the image.
VARNEXA_API void VXAutoSharp(TVXBitmap* Bitmap, int32_t Intensity, TObject* Sender, double Rate,
                             const TVXProgressEvent& OnProgress);

// Scales the channels by Coefficients in memory order (blue, green, red).
VARNEXA_API void VXWhiteBalanceCoef(TVXBitmap* Bitmap, const std::array<double, 3>& Coefficients,
                                    const TVXProgressEvent& OnProgress, TObject* Sender);
// Brings every channel's mean up to the largest one.
VARNEXA_API void VXWhiteBalanceGrayWorld(TVXBitmap* Bitmap, const TVXProgressEvent& OnProgress, TObject* Sender);
// Makes the pixel at (WhiteX, WhiteY) as bright in every channel as the
// image's brightest value of that channel; a point outside does nothing.
VARNEXA_API void VXWhiteBalanceWhiteAt(TVXBitmap* Bitmap, int32_t WhiteX, int32_t WhiteY,
                                       const TVXProgressEvent& OnProgress, TObject* Sender);
// Makes the mean of the near-white pixels white.
VARNEXA_API void VXWhiteBalanceAutoWhite(TVXBitmap* Bitmap, const TVXProgressEvent& OnProgress, TObject* Sender);

// Gives Target (vx24RGB, or vx48RGB by the high bytes) the red, green and
// blue level distribution of Source (vx24RGB); nothing unless both hold
// pixels.
VARNEXA_API void VXMatchHistogramRGB(TVXBitmap* Source, TVXBitmap* Target);

namespace detail {

// The recursive Gaussian of Young and van Vliet (1995) over Count values
// Stride apart, the run mirrored on both sides (reversed, as is, reversed)
// so that its ends see their own surroundings.
void recursiveGaussian1995(float* Values, int32_t Count, int32_t Stride, double Sigma);

// The recursive Gaussian of Young, van Vliet and van Ginkel (2002) with the
// boundary conditions of Triggs and Sdika (2006): a constant run stays
// constant, whatever its length.
void recursiveGaussian2002(float* Values, int32_t Count, int32_t Stride, double Sigma);

}  // namespace detail

}  // namespace varnexa
