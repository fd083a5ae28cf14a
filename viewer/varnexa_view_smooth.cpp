// The view services that animate or overlay: smooth scrolling and zooming,
// the interaction hint, the highlighted pixel, the soft-crop settings and
// delayed frames.

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "foundation/system_queries.h"
#include "platform/rtl/rtl_math.h"
#include "platform/widgets/timers.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"
#include "viewer/view_service_rules.h"

namespace varnexa {

namespace {

// Interval of the smooth scroll and zoom steps.
constexpr uint32_t kSmoothStepInterval = 30;
// The most bitmaps a delayed-frame ring may hold.
constexpr int32_t kMaxPostFrames = 10000;
// The most memory the copies of a delayed-frame ring may take.
constexpr int64_t kMaxPostFramesBytes = int64_t{2} << 30;

// Whether RingSize copies of Image stay within the memory a ring may take.
bool ringFits(TVXBitmap* Image, int32_t RingSize) {
  if (!Image || RingSize <= 0) return true;
  const int64_t frameBytes = Image->GetRowLen() * int64_t{Image->Height()};
  return frameBytes <= 0 || frameBytes <= kMaxPostFramesBytes / RingSize;
}

}  // namespace

// ---- smooth scrolling ----------------------------------------------------------------

void TVarnexaView::SetViewXYSmooth(int32_t x, int32_t y) {
  if (fImpl->timers.smoothScrollValue <= 0) {
    SetViewXY(x, y);
    return;
  }
  fImpl->timers.smoothScrollTargetX = x;
  fImpl->timers.smoothScrollTargetY = y;
  if (fImpl->timers.smoothScroll) return;
  fImpl->timers.smoothScroll = std::make_unique<TTimer>(nullptr);
  fImpl->timers.smoothScroll->SetInterval(kSmoothStepInterval);
  fImpl->timers.smoothScroll->OnTimer = [this](TObject*) { fImpl->smoothScrollStep(); };
  fImpl->timers.smoothScroll->SetEnabled(true);
  fImpl->smoothScrollStep();
}

void TVarnexaView::Impl::smoothScrollStep() {
  // A handler of the move may free the view.
  const std::shared_ptr<bool> alive = links.aliveToken;
  // Smooth scrolling turned off while it ran: go to the target at once.
  if (timers.smoothScrollValue <= 0) {
    owner->SetViewXY(timers.smoothScrollTargetX, timers.smoothScrollTargetY);
    if (!*alive) return;
    owner->stopSmoothScroll();
    return;
  }
  const int32_t oldX = scroll.viewX, oldY = scroll.viewY;
  const double divisor = timers.smoothScrollValue;
  owner->SetViewXY(static_cast<int32_t>(Trunc(oldX - (oldX - timers.smoothScrollTargetX) / divisor)),
                   static_cast<int32_t>(Trunc(oldY - (oldY - timers.smoothScrollTargetY) / divisor)));
  if (!*alive) return;
  if ((scroll.viewX == oldX && scroll.viewY == oldY) || VXIsLeftButtonDown()) owner->stopSmoothScroll();
}

void TVarnexaView::stopSmoothScroll() {
  if (!fImpl->timers.smoothScroll) return;
  fImpl->timers.smoothScroll.reset();
  if (OnFinishSmoothTask) OnFinishSmoothTask(this, vxstScroll);
}

// ---- smooth zooming ------------------------------------------------------------------

void TVarnexaView::SetZoomSmooth(double Zoom, int32_t ZoomX, int32_t ZoomY) {
  if (!std::isfinite(Zoom)) return;
  fImpl->timers.smoothZoomCenterX = ZoomX;
  fImpl->timers.smoothZoomCenterY = ZoomY;
  const bool atCentre = ZoomX == -1 && ZoomY == -1;
  if (fImpl->timers.smoothZoomValue <= 0) {
    if (atCentre)
      SetZoom(Zoom);
    else
      ZoomAt(ZoomX, ZoomY, Zoom, false);
    return;
  }
  fImpl->timers.smoothZoomTarget = Zoom;
  if (fImpl->timers.smoothZoom) return;
  fImpl->timers.smoothZoom = std::make_unique<TTimer>(nullptr);
  fImpl->timers.smoothZoom->SetInterval(kSmoothStepInterval);
  fImpl->timers.smoothZoom->OnTimer = [this](TObject*) { fImpl->smoothZoomStep(); };
  fImpl->timers.smoothZoom->SetEnabled(true);
  fImpl->smoothZoomStep();
}

void TVarnexaView::Impl::smoothZoomStep() {
  // A handler of the zoom may free the view.
  const std::shared_ptr<bool> alive = links.aliveToken;
  if (timers.smoothZoomValue <= 0) {
    owner->SetZoom(timers.smoothZoomTarget);
    if (!*alive) return;
    stopSmoothZoom();
    return;
  }
  const double current = owner->Zoom();
  const double d = (current - timers.smoothZoomTarget) / timers.smoothZoomValue;
  if (timers.smoothZoomCenterX == -1 && timers.smoothZoomCenterY == -1)
    owner->SetZoom(current - d);
  else
    owner->ZoomAt(timers.smoothZoomCenterX, timers.smoothZoomCenterY, current - d, false);
  if (!*alive) return;
  if (std::fabs(d) <= 1.0 / std::fabs(static_cast<double>(timers.smoothZoomValue))) {
    owner->SetZoom(timers.smoothZoomTarget);
    if (!*alive) return;
    stopSmoothZoom();
    return;
  }
  // A zoom the view refuses (below its smallest or past its largest) would
  // otherwise keep the animation running for ever.
  if (VXIsLeftButtonDown() || owner->Zoom() == current) stopSmoothZoom();
}

void TVarnexaView::Impl::stopSmoothZoom() {
  if (!timers.smoothZoom) return;
  timers.smoothZoom.reset();
  if (owner->OnFinishSmoothTask) owner->OnFinishSmoothTask(owner, vxstZoom);
}

// ---- hints, highlighted pixel, soft crop ----------------------------------------------

void TVarnexaView::SetInteractionHint(const std::string& Text, int32_t x, int32_t y, const std::string& minText,
                                      bool Center) {
  auto& tools = fImpl->tools;
  tools.hint = Text;
  tools.hintX = x;
  tools.hintY = y;
  tools.hintMinText = minText;
  tools.hintCenter = Center;
}

void TVarnexaView::SetInteractionHintEx(int32_t Op, const std::string& Text, int32_t x, int32_t y,
                                        const std::string& minText, bool Center) {
  std::string text = Text;
  std::string minimum = minText;
  if (OnInteractionHint) OnInteractionHint(this, Op, text, x, y);
  // A handler that lengthened the text widens the box with it.
  if (text != Text && !minimum.empty() && text.size() > minimum.size()) minimum = text;
  SetInteractionHint(text, x, y, minimum, Center);
}

void TVarnexaView::SetHighlightedPixel(TPoint Value) {
  auto& paint = fImpl->paint;
  if (paint.highlightedPixel.X > -1 && paint.highlightedPixel.Y > -1) {
    const TPoint old = paint.highlightedPixel;
    paint.highlightedPixel = TPoint{-1, -1};
    // The frame round the pixel is drawn a little outside it.
    UpdateRect(TRect{XBmp2Scr(old.X) - 5, YBmp2Scr(old.Y) - 5, XBmp2Scr(old.X + 1) + 5, YBmp2Scr(old.Y + 1) + 5},
               true);
  }
  paint.highlightedPixel = Value;
  SetUpdateBackBuffer();
  Invalidate();
}

void TVarnexaView::SetHighlightedPixelColor(TColor Value) { fImpl->paint.highlightedPixelColor = Value; }

void TVarnexaView::SetSoftCrop(TVXSoftCropMode Value) {
  fImpl->paint.softCrop = Value;
  SetUpdateReason(vxurComponentStuffChanged);
  Update();
}

void TVarnexaView::SetSoftCropValue(int32_t Value) {
  fImpl->paint.softCropValue = Value;
  SetUpdateReason(vxurComponentStuffChanged);
  Update();
}

// ---- delayed frames ------------------------------------------------------------------

TVXPostFramesTarget::TVXPostFramesTarget(TVarnexaView* Source, TVarnexaView* Target, int32_t Delay,
                                         int32_t Interval)
    : fSource(Source), fTarget(Target), fDelay(Delay), fInterval(Interval) {
  // A timer of 0 ms, or a ring sized by a negative delay, cannot work.
  if (!Source || !Target) throw EVXException("Delayed frames need a source and a target view");
  if (Interval <= 0) throw EVXException("Delayed frames need an interval above 0");
  if (Delay < 0) throw EVXException("Delayed frames need a delay of 0 or more");
  const int32_t ringSize = detail::postFramesRingSize(Delay, Interval);
  if (ringSize > kMaxPostFrames) throw EVXException("Too many delayed frames for the delay and interval");
  if (!ringFits(Source->GetVXBitmap(), ringSize))
    throw EVXException("Delayed frames of this image for this delay would take too much memory");

  fTimer = std::make_unique<TTimer>(nullptr);
  fTimer->SetEnabled(false);
  fTimer->OnTimer = [this](TObject*) { tick(); };
  fRing.reserve(static_cast<std::size_t>(ringSize));
  for (int32_t i = 0; i < ringSize; ++i) fRing.push_back(std::make_unique<TVXBitmap>());
  fElapsed = 0;
  fTimer->SetInterval(static_cast<uint32_t>(Interval));
  fTimer->SetEnabled(true);
  fReadIndex = 0;
  fWriteIndex = 0;
  fTargetWatch = std::make_unique<detail::ComponentWatch>([this](TComponent* Gone) {
    if (Gone != fTarget) return;
    fTarget = nullptr;
    fTimer->SetEnabled(false);
  });
  Target->FreeNotification(fTargetWatch.get());
}

TVXPostFramesTarget::~TVXPostFramesTarget() {
  fTimer.reset();
  fRing.clear();
  fTargetWatch.reset();
}

void TVXPostFramesTarget::tick() {
  if (!fTarget || !fSource) return;
  // Only the comparison with the delay matters: stop counting once past it.
  if (fElapsed <= fDelay) fElapsed += fInterval;
  const int32_t ringSize = static_cast<int32_t>(fRing.size());
  if (fElapsed > fDelay) {
    if (TVXBitmap* shown = fTarget->GetVXBitmap()) {
      shown->AssignEx(fRing[fReadIndex].get(), false);
      const std::weak_ptr<int> alive = fAlive;
      fTarget->Update();
      if (alive.expired()) return;
    }
    fReadIndex = detail::postFramesNextIndex(fReadIndex, ringSize);
  }
  if (TVXBitmap* current = fSource->GetVXBitmap()) {
    // The source may have grown past what a ring may hold since the start:
    // the frames stop, and the application hears why.
    if (!ringFits(current, ringSize)) {
      fTimer->SetEnabled(false);
      throw EVXException("Delayed frames of this image for this delay would take too much memory");
    }
    fRing[fWriteIndex]->AssignEx(current, false);
  }
  fWriteIndex = detail::postFramesNextIndex(fWriteIndex, ringSize);
}

void TVarnexaView::BeginPostFrames(TVarnexaView* Target, int32_t Delay, int32_t Interval) {
  EndPostFrames(Target);
  fImpl->timers.postFrames.push_back(std::make_unique<TVXPostFramesTarget>(this, Target, Delay, Interval));
}

void TVarnexaView::EndPostFrames(TVarnexaView* Target) {
  for (auto it = fImpl->timers.postFrames.begin(); it != fImpl->timers.postFrames.end(); ++it)
    if ((*it)->fTarget == Target) {
      fImpl->timers.postFrames.erase(it);
      return;
    }
}

TVXPostFramesTarget* TVarnexaView::PostFramesFor(const TVarnexaView* Target) const noexcept {
  for (const auto& entry : fImpl->timers.postFrames)
    if (entry->fTarget == Target) return entry.get();
  return nullptr;
}

}  // namespace varnexa
