#pragma once
// Geometric and lighting effects: bump mapping (the brightness lit as a
// relief), an elliptic glass lens, concentric waves and a radial stretch by
// a cubic of the distance from the centre.
//
// Bump mapping, the lens and the radial stretch change vx24RGB bitmaps; the
// wave changes vx8g, vx24RGB, vxCMYK and vx32RGB (every byte of a pixel).
// Any other format, a missing or empty bitmap, or an area that holds no
// pixel is left alone. Sizes given by the caller are cut to the image
// before any work buffer is sized by them, so a wild size, radius, wave
// length or amplitude never allocates more than the image's own size; the
// cases that would divide by zero do nothing (see each routine).

#include <cstdint>

#include "foundation/definitions.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TObject;
class TVXBitmap;

// Lights the rectangle (X2, Y2 exclusive, cut to the bitmap) as if its grey
// levels were a relief, with a lamp at (LightX, LightY) spreading LampX by
// LampY pixels and of colour Color. pcf is the image's share in percent
// (held to 0..100; 100 leaves the image as it is), the rest is the light's.
// LampX or LampY of 0 does nothing. Progress: after each row
// Trunc(rows done x 100 / (rows - 0.5)), which passes 100 on the last row.
VARNEXA_API void VXBumpMapping(TVXBitmap* Bitmap, int32_t LightX, int32_t LightY, int32_t LampX, int32_t LampY,
                               int32_t pcf, TRGB Color, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                               TProgressRec& Progress);

// Shows the image through an elliptic lens centred on (CX, CY) of Width x
// Height (cut to the image; the last column and row of the cut area stay as
// they are). |Refraction| is the glass's refractive index; below 1 (or not
// a number) nothing is done, a negative value bends outward. An area of no
// column or no row does nothing. The alpha channel is moved with the
// colours. Progress: after each column.
VARNEXA_API void VXLens(TVXBitmap* Bitmap, int32_t CX, int32_t CY, int32_t Width, int32_t Height, double Refraction,
                        TProgressRec& Progress);

// Where the point (X, Y) of an ellipse of half axes A and B, seen through
// the lens of index |Refraction|, comes from. Where the refraction is not
// defined (a point on or outside the rim, a half axis <= 0, |Refraction| < 1,
// a value that is not a number) the point itself is given back.
VARNEXA_API void VXLensProject(double X, double Y, double A, double B, double Refraction, double& PX, double& PY);

// Ripples the whole image in concentric waves of Amplitude pixels and
// 2 x WaveLength pixels length, starting at Phase degrees; Reflective
// mirrors each wave. Amplitude or WaveLength 0 does nothing. The alpha
// channel is waved first the same way. Progress: after each row, for the
// alpha channel and then for the image.
VARNEXA_API void VXWave(TVXBitmap* Bitmap, int32_t Amplitude, int32_t WaveLength, int32_t Phase, bool Reflective,
                        TProgressRec& Progress);

// Every channel c is remapped from the distance r to the centre (in units
// of half the shorter side): pixel (dx, dy) from the centre takes the
// channel of (Round(dx x f), Round(dy x f)) with f = ((A r + B) r + C) r + D
// of that channel, 0 where that lies outside the image. A = B = C = 0 and
// D = 1 keep a channel. The alpha channel follows the blue one. Progress:
// after each row of each of the three passes, only when the percentage
// changes.
VARNEXA_API void VXRadialStretch(TVXBitmap* Bitmap, TObject* Sender, double ARed, double BRed, double CRed, double DRed,
                                 double AGreen, double BGreen, double CGreen, double DGreen, double ABlue,
                                 double BBlue, double CBlue, double DBlue, const TVXProgressEvent& OnProgress);

}  // namespace varnexa
