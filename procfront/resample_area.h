#pragma once
// Area-integrating bilinear and bicubic resampling: each destination pixel
// averages, over its footprint in the source, the interpolated source.

#include <cstdint>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TVXBitmap;

// vx8g, vx24RGB and vx32RGB; Dst has its final size and Src's pixel format.
// SrcAlpha (nullptr: opaque) keeps transparent colours from bleeding into
// opaque edges. Other formats leave Dst unchanged.
VARNEXA_API void VXResampleAreaInterpolated(TVXBitmap* Src, TVXBitmap* Dst, TVXBitmap* SrcAlpha, bool Bicubic,
                                const TVXProgressEvent& OnProgress, TObject* Sender);
// The same for vx16g and vx48RGB.
VARNEXA_API void VXResampleAreaInterpolated16(TVXBitmap* Src, TVXBitmap* Dst, bool Bicubic, const TVXProgressEvent& OnProgress,
                                  TObject* Sender);
// Cubic convolution (a = -1) through samples at -1, 0, 1, 2, at t in 0..1,
// clamped to Lo..Hi.
VARNEXA_API double VXCubicInterpolate(double t, int32_t p0, int32_t p1, int32_t p2, int32_t p3, double Lo, double Hi);

}  // namespace varnexa
