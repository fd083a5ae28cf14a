// TVarnexaProc's shadows and rounded corners, shaped by the image's alpha
// channel: the undo and progress protocol around one processing core each.

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "processing/alpha_shadows.h"
#include "procfront/proc_component.h"
#include "procfront/region_operation_p.h"

namespace varnexa {

namespace {

// Operation codes recorded in the undo steps.
constexpr int32_t kOpAddInnerShadow = 1;
constexpr int32_t kOpAddSoftShadow = 2;
constexpr int32_t kOpRoundImage = 86;

using detail::anyFormat;

}  // namespace

// The shadow falls on the whole image, whatever is selected.
void TVarnexaProc::AddSoftShadow(double radius, int32_t OffSetX, int32_t OffSetY, bool AdaptSize, TColor ShadowColor,
                                 int32_t Intensity, int32_t BGAlphaThreshold) {
  if (!beginWholeImage(anyFormat(), VXGetMsgWord(VXMsg_AddSoftShadow), kOpAddSoftShadow)) return;
  VXRenderSoftShadow(fWorkingBitmap, OffSetX, OffSetY, radius, Intensity, AdaptSize, VXColorToRGB(ShadowColor),
                     BGAlphaThreshold, OnProgress, this);
  endWholeImage();
}

void TVarnexaProc::AddInnerShadow(double radius, int32_t OffSetX, int32_t OffSetY, TColor ShadowColor) {
  if (!beginWholeImage(anyFormat(), VXGetMsgWord(VXMsg_ADDINNERSHADOW), kOpAddInnerShadow)) return;
  VXRenderInnerShadow(fWorkingBitmap, OffSetX, OffSetY, radius, VXColorToRGB(ShadowColor), OnProgress, this);
  endWholeImage();
}

// Rounds the corners of the selection's box, or of the whole image.
void TVarnexaProc::RoundImage(int32_t RoundWidth, int32_t RoundHeight) {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  TVXBitmap* procBitmap = nullptr;
  TVXMask* mask = nullptr;
  if (!BeginImageProcessing(anyFormat(), x1, y1, x2, y2, VXGetMsgWord(VXMsg_ROUNDIMAGE), procBitmap, mask,
                            kOpRoundImage, true))
    return;
  try {
    VXRoundCorners(procBitmap, RoundWidth, RoundHeight, OnProgress, this);
  } catch (...) {
    if (procBitmap != fWorkingBitmap) delete procBitmap;
    throw;
  }
  EndImageProcessing(procBitmap, mask);
  DoFinishWork();
}

}  // namespace varnexa
