#pragma once
// The gray background bitmaps of the preview and acquisition dialogs, and the
// bell curve their gray levels come from.

#include <cstdint>
#include <span>

#include "platform/gui/bitmap.h"
#include "platform/rtl/export.h"

namespace varnexa {

// Fills the first Count values (at most the span's size) with a bell that
// runs from near Low at the edges to exactly High at its peak; a larger
// Sigma gives a narrower bell. Count 0 leaves the values untouched.
VARNEXA_API void VXBellCurve(int32_t Count, int32_t Low, int32_t High, double Sigma, std::span<double> Values);

// Width x Height at 24 bits, in horizontal stripes of the grays 240, 251,
// 255, 251 repeating from the top row.
VARNEXA_API void VXPaintStripedGrayBitmap(TBitmap* Bitmap, int32_t Width, int32_t Height);

// Width x Height at 24 bits: a horizontal gray ramp from 160 at the sides to
// 208 in the middle, plus a noise of 0..10 that changes after runs of more
// than 100 pixels.
VARNEXA_API void VXPaintGrayGradientBitmap(TBitmap* Bitmap, int32_t Width, int32_t Height);

}  // namespace varnexa
