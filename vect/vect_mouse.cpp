// The mouse interaction of the vector viewer: selecting objects by click or
// band, moving and resizing the selection by its grips, inserting objects
// of the template's kind by press, drag and release, building polylines and
// angles point by point, editing polyline points, and measuring a dragged
// length.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "bitmap/bitmap.h"
#include "foundation/plane_geometry.h"
#include "foundation/vxsettings.h"
#include "layers/layer.h"
#include "platform/gui/graphics.h"
#include "platform/gui/keyboard.h"
#include "procfront/proc_component.h"
#include "vect/extended_object.h"
#include "vect/varnexa_vect.h"

namespace varnexa {

namespace {

// The insertion tools in the order in which they win, with the kind each
// one inserts.
struct VMouseInsertTool {
  TVXMouseInteractVtItem Tool;
  TVXVObjectKind Kind;
};
// MouseDown takes the first entry whose tool is active. miDragLen shares vxkLINE with miPutLine,
// so fInsertTool has to be kept beside fInserting to tell them apart. Polylines and angles are not
// listed, because MouseDown handles them point by point after this table.
constexpr VMouseInsertTool kVMouseInsertTools[] = {
    {miPutLine, vxkLINE},     {miPutLineLabel, vxkLINELABEL}, {miPutRuler, vxkRULER}, {miPutBox, vxkBOX},
    {miPutEllipse, vxkELLIPSE}, {miPutBitmap, vxkBITMAP},       {miPutText, vxkTEXT},   {miPutMemo, vxkMEMO},
    {miDragLen, vxkLINE},     {miPutExtendedObject, vxkEXTENDED}};

// An angle point not placed yet, and the empty bounds a point-by-point
// object starts from.
constexpr int32_t kVMouseUnplaced = -1000000;
// x1 and y1 start at the high value and x2 and y2 at the negative one: an inverted box that
// encloses nothing.
constexpr int32_t kVMouseEmptyLow = 1000000;
constexpr int32_t kVMouseEmptyHigh = -1000000;

// The registered cursors of the grips and of polyline point editing.
constexpr TCursor kVMouseCursorDiagonal = 1786;     // top-left and bottom-right
constexpr TCursor kVMouseCursorVertical = 1787;     // upper and bottom
constexpr TCursor kVMouseCursorAntiDiagonal = 1788; // top-right, bottom-left, angle points
constexpr TCursor kVMouseCursorHorizontal = 1789;   // left and right
constexpr TCursor kVMouseCursorMove = 1790;         // moving, a polyline point
constexpr TCursor kVMouseCursorAddPoint = 1791;     // a polyline segment
constexpr TCursor kVMouseCursorRemovePoint = 1792;  // a polyline point with Ctrl

// The box around a drawn polyline point that catches the mouse, and the
// distance to a segment that does.
constexpr int32_t kVMousePointReach = 3;
constexpr double kVMouseSegmentReach = 1.5;

// What an insertion writes into the template to make its object from it;
// the template gets it back afterwards, so that the next insertion by a
// click takes the template's own size again.
struct VMouseTemplateShape {
  // Built before an insertion writes into the template and put back with restore once AddNewObject
  // has made the object. A further field that an insertion overwrites must be added here and in
  // restore, or its value would leak into the next insertion.
  explicit VMouseTemplateShape(const TVXVObject& T)
      : Kind(T.Kind), x1(T.x1), y1(T.y1), x2(T.x2), y2(T.y2), Layer(T.Layer), PolyPoints(T.PolyPoints),
        PolyPointsCount(T.PolyPointsCount), PolyPointsAllocated(T.PolyPointsAllocated), PolyClosed(T.PolyClosed) {
    std::copy(std::begin(T.AnglePoints), std::end(T.AnglePoints), AnglePoints);
  }
  void restore(TVXVObject& T) const {
    T.Kind = Kind;
    T.x1 = x1;
    T.y1 = y1;
    T.x2 = x2;
    T.y2 = y2;
    T.Layer = Layer;
    T.PolyPoints = PolyPoints;
    T.PolyPointsCount = PolyPointsCount;
    T.PolyPointsAllocated = PolyPointsAllocated;
    T.PolyClosed = PolyClosed;
    std::copy(std::begin(AnglePoints), std::end(AnglePoints), T.AnglePoints);
  }
  TVXVObjectKind Kind;
  int32_t x1, y1, x2, y2, Layer;
  std::vector<TPoint> PolyPoints;
  int32_t PolyPointsCount, PolyPointsAllocated;
  bool PolyClosed;
  TPoint AnglePoints[3];
};

// Kinds whose two corners are end points. Their order has a meaning, so MouseUp does not swap them
// and mouseDragGrip may snap one end against the other.
bool vmouseLineLike(TVXVObjectKind Kind) noexcept {
  return Kind == vxkLINE || Kind == vxkRULER || Kind == vxkLINELABEL;
}

// Rounds halves to even, as the aspect rule asks.
int32_t vmouseRound(double v) noexcept {
  // Clamped while still a double, because converting a value outside the int32_t range is
  // undefined.
  return static_cast<int32_t>(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
}

// The current point of a square (or circle) from P0 on the mouse's side.
TPoint vmouseSquare(TPoint P0, TPoint P) noexcept {
  // The longer side decides: from (10, 10) with the mouse at (14, 30) d is 20 and the result is
  // (30, 30). A mouse level with P0 on an axis counts as lying on the positive side.
  const int32_t d = std::max(std::abs(P.X - P0.X), std::abs(P.Y - P0.Y));
  return TPoint{P.X < P0.X ? P0.X - d : P0.X + d, P.Y < P0.Y ? P0.Y - d : P0.Y + d};
}

// Snaps P relative to the fixed point P0: vertical or horizontal outside a
// band of 30 screen pixels, else a 45-degree diagonal on the mouse's side.
TPoint vmouseSnap(TPoint P0, TPoint P) noexcept {
  const int32_t dx = std::abs(P0.X - P.X), dy = std::abs(P0.Y - P.Y);
  // From (0, 0) a mouse at (50, 90) gives the vertical (0, 90), since 50 + 30 is below 90. At (50,
  // 70) neither test holds and the result is the diagonal (70, 70).
  if (dx + 30 < dy) return TPoint{P0.X, P.Y};
  if (dy < dx - 30) return TPoint{P.X, P0.Y};
  const int32_t d = std::max(dx, dy);
  return TPoint{P.X < P0.X ? P0.X - d : P0.X + d, P.Y < P0.Y ? P0.Y - d : P0.Y + d};
}

// The cursor of a grip of the selection, 0 for none.
TCursor vmouseGripCursor(TVXVGripping Grip) noexcept {
  switch (Grip) {
    case vxgrTopLeft: case vxgrBottomRight: return kVMouseCursorDiagonal;
    case vxgrTopRight: case vxgrBottomLeft: case vxgrAngle0: case vxgrAngle1: case vxgrAngle2:
      return kVMouseCursorAntiDiagonal;
    case vxgrLeft: case vxgrRight: return kVMouseCursorHorizontal;
    case vxgrUpper: case vxgrBottom: return kVMouseCursorVertical;
    case vxgrTranslation: return kVMouseCursorMove;
    // On 0 mouseHover takes back a cursor it set earlier.
    default: return 0;
  }
}

}  // namespace

// ---- conversions and modifier rules ------------------------------------------------

bool TVarnexaVect::mouseConstrain(TShiftState Shift) const noexcept {
  // Ctrl, Alt or the lock each turn on snapping and squaring.
  return Shift.Contains(ssCtrl) || Shift.Contains(ssAlt) || ShiftKeyLock().Contains(vxssAlt_MaintainAR);
}

bool TVarnexaVect::mouseKeepAspect(TShiftState Shift, const TVXVObject& Obj) const noexcept {
  // Unlike mouseConstrain this leaves Ctrl out and lets the object ask for its proportion itself.
  return Shift.Contains(ssAlt) || ShiftKeyLock().Contains(vxssAlt_MaintainAR) || Obj.AspectRatio;
}

TPoint TVarnexaVect::mouseToBitmap(int32_t X, int32_t Y) {
  // The layer found at the last press converts the point, even when the mouse has since moved over
  // another one. Without such a layer the view's own conversion serves.
  TVXLayer* layer = LayersCount() > 0 && fPressLayer < LayersCount() ? Layer(fPressLayer) : nullptr;
  if (layer != nullptr) return TPoint{layer->ConvXScr2Bmp(X), layer->ConvYScr2Bmp(Y)};
  return TPoint{XScr2Bmp(X), YScr2Bmp(Y)};
}

TPoint TVarnexaVect::mouseClampToVisible(int32_t X, int32_t Y) {
  // The shown part of the image, narrowed to the press layer's box.
  TRect area{OffsetX(), OffsetY(), OffsetX() + ExtentX(), OffsetY() + ExtentY()};
  if (fPressLayer > 0 && fPressLayer < LayersCount() && Layer(fPressLayer) != nullptr) {
    const TRect box = Layer(fPressLayer)->ClientAreaBox();
    area = TRect{std::max(area.Left, box.Left), std::max(area.Top, box.Top), std::min(area.Right, box.Right),
                 std::min(area.Bottom, box.Bottom)};
  }
  // Nothing of the layer is in view. The point goes back unchanged, since std::clamp needs a low
  // bound that is not above the high one.
  if (area.Right <= area.Left || area.Bottom <= area.Top) return TPoint{X, Y};
  // Right and Bottom lie one past the area, hence the minus one.
  return TPoint{std::clamp(X, area.Left, area.Right - 1), std::clamp(Y, area.Top, area.Bottom - 1)};
}

TPoint TVarnexaVect::mouseObjToClient(const TVXVObject& Obj, TPoint P) {
  const ObjDrawMapping m{1, true};
  return TPoint{objMapX(Obj, P.X, m), objMapY(Obj, P.Y, m)};
}

// ---- selection ----------------------------------------------------------------------

void TVarnexaVect::mouseSelectAt(int32_t X, int32_t Y, TShiftState Shift, bool Press) {
  double distance = 0;
  const int32_t h = findObjectAt(X, Y, distance, true);
  const bool shift = Shift.Contains(ssShift);
  // The handlers called from here may destroy the viewer. The token is shared and outlives it, so
  // it must be tested after each such call, before a member is touched again.
  const std::shared_ptr<bool> alive = AliveToken();
  // Every selected object but Keep leaves the selection, each told so.
  const auto deselectOthers = [this, &alive](int32_t Keep) {
    // A copy, because deselecting changes fSelObj while the loop runs. IsSelObject is asked again
    // in case a handler has already taken an object out.
    const std::vector<int32_t> was = fSelObj;
    for (int32_t s : was) {
      if (s == Keep || !IsSelObject(s)) continue;
      deselectOneObject(s, false);
      DoUserDeselectObject(s);
      if (!*alive) return;
    }
  };
  fSelDeferred = false;
  if (h < 0) {
    // A click on empty ground clears the selection, except with Shift.
    if (!shift) deselectOthers(-1);
  } else if (!IsSelObject(h)) {
    // Without Shift the object replaces the selection; with Shift it joins it.
    if (!shift) deselectOthers(-1);
    if (!*alive) return;
    selectOneObject(h, true);
    DoUserSelectObject(h);
  } else if (Press && fSelectOnMouseDown) {
    // Left to the release, so that a multi-selection can be dragged.
    fSelDeferred = true;
  } else if (!shift) {
    // A plain click on one of several selected objects leaves just that one selected.
    deselectOthers(h);
  } else {
    // With Shift, a click on a selected object takes it out and leaves the others.
    deselectOneObject(h, true);
    DoUserDeselectObject(h);
  }
  if (!*alive) return;
  Update();
}

void TVarnexaVect::mouseRangeSelect(TShiftState Shift, int32_t X, int32_t Y) {
  // Runs for each move of the drag. The old band has to go before fMouseMovePoint changes, as it
  // can only be erased where it was drawn.
  if (fRangeSelecting) mouseEraseBand();
  fRangeSelecting = true;
  fMouseMovePoint = TPoint{X, Y};
  mouseShowBand();
  // Without Shift the selection is rebuilt from nothing at each move, so objects the shrinking
  // band no longer encloses drop out. With Shift what was selected stays.
  if (!Shift.Contains(ssShift)) fSelObj.clear();
  const TPoint a = mouseToBitmap(fMouseDownPoint.X, fMouseDownPoint.Y), b = mouseToBitmap(X, Y);
  const int32_t l = std::min(a.X, b.X), t = std::min(a.Y, b.Y), r = std::max(a.X, b.X), bt = std::max(a.Y, b.Y);
  for (int32_t h : fObj) {
    const TVXVObject& o = fObjHeap[static_cast<size_t>(h)];
    if (!o.Style.Contains(vxvsSelectable) || !o.Style.Contains(vxvsVisible) || IsSelObject(h)) continue;
    // Objects anchored to another layer have coordinates of that layer, which cannot be compared
    // with a band converted through the press layer.
    if (fObjAnchorToLayers && o.Layer != fPressLayer) continue;
    // An object must lie wholly within the band, borders included. The minimum and maximum are
    // needed because the ends of a line may be in either order.
    if (std::min(o.x1, o.x2) >= l && std::max(o.x1, o.x2) <= r && std::min(o.y1, o.y2) >= t &&
        std::max(o.y1, o.y2) <= bt)
      selectOneObject(h, true);
  }
  const std::shared_ptr<bool> alive = AliveToken();
  // One notification for the whole band, sent at each move whether or not the selection changed.
  if (OnSelectObject) OnSelectObject(this);
  if (!*alive) return;
  Update();
}

// ---- polylines and angles built point by point -------------------------------------

int32_t TVarnexaVect::mousePolylineInMaking() const noexcept {
  // The handle is looked up as well: an object removed while it was being built counts as none in
  // the making, and the next press starts a new one.
  if (fInserting != vxkPOLYLINE || fPolylineMaking < 0 || GetIndexFromObj(fPolylineMaking) < 0) return -1;
  return fPolylineMaking;
}

int32_t TVarnexaVect::mouseAngleInMaking() const noexcept {
  if (fInserting != vxkANGLE || fAngleMaking < 0 || GetIndexFromObj(fAngleMaking) < 0) return -1;
  return fAngleMaking;
}

int32_t TVarnexaVect::mouseAnglePlaced(const TVXVObject& Obj) noexcept {
  // The slots fill in order, so the first X still at the unplaced mark ends the count: one point
  // followed by two marks gives 1.
  int32_t placed = 0;
  while (placed < 3 && Obj.AnglePoints[placed].X != kVMouseUnplaced) ++placed;
  return placed;
}

void TVarnexaVect::mouseFinishPolyline() {
  // Asked first, because the answer depends on fInserting, which is reset below. The band is also
  // erased before that, since mouseEraseBand picks its shape by fInserting.
  const int32_t h = mousePolylineInMaking();
  mouseEraseBand();
  fInserting = vxkNONE;
  fPolylineMaking = -1;
  // The insertion state has been reset by now even if the object itself is gone.
  if (h < 0) return;
  TVXVObject& o = fObjHeap[static_cast<size_t>(h)];
  if (fPolylineClosingMode == vxcmAlways) {
    o.PolyClosed = true;
  } else if (fPolylineClosingMode == vxcmOnNearFinish && o.PolyPointsCount > 1) {
    const TPoint first = o.PolyPoints[0], last = o.PolyPoints[static_cast<size_t>(o.PolyPointsCount - 1)];
    const int32_t d = VXGetGlobalSettings()->PolygonAutoCloseDistance;
    // Both distances must be below the setting: with 10, ends that are 9 and 9 apart close the
    // line, while 10 and 0 leave it open.
    if (std::abs(last.X - first.X) < d && std::abs(last.Y - first.Y) < d) o.PolyClosed = true;
  }
  const std::shared_ptr<bool> alive = AliveToken();
  fSelObj.clear();
  selectOneObject(h, false);
  DoVectorialChanged();
  if (!*alive) return;
  fNewObjMade = false;
  DoNewObject(h);
  if (!*alive) return;
  Update();
}

void TVarnexaVect::mouseAddPolylinePoint(TShiftState Shift, int32_t X, int32_t Y) {
  const std::shared_ptr<bool> alive = AliveToken();
  const int32_t h = mousePolylineInMaking();
  // The first press makes the object and stores its first point; later presses add to it.
  if (h < 0) {
    const TPoint p = mouseToBitmap(fMouseDownPoint.X, fMouseDownPoint.Y);
    const VMouseTemplateShape shape(fNewObj);
    fNewObj.Kind = vxkPOLYLINE;
    fNewObj.x1 = fNewObj.y1 = kVMouseEmptyLow;
    fNewObj.x2 = fNewObj.y2 = kVMouseEmptyHigh;
    // The new object must start without points the template may hold.
    fNewObj.PolyPoints.clear();
    fNewObj.PolyPointsCount = fNewObj.PolyPointsAllocated = 0;
    fNewObj.PolyClosed = false;
    fNewObj.Layer = fPressLayer;
    const int32_t made = AddNewObject();
    // Tested before the template is restored, because fNewObj is part of the viewer.
    if (!*alive) return;
    shape.restore(fNewObj);
    fPolylineMaking = made;
    AddPolyLinePoint(made, p.X, p.Y);
    fSelObj.clear();
    fNewObjMade = true;
    // With fInserting and fPolylineMaking both set, mousePolylineInMaking returns this handle from
    // the next event on.
    fInserting = vxkPOLYLINE;
    fInsertTool = miPutPolyLine;
    Update();
    return;
  }
  // The point as pressed, unless polylines must stay on the image.
  TPoint q = fAllowOutOfBitmapPolylines ? TPoint{X, Y} : fMouseDownPoint;
  TVXVObject& o = fObjHeap[static_cast<size_t>(h)];
  // Snapping takes place in client pixels, where its band of 30 is measured. So the last stored
  // point is mapped to the screen first and the snapped result is converted back afterwards.
  if (mouseConstrain(Shift) && o.PolyPointsCount > 0)
    q = vmouseSnap(mouseObjToClient(o, GetObjPolylinePoints(h, o.PolyPointsCount - 1)), q);
  const TPoint b = mouseToBitmap(q.X, q.Y);
  AddPolyLinePoint(h, b.X, b.Y);
  // The double click's own point has just been added; the line ends with it.
  if (fMouseDblClick && fPolylineEndingMode == vxemDoubleClick) {
    mouseFinishPolyline();
    if (!*alive) return;
  }
  Update();
}

void TVarnexaVect::mousePlaceAnglePoint(TShiftState Shift, int32_t X, int32_t Y) {
  (void)X, (void)Y;
  const std::shared_ptr<bool> alive = AliveToken();
  const int32_t h = mouseAngleInMaking();
  // Three presses make an angle: the first creates the object, the second places the middle slot
  // and the third completes it.
  if (h < 0) {
    const TPoint p = mouseToBitmap(fMouseDownPoint.X, fMouseDownPoint.Y);
    const VMouseTemplateShape shape(fNewObj);
    fNewObj.Kind = vxkANGLE;
    fNewObj.AnglePoints[0] = p;
    // The marks let mouseAnglePlaced count one placed point on the next press.
    fNewObj.AnglePoints[1] = fNewObj.AnglePoints[2] = TPoint{kVMouseUnplaced, kVMouseUnplaced};
    fNewObj.x1 = fNewObj.y1 = kVMouseEmptyLow;
    fNewObj.x2 = fNewObj.y2 = kVMouseEmptyHigh;
    fNewObj.Layer = fPressLayer;
    const int32_t made = AddNewObject();
    if (!*alive) return;
    shape.restore(fNewObj);
    fAngleMaking = made;
    fSelObj.clear();
    fNewObjMade = true;
    fInserting = vxkANGLE;
    fInsertTool = miPutAngle;
    Update();
    return;
  }
  mouseEraseBand();
  TVXVObject& o = fObjHeap[static_cast<size_t>(h)];
  // One placed point gives slot 1 and two give slot 2; the lower limit of 1 protects the first
  // point.
  const int32_t slot = std::max(mouseAnglePlaced(o), 1);
  TPoint q = fMouseDownPoint;
  if (mouseConstrain(Shift)) q = vmouseSnap(mouseObjToClient(o, o.AnglePoints[slot - 1]), q);
  o.AnglePoints[slot] = mouseToBitmap(q.X, q.Y);
  if (slot < 2) {
    Update();
    return;
  }
  // The box is taken once the three points are real; an unplaced mark would stretch it to
  // -1000000.
  o.x1 = std::min({o.AnglePoints[0].X, o.AnglePoints[1].X, o.AnglePoints[2].X});
  o.y1 = std::min({o.AnglePoints[0].Y, o.AnglePoints[1].Y, o.AnglePoints[2].Y});
  o.x2 = std::max({o.AnglePoints[0].X, o.AnglePoints[1].X, o.AnglePoints[2].X});
  o.y2 = std::max({o.AnglePoints[0].Y, o.AnglePoints[1].Y, o.AnglePoints[2].Y});
  // Reset before the handlers run, so that they find no angle in the making.
  fInserting = vxkNONE;
  fAngleMaking = -1;
  fSelObj.clear();
  selectOneObject(h, false);
  DoVectorialChanged();
  if (!*alive) return;
  DoNewObject(h);
  if (!*alive) return;
  Update();
}

// ---- editing polyline points ----------------------------------------------------------

TVXVObject* TVarnexaVect::mouseEditedPolyline() {
  // Points can be edited when exactly one object is selected and it is a polyline.
  if (fSelObj.size() != 1) return nullptr;
  TVXVObject& o = fObjHeap[static_cast<size_t>(fSelObj.front())];
  return o.Kind == vxkPOLYLINE ? &o : nullptr;
}

int32_t TVarnexaVect::mousePolylinePointAt(int32_t X, int32_t Y) {
  const TVXVObject* o = mouseEditedPolyline();
  if (o == nullptr) return -1;
  // The stored count is held to the vector's size, so that the loop cannot read past its end.
  const int32_t count = std::clamp<int32_t>(o->DrawnPointsCount, 0, static_cast<int32_t>(o->DrawnPoints.size()));
  for (int32_t i = 0; i < count; ++i) {
    const TPoint& p = o->DrawnPoints[static_cast<size_t>(i)];
    // A square of 7 by 7 pixels around the point. The 64-bit sums keep coordinates near the
    // int32_t limits from overflowing; where squares overlap, the lower index wins.
    if (int64_t{X} >= int64_t{p.X} - kVMousePointReach && int64_t{X} <= int64_t{p.X} + kVMousePointReach &&
        int64_t{Y} >= int64_t{p.Y} - kVMousePointReach && int64_t{Y} <= int64_t{p.Y} + kVMousePointReach)
      return i;
  }
  return -1;
}

int32_t TVarnexaVect::mousePolylineSegmentAt(int32_t X, int32_t Y) {
  const TVXVObject* o = mouseEditedPolyline();
  if (o == nullptr) return -1;
  const int32_t count = std::clamp<int32_t>(o->DrawnPointsCount, 0, static_cast<int32_t>(o->DrawnPoints.size()));
  const auto near = [&](int32_t i, int32_t j) {
    const TPoint& a = o->DrawnPoints[static_cast<size_t>(i)];
    const TPoint& b = o->DrawnPoints[static_cast<size_t>(j)];
    return VXCalcDistanceToSegment(X, Y, a.X, a.Y, b.X, b.Y) < kVMouseSegmentReach;
  };
  // Segment i runs from point i to point i + 1.
  for (int32_t i = 0; i + 1 < count; ++i)
    if (near(i, i + 1)) return i;
  // The closing segment goes by the index of the last point, so a point inserted after that index
  // lands at the end of the list.
  if (o->PolyClosed && count > 2 && near(count - 1, 0)) return count - 1;
  return -1;
}

void TVarnexaVect::mouseDragPolylinePoint(int32_t X, int32_t Y) {
  TVXVObject* o = mouseEditedPolyline();
  if (o == nullptr || fPolylineGrip < 0 || fPolylineGrip >= o->PolyPointsCount) return;
  const int32_t h = fSelObj.front();
  // The offsets are those of the whole drag, truncated once: slow moves
  // at a high zoom add up instead of each being lost.
  const double fx = ZoomX() > 0 ? 100.0 / ZoomX() : 1.0, fy = ZoomY() > 0 ? 100.0 / ZoomY() : 1.0;
  // At a zoom of 400 the factor is 0.25. Three moves of 3 pixels give totals of 0, 1 and 2, thus
  // steps of 0, 1 and 1, whereas each move alone would truncate 0.75 to 0.
  const int32_t totalX = static_cast<int32_t>(std::trunc((double(X) - fMousePressRaw.X) * fx));
  const int32_t totalY = static_cast<int32_t>(std::trunc((double(Y) - fMousePressRaw.Y) * fy));
  // The step is the total less what earlier moves have already applied.
  const int32_t dx = totalX - fMoveOffX, dy = totalY - fMoveOffY;
  fMoveOffX = totalX;
  fMoveOffY = totalY;
  if (dx == 0 && dy == 0) return;
  const std::shared_ptr<bool> alive = AliveToken();
  // The change is announced once per drag, at the first step of a whole bitmap pixel. The handler
  // may alter the selection or the points, so the polyline is fetched and checked again.
  if (!fPolylinePointMoved) {
    DoBeforeVectorialChanged();
    if (!*alive) return;
    o = mouseEditedPolyline();
    if (o == nullptr || fPolylineGrip >= o->PolyPointsCount) return;
  }
  fPolylinePointMoved = true;
  fObjDragging = true;
  // Called before and after the point moves, once with the old bounds and once with the new.
  updateObjectRect(h);
  TPoint& p = o->PolyPoints[static_cast<size_t>(fPolylineGrip)];
  p.X += dx;
  p.Y += dy;
  RecomputePolylineBounds(h);
  updateObjectRect(h);
}

bool TVarnexaVect::mouseEditPolylineOnRelease(TShiftState Shift, int32_t X, int32_t Y) {
  TVXVObject* o = mouseEditedPolyline();
  if (o == nullptr) return false;
  const int32_t h = fSelObj.front();
  const int32_t count = std::min<int32_t>(o->PolyPointsCount, static_cast<int32_t>(o->PolyPoints.size()));
  // Ctrl on a point removes it, as long as at least two remain.
  if (fPolylineGrip >= 0 && Shift.Contains(ssCtrl) && count > 2 && fPolylineGrip < count) {
    o->PolyPoints.erase(o->PolyPoints.begin() + fPolylineGrip);
    o->PolyPointsCount = count - 1;
    o->PolyPointsAllocated = static_cast<int32_t>(o->PolyPoints.size());
    RecomputePolylineBounds(h);
    return true;
  }
  // Without a caught segment there is nothing to insert, and the caller is told that nothing was
  // edited.
  if (fPolylineIntraGrip < 0 || fPolylineIntraGrip >= count) return false;
  // The release point in the polyline's own space: its base box mapped
  // onto its rectangle, undone.
  const TPoint b = mouseToBitmap(X, Y);
  const double bw = double(o->PolyBaseX2) - o->PolyBaseX1, bh = double(o->PolyBaseY2) - o->PolyBaseY1;
  // A base box without width has no scale to derive, so 1 is used. The tests further down do the
  // same for a collapsed rectangle, which would otherwise make the division fail.
  double sx = bw != 0 ? (double(o->x2) - o->x1) / bw : 1.0;
  double sy = bh != 0 ? (double(o->y2) - o->y1) / bh : 1.0;
  if (sx == 0) sx = 1.0;
  if (sy == 0) sy = 1.0;
  // With a base box from 0 to 100 and a rectangle from 50 to 250, sx is 2, and a release at 150 is
  // stored as (150 - 50) / 2 + 0 = 50.
  const TPoint stored{vmouseRound((double(b.X) - o->x1) / sx + o->PolyBaseX1),
                      vmouseRound((double(b.Y) - o->y1) / sy + o->PolyBaseY1)};
  // Entries beyond the count are dropped first, so that the vector's size and the new count agree.
  o->PolyPoints.resize(static_cast<size_t>(count));
  // The point goes between the segment's ends: for segment 1 it becomes index 2 and the former
  // point 2 moves to 3.
  o->PolyPoints.insert(o->PolyPoints.begin() + fPolylineIntraGrip + 1, stored);
  o->PolyPointsCount = count + 1;
  o->PolyPointsAllocated = static_cast<int32_t>(o->PolyPoints.size());
  fPolylineIntraGrip = -1;
  // A release away from the segment may lie outside the old rectangle.
  RecomputePolylineBounds(h);
  return true;
}

// ---- user-defined objects ---------------------------------------------------------------

TVXExtendedObject* TVarnexaVect::mouseUserObjectAt(int32_t X, int32_t Y) {
  double distance = 0;
  const int32_t h = findObjectAt(X, Y, distance, false);
  // A distance other than 0 is a near miss; user objects get mouse events for a direct hit.
  if (h < 0 || distance != 0) return nullptr;
  TVXVObject& o = fObjHeap[static_cast<size_t>(h)];
  return o.Kind == vxkEXTENDED ? o.extendedObject.get() : nullptr;
}

void TVarnexaVect::mouseTrackUserObjects(TShiftState Shift, int32_t X, int32_t Y) {
  double distance = 0;
  int32_t h = findObjectAt(X, Y, distance, false);
  if (distance != 0) h = -1;
  const auto userObject = [this](int32_t hobj) -> TVXExtendedObject* {
    // fMouseOver may name an object removed since the last move, so the handle is checked before
    // the record is read.
    if (hobj < 0 || GetIndexFromObj(hobj) < 0) return nullptr;
    TVXVObject& o = fObjHeap[static_cast<size_t>(hobj)];
    return o.Kind == vxkEXTENDED ? o.extendedObject.get() : nullptr;
  };
  const int32_t previous = fMouseOver;
  // Stored before the handlers run, so a mouse move raised from within them compares with the new
  // object.
  fMouseOver = h;
  const std::shared_ptr<bool> alive = AliveToken();
  if (previous != h) {
    if (TVXExtendedObject* left = userObject(previous)) {
      left->MouseLeave();
      if (!*alive) return;
    }
    // Looked up after MouseLeave has returned, since that call may have changed the objects.
    if (TVXExtendedObject* entered = userObject(h)) {
      entered->MouseEnter();
      if (!*alive) return;
    }
  }
  if (TVXExtendedObject* over = userObject(h)) over->MouseMove(Shift, X, Y);
}

// ---- pressing ----------------------------------------------------------------------------

void TVarnexaVect::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const std::shared_ptr<bool> alive = AliveToken();
  TVarnexaView::MouseDown(Button, Shift, X, Y);
  if (!*alive) return;
  // 1. The press as it is remembered.
  fMouseDblClick = Shift.Contains(ssDouble);
  // Fixed here for the whole interaction: later conversions and the new object's layer go by it. A
  // press outside the layers counts for layer 0.
  fPressLayer = FindLayerAt(X, Y, false);
  if (fPressLayer < 0 || fPressLayer >= LayersCount()) fPressLayer = 0;
  fVectorialChanged = false;
  fSelDeferred = false;
  fPolylinePointMoved = false;
  // 2. Only the left button on an image acts.
  if (Button != mbLeft || IsEmpty()) return;
  // Marks a press that was accepted. MouseUp and MouseMove go by it, so a press of another button
  // or on an empty viewer starts nothing.
  fMouseButtonDown = true;
  if (fTextEditing != -1) {
    endTextEditing();
    if (!*alive) return;
    fTextEditing = -1;
    Update();
    // The edit ended here was a change of its own: its undo step is the one
    // taken when it began, and what this press does is judged apart.
    fVectorialChanged = false;
  }
  fPolylineIntraGrip = -1;
  fPolylineGrip = -1;
  // While a polyline or an angle is being built no further undo step is taken, so undoing removes
  // the object as a whole. A step taken for a press that changes nothing is dropped again by
  // mouseDropUnchangedUndo.
  if (fInserting == vxkNONE) {
    fNewObjMade = false;
    autoUndoStep();
    if (!*alive) return;
  }
  // The hover band of a polyline or an angle goes before the press point
  // it is drawn from changes.
  mouseEraseBand();
  fBandShown = false;
  // 10. The current point is the press point; the running offsets restart.
  fMousePressRaw = TPoint{X, Y};
  fMouseDownPoint = mouseClampToVisible(X, Y);
  fMouseMovePoint = fMouseDownPoint;
  fMoveOffX = fMoveOffY = 0;
  // 3. The first tool in force decides.
  if (mousePolylineInMaking() < 0 && mouseAngleInMaking() < 0) {
    for (const VMouseInsertTool& t : kVMouseInsertTools) {
      if (!fMouseInteractVt.Contains(t.Tool)) continue;
      fInserting = t.Kind;
      fInsertTool = t.Tool;
      // Nothing is created yet: the object is made at the release, in mouseFinishInsertion.
      return;
    }
  }
  if (fMouseInteractVt.Contains(miPutAngle) && (!fMouseDblClick || mouseAngleInMaking() >= 0)) {
    // 4. A double click does not start an angle; one under construction
    // takes it as its next point.
    mousePlaceAnglePoint(Shift, X, Y);
    return;
  }
  if (fMouseInteractVt.Contains(miPutPolyLine)) {
    // 5.
    mouseAddPolylinePoint(Shift, X, Y);
    return;
  }
  if (fMouseInteractVt.Contains(miEditPolyline)) {
    // 6.
    fPolylineGrip = mousePolylinePointAt(X, Y);
    // Points go first, because a point also lies on the segments that meet in it.
    if (fPolylineGrip < 0) fPolylineIntraGrip = mousePolylineSegmentAt(X, Y);
    return;
  }
  if (!fMouseInteractVt.Contains(miObjectSelect)) return;
  if (!fMouseDblClick) {
    // 7.
    int32_t h = -1;
    fGripping = findGripAt(X, Y, h);
    // A press that hits no sizing grip settles the selection first. The inside of a selected
    // object counts as no grip unless the central grip is in use, so that an object lying over it
    // can be picked.
    if ((fGripping == vxgrNone || (fGripping == vxgrTranslation && !fUseCentralGrip)) && fSelectOnMouseDown) {
      mouseSelectAt(X, Y, Shift, true);
      if (!*alive) return;
      // The selection may have changed, so the grip is searched again; this lets one press both
      // select an object and start dragging it.
      fGripping = findGripAt(X, Y, h);
    }
    if (fGripping != vxgrNone) {
      for (int32_t s : fSelObj) {
        TVXVObject& o = fObjHeap[static_cast<size_t>(s)];
        // The corners at the press. mouseDragGrip takes the proportion to be kept from them, not
        // from the rectangle that is being changed.
        o.lx1 = o.x1;
        o.ly1 = o.y1;
        o.lx2 = o.x2;
        o.ly2 = o.y2;
      }
    }
  } else {
    // 8.
    double distance = 0;
    const int32_t h = findObjectAt(X, Y, distance, true);
    if (h >= 0) {
      DoObjectDblClick(h);
      if (!*alive) return;
      // The double-click handler may have removed the object, so the record is looked up anew.
      TVXVObject* o = GetIndexFromObj(h) >= 0 ? &fObjHeap[static_cast<size_t>(h)] : nullptr;
      if (o != nullptr && (o->Kind == vxkTEXT || o->Kind == vxkMEMO) && distance == 0) {
        const std::vector<int32_t> was = fSelObj;
        for (int32_t s : was) {
          // The object under the mouse stays selected and gets no deselect event.
          if (s == h) continue;
          DoUserDeselectObject(s);
          if (!*alive) return;
        }
        // Read before the selection is cleared, so that the select event is left out for an object
        // that was selected already.
        const bool wasSelected = IsSelObject(h);
        fSelObj.clear();
        selectOneObject(h, false);
        if (!wasSelected) DoUserSelectObject(h);
        if (!*alive) return;
        fTextEditing = h;
        startTextEditing();
        // The step taken at this press holds the text before the edit:
        // it stays for undoing the edit.
        if (fTextEditing != -1) fVectorialChanged = true;
        Update();
      }
    }
  }
  // 9.
  if (TVXExtendedObject* user = mouseUserObjectAt(X, Y)) user->MouseDown(Button, Shift, X, Y);
}

// ---- moving -------------------------------------------------------------------------------

void TVarnexaVect::mouseDragGrip(TShiftState Shift, int32_t X, int32_t Y) {
  const std::shared_ptr<bool> alive = AliveToken();
  // Announced at each move of the drag, before anything is changed.
  DoBeforeVectorialChanged();
  if (!*alive) return;
  fObjDragging = true;
  // Outside the image the view follows the mouse; the press point moves
  // with the image, so the drag goes on to the bitmap point under it.
  const TPoint over = mouseClampToVisible(X, Y);
  if (over.X != X || over.Y != Y) {
    ScrollWhileDragging(X, Y);
    if (!*alive) return;
  }
  // A single line's dragged end snaps relative to its other end.
  if (fSelObj.size() == 1 && mouseConstrain(Shift) && (fGripping == vxgrTopLeft || fGripping == vxgrBottomRight)) {
    const TVXVObject& o = fObjHeap[static_cast<size_t>(fSelObj.front())];
    if (vmouseLineLike(o.Kind)) {
      // The fixed end is the one opposite the grip, mapped to the client because snapping works in
      // screen pixels.
      const TPoint fixed = fGripping == vxgrTopLeft ? mouseObjToClient(o, TPoint{o.x2, o.y2})
                                                     : mouseObjToClient(o, TPoint{o.x1, o.y1});
      const TPoint p = vmouseSnap(fixed, TPoint{X, Y});
      X = p.X;
      Y = p.Y;
    }
  }
  // The zoom is in percent: at 200 a drag of 10 screen pixels is 5 bitmap pixels.
  const double fx = ZoomX() > 0 ? 100.0 / ZoomX() : 1.0, fy = ZoomY() > 0 ? 100.0 / ZoomY() : 1.0;
  const int32_t totalX = static_cast<int32_t>(std::trunc((double(X) - fMousePressRaw.X) * fx));
  const int32_t totalY = static_cast<int32_t>(std::trunc((double(Y) - fMousePressRaw.Y) * fy));
  int32_t dx0 = totalX - fMoveOffX, dy0 = totalY - fMoveOffY;
  fMoveOffX = totalX;
  fMoveOffY = totalY;
  // The mouse has not yet gone a further whole bitmap pixel.
  if (dx0 == 0 && dy0 == 0) return;
  // Whether the whole selection, moved by (dx0, dy0), stays on the image.
  bool inside = true;
  // The selection is tested as one box, so its objects stop together at the image's edge and keep
  // their distances.
  if (!fAllowOutOfBitmapMoving && !fSelObj.empty()) {
    TVXLayer* layer = LayersCount() > 0 && fPressLayer < LayersCount() ? Layer(fPressLayer) : nullptr;
    TVXBitmap* bmp = layer != nullptr ? layer->Bitmap() : OwnBitmap();
    if (bmp != nullptr) {
      int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
      for (int32_t s : fSelObj) {
        const TVXVObject& o = fObjHeap[static_cast<size_t>(s)];
        l = std::min({l, o.x1, o.x2});
        t = std::min({t, o.y1, o.y2});
        r = std::max({r, o.x1, o.x2});
        b = std::max({b, o.y1, o.y2});
      }
      // The sums are 64-bit so that they cannot overflow. Without a bitmap the test is skipped and
      // the move is allowed.
      inside = int64_t(l) + dx0 >= 0 && int64_t(t) + dy0 >= 0 && int64_t(r) + dx0 <= bmp->GetWidth() &&
               int64_t(b) + dy0 <= bmp->GetHeight();
    }
  }
  // A copy, as the handlers called in the loop may change the selection.
  const std::vector<int32_t> sel = fSelObj;
  for (int32_t s : sel) {
    // Fresh for each object, so that an adjustment made for one does not carry over to the next.
    int32_t dx = dx0, dy = dy0;
    DoObjectMoveResize(s, fGripping, dx, dy);
    if (!*alive) return;
    // The handler may have removed this object.
    if (GetIndexFromObj(s) < 0) continue;
    TVXVObject& o = fObjHeap[static_cast<size_t>(s)];
    if (o.Style.Contains(vxvsSizeable) && fGripping != vxgrTranslation) {
      switch (fGripping) {
        case vxgrTopLeft: o.x1 += dx; o.y1 += dy; break;
        case vxgrBottomRight: o.x2 += dx; o.y2 += dy; break;
        case vxgrTopRight: o.x2 += dx; o.y1 += dy; break;
        case vxgrBottomLeft: o.x1 += dx; o.y2 += dy; break;
        case vxgrLeft: o.x1 += dx; break;
        case vxgrRight: o.x2 += dx; break;
        case vxgrUpper: o.y1 += dy; break;
        case vxgrBottom: o.y2 += dy; break;
        case vxgrAngle0: case vxgrAngle1: case vxgrAngle2: {
          // Relies on the three angle grips being consecutive enumerators: vxgrAngle1 gives index
          // 1.
          TPoint& p = o.AnglePoints[fGripping - vxgrAngle0];
          p.X += dx;
          p.Y += dy;
          // The rectangle stays the box of the three points, as when the
          // angle was made: hit tests and repaints go by it.
          o.x1 = std::min({o.AnglePoints[0].X, o.AnglePoints[1].X, o.AnglePoints[2].X});
          o.y1 = std::min({o.AnglePoints[0].Y, o.AnglePoints[1].Y, o.AnglePoints[2].Y});
          o.x2 = std::max({o.AnglePoints[0].X, o.AnglePoints[1].X, o.AnglePoints[2].X});
          o.y2 = std::max({o.AnglePoints[0].Y, o.AnglePoints[1].Y, o.AnglePoints[2].Y});
          break;
        }
        default: break;
      }
      if (mouseKeepAspect(Shift, o) && fGripping >= vxgrTopLeft && fGripping <= vxgrBottom &&
          fGripping != vxgrTranslation) {
        // The side grips act as corners: left and right by the width,
        // upper and bottom by the height.
        TVXVGripping g = fGripping;
        bool byWidth = true;
        switch (g) {
          // Dragging the left side lets the bottom edge follow while the top stays; the other
          // sides are treated alike with the corner named.
          case vxgrLeft: g = vxgrBottomLeft; break;
          case vxgrRight: g = vxgrBottomRight; break;
          case vxgrUpper: g = vxgrTopLeft; byWidth = false; break;
          case vxgrBottom: g = vxgrBottomRight; byWidth = false; break;
          default: break;
        }
        // The edge recomputed is the one at the dragged corner; its opposite edge stays fixed.
        const bool top = g == vxgrTopLeft || g == vxgrTopRight;
        if (byWidth) {
          // An object 100 by 50 at the press and now 160 wide gets k = 160 * 50 / 100 = 80 as its
          // height. The difference keeps its sign, so a rectangle dragged past its own edge is
          // mirrored on both axes.
          const double num = double(o.x2 - o.x1) * (o.ly2 - o.ly1), den = double(o.lx2 - o.lx1);
          // With no width now or at the press there is no proportion to apply, and the height
          // stays as dragged.
          if (num != 0 && den != 0) {
            const double k = num / den;
            if (top) o.y1 = vmouseRound(o.y2 - k); else o.y2 = vmouseRound(o.y1 + k);
          }
        } else {
          // The same with the axes exchanged: from 100 by 50 to a height of 80 gives a width of
          // 160.
          const double num = double(o.y2 - o.y1) * (o.lx2 - o.lx1), den = double(o.ly2 - o.ly1);
          if (num != 0 && den != 0) {
            const double k = num / den;
            if (top) o.x1 = vmouseRound(o.x2 - k); else o.x2 = vmouseRound(o.x1 + k);
          }
        }
      }
    }
    if (o.Style.Contains(vxvsMoveable) && fGripping == vxgrTranslation && (inside || fAllowOutOfBitmapMoving)) {
      o.x1 += dx;
      o.y1 += dy;
      o.x2 += dx;
      o.y2 += dy;
      // An angle is stored as three points and must move with its box. A polyline needs no such
      // step, because its points are mapped from the base box onto the rectangle.
      if (o.Kind == vxkANGLE)
        for (TPoint& p : o.AnglePoints) {
          p.X += dx;
          p.Y += dy;
        }
    }
  }
  Update();
}

TPoint TVarnexaVect::mouseInsertPoint(TShiftState Shift, int32_t X, int32_t Y) {
  const TPoint p0 = fMouseDownPoint;
  // A measured length ends at the last mouse position held to the visible image; the other tools
  // use the raw point.
  TPoint p = fInsertTool == miDragLen ? fLastMousePos : TPoint{X, Y};
  const bool constrain = mouseConstrain(Shift);
  switch (fInserting) {
    case vxkLINE: case vxkLINELABEL: case vxkRULER:
      if (constrain) p = vmouseSnap(p0, p);
      break;
    case vxkBOX: case vxkEXTENDED: case vxkELLIPSE:
      if (constrain) p = vmouseSquare(p0, p);
      break;
    case vxkBITMAP:
      // Here Ctrl alone does not constrain: Alt, the lock or the template's AspectRatio does.
      if (mouseKeepAspect(Shift, fNewObj)) {
        // The height follows the width in the picture's proportion.
        TVXBitmap* picture = GetObjBitmap(-1);
        if (picture != nullptr && picture->Width() > 0) {
          // For a picture 200 by 100, a band 50 wide gets a height of 50 * 100 / 200 = 25.
          const int32_t h = static_cast<int32_t>(
              std::trunc(std::abs(double(p.X) - p0.X) * picture->Height() / picture->Width()));
          // The height goes to the side of the press point on which the mouse is.
          p.Y = p.Y < p0.Y ? p0.Y - h : p0.Y + h;
        }
      }
      break;
    default: break;
  }
  return p;
}

void TVarnexaVect::mouseDrawBand() {
  if (fInserting == vxkNONE) {
    if (fRangeSelecting) DrawInsertingBox();
    return;
  }
  // Tested before the kind, because a measured length also has vxkLINE as its kind.
  if (fInsertTool == miDragLen) {
    DrawInsertingLine();
    return;
  }
  switch (fInserting) {
    case vxkLINE: case vxkLINELABEL: case vxkPOLYLINE: DrawInsertingLine(); break;
    case vxkBOX: case vxkEXTENDED: case vxkBITMAP: case vxkTEXT: case vxkMEMO: DrawInsertingBox(); break;
    case vxkELLIPSE: DrawInsertingEllipse(); break;
    case vxkRULER: DrawInsertingRuler(); break;
    case vxkANGLE: DrawInsertingAngle(); break;
    default: break;
  }
}

void TVarnexaVect::mouseEraseBand() {
  if (fInserting == vxkRULER || fInserting == vxkANGLE) {
    // Drawn by the paint: a repaint without it erases it.
    if (!fBandShown) return;
    // Cleared before the call, so that the paint it leads to leaves the band out.
    fBandShown = false;
    mouseDrawBand();
    return;
  }
  if (fInserting == vxkNONE && !fRangeSelecting) return;
  // A pmNot pen inverts the pixels, so drawing the same band again restores them. If none is
  // shown, that second drawing would put one on the screen.
  if (fBandShown || fInsertingPen->Mode() != pmNot) mouseDrawBand();
}

void TVarnexaVect::mouseShowBand() {
  // These two kinds are drawn by the paint, which needs the flag set beforehand.
  if (fInserting == vxkRULER || fInserting == vxkANGLE) fBandShown = true;
  mouseDrawBand();
}

void TVarnexaVect::mouseHover(TShiftState Shift, int32_t X, int32_t Y) {
  const std::shared_ptr<bool> alive = AliveToken();
  if (const int32_t h = mousePolylineInMaking(); h >= 0) {
    // The segment the next click would add, from the last point.
    const TVXVObject& o = fObjHeap[static_cast<size_t>(h)];
    if (o.PolyPointsCount > 0) {
      mouseEraseBand();
      // The press point is replaced by the last stored point, mapped anew at each move, so the
      // band still starts there after a scroll or a zoom. The old band was erased just before,
      // while its own points were known.
      fMouseDownPoint = mouseObjToClient(o, GetObjPolylinePoints(h, o.PolyPointsCount - 1));
      fMouseMovePoint = mouseConstrain(Shift) ? vmouseSnap(fMouseDownPoint, TPoint{X, Y}) : TPoint{X, Y};
      mouseShowBand();
    }
    if (fMouseInteractVt.Contains(miDragLen)) fMeasureHintVisible = true;
  } else if (const int32_t a = mouseAngleInMaking(); a >= 0) {
    // The next point of the angle follows the mouse.
    const TVXVObject& o = fObjHeap[static_cast<size_t>(a)];
    const int32_t placed = mouseAnglePlaced(o);
    // The band runs from the latest placed point; the lower limit keeps the index valid.
    const TPoint from = mouseObjToClient(o, o.AnglePoints[std::max(placed - 1, 0)]);
    fMouseMovePoint = mouseConstrain(Shift) ? vmouseSnap(from, TPoint{X, Y}) : TPoint{X, Y};
    mouseShowBand();
  } else if (OnObjectOver) {
    double distance = 0;
    const int32_t over = findObjectAt(X, Y, distance, false);
    if (over >= 0) {
      DoObjectOver(over);
      if (!*alive) return;
    }
  }
  // The cursor of what a press here would take.
  TCursor cursor = 0;
  if (fMouseInteractVt.Contains(miEditPolyline)) {
    // Asks for a point before a segment, as MouseDown does, so the cursor tells what a press would
    // catch.
    if (mousePolylinePointAt(X, Y) >= 0)
      cursor = Shift.Contains(ssCtrl) ? kVMouseCursorRemovePoint : kVMouseCursorMove;
    else if (mousePolylineSegmentAt(X, Y) >= 0)
      cursor = kVMouseCursorAddPoint;
  }
  // The grips are asked when point editing has claimed no cursor.
  if (cursor == 0 && fMouseInteractVt.Contains(miObjectSelect)) {
    int32_t h = -1;
    cursor = vmouseGripCursor(findGripAt(X, Y, h));
  }
  if (cursor != 0) {
    SetTempCursor(cursor, false);
    // Remembers that the cursor comes from here, so that RestoreCursor is called once and leaves a
    // cursor set elsewhere alone.
    fCursorSet = true;
  } else if (fCursorSet) {
    fCursorSet = false;
    RestoreCursor();
  }
}

void TVarnexaVect::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  // The first move after a double click is swallowed, the base class's handling included.
  // Otherwise it would count as a drag with the button held.
  if (fMouseDblClick) {
    fMouseDblClick = false;
    return;
  }
  const std::shared_ptr<bool> alive = AliveToken();
  // The hint is taken down before the view reacts and shown again at the end, at the new position.
  if (fMeasureHintVisible) eraseMeasureHint();
  TVarnexaView::MouseMove(Shift, X, Y);
  if (!*alive) return;
  if (!fLastMouseKnown || fLastMousePos != mouseClampToVisible(X, Y)) {
    fLastMousePos = mouseClampToVisible(X, Y);
    fLastMouseKnown = true;
  }
  if (!fMouseButtonDown) {
    // 1.
    mouseHover(Shift, X, Y);
    if (!*alive) return;
  } else if (const int32_t h = mousePolylineInMaking(); h >= 0) {
    // 4. Freehand: every move with the button held adds a point.
    fObjDragging = true;
    const TPoint q = fAllowOutOfBitmapPolylines ? TPoint{X, Y} : fLastMousePos;
    const TPoint b = mouseToBitmap(q.X, q.Y);
    AddPolyLinePoint(h, b.X, b.Y);
    Update();
  } else if (const int32_t a = mouseAngleInMaking(); a >= 0) {
    // 4. The next point of the angle follows the mouse.
    fObjDragging = true;
    const TVXVObject& o = fObjHeap[static_cast<size_t>(a)];
    const TPoint from = mouseObjToClient(o, o.AnglePoints[std::max(mouseAnglePlaced(o) - 1, 0)]);
    fMouseMovePoint = mouseConstrain(Shift) ? vmouseSnap(from, TPoint{X, Y}) : TPoint{X, Y};
    mouseShowBand();
  } else if (fInserting != vxkNONE) {
    // 4.
    fObjDragging = true;
    if (!fNewObj.Style.Contains(vxvsSizeable)) {
      // A template that cannot be sized is placed at its size where the
      // mouse ends: no rubber band.
      fMouseDownPoint = fMouseMovePoint = TPoint{X, Y};
    } else {
      // The order matters: erase the band at the old point, compute the new one, then draw.
      mouseEraseBand();
      fMouseMovePoint = mouseInsertPoint(Shift, X, Y);
      if (fInsertTool == miDragLen) fMeasureHintVisible = true;
      mouseShowBand();
    }
  } else if (fGripping != vxgrNone) {
    // 3.
    mouseDragGrip(Shift, X, Y);
    if (!*alive) return;
  } else if (fMouseInteractVt.Contains(miEditPolyline) && fPolylineGrip >= 0) {
    // 2. A polyline point follows the mouse.
    mouseDragPolylinePoint(X, Y);
    if (!*alive) return;
  } else if (fMouseInteractVt.Contains(miObjectSelect) && fEnableRangeObjectsSelection) {
    // 2. Range selection.
    mouseRangeSelect(Shift, X, Y);
    if (!*alive) return;
  }
  // 5.
  if (fMeasureHintVisible) showMeasureHint(fLastMousePos.X, fLastMousePos.Y);
  // User objects get enter, leave and move events while the button is up and nothing is being
  // inserted.
  if (!fMouseButtonDown && fInserting == vxkNONE) mouseTrackUserObjects(Shift, X, Y);
}

// ---- releasing -------------------------------------------------------------------------------

void TVarnexaVect::mouseFinishInsertion(int32_t X, int32_t Y) {
  const TPoint a = mouseToBitmap(fMouseDownPoint.X, fMouseDownPoint.Y);
  TRect r{a.X, a.Y, 0, 0};
  // A click without a drag takes the size held by the template.
  if (X == fMouseDownPoint.X && Y == fMouseDownPoint.Y) {
    const int32_t w = fNewObj.x2 - fNewObj.x1, h = fNewObj.y2 - fNewObj.y1;
    // A template 100 wide clicked at 200 covers 150 to 250 when centred, otherwise 200 to 300.
    if (fCenterNewObjects) {
      r.Left -= w / 2;
      r.Top -= h / 2;
    }
    r.Right = r.Left + w;
    r.Bottom = r.Top + h;
  } else {
    const TPoint b = mouseToBitmap(X, Y);
    // The dragged corners are taken as they are, so x2 may be less than x1.
    r.Right = b.X;
    r.Bottom = b.Y;
  }
  const std::shared_ptr<bool> alive = AliveToken();
  // Measuring makes no object and leaves before the change is announced.
  if (fInsertTool == miDragLen) {
    // The measurement ends: its hint goes and the length is told.
    const double length = measureDragLength(TPoint{X, Y});
    eraseMeasureHint();
    // The hint stays on if a tool that measures an area or a line is active as well.
    fMeasureHintVisible = fMouseInteractVt.Contains(miArea) || fMouseInteractVt.Contains(miLineLen);
    if (OnDragLenEnd) OnDragLenEnd(this, length);
    return;
  }
  DoBeforeVectorialChanged();
  if (!*alive) return;
  const VMouseTemplateShape shape(fNewObj);
  fNewObj.Kind = fInserting;
  fNewObj.x1 = r.Left;
  fNewObj.y1 = r.Top;
  fNewObj.x2 = r.Right;
  fNewObj.y2 = r.Bottom;
  fNewObj.Layer = fPressLayer;
  const int32_t h = AddNewObject();
  if (!*alive) return;
  // Put back before DoNewObject runs, so its handler sees the template with its own size and kind.
  shape.restore(fNewObj);
  fSelObj.clear();
  selectOneObject(h, false);
  DoNewObject(h);
  if (!*alive) return;
  // Tells mouseDropUnchangedUndo to keep the step taken at the press.
  fNewObjMade = true;
  // New text goes straight into editing, and DoVectorialChanged is not called here in that case.
  if ((fInserting == vxkTEXT || fInserting == vxkMEMO) && fObjEditOnNewText) {
    fTextEditing = h;
    startTextEditing();
  } else {
    DoVectorialChanged();
  }
}

void TVarnexaVect::mouseDropUnchangedUndo() {
  // The step stays if an object was made or changed; otherwise it must be one that this press
  // really took.
  if (fNewObjMade || !fObjAutoUndo || !fSavedUndo || fVectorialChanged) return;
  fSavedUndo = false;
  // Objects have an undo list of their own in this mode, so the step can be taken off it directly.
  if (fObjUndoMode == vxumSeparated) {
    ObjClearUndo();
    // The step that made room for it comes back.
    if (fObjUndoEvicted) fObjUndoList.insert(fObjUndoList.begin(), std::move(fObjUndoEvicted));
    return;
  }
  // Shared: the newest object step of the processor's list.
  TVarnexaProc* proc = Proc();
  if (proc == nullptr) return;
  // The processor's list also holds other steps. The search stops at the first object step found,
  // so one step is removed and the rest stay.
  const int32_t count = proc->UndoCount();
  for (int32_t i = 0; i < count; ++i) {
    TVXUndoSource source = vxuUnknown;
    int32_t operation = 0;
    proc->GetUndoInfo(i, source, operation);
    if (source != vxuObject) continue;
    proc->ClearUndoAt(i);
    return;
  }
}

void TVarnexaVect::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const std::shared_ptr<bool> alive = AliveToken();
  TVarnexaView::MouseUp(Button, Shift, X, Y);
  if (!*alive) return;
  // 1.
  fMouseDblClick = Shift.Contains(ssDouble);
  // 2.
  if (Button != mbLeft || !fMouseButtonDown) return;
  fMouseButtonDown = false;
  // The press started a text edit, and the release must not act on the selection beneath it.
  if (fTextEditing != -1) return;
  // Angle points are placed by the press, so the release just ends the drag. Leaving here also
  // keeps the undo step for the object under construction.
  if (mouseAngleInMaking() >= 0) {
    fObjDragging = false;
    return;
  }
  if (mousePolylineInMaking() >= 0) {
    fObjDragging = false;
    // In the other ending modes the line stays open for further points. With vxemMouseUp it is
    // finished and the release goes on with fInserting at vxkNONE.
    if (fPolylineEndingMode != vxemMouseUp) return;
    mouseFinishPolyline();
    if (!*alive) return;
  }
  if (fRangeSelecting) {
    // Erased while fRangeSelecting is still set, without which mouseEraseBand would return at
    // once.
    mouseEraseBand();
    fRangeSelecting = false;
  }
  const bool unmoved = X == fMousePressRaw.X && Y == fMousePressRaw.Y;
  // Saved because fObjDragging is cleared before its last use below.
  const bool wasDragging = fObjDragging;
  if (fInserting == vxkNONE) {
    // 3.
    const bool gripDragged = fGripping != vxgrNone && wasDragging && !(fGripping == vxgrTranslation && unmoved);
    if (!gripDragged && (fMouseInteractVt.Contains(miObjectSelect) || fMouseInteractVt.Contains(miEditPolyline)) &&
        unmoved && (!fSelectOnMouseDown || fSelDeferred)) {
      // Reached by a click without movement, either because selection waits for the release or
      // because the press left it pending on a selected object.
      mouseSelectAt(X, Y, Shift, false);
      if (!*alive) return;
    }
    if (gripDragged) {
      for (int32_t s : fSelObj) {
        TVXVObject& o = fObjHeap[static_cast<size_t>(s)];
        // These keep their direction. Other kinds may have been dragged past their own edge and
        // get their corners ordered again.
        if (vmouseLineLike(o.Kind) || o.Kind == vxkPOLYLINE) continue;
        if (o.x1 > o.x2) std::swap(o.x1, o.x2);
        if (o.y1 > o.y2) std::swap(o.y1, o.y2);
      }
      DoVectorialChanged();
      if (!*alive) return;
    }
  } else {
    // 4.
    TPoint end = unmoved ? fMouseDownPoint : TPoint{X, Y};
    if (wasDragging && fNewObj.Style.Contains(vxvsSizeable)) {
      mouseEraseBand();
      // Computed again from the release point with the same constraints, so the object matches the
      // band last shown.
      end = mouseInsertPoint(Shift, X, Y);
    }
    fBandShown = false;
    mouseFinishInsertion(end.X, end.Y);
    if (!*alive) return;
  }
  // 5.
  if (fMouseInteractVt.Contains(miEditPolyline)) {
    const bool before = fPolylinePointMoved;
    // Announces a removal or an insertion, which is still to come; a dragged point was announced
    // by mouseDragPolylinePoint already.
    if (!before && (fPolylineGrip >= 0 || fPolylineIntraGrip >= 0) && mouseEditedPolyline() != nullptr &&
        (fPolylineIntraGrip >= 0 || Shift.Contains(ssCtrl))) {
      DoBeforeVectorialChanged();
      if (!*alive) return;
    }
    const bool edited = mouseEditPolylineOnRelease(Shift, X, Y);
    // A point dragged, removed or inserted is a change of the objects:
    // the undo step taken at the press stays.
    if (edited || before) {
      DoVectorialChanged();
      if (!*alive) return;
    }
  }
  fPolylineGrip = -1;
  fPolylineIntraGrip = -1;
  fPolylinePointMoved = false;
  // 6.
  Update();
  // Reset after mouseFinishInsertion, which reads the kind from it. Unfinished polylines and
  // angles have returned earlier and keep theirs.
  fInserting = vxkNONE;
  fBandShown = false;
  fGripping = vxgrNone;
  fObjDragging = false;
  fSelDeferred = false;
  if (wasDragging && HandleAllocated()) Invalidate();
  // 7.
  if (fMouseInteractVt.Contains(miObjectSelect)) {
    // A release over an object reports a click on it, also after a drag.
    double distance = 0;
    const int32_t h = findObjectAt(X, Y, distance, false);
    if (h >= 0) {
      DoObjectClick(h);
      if (!*alive) return;
    }
  }
  // 8. An interaction that changed nothing leaves no undo step behind.
  mouseDropUnchangedUndo();
  // 9.
  if (TVXExtendedObject* user = mouseUserObjectAt(X, Y)) user->MouseUp(Button, Shift, X, Y);
}

}  // namespace varnexa
