// Pen and touch on a control's window: tablet events become pointer
// messages with the pen's pressure; touch points become pointer messages of
// touch pointers and, put together, the gestures of two fingers (zoom, pan,
// rotate) or the pan of one finger when the window wants it.

#include <QtGui/QPointingDevice>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/gui/pointer_input.h"
#include "platform/widgets/control_window_p.h"

namespace varnexa::detail {

namespace {

// The pen's pointer id; touch points count from kTouchPointerBase.
constexpr uint32_t kPenPointerId = 1;
// Starts above the pen's id, so a finger and the pen never share a pointer id.
constexpr uint32_t kTouchPointerBase = 2;

// Packs a screen point with y in the high 16 bits and x in the low 16. Going through uint16_t
// keeps the sign bits of a negative x out of y's half: (-5, 10) gives 0x000AFFFB. Coordinates
// beyond 16 bits are clamped, as a plain cast would wrap them to the other side.
LPARAM pointerScreenParam(const QPoint& p) {
  const auto x = int16_t(std::clamp(p.x(), -32768, 32767));
  const auto y = int16_t(std::clamp(p.y(), -32768, 32767));
  return LPARAM((uint32_t(uint16_t(y)) << 16) | uint16_t(x));
}

uint32_t pointerButtonFlags(Qt::MouseButtons Buttons) {
  uint32_t flags = 0;
  if (Buttons & Qt::LeftButton) flags |= POINTER_FLAG_FIRSTBUTTON;
  if (Buttons & Qt::RightButton) flags |= POINTER_FLAG_SECONDBUTTON;
  if (Buttons & Qt::MiddleButton) flags |= POINTER_FLAG_THIRDBUTTON;
  if (Buttons & Qt::BackButton) flags |= POINTER_FLAG_FOURTHBUTTON;
  if (Buttons & Qt::ForwardButton) flags |= POINTER_FLAG_FIFTHBUTTON;
  return flags;
}

POINTER_PEN_INFO pointerRecordOf(POINTER_INPUT_TYPE Type, uint32_t Id, uint32_t Flags, HWND Target,
                                 const QPoint& Global, uint64_t Time) {
  POINTER_PEN_INFO info;
  info.pointerInfo.pointerType = Type;
  info.pointerInfo.pointerId = Id;
  info.pointerInfo.pointerFlags = Flags;
  info.pointerInfo.hwndTarget = Target;
  info.pointerInfo.ptPixelLocation = TPoint{Global.x(), Global.y()};
  info.pointerInfo.dwTime = uint32_t(Time);
  return info;
}

// Counter-clockwise on the screen is positive (y grows downwards).
double fingerAngle(const QPointF& a, const QPointF& b) { return std::atan2(-(b.y() - a.y()), b.x() - a.x()); }

}  // namespace

// Turns a pen press, move or release into one WM_POINTERUPDATE. A move with no button down counts
// as hovering: in range but not in contact.
bool ControlWindow::tablet(QTabletEvent* Event) {
  if (!fControl) return false;
  bool contact = false;
  switch (Event->type()) {
    case QEvent::TabletPress: contact = true; break;
    case QEvent::TabletMove:
    case QEvent::TabletRelease: contact = Event->buttons() != Qt::NoButton; break;
    default: return false;
  }
  uint32_t flags = POINTER_FLAG_INRANGE | POINTER_FLAG_PRIMARY | POINTER_FLAG_CONFIDENCE;
  if (contact) flags |= POINTER_FLAG_INCONTACT;
  // The pressed button is added by hand, so that a press carries its flag even if the event's
  // button set does not list it yet.
  flags |= pointerButtonFlags(Event->buttons() | (Event->type() == QEvent::TabletPress ? Event->button() : Qt::NoButton));
  const QPoint global = Event->globalPosition().toPoint();
  POINTER_PEN_INFO info = pointerRecordOf(PT_PEN, kPenPointerId, flags, this, global, Event->timestamp());
  // Pressure from 0 to 1 becomes 0 to 1024, so 0.5 gives 512. A value that is not finite counts as
  // 0, since clamping does not remove a NaN.
  const double pressure = std::isfinite(Event->pressure()) ? std::clamp(Event->pressure(), 0.0, 1.0) : 0.0;
  info.pressure = uint32_t(std::lround(pressure * 1024));
  // Brings the angle into whole degrees from 0 to 359: -90 becomes 270, and 359.7 is cut to 359.
  const double rotation = std::isfinite(Event->rotation()) ? std::fmod(Event->rotation() + 360.0, 360.0) : 0.0;
  info.rotation = uint32_t(std::clamp(rotation, 0.0, 359.0));
  info.tiltX = int32_t(std::clamp(std::isfinite(Event->xTilt()) ? Event->xTilt() : 0.0, -90.0, 90.0));
  info.tiltY = int32_t(std::clamp(std::isfinite(Event->yTilt()) ? Event->yTilt() : 0.0, -90.0, 90.0));
  // Recorded before the message goes out, because the message itself carries only the id, flags
  // and position; its handler has to find pressure and tilt in the record.
  recordPointerInfo(info);
  fPenContact = contact;
  fControl->Perform(WM_POINTERUPDATE, MAKEWPARAM(kPenPointerId, flags), pointerScreenParam(global));
  // Left unaccepted: the toolkit goes on with its mouse emulation, which
  // the window receives as mouse messages.
  return false;
}

void ControlWindow::sendGesture(uint32_t Id, uint32_t Flags, const QPoint& Location, uint64_t Arguments) {
  // Checked on each call, as callers send several gestures in a row and a handler may leave the
  // window without its control in between.
  if (!fControl) return;
  GESTUREINFO info;
  info.cbSize = sizeof(GESTUREINFO);
  info.dwFlags = Flags;
  info.dwID = Id;
  info.hwndTarget = this;
  info.ptsLocation.x = int16_t(std::clamp(Location.x(), -32768, 32767));
  info.ptsLocation.y = int16_t(std::clamp(Location.y(), -32768, 32767));
  info.dwSequenceID = ++fTouch.sequence;
  info.ullArguments = Arguments;
  // The handle stands for the record while the message is handled; the handler gets it as the
  // message's LPARAM.
  const HGESTUREINFO handle = openGestureInfo(info);
  fControl->Perform(WM_GESTURE, Id, LPARAM(handle));
  // What the window did not close the default handling closes.
  (void)CloseGestureInfoHandle(handle);
}

void ControlWindow::endGestures(const QPoint& Location) {
  // The caller may pass a reference to fTouch.lastCentre, so a copy keeps the point steady while
  // handlers run.
  const QPoint at = Location;
  if (fTouch.zoom) sendGesture(GID_ZOOM, GF_END, at, uint64_t(std::llround(fTouch.lastDistance)));
  if (fTouch.pan) sendGesture(GID_PAN, GF_END, at, 0);
  if (fTouch.rotate) sendGesture(GID_ROTATE, GF_END, at, GID_ROTATE_ANGLE_TO_ARGUMENT(fTouch.lastTurn));
  if (fTouch.begun) sendGesture(GID_END, 0, at, 0);
  // The sequence number outlives the reset, so numbers go on rising from one touch to the next.
  const uint32_t sequence = fTouch.sequence;
  fTouch = TouchGestureState{};
  fTouch.sequence = sequence;
}

// Sends the pointer messages first, then works out gestures by comparing the fingers now down with
// fTouch.fingers, the count after the previous event. A change of count ends and begins gestures;
// an unchanged count sends only what moved.
bool ControlWindow::touch(QTouchEvent* Event) {
  if (!fControl) return false;
  if (Event->type() == QEvent::TouchBegin) fControl->Perform(WM_GESTURENOTIFY, 0, 0);
  if (!fControl) return true;
  // Every touch point as the pointer message of a touch pointer (no pen:
  // GetPointerPenInfo fails for it).
  std::vector<QPointF> down;
  for (const QEventPoint& p : Event->points()) {
    const bool released = p.state() == QEventPoint::Released || Event->type() == QEvent::TouchCancel;
    // Collected before stationary points are skipped: a finger at rest sends no message but still
    // counts for the gestures. A cancelled touch leaves this list empty, which ends all gestures
    // below.
    if (!released) down.push_back(p.globalPosition());
    if (p.state() == QEventPoint::Stationary) continue;
    uint32_t flags = POINTER_FLAG_INRANGE | POINTER_FLAG_CONFIDENCE;
    if (!released) flags |= POINTER_FLAG_INCONTACT | POINTER_FLAG_FIRSTBUTTON;
    if (p.state() == QEventPoint::Pressed) flags |= POINTER_FLAG_NEW;
    if (Event->type() == QEvent::TouchCancel) flags |= POINTER_FLAG_CANCELED;
    // The clamp keeps the id within the 16 bits it has in the message: the highest is 2 + 0xFFF0 =
    // 0xFFF2.
    const uint32_t id = kTouchPointerBase + uint32_t(std::clamp(p.id(), 0, 0xFFF0));
    const QPoint global = p.globalPosition().toPoint();
    recordPointerInfo(pointerRecordOf(PT_TOUCH, id, flags, this, global, Event->timestamp()));
    fControl->Perform(WM_POINTERUPDATE, MAKEWPARAM(id, flags), pointerScreenParam(global));
    if (!fControl) return true;
  }
  // Read for each event, after the messages above, so what their handlers change already counts
  // here.
  const WantedGestures wanted = wantedGestures(this);
  const auto fingers = int32_t(down.size());
  if (fingers >= 2) {
    // Only the first two points count; further fingers are ignored. Points (0, 0) and (30, 40)
    // give a distance of 50 and the centre (15, 20).
    const QPointF a = down[0], b = down[1];
    const double distance = std::hypot(b.x() - a.x(), b.y() - a.y());
    const double angle = fingerAngle(a, b);
    const QPoint centre = ((a + b) / 2).toPoint();
    if (fTouch.fingers < 2) {
      // A pan by one finger ends where it last was before the pan of two fingers begins at their
      // centre.
      if (fTouch.pan) sendGesture(GID_PAN, GF_END, fTouch.lastCentre, 0);
      // GID_BEGIN is sent once per touch, however often the number of fingers changes; endGestures
      // sends the matching GID_END.
      if (!fTouch.begun) sendGesture(GID_BEGIN, GF_BEGIN, centre, 0);
      fTouch.begun = true;
      // Turns are measured from this angle, so each rotate message carries the whole turn since
      // the start, not the last step.
      fTouch.startAngle = angle;
      fTouch.zoom = wanted.zoom;
      fTouch.pan = wanted.pan;
      fTouch.rotate = wanted.rotate;
      if (fTouch.zoom) sendGesture(GID_ZOOM, GF_BEGIN, centre, uint64_t(std::llround(distance)));
      if (fTouch.pan) sendGesture(GID_PAN, GF_BEGIN, centre, 0);
      if (fTouch.rotate) sendGesture(GID_ROTATE, GF_BEGIN, centre, GID_ROTATE_ANGLE_TO_ARGUMENT(0));
      fTouch.lastTurn = 0;
    } else {
      double turn = angle - fTouch.startAngle;
      // The shorter way round, as the fingers turned.
      if (turn > std::numbers::pi) turn -= 2 * std::numbers::pi;
      // Angles jump at half a turn. From 170 to -170 degrees the difference is -340, and adding
      // 360 gives the 20 degrees really turned.
      if (turn < -std::numbers::pi) turn += 2 * std::numbers::pi;
      if (fTouch.zoom && distance != fTouch.lastDistance)
        sendGesture(GID_ZOOM, 0, centre, uint64_t(std::llround(distance)));
      if (fTouch.pan && centre != fTouch.lastCentre) sendGesture(GID_PAN, 0, centre, 0);
      if (fTouch.rotate && turn != fTouch.lastTurn) sendGesture(GID_ROTATE, 0, centre, GID_ROTATE_ANGLE_TO_ARGUMENT(turn));
      fTouch.lastTurn = turn;
    }
    // Stored only after the comparisons above, which need the previous values.
    fTouch.lastDistance = distance;
    fTouch.lastCentre = centre;
  } else if (fingers == 1) {
    const QPoint at = down[0].toPoint();
    // True both for a first finger and on the way down from two. In the first case the three flags
    // are still false, so no end messages go out.
    if (fTouch.fingers != 1) {
      // Two fingers down to one: their gestures end; one finger pans when
      // the window wants that.
      if (fTouch.zoom) sendGesture(GID_ZOOM, GF_END, fTouch.lastCentre, uint64_t(std::llround(fTouch.lastDistance)));
      if (fTouch.pan) sendGesture(GID_PAN, GF_END, fTouch.lastCentre, 0);
      if (fTouch.rotate)
        sendGesture(GID_ROTATE, GF_END, fTouch.lastCentre, GID_ROTATE_ANGLE_TO_ARGUMENT(fTouch.lastTurn));
      fTouch.zoom = fTouch.rotate = false;
      fTouch.pan = wanted.panSingleVertical || wanted.panSingleHorizontal;
      if (fTouch.pan) {
        if (!fTouch.begun) sendGesture(GID_BEGIN, GF_BEGIN, at, 0);
        fTouch.begun = true;
        sendGesture(GID_PAN, GF_BEGIN, at, 0);
      }
    } else if (fTouch.pan && at != fTouch.lastCentre) {
      // One finger pans only along the directions the window wants.
      QPoint next = at;
      // A direction the window does not want keeps its old coordinate. With only vertical panning,
      // a move from (100, 100) to (108, 130) is sent as (100, 130), and a purely sideways move
      // sends nothing.
      if (!wanted.panSingleHorizontal) next.setX(fTouch.lastCentre.x());
      if (!wanted.panSingleVertical) next.setY(fTouch.lastCentre.y());
      if (next != fTouch.lastCentre) sendGesture(GID_PAN, 0, next, 0);
      // Keeps the restricted point, not the finger's own; the early return avoids the assignment
      // below, which would let the blocked coordinate drift.
      fTouch.lastCentre = next;
      fTouch.fingers = fingers;
      Event->accept();
      return true;
    }
    fTouch.lastCentre = at;
  } else {
    // No finger is left to give a position, so the gestures end at the last known one.
    endGestures(fTouch.lastCentre);
  }
  fTouch.fingers = fingers;
  // The toolkit sends the rest of a touch only to a receiver that accepted its beginning.
  Event->accept();
  return true;
}

}  // namespace varnexa::detail
