// TVarnexaProc's order-statistic and morphological filters: the operation
// protocol around the cores of processing/morphology.h.

#include "bitmap/bitmap.h"
#include "foundation/word_ids.h"
#include "processing/morphology.h"
#include "procfront/proc_component.h"
#include "procfront/region_operation_p.h"

namespace varnexa {

namespace {

// Operation codes recorded in the undo steps.
constexpr int32_t kOpClosing = 21;
constexpr int32_t kOpMaximum = 62;
constexpr int32_t kOpMedianFilter = 63;
constexpr int32_t kOpMinimum = 66;
constexpr int32_t kOpOpening = 69;
constexpr int32_t kOpRemoveIsolatedPixels = 79;
constexpr int32_t kOpRemoveNoise = 80;
constexpr int32_t kOpWallisFilter = 101;

// VXMinMaxFilter's operation numbers.
constexpr int32_t kMaximumPass = 0;
constexpr int32_t kMinimumPass = 1;
constexpr int32_t kOpeningPasses = 2;
constexpr int32_t kClosingPasses = 3;

// Shared by the four minimum and maximum operations through minMax; the median and Wallis filters
// take rgb24Formats instead.
const TVXPixelFormatSet& bilevelOrRgb24() {
  static const TVXPixelFormatSet formats{vx1g, vx24RGB};
  return formats;
}

const TVXPixelFormatSet& bilevelFormats() {
  static const TVXPixelFormatSet formats{vx1g};
  return formats;
}

// Operation picks what the core does, while OpID is only the undo record's code: Closing passes 3
// for the first and 21 for the second. Both are int32_t, so exchanging them would compile and
// silently run the wrong filter. As a free function it reaches the progress handler through Proc,
// and passes Proc on as the sender.
void minMax(TVarnexaProc& Proc, int32_t WindowSize, int32_t Operation, TMsgLanguageWords Caption, int32_t OpID) {
  detail::runRegionOperation(Proc, bilevelOrRgb24(), Caption, OpID,
                             [&](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               VXMinMaxFilter(&b, WindowSize, Operation, x1, y1, x2, y2, Proc.OnProgress, &Proc);
                             });
}

}  // namespace

void TVarnexaProc::Maximum(int32_t WindowSize) { minMax(*this, WindowSize, kMaximumPass, VXMSG_MAXIMUM, kOpMaximum); }

void TVarnexaProc::Minimum(int32_t WindowSize) { minMax(*this, WindowSize, kMinimumPass, VXMSG_MINIMUM, kOpMinimum); }

// Opening and closing are single calls of the core, not a Minimum and a Maximum run in turn, so
// each goes through the region protocol once and has its own caption and code.
void TVarnexaProc::Opening(int32_t WindowSize) {
  minMax(*this, WindowSize, kOpeningPasses, VXMSG_OPENING, kOpOpening);
}

void TVarnexaProc::Closing(int32_t WindowSize) {
  minMax(*this, WindowSize, kClosingPasses, VXMSG_CLOSING, kOpClosing);
}

void TVarnexaProc::MedianFilter(int32_t WindowX, int32_t WindowY, int32_t Brightness, int32_t Contrast,
                                int32_t Multiplier, int32_t Threshold, TVXMedFilType MedianOp) {
  // The core takes no rectangle, so the coordinates are dropped. Inside this body Threshold means
  // the parameter, which hides the method of the same name.
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_MEDIANFILTER, kOpMedianFilter,
                             [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
                               VXMedianFilter(&b, WindowX, WindowY, Brightness, Contrast, Multiplier, Threshold,
                                              MedianOp, OnProgress, this);
                             });
}

void TVarnexaProc::WallisFilter(int32_t WinWidth, int32_t WinHeight, int32_t Mean, int32_t StDev, int32_t InGain,
                                int32_t Edge, int32_t Limit, bool Thresholding) {
  // As in MedianFilter, the core gets the bitmap without coordinates. The window sizes and gains
  // are not checked here.
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_WALLISFILTER, kOpWallisFilter,
                             [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
                               VXWallisFilter(&b, WinWidth, WinHeight, Mean, StDev, InGain, Edge, Limit, Thresholding,
                                              OnProgress, this);
                             });
}

void TVarnexaProc::RemoveIsolatedPixels(int32_t NoiseColor, int32_t PixelsCount, bool CheckDiagonals) {
  // A count of zero leaves before the protocol starts, so no undo step is recorded for it.
  // Negative counts are not caught here and go on to the core.
  if (PixelsCount == 0) return;
  detail::runRegionOperation(*this, bilevelFormats(), VXMsg_REMOVEISOLATEDPIXELS, kOpRemoveIsolatedPixels,
                             [&](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               // The colour is reduced to a flag: 0 stays false, and 1 or 255 both
                               // become true.
                               VXRemoveIsolatedPixels(&b, x1, y1, x2, y2, NoiseColor != 0, PixelsCount,
                                                      CheckDiagonals, OnProgress, this);
                             });
}

// The selection's rectangle alone does not limit the k-fill: the core
// takes no rectangle, and only a mask's box is handed over as a copy.
void TVarnexaProc::RemoveNoise(int32_t Iterations, bool InvertImage) {
  // The layer check stands ahead of the early return, so it runs even when Iterations is 0;
  // RemoveIsolatedPixels, by contrast, returns before touching the image.
  CheckLayerBitmap();
  if (Iterations == 0) return;
  // The window is fixed, so callers can vary only the number of passes and the inversion.
  constexpr int32_t kWindow = 3;
  detail::runRegionOperation(*this, bilevelFormats(), VXMsg_REMOVENOISE, kOpRemoveNoise,
                             [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
                               // Both leading flags are fixed to true as well. No progress handler
                               // is passed, so this core reports none through OnProgress from
                               // here, however many iterations are asked for.
                               VXRemoveNoise(&b, true, true, InvertImage, kWindow, Iterations);
                             });
}

}  // namespace varnexa
