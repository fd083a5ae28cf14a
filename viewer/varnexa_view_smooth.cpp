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
#include "viewer/view_service_rules.h"

namespace varnexa {

namespace {

// Interval of the smooth scroll and zoom steps.
constexpr uint32_t kSmoothStepInterval = 30;
// The most bitmaps a delayed-frame ring may hold.
constexpr int32_t kMaxPostFrames = 10000;

}  // namespace

// ---- smooth scrolling ----------------------------------------------------------------

void TVarnexaView::SetViewXYSmooth(int32_t x, int32_t y) {
  if (fSmoothScrollValue == 0) {
    SetViewXY(x, y);
    return;
  }
  fSmoothScrollTargetX = x;
  fSmoothScrollTargetY = y;
  if (fSmoothScrollTimer) return;
  fSmoothScrollTimer = std::make_unique<TTimer>(nullptr);
  fSmoothScrollTimer->SetInterval(kSmoothStepInterval);
  fSmoothScrollTimer->OnTimer = [this](TObject*) { smoothScrollStep(); };
  fSmoothScrollTimer->SetEnabled(true);
  smoothScrollStep();
}

void TVarnexaView::smoothScrollStep() {
  // Smooth scrolling turned off while it ran: go to the target at once.
  if (fSmoothScrollValue == 0) {
    SetViewXY(fSmoothScrollTargetX, fSmoothScrollTargetY);
    stopSmoothScroll();
    return;
  }
  const int32_t oldX = fViewX, oldY = fViewY;
  const double divisor = fSmoothScrollValue;
  SetViewXY(static_cast<int32_t>(Trunc(oldX - (oldX - fSmoothScrollTargetX) / divisor)),
            static_cast<int32_t>(Trunc(oldY - (oldY - fSmoothScrollTargetY) / divisor)));
  if ((fViewX == oldX && fViewY == oldY) || VXIsLeftButtonDown()) stopSmoothScroll();
}

void TVarnexaView::stopSmoothScroll() {
  if (!fSmoothScrollTimer) return;
  fSmoothScrollTimer.reset();
  if (OnFinishSmoothTask) OnFinishSmoothTask(this, vxstScroll);
}

// ---- smooth zooming ------------------------------------------------------------------

void TVarnexaView::SetZoomSmooth(double Zoom, int32_t ZoomX, int32_t ZoomY) {
  if (!std::isfinite(Zoom)) return;
  fSmoothZoomCenterX = ZoomX;
  fSmoothZoomCenterY = ZoomY;
  const bool atCentre = ZoomX == -1 && ZoomY == -1;
  if (fSmoothZoomValue == 0) {
    if (atCentre)
      SetZoom(Zoom);
    else
      ZoomAt(ZoomX, ZoomY, Zoom, false);
    return;
  }
  fSmoothZoomTarget = Zoom;
  if (fSmoothZoomTimer) return;
  fSmoothZoomTimer = std::make_unique<TTimer>(nullptr);
  fSmoothZoomTimer->SetInterval(kSmoothStepInterval);
  fSmoothZoomTimer->OnTimer = [this](TObject*) { smoothZoomStep(); };
  fSmoothZoomTimer->SetEnabled(true);
  smoothZoomStep();
}

void TVarnexaView::smoothZoomStep() {
  if (fSmoothZoomValue == 0) {
    SetZoom(fSmoothZoomTarget);
    stopSmoothZoom();
    return;
  }
  const double current = Zoom();
  const double d = (current - fSmoothZoomTarget) / fSmoothZoomValue;
  if (fSmoothZoomCenterX == -1 && fSmoothZoomCenterY == -1)
    SetZoom(current - d);
  else
    ZoomAt(fSmoothZoomCenterX, fSmoothZoomCenterY, current - d, false);
  if (std::fabs(d) <= 1.0 / std::fabs(static_cast<double>(fSmoothZoomValue))) {
    SetZoom(fSmoothZoomTarget);
    stopSmoothZoom();
    return;
  }
  // A zoom the view refuses (below its smallest or past its largest) would
  // otherwise keep the animation running for ever.
  if (VXIsLeftButtonDown() || Zoom() == current) stopSmoothZoom();
}

void TVarnexaView::stopSmoothZoom() {
  if (!fSmoothZoomTimer) return;
  fSmoothZoomTimer.reset();
  if (OnFinishSmoothTask) OnFinishSmoothTask(this, vxstZoom);
}

// ---- hints, highlighted pixel, soft crop ----------------------------------------------

void TVarnexaView::SetInteractionHint(const std::string& Text, int32_t x, int32_t y, const std::string& minText,
                                      bool Center) {
  fInteractionHint = Text;
  fInteractionHintX = x;
  fInteractionHintY = y;
  fInteractionHintMinText = minText;
  fInteractionHintCenter = Center;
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
  if (fHighlightedPixel.X > -1 && fHighlightedPixel.Y > -1) {
    const TPoint old = fHighlightedPixel;
    fHighlightedPixel = TPoint{-1, -1};
    // The frame round the pixel is drawn a little outside it.
    UpdateRect(TRect{XBmp2Scr(old.X) - 5, YBmp2Scr(old.Y) - 5, XBmp2Scr(old.X + 1) + 5, YBmp2Scr(old.Y + 1) + 5},
               true);
  }
  fHighlightedPixel = Value;
  SetUpdateBackBuffer();
  Invalidate();
}

void TVarnexaView::SetHighlightedPixelColor(TColor Value) { fHighlightedPixelColor = Value; }

void TVarnexaView::SetSoftCrop(TVXSoftCropMode Value) {
  fSoftCrop = Value;
  SetUpdateReason(vxurComponentStuffChanged);
  Update();
}

void TVarnexaView::SetSoftCropValue(int32_t Value) {
  fSoftCropValue = Value;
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
  if (TVXBitmap* current = fSource->GetVXBitmap()) fRing[fWriteIndex]->AssignEx(current, false);
  fWriteIndex = detail::postFramesNextIndex(fWriteIndex, ringSize);
}

void TVarnexaView::BeginPostFrames(TVarnexaView* Target, int32_t Delay, int32_t Interval) {
  EndPostFrames(Target);
  fPostFrames.push_back(std::make_unique<TVXPostFramesTarget>(this, Target, Delay, Interval));
}

void TVarnexaView::EndPostFrames(TVarnexaView* Target) {
  for (auto it = fPostFrames.begin(); it != fPostFrames.end(); ++it)
    if ((*it)->fTarget == Target) {
      fPostFrames.erase(it);
      return;
    }
}

TVXPostFramesTarget* TVarnexaView::PostFramesFor(const TVarnexaView* Target) const noexcept {
  for (const auto& entry : fPostFrames)
    if (entry->fTarget == Target) return entry.get();
  return nullptr;
}

}  // namespace varnexa
