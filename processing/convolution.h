#pragma once
// Convolution of 24-bit images with a kernel of any size and floating-point
// weights, its rows shared out among worker threads.
//
// Tap i of a kernel KernelWidth (W) wide and KernelHeight (H) high lies
// -(H div 2) + (i div W) rows and -(W div 2) + (i mod W) columns from the
// pixel and has weight Kernel[i]: odd sizes centre on the pixel, even ones
// reach one row further up than down and one column further left than right.
// Taps beyond the image take the nearest edge pixel. Each channel becomes
// Factor x (the sum over the taps, in tap order, of value x weight, in
// doubles), rounded to the nearest integer (halves to even) and clamped to
// 0..255 (a sum that is not a number gives 0). Every result comes from
// unfiltered pixels, however many workers share the rows, and the results
// do not depend on the number of workers.

#include <cstdint>
#include <span>

#include "foundation/definitions.h"
#include "foundation/thread_pool.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TObject;
class TVXBitmap;

namespace detail {
// What the workers of one call share beyond the record below: the row
// tables, the ring of copied rows of a single worker, the meeting point
// before the copy back. Private to the processing library.
struct ConvolveRun;
}  // namespace detail

// What every worker receives a copy of. The first fields describe the
// operation; run points at the call's own state.
struct VARNEXA_API TConvolveSharedFields {
  const double* kernel = nullptr;  // ksize weights, row by row
  double factor = 0.0;
  TVXBitmap* bitmap = nullptr;  // the source, vx24RGB
  int32_t ksize = 0;            // KernelWidth x KernelHeight
  // Receives the results: one row per row of the area, one pixel per column
  // of the area, so pixel (x, y) of the area is pixel (x - x1, y - y1) here.
  TVXBitmap* newbmp = nullptr;
  const int32_t* coXMap = nullptr;  // column offset of each tap
  const int32_t* coYMap = nullptr;  // row offset of each tap
  int32_t bitmapMaxX = 0;           // width - 1
  int32_t bitmapMaxY = 0;           // height - 1
  TVXProgressEvent OnProgress;
  TObject* Sender = nullptr;
  detail::ConvolveRun* run = nullptr;
};

// One stripe of rows, all columns of the area. Execute computes the stripe
// into newbmp, waits until every worker of the call has computed its own,
// then copies its stripe from newbmp into the bitmap (the pixels only, not
// the alpha channel).
class VARNEXA_API TConvolveThread : public TVXExecutor {
public:
  // x1_..x2_, y1_..y2_ inclusive; sharedFields_ is copied.
  TConvolveThread(bool useThread, int32_t x1_, int32_t y1_, int32_t x2_, int32_t y2_,
                  const TConvolveSharedFields& sharedFields_, int32_t threadIndex_);

  void Execute() override;

protected:
  // OnProgress(Sender, percentage) when assigned.
  void DoProgress();

private:
  // False when a row could not be had.
  bool computeStripe();
  void copyStripe();

  int32_t x1;
  int32_t y1;
  int32_t x2;
  int32_t y2;
  TConvolveSharedFields sharedFields;
  int32_t threadIndex;
  int32_t percentage = -1;  // the value last reported
};

// The largest KernelWidth and KernelHeight taken.
inline constexpr int32_t kMaxConvolveKernelSide = 65535;

// Convolves columns x1 .. x2 - 1 of rows y1 .. y2 - 1 of a vx24RGB Bitmap
// (x2 and y2 cut to the image, x1 and y1 raised to 0) as told above.
//
// Nothing happens, and nothing is allocated, for a missing or empty bitmap,
// any other pixel format, an empty area, a Factor of 0.0, a KernelWidth or
// KernelHeight below 1 or above kMaxConvolveKernelSide, more taps than an
// int32_t counts, or a Kernel with fewer than KernelWidth x KernelHeight
// weights (weights beyond that many are not used).
//
// Workers: one for a bitmap whose rows live in a file (or are computed on
// demand), or when the work bitmap has to go to a file; else
// VXGetThreadCount(width, height), never more than the area has rows. With q = (rows - 1) div n, stripe 0 covers rows y1 .. y1 + q and
// every next stripe the q + 1 rows after the one before; the last ends at
// the area's last row, and stripes are cut there (a stripe that would begin
// below it is not made).
//
// Progress: with one worker and OnProgress assigned, after each row y the
// value Trunc((y - y1) / (last row - y1) x 100), sent when it differs from
// the value sent before; an area one row high sends 100. With several
// workers nothing is reported.
VARNEXA_API void VXConvolve(TVXBitmap* Bitmap, std::span<const double> Kernel, int32_t KernelWidth,
                            int32_t KernelHeight, double Factor, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            const TVXProgressEvent& OnProgress, TObject* Sender);

}  // namespace varnexa
