// TVarnexaProc's linear filters: the convolution and the 3 x 3 filter with
// its presets, each the operation protocol around one core.

#include "bitmap/bitmap.h"
#include "foundation/word_ids.h"
#include "processing/convolution.h"
#include "processing/filter_3x3.h"
#include "procfront/proc_component.h"
#include "procfront/region_operation_p.h"

namespace varnexa {

namespace {

// Operation codes recorded in the undo steps.
constexpr int32_t kOpApplyFilter = 9;
constexpr int32_t kOpConvolve = 37;

}  // namespace

void TVarnexaProc::Convolve(std::span<const double> Kernel, int32_t KernelWidth, int32_t KernelHeight,
                            double Factor) {
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_CONVOLVE, kOpConvolve,
                             [&](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               VXConvolve(&b, Kernel, KernelWidth, KernelHeight, Factor, x1, y1, x2, y2, OnProgress,
                                          this);
                             });
}

void TVarnexaProc::ApplyFilter(const TGraphFilter& filter) {
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMSG_FILTER, kOpApplyFilter,
                             [&](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               TProgressRec progress = MakeProgress();
                               VXApplyFilter3x3(&b, filter, x1, y1, x2, y2, progress);
                             });
}

void TVarnexaProc::ApplyFilterPreset(int32_t filter) {
  // The list raises for an index outside it before the protocol begins. A
  // copy: the preset list is not ours to hold while the filter runs.
  const TGraphFilter preset = *VXGetFilterPreset(filter);
  ApplyFilter(preset);
}

}  // namespace varnexa
