#pragma once
// How one 24-bit source pixel combines with the destination pixel under a
// render operation. Alpha, opacity and transparency are the callers' business:
// they mix the result with the untouched destination afterwards.
//
// The stereo operations compose an anaglyph or interlaced image from a left
// image in the destination and a right image in the source.

#include <cstdint>

#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"

namespace varnexa {

// Combines *Source into *Dest; only Dest's three bytes change. Row (the
// destination row) matters only to vxlStereoEven and vxlStereoOdd. An
// operation value past the last one, or a null pointer, leaves Dest unchanged.
//
// vxlInterpolation reads the raised-cosine table that the pack's start-up
// fills; vxlStereoBW reads the gray coefficients of the global settings. No
// state is kept, so any number of threads may blend at once.
VARNEXA_API void VXBlendPixel(const TRGB* Source, TRGB* Dest, TVXRenderOperation Operation, int32_t Row);

// The entry the bitmap's alpha merge calls; the same as VXBlendPixel.
inline void VXRenderPixels(const TRGB* Source, TRGB* Dest, TVXRenderOperation Operation, int32_t Row) {
  VXBlendPixel(Source, Dest, Operation, Row);
}

}  // namespace varnexa
