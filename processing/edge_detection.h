#pragma once
// Edge maps: the Shen-Castan step-edge detector (a black-and-white map of
// thin contours) and the magnitude of the 3 x 3 Sobel gradient (a grey map).

#include <cstdint>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TObject;
class TVXBitmap;

// The Shen-Castan edge map of a vx24RGB Source into Target (which may be
// Source), as a vx1g image of Source's size with edges set. The gray image
// (the settings' weights), repeated periodically 27 pixels beyond every
// side, is smoothed by the recursive infinite symmetric exponential filter of
// factor Smooth (0 < Smooth < 1); the pixels the smoothing lifts form the
// band-limited Laplacian, whose zero crossings are weighed by the adaptive
// gradient over a window of WindowSize pixels (held at 50). The high
// threshold leaves the share Ratio of the pixels below it; contours are
// walked from pixels above it through every non-zero crossing, keeping those
// above the low threshold (half the high one with DoHysteresis, else the
// high one). ThinFactor above 1 deletes every walk step that is not a
// multiple of it. Column 0 and the last row of the map are always set.
// Progress (when its event is set) hears 16, 33, 50, 66, 83 and 100 after
// the six stages. A Source of another format, an empty one or a missing
// Target leaves everything alone.
VARNEXA_API void VXEdgeDetectShenCastan(TVXBitmap* Source, TVXBitmap* Target, int32_t WindowSize, double Ratio,
                                        double Smooth, int32_t ThinFactor, bool DoHysteresis,
                                        TProgressRec& Progress);

// Replaces Bitmap (any format) with the magnitude of its Sobel gradient over
// the gray levels: Trunc(Sqrt(Gx^2 + Gy^2) / 4) held at 255, the one-pixel
// border 0. The result is vx8g, or vx24RGB with equal samples when the
// bitmap lives in a platform bitmap. OnProgress hears Trunc(y / H x 100)
// after every inner row y.
VARNEXA_API void VXEdgeDetectSobel(TVXBitmap* Bitmap, TObject* Sender, const TVXProgressEvent& OnProgress);

}  // namespace varnexa
