// TVarnexaView: touch gestures. Two-finger zoom, panning the view, moving
// and rotating the current layer, each switched on and bounded by its own
// options; the application's OnVarnexaGesture sees every gesture first.

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/pack_startup.h"
#include "layers/layer.h"
#include "platform/gui/pointer_input.h"
#include "platform/rtl/rtl_math.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"
#include "viewer/view_gestures.h"

namespace varnexa {

namespace {

// A zoom no further than Delta from 100, the edge included, becomes exactly 100: with Delta 10, 93
// gives 100 and 89 stays 89.
double snapGestureZoom(double Zoom, double Delta) { return std::fabs(Zoom - 100) <= Delta ? 100 : Zoom; }

double snapGestureMove(double Value, double Delta) { return std::fabs(Value) <= Delta ? 0 : Value; }

// To 0, +-45, +-90 ... +-360 of the angle's own sign, without whole turns.
double snapGestureRotation(double Angle, double Delta) {
  // An angle of 0 counts as positive. fmod keeps the sign of its dividend, so the remainder and
  // the tested multiples lie on the same side of zero: with Delta 5, -92 becomes -90.
  const double sign = Angle >= 0 ? 1 : -1;
  double r = std::fmod(Angle, 360.0);
  for (int k = 0; k <= 8; ++k) {
    // The test uses the remainder but the result is the bare multiple, so 407 with Delta 5 leaves
    // 47 and returns 45. With no multiple near enough, the angle comes back as it was passed.
    if (std::fabs(r - sign * 45.0 * k) <= Delta) {
      Angle = sign * 45.0 * k;
      r = std::fmod(Angle, 360.0);
    }
  }
  return Angle;
}

// High wins should Low exceed it. A NaN passes through unchanged.
double clampGestureValue(double Value, double Low, double High) { return std::min(std::max(Value, Low), High); }

// Rounds to the nearest integer, kept inside the 32-bit range.
int32_t roundGestureValue(double Value) {
  // NaN and both infinities give 0, not a limit of the range; this has to come before the clamp,
  // which would let NaN through to the integer cast.
  if (!std::isfinite(Value)) return 0;
  return int32_t(Round(clampGestureValue(Value, double(INT32_MIN), double(INT32_MAX))));
}

}  // namespace

// ---- options --------------------------------------------------------------------------

void TVXGestureOptions::SetEnabled(bool Value) {
  // The flags of the excluded options are written directly, not through their SetEnabled, so two
  // options that list each other don't call back and forth. Switching off leaves the others alone,
  // so all of a group may be off together.
  fEnabled = Value;
  if (Value)
    for (TVXGestureOptions* o : fExclusive) o->fEnabled = false;
}

// Works in one direction only: both sides must add each other for mutual exclusion. The pointer is
// kept without ownership and must stay valid as long as this object can be enabled. An option
// listing itself would switch itself off on being enabled, hence the second test.
void TVXGestureOptions::AddExclusive(TVXGestureOptions* Option) {
  if (Option && Option != this) fExclusive.push_back(Option);
}

TVXGesturePanOptions::TVXGesturePanOptions() {
  fInertia = true;
  fSnapValues = false;
  fSnapDelta = 0;
}

TVXGestureZoomOptions::TVXGestureZoomOptions() { fInertia = true; }

TVXViewerGestures::TVXViewerGestures()
    : fPan(std::make_unique<TVXGesturePanOptions>()),
      fZoom(std::make_unique<TVXGestureZoomOptions>()),
      fLayerRotate(std::make_unique<TVXGestureLayerRotateOptions>()),
      fLayerMove(std::make_unique<TVXGestureLayerMoveOptions>()) {
  // Panning the view and moving the layer both answer the same pan gesture, so enabling either
  // switches the other off.
  fPan->AddExclusive(fLayerMove.get());
  fLayerMove->AddExclusive(fPan.get());
}

TVXViewerGestures::~TVXViewerGestures() = default;

bool TVXViewerGestures::Enabled() const noexcept {
  return fPan->Enabled() || fZoom->Enabled() || fLayerRotate->Enabled() || fLayerMove->Enabled();
}

// ---- the view's side ----------------------------------------------------------------

TVXViewerGestures* TVarnexaView::Gestures() const noexcept { return fImpl->input.gestures.get(); }

void TVarnexaView::DoGestureEvent(const GESTUREINFO& Info, bool& Handled) {
  if (!OnVarnexaGesture) return;
  TVXGestureFlags flags;
  if (Info.dwFlags & GF_BEGIN) flags.Include(vxgfBegin);
  if (Info.dwFlags & GF_INERTIA) flags.Include(vxgfInertia);
  if (Info.dwFlags & GF_END) flags.Include(vxgfEnd);
  // Identifiers are forced into the platform's known range before the cast; subtracting 1 turns
  // the first one into ordinal 0.
  const auto id = TVXGestureID(std::clamp<uint32_t>(Info.dwID, GID_BEGIN, GID_PRESSANDTAP) - 1);
  const uint64_t arg = Info.ullArguments;
  // The call runs on a copy, so the handler may assign the event anew, or destroy the view, while
  // it is running.
  const TVXVarnexaGestureEvent handler = OnVarnexaGesture;
  // The argument goes out in four readings: the low 32 bits, the two 16-bit halves of the high
  // part, and that high part whole. 0x0002000100000064 arrives as 100, 1, 2 and 131073.
  handler(this, flags, id, TSmallPoint{Info.ptsLocation.x, Info.ptsLocation.y}, int32_t(uint32_t(arg & 0xFFFFFFFFu)),
          int32_t(uint16_t((arg >> 32) & 0xFFFF)), int32_t(uint16_t((arg >> 48) & 0xFFFF)), int32_t(uint32_t(arg >> 32)),
          Handled);
}

void TVarnexaView::Impl::handleGestureNotify(TMessage& Message) {
  (void)Message;
  TVXViewerGestures* g = input.gestures.get();
  if (!g || !g->Enabled() || !VXGesturesAvailable()) return;
  // A window registered for raw touch input receives touch messages in place of gesture messages,
  // so the registration is dropped before the gestures are configured.
  HWND wnd = owner->Handle();
  (void)UnregisterTouchWindow(wnd);
  std::vector<TVXGESTURECONFIG> configs;
  // One pan entry serves both options; applyGesture decides later which of them the movement
  // drives.
  if (g->Pan()->Enabled() || g->LayerMove()->Enabled()) {
    TVXGESTURECONFIG c;
    c.dwID = GID_PAN;
    c.dwWant = GC_PAN | GC_PAN_WITH_INERTIA;
    if (g->Pan()->PanWithSingleFingerVertically) c.dwWant |= GC_PAN_WITH_SINGLE_FINGER_VERTICALLY;
    if (g->Pan()->PanWithSingleFingerHorizontally) c.dwWant |= GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY;
    c.dwBlock = GC_PAN_WITH_GUTTER;
    configs.push_back(c);
  }
  if (g->Zoom()->Enabled()) configs.push_back(TVXGESTURECONFIG{GID_ZOOM, GC_ZOOM, 0});
  if (g->LayerRotate()->Enabled()) configs.push_back(TVXGESTURECONFIG{GID_ROTATE, GC_ROTATE, 0});
  std::vector<GESTURECONFIG> platformConfigs;
  for (const TVXGESTURECONFIG& c : configs) platformConfigs.push_back(GESTURECONFIG{c.dwID, c.dwWant, c.dwBlock});
  (void)SetGestureConfig(wnd, 0, uint32_t(platformConfigs.size()), platformConfigs.data(), sizeof(GESTURECONFIG));
}

void TVarnexaView::Impl::handleGesture(TMessage& Message) {
  // A result of 1 means not handled, and 0 means handled. It decides below both who closes the
  // gesture handle and whether the inherited window procedure still gets the message.
  Message.Result = 1;
  auto gestureInfo = reinterpret_cast<HGESTUREINFO>(Message.LParam);
  TVXViewerGestures* g = input.gestures.get();
  GESTUREINFO info;
  info.cbSize = sizeof(GESTUREINFO);
  // The handler may destroy the view. This copy keeps the flag readable afterwards, so it must be
  // taken before the event is raised.
  const std::shared_ptr<bool> alive = links.aliveToken;
  if (g && g->Enabled() && VXGesturesAvailable() && GetGestureInfo(gestureInfo, &info)) {
    struct CloseWhenHandled {
      TMessage& message;
      HGESTUREINFO handle;
      ~CloseWhenHandled() {
        // An unhandled message travels on with its handle, which must therefore still be open.
        if (message.Result == 0) (void)CloseGestureInfoHandle(handle);
      }
    } closer{Message, gestureInfo};
    try {
      bool handled = false;
      owner->DoGestureEvent(info, handled);
      if (!*alive) return;
      if (handled) {
        Message.Result = 0;
      } else {
        applyGesture(Message, info);
      }
    } catch (...) {
      // The handle is closed on the way out, as after a handled gesture.
      Message.Result = 0;
      throw;
    }
    if (Message.Result == 0) return;
  }
  if (*alive) owner->TVXView::WndProc(Message);
}

// Begin messages only record the starting values and stay unhandled, so they still reach the
// inherited procedure. Updates are computed from that start, not from the previous update, so
// rounding and bounds don't add up over a gesture.
void TVarnexaView::Impl::applyGesture(TMessage& Message, const GESTUREINFO& Info) {
  TVXViewerGestures* g = input.gestures.get();
  const auto arg = uint32_t(Info.ullArguments & 0xFFFFFFFFu);
  const bool begin = (Info.dwFlags & GF_BEGIN) != 0;
  const bool inertia = (Info.dwFlags & GF_INERTIA) != 0;
  const int32_t locX = Info.ptsLocation.x, locY = Info.ptsLocation.y;
  switch (Info.dwID) {
    case GID_ZOOM: {
      if (begin) {
        input.gestureStartDistance = int32_t(std::min<uint32_t>(arg, INT32_MAX));
        input.gestureStartZoom = owner->Zoom();
        return;
      }
      TVXGestureZoomOptions* o = g->Zoom();
      // An update without a begin message has no distance to scale from.
      if (!o->Enabled() || (inertia && !o->Inertia()) || input.gestureStartDistance <= 0) return;
      // Fingers that began 200 apart at zoom 100 and are now 300 apart give 150.
      double z = double(arg) / input.gestureStartDistance * input.gestureStartZoom;
      z = clampGestureValue(z, o->Min, o->Max) * o->Multiplier();
      const TPoint client = owner->ScreenToClient(TPoint{locX, locY});
      if (o->SnapValues()) z = snapGestureZoom(z, o->SnapDelta());
      owner->ZoomAt(client.X, client.Y, z, false);
      Message.Result = 0;
      return;
    }
    case GID_PAN: {
      if (begin) {
        input.gestureStartX = locX;
        input.gestureStartY = locY;
        input.gestureStartViewX = owner->ViewX();
        input.gestureStartViewY = owner->ViewY();
        // View and layer positions are both recorded, since the choice between them is made only
        // when an update comes.
        if (TVXLayer* layer = owner->CurrentLayer()) {
          input.gestureStartLayerX = layer->PosX();
          input.gestureStartLayerY = layer->PosY();
        }
        return;
      }
      TVXGesturePanOptions* pan = g->Pan();
      TVXGestureLayerMoveOptions* move = g->LayerMove();
      if (pan->Enabled() && (!inertia || pan->Inertia())) {
        const TRect& box = pan->BoundingBox;
        // The view scrolls against the finger: from 500 to 450 with a starting ViewX of 100 gives
        // 150.
        const double vx = double(input.gestureStartX) - locX + input.gestureStartViewX;
        const double vy = double(input.gestureStartY) - locY + input.gestureStartViewY;
        owner->SetViewX(roundGestureValue(clampGestureValue(vx, box.Left, box.Right) * pan->Multiplier()));
        owner->SetViewY(roundGestureValue(clampGestureValue(vy, box.Top, box.Bottom) * pan->Multiplier()));
        Message.Result = 0;
      } else if (move->Enabled() && (!inertia || move->Inertia())) {
        TVXLayer* layer = owner->CurrentLayer();
        if (!layer) return;
        const TRect& box = move->BoundingBox;
        const double zx = owner->ZoomX() / 100, zy = owner->ZoomY() / 100;
        if (zx <= 0 || zy <= 0) return;
        // Screen distance is divided by the zoom to get the layer's own units: at zoom 200, a
        // finger going from 500 to 450 takes a layer from 40 to 15.
        double x = Round(input.gestureStartLayerX - (double(input.gestureStartX) - locX) / zx);
        double y = Round(input.gestureStartLayerY - (double(input.gestureStartY) - locY) / zy);
        x = clampGestureValue(x, box.Left, box.Right) * move->Multiplier();
        y = clampGestureValue(y, box.Top, box.Bottom) * move->Multiplier();
        if (move->SnapValues()) {
          x = snapGestureMove(x, move->SnapDelta());
          y = snapGestureMove(y, move->SnapDelta());
        }
        layer->SetPosX(roundGestureValue(x));
        layer->SetPosY(roundGestureValue(y));
        owner->Update();
        Message.Result = 0;
      }
      return;
    }
    case GID_ROTATE: {
      TVXLayer* layer = owner->CurrentLayer();
      if (begin) {
        input.gestureStartLayerRotate = layer ? layer->Rotate() : 0;
        return;
      }
      TVXGestureLayerRotateOptions* o = g->LayerRotate();
      if (!layer || !o->Enabled() || (inertia && !o->Inertia())) return;
      // The platform packs the angle into the argument; the macro unpacks it to radians, measured
      // from the start of the gesture, so the layer's starting rotation is added next.
      const double radians = GID_ROTATE_ANGLE_FROM_ARGUMENT(arg);
      double a = radians * 180 / std::numbers::pi + input.gestureStartLayerRotate;
      a = clampGestureValue(a, o->Min, o->Max) * o->Multiplier();
      if (o->SnapValues()) a = snapGestureRotation(a, o->SnapDelta());
      layer->SetRotate(a);
      owner->Update();
      Message.Result = 0;
      return;
    }
    default: return;
  }
}

}  // namespace varnexa
