#pragma once
// Measures of scanned pages: the skew of text lines by a Hough transform on
// a black-and-white image, the sharpness of a page's row profile (what the
// fine skew search maximises) and whether text runs across or down the
// page. None changes a bitmap; the processing component prepares the
// working images (resampling, edge maps, rotated copies) and calls these.

#include <cstdint>

#include "foundation/definitions.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TObject;
class TVXBitmap;

// The skew angle, in degrees, of the lines the black pixels (0 bits) of a
// vx1g bitmap form: a Hough transform over the angles within AngleRange / 2
// of the horizontal, in steps of Precision degrees (first truncated to one
// decimal). The accumulator holds one 32-bit counter per searched angle
// step and distance from the centre, the votes are added in 17-bit fixed
// point and whole bytes of white are skipped. The result is the angle of
// the first counter that is strictly largest, counted from -90, so a page
// with no black pixel gives -90; lines falling to the right (y growing
// downwards) give a positive angle. 0, with nothing allocated, for another
// format or an empty bitmap, for Precision outside 0.1..1.0 after the
// truncation, for AngleRange outside 0..180, and for a page whose
// accumulator would pass 512 MiB. Progress, when set, hears Trunc(y x 100
// / H) after every row y.
VARNEXA_API double VXSkewDetectHough(TVXBitmap* Bitmap, int32_t AngleRange, double Precision,
                                     const TVXProgressEvent& OnProgress, TObject* Sender);

// How sharply the rows of a vx24RGB or vx1g bitmap alternate: its row
// profile (grey sums or set bits, normalised to 1000) gives Trunc(sum of
// (row[i + 1] - row[i])^2). 0 for other formats and empty bitmaps.
VARNEXA_API double VXRowProfileSharpness(TVXBitmap* Bitmap);

// 90 when the column profile of the whole bitmap varies more than its row
// profile (text running down the page), else 0; both profiles normalised to
// 1000 and compared by their sums of squared steps. Progress follows the
// profile's scheme R. Formats other than vx24RGB and vx1g give 0 and report
// nothing.
VARNEXA_API int32_t VXCalcOrientation(TVXBitmap* Bitmap, const TVXProgressEvent& OnProgress, TObject* Sender);

}  // namespace varnexa
