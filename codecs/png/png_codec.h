#pragma once
// The PNG codec over libpng (or the optional codec library, which this
// platform never has).
//
// Read: every colour type and bit depth (1, 2, 4, 8, 16), interlaced or not,
// palettes with their transparency, the text chunks (tEXt, zTXt, iTXt), the
// background (bKGD) and the resolution (pHYs in pixels per metre). Colour
// rows come as vx24RGB (blue, green, red) with an alpha channel when the file
// has one; 1-bit grey as vx1g; with NativePixelFormat, 8-bit palette and
// 8- or 16-bit grey files keep vx8p, vx8g and vx16g.
// Write: vx1g as 1-bit grey, vx8p as a palette (with its transparency),
// vx8g and vx16g as grey, vx24RGB and vx48RGB as colour, each with an alpha
// channel when an alpha mask is given; other pixel formats as vx24RGB.
//
// Neither raises on bad data or a failing stream: the abort flag of the
// progress record is set, and the rows read so far stay in the bitmap. Both
// raise EVXPNGException with the required-library text when the settings ask
// for the codec library; the writer also raises it when libpng cannot make
// its structures.

#include <cstdint>

#include "foundation/definitions.h"
#include "io/format_detection.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TIOParams;
class TStream;
class TVXBitmap;
class TVXMask;

// Raised by the PNG codec: the codec library missing, or the writer unable
// to start.
class VARNEXA_API EVXPNGException : public EVXException {
public:
  using EVXException::EVXException;
};

// Reads a PNG stream from its position into Bitmap (parameters only with
// ParamsOnly). Failure sets Progress.Aborting.
VARNEXA_API void VXReadPNGStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, bool ParamsOnly, TProgressRec& Progress);
// Writes Bitmap as a PNG stream; AlphaMask holds its alpha channel (1 or 8
// bits, the bitmap's size; any other mask is ignored), or is nullptr.
// Failure sets Progress.Aborting.
VARNEXA_API void VXWritePNGStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TVXMask* AlphaMask,
                      TProgressRec& Progress);
// The content test, VXIsPNGStream (the PNG signature at the stream's
// position, by the active engine; position restored), is the front end's:
// io/format_detection.h, included above.

}  // namespace varnexa
