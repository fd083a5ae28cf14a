// The navigation buttons: where they lie, which one is in use, their
// hover hints, their clicks and their drawing over the window.

#include "viewer/button_tool.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "bitmap/canvas.h"
#include "foundation/settings_types.h"
#include "foundation/ui/dpi_placement.h"
#include "foundation/vxsettings.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "platform/gui/canvas.h"
#include "platform/gui/colors.h"
#include "platform/rtl/rtl_math.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// Hint positions are client pixels; absurd button sizes must not wrap them.
int32_t navButtonClamp(int64_t Value) {
  return int32_t(std::clamp<int64_t>(Value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// One corner mark of the zoom glyphs: two legs from the corner along the
// axes and a diagonal, each pointing the way of (DirX, DirY).
void navButtonCornerMark(TVXCanvas& Canvas, double X, double Y, double DirX, double DirY, double Leg,
                         double Diagonal) {
  // With a button size of 20 the glyphs pass a leg of 8 and a diagonal of 9. Diagonal counts along
  // each axis, so the slanted line ends 9 pixels across and 9 down or up from the corner.
  Canvas.DrawLine(X, Y, X + DirX * Leg, Y);
  Canvas.DrawLine(X, Y, X, Y + DirY * Leg);
  Canvas.DrawLine(X, Y, X + DirX * Diagonal, Y + DirY * Diagonal);
}

}  // namespace

// Everything is read afresh from the view on each call, so hit tests, hints and painting follow a
// resize, a zoom or a new setting without any cached layout.
TVXButtonInteraction::Geometry TVXButtonInteraction::geometry() {
  Geometry g;
  TVarnexaView* view = Owner();
  int32_t l = 0, t = 0, r = 0, b = 0;
  view->CalcEdges(l, t, r, b, true, true);
  g.left = l;
  g.top = t;
  g.right = r;
  g.bottom = b;
  g.clientWidth = view->GetClientWidth();
  g.clientHeight = view->GetClientHeight();
  g.size = fButtonSize;
  g.offset = fButtonOffset;
  // Only the size and offset scale; the edges and client size are used as the view gives them. At
  // a scale of 1.5 the default size 20 becomes 30 and the offset 40 becomes 60.
  if (VXGetGlobalSettings()->AutoScale == vxdsEnabled) {
    const double scale = VXGetDPIScale(view);
    g.size = Round(double(fButtonSize) * scale);
    g.offset = Round(double(fButtonOffset) * scale);
  }
  return g;
}

// Both zoom buttons share one corner, so with both in the set the current zoom decides which of
// them is there.
int32_t TVXButtonInteraction::zoomButton() {
  const bool zoomIn = fButtons.Contains(vxbtZoomIn), zoomOut = fButtons.Contains(vxbtZoomOut);
  if (zoomIn && zoomOut) {
    TVarnexaView* view = Owner();
    const double zoom = view->ZoomX(), ideal = view->GetIdealZoom();
    // With an ideal zoom of 80, a zoom of 50 or 80 gives zoom in and a zoom of 100 gives zoom out.
    // Comparing rounded values lets 79.9 count as the fit zoom of 79.6, so that the step up to 100
    // is still offered.
    if (zoom < ideal || (Round(ideal) == Round(zoom) && zoom < 100)) return vxbtZoomIn;
    return vxbtZoomOut;
  }
  if (zoomIn) return vxbtZoomIn;
  if (zoomOut) return vxbtZoomOut;
  return -1;
}

// The areas are strips along the window's sides, larger than the glyphs. For size 20, offset 40,
// no edges and an 800 x 600 client, X below 70 is previous, X above 730 is next, and Y above 530
// within that right strip is zoom. The left strip is tested first and wins where the two overlap.
int32_t TVXButtonInteraction::buttonArea(const Geometry& G, int32_t X, int32_t Y) {
  const int64_t half = G.size / 2;
  if (X < G.offset + G.left + G.size + half) return vxbtPrevious;
  const int64_t rightArea = int64_t{G.clientWidth} - G.right - G.offset - G.size - half;
  if (X > rightArea) {
    const int32_t zoom = zoomButton();
    if (zoom >= 0 && Y > int64_t{G.clientHeight} - G.bottom - G.offset - G.size - half) return zoom;
    return vxbtNext;
  }
  return -1;
}

// Runs the state handlers through GetButtonState, so the view and this tool may be gone on return.
// The result is then -1, and a caller must check its own alive token before it touches a member.
int32_t TVXButtonInteraction::buttonAt(int32_t X, int32_t Y) {
  const int32_t button = buttonArea(geometry(), X, Y);
  // buttonArea answers previous and next without looking at the set, so membership is tested here.
  // A hidden or disabled zoom button gives -1; its corner does not fall back to next.
  if (button < 0 || !fButtons.Contains(TVXVButton(button))) return -1;
  return GetButtonState(TVXVButton(button)) == 2 ? button : -1;
}

int32_t TVXButtonInteraction::GetButtonState(TVXVButton Button) {
  TVarnexaView* view = Owner();
  bool visible = true, enabled = true;
  // The handlers are copies: one may replace itself, or free the view and
  // this tool with it.
  const std::shared_ptr<bool> alive = view->AliveToken();
  if (OnButtonState) {
    const TVXVButtonStateEvent handler = OnButtonState;
    handler(view, Button, visible, enabled);
    if (!*alive) return 0;
  }
  // The second handler receives the flags as the first one left them and may overturn either.
  if (OnButtonState2) {
    const TVXVButtonStateEvent handler = OnButtonState2;
    handler(view, Button, visible, enabled);
    if (!*alive) return 0;
  }
  // Hidden outranks enabled: a button that is invisible but enabled still reports 0.
  if (!visible) return 0;
  return enabled ? 2 : 1;
}

void TVXButtonInteraction::ClickButton(TVXVButton Button, TMouseButton MouseButton, TShiftState Shift) {
  TVarnexaView* view = Owner();
  const std::shared_ptr<bool> alive = view->AliveToken();
  bool handled = false;
  if (OnButtonClick) {
    // Handled is preset to true, so a handler that leaves it alone consumes the click. It has to
    // set false to pass the click on to the second handler or the built-in action.
    handled = true;
    const TVXVButtonClickEvent handler = OnButtonClick;
    handler(view, Button, MouseButton, Shift, handled);
    if (!*alive) return;
  }
  if (!handled && OnButtonClick2) {
    handled = true;
    const TVXVButtonClickEvent handler = OnButtonClick2;
    handler(view, Button, MouseButton, Shift, handled);
    if (!*alive) return;
  }
  // The handlers are offered clicks of every mouse button, while the built-in actions answer to
  // the left one alone.
  if (handled || MouseButton != mbLeft) return;
  const bool shift = Shift.Contains(ssShift);
  switch (Button) {
    case vxbtPrevious: view->IO()->Seek(shift ? vxioSeekFirst : vxioSeekPrior); return;
    case vxbtNext: view->IO()->Seek(shift ? vxioSeekLast : vxioSeekNext); return;
    case vxbtZoomIn:
    case vxbtZoomOut: break;
  }
  const double zoom = view->ZoomX(), ideal = view->GetIdealZoom();
  double newZoom = zoom;
  // Already past both targets (possible with one zoom button only): the
  // zoom stays as it is.
  if (Button == vxbtZoomIn) {
    // The fit zoom is tried first, then 100. With an ideal zoom of 60, 40 goes to 60 and 60 goes
    // to 100; with an ideal of 150, 40 goes straight to 150.
    if (zoom < ideal)
      newZoom = ideal;
    else if (zoom < 100)
      newZoom = 100;
    else
      return;
    view->DoZoomIn(newZoom);
  } else {
    // The mirror of zooming in: with an ideal zoom of 60, 200 goes straight to 60; with an ideal
    // of 150, 200 goes to 150 and 150 goes to 100.
    if (zoom > ideal)
      newZoom = ideal;
    else if (zoom > 100)
      newZoom = 100;
    else
      return;
    view->DoZoomOut(newZoom);
  }
  if (!*alive) return;
  view->SetZoom(newZoom);
}

bool TVXButtonInteraction::MouseDownExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (fButtons.Empty()) return false;
  TVarnexaView* view = Owner();
  const std::shared_ptr<bool> alive = view->AliveToken();
  const int32_t button = buttonAt(X, Y);
  if (!*alive || button < 0) return false;
  // The hint is cleared before the click, because the click's handlers may free the view and
  // nothing may be touched after them.
  view->SetInteractionHint("", 0, 0, "", false);
  ClickButton(TVXVButton(button), Button, Shift);
  return true;
}

bool TVXButtonInteraction::MouseUpExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  (void)Button, (void)Shift;
  if (fButtons.Empty()) return false;
  return buttonAt(X, Y) >= 0;
}

bool TVXButtonInteraction::MouseMoveExclusive(TShiftState Shift, int32_t X, int32_t Y, bool Captured) {
  (void)Shift, (void)Captured;
  if (fButtons.Empty()) return false;
  TVarnexaView* view = Owner();
  const std::shared_ptr<bool> alive = view->AliveToken();
  // Taken before buttonAt, whose handlers may free the view that geometry reads.
  const Geometry g = geometry();
  const int32_t button = buttonAt(X, Y);
  if (!*alive) return false;
  const int64_t half = g.size / 2;
  // The side glyphs are two sizes tall and centred between the top and bottom edges; the hint sits
  // 50 pixels above them. For a height of 600 and size 20 the glyph starts at 280 and the hint at
  // 230.
  const int64_t sideY = g.top + (int64_t{g.clientHeight} - g.top - g.bottom - 2 * g.size) / 2 - 50;
  const int64_t rightX = int64_t{g.clientWidth} - g.right - g.offset - half;
  std::string text;
  int64_t hintX = 0, hintY = 0;
  switch (button) {
    case vxbtPrevious:
      text = VXGetMsgWord(VXMSG_Previous);
      hintX = g.offset + g.left + half;
      hintY = sideY;
      break;
    case vxbtNext:
      text = VXGetMsgWord(VXMSG_Next);
      hintX = rightX;
      hintY = sideY;
      break;
    case vxbtZoomIn:
    case vxbtZoomOut:
      text = VXGetMsgWord(button == vxbtZoomIn ? VXMsg_ZoomIn : VXMsg_ZoomOut);
      hintX = rightX;
      hintY = int64_t{g.clientHeight} - g.bottom - g.offset - 2 * g.size - 25;
      break;
    default: break;
  }
  // An unchanged hint means no work on each mouse move. Hover mode also compares the button: after
  // a click has cleared the hint, moving off leaves both texts empty, and this second test is what
  // makes the buttons disappear.
  if (text != view->InteractionHint() || (fOnlyOnHover && button != fActiveButton)) {
    fActiveButton = button;
    view->SetInteractionHintEx(button - 1000, text, navButtonClamp(hintX), navButtonClamp(hintY), text, true);
    if (!*alive) return false;
    Refresh();
  }
  return button >= 0;
}

void TVXButtonInteraction::MouseLeave() {
  // Outside hover mode, with no active button, there is nothing to take back and no repaint is
  // needed.
  if (!fOnlyOnHover && fActiveButton < 0) return;
  Reset();
  Refresh();
}

void TVXButtonInteraction::Reset() {
  if (TVarnexaView* view = Owner()) view->SetInteractionHint("", 0, 0, "", false);
  fActiveButton = -1;
}

void TVXButtonInteraction::PaintRect(TCanvas* Canvas) {
  if (Canvas == nullptr || fButtons.Empty()) return;
  TVarnexaView* view = Owner();
  const Geometry g = geometry();
  const int64_t s = g.size, o = g.offset;
  // Too small a window gets no buttons: size 20 and offset 40 need a client area at least 160 wide
  // and 40 high.
  if (g.clientWidth < 2 * s + 3 * o || g.clientHeight < 2 * s) return;
  const bool design = view->ComponentState().Contains(csDesigning) && view->DesignTimeView() == dvBlank;
  const bool leftActive = fActiveButton == vxbtPrevious;
  const bool rightActive = fActiveButton == vxbtNext || fActiveButton == vxbtZoomIn || fActiveButton == vxbtZoomOut;

  // The states first: their handlers may free the view.
  const std::shared_ptr<bool> alive = view->AliveToken();
  struct Shown {
    TVXVButton button;
    int32_t state;
  };
  // Three slots suffice: previous, next and whichever single zoom button zoomButton picks.
  Shown shown[3];
  int32_t count = 0;
  auto consider = [&](TVXVButton Button, bool SideActive) {
    if (!fButtons.Contains(Button)) return;
    const int32_t state = GetButtonState(Button);
    if (!*alive || state == 0) return;
    // Tested after the state, so the state handlers run even for a button that hover mode then
    // leaves out. A blank design-time view shows its buttons without a mouse over them.
    if (!design && fOnlyOnHover && !SideActive) return;
    shown[count++] = Shown{Button, state};
  };
  consider(vxbtPrevious, leftActive);
  if (!*alive) return;
  consider(vxbtNext, rightActive);
  if (!*alive) return;
  const int32_t zoom = zoomButton();
  if (zoom >= 0 && !view->GetIsEmpty2()) consider(TVXVButton(zoom), rightActive);
  if (!*alive || count == 0) return;

  TVXCanvas vx(Canvas, true, true);
  vx.Pen()->SetStyle(psSolid);
  vx.Pen()->SetWidth(3);
  const double top = double(g.top + (int64_t{g.clientHeight} - g.top - g.bottom - 2 * s) / 2);
  const double leftX = double(g.left + o), rightX = double(int64_t{g.clientWidth} - g.right - o);
  const double bottomY = double(int64_t{g.clientHeight} - g.bottom - o);
  const double sd = double(s);
  for (int32_t i = 0; i < count; ++i) {
    const TColor colour = shown[i].state == 2 && !design ? fButtonColor : cl3DDkShadow;
    vx.Pen()->SetColor(ColorToRGB(colour));
    switch (shown[i].button) {
      case vxbtPrevious:
        // For size 20, offset 40 and a glyph top of 280 the strokes run from (60, 280) to the tip
        // at (40, 300) and back to (60, 320).
        vx.DrawLine(leftX + sd, top, leftX, top + sd);
        vx.DrawLine(leftX, top + sd, leftX + sd, top + 2 * sd);
        break;
      case vxbtNext:
        vx.DrawLine(rightX - sd, top, rightX, top + sd);
        vx.DrawLine(rightX, top + sd, rightX - sd, top + 2 * sd);
        break;
      case vxbtZoomIn: {
        // Two marks at opposite corners of the square, pointing out.
        const double leg = sd * 0.4, diagonal = sd * 0.45;
        // With the outer corner at (760, 560) and size 20, the diagonals end at (751, 551) and
        // (749, 549), so the two marks stop just short of each other.
        navButtonCornerMark(vx, rightX, bottomY, -1, -1, leg, diagonal);
        navButtonCornerMark(vx, rightX - sd, bottomY - sd, 1, 1, leg, diagonal);
        break;
      }
      case vxbtZoomOut: {
        // The same marks drawn at the centre, pointing in.
        const double leg = sd * 0.4, diagonal = sd * 0.45, gap = std::max(2.0, sd * 0.1);
        const double cx = rightX - sd / 2, cy = bottomY - sd / 2;
        navButtonCornerMark(vx, cx + gap, cy + gap, 1, 1, leg, diagonal);
        navButtonCornerMark(vx, cx - gap, cy - gap, -1, -1, leg, diagonal);
        break;
      }
    }
  }
  vx.Pen()->SetWidth(1);
}

}  // namespace varnexa
