// TVarnexaProc's automatic enhancements and white balances: the operation
// protocol around one core of procfront/auto_enhance.h each.

#include "bitmap/bitmap.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "procfront/auto_enhance.h"
#include "procfront/proc_component.h"
#include "procfront/region_operation_p.h"

namespace varnexa {

namespace {

// Operation codes recorded in the undo steps.
constexpr int32_t kOpAutoEqualization = 10;
constexpr int32_t kOpAutoRetinex = 11;
constexpr int32_t kOpAutoAdaptation = 12;
constexpr int32_t kOpAutoSharp = 13;
// The four white balances share one caption, as do the three AutoVarnexahance methods, so the
// operation code is what tells their undo steps apart.
constexpr int32_t kOpWhiteBalanceAutoWhite = 103;
constexpr int32_t kOpWhiteBalanceCoef = 104;
constexpr int32_t kOpWhiteBalanceGrayWorld = 105;
constexpr int32_t kOpWhiteBalanceWhiteAt = 106;

// The region protocol around a core that works on its whole bitmap: the
// image, or the copy of the selection mask's box.
template <class Core>
void enhance(TVarnexaProc& Proc, TMsgLanguageWords Caption, int32_t Operation, Core&& Run) {
  // Narrows the protocol's five-argument callback to the single bitmap that Run expects; the
  // rectangle is dropped.
  detail::runRegionOperation(Proc, detail::rgb24Formats(), Caption, Operation,
                             [&](TVXBitmap& Bitmap, int32_t, int32_t, int32_t, int32_t) { Run(&Bitmap); });
}

}  // namespace

void TVarnexaProc::AutoVarnexahance1(int32_t SubsampledSize, int32_t Slope, int32_t Cut, int32_t Neighbour) {
  enhance(*this, VXMsg_AutoEnhance, kOpAutoEqualization, [&](TVXBitmap* Bitmap) {
    VXAutoEqualization(Bitmap, SubsampledSize, Slope, Cut, Neighbour, OnProgress, this);
  });
}

// Variance is narrowed to float for the core, so a value such as 0.1 arrives rounded to float
// precision.
void TVarnexaProc::AutoVarnexahance2(int32_t ScaleCount, int32_t ScaleCurve, double Variance, int32_t ScaleHigh,
                                     bool Luminance) {
  enhance(*this, VXMsg_AutoEnhance, kOpAutoRetinex, [&](TVXBitmap* Bitmap) {
    VXAutoRetinex(Bitmap, ScaleCount, ScaleCurve, static_cast<float>(Variance), ScaleHigh, Luminance, OnProgress,
                  this);
  });
}

// The core takes Saturation ahead of Gamma, the reverse of this method's order. An int32_t and a
// double convert into each other silently, so a mix-up would still compile.
void TVarnexaProc::AutoVarnexahance3(double Gamma, int32_t Saturation) {
  enhance(*this, VXMsg_AutoEnhance, kOpAutoAdaptation,
          [&](TVXBitmap* Bitmap) { VXAutoAdaptation(Bitmap, Saturation, this, Gamma, OnProgress); });
}

// Here the component, as the sender, sits between Intensity and Rate, and the callback comes last;
// the sender's place differs from core to core.
void TVarnexaProc::AutoSharp(int32_t Intensity, double Rate) {
  enhance(*this, VXMsg_AUTOSHARPEN, kOpAutoSharp,
          [&](TVXBitmap* Bitmap) { VXAutoSharp(Bitmap, Intensity, this, Rate, OnProgress); });
}

// The factors are handed over in blue, green, red order: a call with 1.2, 1.0, 0.9 passes {0.9,
// 1.0, 1.2}. Listing them as red, green, blue would exchange the red and blue corrections.
void TVarnexaProc::WhiteBalance_coef(double Red, double Green, double Blue) {
  enhance(*this, VXMsg_WHITEBALANCE, kOpWhiteBalanceCoef,
          [&](TVXBitmap* Bitmap) { VXWhiteBalanceCoef(Bitmap, {Blue, Green, Red}, OnProgress, this); });
}

// The core gets no reference colour, just the bitmap. With a selection mask that is the copy of
// its box, so pixels outside the box have no part in the result.
void TVarnexaProc::WhiteBalance_GrayWorld() {
  enhance(*this, VXMsg_WHITEBALANCE, kOpWhiteBalanceGrayWorld,
          [&](TVXBitmap* Bitmap) { VXWhiteBalanceGrayWorld(Bitmap, OnProgress, this); });
}

// The position is passed on without an offset, so it goes with the bitmap the core receives: the
// image, or the copy of the mask's box.
void TVarnexaProc::WhiteBalance_WhiteAt(int32_t WhiteX, int32_t WhiteY) {
  enhance(*this, VXMsg_WHITEBALANCE, kOpWhiteBalanceWhiteAt,
          [&](TVXBitmap* Bitmap) { VXWhiteBalanceWhiteAt(Bitmap, WhiteX, WhiteY, OnProgress, this); });
}

// Takes no position, unlike WhiteBalance_WhiteAt: the core has to find its white in the bitmap it
// is given.
void TVarnexaProc::WhiteBalance_AutoWhite() {
  enhance(*this, VXMsg_WHITEBALANCE, kOpWhiteBalanceAutoWhite,
          [&](TVXBitmap* Bitmap) { VXWhiteBalanceAutoWhite(Bitmap, OnProgress, this); });
}

}  // namespace varnexa
