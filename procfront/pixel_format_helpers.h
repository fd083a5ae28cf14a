#pragma once
// Small pixel-format helpers: 1-bit to 24-bit expansion, luminance and the
// nearest palette colour by absolute distance. VXGetRowAsRGB lives with the
// bitmap model, which needs it for its own conversions.

#include <cstdint>
#include <span>

#include "bitmap/bitmap_conversion.h"
#include "foundation/definitions.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TVXBitmap;

// Builds the one-bit expansion table (the processing module's start does it;
// any later call finds it built).
VARNEXA_API void VXBuildExpansionTable();
// Dest becomes vx24RGB of Source's size with set bits white and clear bits
// black; nothing unless Source is vx1g.
VARNEXA_API void VXExpand1BitTo24Bit(TVXBitmap* Source, TVXBitmap* Dest, TProgressRec& Progress);
// (R x RedToGrayCoef + G x GreenToGrayCoef + B x BlueToGrayCoef) div 100.
VARNEXA_API int32_t VXRGBLuminance(const TRGB& Color);
// Index of the first entry of Palette[0..Count-1] with the smallest sum of
// absolute channel differences; 0 for Count 0. Count is held to the palette.
VARNEXA_API int32_t VXNearestPaletteColorAbs(std::span<const TRGB> Palette, int32_t Count, const TRGB& Color);

}  // namespace varnexa
