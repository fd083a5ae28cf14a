// TVarnexaView zoom: the zoom setters, zooming at a point, the zoom steps,
// fitting, the automatic fit, the alignments and the mouse wheel.

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "foundation/fitting.h"
#include "platform/gui/keyboard.h"
#include "platform/rtl/rtl_math.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"

namespace varnexa {

namespace {

// Scroll positions computed from a zoom stay inside 32 bits.
int32_t toPosition(double v) {
  // Only NaN differs from itself. It has no place in an integer, so it becomes 0.
  if (!(v == v)) return 0;
  // The limit of 1e9 lies below the 32-bit maximum of 2147483647: 3e12 becomes 1000000000, and a
  // fraction is cut off.
  return int32_t(std::clamp(v, -1e9, 1e9));
}

// Paint locks on a view and its navigator, undone on every way out (a
// throwing handler included, or one that freed the view) so neither stays
// locked for good. The navigator locked is unlocked while it lives, even
// when a handler unlinked it; one a handler freed is not touched.
class PaintLocks {
public:
  // The token is shared, so it can still be read after the view itself is gone.
  PaintLocks(TVarnexaView* View, std::shared_ptr<bool> Alive) : fView(View), fAlive(std::move(Alive)) {}
  // A copy would release the same locks a second time.
  PaintLocks(const PaintLocks&) = delete;
  PaintLocks& operator=(const PaintLocks&) = delete;
  ~PaintLocks() {
    // Does nothing for a lock already released by hand. What is left is released without painting,
    // since this may run while an exception is passing through.
    unlockView(false);
    unlockNavigator(false);
  }

  // The flag remembers one lock, not a count, so call this once per object.
  void lockView() {
    fView->LockPaint();
    fViewLocked = true;
  }
  void lockNavigator() {
    fNavigator = fView->Navigator();
    // Without a navigator its token stays empty; unlockNavigator reads the token only when a
    // navigator was stored.
    if (!fNavigator) return;
    fNavigatorAlive = fNavigator->AliveToken();
    fNavigator->LockPaint();
  }
  void unlockView(bool Paint) {
    // The token is tested before fView is used, as the view may have been freed.
    if (!fViewLocked || !*fAlive) return;
    // Cleared before unlocking, because painting can run handlers: if one throws, the destructor
    // must not unlock again.
    fViewLocked = false;
    if (Paint)
      fView->UnlockPaint();
    else
      fView->NPUnlockPaint();
  }
  // Returns whether the navigator was unlocked and is still the view's.
  bool unlockNavigator(bool Paint) {
    TVarnexaView* nav = fNavigator;
    // Forgotten first, so a second call, the destructor's included, finds nothing to unlock.
    fNavigator = nullptr;
    if (!nav || !*fNavigatorAlive) return false;
    // The view's token is read before its Navigator is asked for. The answer is taken before
    // unlocking, so a caller that painted must still check that the view is alive.
    const bool linked = *fAlive && fView->Navigator() == nav;
    if (Paint && linked)
      nav->UnlockPaint();
    else
      nav->NPUnlockPaint();
    return linked;
  }

private:
  TVarnexaView* fView;
  std::shared_ptr<bool> fAlive;
  bool fViewLocked = false;
  TVarnexaView* fNavigator = nullptr;
  std::shared_ptr<bool> fNavigatorAlive;
};

}  // namespace

// ---- zoom setters ----------------------------------------------------------------------

void TVarnexaView::Impl::setZoomAxes(double Value, bool X, bool Y) {
  // A local copy of the token is kept because handlers run below may free the view. It is checked
  // after those calls, before owner or a member is used again.
  const std::shared_ptr<bool> alive = links.aliveToken;
  owner->stopSmoothScroll();
  if (!*alive) return;
  // Fires before the value is checked, so handlers also hear of zooms that are then ignored or
  // equal to the present one.
  owner->DoViewChanging(2, Value);
  if (!*alive) return;
  // Zero, negative and non-numeric zooms are ignored.
  if (!(Value > 0) || !std::isfinite(Value)) return;
  // An axis that was not asked for counts as unchanged. With zooms of 50 and 80, SetZoomX(50) ends
  // here while SetZoom(50) goes on.
  if ((!X || Value == zoom.x) && (!Y || Value == zoom.y)) return;
  // Either way applyAutoFit must leave the new zoom alone: with the option the automatic fit is
  // switched off for good, otherwise it is only suspended until one of the auto-fit setters
  // resumes it. This has to come before the updates below.
  if (paint.displayOptions.Contains(vxdoDisableAutoFitWhenZoom)) {
    zoom.autoShrink = false;
    zoom.autoStretch = false;
  } else {
    zoom.tempDisableAutoFit = true;
  }
  owner->SetViewStable(false);
  const bool both = X && Y;
  PaintLocks locks(owner, alive);
  locks.lockView();
  if (both) locks.lockNavigator();
  if (both)
    owner->SetZoomNoUpdate(Value);
  else if (X)
    owner->SetZoomXNoUpdate(Value);
  else
    owner->SetZoomYNoUpdate(Value);
  // The first pass may show or hide scroll bars, which changes the image area.
  owner->fUpdateReason = vxurZoomed;
  owner->Update();
  if (!*alive) return;
  // The second pass lays the view out with the scroll bars as the first left them. The reason is
  // set again so as not to depend on what that pass did to it.
  owner->fUpdateReason = vxurZoomed;
  owner->Update();
  if (!*alive) return;
  owner->CalcViewRectangles();
  owner->UpdateZoomTables();
  // Both locks go without painting, and one repaint then shows the finished result. The change
  // event comes last, when zoom, scroll position and tables agree.
  locks.unlockView(false);
  locks.unlockNavigator(false);
  owner->repaintNow();
  if (!*alive) return;
  owner->DoViewChange(1);
}

void TVarnexaView::SetZoom(double Value) { fImpl->setZoomAxes(Value, true, true); }

void TVarnexaView::SetZoomX(double Value) { fImpl->setZoomAxes(Value, true, false); }

void TVarnexaView::SetZoomY(double Value) { fImpl->setZoomAxes(Value, false, true); }

// The bitmap point at the centre of the image area stays where it is.
void TVarnexaView::SetZoomNoUpdate(double Value) {
  auto& zoom = fImpl->zoom;
  auto& scroll = fImpl->scroll;
  // applyAutoFit calls this directly, without the checks in setZoomAxes, so the value is tested
  // here too.
  if (!(Value > 0) || !std::isfinite(Value)) return;
  const double f = Value / 100;
  const int32_t cx = fImpl->imageAreaWidth() / 2, cy = fImpl->imageAreaHeight() / 2;
  // The centre is turned into a bitmap point with the old zoom, so this must precede the
  // assignment of the new one. With no ruler or offset, viewX 100, an area 400 wide and zoom 100,
  // bx is 300; at zoom 200 the new viewX is 300 * 2 - 200 = 400.
  const double bx = double(Round(double(RulerAreaLeft() + int64_t{scroll.viewX} + cx - scroll.offX) * 100 / zoom.x));
  const double by = double(Round(double(RulerAreaTop() + int64_t{scroll.viewY} + cy - scroll.offY) * 100 / zoom.y));
  const int32_t newViewX = toPosition(double(Trunc(bx * f - cx)));
  const int32_t newViewY = toPosition(double(Trunc(by * f - cy)));
  zoom.x = zoom.y = Value;
  fImpl->recalcZoomFactors();
  int32_t mx = 0, my = 0;
  // The scroll limits depend on the zoom, so they are asked for after the factors are
  // recalculated. Raising a negative limit to 0 keeps the upper bound of clamp from falling below
  // the lower one.
  GetMaxViewXY(mx, my);
  scroll.viewX = std::clamp(newViewX, 0, std::max(mx, 0));
  scroll.viewY = std::clamp(newViewY, 0, std::max(my, 0));
}

void TVarnexaView::SetZoomXNoUpdate(double Value) {
  if (!(Value > 0) || !std::isfinite(Value)) return;
  const int32_t cx = fImpl->imageAreaWidth() / 2;
  // Also read with the old zoom. With viewX 0, offset 0 and an area 400 wide, going from 100 to 50
  // gives bx 200 and 200 * 50 / 100 - 200 = -100, which the clamp below turns into 0.
  const double bx = double(Round(double(int64_t{fImpl->scroll.viewX} + cx - fImpl->scroll.offX) * 100 / fImpl->zoom.x));
  const int32_t newViewX = toPosition(double(Trunc(bx * Value / 100 - cx)));
  fImpl->zoom.x = Value;
  fImpl->recalcZoomFactors();
  int32_t mx = 0, my = 0;
  GetMaxViewXY(mx, my);
  fImpl->scroll.viewX = std::clamp(newViewX, 0, std::max(mx, 0));
}

void TVarnexaView::SetZoomYNoUpdate(double Value) {
  if (!(Value > 0) || !std::isfinite(Value)) return;
  const int32_t cy = fImpl->imageAreaHeight() / 2;
  const double by = double(Round(double(int64_t{fImpl->scroll.viewY} + cy - fImpl->scroll.offY) * 100 / fImpl->zoom.y));
  const int32_t newViewY = toPosition(double(Trunc(by * Value / 100 - cy)));
  // Only the vertical zoom changes, so the two axes may differ afterwards.
  fImpl->zoom.y = Value;
  fImpl->recalcZoomFactors();
  int32_t mx = 0, my = 0;
  GetMaxViewXY(mx, my);
  fImpl->scroll.viewY = std::clamp(newViewY, 0, std::max(my, 0));
}

void TVarnexaView::ZoomAt(int32_t x, int32_t y, double ZoomVal, bool Center) {
  const std::shared_ptr<bool> alive = fImpl->links.aliveToken;
  PaintLocks locks(this, alive);
  // Held until the end, so the navigator is brought up to date once, after both zoom and scroll
  // position are final.
  locks.lockNavigator();
  DoViewChanging(0, x);
  if (!*alive) return;
  DoViewChanging(1, y);
  if (!*alive) return;
  // Taken after the changing events, so their handlers run without this lock on the view.
  locks.lockView();
  // The bitmap point under x, y has to be read before SetZoom changes the conversion.
  const int32_t bx = XScr2Bmp(x, false), by = YScr2Bmp(y, false);
  SetZoom(ZoomVal);
  if (!*alive) return;
  // Both axes follow ZoomX.
  const double f = fImpl->zoom.x / 100;
  // Center brings the point to the middle of the image area; otherwise it stays near x, y. With no
  // ruler, bx 100, factor 2 and x 50, the position is 200 - 50 + 2 = 152, the last term being the
  // width of one zoomed bitmap pixel.
  if (Center)
    SetViewXY(toPosition(double(Trunc(bx * f - fImpl->imageAreaWidth() / 2))),
              toPosition(double(Trunc(by * f - fImpl->imageAreaHeight() / 2))));
  else
    SetViewXY(toPosition(double(Trunc(RulerAreaLeft() + bx * f - x + f))),
              toPosition(double(Trunc(RulerAreaTop() + by * f - y + f))));
  if (!*alive) return;
  locks.unlockView(true);
  if (!*alive) return;
  CalcViewRectangles();
  UpdateZoomTables();
  // False means the navigator was freed or unlinked meanwhile, and then there is nothing to
  // update. Its painting may run handlers, hence the check that follows.
  if (locks.unlockNavigator(true)) {
    if (!*alive) return;
    UpdateNavigator();
  }
}

void TVarnexaView::ZoomIn() {
  // The step starts from the horizontal zoom and SetZoom applies the result to both axes, so axes
  // that differed are equal afterwards.
  double z = VXNextZoom(true, fImpl->zoom.x, GetIdealZoom());
  DoZoomIn(z);
  SetZoom(z);
}

void TVarnexaView::ZoomOut() {
  double z = VXNextZoom(false, fImpl->zoom.x, GetIdealZoom());
  DoZoomOut(z);
  SetZoom(z);
}

// ---- fitting ------------------------------------------------------------------------------

void TVarnexaView::GetIdealZoom(double& x, double& y) {
  const int32_t w = MaxLayerWidth(), h = MaxLayerHeight();
  x = y = 0;
  // Without a layer size both results stay 0, which also avoids dividing by zero.
  if (w == 0 || h == 0) return;
  int32_t l = 0, t = 0, r = 0, b = 0;
  CalcEdges(l, t, r, b, true, true);
  // With a width of 820, edges of 10 on each side and a layer 1600 wide, this is 800 / 16 = 50.
  // Edges wider than the view give a negative zoom, which SetZoom ignores and applyAutoFit raises
  // to its minimum.
  x = double(Width() - l - r) / (w / 100.0);
  y = double(Height() - t - b) / (h / 100.0);
}

double TVarnexaView::GetIdealZoom() {
  double x = 0, y = 0;
  GetIdealZoom(x, y);
  // The smaller zoom lets the image fit both ways: of 50 and 80, 80 would overflow the width.
  return std::min(x, y);
}

void TVarnexaView::Fit(bool StretchSmall) {
  if (MaxLayerWidth() <= 1 || MaxLayerHeight() <= 1) return;
  SetHScrollBarVisible(false);
  SetVScrollBarVisible(false);
  double z = GetIdealZoom();
  // A layer 200 wide in a space of 800 would get 400; without StretchSmall it stays at 100.
  if (!StretchSmall) z = std::min(z, 100.0);
  SetZoom(z);
}

void TVarnexaView::Stretch() {
  if (MaxLayerWidth() <= 1 || MaxLayerHeight() <= 1) return;
  SetHScrollBarVisible(false);
  SetVScrollBarVisible(false);
  double zx = 0, zy = 0;
  GetIdealZoom(zx, zy);
  // The axes are set one after the other, each with its own repaint, so the lock keeps the
  // half-stretched picture off the screen. Every way out must release it, a throwing handler
  // included.
  LockPaint();
  try {
    SetZoomX(zx);
    SetZoomY(zy);
  } catch (...) {
    UnlockPaint();
    throw;
  }
  UnlockPaint();
  // Hidden again, because the updates inside the two setters may have brought the bars back.
  SetHScrollBarVisible(false);
  SetVScrollBarVisible(false);
}

void TVarnexaView::FitToWidth() {
  if (MaxLayerWidth() <= 1 || MaxLayerHeight() <= 1) return;
  int32_t l = 0, t = 0, r = 0, b = 0;
  CalcEdges(l, t, r, b, false, true);
  LockPaint();
  try {
    // A layer 2000 wide in a free width of 1000 first gets 50. If a vertical scroll bar then takes
    // 20 pixels, the second call corrects this to 980 / 20 = 49.
    SetZoom(double(Width() - l - r) / (MaxLayerWidth() / 100.0));
    // Once the scroll bars have settled, the image area decides.
    SetZoom(double(fImpl->imageAreaWidth()) / (MaxLayerWidth() / 100.0));
  } catch (...) {
    UnlockPaint();
    throw;
  }
  UnlockPaint();
}

void TVarnexaView::FitToHeight() {
  if (MaxLayerWidth() <= 1 || MaxLayerHeight() <= 1) return;
  int32_t l = 0, t = 0, r = 0, b = 0;
  CalcEdges(l, t, r, b, true, false);
  LockPaint();
  try {
    SetZoom(double(Height() - t - b) / (MaxLayerHeight() / 100.0));
    // The same correction as for the width, after a horizontal scroll bar may have taken some
    // height.
    SetZoom(double(fImpl->imageAreaHeight()) / (MaxLayerHeight() / 100.0));
  } catch (...) {
    UnlockPaint();
    throw;
  }
  UnlockPaint();
}

void TVarnexaView::ZoomSelection(bool AspectRatio) {
  auto& zoom = fImpl->zoom;
  if (!fImpl->sel.selected) return;
  // The corners are copied before Deselect, since the zoom and the scrolling below still need
  // them.
  const int32_t x1 = SelX1(), y1 = SelY1();
  const int32_t w = SelX2() - x1, h = SelY2() - y1;
  if (x1 < 0 || y1 < 0 || w < 2 || h < 2) return;
  Deselect();
  if (AspectRatio) {
    // A 200 by 100 selection in an 800 by 600 view allows 400 and 600; the smaller, 400, keeps all
    // of it visible.
    SetZoom(std::min(Width() / (w / 100.0), Height() / (h / 100.0)));
  } else {
    SetZoomX(Width() / (w / 100.0));
    SetZoomY(Height() / (h / 100.0));
  }
  // Centres the selection, using the zoom actually set. For y1 50, height 100, zoom 400 and an
  // area 600 high, the position is 200 - (600 - 400) / 2 = 100.
  SetViewX(
      toPosition(double(Trunc(x1 * zoom.x / 100)) - double((fImpl->imageAreaWidth() - Trunc(w * zoom.x / 100)) / 2)));
  SetViewY(
      toPosition(double(Trunc(y1 * zoom.y / 100)) - double((fImpl->imageAreaHeight() - Trunc(h * zoom.y / 100)) / 2)));
}

// ---- automatic fit --------------------------------------------------------------------------

double TVarnexaView::Impl::autoFitZoom() {
  try {
    int32_t l = 0, t = 0, r = 0, b = 0;
    owner->CalcEdges(l, t, r, b, false, false);
    const int32_t cw = owner->GetClientWidth() - l - r, ch = owner->GetClientHeight() - t - b;
    const int32_t w = owner->MaxLayerWidth(), h = owner->MaxLayerHeight();
    // With no usable room or image the zoom is 100, as it is when measuring throws.
    if (cw < 1 || ch < 1 || w < 2 || h < 2) return 100;
    // The axis that is tighter decides. An image of 1600 by 600 in 800 by 600 has ratios 2 and 1,
    // so the width counts, and being too wide it is shrunk only if autoShrink is on. Equal ratios
    // are decided by the height.
    if (double(w) / cw > double(h) / ch) {
      if (w > cw) return zoom.autoShrink ? owner->GetIdealZoom() : 100;
      return zoom.autoStretch ? owner->GetIdealZoom() : 100;
    }
    if (h > ch) return zoom.autoShrink ? owner->GetIdealZoom() : 100;
    return zoom.autoStretch ? owner->GetIdealZoom() : 100;
  } catch (...) {
    return 100;
  }
}

void TVarnexaView::Impl::applyAutoFit() {
  if (!(zoom.autoShrink || zoom.autoStretch) || zoom.tempDisableAutoFit) return;
  // The fit also stays away while a layer is being edited, so the zoom does not change under the
  // user.
  if (owner->MaxLayerWidth() == 0 || owner->MaxLayerHeight() == 0 || layers.editingLayer >= 0) return;
  double z = autoFitZoom();
  owner->DoViewChanging(2, z);
  // Written as a negated test so that NaN is caught too. The result is positive, as
  // SetZoomNoUpdate requires.
  if (!(z >= 0.01)) z = 0.01;
  // SetZoom would not do here: it suspends or switches off the very automatic fit being applied.
  owner->SetZoomNoUpdate(z);
  owner->CalcViewRectangles();
  owner->UpdateZoomTables();
  owner->DoViewChange(1);
  // The fit is drawn in full quality at once.
  if (paint.viewStable != 0) zoom.actualFilter = zoom.filter;
  // A zero counter means stable, so this ends a delay begun by SetViewStable(false).
  paint.viewStable = 0;
  sel.stable = 0;
}

void TVarnexaView::SetAutoFit(bool Value) {
  // Only sets the switches and lifts a suspension; the zoom changes when applyAutoFit next runs.
  fImpl->zoom.autoShrink = Value;
  fImpl->zoom.autoStretch = Value;
  fImpl->zoom.tempDisableAutoFit = false;
}

void TVarnexaView::SetAutoShrink(bool Value) {
  auto& zoom = fImpl->zoom;
  // Setting the same value again still counts while the fit is suspended: it resumes it.
  if (Value == zoom.autoShrink && !zoom.tempDisableAutoFit) return;
  zoom.autoShrink = Value;
  zoom.tempDisableAutoFit = false;
  // Outside design mode the view reacts at once only with this option; otherwise just the switches
  // change.
  if (!designing() && !fImpl->paint.displayOptions.Contains(vxdoDisableAutoFitWhenZoom)) return;
  if (Value)
    Update();
  else if (zoom.x < 100)
    SetZoom(100);
}

void TVarnexaView::SetAutoStretch(bool Value) {
  auto& zoom = fImpl->zoom;
  if (Value == zoom.autoStretch && !zoom.tempDisableAutoFit) return;
  zoom.autoStretch = Value;
  zoom.tempDisableAutoFit = false;
  if (!designing() && !fImpl->paint.displayOptions.Contains(vxdoDisableAutoFitWhenZoom)) return;
  // The mirror of SetAutoShrink: switching off returns only an enlarged view to 100, so a zoom of
  // 60 stays.
  if (Value)
    Update();
  else if (zoom.x > 100)
    SetZoom(100);
}

// ---- alignments and filters ----------------------------------------------------------------

void TVarnexaView::SetImageHorizAlignment(TVXHAlign Value) {
  fImpl->zoom.horizAlignment = Value;
  // Keeps this update from passing as a zoom left over in the reason field.
  fUpdateReason = vxurDefault;
  Update();
}

void TVarnexaView::SetImageVertAlignment(TVXVAlign Value) {
  fImpl->zoom.vertAlignment = Value;
  fUpdateReason = vxurDefault;
  Update();
}

bool TVarnexaView::Center() const noexcept {
  return fImpl->zoom.horizAlignment == vxhCenter && fImpl->zoom.vertAlignment == vxvCenter;
}

void TVarnexaView::SetCenter(bool Value) {
  // Switching centring off means left and top; earlier alignments are not remembered.
  fImpl->zoom.horizAlignment = Value ? vxhCenter : vxhLeft;
  fImpl->zoom.vertAlignment = Value ? vxvCenter : vxvTop;
  fUpdateReason = vxurDefault;
  Update();
}

void TVarnexaView::SetZoomFilter(TResampleFilter Value) {
  fImpl->zoom.filter = Value;
  // Also replaces a filter that a moving view had dropped for the time being.
  fImpl->zoom.actualFilter = Value;
  Update();
}

void TVarnexaView::SetDelayZoomFilter(bool Value) {
  auto& zoom = fImpl->zoom;
  zoom.delayFilter = Value;
  // If the view is moving with its filter dropped, the filter comes back now instead of after the
  // delay.
  if (!Value && zoom.actualFilter != zoom.filter) {
    zoom.actualFilter = zoom.filter;
    Update();
  }
}

// While the view moves, a delayed zoom filter falls back to no filter and
// delayed layer drawing draws fast; the outline timer counts the view stable
// again, and then the view is drawn once more in full quality.
void TVarnexaView::SetViewStable(bool Value) {
  auto& zoom = fImpl->zoom;
  if (Value) {
    fImpl->paint.viewStable = 0;
    zoom.actualFilter = zoom.filter;
    Update();
    return;
  }
  // Without a positive delay nothing would count the view stable again: the
  // view then keeps its filter and its drawing quality.
  if (zoom.delayTime <= 0) return;
  // Each further movement loads the full delay again, so the view counts as stable only after a
  // pause of that length.
  fImpl->paint.viewStable = zoom.delayTime;
  if (zoom.delayFilter) zoom.actualFilter = rfNone;
  fImpl->ensureOutlineTimer();
}

// ---- mouse wheel ----------------------------------------------------------------------------

void TVarnexaView::DoMouseWheelScroll(int32_t Direction, int32_t X, int32_t Y) {
  // GetKeyState returns a negative value while the key is down.
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool alt = GetKeyState(VK_MENU) < 0;
  TVXMouseWheelParams* main = MouseWheelParams();
  TVXMouseWheelParams* other = MouseWheelParamsAlt();
  // Ctrl picks the alternative settings only if they have an action; otherwise the main ones still
  // apply.
  TVXMouseWheelParams* p = ctrl && other->Action() != vxmwNone ? other : main;
  if (p->Action() == vxmwNone) return;
  int32_t d = Direction < 0 ? -1 : 1;
  if (p->InvertDirection()) d = -d;
  bool vertical = true;
  // When both settings scroll vertically, Ctrl turns the wheel to horizontal scrolling. Alt or its
  // lock then reverses the axis, once even if both are on.
  if (main->Action() == vxmwVScroll && other->Action() == vxmwVScroll) vertical = !ctrl;
  if (alt || fImpl->tools.shiftKeyLock.Contains(vxssAlt_InvertWheel)) vertical = !vertical;
  switch (p->Action()) {
    case vxmwVScroll: {
      int32_t mx = 0, my = 0;
      GetMaxViewXY(mx, my);
      // An image that can move only sideways is scrolled sideways, whatever the keys say.
      const bool horizontal = !vertical || (mx > 0 && my == 0);
      const double zoom = horizontal ? fImpl->zoom.x : fImpl->zoom.y;
      // In floating point: at an absurd zoom the step passes any integer range.
      double delta = 0;
      if (p->Variation() == vxmwAbsolute) {
        // The step grows with whole multiples of the zoom: a value of 10 moves 10 pixels at 50 and
        // 20 at 250.
        delta = std::max(std::trunc(zoom / 100), 1.0) * p->Value() * d;
      } else {
        const int32_t extent = horizontal ? fImpl->imageAreaWidth() : fImpl->imageAreaHeight();
        // A percentage of the visible extent: 5 of 800 pixels is 40. At least one pixel is moved,
        // even in a tiny view.
        delta = d * double(std::max<int64_t>(Round(double(extent) * p->Value() / 100), 1));
      }
      if (horizontal)
        SetViewX(toPosition(double(fImpl->scroll.viewX) + delta));
      else
        SetViewY(toPosition(double(fImpl->scroll.viewY) + delta));
      break;
    }
    case vxmwZoom:
    case vxmwZoomView: {
      // From zoom 200 a value of 10 leads to 210 when absolute and 220 when relative. A relative
      // step is at least 1, so a small zoom does not get stuck; a result of zero or less is
      // ignored by SetZoom.
      double z = p->Variation() == vxmwAbsolute
                     ? fImpl->zoom.x + double(p->Value()) * d
                     : fImpl->zoom.x + d * double(std::max<int64_t>(Round(p->Value() * fImpl->zoom.x / 100), 1));
      if (z > fImpl->zoom.x)
        DoZoomIn(z);
      else if (z < fImpl->zoom.x)
        DoZoomOut(z);
      if (p->ZoomPosition() == vxmwCenter)
        SetZoom(z);
      else
        ZoomAt(X, Y, z, false);
      break;
    }
    case vxmwNavigate: Seek(d < 0 ? vxioSeekPrior : vxioSeekNext, true); break;
    case vxmwNone: break;
  }
}

}  // namespace varnexa
