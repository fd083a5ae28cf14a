#pragma once
// Colour reduction of vx24RGB images with the colour quantizer: in place to
// at most a number of colours, or to a vx8p image by error diffusion.
//
// Least form: the routines below are what the bitmap's conversions and the
// processing component's colour operations (ConvertTo with a colour count,
// ConvertToPalette, CalcImagePalette) run; the component protocol around
// them (format check, undo, end of work) comes with the component.

#include <cstdint>
#include <functional>
#include <span>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"

namespace varnexa {

class TVXBitmap;

namespace detail {

// Learns a palette of MaxCol (1..256) colours of a vx24RGB Bitmap into
// Palette; false, Palette untouched, for another format.
[[nodiscard]] bool calcImagePalette(TVXBitmap& Bitmap, std::span<TRGB> Palette, int32_t MaxCol);
// Replaces every pixel of a vx24RGB Bitmap by its palette colour for a
// palette of NumColors (1..256) colours, written into OutPalette when it is
// not empty (it must then hold NumColors entries). Other formats: nothing.
void quantizeInPlace(TVXBitmap& Bitmap, int32_t NumColors, std::span<TRGB> OutPalette, TProgressRec& Progress);
// Receives row y's palette indices, Width of them, valid during the call.
using IndexRowSink = std::function<void(int32_t y, std::span<const uint8_t> Indices)>;
// Floyd-Steinberg (left to right on every row) of any readable Source onto
// Palette (1..256 entries): each index is the nearest entry by squared RGB
// distance to the colour carrying its neighbours' error, clamped to 0..255.
// Rows reach Sink top to bottom; nothing for an empty palette or image.
void diffuseToPalette(TVXBitmap& Source, std::span<const TRGB> Palette, const IndexRowSink& Sink);
// Dest becomes vx8p of Source's size with a learnt palette of NumColors
// (1..256) colours and PaletteUsed NumColors; each index is the nearest
// entry to the colour carrying the diffused error of its neighbours.
void reduceToPaletteImage(TVXBitmap& Source, TVXBitmap& Dest, int32_t NumColors);
// The reduction of the colour operation: below 3 colours to vx1g (ordered
// dither for vxOrdered, else the average threshold); up to 256 with
// vxDithering to a vx8p image; up to 1024 otherwise in place (the quantizer's
// palette holds at most 256 colours, so larger counts give 256); from 1025
// on nothing.
void convertToColors(TVXBitmap& Bitmap, int32_t NumColors, TVXDitherMethod DitherMethod, TProgressRec& Progress);

}  // namespace detail
}  // namespace varnexa
