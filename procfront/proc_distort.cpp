// TVarnexaProc's distortions (bump mapping, lens, wave, radial stretch) and
// its drawing into quadrilaterals (perspective drawing, 3-D projection and
// the reflection): the region protocol around one core each.

#include <algorithm>
#include <cmath>
#include <memory>

#include "bitmap/bitmap.h"
#include "foundation/fitting.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "processing/distortions.h"
#include "processing/projection.h"
#include "procfront/proc_component.h"
#include "procfront/region_operation_p.h"

namespace varnexa {

namespace {

// Operation codes recorded in the undo steps.
constexpr int32_t kOpBumpMapping = 15;
// These codes go into the undo steps through the protocol calls below. Both ProjectDraw overloads
// record the same one, since they differ just in how they arrive at the drawn size.
constexpr int32_t kOpLens = 58;
constexpr int32_t kOpPerspectiveDraw = 72;
constexpr int32_t kOpProjectDraw = 74;
constexpr int32_t kOpRadialStretch = 75;
constexpr int32_t kOpReflection = 77;
constexpr int32_t kOpWave = 102;

// Last argument of both quadrilateral cores. Callers get no overall opacity of their own; what
// they can vary is the alpha range and mergeAlpha.
constexpr int32_t kFullOpacity = 255;

// The wave accepts more formats than its neighbours here, which ask for detail::rgb24Formats().
// The set is built on the first call and handed out by reference afterwards.
const TVXPixelFormatSet& waveFormats() {
  static const TVXPixelFormatSet formats{vx8g, vx24RGB, vxCMYK, vx32RGB};
  return formats;
}

// Source as the drawing reads it: itself when it is RGB, otherwise a 24-bit
// copy held by Holder; nullptr when there is nothing to draw.
TVXBitmap* drawableSource(TVXBitmap* Source, std::unique_ptr<TVXBitmap>& Holder) {
  // Answering nullptr here lets the callers return before they enter the protocol, so an absent or
  // empty source starts no operation on the image.
  if (Source == nullptr || Source->IsEmpty()) return nullptr;
  const TVXPixelFormat format = Source->PixelFormat();
  if (format == vx24RGB || format == vx32RGB) return Source;
  // The conversion is made on a copy, so the caller's bitmap keeps its own format. The returned
  // pointer then belongs to Holder, which has to outlive the drawing.
  Holder = std::make_unique<TVXBitmap>(Source);
  if (Holder->IsEmpty() || !Holder->CheckFormat(detail::rgb24Formats(), true)) return nullptr;
  return Holder.get();
}

}  // namespace

// The one distortion here that passes the operation rectangle on to its core; the lens, the wave
// and the radial stretch leave it unused and hand over the bitmap alone.
void TVarnexaProc::BumpMapping(int32_t LightX, int32_t LightY, int32_t LampX, int32_t LampY, int32_t pcf, TRGB Color) {
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMSG_BUMPMAP, kOpBumpMapping,
                             [&](TVXBitmap& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                               // Made inside the callback, so a progress record comes into being
                               // just when the protocol really runs the operation.
                               TProgressRec progress = MakeProgress();
                               VXBumpMapping(&b, LightX, LightY, LampX, LampY, pcf, Color, x1, y1, x2, y2, progress);
                             });
}

// The centre and the size reach the core as given, with no offset added. They therefore go with
// the bitmap the protocol hands over, which is the copy of the mask's box when a selection mask is
// in force.
void TVarnexaProc::Lens(int32_t cx, int32_t cy, int32_t Width, int32_t Height, double Refraction) {
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMSG_LENS, kOpLens,
                             [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
                               TProgressRec progress = MakeProgress();
                               VXLens(&b, cx, cy, Width, Height, Refraction, progress);
                             });
}

void TVarnexaProc::Wave(int32_t Amplitude, int32_t WaveLength, int32_t Phase, bool Reflective) {
  detail::runRegionOperation(*this, waveFormats(), VXMSG_WAVE, kOpWave,
                             [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
                               TProgressRec progress = MakeProgress();
                               VXWave(&b, Amplitude, WaveLength, Phase, Reflective, progress);
                             });
}

// Four coefficients per channel, passed on in the order red, green, blue. This core reports
// through OnProgress with the component as sender, where the other distortions take a
// TProgressRec.
void TVarnexaProc::RadialStretch(double ARed, double BRed, double CRed, double DRed, double AGreen, double BGreen,
                                 double CGreen, double DGreen, double ABlue, double BBlue, double CBlue,
                                 double DBlue) {
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_RADIALSTRETCH, kOpRadialStretch,
                             [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
                               VXRadialStretch(&b, this, ARed, BRed, CRed, DRed, AGreen, BGreen, CGreen, DGreen,
                                               ABlue, BBlue, CBlue, DBlue, OnProgress);
                             });
}

// The corners are passed on in the caller's order, and no check is made here that they lie inside
// the image or form a convex shape.
void TVarnexaProc::PerspectiveDraw(TVXBitmap* Source, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
                                   int32_t y2, int32_t x3, int32_t y3, int32_t alphaMin, int32_t alphaMax,
                                   bool mergeAlpha) {
  // Declared outside the callback because it owns the 24-bit copy that source may point to; it
  // must live until the protocol has returned.
  std::unique_ptr<TVXBitmap> converted;
  TVXBitmap* source = drawableSource(Source, converted);
  if (source == nullptr) return;
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_PERSPECTIVEDRAW, kOpPerspectiveDraw,
                             [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
                               VXDrawToQuadrilateral(source, &b, x0, y0, x1, y1, x2, y2, x3, y3, alphaMin, alphaMax,
                                                     mergeAlpha, kFullOpacity);
                             });
}

// Draws Source into a box of at most the given size and answers where the corners ended up. A
// missing source or a side of 0 or less gives default coordinates and leaves the image alone.
TVXQuadCoords TVarnexaProc::ProjectDraw(TVXBitmap* Source, int32_t centerDestX, int32_t centerDestY,
                                        int32_t destWidth, int32_t destHeight, double depth, int32_t translateX,
                                        int32_t translateY, double rotateX, double rotateY, int32_t specularAlphaMin,
                                        int32_t specularAlphaMax, bool mergeAlpha) {
  std::unique_ptr<TVXBitmap> converted;
  TVXBitmap* source = drawableSource(Source, converted);
  if (source == nullptr || destWidth <= 0 || destHeight <= 0) return {};
  int32_t width = 0, height = 0;
  // The drawing below uses the fitted width and height, not destWidth and destHeight.
  VXFitSize(source->Width(), source->Height(), destWidth, destHeight, width, height);
  TVXQuadCoords quad;
  // The callback captures quad by reference and the core fills it in. If the protocol does not run
  // the callback, the default-made coordinates are what the caller gets.
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_PROJECTDRAW, kOpProjectDraw,
                             [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
                               VXDrawRotated3D(source, &b, centerDestX, centerDestY, width, height, translateX,
                                               translateY, depth, rotateX, rotateY, specularAlphaMin,
                                               specularAlphaMax, quad, 2, mergeAlpha, kFullOpacity);
                             });
  return quad;
}

// Same drawing as the overload above, but the size comes from a scale factor applied to the
// source's sides, so there is no box to fit into.
TVXQuadCoords TVarnexaProc::ProjectDraw(TVXBitmap* Source, int32_t centerDestX, int32_t centerDestY, double scale,
                                        double depth, int32_t translateX, int32_t translateY, double rotateX,
                                        double rotateY, int32_t specularAlphaMin, int32_t specularAlphaMax,
                                        bool mergeAlpha) {
  std::unique_ptr<TVXBitmap> converted;
  TVXBitmap* source = drawableSource(Source, converted);
  // Written as !(scale > 0) so that NaN is refused along with zero and negative factors, since a
  // comparison with NaN is false. Infinity passes that test and is stopped by isfinite.
  if (source == nullptr || !(scale > 0) || !std::isfinite(scale)) return {};
  // Sides beyond 2^28 only push the corners further out of any image.
  const auto side = [scale](int32_t Size) {
    // The product is a double and is capped before the cast, which keeps the result within
    // int32_t. The cast drops the fraction: 101 pixels at 0.5 give 50.5 and so 50, while 3 pixels
    // at 0.25 give 0. A side of 1000 at 1000000 would be 1000000000 and becomes 268435456.
    return static_cast<int32_t>(std::min(Size * scale, 268435456.0));
  };
  const int32_t width = side(source->Width()), height = side(source->Height());
  TVXQuadCoords quad;
  detail::runRegionOperation(*this, detail::rgb24Formats(), VXMsg_PROJECTDRAW, kOpProjectDraw,
                             [&](TVXBitmap& b, int32_t, int32_t, int32_t, int32_t) {
                               VXDrawRotated3D(source, &b, centerDestX, centerDestY, width, height, translateX,
                                               translateY, depth, rotateX, rotateY, specularAlphaMin,
                                               specularAlphaMax, quad, 2, mergeAlpha, kFullOpacity);
                             });
  return quad;
}

// The mirror grows the image, which a selection's copy could not be put
// back into: the protocol runs on the whole image, whatever is selected.
void TVarnexaProc::Reflection(int32_t minAlpha, int32_t maxAlpha, int32_t percentage) {
  // Filled in by BeginImageProcessing. The rectangle is not needed afterwards, but procBitmap and
  // mask are, as the closing call has to receive the same pair.
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  TVXBitmap* procBitmap = nullptr;
  TVXMask* mask = nullptr;
  // The protocol is written out here instead of going through runRegionOperation. On false the
  // method leaves at once, without the two closing calls.
  if (!BeginImageProcessing(detail::rgb24Formats(), x1, y1, x2, y2, VXGetMsgWord(VXMsg_REFLECTION), procBitmap, mask,
                            kOpReflection, false))
    return;
  VXReflection(procBitmap, minAlpha, maxAlpha, percentage, OnProgress, this);
  // This order matters: EndImageProcessing takes back the bitmap the core has worked on, and
  // DoFinishWork then ends the work as a whole.
  EndImageProcessing(procBitmap, mask);
  DoFinishWork();
}

}  // namespace varnexa
