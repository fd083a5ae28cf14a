#pragma once
// Rows of any pixel format read as 8-bit colour and luminance for the
// bilevel conversions. Private to the processing module.

#include <cstdint>
#include <span>

#include "foundation/enumerations.h"
#include "foundation/gray_level.h"
#include "foundation/pixel_records.h"

namespace varnexa {

class TVXBitmap;
struct TProgressRec;

namespace detail {

// The settings' grey weights, read once per routine.
using varnexa::GrayWeights;

// Row y of Bitmap as colours: vx1g white or black; vx8p through the palette
// (an index beyond it reads black); vx8g grey; vx16g its high byte as grey;
// vx24RGB; vx32RGB its first three bytes; vx32f trunc(v x 255) held to
// 0..255 as grey; vxCMYK and vxCIELab through the pack's conversions; vx48RGB
// the high bytes. False, Out untouched, for vxnull or a row outside the
// image. Out holds Width values.
[[nodiscard]] bool readRowRGB(TVXBitmap& Bitmap, int32_t y, std::span<TRGB> Out);

// Throws EVXException unless Dest is an allocated vx1g bitmap of Source's size.
void requireOneBitOfSize(TVXBitmap& Source, TVXBitmap& Dest);
// Dest := a new image of Width x Height in Format; EVXException when the
// storage cannot be had.
void allocateOrThrow(TVXBitmap& Dest, int32_t Width, int32_t Height, TVXPixelFormat Format);

// Reports trunc(Value) through the record's handler, when it has one.
void reportProgress(const TProgressRec& Progress, double Value);

}  // namespace detail
}  // namespace varnexa
