// TVarnexaProc's thresholds, level stretches, equalisations and channel
// normalisation: the region protocol around one core of processing/levels.h
// each.

#include "bitmap/bitmap.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "processing/levels.h"
#include "procfront/proc_component.h"
#include "procfront/region_operation_p.h"

namespace varnexa {

namespace {

// Operation codes recorded in the undo steps.
constexpr int32_t kOpAdjustGainOffset = 4;
constexpr int32_t kOpAdjustLumSatHistogram = 5;
constexpr int32_t kOpHistAutoEqualize = 52;
constexpr int32_t kOpHistEqualize = 53;
constexpr int32_t kOpThreshold = 94;
constexpr int32_t kOpThreshold2 = 95;
constexpr int32_t kOpAdjustLevels = 135;

}  // namespace

// The limits and values are captured by reference, which holds only while the lambda runs inside
// this call; it must not be stored for later. The coordinates go on to the core, so the core
// itself keeps to the selected rectangle.
void TVarnexaProc::Threshold(const TRGB& DownLimit, const TRGB& UpLimit, const TRGB& DownVal, const TRGB& UpVal) {
  detail::runRegionOperation(*this, detail::rgbFormats(), VXMSG_THRESHOLD, kOpThreshold,
                             [&](TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               VXThreshold(&Bitmap, DownLimit, UpLimit, DownVal, UpVal, x1, y1, x2, y2, OnProgress,
                                           this);
                             });
}

void TVarnexaProc::Threshold2(int32_t LoThreshold, int32_t HiThreshold, bool Red, bool Green, bool Blue) {
  // The undo caption is the same word as Threshold's, so only the operation code, 95 here against
  // 94 there, tells the two steps apart. This form also asks for the narrower rgb24Formats set,
  // where Threshold passes rgbFormats.
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMSG_THRESHOLD, kOpThreshold2,
                             [&](TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               VXThreshold2(&Bitmap, LoThreshold, HiThreshold, Red, Green, Blue, x1, y1, x2, y2,
                                            OnProgress, this);
                             });
}

// Both thresholds reach the core as given, with no check here that LoThresh lies below HiThresh.
void TVarnexaProc::HistEqualize(const TRGB& LoThresh, const TRGB& HiThresh) {
  detail::runRegionOperation(*this, detail::rgbFormats(), VXMSG_EQUALIZATION, kOpHistEqualize,
                             [&](TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               VXHistEqualize(&Bitmap, LoThresh, HiThresh, x1, y1, x2, y2, OnProgress, this);
                             });
}

// With no thresholds to pass, this differs from HistEqualize in its core, its format set and its
// operation code; changing one of the two methods leaves the other as it was.
void TVarnexaProc::HistAutoEqualize() {
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_HISTAUTOEQUALIZE, kOpHistAutoEqualize,
                             [&](TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               VXHistAutoEqualize(&Bitmap, x1, y1, x2, y2, OnProgress, this);
                             });
}

void TVarnexaProc::AdjustLevels(int32_t Shadow, int32_t MidTone, int32_t Highlight, int32_t OutShadow,
                                int32_t OutHighlight) {
  // The five levels are not range-checked or ordered here; they go to the core unchanged, in the
  // order shadow, mid-tone, highlight, then the two output ends. All are int32_t, so a swapped
  // pair would still compile.
  detail::runRegionOperation(*this, detail::rgbFormats(), VXMSG_LEVELS, kOpAdjustLevels,
                             [&](TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               VXAdjustLevels(&Bitmap, Shadow, MidTone, Highlight, OutShadow, OutHighlight, x1, y1,
                                              x2, y2, OnProgress, this);
                             });
}

void TVarnexaProc::AdjustLumSatHistogram(double Saturation, double Luminance) {
  // The four coordinates stay unnamed because this core takes no rectangle: it is handed the
  // bitmap alone.
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_AdjustLuminanceSaturation, kOpAdjustLumSatHistogram,
                             [&](TVXBitmap& Bitmap, int32_t, int32_t, int32_t, int32_t) {
                               // Here the component comes second and OnProgress last, unlike the
                               // threshold and equalisation cores, which end in OnProgress and
                               // this. The doubles are narrowed to float only at this point.
                               VXAdjustLumSatHistogram(&Bitmap, this, static_cast<float>(Saturation),
                                                       static_cast<float>(Luminance), OnProgress);
                             });
}

void TVarnexaProc::AdjustGainOffset() {
  // Built once, on the first call, and shared by later ones. The set is spelled out here because
  // this operation names its two formats itself instead of using one of the shared sets.
  static const TVXPixelFormatSet formats{vx24RGB, vx48RGB};
  detail::runRegionOperation(*this, formats, VXMsg_ADJUSTGAINOFFSET, kOpAdjustGainOffset,
                             [&](TVXBitmap& Bitmap, int32_t, int32_t, int32_t, int32_t) {
                               VXAdjustGainOffset(&Bitmap, this, OnProgress);
                             });
}

}  // namespace varnexa
