// The mouse interaction of the vector viewer: selecting objects by click,
// moving and resizing the selection by its grips, and inserting objects of
// the template's kind by press, drag and release.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "bitmap/bitmap.h"
#include "layers/layer.h"
#include "platform/gui/graphics.h"
#include "foundation/vxsettings.h"
#include "platform/gui/keyboard.h"
#include "vect/varnexa_vect.h"

namespace varnexa {

namespace {

// The insertion tools in the order in which they win, with the kind each
// one inserts.
struct VMouseInsertTool {
  TVXMouseInteractVtItem Tool;
  TVXVObjectKind Kind;
};
constexpr VMouseInsertTool kVMouseInsertTools[] = {
    {miPutLine, vxkLINE},     {miPutLineLabel, vxkLINELABEL}, {miPutRuler, vxkRULER}, {miPutBox, vxkBOX},
    {miPutEllipse, vxkELLIPSE}, {miPutBitmap, vxkBITMAP},       {miPutText, vxkTEXT},   {miPutMemo, vxkMEMO},
    {miDragLen, vxkLINE},     {miPutExtendedObject, vxkEXTENDED}};

bool vmouseLineLike(TVXVObjectKind Kind) noexcept {
  return Kind == vxkLINE || Kind == vxkRULER || Kind == vxkLINELABEL;
}

// Rounds halves to even, as the aspect rule asks.
int32_t vmouseRound(double v) noexcept { return static_cast<int32_t>(std::nearbyint(v)); }

// The current point of a square (or circle) from P0 on the mouse's side.
TPoint vmouseSquare(TPoint P0, TPoint P) noexcept {
  const int32_t d = std::max(std::abs(P.X - P0.X), std::abs(P.Y - P0.Y));
  return TPoint{P.X < P0.X ? P0.X - d : P0.X + d, P.Y < P0.Y ? P0.Y - d : P0.Y + d};
}

// Snaps P relative to the fixed point P0: vertical or horizontal outside a
// band of 30 screen pixels, else a 45-degree diagonal on the mouse's side.
TPoint vmouseSnap(TPoint P0, TPoint P) noexcept {
  const int32_t dx = std::abs(P0.X - P.X), dy = std::abs(P0.Y - P.Y);
  if (dx + 30 < dy) return TPoint{P0.X, P.Y};
  if (dy < dx - 30) return TPoint{P.X, P0.Y};
  const int32_t d = std::max(dx, dy);
  return TPoint{P.X < P0.X ? P0.X - d : P0.X + d, P.Y < P0.Y ? P0.Y - d : P0.Y + d};
}

// The current point of an insertion of Kind dragged to P, with Constrain.
TPoint vmouseInsertPoint(TVXVObjectKind Kind, TPoint P0, TPoint P, bool Constrain) noexcept {
  if (!Constrain) return P;
  switch (Kind) {
    case vxkLINE: case vxkLINELABEL: case vxkRULER: return vmouseSnap(P0, P);
    case vxkBOX: case vxkEXTENDED: case vxkELLIPSE: return vmouseSquare(P0, P);
    default: return P;
  }
}

}  // namespace

bool TVarnexaVect::mouseConstrain(TShiftState Shift) const noexcept {
  return Shift.Contains(ssCtrl) || Shift.Contains(ssAlt) || ShiftKeyLock().Contains(vxssAlt_MaintainAR);
}

bool TVarnexaVect::mouseKeepAspect(TShiftState Shift, const TVXVObject& Obj) const noexcept {
  return Shift.Contains(ssAlt) || ShiftKeyLock().Contains(vxssAlt_MaintainAR) || Obj.AspectRatio;
}

TPoint TVarnexaVect::mouseToBitmap(int32_t X, int32_t Y) {
  TVXLayer* layer = LayersCount() > 0 && fPressLayer < LayersCount() ? Layer(fPressLayer) : nullptr;
  if (layer != nullptr) return TPoint{layer->ConvXScr2Bmp(X), layer->ConvYScr2Bmp(Y)};
  return TPoint{XScr2Bmp(X), YScr2Bmp(Y)};
}

void TVarnexaVect::mouseSelectAt(int32_t X, int32_t Y, TShiftState Shift, bool Press) {
  double distance = 0;
  const int32_t h = findObjectAt(X, Y, distance, true);
  const bool shift = Shift.Contains(ssShift);
  // Every selected object but Keep leaves the selection, each told so.
  const auto deselectOthers = [this](int32_t Keep) {
    const std::vector<int32_t> was = fSelObj;
    for (int32_t s : was) {
      if (s == Keep) continue;
      deselectOneObject(s, false);
      DoUserDeselectObject(s);
    }
  };
  fSelDeferred = false;
  if (h < 0) {
    if (!shift) deselectOthers(-1);
  } else if (!IsSelObject(h)) {
    if (!shift) deselectOthers(-1);
    selectOneObject(h, true);
    DoUserSelectObject(h);
  } else if (Press && fSelectOnMouseDown) {
    // Left to the release, so that a multi-selection can be dragged.
    fSelDeferred = true;
  } else if (!shift) {
    deselectOthers(h);
  } else {
    deselectOneObject(h, true);
    DoUserDeselectObject(h);
  }
  Update();
}

int32_t TVarnexaVect::mousePolylineInMaking() const noexcept {
  if (fInserting != vxkPOLYLINE || fPolylineMaking < 0 || GetIndexFromObj(fPolylineMaking) < 0) return -1;
  return fPolylineMaking;
}

void TVarnexaVect::mouseFinishPolyline() {
  const int32_t h = mousePolylineInMaking();
  fInserting = vxkNONE;
  fPolylineMaking = -1;
  if (h < 0) return;
  TVXVObject& o = fObjHeap[static_cast<size_t>(h)];
  if (fPolylineClosingMode == vxcmAlways) {
    o.PolyClosed = true;
  } else if (fPolylineClosingMode == vxcmOnNearFinish && o.PolyPointsCount > 1) {
    const TPoint first = o.PolyPoints[0], last = o.PolyPoints[static_cast<size_t>(o.PolyPointsCount - 1)];
    const int32_t d = VXGetGlobalSettings()->PolygonAutoCloseDistance;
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

void TVarnexaVect::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const std::shared_ptr<bool> alive = AliveToken();
  TVarnexaView::MouseDown(Button, Shift, X, Y);
  if (!*alive) return;
  fMouseDblClick = Shift.Contains(ssDouble);
  fPressLayer = FindLayerAt(X, Y, false);
  if (fPressLayer < 0 || fPressLayer >= LayersCount()) fPressLayer = 0;
  fVectorialChanged = false;
  fSelDeferred = false;
  if (Button != mbLeft || IsEmpty()) return;
  fMouseButtonDown = true;
  if (fTextEditing != -1) {
    endTextEditing();
    fTextEditing = -1;
    Update();
  }
  fPolylineIntraGrip = -1;
  if (fInserting == vxkNONE) {
    fNewObjMade = false;
    autoUndoStep();
  }
  fMouseDownPoint = TPoint{X, Y};
  fMouseMovePoint = fMouseDownPoint;
  fMoveOffX = fMoveOffY = 0;
  for (const VMouseInsertTool& t : kVMouseInsertTools) {
    if (!fMouseInteractVt.Contains(t.Tool)) continue;
    fInserting = t.Kind;
    fInsertTool = t.Tool;
    fBandShown = false;
    return;
  }
  // Incomplete: the angle construction (miPutAngle) and the polyline point
  // editing (miEditPolyline) are not built; a press with those tools does
  // nothing.
  if (fMouseInteractVt.Contains(miPutAngle)) return;
  if (fMouseInteractVt.Contains(miPutPolyLine)) {
    const TPoint p = mouseToBitmap(X, Y);
    const int32_t h = mousePolylineInMaking();
    if (h < 0) {
      fNewObj.Kind = vxkPOLYLINE;
      fNewObj.x1 = fNewObj.y1 = 1000000;
      fNewObj.x2 = fNewObj.y2 = -1000000;
      fNewObj.PolyPoints.clear();
      fNewObj.PolyPointsCount = fNewObj.PolyPointsAllocated = 0;
      fNewObj.PolyClosed = false;
      fNewObj.Layer = fPressLayer;
      fPolylineMaking = AddNewObject();
      if (!*alive) return;
      AddPolyLinePoint(fPolylineMaking, p.X, p.Y);
      fSelObj.clear();
      fNewObjMade = true;
      fInserting = vxkPOLYLINE;
      fInsertTool = miPutPolyLine;
      Update();
      return;
    }
    TPoint q{X, Y};
    TVXVObject& o = fObjHeap[static_cast<size_t>(h)];
    if (mouseConstrain(Shift) && o.PolyPointsCount > 0) {
      const TPoint last = o.PolyPoints[static_cast<size_t>(o.PolyPointsCount - 1)];
      q = vmouseSnap(TPoint{objMapX(o, last.X, ObjDrawMapping{1, true}), objMapY(o, last.Y, ObjDrawMapping{1, true})},
                     q);
    }
    TPoint b = mouseToBitmap(q.X, q.Y);
    if (!fAllowOutOfBitmapPolylines) {
      TVXLayer* layer = LayersCount() > 0 && fPressLayer < LayersCount() ? Layer(fPressLayer) : nullptr;
      if (TVXBitmap* bmp = layer != nullptr ? layer->Bitmap() : OwnBitmap()) {
        b.X = std::clamp(b.X, 0, std::max(bmp->GetWidth() - 1, 0));
        b.Y = std::clamp(b.Y, 0, std::max(bmp->GetHeight() - 1, 0));
      }
    }
    AddPolyLinePoint(h, b.X, b.Y);
    if (fMouseDblClick && fPolylineEndingMode == vxemDoubleClick) mouseFinishPolyline();
    Update();
    return;
  }
  if (fMouseInteractVt.Contains(miEditPolyline)) return;
  if (!fMouseInteractVt.Contains(miObjectSelect)) return;
  if (!fMouseDblClick) {
    int32_t h = -1;
    fGripping = findGripAt(X, Y, h);
    if ((fGripping == vxgrNone || (fGripping == vxgrTranslation && !fUseCentralGrip)) && fSelectOnMouseDown) {
      mouseSelectAt(X, Y, Shift, true);
      if (!*alive) return;
      fGripping = findGripAt(X, Y, h);
    }
    if (fGripping != vxgrNone) {
      for (int32_t s : fSelObj) {
        TVXVObject& o = fObjHeap[static_cast<size_t>(s)];
        o.lx1 = o.x1;
        o.ly1 = o.y1;
        o.lx2 = o.x2;
        o.ly2 = o.y2;
      }
    }
  } else {
    double distance = 0;
    const int32_t h = findObjectAt(X, Y, distance, true);
    if (h >= 0) {
      DoObjectDblClick(h);
      if (!*alive) return;
      TVXVObject* o = GetObjRecord(h);
      if (o != nullptr && (o->Kind == vxkTEXT || o->Kind == vxkMEMO) && distance == 0) {
        const std::vector<int32_t> was = fSelObj;
        for (int32_t s : was) {
          if (s == h) continue;
          DoUserDeselectObject(s);
          if (!*alive) return;
        }
        const bool wasSelected = IsSelObject(h);
        fSelObj.clear();
        selectOneObject(h, false);
        if (!wasSelected) DoUserSelectObject(h);
        if (!*alive) return;
        fTextEditing = h;
        startTextEditing();
        Update();
      }
    }
  }
  // Incomplete: user-defined objects under the press and the release do not
  // get their own MouseDown and MouseUp yet.
}

void TVarnexaVect::mouseDragGrip(TShiftState Shift, int32_t X, int32_t Y) {
  DoBeforeVectorialChanged();
  fObjDragging = true;
  // Incomplete: the scrolling while the mouse is outside the image is not
  // built.
  // A single line's dragged end snaps relative to its other end.
  if (fSelObj.size() == 1 && mouseConstrain(Shift) && (fGripping == vxgrTopLeft || fGripping == vxgrBottomRight)) {
    const TVXVObject& o = fObjHeap[static_cast<size_t>(fSelObj.front())];
    if (vmouseLineLike(o.Kind)) {
      const ObjDrawMapping m{1, true};
      const TPoint fixed = fGripping == vxgrTopLeft ? TPoint{objMapX(o, o.x2, m), objMapY(o, o.y2, m)}
                                                     : TPoint{objMapX(o, o.x1, m), objMapY(o, o.y1, m)};
      const TPoint p = vmouseSnap(fixed, TPoint{X, Y});
      X = p.X;
      Y = p.Y;
    }
  }
  const double fx = ZoomX() > 0 ? 100.0 / ZoomX() : 1.0, fy = ZoomY() > 0 ? 100.0 / ZoomY() : 1.0;
  const int32_t totalX = static_cast<int32_t>(std::trunc((X - fMouseDownPoint.X) * fx));
  const int32_t totalY = static_cast<int32_t>(std::trunc((Y - fMouseDownPoint.Y) * fy));
  int32_t dx0 = totalX - fMoveOffX, dy0 = totalY - fMoveOffY;
  fMoveOffX = totalX;
  fMoveOffY = totalY;
  if (dx0 == 0 && dy0 == 0) return;
  // Whether the whole selection, moved by (dx0, dy0), stays on the image.
  bool inside = true;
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
      inside = int64_t(l) + dx0 >= 0 && int64_t(t) + dy0 >= 0 && int64_t(r) + dx0 <= bmp->GetWidth() &&
               int64_t(b) + dy0 <= bmp->GetHeight();
    }
  }
  const std::vector<int32_t> sel = fSelObj;
  for (int32_t s : sel) {
    int32_t dx = dx0, dy = dy0;
    DoObjectMoveResize(s, fGripping, dx, dy);
    TVXVObject* op = GetObjRecord(s);
    if (op == nullptr) continue;
    TVXVObject& o = *op;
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
          TPoint& p = o.AnglePoints[fGripping - vxgrAngle0];
          p.X += dx;
          p.Y += dy;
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
          case vxgrLeft: g = vxgrBottomLeft; break;
          case vxgrRight: g = vxgrBottomRight; break;
          case vxgrUpper: g = vxgrTopLeft; byWidth = false; break;
          case vxgrBottom: g = vxgrBottomRight; byWidth = false; break;
          default: break;
        }
        const bool top = g == vxgrTopLeft || g == vxgrTopRight;
        if (byWidth) {
          const double num = double(o.x2 - o.x1) * (o.ly2 - o.ly1), den = double(o.lx2 - o.lx1);
          if (num != 0 && den != 0) {
            const double k = num / den;
            if (top) o.y1 = vmouseRound(o.y2 - k); else o.y2 = vmouseRound(o.y1 + k);
          }
        } else {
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
      if (o.Kind == vxkANGLE)
        for (TPoint& p : o.AnglePoints) {
          p.X += dx;
          p.Y += dy;
        }
    }
  }
  Update();
}

void TVarnexaVect::mouseDrawBand() {
  if (fInserting == vxkNONE) {
    if (fRangeSelecting) DrawInsertingBox();
    return;
  }
  if (fInsertTool == miDragLen) {
    DrawInsertingLine();
    return;
  }
  switch (fInserting) {
    case vxkLINE: case vxkLINELABEL: DrawInsertingLine(); break;
    case vxkBOX: case vxkEXTENDED: case vxkBITMAP: case vxkTEXT: case vxkMEMO: DrawInsertingBox(); break;
    case vxkELLIPSE: DrawInsertingEllipse(); break;
    default: break;
  }
}

void TVarnexaVect::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (fMouseDblClick) {
    fMouseDblClick = false;
    return;
  }
  const std::shared_ptr<bool> alive = AliveToken();
  TVarnexaView::MouseMove(Shift, X, Y);
  if (!*alive) return;
  fLastMousePos = TPoint{X, Y};
  fLastMouseKnown = true;
  if (!fMouseButtonDown) {
    // Incomplete: the hover feedback (polyline and angle rubber bands,
    // DoObjectOver, the grip cursors) and the MouseEnter/MouseLeave/MouseMove
    // of user-defined objects are not built.
    return;
  }
  if (const int32_t h = mousePolylineInMaking(); h >= 0) {
    // Freehand: every move with the button held adds a point.
    fObjDragging = true;
    const TPoint b = mouseToBitmap(X, Y);
    AddPolyLinePoint(h, b.X, b.Y);
    Update();
    return;
  }
  if (fInserting != vxkNONE) {
    fObjDragging = true;
    if (!fNewObj.Style.Contains(vxvsSizeable)) {
      // A template that cannot be sized is placed at its size where the
      // mouse ends: no rubber band.
      fMouseDownPoint = fMouseMovePoint = TPoint{X, Y};
      return;
    }
    // The band shown so far goes (the inverting band only when it shows).
    if (fBandShown || fInsertingPen->Mode() != pmNot) mouseDrawBand();
    fMouseMovePoint = vmouseInsertPoint(fInserting, fMouseDownPoint, TPoint{X, Y}, mouseConstrain(Shift));
    // Incomplete: a bitmap keeping its picture's aspect, the ruler and the
    // angle being inserted and the measurement hint of miDragLen are not
    // built; those follow the mouse without more.
    mouseDrawBand();
    return;
  }
  if (fGripping != vxgrNone) {
    mouseDragGrip(Shift, X, Y);
    return;
  }
  // Incomplete: dragging a polyline point (miEditPolyline) is not built.
  if (!fMouseInteractVt.Contains(miObjectSelect) || !fEnableRangeObjectsSelection) return;
  // Range selection: the objects wholly inside the rubber band.
  if (fRangeSelecting && (fBandShown || fInsertingPen->Mode() != pmNot)) mouseDrawBand();
  fRangeSelecting = true;
  fMouseMovePoint = TPoint{X, Y};
  mouseDrawBand();
  if (!Shift.Contains(ssShift)) fSelObj.clear();
  const TPoint a = mouseToBitmap(fMouseDownPoint.X, fMouseDownPoint.Y), b = mouseToBitmap(X, Y);
  const int32_t l = std::min(a.X, b.X), t = std::min(a.Y, b.Y), r = std::max(a.X, b.X), bt = std::max(a.Y, b.Y);
  for (int32_t h : fObj) {
    const TVXVObject& o = fObjHeap[static_cast<size_t>(h)];
    if (!o.Style.Contains(vxvsSelectable) || !o.Style.Contains(vxvsVisible) || IsSelObject(h)) continue;
    if (fObjAnchorToLayers && o.Layer != fPressLayer) continue;
    if (std::min(o.x1, o.x2) >= l && std::max(o.x1, o.x2) <= r && std::min(o.y1, o.y2) >= t &&
        std::max(o.y1, o.y2) <= bt)
      selectOneObject(h, true);
  }
  if (OnSelectObject) OnSelectObject(this);
  if (!*alive) return;
  Update();
}

void TVarnexaVect::mouseFinishInsertion(int32_t X, int32_t Y) {
  const TPoint a = mouseToBitmap(fMouseDownPoint.X, fMouseDownPoint.Y);
  TRect r{a.X, a.Y, 0, 0};
  if (X == fMouseDownPoint.X && Y == fMouseDownPoint.Y) {
    const int32_t w = fNewObj.x2 - fNewObj.x1, h = fNewObj.y2 - fNewObj.y1;
    if (fCenterNewObjects) {
      r.Left -= w / 2;
      r.Top -= h / 2;
    }
    r.Right = r.Left + w;
    r.Bottom = r.Top + h;
  } else {
    const TPoint b = mouseToBitmap(X, Y);
    r.Right = b.X;
    r.Bottom = b.Y;
  }
  if (fInsertTool == miDragLen) {
    // Incomplete: the length measured by miDragLen (the hint and
    // OnDragLenEnd) is not built.
    return;
  }
  DoBeforeVectorialChanged();
  fNewObj.Kind = fInserting;
  fNewObj.x1 = r.Left;
  fNewObj.y1 = r.Top;
  fNewObj.x2 = r.Right;
  fNewObj.y2 = r.Bottom;
  fNewObj.Layer = fPressLayer;
  const std::shared_ptr<bool> alive = AliveToken();
  const int32_t h = AddNewObject();
  if (!*alive) return;
  fSelObj.clear();
  selectOneObject(h, false);
  DoNewObject(h);
  if (!*alive) return;
  fNewObjMade = true;
  if ((fInserting == vxkTEXT || fInserting == vxkMEMO) && fObjEditOnNewText) {
    fTextEditing = h;
    startTextEditing();
  } else {
    DoVectorialChanged();
  }
}

void TVarnexaVect::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const std::shared_ptr<bool> alive = AliveToken();
  TVarnexaView::MouseUp(Button, Shift, X, Y);
  if (!*alive) return;
  fMouseDblClick = Shift.Contains(ssDouble);
  if (Button != mbLeft || !fMouseButtonDown) return;
  fMouseButtonDown = false;
  if (fTextEditing != -1) return;
  if (mousePolylineInMaking() >= 0) {
    fObjDragging = false;
    if (fPolylineEndingMode == vxemMouseUp) mouseFinishPolyline();
    return;
  }
  if (fRangeSelecting) {
    if (fBandShown || fInsertingPen->Mode() != pmNot) mouseDrawBand();
    fRangeSelecting = false;
  }
  const bool unmoved = X == fMouseDownPoint.X && Y == fMouseDownPoint.Y;
  const bool wasDragging = fObjDragging;
  if (fInserting == vxkNONE) {
    const bool gripDragged = fGripping != vxgrNone && wasDragging && !(fGripping == vxgrTranslation && unmoved);
    if (!gripDragged && (fMouseInteractVt.Contains(miObjectSelect) || fMouseInteractVt.Contains(miEditPolyline)) &&
        unmoved && (!fSelectOnMouseDown || fSelDeferred)) {
      mouseSelectAt(X, Y, Shift, false);
      if (!*alive) return;
    }
    if (gripDragged) {
      for (int32_t s : fSelObj) {
        TVXVObject& o = fObjHeap[static_cast<size_t>(s)];
        if (vmouseLineLike(o.Kind) || o.Kind == vxkPOLYLINE) continue;
        if (o.x1 > o.x2) std::swap(o.x1, o.x2);
        if (o.y1 > o.y2) std::swap(o.y1, o.y2);
      }
      DoVectorialChanged();
      if (!*alive) return;
    }
  } else {
    TPoint end{X, Y};
    if (wasDragging && fNewObj.Style.Contains(vxvsSizeable)) {
      if (fBandShown || fInsertingPen->Mode() != pmNot) mouseDrawBand();
      end = vmouseInsertPoint(fInserting, fMouseDownPoint, end, mouseConstrain(Shift));
    }
    mouseFinishInsertion(end.X, end.Y);
    if (!*alive) return;
  }
  Update();
  fInserting = vxkNONE;
  fBandShown = false;
  fGripping = vxgrNone;
  fObjDragging = false;
  fSelDeferred = false;
  if (fMouseInteractVt.Contains(miObjectSelect)) {
    double distance = 0;
    const int32_t h = findObjectAt(X, Y, distance, false);
    if (h >= 0) {
      DoObjectClick(h);
      if (!*alive) return;
    }
  }
  // An interaction that changed nothing leaves no undo step behind.
  if (!fNewObjMade && fObjAutoUndo && fSavedUndo && !fVectorialChanged) {
    if (fObjUndoMode == vxumSeparated) {
      ObjClearUndo();
    }
    // Incomplete: in shared undo mode the processor's last vector entry is
    // not dropped yet.
    fSavedUndo = false;
  }
}

}  // namespace varnexa
