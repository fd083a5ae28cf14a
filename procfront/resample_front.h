#pragma once
// The resampling front end: target sizes, resampling a bitmap into another
// or in place with its alpha channel.

#include <cstdint>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TVXBitmap;

// Turns a requested size (-1: keep the aspect from the other side, 0: keep
// the source's, negative: its absolute value) into the real one.
VARNEXA_API void VXCalcResampleSize(int32_t& NewWidth, int32_t& NewHeight, int32_t SrcWidth, int32_t SrcHeight,
                        bool MaintainAspect);
// Src into Dst, which has the target size and Src's pixel format; the alpha
// channel follows.
VARNEXA_API void VXResampleInto(TVXBitmap* Src, TVXBitmap* Dst, TResampleFilter Filter, const TVXProgressEvent& OnProgress,
                    TObject* Sender);
VARNEXA_API void VXResampleInPlace(TVXBitmap* Bmp, TResampleFilter Filter, int32_t NewWidth, int32_t NewHeight,
                       const TVXProgressEvent& OnProgress, TObject* Sender);
// vx24RGB: every pixel whose alpha is 0 takes Color.
VARNEXA_API void VXFillTransparentPixels(TVXBitmap* Bmp, const TRGB& Color);

}  // namespace varnexa
