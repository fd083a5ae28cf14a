#pragma once
// The average red, green and blue of a whole bitmap, for the operations that
// work about an image's mean (contrast, thresholds, object separation,
// previews).

#include <cstdint>

#include "platform/rtl/export.h"

namespace varnexa {

class TVXBitmap;

// Per row, each channel's sum over the row divided by the width (integer
// division) is added up; the totals are divided by the height. Channels by
// format: vx1g 255 for a set bit; vx8p the palette colour (an index beyond
// the palette reads black); vx8g and vx16g the sample in all three (vx16g on
// its 0..65535 scale); vx24RGB and vx32RGB the stored colour; vx32f
// Trunc(value x 255) in all three; vxCMYK and vxCIELab through their RGB
// conversions; vx48RGB Trunc(sample / 65535 x 255). Sums are 64-bit. An
// empty or missing bitmap, a format without pixels, a vx32f value beyond
// the integer range or any failure reading the rows gives 128 for all
// three; nothing is raised.
VARNEXA_API void VXCalcImageAverageRGB(TVXBitmap* Bitmap, int32_t& R, int32_t& G, int32_t& B) noexcept;

}  // namespace varnexa
