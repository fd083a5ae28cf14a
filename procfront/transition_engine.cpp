// The transition engine: the pictures, the off-screen preparation and the
// frame drawing that dispatches to the effect routines. The timed run on a
// view is in transition_run.cpp.

#include "procfront/transition_engine.h"

#include <algorithm>
#include <cmath>

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"
#include "foundation/vxsettings.h"
#include "foundation/definitions.h"
#include "foundation/image_limits.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/rtl_math.h"
#include "procfront/transition_owner.h"
#include "procfront/transition_p.h"

namespace varnexa {

namespace {

std::unique_ptr<TBitmap> onePixelPicture() {
  auto picture = std::make_unique<TBitmap>();
  picture->SetPixelFormat(pf24bit);
  picture->SetSize(1, 1);
  return picture;
}

// Picture takes Source as a 24-bit picture of Width x Height.
void takePicture(TBitmap& Picture, TBitmap& Source, int32_t Width, int32_t Height) {
  Picture.Assign(&Source);
  Picture.SetPixelFormat(pf24bit);
  if (Picture.Width() != Width || Picture.Height() != Height) Picture.SetSize(Width, Height);
}

bool isEngineEffect(int32_t Value) {
  return (Value >= 1 && Value <= 30) || (Value >= 186 && Value <= 189) || (Value >= 215 && Value <= 222) ||
         (Value >= 237 && Value <= 240) || Value == vxttPanZoom;
}

}  // namespace

void detail::checkTransitionFrameSize(int64_t Width, int64_t Height) {
  if (Width < 1 || Height < 1 || Width * Height > kMaxImagePixels)
    throw EVXException("Invalid transition frame size");
}

TransitionOwner::~TransitionOwner() = default;

bool TransitionOwner::transitionBackground(TBitmap&) { return false; }

TVXTransitionEffects::TVXTransitionEffects(TComponent* Owner)
    : fSourceShot(onePixelPicture()), fTargetShot(onePixelPicture()), fCurrentView(onePixelPicture()) {
  if (Owner != nullptr) {
    fOwnerServices = dynamic_cast<TransitionOwner*>(Owner);
    if (fOwnerServices == nullptr) throw EVXException("Invalid Owner");
    fOwner = Owner;
  }
}

// Frees the timer and the pictures; FullImage is the caller's. A run cut
// short here gives its paint lock back, without repainting or events.
TVXTransitionEffects::~TVXTransitionEffects() {
  fAlive.reset();
  setTimerEnabled(false);
  if (fPaintLocked && fOwnerServices != nullptr) fOwnerServices->transitionUnlockPaint();
}

void TVXTransitionEffects::SetFullImage(TObject* Value) {
  auto* image = dynamic_cast<TVXBitmap*>(Value);
  if (image == nullptr) throw EVXException("Must be TVXBitmap");
  fFullImage = image;
}

void TVXTransitionEffects::SetSizes(int32_t Width, int32_t Height) {
  detail::checkTransitionFrameSize(Width, Height);
  Stop();
  fWidth = Width;
  fHeight = Height;
  for (TBitmap* picture : {fCurrentView.get(), fSourceShot.get(), fTargetShot.get()}) picture->SetSize(Width, Height);
  fMinLeft = 0;
  fMaxRight = 0;
}

void TVXTransitionEffects::PrepareBitmap(TBitmap* OriginalBitmap, TBitmap* TargetBitmap) {
  if (fTransition == vxttNone) return;
  if (OriginalBitmap == nullptr || TargetBitmap == nullptr)
    throw EVXException("Transition bitmaps not assigned");
  // SetSizes below stops a timed run in progress, with its stop actions;
  // the preparation itself takes no paint lock, so it has none to give back.
  fRunning = true;
  fStep = 0;
  fFirstStep = true;
  fAccum1 = 0;
  SetSizes(OriginalBitmap->Width(), OriginalBitmap->Height());
  takePicture(*fSourceShot, *OriginalBitmap, fWidth, fHeight);
  takePicture(*fCurrentView, *OriginalBitmap, fWidth, fHeight);
  takePicture(*fTargetShot, *TargetBitmap, fWidth, fHeight);
  // One layout per preparation for the random effects.
  fRandomSeed = detail::transitionRandomSeed(fWidth, fHeight);
  if (fWidth < 2 && fHeight < 2) fRunning = false;
}

void TVXTransitionEffects::CreateBitmap(float TransitionProgress, TBitmap* DestBitmap) {
  if (DestBitmap == nullptr) throw EVXException("Transition bitmap not assigned");
  DestBitmap->SetPixelFormat(pf24bit);
  DestBitmap->SetSize(fWidth, fHeight);
  const double progress = std::isnan(TransitionProgress) ? 0.0 : double(TransitionProgress);
  fStep = static_cast<int32_t>(Round(std::clamp(1024.0 * progress / 100.0, 0.0, 1024.0)));
  drawFrame();
  detail::copyBlock(*DestBitmap, 0, 0, fWidth, fHeight, *fCurrentView, 0, 0);
  fFirstStep = false;
}

void TVXTransitionEffects::resetToSource() {
  fRandomOrderReady = false;
  detail::copyBlock(*fCurrentView, 0, 0, fWidth, fHeight, *fSourceShot, 0, 0);
}

// The engine draws the blends, wipes, pushes, page flips, cube rotations,
// soft wipes and the pan-zoom by step; every other effect is drawn at whole
// percent onto the previous frame.
void TVXTransitionEffects::drawFrame() {
  if (fTransition > vxttPanZoom) throw EVXException("Unknown Transition!");
  if (fTransition == vxttNone || fWidth <= 0 || fHeight <= 0 || fCurrentView->Width() != fWidth ||
      fCurrentView->Height() != fHeight)
    return;
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  Frame frame{*this,
              *fSourceShot,
              *fTargetShot,
              *fCurrentView,
              fWidth,
              fHeight,
              fStep,
              fFirstStep,
              VXColorToRGB(fBackground),
              settings != nullptr && settings->TransitionsDrawAlternative};
  if (fTransition == vxttPanZoom) {
    frame.drawPanZoom();
    return;
  }
  if (isEngineEffect(fTransition)) {
    if (!frame.drawRowOrBlockEffect()) frame.crossDissolve(fStep);
    return;
  }
  // Shape effects draw onto the previous frame; the source comes back only
  // at step 0 and on the first frame.
  if (fStep == 0 || fFirstStep) resetToSource();
  if (fStep == 0) return;
  const auto percent = static_cast<int32_t>(Round(double(fStep) / 1024.0 * 100.0));
  if (!frame.drawShapeEffect(percent)) frame.crossDissolve(fStep);
}

}  // namespace varnexa
