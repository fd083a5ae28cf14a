#pragma once
// Sharpening and smoothing beside the Gaussian blur (gaussian_blur.h): the
// unsharp mask built on it, a neighbourhood sharpen, a directional motion
// blur and the edge-preserving symmetric-nearest-neighbour filter, whose
// rows are shared out over worker threads.
//
// Sizes given by the caller never size an allocation unchecked:
// - VXSharpen: a Neighbourhood below 0 is refused (nothing changes); the
//   half window Neighbourhood div 2 is held at the image's larger side,
//   where the window already spans the image. Only running sums of one row
//   and one line of columns are kept, whatever the window.
// - VXMotionBlur: a Radius below 0 counts as 0, one above width + height as
//   width + height (the length of a walk that leaves any image); the taps
//   are 2 x Radius + 1 but at least 3.
// - VXSymmetricNearestNeighbour: a Radius below 0 is refused. Pairs of
//   pixels more than width - 1 columns or height - 1 rows apart both lie
//   outside the image and add black, so the padded copy extends by at most
//   width - 1 columns and height - 1 rows on each side (at most nine times
//   the image), however large the Radius; the divisor (Radius + 1)^2 stays
//   that of the Radius given, so the result is the same.

#include <cstdint>

#include "foundation/definitions.h"
#include "foundation/pixel_records.h"
#include "foundation/thread_pool.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TObject;
class TVXBitmap;

// Sharpens the rectangle (x1, y1 inclusive, x2, y2 exclusive) of a vx24RGB
// Bitmap against its Gaussian blur by Radius (a blurred copy of the whole
// image; the blur's progress is the only progress reported): with d = value
// - blurred value per channel, a channel keeps its value when |2 d| is below
// Threshold x 255, else becomes Round(value + d x Amount) held to 0..255.
// Other formats, an empty or outside rectangle and a NaN Amount change
// nothing.
VARNEXA_API void VXUnsharpMask(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Radius,
                               double Amount, double Threshold, const TVXProgressEvent& OnProgress, TObject* Sender);

// The window average of the sharpen at (x, y) of a vx24RGB or vx32RGB
// Bitmap: over the pixels of columns max(x - N, 0) .. min(x + N, width - 1)
// and rows max(y - N, 0) .. min(y + N, height - 1) that lie neither in row y
// nor in column x, per channel the sum div their count; 0 when there are
// none, for a negative N, a point outside or another format.
VARNEXA_API TRGB VXSharpenNeighbourAverage(TVXBitmap* Bitmap, int32_t x, int32_t y, int32_t N);

// Each channel c of the rectangle (x2, y2 exclusive) of a vx24RGB or
// vx32RGB Bitmap becomes Trunc(c + (c - a) x Intensity / 10) held to
// 0..255, a the window average with N = Neighbourhood div 2, all taken from
// the image before the change. The fourth byte of vx32RGB pixels and the
// pixels outside the rectangle keep their values. Progress: after each row
// y, Trunc((y - y1 + 1) x 100 / ((y2 - y1) + 0.5)) with the inclusive y2.
VARNEXA_API void VXSharpen(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Intensity,
                           int32_t Neighbourhood, const TVXProgressEvent& OnProgress, TObject* Sender);

// Blurs a vx8g or vx24RGB Bitmap along the direction Angle (degrees; 0
// towards increasing columns, 90 towards increasing rows): each pixel
// becomes the Gaussian-weighted (Sigma) mean of n taps one pixel apart
// starting at itself, taps outside the image taking the nearest edge
// pixel. The alpha channel, when there is one, is blurred the same way.
// Nothing happens for Sigma below 1, a non-finite Angle or another format.
// Progress after each row y: Trunc(y / (height - 1) x 100), 100 for an
// image one row high.
VARNEXA_API void VXMotionBlur(TVXBitmap* Bitmap, int32_t Radius, int32_t Sigma, double Angle,
                              const TVXProgressEvent& OnProgress, TObject* Sender);

// The padded copy the nearest-neighbour workers share: the image at
// column PadX, row PadY of a black area Width pixels wide.
struct SNNPaddedCopy {
  const TRGB* Pixels = nullptr;
  int32_t Width = 0;
  int32_t PadX = 0;
  int32_t PadY = 0;
};

// One stripe of rows y1..y2 (inclusive) of the symmetric-nearest-neighbour
// filter. It reads only the shared padded copy and writes only its own
// rows of Bitmap. Worker 0 reports progress when it runs in the calling
// thread (no thread of its own).
class VARNEXA_API TSNNThread : public TVXExecutor {
public:
  TSNNThread(bool useThread, int32_t Radius_, const SNNPaddedCopy& oldbmp_, TVXBitmap* Bitmap_, int32_t y1_,
             int32_t y2_, const TVXProgressEvent& OnProgress_, TObject* Sender_, int32_t threadIndex_);

  void Execute() override;
  // Sends the stored percentage to the event.
  void DoProgress();

private:
  int32_t fRadius;
  SNNPaddedCopy fOld;
  TVXBitmap* fBitmap;
  int32_t fY1;
  int32_t fY2;
  int32_t fThreadIndex;
  int32_t fPercentage = -1;
  TVXProgressEvent fOnProgress;
  TObject* fSender;
  bool fInCallingThread;
};

// Replaces each pixel of a vx24RGB Bitmap by the mean of one pixel of each
// of the (Radius + 1)^2 symmetric pairs around it (dx, dy = -Radius..0
// against -dx, -dy), the pair's pixel nearer to it in colour; outside
// pixels are black. The rows are shared out over the thread count for the
// image (VXGetThreadCount; one worker for a bitmap mapped row by row or
// computed), the result being the same for any count.
VARNEXA_API void VXSymmetricNearestNeighbour(TVXBitmap* Bitmap, int32_t Radius, TObject* Sender,
                                             const TVXProgressEvent& OnProgress);

}  // namespace varnexa
