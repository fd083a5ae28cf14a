// TVarnexaProc's edge detectors: the whole image becomes an edge map through
// one core of processing/edge_detection.h.

#include "bitmap/bitmap.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "processing/edge_detection.h"
#include "procfront/proc_component.h"

namespace varnexa {

namespace {

// Operation codes recorded in the undo steps.
constexpr int32_t kOpEdgeShenCastan = 43;
constexpr int32_t kOpEdgeSobel = 44;

}  // namespace

void TVarnexaProc::EdgeDetect_ShenCastan(double Ratio, double Smooth, int32_t WindowSize, int32_t ThinFactor,
                                         bool DoHysteresis) {
  static const TVXPixelFormatSet rgb24{vx24RGB};
  if (!beginWholeImage(rgb24, VXGetMsgWord(VXMsg_EDGEDETECT), kOpEdgeShenCastan)) return;
  TProgressRec progress = MakeProgress();
  VXEdgeDetectShenCastan(fWorkingBitmap, fWorkingBitmap, WindowSize, Ratio, Smooth, ThinFactor, DoHysteresis,
                         progress);
  CheckLegacyBitmap(fWorkingBitmap->PixelFormat());
  endWholeImage();
}

void TVarnexaProc::EdgeDetect_Sobel() {
  static const TVXPixelFormatSet anyFormat;
  if (!beginWholeImage(anyFormat, VXGetMsgWord(VXMsg_EDGEDETECT), kOpEdgeSobel)) return;
  VXEdgeDetectSobel(fWorkingBitmap, this, OnProgress);
  CheckLegacyBitmap(fWorkingBitmap->PixelFormat());
  endWholeImage();
}

}  // namespace varnexa
