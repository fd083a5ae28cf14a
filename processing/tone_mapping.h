#pragma once
// Fixed tone and colour rules applied to every pixel: gamma, gray, sepia,
// colorizing with one hue, a colour ramp indexed by gray level, and the
// bit inversion of 16-bit rows. (The negative of every pixel format is
// VXNegative, procfront/negative.h.)
//
// Rectangles run from x1, y1 inclusive to x2, y2 exclusive and are cut to
// the bitmap. Only red, green and blue are touched, never the alpha channel
// or the fourth byte of a vx32RGB pixel. Progress, when OnProgress is
// assigned, comes once per row: "R" Trunc((y - y1 + 1) x 100 / (rows -
// 0.5)); "W'" Trunc(r x (100 / Height)) for the 0-based row r.

#include <cstdint>
#include <span>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"
#include "platform/rtl/tset.h"

namespace varnexa {

class TObject;
class TVXBitmap;

using TVXChannels = TSet<TVXChannel, 8>;

// vx24RGB and vx32RGB, whole bitmap, progress W': the channels in Channel go
// through ClampByte(Round(Power(i / 255, 1 / Gamma) x 255)). Gamma 0 (or
// not a number) changes nothing.
VARNEXA_API void VXGammaCorrect8(TVXBitmap* Bitmap, const TVXChannels& Channel, TObject* Sender, double Gamma,
                                 const TVXProgressEvent& OnProgress);
// vx48RGB, the same on the 0..65535 scale through a table of 65536 words.
VARNEXA_API void VXGammaCorrect16(TVXBitmap* Bitmap, const TVXChannels& Channel, TObject* Sender, double Gamma,
                                  const TVXProgressEvent& OnProgress);

// vx24RGB, progress R: each channel becomes the gray level by the global
// weights, held to 255 when the weights sum to more than 100.
VARNEXA_API void VXConvertToGray(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                 const TVXProgressEvent& OnProgress, TObject* Sender);

// vx24RGB, progress R: with g the plain average of the channels and d the
// low byte of Depth (0..255), blue g, green min(255, g + d), red min(255,
// g + 2d). Depth 0 is plain gray.
VARNEXA_API void VXConvertToSepia(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Depth,
                                  const TVXProgressEvent& OnProgress, TObject* Sender);

// vx24RGB (every pixel, progress W') or vx8p (the palette, pixels
// untouched): each colour becomes VXHSV2RGB(hue, saturation, Trunc(gray x
// luminosity)), gray being the weighted sum of the channels shifted right by
// 8 bits (0..99 with weights summing to 100).
VARNEXA_API void VXColorize(TVXBitmap* Bitmap, int32_t hue, int32_t saturation, double luminosity,
                            const TVXProgressEvent& OnProgress, TObject* Sender);

// vx24RGB: each pixel of the rectangle becomes Map[gray] (gray by the global
// weights, held to 255). A level beyond the end of a shorter map leaves its
// pixels as they are. Reports no progress.
VARNEXA_API void VXMapGrayToColor(TVXBitmap* Bitmap, std::span<const TRGB> Map, int32_t x1, int32_t y1, int32_t x2,
                                  int32_t y2, const TVXProgressEvent& OnProgress, TObject* Sender);

// Inverts every bit of the (row length) div 2 16-bit words of every row.
VARNEXA_API void VXInvertWords16(TVXBitmap* Bitmap);

}  // namespace varnexa
