#pragma once
// Level remappings driven by limits or by the image's own statistics: two
// thresholds, a two-sided linear stretch, the levels mapping (black point,
// midtone, white point, output range), equalisation with neighbourhood
// tie-breaking, the joint saturation and value equalisation, and the
// stretch of each channel to the full range by its own minimum and maximum.
//
// Rectangles run from x1, y1 inclusive to x2, y2 exclusive and are held
// inside the bitmap. Routines with a rectangle report progress after each
// row as Trunc((y - y1 + 1) x 100 / (n - 0.5)), n the rectangle's rows (so
// a small rectangle's last report passes 100). Each routine checks the pixel
// format and changes nothing in one it does not handle; alpha and the fourth
// byte of vx32RGB pixels are never touched.

#include <array>
#include <cstdint>

#include "foundation/definitions.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TObject;
class TVXBitmap;

// Per channel: a sample at or below DownLimit becomes DownVal; then a value
// (the new one) above UpLimit becomes UpVal. DownLimit black with UpLimit
// white changes nothing. vx24RGB and vx32RGB.
VARNEXA_API void VXThreshold(TVXBitmap* Bitmap, TRGB DownLimit, TRGB UpLimit, TRGB DownVal, TRGB UpVal, int32_t x1,
                             int32_t y1, int32_t x2, int32_t y2, const TVXProgressEvent& OnProgress, TObject* Sender);

// Levels compressed into LoThreshold..255, then those above LoThreshold
// divided down by 255 / HiThreshold; the selected channels go through the
// table. Both limits are held to 0..255. vx24RGB only.
VARNEXA_API void VXThreshold2(TVXBitmap* Bitmap, int32_t LoThreshold, int32_t HiThreshold, bool Red, bool Green,
                              bool Blue, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              const TVXProgressEvent& OnProgress, TObject* Sender);

// Two linear stretches per channel: LoThresh..255 onto 0..255, then
// 0..HiThresh onto 0..255 (HiThresh channels below 1 count as 1), each
// rounded to even and held to 0..255. Equal limits change nothing. vx24RGB
// and vx32RGB.
VARNEXA_API void VXHistEqualize(TVXBitmap* Bitmap, TRGB LoThresh, TRGB HiThresh, int32_t x1, int32_t y1, int32_t x2,
                                int32_t y2, const TVXProgressEvent& OnProgress, TObject* Sender);

// Equalises the grey levels of the whole image (each level mapped to the
// range of equal-population bins it spans); a pixel whose level spans
// several bins takes the mean of its 3 x 3 neighbourhood unless that mean's
// grey level lies outside them. Only the rectangle is written. vx24RGB only.
VARNEXA_API void VXHistAutoEqualize(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                    const TVXProgressEvent& OnProgress, TObject* Sender);

// Shadow..Highlight onto OutShadow..OutHighlight with a midtone gamma
// (MidTone 128 is linear; below brightens up to gamma 9.99, above darkens
// down to 0.01). Shadow = Highlight changes nothing. vx24RGB and vx32RGB.
VARNEXA_API void VXAdjustLevels(TVXBitmap* Bitmap, int32_t Shadow, int32_t MidTone, int32_t Highlight,
                                int32_t OutShadow, int32_t OutHighlight, int32_t x1, int32_t y1, int32_t x2,
                                int32_t y2, const TVXProgressEvent& OnProgress, TObject* Sender);

// Equalises saturation and value together, each level weighted by its
// pixel count raised to Saturation or Luminance (1: the classic
// equalisation; 0: every level weighs alike, leaving levels nearly as they
// are).
// Whole bitmap, vx24RGB only; progress Trunc(r / H x 100) per row r.
VARNEXA_API void VXAdjustLumSatHistogram(TVXBitmap* Bitmap, TObject* Sender, float Saturation, float Luminance,
                                         const TVXProgressEvent& OnProgress);

// Stretches each channel from its own minimum and maximum over the whole
// image to the full range (255, or 65535 for vx48RGB); a channel with one
// value everywhere is left as it is. vx24RGB and vx48RGB; progress Trunc(r x
// (100 / H)) per row r.
VARNEXA_API void VXAdjustGainOffset(TVXBitmap* Bitmap, TObject* Sender, const TVXProgressEvent& OnProgress);

// The smallest and largest value of each of the three samples of a pixel
// over the whole vx24RGB or vx48RGB bitmap, in the format's memory order
// (blue, green, red for vx24RGB; red, green, blue for vx48RGB). Minima
// start at 65535 and maxima at 0, which is what other formats get.
VARNEXA_API void VXChannelMinMax(TVXBitmap* Bitmap, std::array<int32_t, 3>& Minima, std::array<int32_t, 3>& Maxima);

}  // namespace varnexa
