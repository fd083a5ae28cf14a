#pragma once
// Gaussian blur of 8-bit grey and 24-bit colour images, separable: a pass
// along the rows, then one along the columns.
//
// The kernel has integer weights in 1/65536ths, k(i) = round(w(i) x 65536 /
// S) for w(i) = exp(-(i / Radius)^2 / 2) over i = -100..100 and S the sum of
// those 201 weights (taken as single-precision values), trimmed to the
// widest tap h (at least 1) with a non-zero weight on either side. A tap
// reaching past either end of a run takes the end pixel, so the edges
// repeat outward. Each result is (32768 + sum of weight x value) >> 16.
//
// The radius only shapes the kernel: no allocation depends on it (the
// kernel never has more than 201 taps), so any radius is safe; one not
// above 0 (NaN included) changes nothing.
//
// Large images are shared out over the pack's worker threads (rows for the
// first pass, column strips for the second; VXGetThreadCount), except for
// bitmaps whose rows are mapped one at a time (vxFile) or computed (virtual
// bitmaps). Every value is computed the same way whatever the split, so the
// result does not depend on the number of threads. Progress is reported from
// the calling thread only.

#include <cstdint>

#include "foundation/definitions.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TObject;
class TVXBitmap;

// The blur kernel: the floating-point and the integer weights of the taps
// -100..100 (index 100 + i), of which -h..h are used.
struct GaussianKernel {
  int32_t h = 1;
  float FloatWeights[201] = {};
  int32_t Weights[201] = {};
  int32_t at(int32_t i) const noexcept { return Weights[100 + i]; }
};

// The kernel of Radius. A Radius not above 0 (NaN included) gives the
// kernel that keeps every value (h = 1, weights 0, 65536, 0).
VARNEXA_API GaussianKernel VXBuildGaussianKernel(double Radius);

// Blurs one run of Count pixels (24-bit) or values (8-bit) from Source into
// Dest by Kernel, the ends repeating outward; Source and Dest may be the
// same run. Nothing happens for a Count below 1.
VARNEXA_API void VXGaussianBlurRow24(const GaussianKernel& Kernel, const TRGB* Source, TRGB* Dest, int32_t Count);
VARNEXA_API void VXGaussianBlurRow8(const GaussianKernel& Kernel, const uint8_t* Source, uint8_t* Dest,
                                    int32_t Count);

// Blurs the whole of a vx8g or vx24RGB Bitmap; other formats, an empty
// image and a Radius not above 0 are left alone. OnProgress, when set,
// hears width + height reports: for each row y of the first pass Trunc(y x
// p), then for each column x of the second Trunc((x + height) x p), p = 100
// / (width + height), in that order, as the work advances.
VARNEXA_API void VXGaussianBlur(TVXBitmap* Bitmap, TObject* Sender, double Radius, const TVXProgressEvent& OnProgress);

// Blurs the inclusive rectangle (x1, y1)-(x2, y2) of a vx8g Bitmap (the
// corners held inside the image): rows y1..y2 across columns x1..x2, then
// those columns across those rows. Nothing outside the rectangle is read
// or written. Other formats and a Radius not above 0 (NaN included) leave
// the image alone.
VARNEXA_API void VXGaussianBlurGrayRect(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Radius);

namespace detail {

using GaussianKernel = varnexa::GaussianKernel;
inline GaussianKernel buildGaussianKernel(double Radius) { return VXBuildGaussianKernel(Radius); }
// Blurs Count values (Stride bytes apart, one channel) from Source into
// Dest; Source and Dest must not overlap.
void blurRun(const GaussianKernel& Kernel, const uint8_t* Source, uint8_t* Dest, int32_t Count, int32_t Stride);

}  // namespace detail

}  // namespace varnexa
