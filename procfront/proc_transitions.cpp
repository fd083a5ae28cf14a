// Transition frames without a viewer: the start and end images are brought
// to the frame size and handed to the component's transition engine, which
// then renders the frame of any progress.

#include <memory>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "foundation/fitting.h"
#include "platform/gui/bitmap.h"
#include "procfront/proc_component.h"
#include "procfront/transition_engine.h"

namespace varnexa {

namespace {

// Prepares two images, or one for pan-zoom, as equal-sized frames and then renders the transition
// at a given progress. The preparing overloads all end in the first one, which sets up an engine
// kept in fTransitionObject; the platform-bitmap versions wrap their images first.
// CreateTransitionBitmap reads that same slot, so a preparation must come before it, and one
// preparation can serve many frames. The cast yields null both for an empty slot and for an object
// of another type, so callers need a single test for either case.
TVXTransitionEffects* engineIn(const std::unique_ptr<TObject>& Slot) {
  return dynamic_cast<TVXTransitionEffects*>(Slot.get());
}

// The platform bitmap the engine reads; formats it cannot hold are made
// 24-bit first.
TBitmap& platformPicture(TVXBitmap& Image) {
  TBitmap* picture = Image.VclBitmap();
  // Conversion is tried only when no platform bitmap came back, and the pointer is then asked for
  // again because the first answer was null.
  if (picture == nullptr && Image.SetPixelFormat(vx24RGB)) picture = Image.VclBitmap();
  if (picture == nullptr) throw EVXException("Transition image cannot be rendered");
  return *picture;
}

// The image fitted into Width x Height keeping its proportions (never
// enlarged with ShrinkOnly), then centred on a canvas of exactly that size
// whose new area takes Background.
void fitToFrame(TVXBitmap& Image, int32_t Width, int32_t Height, bool ShrinkOnly, TColor Background,
                TResampleFilter Filter) {
  if (Image.PixelFormat() != vx24RGB && !Image.SetPixelFormat(vx24RGB))
    throw EVXException("Transition image cannot be converted");
  // Fitting 400 x 300 into 200 x 200 gives 200 x 150 here; Resize then adds the missing 50 rows,
  // 25 above and 25 below. In the other order the border would be scaled along with the picture.
  Image.Resample(Width, Height, Filter, true, ShrinkOnly);
  Image.Resize(Width, Height, static_cast<double>(Background), 255, vxhCenter, vxvCenter);
}

}  // namespace

// The given bitmaps are worked on in place: after the call they have the frame's size and format,
// so a caller who needs the originals must pass copies. The sequence is checks, engine settings,
// frame size, rectangles, and finally the fitted pictures.
void TVarnexaProc::PrepareTransitionBitmaps(TVXBitmap* StartBitmap, TVXBitmap* EndBitmap, TVXTransitionType Effect,
                                            const TRect& StartRect, const TRect& EndRect,
                                            bool RectMaintainAspectRatio, int32_t iWidth, int32_t iHeight,
                                            bool bStretchSmall, TColor BackgroundColor,
                                            TResampleFilter ResamplingFilter, int32_t Smoothing,
                                            TVXTransitionTiming Timing) {
  const bool panZoom = Effect == vxttPanZoom;
  // Pan-zoom moves within the start image alone, so it is the one effect that may come without an
  // end image.
  if (!panZoom && EndBitmap == nullptr) throw EVXException("EndBitmap not assigned");
  if (StartBitmap == nullptr || StartBitmap->IsEmpty()) throw EVXException("StartBitmap not assigned");
  // An engine from an earlier preparation is reused; assigning a new one destroys whatever else
  // the slot held.
  if (engineIn(fTransitionObject) == nullptr) fTransitionObject = std::make_unique<TVXTransitionEffects>();
  TVXTransitionEffects& engine = *engineIn(fTransitionObject);
  // TColor(-1) is the marker for "use the component's own background".
  const TColor background = BackgroundColor == TColor(-1) ? Background() : BackgroundColor;
  engine.SetTransition(Effect);
  engine.SetTiming(Timing);
  engine.SetBackground(background);
  engine.SetSmoothing(Smoothing);
  // One negative side is enough to replace both: -1 x 300 drops the 300 as well. With a 640 x 480
  // start and a 500 x 600 end the frame becomes 640 x 600, the larger of each side. Zero is not
  // replaced and goes on to the size check.
  if (iWidth < 0 || iHeight < 0) {
    iWidth = StartBitmap->Width();
    iHeight = StartBitmap->Height();
    if (!panZoom && EndBitmap != nullptr) {
      iWidth = std::max(iWidth, EndBitmap->Width());
      iHeight = std::max(iHeight, EndBitmap->Height());
    }
  }
  // Placed after the defaults so that given and derived sizes both pass through it, and before
  // either image is changed.
  detail::checkTransitionFrameSize(iWidth, iHeight);
  if (panZoom) {
    if (!fPanZoomBitmap) fPanZoomBitmap = std::make_unique<TVXBitmap>();
    // Must come before fitToFrame reduces StartBitmap to the frame, so that the zoom can draw on
    // the picture at its full size.
    fPanZoomBitmap->AssignEx(StartBitmap, false);
  }
  // The rectangles are in the coordinates of the full image, hence its width and height, while the
  // frame's sides supply the proportions to crop to.
  if (panZoom && RectMaintainAspectRatio) {
    const int32_t w = fPanZoomBitmap->Width(), h = fPanZoomBitmap->Height();
    engine.SetStartRect(VXAspectCropRect(StartRect, w, h, iWidth, iHeight, false));
    engine.SetEndRect(VXAspectCropRect(EndRect, w, h, iWidth, iHeight, false));
  } else {
    engine.SetStartRect(StartRect);
    engine.SetEndRect(EndRect);
  }
  fitToFrame(*StartBitmap, iWidth, iHeight, bStretchSmall, background, ResamplingFilter);
  if (panZoom) {
    // The engine receives a plain pointer; the component keeps ownership through fPanZoomBitmap.
    engine.SetFullImage(fPanZoomBitmap.get());
    TBitmap& start = platformPicture(*StartBitmap);
    // The fitted start picture fills both places, as there is no second image.
    engine.PrepareBitmap(&start, &start);
    // Leaves before EndBitmap is dereferenced, which may be null for pan-zoom.
    return;
  }
  fitToFrame(*EndBitmap, iWidth, iHeight, bStretchSmall, background, ResamplingFilter);
  engine.PrepareBitmap(&platformPicture(*StartBitmap), &platformPicture(*EndBitmap));
}

void TVarnexaProc::PrepareTransitionBitmaps(TVXBitmap* StartBitmap, TVXBitmap* EndBitmap, TVXTransitionType Effect,
                                            int32_t iWidth, int32_t iHeight, TColor BackgroundColor,
                                            TResampleFilter ResamplingFilter) {
  // The short form passes empty rectangles, lets small images be enlarged, and fixes smoothing at
  // 255 with linear timing.
  PrepareTransitionBitmaps(StartBitmap, EndBitmap, Effect, TRect{}, TRect{}, true, iWidth, iHeight, false,
                           BackgroundColor, ResamplingFilter, 255, vxttLinear);
}

void TVarnexaProc::PrepareTransitionBitmaps(TBitmap* StartBitmap, TBitmap* EndBitmap, TVXTransitionType Effect,
                                            const TRect& StartRect, const TRect& EndRect,
                                            bool RectMaintainAspectRatio, int32_t iWidth, int32_t iHeight,
                                            bool bStretchSmall, TColor BackgroundColor,
                                            TResampleFilter ResamplingFilter, int32_t Smoothing,
                                            TVXTransitionTiming Timing) {
  // A null bitmap stays null instead of being wrapped, so the overload called below applies its
  // own checks. The wrappers are freed on return and also when it throws.
  const std::unique_ptr<TVXBitmap> start = StartBitmap ? std::make_unique<TVXBitmap>(StartBitmap) : nullptr;
  const std::unique_ptr<TVXBitmap> end = EndBitmap ? std::make_unique<TVXBitmap>(EndBitmap) : nullptr;
  PrepareTransitionBitmaps(start.get(), end.get(), Effect, StartRect, EndRect, RectMaintainAspectRatio, iWidth,
                           iHeight, bStretchSmall, BackgroundColor, ResamplingFilter, Smoothing, Timing);
}

void TVarnexaProc::PrepareTransitionBitmaps(TBitmap* StartBitmap, TBitmap* EndBitmap, TVXTransitionType Effect,
                                            int32_t iWidth, int32_t iHeight, TColor BackgroundColor,
                                            TResampleFilter ResamplingFilter) {
  PrepareTransitionBitmaps(StartBitmap, EndBitmap, Effect, TRect{}, TRect{}, true, iWidth, iHeight, false,
                           BackgroundColor, ResamplingFilter, 255, vxttLinear);
}

void TVarnexaProc::PrepareTransitionBitmapsEx(TBitmap* StartBitmap, TBitmap* EndBitmap, TVXTransitionType Effect,
                                              const TRect& StartRect, const TRect& EndRect,
                                              bool RectMaintainAspectRatio, int32_t iWidth, int32_t iHeight,
                                              bool bStretchSmall, TColor BackgroundColor,
                                              TResampleFilter ResamplingFilter, int32_t Smoothing,
                                              TVXTransitionTiming Timing) {
  // Resolves to the platform-bitmap overload and adds nothing to it.
  PrepareTransitionBitmaps(StartBitmap, EndBitmap, Effect, StartRect, EndRect, RectMaintainAspectRatio, iWidth,
                           iHeight, bStretchSmall, BackgroundColor, ResamplingFilter, Smoothing, Timing);
}

void TVarnexaProc::CreateTransitionBitmap(float TransitionProgress, TBitmap* DestBitmap) {
  TVXTransitionEffects* engine = engineIn(fTransitionObject);
  if (engine == nullptr) throw EVXException("Transition has not been prepared!");
  engine->CreateBitmap(TransitionProgress, DestBitmap);
}

void TVarnexaProc::CreateTransitionBitmap(float TransitionProgress, TVXBitmap* DestBitmap) {
  // Tested before the destination, so a missing preparation is reported first when both are wrong.
  if (engineIn(fTransitionObject) == nullptr) throw EVXException("Transition has not been prepared!");
  if (DestBitmap == nullptr) throw EVXException("Transition bitmap not assigned");
  // Rendered apart and copied in, so that the bitmap learns its new size.
  TBitmap frame;
  // The address of a TBitmap selects the other overload, which does the rendering.
  CreateTransitionBitmap(TransitionProgress, &frame);
  DestBitmap->CopyFromTBitmap(&frame);
}

}  // namespace varnexa
