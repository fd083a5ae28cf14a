#pragma once
// Per-pixel colour adjustments: hue, saturation, lightness and value
// offsets, channel offsets, four kinds of contrast, the combined
// brightness/contrast/saturation, saturation, tint, colour temperature and
// the intensity ramp.
//
// Rectangles run from x1, y1 inclusive to x2, y2 exclusive; they are cut to
// the bitmap (a rectangle wholly outside changes nothing). Cores marked
// "whole bitmap" process every pixel. Only red, green and blue are read and
// written: never the alpha channel, never the fourth byte of a vx32RGB
// pixel. A bitmap of a format a core does not take, or an empty one, is
// left untouched.
//
// Progress goes through OnProgress (when assigned) with Sender once per row:
// "R" reports Trunc((y - y1 + 1) x 100 / (rows - 0.5)), so a one-row area
// reports 200; "W" reports Trunc(r / Height x 100) for the 0-based row r, so
// the last report is below 100.

#include <cstdint>

#include "foundation/definitions.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TObject;
class TVXBitmap;

// vx24RGB and vx32RGB, progress R. Each pixel goes through HSL: hue + oHue /
// 360, saturation + oSat / 100, lightness + oLum / 100 (VXRGB2HSL and
// VXHSL2RGB). With oHue 0 a gray pixel keeps saturation 0, so it stays gray.
VARNEXA_API void VXHSLVar(TVXBitmap* Bitmap, int32_t oHue, int32_t oSat, int32_t oLum, int32_t x1, int32_t y1,
                          int32_t x2, int32_t y2, const TVXProgressEvent& OnProgress, TObject* Sender);

// The same through the integer HSV of VXRGB2HSV and VXHSV2RGB (hue 0..359,
// saturation and value 0..99).
VARNEXA_API void VXHSVVar(TVXBitmap* Bitmap, int32_t oHue, int32_t oSat, int32_t oVal, int32_t x1, int32_t y1,
                          int32_t x2, int32_t y2, const TVXProgressEvent& OnProgress, TObject* Sender);

// vx24RGB and vx32RGB, progress R: each channel plus its offset, clamped to
// 0..255.
VARNEXA_API void VXIntensityRGBAll(TVXBitmap* Bitmap, int32_t r, int32_t g, int32_t b, int32_t x1, int32_t y1,
                                   int32_t x2, int32_t y2, const TVXProgressEvent& OnProgress, TObject* Sender);

// vx24RGB and vx32RGB, progress R: each channel stretched about its mean by
// 1 + vv / 10 (vv >= 0) or 1 - Sqrt(-vv) / 10 (vv < 0; -100 flattens every
// channel to its mean), rounded and clamped.
VARNEXA_API void VXContrast(TVXBitmap* Bitmap, double vv, int32_t meanRed, int32_t meanGreen, int32_t meanBlue,
                            int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TVXProgressEvent& OnProgress,
                            TObject* Sender);

// vx24RGB, whole bitmap, progress W: equalises the HSV value (the largest
// channel) with each level weighted by its pixel count to the power Amount;
// 1 is the classic equalisation. With a negative Amount, levels without
// pixels weigh nothing.
VARNEXA_API void VXContrast2(TVXBitmap* Bitmap, TObject* Sender, float Amount, const TVXProgressEvent& OnProgress);

// vx24RGB, whole bitmap, progress W: the enabled channels stretched about
// level Midpoint + 100 by 1 + Change / 50 (Change > 0) or 1 / (5 - (Change +
// 100) / 25) (Change < 0). Change is held to -255..255 and Midpoint to
// -100..100; Change 0 changes nothing.
VARNEXA_API void VXContrast3(TVXBitmap* Bitmap, int32_t Change, int32_t Midpoint, bool DoRed, bool DoGreen,
                             bool DoBlue, const TVXProgressEvent& OnProgress, TObject* Sender);

// vx24RGB, whole bitmap, progress W. brightnessScale and saturationScale are
// in 1/256 (256 unchanged); Contrast is a percentage (0 unchanged, 100 taken
// as 99) whose slope pivots on level 170. saturationScale 0 makes every pixel
// the plain average of its channels.
VARNEXA_API void VXAdjustBrightnessContrastSaturation(TVXBitmap* Bitmap, int32_t brightnessScale, int32_t Contrast,
                                                      int32_t saturationScale, const TVXProgressEvent& OnProgress,
                                                      TObject* Sender);

// vx24RGB, whole bitmap. Each pixel moves from its luma (0.3, 0.59, 0.11) by
// factorPercent / 100 of its colour difference: 100 unchanged, 0 gray.
// Progress goes to the record's event after each row r as Trunc(r / Height x
// per1 x 100) + val.
VARNEXA_API void VXAdjustSaturation(TVXBitmap* Bitmap, int32_t factorPercent, const TProgressRec& Progress);

// vx24RGB, whole bitmap, progress W: the colour-difference plane turned by
// Amount degrees. With UseRange a pixel whose red, green and blue all lie
// within RangeStart..RangeEnd (channel by channel) stays as it is.
VARNEXA_API void VXAdjustTint(TVXBitmap* Bitmap, int32_t Amount, bool UseRange, const TRGB& RangeStart,
                              const TRGB& RangeEnd, const TVXProgressEvent& OnProgress, TObject* Sender);

// vx24RGB: scales the channels of the rectangle by the colour of a black
// body at temperature Kelvin (held to 1000..40000; 6500 leaves an image
// almost unchanged). Progress Trunc(y / (rows - 1) x 100) for the image row
// y, sent when it differs from the value sent before; a one-row rectangle
// reports 100.
VARNEXA_API void VXAdjustTemperature(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                     int32_t temperature, const TVXProgressEvent& OnProgress, TObject* Sender);

// vx24RGB, whole bitmap, progress W: raises (Change > 0) or lowers the
// levels between LoLimit and HiLimit along a ramp that peaks at their
// middle. With UseAverageRGB the pixel's channel average picks the offset
// added to each enabled channel; otherwise each enabled channel is mapped
// by its own level. The limits are held to 0..255; nothing changes when
// they are less than two levels apart or Change is 0.
VARNEXA_API void VXIntensity(TVXBitmap* Bitmap, int32_t LoLimit, int32_t HiLimit, int32_t Change,
                             bool UseAverageRGB, bool DoRed, bool DoGreen, bool DoBlue,
                             const TVXProgressEvent& OnProgress, TObject* Sender);

}  // namespace varnexa
