// TVarnexaProc's shadows and rounded corners, shaped by the image's alpha
// channel. The routines come from the processing module through
// ShadowServices.

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "platform/rtl/exceptions.h"
#include "procfront/proc_component.h"
#include "procfront/shadow_services.h"

namespace varnexa {

namespace {

// Operation codes recorded in the undo steps.
constexpr int32_t kOpAddInnerShadow = 1;
constexpr int32_t kOpAddSoftShadow = 2;
constexpr int32_t kOpRoundImage = 86;

ShadowServices& installedServices() noexcept {
  static ShadowServices services;
  return services;
}

// Asked before the operation starts, so a missing routine leaves neither a
// changed image nor an undo step behind.
template <typename Routine>
Routine requireService(Routine Service) {
  if (Service == nullptr) throw EVXException("Shadows and rounded corners need the processing module");
  return Service;
}

const TVXPixelFormatSet& anyFormat() {
  static const TVXPixelFormatSet formats;
  return formats;
}

}  // namespace

const ShadowServices& shadowServices() noexcept { return installedServices(); }

void installShadowServices(const ShadowServices& Services) noexcept { installedServices() = Services; }

// The shadow falls on the whole image, whatever is selected.
void TVarnexaProc::AddSoftShadow(double radius, int32_t OffSetX, int32_t OffSetY, bool AdaptSize, TColor ShadowColor,
                                 int32_t Intensity, int32_t BGAlphaThreshold) {
  const auto render = requireService(shadowServices().RenderSoftShadow);
  if (!beginWholeImage(anyFormat(), VXGetMsgWord(VXMsg_AddSoftShadow), kOpAddSoftShadow)) return;
  render(fWorkingBitmap, OffSetX, OffSetY, radius, Intensity, AdaptSize, VXColorToRGB(ShadowColor), BGAlphaThreshold,
         OnProgress, this);
  endWholeImage();
}

void TVarnexaProc::AddInnerShadow(double radius, int32_t OffSetX, int32_t OffSetY, TColor ShadowColor) {
  const auto render = requireService(shadowServices().RenderInnerShadow);
  if (!beginWholeImage(anyFormat(), VXGetMsgWord(VXMsg_ADDINNERSHADOW), kOpAddInnerShadow)) return;
  render(fWorkingBitmap, OffSetX, OffSetY, radius, VXColorToRGB(ShadowColor), OnProgress, this);
  endWholeImage();
}

// Rounds the corners of the selection's box, or of the whole image.
void TVarnexaProc::RoundImage(int32_t RoundWidth, int32_t RoundHeight) {
  const auto round = requireService(shadowServices().RoundCorners);
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  TVXBitmap* procBitmap = nullptr;
  TVXMask* mask = nullptr;
  if (!BeginImageProcessing(anyFormat(), x1, y1, x2, y2, VXGetMsgWord(VXMsg_ROUNDIMAGE), procBitmap, mask,
                            kOpRoundImage, true))
    return;
  try {
    round(procBitmap, RoundWidth, RoundHeight, OnProgress, this);
  } catch (...) {
    if (procBitmap != fWorkingBitmap) delete procBitmap;
    throw;
  }
  EndImageProcessing(procBitmap, mask);
  DoFinishWork();
}

}  // namespace varnexa
