// The view's transitions: the start and end pictures captured from what the
// view shows, handed to its transition engine and run on the view's window;
// the off-screen frames; the engine's settings and events.

#include <algorithm>
#include <memory>

#include "bitmap/bitmap.h"
#include "foundation/fitting.h"
#include "platform/gui/bitmap.h"
#include "viewer/view_background.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"

namespace varnexa {

// Captures the view's picture before and after a change and plays the passage between them through
// one transition engine, made on first need and held in the transition state. PrepareTransition
// paints the start picture at client size; once the caller has changed the view, RunTransition
// paints the end picture and runs the engine. The overloads with rectangles or a pan-zoom kind
// work out the rectangles first and finish in that same basic run. PrepareTransitionBitmaps and
// CreateTransitionBitmap use the same engine to render frames into bitmaps instead.
TVXTransitionEffects& TVarnexaView::Impl::transitionEngine() {
  if (!transition.engine) transition.engine = std::make_unique<TVXTransitionEffects>(owner);
  return *transition.engine;
}

void TVarnexaView::Impl::paintIntoTransitionPicture(TBitmap& Picture) {
  // The picture itself is painted on, not a copy.
  TVXBitmap wrapper;
  // When the wrapper cannot attach to Picture nothing is painted, and the caller is not told.
  if (wrapper.EncapsulateTBitmap(&Picture, false)) owner->PaintToEx(&wrapper, nullptr, true, true);
}

TRect TVarnexaView::Impl::fitTransitionRect(const TRect& Rect) {
  // An empty view has no image proportions to fit to, so the rectangle comes back unchanged.
  if (owner->IsEmpty()) return Rect;
  int32_t width = 0, height = 0;
  // The view's own bitmap gives the size when it is valid, otherwise the current layer does. With
  // neither, both sizes stay 0.
  if (owner->VXBitmapValid()) {
    width = owner->OwnBitmap()->Width();
    height = owner->OwnBitmap()->Height();
  } else if (TVXLayer* layer = owner->CurrentLayer()) {
    width = layer->Width();
    height = layer->Height();
  }
  return VXAspectCropRect(Rect, width, height, owner->GetClientWidth(), owner->GetClientHeight(), false);
}

bool TVarnexaView::transitionBackground(TBitmap& Picture) {
  DrawBackgroundToCanvas(Picture.Canvas(), -1, -1);
  return true;
}

// Call this while the view still shows the start picture. The sizes are set before the engine's
// source picture is painted, so the engine already knows the client size.
void TVarnexaView::PrepareTransition() {
  const int32_t width = GetClientWidth(), height = GetClientHeight();
  if (width <= 0 || height <= 0) return;
  TVXTransitionEffects& engine = fImpl->transitionEngine();
  engine.SetSizes(width, height);
  fImpl->paintIntoTransitionPicture(*engine.SourceShot());
}

void TVarnexaView::RunTransition(TVXTransitionType Effect, int32_t Duration) {
  // Returns before the effect, the duration or the end picture are touched.
  if (GetClientWidth() <= 0 || GetClientHeight() <= 0) return;
  // The end picture is painted from the view below, so the image has to be ready and layer 0
  // current before that.
  WaitForImageReady();
  SetLayersCurrent(0);
  TVXTransitionEffects& engine = fImpl->transitionEngine();
  auto& state = fImpl->transition;
  // A zero or negative duration becomes 1, and that corrected value is also the one kept in the
  // state.
  Duration = std::max(Duration, 1);
  state.effect = Effect;
  state.duration = Duration;
  engine.SetTransition(Effect);
  engine.SetDuration(Duration);
  engine.SetBackground(VXGetStyleColor(this, 0, fBackground, false, true));
  fImpl->paintIntoTransitionPicture(*engine.TargetShot());
  if (TVXBitmap* own = OwnBitmap()) engine.SetFullImage(own);
  // A run that cannot go on stops at once, and its stop event may free the
  // view.
  const std::shared_ptr<bool> alive = fImpl->links.aliveToken;
  engine.Run(true);
  // The token was copied before the run and so outlives the view. Once it reads false, no member
  // may be used.
  if (!*alive) return;
  // The view goes to where the pan ends while its painting is locked: when
  // the run stops it repaints from the last frame's place.
  if (Effect == vxttPanZoom) SetVisibleBitmapRect(engine.EndRect());
  fImpl->transition.effect = vxttNone;
}

void TVarnexaView::RunTransition(TVXTransitionType Effect, int32_t Duration, const TRect& StartRect,
                                 const TRect& EndRect, bool bMaintainAspectRatio, int32_t Smoothing) {
  TVXTransitionEffects& engine = fImpl->transitionEngine();
  // Each rectangle is fitted on its own. Both must be in the engine before the basic overload
  // starts the run.
  engine.SetStartRect(bMaintainAspectRatio ? fImpl->fitTransitionRect(StartRect) : StartRect);
  engine.SetEndRect(bMaintainAspectRatio ? fImpl->fitTransitionRect(EndRect) : EndRect);
  engine.SetSmoothing(Smoothing);
  RunTransition(Effect, Duration);
}

void TVarnexaView::RunTransition(TVXTransitionType Effect, int32_t Duration, TVXPanZoomType PanZoomEffect,
                                 int32_t iZoomLevel, int32_t Smoothing) {
  SetLayersCurrent(0);
  // An empty client area runs nothing, so it needs no rectangles either.
  if (GetClientWidth() <= 0 || GetClientHeight() <= 0) return;
  // Without an own bitmap the image size is passed as 0 by 0.
  TVXBitmap* own = OwnBitmap();
  TRect startRect, endRect;
  GetPanZoomRects(GetClientWidth(), GetClientHeight(), own != nullptr ? own->Width() : 0,
                  own != nullptr ? own->Height() : 0, PanZoomEffect, iZoomLevel, startRect, endRect);
  RunTransition(Effect, Duration, startRect, endRect, true, Smoothing);
}

void TVarnexaView::PrepareTransitionBitmaps(TBitmap* OriginalBitmap, TBitmap* TargetBitmap,
                                            TVXTransitionType Effect, int32_t iWidth, int32_t iHeight) {
  SetLayersCurrent(0);
  TVXTransitionEffects& engine = fImpl->transitionEngine();
  engine.SetTransition(Effect);
  if (TVXBitmap* own = OwnBitmap()) engine.SetFullImage(own);
  engine.SetBackground(VXGetStyleColor(this, 0, fBackground, false, true));
  // A pan and zoom moves over a single picture: OriginalBitmap serves as both start and end,
  // TargetBitmap is not read, and the view's own bitmap takes over the original.
  if (Effect == vxttPanZoom) {
    if (OriginalBitmap == nullptr) throw EVXException("Transition bitmaps not assigned");
    if (TVXBitmap* own = OwnBitmap()) own->Assign(OriginalBitmap);
    engine.PrepareBitmap(OriginalBitmap, OriginalBitmap);
  } else {
    engine.PrepareBitmap(OriginalBitmap, TargetBitmap);
  }
  // iWidth alone decides: at 0 or less no sizes are set here.
  if (iWidth > 0) engine.SetSizes(iWidth, iHeight);
}

void TVarnexaView::PrepareTransitionBitmaps(TBitmap* OriginalBitmap, TBitmap* TargetBitmap,
                                            TVXTransitionType Effect, const TRect& StartRect, const TRect& EndRect,
                                            bool bMaintainAspectRatio, int32_t iWidth, int32_t iHeight) {
  TVXTransitionEffects& engine = fImpl->transitionEngine();
  engine.SetStartRect(bMaintainAspectRatio ? fImpl->fitTransitionRect(StartRect) : StartRect);
  engine.SetEndRect(bMaintainAspectRatio ? fImpl->fitTransitionRect(EndRect) : EndRect);
  PrepareTransitionBitmaps(OriginalBitmap, TargetBitmap, Effect, iWidth, iHeight);
}

void TVarnexaView::CreateTransitionBitmap(float TransitionProgress, TBitmap* DestBitmap) {
  // The frame is made from what the engine holds, so the bitmaps have to be prepared first.
  fImpl->transitionEngine().CreateBitmap(TransitionProgress, DestBitmap);
}

void TVarnexaView::AbortTransition() {
  // Without an engine nothing can be running, so none is made just to be stopped.
  if (fImpl->transition.engine) fImpl->transition.engine->Stop();
}

bool TVarnexaView::TransitionRunning() const noexcept {
  return fImpl->transition.engine && fImpl->transition.engine->Running();
}

// Unlike the event getters, this makes the engine when there is none, because the timing is kept
// there.
TVXTransitionTiming TVarnexaView::TransitionTiming() { return fImpl->transitionEngine().Timing(); }

void TVarnexaView::SetTransitionTiming(TVXTransitionTiming Value) { fImpl->transitionEngine().SetTiming(Value); }

TNotifyEvent TVarnexaView::GetOnTransitionStop() const {
  // Reading an event does not make an engine; without one the answer is an empty handler. The
  // other two event getters work the same way.
  return fImpl->transition.engine ? fImpl->transition.engine->OnTransitionStop : TNotifyEvent();
}

void TVarnexaView::SetOnTransitionStop(TNotifyEvent Value) {
  // Setting a handler makes the engine, so that it is in place for a later run.
  fImpl->transitionEngine().OnTransitionStop = std::move(Value);
}

TVXTransitionStepEvent TVarnexaView::GetOnTransitionStep() const {
  return fImpl->transition.engine ? fImpl->transition.engine->OnTransitionStep : TVXTransitionStepEvent();
}

void TVarnexaView::SetOnTransitionStep(TVXTransitionStepEvent Value) {
  fImpl->transitionEngine().OnTransitionStep = std::move(Value);
}

TVXOnTransitionPaint TVarnexaView::GetOnTransitionPaint() const {
  return fImpl->transition.engine ? fImpl->transition.engine->OnTransitionPaint : TVXOnTransitionPaint();
}

void TVarnexaView::SetOnTransitionPaint(TVXOnTransitionPaint Value) {
  fImpl->transitionEngine().OnTransitionPaint = std::move(Value);
}

}  // namespace varnexa
