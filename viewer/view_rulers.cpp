// TVXViewRulerParams: the view's two rulers (placement, scale, grips in
// three coordinate bases, snapping and bounds, mouse and arrow keys, and the
// painting of the band).

#include "viewer/view_rulers.h"

#include <algorithm>
#include <cmath>

#include "foundation/definitions.h"
#include "foundation/measure_units.h"
#include "foundation/ui/dpi_placement.h"
#include "foundation/vxsettings.h"
#include "platform/gui/canvas.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/rtl_math.h"
#include "viewer/varnexa_view.h"
#include "viewer/view_background.h"

namespace varnexa {

namespace {

// The parked position of a cursor grip; snapping and bounds leave it be.
constexpr double kViewRulerHiddenPos = -10000;

// A client or bitmap coordinate from a computed value, held to the 32-bit
// range (NaN gives 0).
int32_t viewRulerCoord(double Value) noexcept {
  // The test comes first because std::clamp lets a NaN through, and converting a NaN to an integer
  // is undefined.
  if (std::isnan(Value)) return 0;
  // The bounds are half of the 32-bit range, so two such coordinates can be added or subtracted
  // without overflow. Clamping precedes the conversion for the same reason: an out-of-range double
  // has no defined integer value.
  return int32_t(Round(std::clamp(Value, -1073741824.0, 1073741823.0)));
}

// The right and bottom edges lie outside, so neighbouring rectangles do not both claim a point.
// The {0, 0, -1, -1} rectangle of a hidden ruler contains no point at all.
bool viewRulerPtIn(const TRect& R, int32_t X, int32_t Y) noexcept {
  return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
}

// Style elements of the band painting.
constexpr int32_t kViewRulerScaleElement = 14;
constexpr int32_t kViewRulerBackgroundElement = 15;
constexpr int32_t kViewRulerBorderElement = 18;

// The virtual key codes of the arrow keys.
constexpr uint16_t kViewRulerKeyLeft = 37;
constexpr uint16_t kViewRulerKeyUp = 38;
constexpr uint16_t kViewRulerKeyRight = 39;
constexpr uint16_t kViewRulerKeyDown = 40;

}  // namespace

// The owner must be a TVarnexaView. The cast also gives null for a null Owner, so both cases raise
// the exception before a ruler is created.
TVXViewRulerParams::TVXViewRulerParams(TControl* Owner) : fOwner(dynamic_cast<TVarnexaView*>(Owner)) {
  if (fOwner == nullptr) throw EVXException("Only TVarnexaView supported");
  fHorzRuler = std::make_unique<TVXRuler>(Owner);
  fVertRuler = std::make_unique<TVXRuler>(Owner);
  const TRulerDir dirs[2] = {rdHorizontal, rdVertical};
  TVXRuler* rulers[2] = {fHorzRuler.get(), fVertRuler.get()};
  for (int32_t k = 0; k < 2; ++k) {
    TVXRuler* r = rulers[k];
    r->SetRulerDir(dirs[k]);
    r->SetLabelPrecision(2);
    r->SetRulerColor(clBtnShadow);
    r->SetShowBorder(true);
    r->SetGripColorDefault(cl3DLight);
    // Grip 0 of each ruler is the cursor grip, which follows the mouse. It exists from the start,
    // and for that reason the public grip indexes are shifted by one against the ruler's own.
    r->SetGripsCount(1);
    r->SetGripsKind(0, gkLine);
    r->SetGripsPos(0, kViewRulerHiddenPos);
  }
  // The horizontal ruler's font is the one of both rulers: its changes
  // (after the ruler's own redraw) reach the vertical ruler.
  TFont* font = fHorzRuler->Font();
  // The ruler's own handler is kept and called first; replacing it outright would lose the ruler's
  // reaction to its font.
  TNotifyEvent own = font->OnChange;
  font->OnChange = [this, own](TObject* Sender) {
    if (own) own(Sender);
    fontChanged();
  };
  // Gives the rulers their first size and scale without invalidating the view. It does nothing
  // while no ruler is shown.
  Update(false);
}

// The font handler captures this object and reaches the vertical ruler through it, so it is
// removed before either ruler is destroyed.
TVXViewRulerParams::~TVXViewRulerParams() {
  fHorzRuler->Font()->OnChange = nullptr;
  fHorzRuler.reset();
  fVertRuler.reset();
}

// Runs Work with both rulers locked, so that several setter calls end in one update. If Work
// throws, the locks are still released, and an exception from that release is dropped so that the
// caller gets the first one. The normal EndUpdate stands outside the try block; inside it, a
// failure there would unlock the rulers twice.
template <class F>
void TVXViewRulerParams::bracket(bool UpdateRulers, bool DoInvalidate, F&& Work) {
  BeginUpdate();
  try {
    Work();
  } catch (...) {
    try {
      EndUpdate(UpdateRulers, DoInvalidate);
    } catch (...) {
    }
    throw;
  }
  EndUpdate(UpdateRulers, DoInvalidate);
}

// Copies the whole font to the vertical ruler. When a caller already holds the locks, this bracket
// is nested and leaves the rescaling to the outer one.
void TVXViewRulerParams::fontChanged() {
  bracket(true, true, [&] { fVertRuler->Font()->Assign(fHorzRuler->Font()); });
}

// ---- placement --------------------------------------------------------------------------------

bool TVXViewRulerParams::horzShown() const { return fOwner->ShowRulers().Contains(rdHorizontal); }

bool TVXViewRulerParams::vertShown() const { return fOwner->ShowRulers().Contains(rdVertical); }

int32_t TVXViewRulerParams::horzThickness() const {
  const double s = VXGetGlobalSettings()->AutoScale == vxdsEnabled ? VXGetDPIScale(fOwner) : 1.0;
  return viewRulerCoord(fHorzHeight * s);
}

// The same for the width of the vertical strip, from fVertWidth.
int32_t TVXViewRulerParams::vertThickness() const {
  const double s = VXGetGlobalSettings()->AutoScale == vxdsEnabled ? VXGetDPIScale(fOwner) : 1.0;
  return viewRulerCoord(fVertWidth * s);
}

int32_t TVXViewRulerParams::clientWidth() const { return fOwner->GetClientWidth(); }

int32_t TVXViewRulerParams::clientHeight() const { return fOwner->GetClientHeight(); }

// The four RulerArea methods tell how many pixels a ruler takes from each side of the client area.
// A hidden ruler takes none, and a shown one takes them on one side only, so the opposite side
// gives 0.
int32_t TVXViewRulerParams::RulerAreaLeft() const {
  return vertShown() && fVertPos == gdLeft ? vertThickness() : 0;
}

int32_t TVXViewRulerParams::RulerAreaRight() const {
  return vertShown() && fVertPos == gdRight ? vertThickness() : 0;
}

int32_t TVXViewRulerParams::RulerAreaTop() const {
  return horzShown() && fHorzPos == gdUp ? horzThickness() : 0;
}

int32_t TVXViewRulerParams::RulerAreaBottom() const {
  return horzShown() && fHorzPos == gdDown ? horzThickness() : 0;
}

// The strip of the horizontal ruler in client coordinates, without the corner square it would
// share with a shown vertical ruler. In a client area of 800 by 600, with a height of 20 at the
// top and a vertical ruler of width 30 at the left, it is {30, 0, 800, 20}.
TRect TVXViewRulerParams::HorzRulerRect() const {
  if (!horzShown()) return TRect{0, 0, -1, -1};
  const int32_t cw = clientWidth(), ch = clientHeight(), ht = horzThickness();
  const bool vert = vertShown();
  const int32_t vt = vert ? vertThickness() : 0;
  TRect r;
  r.Top = fHorzPos == gdUp ? 0 : ch - ht;
  r.Bottom = fHorzPos == gdUp ? ht : ch;
  r.Left = vert && fVertPos == gdLeft ? vt : 0;
  r.Right = vert && fVertPos == gdRight ? cw - vt : cw;
  return r;
}

// The counterpart for the vertical ruler, which also leaves out the corner. With the same numbers
// as in HorzRulerRect it is {0, 20, 30, 600}.
TRect TVXViewRulerParams::VertRulerRect() const {
  if (!vertShown()) return TRect{0, 0, -1, -1};
  const int32_t cw = clientWidth(), ch = clientHeight(), vt = vertThickness();
  const bool horz = horzShown();
  const int32_t ht = horz ? horzThickness() : 0;
  TRect r;
  r.Left = fVertPos == gdLeft ? 0 : cw - vt;
  r.Right = fVertPos == gdLeft ? vt : cw;
  r.Top = horz && fHorzPos == gdUp ? ht : 0;
  r.Bottom = horz && fHorzPos == gdDown ? ch - ht : ch;
  return r;
}

// ---- update ---------------------------------------------------------------------------------

void TVXViewRulerParams::BeginUpdate() {
  fHorzRuler->LockUpdate();
  fVertRuler->LockUpdate();
}

// Must match one BeginUpdate. UpdateRulers asks for a new scale and size, DoInvalidate for a
// repaint.
void TVXViewRulerParams::EndUpdate(bool UpdateRulers, bool DoInvalidate) {
  fHorzRuler->UnlockUpdate(UpdateRulers, false);
  fVertRuler->UnlockUpdate(UpdateRulers, false);
  // Both rulers are unlocked by now, and their locks go in pairs here, so the horizontal count
  // stands for both. Only the outermost EndUpdate recalculates; a nested one, or one without
  // UpdateRulers, at most repaints the ruler strips.
  if (UpdateRulers && fHorzRuler->LockUpdateCount() <= 0)
    Update(DoInvalidate);
  else if (DoInvalidate && (horzShown() || vertShown()))
    fOwner->RepaintRulers();
}

// Derives size, origin and scale of both rulers from the view's zoom, scroll position and
// resolution. With no ruler shown nothing is touched, fWasUnits included, so a change of units
// made meanwhile is carried over to the grips by the first call after a ruler appears.
void TVXViewRulerParams::Update(bool DoInvalidate) {
  if (!horzShown() && !vertShown()) return;
  TVXRuler* h = fHorzRuler.get();
  TVXRuler* v = fVertRuler.get();
  // The locks hold until size, origin, grips and scale agree again; in between, the rulers have a
  // mixture of old and new values.
  h->LockUpdate();
  v->LockUpdate();
  try {
    h->SetOffsetX(0);
    v->SetOffsetY(0);
    const TRect hr = HorzRulerRect(), vr = VertRulerRect();
    h->UpdateSize(hr.Right - hr.Left, hr.Bottom - hr.Top);
    v->UpdateSize(vr.Right - vr.Left, vr.Bottom - vr.Top);
    // Dots per inch of the image, corrected by the view's scale for each axis; the zoom is not
    // included yet.
    const double dx = double(fOwner->DpiX()) * fOwner->ScaleX();
    const double dy = double(fOwner->DpiY()) * fOwner->ScaleY();
    // Below one dot per inch no real length can be shown, so the unit falls back to pixels. The
    // field itself changes, and the comparison with fWasUnits below then converts the grips as for
    // any other change of unit.
    if (dx < 1 || dy < 1) fUnits = vxuPixels;
    // Image pixels per ruler unit on each axis; pixels keep the factor 1.
    double fx = 1, fy = 1;
    switch (fUnits) {
      case vxuPixels: break;
      case vxuInches:
        fx = dx;
        fy = dy;
        break;
      // An inch has 2.54 centimetres: at 96 dots per inch a centimetre is about 37.8 dots, and a
      // millimetre about 3.78.
      case vxuCentimeters:
        fx = dx / 2.54;
        fy = dy / 2.54;
        break;
      case vxuMillimeters:
        fx = dx / 2.54 / 10;
        fy = dy / 2.54 / 10;
        break;
      // The remaining units go through the conversion to inches. Taking dx as a length in fUnits
      // gives the dots per unit: a foot is 12 inches, so 96 dots per inch become 1152 dots per
      // foot.
      default:
        fx = VXConvertUnits(fUnits, vxuInches, dx, 0);
        fy = VXConvertUnits(fUnits, vxuInches, dy, 0);
        break;
    }
    // The zoom as a factor, 1 for 100 percent.
    const double z = fOwner->Zoom() / 100;
    const int32_t cw = clientWidth(), ch = clientHeight();
    // The view position is the ruler value at the edge where the scale begins: a screen distance
    // divided by the zoom and then by the pixels per unit. With a left area of 20, ViewX 100,
    // OffsetX 20, a zoom of 200 percent and pixel units, it is (20 + 100 - 20) / 2 = 50. An
    // inverted ruler counts from the right edge instead.
    if (h->Inverted())
      h->SetViewPos((double(fOwner->OffsetX()) + fOwner->ExtentX() - cw + RulerAreaRight()) / z / fx);
    else
      h->SetViewPos((double(RulerAreaLeft()) + fOwner->ViewX() - fOwner->OffsetX()) / z / fx);
    // The vertical axis works alike, with the bottom edge as the start of an inverted ruler.
    if (v->Inverted())
      v->SetViewPos((double(fOwner->OffsetY()) + fOwner->ExtentY() - ch + RulerAreaBottom()) / z / fy);
    else
      v->SetViewPos((double(RulerAreaTop()) + fOwner->ViewY() - fOwner->OffsetY()) / z / fy);
    if (fUnits != fWasUnits) {
      // Every grip keeps its place on screen in the new unit.
      const double oldH = h->DotPerUnit(), oldV = v->DotPerUnit();
      // Position times old scale is a distance in dots, and dividing by the new scale gives the
      // new position: at 100 percent zoom and 96 dots per inch, 192 pixels become 192 * 1 / 96 = 2
      // inches. This must come before SetDotPerUnit, which replaces the old scale.
      for (int32_t i = 0; i < h->GripsCount(); ++i) h->SetGripsPos(i, h->GripsPos(i) * oldH / (fx * z));
      for (int32_t i = 0; i < v->GripsCount(); ++i) v->SetGripsPos(i, v->GripsPos(i) * oldV / (fy * z));
    }
    // Marks the conversion as done, so that the next Update does not convert the grips a second
    // time.
    fWasUnits = fUnits;
    h->SetDotPerUnit(z * fx);
    v->SetDotPerUnit(z * fy);
  } catch (...) {
    // Each lock taken above must be given back here too, or the rulers would stay locked after the
    // exception.
    h->UnlockUpdate(true, false);
    v->UnlockUpdate(true, false);
    throw;
  }
  h->UnlockUpdate(true, false);
  v->UnlockUpdate(true, false);
  // Under a caller's lock the view is not invalidated here; that is left to the caller's
  // EndUpdate.
  if (DoInvalidate && h->LockUpdateCount() <= 0) fOwner->Invalidate();
}

// ---- positions ------------------------------------------------------------------------------

double TVXViewRulerParams::horzRulerAt(double X) const {
  // Turns a client X into a ruler position. With a left area of 20, a view position of 50 and 2
  // dots per unit, X = 120 gives (120 - 20) / 2 + 50 = 100. An inverted ruler measures from the
  // right edge of the free area.
  const double dpu = fHorzRuler->DotPerUnit(), vp = fHorzRuler->ViewPos();
  if (fHorzRuler->Inverted()) return (clientWidth() - X - RulerAreaRight()) / dpu + vp;
  return (X - RulerAreaLeft()) / dpu + vp;
}

double TVXViewRulerParams::vertRulerAt(double Y) const {
  const double dpu = fVertRuler->DotPerUnit(), vp = fVertRuler->ViewPos();
  if (fVertRuler->Inverted()) return (clientHeight() - Y - RulerAreaBottom()) / dpu + vp;
  return (Y - RulerAreaTop()) / dpu + vp;
}

// The reverse of horzRulerAt: position 100 from its example gives (100 - 50) * 2 + 20 = 120. The
// distance is rounded to a whole pixel, so going to the screen and back can shift a position by up
// to half a pixel.
int32_t TVXViewRulerParams::horzScreenOf(double P) const {
  const int32_t d = viewRulerCoord((P - fHorzRuler->ViewPos()) * fHorzRuler->DotPerUnit());
  if (fHorzRuler->Inverted()) return clientWidth() - RulerAreaRight() - d;
  return d + RulerAreaLeft();
}

int32_t TVXViewRulerParams::vertScreenOf(double P) const {
  const int32_t d = viewRulerCoord((P - fVertRuler->ViewPos()) * fVertRuler->DotPerUnit());
  if (fVertRuler->Inverted()) return clientHeight() - RulerAreaBottom() - d;
  return d + RulerAreaTop();
}

// Brings a caller's value from the base in fGripsPosBase to ruler units, the only form the rulers
// store. Screen and bitmap values are rounded to whole pixels first, and a bitmap value passes
// through client coordinates on its way.
double TVXViewRulerParams::horzToRuler(double V) const {
  switch (fGripsPosBase) {
    case vxrbRuler: return V;
    case vxrbScreen: return horzRulerAt(viewRulerCoord(V));
    case vxrbBitmap: return horzRulerAt(fOwner->XBmp2Scr(viewRulerCoord(V), false));
  }
  return V;
}

// The vertical counterpart of horzToRuler.
double TVXViewRulerParams::vertToRuler(double V) const {
  switch (fGripsPosBase) {
    case vxrbRuler: return V;
    case vxrbScreen: return vertRulerAt(viewRulerCoord(V));
    case vxrbBitmap: return vertRulerAt(fOwner->YBmp2Scr(viewRulerCoord(V), false));
  }
  return V;
}

// The way back, for the getters: ruler units to the base in fGripsPosBase. Outside vxrbRuler the
// result is derived from a whole client pixel, so it need not equal the exact value once set.
double TVXViewRulerParams::horzFromRuler(double P) const {
  switch (fGripsPosBase) {
    case vxrbRuler: return P;
    case vxrbScreen: return horzScreenOf(P);
    case vxrbBitmap: return fOwner->XScr2Bmp(horzScreenOf(P), false);
  }
  return P;
}

double TVXViewRulerParams::vertFromRuler(double P) const {
  switch (fGripsPosBase) {
    case vxrbRuler: return P;
    case vxrbScreen: return vertScreenOf(P);
    case vxrbBitmap: return fOwner->YScr2Bmp(vertScreenOf(P), false);
  }
  return P;
}

// The lowest position allowed for a grip: the ruler's own pixel offset expressed in units, thus 0
// without an offset.
double TVXViewRulerParams::horzLowBound() const { return fHorzRuler->OffsetX() / fHorzRuler->DotPerUnit(); }

// The highest position allowed for a grip, taken from the width of the layers' rectangle. XBmp2Scr
// gives a client coordinate, and adding ViewX and subtracting OffsetX removes the scroll position
// and the image's placement from it. A client value of 720 with ViewX 100, OffsetX 20, no ruler
// offset and 2 dots per unit gives (720 + 100 - 20) / 2 = 400.
double TVXViewRulerParams::horzHighBound() const {
  const TVXRectangle all = fOwner->LayersRect(false, false);
  return (double(fOwner->XBmp2Scr(all.width, false)) + fHorzRuler->OffsetX() + fOwner->ViewX() - fOwner->OffsetX()) /
         fHorzRuler->DotPerUnit();
}

double TVXViewRulerParams::vertLowBound() const { return fVertRuler->OffsetY() / fVertRuler->DotPerUnit(); }

// As horzHighBound, but from the height of the layers' rectangle.
double TVXViewRulerParams::vertHighBound() const {
  const TVXRectangle all = fOwner->LayersRect(false, false);
  return (double(fOwner->YBmp2Scr(all.height, false)) + fVertRuler->OffsetY() + fOwner->ViewY() - fOwner->OffsetY()) /
         fVertRuler->DotPerUnit();
}

namespace {

// Moves P to the nearest multiple of the chosen step: with a tick of 0.125, 0.3 is 2.4 ticks and
// becomes 2 * 0.125 = 0.25. A step of zero or less leaves P unchanged, which also avoids a
// division by zero.
double viewRulerSnapped(TVXRulerSnapping Snap, double P, double Tick, double Label) {
  switch (Snap) {
    case vxsnSnapToTick:
      if (Tick > 0) return double(Round(P / Tick)) * Tick;
      break;
    case vxsnSnapToLabel:
      if (Label > 0) return double(Round(P / Label)) * Label;
      break;
    case vxsnSnapToWholeNumber: return double(Round(P));
    case vxsnNone: break;
  }
  return P;
}

}  // namespace

// Snaps first and applies the bounds afterwards, so the bound wins even where it lies between two
// ticks: with ticks of 10 and a high bound of 47, 46 snaps to 50 and ends at 47. P must already be
// in ruler units.
double TVXViewRulerParams::snapH(TVXRulerSnapping Snap, bool Constrain, double P) const {
  if (P == kViewRulerHiddenPos) return P;
  P = viewRulerSnapped(Snap, P, fHorzRuler->Frequency(), fHorzRuler->LabelFrequency());
  if (Constrain) {
    const double low = horzLowBound(), high = horzHighBound();
    if (P < low)
      P = low;
    else if (P > high)
      P = high;
  }
  return P;
}

// The same order for the vertical ruler, with its own frequencies and bounds.
double TVXViewRulerParams::snapV(TVXRulerSnapping Snap, bool Constrain, double P) const {
  if (P == kViewRulerHiddenPos) return P;
  P = viewRulerSnapped(Snap, P, fVertRuler->Frequency(), fVertRuler->LabelFrequency());
  if (Constrain) {
    const double low = vertLowBound(), high = vertHighBound();
    if (P < low)
      P = low;
    else if (P > high)
      P = high;
  }
  return P;
}

// Corrects the position of a grip while it is dragged, in place through the reference. A sender
// other than the horizontal ruler counts as the vertical one.
void TVXViewRulerParams::snapDraggedGrip(TObject* Sender, double& GripPos) {
  if (Sender == fHorzRuler.get())
    GripPos = snapH(fSnapGrips, fConstrainGrips, GripPos);
  else
    GripPos = snapV(fSnapGrips, fConstrainGrips, GripPos);
}

// Brings the existing grips in line after a change of the snapping or bounds setting. With both
// switched off there is nothing to enforce, and the grips stay where they are.
void TVXViewRulerParams::applyGripConstraints() {
  if (!fConstrainGrips && fSnapGrips == vxsnNone) return;
  // While the grips move, the base is vxrbRuler, so a grip position read through this object in
  // the meantime is in ruler units. Both the normal and the exception path restore the caller's
  // base.
  const TVXRulerPosBase saved = fGripsPosBase;
  fGripsPosBase = vxrbRuler;
  try {
    bracket(true, true, [&] {
      // A parked cursor grip stays parked: through a screen pixel it would
      // no longer read as parked and the bounds would bring it into view.
      for (int32_t i = 0; i < fHorzRuler->GripsCount(); ++i) {
        const double p = fHorzRuler->GripsPos(i);
        if (p == kViewRulerHiddenPos) continue;
        // The detour through the screen puts the position on a whole pixel before it is snapped:
        // at 2 dots per unit from a view position of 0, 10.3 lies at pixel 20.6, becomes 21 and
        // returns as 10.5.
        fHorzRuler->SetGripsPos(i, snapH(fSnapGrips, fConstrainGrips, horzRulerAt(horzScreenOf(p))));
      }
      for (int32_t i = 0; i < fVertRuler->GripsCount(); ++i) {
        const double p = fVertRuler->GripsPos(i);
        if (p == kViewRulerHiddenPos) continue;
        fVertRuler->SetGripsPos(i, snapV(fSnapGrips, fConstrainGrips, vertRulerAt(vertScreenOf(p))));
      }
    });
  } catch (...) {
    fGripsPosBase = saved;
    throw;
  }
  fGripsPosBase = saved;
}

// ---- grips ----------------------------------------------------------------------------------

double TVXViewRulerParams::HorzGripsPos(int32_t Index) const {
  // Index 0 is the caller's first grip and the ruler's second, because the ruler's grip 0 is the
  // cursor grip. The other grip accessors below shift the index in the same way.
  return horzFromRuler(fHorzRuler->GripsPos(Index + 1));
}

// The value is converted to ruler units before snapping and bounds, so ticks and limits mean the
// same in every position base.
void TVXViewRulerParams::SetHorzGripsPos(int32_t Index, double Value) {
  fHorzRuler->SetGripsPos(Index + 1, snapH(fSnapGrips, fConstrainGrips, horzToRuler(Value)));
}

double TVXViewRulerParams::VertGripsPos(int32_t Index) const {
  return vertFromRuler(fVertRuler->GripsPos(Index + 1));
}

void TVXViewRulerParams::SetVertGripsPos(int32_t Index, double Value) {
  fVertRuler->SetGripsPos(Index + 1, snapV(fSnapGrips, fConstrainGrips, vertToRuler(Value)));
}

double TVXViewRulerParams::HorzGripsMin(int32_t Index) const { return horzFromRuler(fHorzRuler->GripsMin(Index + 1)); }

// Limits are converted like positions but neither snapped nor held to the image. They are stored
// in ruler units, so a limit given in screen pixels reads back as another pixel once the view has
// scrolled.
void TVXViewRulerParams::SetHorzGripsMin(int32_t Index, double Value) {
  fHorzRuler->SetGripsMin(Index + 1, horzToRuler(Value));
}

double TVXViewRulerParams::HorzGripsMax(int32_t Index) const { return horzFromRuler(fHorzRuler->GripsMax(Index + 1)); }

void TVXViewRulerParams::SetHorzGripsMax(int32_t Index, double Value) {
  fHorzRuler->SetGripsMax(Index + 1, horzToRuler(Value));
}

double TVXViewRulerParams::VertGripsMin(int32_t Index) const { return vertFromRuler(fVertRuler->GripsMin(Index + 1)); }

void TVXViewRulerParams::SetVertGripsMin(int32_t Index, double Value) {
  fVertRuler->SetGripsMin(Index + 1, vertToRuler(Value));
}

double TVXViewRulerParams::VertGripsMax(int32_t Index) const { return vertFromRuler(fVertRuler->GripsMax(Index + 1)); }

void TVXViewRulerParams::SetVertGripsMax(int32_t Index, double Value) {
  fVertRuler->SetGripsMax(Index + 1, vertToRuler(Value));
}

TColor TVXViewRulerParams::HorzGripsColor(int32_t Index) const { return fHorzRuler->GripsColor(Index + 1); }

void TVXViewRulerParams::SetHorzGripsColor(int32_t Index, TColor Value) { fHorzRuler->SetGripsColor(Index + 1, Value); }

TColor TVXViewRulerParams::VertGripsColor(int32_t Index) const { return fVertRuler->GripsColor(Index + 1); }

void TVXViewRulerParams::SetVertGripsColor(int32_t Index, TColor Value) { fVertRuler->SetGripsColor(Index + 1, Value); }

TGripKind TVXViewRulerParams::HorzGripsKind(int32_t Index) const { return fHorzRuler->GripsKind(Index + 1); }

void TVXViewRulerParams::SetHorzGripsKind(int32_t Index, TGripKind Value) {
  fHorzRuler->SetGripsKind(Index + 1, Value);
}

TGripKind TVXViewRulerParams::VertGripsKind(int32_t Index) const { return fVertRuler->GripsKind(Index + 1); }

void TVXViewRulerParams::SetVertGripsKind(int32_t Index, TGripKind Value) {
  fVertRuler->SetGripsKind(Index + 1, Value);
}

// The cursor grip is not counted.
int32_t TVXViewRulerParams::HorzGripsCount() const { return fHorzRuler->GripsCount() - 1; }

// Adds the cursor grip to the count: 3 becomes 4, while 0 and negative values become 1, so the
// cursor grip survives. The largest integer is passed on as it is, because adding 1 would
// overflow.
void TVXViewRulerParams::SetHorzGripsCount(int32_t Value) {
  fHorzRuler->SetGripsCount(std::max(1, Value < 0x7FFFFFFF ? Value + 1 : Value));
}

int32_t TVXViewRulerParams::VertGripsCount() const { return fVertRuler->GripsCount() - 1; }

void TVXViewRulerParams::SetVertGripsCount(int32_t Value) {
  fVertRuler->SetGripsCount(std::max(1, Value < 0x7FFFFFFF ? Value + 1 : Value));
}

// Read from the horizontal ruler alone; the setter keeps grip 0 of both rulers alike.
TGripKind TVXViewRulerParams::CursorGripKind() const { return fHorzRuler->GripsKind(0); }

void TVXViewRulerParams::SetCursorGripKind(TGripKind Value) {
  fHorzRuler->SetGripsKind(0, Value);
  fVertRuler->SetGripsKind(0, Value);
}

// There is no test for an unchanged value, so setting the same mode again snaps the grips anew.
void TVXViewRulerParams::SetSnapGrips(TVXRulerSnapping Value) {
  fSnapGrips = Value;
  applyGripConstraints();
}

// Switching the bounds off moves no grip back; if snapping is still on, the grips are only snapped
// again.
void TVXViewRulerParams::SetConstrainGrips(bool Value) {
  fConstrainGrips = Value;
  applyGripConstraints();
}

// Changes the unit and resets both frequencies to values that suit it, so a caller who wants other
// frequencies must set them after the unit. The grips are converted by the Update at the end of
// the bracket, which finds fUnits different from fWasUnits.
void TVXViewRulerParams::SetUnits(TVXUnits Value) {
  if (Value == fUnits) return;
  bracket(true, true, [&] {
    fUnits = Value;
    double label = 100;
    switch (Value) {
      case vxuInches:
      case vxuFeet:
      case vxuYards:
      case vxuMiles: label = 0.25; break;
      case vxuKM:
      case vxuMeters:
      case vxuCentimeters: label = 0.25; break;
      case vxuMillimeters:
      case vxuMicrons:
      case vxuNanometers: label = 2.5; break;
      default: label = 100; break;
    }
    // Ticks divide a label interval by 8 for the inch family, by 5 for metric units and by 10
    // otherwise: 0.25 inch gives 0.03125, 0.25 centimetre gives 0.05, 2.5 millimetres give 0.5 and
    // 100 pixels give 10. The label value 100 serves as the mark of the last group.
    double tick = label / 10;
    if (Value == vxuInches || Value == vxuFeet || Value == vxuYards || Value == vxuMiles)
      tick = label / 8;
    else if (label != 100)
      tick = label / 5;
    for (TVXRuler* r : {fHorzRuler.get(), fVertRuler.get()}) {
      r->SetLabelFrequency(label);
      r->SetFrequency(tick);
    }
  });
}

// Changing sides moves the free area of the view, as RulerAreaTop and RulerAreaBottom swap their
// values, so the owner's Update is called and not just the one of this class.
void TVXViewRulerParams::SetHorzPos(TGripsDir Value) {
  if (Value == fHorzPos) return;
  fHorzPos = Value;
  fHorzRuler->SetGripsDir(Value);
  fOwner->Update();
}

void TVXViewRulerParams::SetVertPos(TGripsXDir Value) {
  if (Value == fVertPos) return;
  fVertPos = Value;
  // The ruler's grip direction knows up and down, so left is passed as gdUp and right as gdDown.
  fVertRuler->SetGripsDir(Value == gdLeft ? gdUp : gdDown);
  fOwner->Update();
}

// Takes the unscaled height; horzThickness applies the DPI scale on each use.
void TVXViewRulerParams::SetHorzHeight(int32_t Value) {
  if (Value == fHorzHeight) return;
  fHorzHeight = Value;
  fOwner->Update();
}

void TVXViewRulerParams::SetVertWidth(int32_t Value) {
  if (Value == fVertWidth) return;
  fVertWidth = Value;
  fOwner->Update();
}

// ---- settings of both rulers ------------------------------------------------------------------

double TVXViewRulerParams::Frequency() const { return fHorzRuler->Frequency(); }
// In this section the getters read the horizontal ruler, which can speak for both because the
// setters write the same value to each. The bracket makes the two writes end in one recalculation
// and repaint.
void TVXViewRulerParams::SetFrequency(double Value) {
  bracket(true, true, [&] {
    fHorzRuler->SetFrequency(Value);
    fVertRuler->SetFrequency(Value);
  });
}

double TVXViewRulerParams::LabelFrequency() const { return fHorzRuler->LabelFrequency(); }
// This interval is also the step of vxsnSnapToLabel and of the arrow keys with Shift.
void TVXViewRulerParams::SetLabelFrequency(double Value) {
  bracket(true, true, [&] {
    fHorzRuler->SetLabelFrequency(Value);
    fVertRuler->SetLabelFrequency(Value);
  });
}

bool TVXViewRulerParams::ShowMeasure() const { return fHorzRuler->ShowRuler(); }
void TVXViewRulerParams::SetShowMeasure(bool Value) {
  bracket(true, true, [&] {
    fHorzRuler->SetShowRuler(Value);
    fVertRuler->SetShowRuler(Value);
  });
}

bool TVXViewRulerParams::ShowBorder() const { return fHorzRuler->ShowBorder(); }
void TVXViewRulerParams::SetShowBorder(bool Value) {
  bracket(true, true, [&] {
    fHorzRuler->SetShowBorder(Value);
    fVertRuler->SetShowBorder(Value);
  });
}

TStyleElements TVXViewRulerParams::StyleElements() const { return fHorzRuler->StyleElements(); }
void TVXViewRulerParams::SetStyleElements(TStyleElements Value) {
  bracket(true, true, [&] {
    fHorzRuler->SetStyleElements(Value);
    fVertRuler->SetStyleElements(Value);
  });
}

TColor TVXViewRulerParams::MeasureColor() const { return fHorzRuler->RulerColor(); }
void TVXViewRulerParams::SetMeasureColor(TColor Value) {
  bracket(true, true, [&] {
    fHorzRuler->SetRulerColor(Value);
    fVertRuler->SetRulerColor(Value);
  });
}

TColor TVXViewRulerParams::Color() const { return fHorzRuler->Background(); }
void TVXViewRulerParams::SetColor(TColor Value) {
  bracket(true, true, [&] {
    fHorzRuler->SetBackground(Value);
    fVertRuler->SetBackground(Value);
  });
}

int32_t TVXViewRulerParams::LabelPrecision() const { return fHorzRuler->LabelPrecision(); }
void TVXViewRulerParams::SetLabelPrecision(int32_t Value) {
  bracket(true, true, [&] {
    fHorzRuler->SetLabelPrecision(Value);
    fVertRuler->SetLabelPrecision(Value);
  });
}

int32_t TVXViewRulerParams::MinLabelSpacing() const { return fHorzRuler->MinLabelSpacing(); }
void TVXViewRulerParams::SetMinLabelSpacing(int32_t Value) {
  bracket(true, true, [&] {
    fHorzRuler->SetMinLabelSpacing(Value);
    fVertRuler->SetMinLabelSpacing(Value);
  });
}

TGripKind TVXViewRulerParams::GripKindDefault() const { return fHorzRuler->GripKindDefault(); }
void TVXViewRulerParams::SetGripKindDefault(TGripKind Value) {
  bracket(true, true, [&] {
    fHorzRuler->SetGripKindDefault(Value);
    fVertRuler->SetGripKindDefault(Value);
  });
}

TColor TVXViewRulerParams::GripColorDefault() const { return fHorzRuler->GripColorDefault(); }
void TVXViewRulerParams::SetGripColorDefault(TColor Value) {
  bracket(true, true, [&] {
    fHorzRuler->SetGripColorDefault(Value);
    fVertRuler->SetGripColorDefault(Value);
  });
}

TColor TVXViewRulerParams::GripPenColor() const { return fHorzRuler->GripPenColor(); }
void TVXViewRulerParams::SetGripPenColor(TColor Value) {
  bracket(true, true, [&] {
    fHorzRuler->SetGripPenColor(Value);
    fVertRuler->SetGripPenColor(Value);
  });
}

int32_t TVXViewRulerParams::GripWidth() const { return fHorzRuler->GripBaseDim(); }
void TVXViewRulerParams::SetGripWidth(int32_t Value) {
  bracket(true, true, [&] {
    fHorzRuler->SetGripBaseDim(Value);
    fVertRuler->SetGripBaseDim(Value);
  });
}

int32_t TVXViewRulerParams::GripHeight() const { return fHorzRuler->MaxGripHeight(); }
// A height of 0 also stops the cursor grips from following the mouse, see moveCursorGrips.
void TVXViewRulerParams::SetGripHeight(int32_t Value) {
  bracket(true, true, [&] {
    fHorzRuler->SetMaxGripHeight(Value);
    fVertRuler->SetMaxGripHeight(Value);
  });
}

bool TVXViewRulerParams::ParentFont() const { return fHorzRuler->ParentFont(); }
// If this changes the horizontal ruler's font, fontChanged runs nested in this bracket, and the
// recalculation still waits for the outer EndUpdate.
void TVXViewRulerParams::SetParentFont(bool Value) {
  bracket(true, true, [&] {
    fHorzRuler->SetParentFont(Value);
    fVertRuler->SetParentFont(Value);
  });
}

TVXNegativeValueDisplay TVXViewRulerParams::DisplayNegativeValues() const {
  return fHorzRuler->DisplayNegativeValues();
}
// Works without the bracket: each ruler takes the value by itself, and the explicit Update then
// recalculates and invalidates the view.
void TVXViewRulerParams::SetDisplayNegativeValues(TVXNegativeValueDisplay Value) {
  fHorzRuler->SetDisplayNegativeValues(Value);
  fVertRuler->SetDisplayNegativeValues(Value);
  Update(true);
}

double TVXViewRulerParams::ScrollRate() const { return fHorzRuler->ScrollRate(); }
// Needs no Update, since the rate enters neither the size nor the scale calculated there.
void TVXViewRulerParams::SetScrollRate(double Value) {
  fHorzRuler->SetScrollRate(Value);
  fVertRuler->SetScrollRate(Value);
}

bool TVXViewRulerParams::HorzInverted() const { return fHorzRuler->Inverted(); }
// Unlike the shared settings above, the direction belongs to one ruler, so the two can differ.
void TVXViewRulerParams::SetHorzInverted(bool Value) { fHorzRuler->SetInverted(Value); }

bool TVXViewRulerParams::VertInverted() const { return fVertRuler->Inverted(); }
void TVXViewRulerParams::SetVertInverted(bool Value) { fVertRuler->SetInverted(Value); }

// A two-state form of DisplayNegativeValues: any value except vxnvNever reads as false, and
// setting false stores vxnvAlways.
bool TVXViewRulerParams::AlignToImage() const { return DisplayNegativeValues() == vxnvNever; }
void TVXViewRulerParams::SetAlignToImage(bool Value) { SetDisplayNegativeValues(Value ? vxnvNever : vxnvAlways); }

// The font belongs to the horizontal ruler. Callers may change it, and the vertical ruler follows
// through OnChange; assigning another OnChange handler cuts that link.
TFont* TVXViewRulerParams::Font() const { return fHorzRuler->Font(); }

TRulerGripPosChangeEvent TVXViewRulerParams::OnRulerGripPosChange() const { return fHorzRuler->OnRulerGripPosChange; }
// Both rulers get the same handler. The copy must come before the move, which may leave Value
// empty; the event setters below keep this order.
void TVXViewRulerParams::SetOnRulerGripPosChange(TRulerGripPosChangeEvent Value) {
  fHorzRuler->OnRulerGripPosChange = Value;
  fVertRuler->OnRulerGripPosChange = std::move(Value);
}

TRulerGripClickEvent TVXViewRulerParams::OnRulerGripClick() const { return fHorzRuler->OnRulerGripClick; }
void TVXViewRulerParams::SetOnRulerGripClick(TRulerGripClickEvent Value) {
  fHorzRuler->OnRulerGripClick = Value;
  fVertRuler->OnRulerGripClick = std::move(Value);
}

TRulerGripClickEvent TVXViewRulerParams::OnRulerGripDblClick() const { return fHorzRuler->OnRulerGripDblClick; }
void TVXViewRulerParams::SetOnRulerGripDblClick(TRulerGripClickEvent Value) {
  fHorzRuler->OnRulerGripDblClick = Value;
  fVertRuler->OnRulerGripDblClick = std::move(Value);
}

TRulerClickEvent TVXViewRulerParams::OnRulerClick() const { return fHorzRuler->OnRulerClick; }
void TVXViewRulerParams::SetOnRulerClick(TRulerClickEvent Value) {
  fHorzRuler->OnRulerClick = Value;
  fVertRuler->OnRulerClick = std::move(Value);
}

TRulerGetTextEvent TVXViewRulerParams::OnRulerGetText() const { return fHorzRuler->OnRulerGetText; }
void TVXViewRulerParams::SetOnRulerGetText(TRulerGetTextEvent Value) {
  fHorzRuler->OnRulerGetText = Value;
  fVertRuler->OnRulerGetText = std::move(Value);
}

// ---- input ----------------------------------------------------------------------------------

bool TVXViewRulerParams::HandleMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // A press inside a strip goes to its ruler in the ruler's own coordinates, and true tells the
  // caller that it was taken. A press elsewhere deselects the grips of both rulers, after which
  // the arrow keys move none, and returns false.
  const TRect hr = HorzRulerRect();
  if (viewRulerPtIn(hr, X, Y)) {
    fHorzRuler->HandleMouseDown(Button, Shift, X - hr.Left, Y - hr.Top);
    return true;
  }
  const TRect vr = VertRulerRect();
  if (viewRulerPtIn(vr, X, Y)) {
    fVertRuler->HandleMouseDown(Button, Shift, X - vr.Left, Y - vr.Top);
    return true;
  }
  fHorzRuler->SetSelectedGrip(-1);
  fVertRuler->SetSelectedGrip(-1);
  return false;
}

// Feeds both rulers and then the cursor grips. Unless the mouse is captured, a repeated call with
// the same point and shift state returns the remembered result without any work.
bool TVXViewRulerParams::HandleMouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  // 1.
  if (!fOwner->MouseCapture() && X == fLastMouseMoveX && Y == fLastMouseMoveY && Shift == fLastMouseMoveShift)
    return fLastMouseMoveResult;
  // The rulers can call event handlers, and one of them may destroy the view and this object with
  // it. The token is a local copy that outlives both; once it reads false, no member may be
  // touched, and only the local result is returned.
  const std::shared_ptr<bool> alive = fOwner->AliveToken();
  // 2.
  bool result = false;
  // Handed to the rulers so that a dragged grip is snapped and bounded while it moves, not only
  // when it is released.
  const TRulerSetGripPosEvent snap = [this](TObject* Sender, double& GripPos) { snapDraggedGrip(Sender, GripPos); };
  // 3.
  const TRect hr = HorzRulerRect();
  // A grip being dragged keeps receiving moves outside the strip. Otherwise only Y is compared,
  // with both edges included, so the corner beside the strip counts too. The rectangle of a hidden
  // ruler matches no Y, as its bottom is -1 and its top 0.
  if (fHorzRuler->ClickedGrip() > -1 || (Y >= hr.Top && Y <= hr.Bottom)) {
    result = true;
    fHorzRuler->HandleMouseMoveEx(Shift, X - hr.Left, Y - hr.Top, snap);
    if (!*alive) return result;
  }
  // 4.
  const TRect vr = VertRulerRect();
  if (fVertRuler->ClickedGrip() > -1 || (X >= vr.Left && X <= vr.Right)) {
    result = true;
    fVertRuler->HandleMouseMoveEx(Shift, X - vr.Left, Y - vr.Top, snap);
    if (!*alive) return result;
  }
  // 5.
  const TRect hr2 = HorzRulerRect(), vr2 = VertRulerRect();
  // The rectangles are read again because a handler may have changed the layout. The cursor grips
  // follow only while the pointer is outside both bands; a hidden ruler's rectangle excludes
  // nothing.
  if ((X < vr2.Left || X > vr2.Right) && (Y < hr2.Top || Y > hr2.Bottom)) moveCursorGrips(Shift, X, Y);
  // 6.
  fLastMouseMoveX = X;
  fLastMouseMoveY = Y;
  fLastMouseMoveShift = Shift;
  fLastMouseMoveResult = result;
  return result;
}

// Places grip 0 of both rulers at the pointer. Cursor grips do not snap, but they obey the bounds.
// The scale does not change here, so the bracket skips the recalculation and only repaints the
// rulers, which matters for a step done on mouse moves.
void TVXViewRulerParams::moveCursorGrips(TShiftState Shift, int32_t X, int32_t Y) {
  (void)Shift;
  if (GripHeight() == 0 || CursorGripKind() == gkNone) return;
  bracket(false, true, [&] {
    // Grip 0 must exist before its position is set.
    if (fHorzRuler->GripsCount() == 0) fHorzRuler->SetGripsCount(1);
    if (fVertRuler->GripsCount() == 0) fVertRuler->SetGripsCount(1);
    fHorzRuler->SetGripsPos(0, snapH(vxsnNone, fConstrainGrips, horzRulerAt(X)));
    fVertRuler->SetGripsPos(0, snapV(vxsnNone, fConstrainGrips, vertRulerAt(Y)));
  });
}

// Goes by the grip being dragged and not by the pointer, because a drag may end outside the strip.
// The ruler with the clicked grip gets the release; without one the result is false, even over a
// ruler.
bool TVXViewRulerParams::HandleMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (fHorzRuler->ClickedGrip() > -1) {
    const TRect hr = HorzRulerRect();
    fHorzRuler->HandleMouseUp(Button, Shift, X - hr.Left, Y - hr.Top);
    return true;
  }
  if (fVertRuler->ClickedGrip() > -1) {
    const TRect vr = VertRulerRect();
    fVertRuler->HandleMouseUp(Button, Shift, X - vr.Left, Y - vr.Top);
    return true;
  }
  return false;
}

// Moves the selected grip by one tick, or by one label interval with Shift. Both steps are read
// from the horizontal ruler, whose frequencies the setters keep equal to the vertical ones. With
// the inch values of SetUnits that is 0.03125 or 0.25.
void TVXViewRulerParams::HandleSpecialKey(uint16_t CharCode, TShiftState Shift) {
  const double step = Shift.Contains(ssShift) ? fHorzRuler->LabelFrequency() : fHorzRuler->Frequency();
  const bool horizontal = CharCode == kViewRulerKeyLeft || CharCode == kViewRulerKeyRight;
  const bool vertical = CharCode == kViewRulerKeyUp || CharCode == kViewRulerKeyDown;
  if (!horizontal && !vertical) return;
  TVXRuler* ruler = horizontal ? fHorzRuler.get() : fVertRuler.get();
  if (!(horizontal ? horzShown() : vertShown())) return;
  const int32_t grip = ruler->SelectedGrip();
  // Rejects -1, which means no selection, and 0, the cursor grip, as well as an index beyond the
  // current count.
  if (grip <= 0 || grip >= ruler->GripsCount()) return;
  const bool decrease = CharCode == kViewRulerKeyLeft || CharCode == kViewRulerKeyUp;
  double p = ruler->GripsPos(grip) + (decrease ? -step : step);
  // Only the bound in the direction of travel is checked. A grip beyond the opposite bound
  // therefore walks back step by step: at 130 with a high bound of 100, a decrease of 10 gives 120
  // and no jump to 100.
  if (fConstrainGrips) {
    if (decrease) {
      const double low = horizontal ? horzLowBound() : vertLowBound();
      if (p < low) p = low;
    } else {
      const double high = horizontal ? horzHighBound() : vertHighBound();
      if (p > high) p = high;
    }
  }
  ruler->SetGripsPos(grip, p);
  // The scroll methods take the public index, which is one less than the ruler's.
  if (horizontal)
    ScrollToHorzGrip(grip - 1);
  else
    ScrollToVertGrip(grip - 1);
}

// Scrolls just far enough to bring the grip into view, comparing in bitmap pixels. At 200 percent
// zoom with ViewX 100 and ExtentX 400, pixels 50 to 250 are visible. A grip at 30 sets ViewX to 30
// * 2 = 60, one at 300 sets it to (300 - 200) * 2 = 200, and one in between leaves it alone.
void TVXViewRulerParams::ScrollToHorzGrip(int32_t G) {
  const double zoom = fOwner->Zoom();
  const double f = zoom / 100;
  const int32_t px = viewRulerCoord(fOwner->XScr2Bmp(horzScreenOf(fHorzRuler->GripsPos(G + 1)), false));
  const int64_t a = Round(fOwner->ViewX() / zoom * 100);
  if (px < a) {
    fOwner->SetViewX(viewRulerCoord(px * f));
    return;
  }
  const int64_t b = Round((double(fOwner->ViewX()) + fOwner->ExtentX()) / zoom * 100);
  if (px > b) fOwner->SetViewX(viewRulerCoord((px - double(Round(fOwner->ExtentX() / zoom * 100))) * f));
}

// The vertical counterpart: at 50 percent zoom with ViewY 0 and ExtentY 300, pixels 0 to 600 are
// visible, and a grip at 700 sets ViewY to (700 - 600) * 0.5 = 50.
void TVXViewRulerParams::ScrollToVertGrip(int32_t G) {
  const double zoom = fOwner->Zoom();
  const double f = zoom / 100;
  const int32_t py = viewRulerCoord(fOwner->YScr2Bmp(vertScreenOf(fVertRuler->GripsPos(G + 1)), false));
  const int64_t a = Round(fOwner->ViewY() / zoom * 100);
  if (py < a) {
    fOwner->SetViewY(viewRulerCoord(py * f));
    return;
  }
  const int64_t b = Round((double(fOwner->ViewY()) + fOwner->ExtentY()) / zoom * 100);
  if (py > b) fOwner->SetViewY(viewRulerCoord((py - double(Round(fOwner->ExtentY() / zoom * 100))) * f));
}

// ---- paint ----------------------------------------------------------------------------------

void TVXViewRulerParams::Paint(TCanvas* Canvas) {
  const bool hShown = horzShown(), vShown = vertShown();
  if (Canvas == nullptr || (!hShown && !vShown)) return;
  const TRect hr = HorzRulerRect(), vr = VertRulerRect();
  // The part of each strip's thickness that carries the scale; the rest shows the background
  // colour.
  const int32_t hs = fHorzRuler->GetRulerBandSize(), vs = fVertRuler->GetRulerBandSize();
  const int32_t cw = clientWidth(), ch = clientHeight();
  const int32_t vt = vertThickness(), ht = horzThickness();
  const TStyleElements styles = StyleElements();
  const TColor scaleColor =
      VXGetStyleColor(fOwner, kViewRulerScaleElement, MeasureColor(), false, styles.Contains(seClient));
  const TColor backColor =
      VXGetStyleColor(fOwner, kViewRulerBackgroundElement, Color(), false, styles.Contains(seClient));
  const TColor borderColor =
      VXGetStyleColor(fOwner, kViewRulerBorderElement, clBtnShadow, false, styles.Contains(seBorder));
  const bool border = ShowBorder();
  auto fill = [&](TColor c, const TRect& r) {
    // Skips empty and reversed rectangles, which arise when a band size reaches or exceeds the
    // strip's thickness.
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(c);
    Canvas->FillRect(r);
  };
  auto line = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (!border) return;
    Canvas->Pen()->SetColor(borderColor);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetMode(pmCopy);
    Canvas->MoveTo(x1, y1);
    Canvas->LineTo(x2, y2);
  };
  // 2. The corner square; inside it the background follows the strips of
  // the two rulers beside it.
  if (hShown && vShown) {
    // The scale lies on the outer side of each strip, so inner is the square cut by the band sizes
    // at its two outer edges. The dot is the corner pixel nearest the image, where the border
    // lines of the two rulers meet. At the top left, with vt 30, ht 20, vs 12 and hs 8, inner is
    // {12, 8, 30, 20} and the dot is at (29, 19).
    const bool left = fVertPos == gdLeft, top = fHorzPos == gdUp;
    TRect square, inner;
    TPoint dot;
    if (left && top) {
      square = TRect{0, 0, vt, ht};
      inner = TRect{vs, hs, vt, ht};
      dot = TPoint{vt - 1, ht - 1};
    } else if (left) {
      square = TRect{0, ch - ht, vt, ch};
      inner = TRect{vs, ch - ht, vt, ch - hs};
      dot = TPoint{vt - 1, ch - ht};
    } else if (top) {
      square = TRect{cw - vt, 0, cw, ht};
      inner = TRect{cw - vt, hs, cw - vs, ht};
      dot = TPoint{cw - vt, ht - 1};
    } else {
      square = TRect{cw - vt, ch - ht, cw, ch};
      inner = TRect{cw - vt, ch - ht, cw - vs, ch - hs};
      dot = TPoint{cw - vt, ch - ht};
    }
    // The whole square comes first, as the background is painted over part of it.
    fill(scaleColor, square);
    fill(backColor, inner);
    if (border) Canvas->SetPixels(dot.X, dot.Y, borderColor);
  }
  // 3.
  if (hShown) {
    const int32_t off = fHorzRuler->OffsetX();
    // A positive offset leaves a stretch of the strip before the scale begins. It is painted here
    // as a plain band without ticks, at the right end for an inverted ruler.
    if (off > 0) {
      const int32_t x1 = fHorzRuler->Inverted() ? hr.Right - off : hr.Left;
      const int32_t x2 = x1 + off;
      fill(scaleColor, TRect{x1, hr.Top, x2, hr.Top + ht});
      if (fHorzPos == gdUp) {
        // The background ends one row early, where the border line is drawn along the edge facing
        // the image.
        fill(backColor, TRect{x1, hr.Top + hs, x2, hr.Top + ht - 1});
        line(x1, hr.Top + ht - 1, x2, hr.Top + ht - 1);
      } else {
        fill(backColor, TRect{x1, hr.Top, x2, hr.Top + ht - hs});
        line(x1, hr.Top, x2, hr.Top);
      }
    }
    // Drawn after the plain stretch, so the ruler's own painting lies on top.
    fHorzRuler->DrawToCanvas(Canvas, hr.Left, hr.Top);
  }
  // 4.
  if (vShown) {
    // The same for the vertical ruler, whose plain stretch is at the top, or at the bottom when
    // inverted.
    const int32_t off = fVertRuler->OffsetY();
    if (off > 0) {
      const int32_t y1 = fVertRuler->Inverted() ? vr.Bottom - off : vr.Top;
      const int32_t y2 = y1 + off;
      fill(scaleColor, TRect{vr.Left, y1, vr.Left + vt, y2});
      if (fVertPos == gdLeft) {
        // On the left side the scale band is at the outer left and the border at the last column,
        // vt - 1. On the right side both are mirrored, with the border at the first column.
        fill(backColor, TRect{vr.Left + vs, y1, vr.Left + vt, y2});
        line(vr.Left + vt - 1, y1, vr.Left + vt - 1, y2);
      } else {
        fill(backColor, TRect{vr.Left, y1, vr.Left + vt - vs, y2});
        line(vr.Left, y1, vr.Left, y2);
      }
    }
    fVertRuler->DrawToCanvas(Canvas, vr.Left, vr.Top);
  }
}

}  // namespace varnexa
