#pragma once
// Chroma keying: finding the colour of a uniform backdrop, and making the
// pixels near it transparent (or marking them in a mask). The processing
// component's chroma-key operations and the viewer's chroma-key selection
// and tools call these directly.
//
// Colours are compared by chroma alone: U and V are the YCbCr blue and red
// differences divided by 255 and centred on 0.5, and the distance of two
// colours is sqrt(dU^2 / 2 + dV^2 / 2). A tolerance is on the scale of three
// times that distance; the routines compare the distance with Tolerance / 3.

#include <cstdint>

#include "foundation/definitions.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TObject;
class TVXBitmap;
class TVXMask;

// The chroma (U, V) of Color, each 0..1.
VARNEXA_API void VXColorToChroma(const TRGB& Color, double& U, double& V) noexcept;

// Three times the largest chroma distance between Key and the pixels of the
// rectangle (X1, Y1)-(X2, Y2), right and bottom excluded and held inside the
// bitmap, that the mask lets through (all of them when Mask is nullptr or
// empty; the mask is tested at its X1 + x, Y1 + y). 0 when no pixel counts.
// vx24RGB rows are read directly, any other format through its RGB pixel
// accessor.
VARNEXA_API double VXCalcChromaTolerance(TVXBitmap* Bitmap, TVXMask* Mask, int32_t X1, int32_t Y1, int32_t X2,
                                         int32_t Y2, const TRGB& Key);

// Guesses the backdrop colour: the image is cut into 3 x 3 cells, a region
// of two thirds of each cell is sampled (15 x 15 points), and the region
// whose hues spread least becomes Key (ties keep the earlier region, row by
// row, left to right). Tolerance becomes 210.0, or, with CalcTolerance and a
// region chosen, VXCalcChromaTolerance over that region. Key is left as it
// was when no region can be sampled.
VARNEXA_API void VXGuessChromaKeyColor(TVXBitmap* Bitmap, TRGB& Key, bool CalcTolerance, double& Tolerance);

// Removes the key from a vx24RGB bitmap (other formats are left alone). A
// pixel matches when its chroma lies within Tolerance of Key's and its HSV
// saturation (0..99) is at most Saturation for an unsaturated key (key
// saturation 20 or less), at least Saturation otherwise.
// - With a mask: each matching pixel (each non-matching one with InvertMask)
//   gets MaskValue in the mask at its own position; the bitmap, alpha
//   channel included, is not changed.
// - Without: matching pixels become white with alpha 0. With HueReduction
//   above 0 the others whose hue lies within 180 degrees above or below the
//   key's lose saturation by their hue's closeness to it (1 the mildest
//   curve, then 2, 3 and 4; any other value the strongest) and get alpha
//   255. The alpha channel's Full flag is cleared; RemoveNoise then
//   cleans the alpha channel with the k-fill noise removal (windows up to 6,
//   6 passes), and FeatherEdges above 0 feathers it smoothly at that depth.
// OnProgress hears Trunc(y / Height x 100) after each row y.
VARNEXA_API void VXRemoveChromaKey(TVXBitmap* Bitmap, TVXMask* Mask, int32_t Saturation, const TRGB& Key,
                                   double Tolerance, int32_t FeatherEdges, int32_t HueReduction, bool RemoveNoise,
                                   int32_t MaskValue, bool InvertMask, const TVXProgressEvent& OnProgress,
                                   TObject* Sender);

// Gives alpha AlphaValue to the matching pixels (the rule of
// VXRemoveChromaKey) of Rect (inclusive bounds, held inside the bitmap), or
// only of those inside Rect's inscribed ellipse with Ellipse; nothing else
// changes. FeatherEdges above 0 then feathers the alpha channel, without
// smoothing, over Rect grown by FeatherEdges on every side. The alpha
// channel's Full flag is cleared. Only vx24RGB; other formats are left alone.
VARNEXA_API void VXRemoveChromaKeyInRect(TVXBitmap* Bitmap, const TRect& Rect, bool Ellipse, const TRGB& Key,
                                         double Tolerance, int32_t Saturation, int32_t FeatherEdges,
                                         uint8_t AlphaValue);

}  // namespace varnexa
