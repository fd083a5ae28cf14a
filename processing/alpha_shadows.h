#pragma once
// Shadows and rounded corners shaped by a bitmap's alpha channel: a soft
// drop shadow behind the opaque area, an inner shadow along the inside of
// its edges, and transparent rounded corners.
//
// The shadow is the alpha channel itself, blurred (gaussian_blur.h) and
// shifted by an offset. Colours change for vx24RGB and, in the drop
// shadows, vx1g; any other format only has its alpha channel changed. Each
// routine clears the alpha channel's Full flag (creating the channel when
// the bitmap has none) before it touches it; an empty bitmap is left alone.

#include <cstdint>

#include "foundation/definitions.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TObject;
class TVXBitmap;

// The width and height a drop shadow adds: max(2 x max(|OffsetX|,
// |OffsetY|) + Trunc(Radius x 5), 1), held at INT32_MAX.
VARNEXA_API int32_t VXCalcShadowMargin(int32_t OffsetX, int32_t OffsetY, double Radius);

// The drop shadow of the whole Bitmap. With AdaptSize the canvas first grows
// by the margin in each dimension, the picture centred and the new area
// transparent. Alpha bytes below BGAlphaThreshold count as background. The
// blurred alpha, moved by the offset, is the shadow alpha a; with o the
// picture's own alpha: o = 0 and a <> 0 takes the shadow colour and alpha
// Trunc(a / k), k = 3 - 2 x Intensity / 100 (Intensity held in 0..100);
// o = 255 stays opaque; a soft edge (0 < o < 255) is tinted by the shadow
// below it. For vx1g a shadow pixel's bit is cleared. OnProgress hears the
// blur's progress.
VARNEXA_API void VXRenderSoftShadow(TVXBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, double Radius, int32_t Intensity,
                        bool AdaptSize, TRGB Color, int32_t BGAlphaThreshold, const TVXProgressEvent& OnProgress,
                        TObject* Sender);

// The drop shadow of a shape in the inclusive rectangle (X1, Y1)-(X2, Y2)
// of a larger Bitmap, without growing it. The alpha is blurred within the
// rectangle grown by half the margin (a Radius of 0 blurs with the 3 x 3
// average and counts as 2 for the margin) and composited as
// VXRenderSoftShadow does within the rectangle grown by the whole margin,
// both held inside the image. Returns the margin.
VARNEXA_API int32_t VXRenderSoftShadowInRect(TVXBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, double Radius,
                                 int32_t Intensity, TRGB Color, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);

// Tints a vx24RGB Bitmap with Color where the blurred, offset alpha (taken
// with transparent surroundings) is low, so the inside of the opaque area's
// edges darkens or glows: every channel p becomes p + floor((Color - p) x
// (255 - w) / 256). The alpha channel keeps its values.
VARNEXA_API void VXRenderInnerShadow(TVXBitmap* Bitmap, int32_t OffsetX, int32_t OffsetY, double Radius, TRGB Color,
                         const TVXProgressEvent& OnProgress, TObject* Sender);

// Makes the four corners transparent under cubic curves RoundWidth wide and
// RoundHeight high, then recomputes the alpha channel's Full flag. Nothing
// happens for an empty bitmap or a round size of 0. The progress arguments
// are not used.
VARNEXA_API void VXRoundCorners(TVXBitmap* Bitmap, int32_t RoundWidth, int32_t RoundHeight, const TVXProgressEvent& OnProgress,
                    TObject* Sender);

}  // namespace varnexa
