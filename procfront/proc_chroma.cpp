// TVarnexaProc's chroma key and transparent colours: the backdrop guess (an
// analysis without an undo step) and the region operations over the cores
// of processing/chroma_key.h and processing/alpha_transparency.h.

#include <algorithm>
#include <cstdint>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "foundation/colour_spaces.h"
#include "foundation/word_ids.h"
#include "processing/alpha_transparency.h"
#include "processing/chroma_key.h"
#include "processing/image_statistics.h"
#include "procfront/proc_component.h"
#include "procfront/region_operation_p.h"

namespace varnexa {

namespace {

// Operation codes recorded in the undo steps.
constexpr int32_t kOpRemoveChromaKey = 78;
constexpr int32_t kOpTransparentColors = 90;

// What the guess reports when it has nothing to analyse.
constexpr double kChromaGuessNoTolerance = 210.0;
// Samples of the selection's average colour, on a 15 x 15 grid.
constexpr int32_t kChromaSelectionSamples = 225;

const TVXPixelFormatSet& transparentColourFormats() {
  static const TVXPixelFormatSet formats{vx1g, vx24RGB, vx32RGB};
  return formats;
}

TRGB guessChromaKeyOf(TVarnexaProc& Proc, bool CalcTolerance, double& Tolerance) {
  TRGB key{0, 0, 0};
  Tolerance = kChromaGuessNoTolerance;
  if (!Proc.PrepareBitmap(detail::anyFormat(), true)) return key;
  IVXProcViewer* viewer = Proc.AttachedVarnexa();
  if (viewer == nullptr || !viewer->HasSelection()) {
    VXGuessChromaKeyColor(Proc.AttachedVXBitmap(), key, CalcTolerance, Tolerance);
    return key;
  }
  {
    detail::AnalysisScope scope(Proc, detail::rgb24Formats());
    if (!scope.ready()) return key;
    int32_t hueRange = 0;
    VXCalcRectAverageColor(scope.bitmap, scope.mask, scope.x1, scope.y1, scope.x2, scope.y2, hueRange,
                           kChromaSelectionSamples, false, key);
    if (CalcTolerance)
      Tolerance = VXCalcChromaTolerance(scope.bitmap, scope.mask, scope.x1, scope.y1, scope.x2, scope.y2, key);
  }
  Proc.DoFinishWork();
  return key;
}

// Whether (X, Y) lies in the bitmap the region protocol will hand to the
// core: the selection mask's box when a mask is set, else the image. Raises
// as the protocol does when there is no image.
bool chromaKeyPixelInside(TVarnexaProc& Proc, int32_t X, int32_t Y) {
  Proc.CheckLayerBitmap();
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, polyCount = 0;
  const TPoint* poly = nullptr;
  TVXMask* mask = nullptr;
  (void)Proc.GetReSel(x1, y1, x2, y2, poly, polyCount, mask);
  int64_t width = Proc.AttachedVXBitmap()->Width(), height = Proc.AttachedVXBitmap()->Height();
  if (mask != nullptr && !mask->IsEmpty()) {
    width = int64_t{mask->X2()} - mask->X1() + 1;
    height = int64_t{mask->Y2()} - mask->Y1() + 1;
  }
  return X >= 0 && Y >= 0 && X < width && Y < height;
}

}  // namespace

TRGB TVarnexaProc::GuessChromaKeyColor() {
  double tolerance = 0;
  return guessChromaKeyOf(*this, false, tolerance);
}

TRGB TVarnexaProc::GuessChromaKeyColor(double& Tolerance) { return guessChromaKeyOf(*this, true, Tolerance); }

void TVarnexaProc::RemoveChromaKey(int32_t KeyPixelX, int32_t KeyPixelY, double Tolerance, int32_t Saturation,
                                   int32_t FeatherEdges, int32_t HueReduction, bool RemoveNoise) {
  const bool guess = KeyPixelX == -1 && KeyPixelY == -1;
  // Refused before the undo step: a key outside the processed area has no
  // colour to read.
  if (!guess && !chromaKeyPixelInside(*this, KeyPixelX, KeyPixelY)) return;
  // The core reads three-byte rows, so a vx1g image is converted like any
  // other format rather than handed over as it is.
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_REMOVECHROMAKEY, kOpRemoveChromaKey,
                             [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
                               TRGB key{0, 0, 0};
                               if (guess) {
                                 double unused = 0;
                                 VXGuessChromaKeyColor(&b, key, false, unused);
                               } else {
                                 key = b.GetPixels(KeyPixelX, KeyPixelY);
                               }
                               VXRemoveChromaKey(&b, nullptr, Saturation, key, Tolerance, FeatherEdges,
                                                 HueReduction, RemoveNoise, 0, false, OnProgress, this);
                             });
}

void TVarnexaProc::RemoveChromaKey(const TRGB& KeyColorRGB, double Tolerance, int32_t Saturation,
                                   int32_t FeatherEdges, int32_t HueReduction, bool RemoveNoise) {
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_REMOVECHROMAKEY, kOpRemoveChromaKey,
                             [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
                               VXRemoveChromaKey(&b, nullptr, Saturation, KeyColorRGB, Tolerance, FeatherEdges,
                                                 HueReduction, RemoveNoise, 0, false, OnProgress, this);
                             });
}

void TVarnexaProc::SetTransparentColors(const TRGB& MinColor, const TRGB& MaxColor, int32_t Alpha) {
  detail::runRegionOperation(*this, transparentColourFormats(), VXMSG_TRANSPARENTCOLOR, kOpTransparentColors,
                             [&](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               VXSetTransparentColors(&b, x1, y1, x2, y2, MinColor, MaxColor, Alpha, OnProgress,
                                                      this);
                             });
}

void TVarnexaProc::SetTransparentColors(TColor MinColor, TColor MaxColor, int32_t Alpha) {
  SetTransparentColors(VXColorToRGB(MinColor), VXColorToRGB(MaxColor), Alpha);
}

void TVarnexaProc::SetTransparentColors(const TRGB& Color, int32_t Tolerance, int32_t Alpha) {
  auto shifted = [Tolerance](uint8_t Channel, int32_t Sign) {
    return static_cast<uint8_t>(std::clamp<int64_t>(int64_t{Channel} + int64_t{Sign} * Tolerance, 0, 255));
  };
  const TRGB low{shifted(Color.b, -1), shifted(Color.g, -1), shifted(Color.r, -1)};
  const TRGB high{shifted(Color.b, 1), shifted(Color.g, 1), shifted(Color.r, 1)};
  SetTransparentColors(low, high, Alpha);
}

}  // namespace varnexa
