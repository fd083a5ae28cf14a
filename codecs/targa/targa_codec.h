#pragma once
// Truevision Targa files: the content test, the reader and the writer.
//
// Read: colour-mapped, true-colour and grey images, raw or run-length
// encoded, 1, 4, 8, 15, 16, 24 and 32 bits per pixel, either origin, the
// image identification field and the version 2.0 extension area. Written:
// 1-bit grey, 4- and 8-bit colour-mapped or grey, 24- and 32-bit true colour,
// top-left origin, with the extension area and footer.
//
// Pixels narrower than a byte (1 and 4 bits) take a whole byte each, as
// every wider depth takes whole bytes: an index, or a grey level (the writer
// puts 0 and 255 in 1-bit files, 16 evenly spaced levels in 4-bit ones).
// Colour-map indices start at the map's first entry index. Neither the reader nor the writer raises: a file that
// cannot be read or written sets the progress record's Aborting flag.

#include <cstdint>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TIOParams;
class TStream;
class TVXBitmap;
class TVXMask;

// True for a header that names a Targa image type, depth and colour-map type
// with a size above 0. The stream is put back where it was.
VARNEXA_API bool VXIsTGAStream(TStream& Stream);

// Reads the image at the stream's position. Fills the size, sample layout,
// resolution (the settings' default), image count and the TGA_ parameters
// found in the file, then, without Preview, the pixels: vx1g for 1-bit
// images, vx24RGB for every other depth. A 32-bit image read without
// IgnoreAlpha hands back its alpha in AlphaChannel (a new mask owned by the
// caller), unless every alpha value is 0; otherwise AlphaChannel is left
// alone.
VARNEXA_API void VXReadTGAStream(TStream& Stream, TVXBitmap& Bitmap, TIOParams& IOParams, TProgressRec& Progress, bool Preview,
                     TVXMask*& AlphaChannel, bool IgnoreAlpha);

// Writes a vx24RGB or vx1g bitmap as one Targa file at the stream's position.
// The depth: 1 bit for SamplesPerPixel 1 and BitsPerSample 1; 4 or 8 bits
// for SamplesPerPixel 1 and that BitsPerSample with a vx24RGB bitmap (grey
// levels with TGA_GrayLevel, else a palette from the colour quantizer, left
// in the parameters' ColorMap); otherwise 32 bits with an AlphaChannel, 24
// without.
VARNEXA_API void VXWriteTGAStream(TStream& Stream, TVXBitmap& Bitmap, TIOParams& IOParams, TVXMask* AlphaChannel,
                      TProgressRec& Progress);

}  // namespace varnexa
