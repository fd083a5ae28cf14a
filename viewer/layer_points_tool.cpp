/*
 * Lets the user draw line, polyline and angle layers point by point, and drag, insert, curve or
 * delete the points of layers already there. A press either picks an existing point or records a
 * starting point; later moves then go to editStep or to creationStep, which inserts the layer on
 * the first real move. Releases, double clicks, further presses and Enter lead to endEditing or
 * endCreation, while Cancel drops the step through resetStep. Layers are held as an index and a
 * pointer that are checked against the view again after handlers have run. In ruler mode the drawn
 * layer is only a measurement, and ending it removes it.
 */
#include "viewer/layer_points_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/number_texts.h"
#include "foundation/plane_geometry.h"
#include "foundation/ui/dpi_placement.h"
#include "foundation/vxsettings.h"
#include "foundation/word_ids.h"
#include "foundation/word_lookup.h"
#include "layers/angle_layer.h"
#include "layers/layer.h"
#include "layers/layer_drawing.h"
#include "layers/line_layer.h"
#include "layers/polyline_layer.h"
#include "platform/gui/graphics.h"
#include "platform/gui/keyboard.h"
#include "platform/rtl/rtl_math.h"
#include "platform/rtl/string_format.h"
#include "platform/widgets/application.h"
#include "procfront/proc_component.h"
#include "procfront/undo.h"
#include "viewer/layer_create_tool.h"
#include "viewer/layer_tools_p.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// Operation codes of the interaction hints and of the undo step.
constexpr int32_t kPointsHintLineCreate = 116;
constexpr int32_t kPointsHintPolylineCreate = 117;
constexpr int32_t kPointsHintAngleCreate = 132;
constexpr int32_t kPointsHintEdit = 129;
constexpr int32_t kPointsUndoOp = 129;
// Cursors: the cross, the move box, the cross with plus and with minus.
constexpr TCursor kPointsCrossCursor = 1785;
constexpr TCursor kPointsMoveCursor = 1790;
constexpr TCursor kPointsAddCursor = 1791;
constexpr TCursor kPointsDeleteCursor = 1792;
// A freehand stroke keeps a point once both axes moved this far.
constexpr int32_t kPointsFreehandStep = 3;
// A dragged point moves once one axis left this distance from its start.
constexpr int32_t kPointsEditDeadZone = 2;
// A created layer narrower and lower than this (bitmap pixels) goes.
constexpr int32_t kPointsMinSize = 5;

int32_t pointsRound(double Value) { return static_cast<int32_t>(Round(Value)); }

// The hint of a line: its length and its direction as the user reads it.
std::string pointsLineHint(TVXLineLayer& Line) {
  // The single correction keeps the result within a full turn: a rotation of 90 reads as 180,
  // while 300 gives -30 and reads as 330.
  int32_t angle = 270 - pointsRound(Line.Rotate());
  if (angle < 0) angle += 360;
  return std::to_string(Line.LineLength()) + "px " + std::to_string(angle) + "\u00B0";
}

// An angle in the angle layer's own label format.
std::string pointsAngleHint(TVXAngleLayer& Angle, double Value) {
  // The layer's number of decimals is forced into 0 to 18 before it reaches the formatter.
  const std::string text = VXFloatToStrDecimals(std::clamp(Angle.LabelDecimalPlaces(), 0, 18), true, Value);
  try {
    // The label text is used as a format string, so a text that Format rejects throws; the hint
    // then falls back to the bare number.
    return Format(Angle.LabelText(), {text});
  } catch (const std::exception&) {
    return text;
  }
}

}  // namespace

TVXLayerPointsInteraction::TVXLayerPointsInteraction(TVarnexaView* Owner) : TVXUserInteraction(Owner) {
  fCancelOnModeChange = true;
}

// ---- helpers -------------------------------------------------------------------------------

TVXLayer* TVXLayerPointsInteraction::liveLayer(int32_t& Idx, TVXLayer* Layer) const {
  // Idx is passed by reference and refreshed here, because adding or removing other layers shifts
  // positions: if layer 1 goes, a layer held at index 3 is found again at 2. When the layer is not
  // found, Idx becomes -1, which the callers read as no layer.
  if (Idx < 0 || Layer == nullptr) {
    Idx = -1;
    return nullptr;
  }
  // Only the address is compared: a removed layer is never read.
  Idx = Owner()->IndexOfLayer(Layer);
  return Idx >= 0 ? Layer : nullptr;
}

// Call this again after anything that can run a handler, and use fCreatingLayerIdx only
// afterwards. Once the layer has left the view, both the index and the pointer are cleared.
TVXLayer* TVXLayerPointsInteraction::creatingLayer() {
  TVXLayer* layer = liveLayer(fCreatingLayerIdx, fCreatingLayer);
  if (layer == nullptr) fCreatingLayer = nullptr;
  return layer;
}

// Works like creatingLayer, but also forgets the picked point, since a point index means nothing
// without its layer.
TVXLayer* TVXLayerPointsInteraction::editingLayer() {
  TVXLayer* layer = liveLayer(fEditingLayerIdx, fEditingLayer);
  if (layer == nullptr) {
    fEditingLayer = nullptr;
    fEditingLayerPt = -1;
  }
  return layer;
}

// The point goes to bitmap pixels, is limited to layer 0 and comes back to screen coordinates, so
// even a point inside the bounds moves to the screen position of its bitmap pixel. The far edge is
// included: with layer 0 at 0 and 100 wide, 130 becomes 100 and 100 stays. Measurements are not
// bounded.
void TVXLayerPointsInteraction::clampPoint(TDPoint& Pt) const {
  if (fRulerMode) return;
  TVarnexaView* view = Owner();
  TVXLayer* layer0 = nullptr;
  if (!detail::layerToolBoundedByLayer0(*view, layer0)) return;
  const int32_t bx = std::clamp(view->XScr2Bmp(pointsRound(Pt.X)), layer0->PosX(), layer0->PosX() + layer0->Width());
  const int32_t by = std::clamp(view->YScr2Bmp(pointsRound(Pt.Y)), layer0->PosY(), layer0->PosY() + layer0->Height());
  Pt = TDPoint{double(view->XBmp2Scr(bx)), double(view->YBmp2Scr(by))};
}

bool TVXLayerPointsInteraction::snapHeld(TShiftState Shift) const {
  return Shift.Contains(ssShift) || Owner()->ShiftKeyLock().Contains(vxssShift_LineLock);
}

bool TVXLayerPointsInteraction::deletePointHeld(TShiftState Shift) const {
  return Shift.Contains(ssCtrl) || Owner()->ShiftKeyLock().Contains(vxssCtrl_DelPoint);
}

bool TVXLayerPointsInteraction::curveHeld(TShiftState Shift) const {
  return Shift.Contains(ssAlt) || Owner()->ShiftKeyLock().Contains(vxssAlt_Curve);
}

// Shift also means snapping in snapHeld. The two do not clash: editStep hands a curved point to
// arcStep, which reads Shift as the circular shape, and passes the snap flag to SetPoint only when
// no curve is drawn.
bool TVXLayerPointsInteraction::circularHeld(TShiftState Shift) const {
  return Shift.Contains(ssShift) || Owner()->ShiftKeyLock().Contains(vxssShift_CircularCurve);
}

// The undo step of a point edit; false when the view went in a handler.
bool TVXLayerPointsInteraction::saveEditUndo() {
  TVarnexaView* view = Owner();
  const std::shared_ptr<bool> alive = view->AliveToken();
  if (view->Proc()->AutoUndo() && view->LayerOptions().Contains(loAutoUndoChangesByUser))
    view->Proc()->SaveUndo(VXGetMsgWord(VXMsg_EditPointsOfLayerLines), vxuObjectsAndLayers, true, kPointsUndoOp);
  // True says only that the view still exists, not that an entry was saved: with automatic undo
  // off, the edit goes on without one.
  return *alive;
}

// Returns true so that a step can end with this call and have its move count as handled. When the
// layer has already left the view, resetStep finds nothing to remove and just clears the state.
bool TVXLayerPointsInteraction::layerGone() {
  resetStep();
  return true;
}

// ---- press ---------------------------------------------------------------------------------

bool TVXLayerPointsInteraction::MouseDownExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TVarnexaView* view = Owner();
  // A handler may destroy the view. This shared flag outlives it, so it can still be read
  // afterwards, and it has to be tested before the view or a member of the tool is touched again.
  const std::shared_ptr<bool> alive = view->AliveToken();
  if (Button == mbRight) {
    Cancel();
    return false;
  }
  // A press while a layer is being created confirms its moving point, or
  // ends a line or an angle.
  if (fActive && fCreatingLayerIdx >= 0) {
    TVXLayer* layer = creatingLayer();
    if (layer == nullptr) {
      resetStep();
      return true;
    }
    // A line has just two ends, so this press finishes it. An angle needs three points: with two
    // fixed, the third is the one following the mouse, and this press settles it.
    if (layer->Kind() == vxlkLine || (layer->Kind() == vxlkAngle && fCreatingPtCount == 2)) {
      (void)Enact();
      return true;
    }
    // A press within one pixel of the last fixed point on both axes adds nothing, so pressing
    // twice on one spot does not double the point. After a point at (100, 50), a press at (101,
    // 51) is ignored, while one at (102, 50) raises the count.
    if (std::abs(X - pointsRound(fScreenPtPrev.X)) > 1 || std::abs(Y - pointsRound(fScreenPtPrev.Y)) > 1) {
      fCreatingPtConfirmed = true;
      ++fCreatingPtCount;
      fScreenPtPrev = TDPoint{double(X), double(Y)};
    }
    return true;
  }
  // Only lines and angles can measure. The kind is changed for good, not just for this press.
  if (fRulerMode && fLayerKind != vxlkLine && fLayerKind != vxlkAngle) fLayerKind = vxlkLine;
  fEditingLayerIdx = -1;
  fEditingLayer = nullptr;
  fEditingLayerPt = -1;
  fCurveStartPoint = -1;
  // Without this, a first move to the same pixel as the last move before the press would be
  // dropped as a repeat by MouseMoveExclusive.
  fLastMousePos = TPoint{-1, -1};
  const TVXMouseInteractLayers ml = view->MouseInteractLayers();
  bool undoSaved = false;
  if (fCanEdit) {
    int32_t found = -1, point = -1, segment = -1;
    view->FindLayerPointAt(X, Y, -2, found, point, true, segment, false);
    const int32_t cur = view->LayersCurrent();
    TVXLayer* current = view->CurrentLayer();
    bool hitCurrent = false;
    if (current != nullptr && found >= 0 && found == cur) {
      if (current->Kind() == vxlkLine && point < 0) return false;  // the view moves the line
      if (point >= 0) {
        hitCurrent = true;
        fEditingLayerIdx = cur;
        fEditingLayer = current;
        fEditingLayerPt = point;
      } else if (current->Kind() == vxlkPolyline && segment >= 0) {
        hitCurrent = true;
        // The undo step comes before the new point, so that undoing the
        // edit takes the point away too.
        if (!saveEditUndo()) return true;
        undoSaved = true;
        // Saving the undo step may have run a handler that changed the layers, so the polyline is
        // fetched again and must still be the current layer before a point goes in.
        auto* polyline = dynamic_cast<TVXPolylineLayer*>(view->Layer(cur));
        if (polyline != view->CurrentLayer() || polyline == nullptr) return true;
        {
          // Marks the change as the tool's own, so that the view's reaction to it does not reset
          // the tool in the middle of the step.
          detail::LayerToolOwnChangesScope own(fOwnChanges, alive);
          polyline->InsertPoint(segment, X, Y, vxpbClientArea);
        }
        fEditingLayerIdx = cur;
        fEditingLayer = polyline;
        // The new point lies between the ends of the segment: a press on segment 2 makes it point
        // 3, and the old point 3 becomes 4. From here on it is dragged like a point that was
        // picked directly.
        fEditingLayerPt = segment + 1;
        DoInteractionNotify(vxiLayerPointAdded, fEditingLayerPt);
        if (!*alive) return true;
        if (editingLayer() == nullptr) return true;
      }
    }
    int32_t gripLayer = -1;
    // Points of other layers are looked for only when the current layer gave no point and no grip
    // lies under the mouse, so grips win over points of layers behind them.
    if (!hitCurrent && view->FindGripOfAnySelLayer(X, Y, gripLayer, true) == vxNone) {
      const bool inside = !view->SelectionOptions().Contains(vxsoSelectTranspLayers);
      int32_t hitLayer = -1, hitPoint = -1, hitSegment = -1;
      view->FindLayerPointAt(X, Y, -1, hitLayer, hitPoint, false, hitSegment, inside);
      if (hitLayer >= 0) {
        int32_t selected = hitLayer;
        view->LayersSelectEx(selected, Shift.Contains(ssShift));
        if (!*alive) return true;
        if (selected < 0) {
          if (auto* polyline = dynamic_cast<TVXPolylineLayer*>(view->CurrentLayer())) polyline->FixRotation();
        }
        // The layer was hit away from its points, or the selection left no index. No point drag
        // starts; the view is told to move the layer if moving is allowed.
        if (hitPoint < 0 || selected < 0) {
          if (selected >= 0 && ml.Contains(mlMoveLayers)) view->SetMovingLayer(selected);
          return true;
        }
        fEditingLayerIdx = selected;
        fEditingLayer = view->Layer(selected);
        fEditingLayerPt = hitPoint;
      }
    }
  }
  // No point was picked, so this press can only start a new layer. Where layers may be moved or
  // resized with the mouse, a press on a layer or a grip is refused here, so that drawing does not
  // start on top of it.
  if (fEditingLayerPt < 0) {
    if (!fCanCreate && !fRulerMode) return false;
    if (ml.Contains(mlMoveLayers) || ml.Contains(mlResizeLayers)) {
      int32_t gripLayer = -1;
      if (view->FindLayerAt(X, Y, true) >= 0) return false;
      if (view->FindGripOfAnySelLayer(X, Y, gripLayer, true) != vxNone) return false;
    }
  }
  // This has to come before deletePoint, which does nothing while the tool is inactive.
  fActive = true;
  if (deletePointHeld(Shift) && fEditingLayerPt >= 0) {
    deletePoint();
    return true;
  }
  // Only the starting point is recorded. The layer itself is inserted by creationStep once the
  // mouse really moves, so a plain click leaves no layer behind.
  if (fEditingLayerIdx < 0) {
    fScreenPt1 = TDPoint{double(X), double(Y)};
    clampPoint(fScreenPt1);
    fScreenPt2 = fScreenPtPrev = fScreenPt1;
    fCreatingLayerIdx = -1;
    fCreatingLayer = nullptr;
    fCreatingPtCount = 0;
    fCreatingPtConfirmed = false;
    if (!fRulerMode) {
      view->DoLayerNotify(-1, vxlBeginCreating);
      if (!*alive) return true;
      DoInteractionNotify(vxiLayerPointsStart, 0);
    }
    return true;
  }
  TVXLayer* layer = editingLayer();
  if (layer == nullptr || fEditingLayerPt < 0) {
    fActive = false;
    return true;
  }
  // The drag starts from the point's own position, not from where the mouse was pressed, since
  // editStep measures its dead zone from fScreenPt1. Line points come in bitmap pixels and need
  // converting; the other two kinds deliver client coordinates.
  if (auto* line = dynamic_cast<TVXLineLayer*>(layer)) {
    const TPoint p = fEditingLayerPt == 0 ? line->LinePoint1() : line->LinePoint2();
    fScreenPt1 = TDPoint{double(view->XBmp2Scr(p.X)), double(view->YBmp2Scr(p.Y))};
  } else if (auto* polyline = dynamic_cast<TVXPolylineLayer*>(layer)) {
    const TPoint p = polyline->GetPoint(fEditingLayerPt, vxpbClientArea);
    fScreenPt1 = TDPoint{double(p.X), double(p.Y)};
  } else if (auto* angle = dynamic_cast<TVXAngleLayer*>(layer)) {
    fScreenPt1 = angle->GetPointEx(std::min(fEditingLayerPt, 2), vxpbClientArea);
  }
  fScreenPt2 = TDPoint{double(X), double(Y)};
  // An inserted point has already saved its undo step, and a second one would split the insertion
  // and the drag into two steps.
  if (!undoSaved) (void)saveEditUndo();
  return true;
}

// ---- moves ---------------------------------------------------------------------------------

bool TVXLayerPointsInteraction::MouseMoveExclusive(TShiftState Shift, int32_t X, int32_t Y, bool Captured) {
  (void)Captured;
  if (!fActive) return false;
  if (X == fLastMousePos.X && Y == fLastMousePos.Y) return false;
  fLastMousePos = TPoint{X, Y};
  const std::shared_ptr<bool> alive = Owner()->AliveToken();
  const bool result = fEditingLayerIdx < 0 ? creationStep(Shift, X, Y) : editStep(Shift, X, Y);
  // Both steps also return true when the view went in a handler, so the flag is needed as well
  // before Refresh.
  if (result && *alive) Refresh();
  return result;
}

bool TVXLayerPointsInteraction::creationStep(TShiftState Shift, int32_t X, int32_t Y) {
  TVarnexaView* view = Owner();
  const std::shared_ptr<bool> alive = view->AliveToken();
  fScreenPt2 = TDPoint{double(X), double(Y)};
  // While nothing is drawn yet, a move that stays on the starting pixel must not insert a layer.
  if (fCreatingPtCount == 0 && X == pointsRound(fScreenPt1.X) && Y == pointsRound(fScreenPt1.Y)) return false;
  clampPoint(fScreenPt2);
  detail::LayerToolOwnChangesScope own(fOwnChanges, alive);
  if (fCreatingLayerIdx < 0) {
    // Kept in fSavedUndo once the layer is in, because resetStep may take back only an undo entry
    // that this insertion made. Measurements save none.
    const bool saveUndo =
        !fRulerMode && view->Proc()->AutoUndo() && view->LayerOptions().Contains(loAutoUndoChangesByUser);
    const int32_t index = view->LayersAddEx(fLayerKind, 0, 0, 0, 0, nullptr, true, saveUndo, true, true);
    if (!*alive) return true;
    fSavedUndo = saveUndo;
    fCreatingLayerIdx = index;
    fCreatingLayer = view->Layer(index);
    if (fCreatingLayer == nullptr) {
      fCreatingLayerIdx = -1;
      return false;
    }
    if (fRulerMode) {
      // Sizes are in bitmap pixels, so they grow as the zoom shrinks, and the ruler looks about
      // the same at any zoom. With a DPI scale of 1 and a zoom of 50, s is 2: line width 4 and
      // font height 36. At 400, s is 0.25 and the lower limits give 1 and 5. The small floor
      // avoids dividing by a zero zoom.
      const double s = VXGetDPIScale(view) * 100 / std::max(view->ZoomX(), 1e-9);
      const int32_t lineWidth = std::max(1, pointsRound(2 * s));
      const int32_t fontHeight = std::max(5, static_cast<int32_t>(Trunc(18 * s)));
      TVXLayer* current = view->CurrentLayer();
      if (auto* angle = dynamic_cast<TVXAngleLayer*>(current)) {
        angle->SetLineColor(clRed);
        angle->SetLineWidth(lineWidth);
        if (TFont* font = angle->LabelFont()) {
          font->SetColor(clRed);
          font->SetHeight(fontHeight);
        }
      } else if (auto* line = dynamic_cast<TVXLineLayer*>(current)) {
        line->SetIsRuler(true);
        line->SetRulerUnits(VXGetGlobalSettings()->DefaultMeasureUnit);
        line->SetLabelPosition(vxlpAutoAbove);
        line->SetStartShape(vxesBar);
        line->SetEndShape(vxesBar);
        line->SetShapeSize(std::max(1, pointsRound(20 * s)));
        line->SetLineColor(clRed);
        line->SetLineWidth(lineWidth);
        if (TFont* font = line->LabelFont()) {
          font->SetColor(clRed);
          font->SetHeight(fontHeight);
        }
        line->SetTextOverflow(vxoShrink);
      }
    } else {
      view->DoNewLayer(index, fLayerKind);
      if (!*alive) return true;
      // The handler may have removed the new layer or shifted its index. This call detects the
      // first and corrects the second before the index is passed on.
      if (creatingLayer() == nullptr) return layerGone();
      view->DoLayerNotify(fCreatingLayerIdx, vxlNewLayer);
      if (!*alive) return true;
    }
  }
  if (creatingLayer() == nullptr) return layerGone();
  const int32_t x1 = pointsRound(fScreenPt1.X), y1 = pointsRound(fScreenPt1.Y);
  const int32_t x2 = pointsRound(fScreenPt2.X), y2 = pointsRound(fScreenPt2.Y);
  if (!fRulerMode) {
    view->DoLayerNotify(fCreatingLayerIdx, vxlCreating);
    if (!*alive) return true;
    if (creatingLayer() == nullptr) return layerGone();
    if (view->OnLayerMoveSize) {
      const int32_t bx1 = view->XScr2Bmp(x1), by1 = view->YScr2Bmp(y1);
      const int32_t bx2 = view->XScr2Bmp(x2), by2 = view->YScr2Bmp(y2);
      // The handler gets a box with its corner at the top left whatever the drag direction: from
      // (80, 60) to (20, 90) gives position (20, 60) and size 60 by 30. The values are not read
      // back afterwards.
      double posX = std::min(bx1, bx2), posY = std::min(by1, by2);
      double w = std::abs(bx2 - bx1), h = std::abs(by2 - by1);
      const TVarnexaView::TVXLayerMoveSizeEvent handler = view->OnLayerMoveSize;
      handler(this, fCreatingLayerIdx, vxlCreating, posX, posY, w, h);
      if (!*alive) return true;
    }
  }
  TVXLayer* layer = creatingLayer();
  if (layer == nullptr) return true;
  const bool snap = snapHeld(Shift);
  if (auto* line = dynamic_cast<TVXLineLayer*>(layer)) {
    line->SetPoints(view->XScr2Bmp(x1), view->YScr2Bmp(y1), view->XScr2Bmp(x2), view->YScr2Bmp(y2), vxpbBitmap, snap,
                    true);
    // Both ends are set on every move, so a line counts as complete from the first one and needs
    // no confirming press.
    fCreatingPtCount = 2;
    if (fRulerMode && view->OnMeasure) {
      TVXUnits units = line->RulerUnits();
      // The call goes through a copy, so a handler that assigns a new OnMeasure does not destroy
      // the function that is still running.
      const TVXMeasureEvent handler = view->OnMeasure;
      handler(view, vxmLength, line, line->RulerValue(), units);
      if (!*alive) return true;
      if (creatingLayer() != line) return layerGone();
      line->SetRulerUnits(units);
    }
    if (!fRulerMode) {
      view->SetInteractionHintEx(kPointsHintLineCreate, pointsLineHint(*line), X, Y, "0000px 000\u00B0", false);
      if (!*alive) return true;
    }
  } else if (auto* angle = dynamic_cast<TVXAngleLayer*>(layer)) {
    if (fCreatingPtCount == 0) {
      angle->Clear();
      angle->SetPoints(0, x1, y1, vxpbClientArea, false);
      fScreenPtPrev = fScreenPt1;
      fCreatingPtCount = 1;
    }
    // fCreatingPtCount is also the index of the point that follows the mouse; the points below it
    // are fixed. Both branches place that point, but the second one places it for the first time,
    // so it also announces it and marks it as not yet confirmed.
    if (fCreatingPtCount < angle->PointCount()) {
      angle->SetPoints(fCreatingPtCount, x2, y2, vxpbClientArea, snap);
    } else if (fCreatingPtCount <= 2) {
      angle->SetPoints(fCreatingPtCount, x2, y2, vxpbClientArea, snap);
      view->DoLayerNotify(fCreatingLayerIdx, vxlAddedPoint);
      if (!*alive) return true;
      fCreatingPtConfirmed = false;
      if (creatingLayer() != angle) return layerGone();
    }
    angle->Update();
    if (fRulerMode && view->OnMeasure) {
      TVXUnits units = vxuPixels;
      const TVXMeasureEvent handler = view->OnMeasure;
      handler(view, vxmAngle, angle, angle->SweepAngle(), units);
      if (!*alive) return true;
      if (creatingLayer() != angle) return layerGone();
    }
    if (!fRulerMode) {
      // With fewer than two points fixed there is only one arm and no sweep to show, so the hint
      // gives the start angle plus 180 instead: 30 shows as 210.
      const double shown = fCreatingPtCount >= 2 ? angle->SweepAngle() : angle->StartAngle() + 180;
      view->SetInteractionHintEx(kPointsHintAngleCreate, pointsAngleHint(*angle, shown), X, Y, "000.0\u00B0", false);
      if (!*alive) return true;
    }
  } else if (auto* polyline = dynamic_cast<TVXPolylineLayer*>(layer)) {
    if (fCreatingPtCount == 0) {
      // The box starts at one pixel before the first point places the
      // layer: sized after it, the polyline would fit its points into
      // that pixel.
      polyline->ClearAllPoints();
      polyline->SetWidth(1);
      polyline->SetHeight(1);
      polyline->Update();
      polyline->AddPoint(x1, y1, vxpbClientArea, false);
      fScreenPtPrev = fScreenPt1;
      fCreatingPtCount = 1;
    }
    // With one point fixed and one in the list, the first move adds point 1 and later moves only
    // shift it. A press raises the count to 2, which equals the number of points again, so the
    // next move adds point 2.
    if (fCreatingPtCount < polyline->PointCount()) {
      polyline->SetPoint(fCreatingPtCount, x2, y2, vxpbClientArea, snap);
    } else {
      polyline->AddPoint(x2, y2, vxpbClientArea, snap);
      view->DoLayerNotify(fCreatingLayerIdx, vxlAddedPoint);
      if (!*alive) return true;
      fCreatingPtConfirmed = false;
      if (creatingLayer() != polyline) return layerGone();
    }
    polyline->Update();
    // Raising the count fixes the current point, and the next move then adds a new one. Both axes
    // must have moved: from (100, 100), a move to (110, 102) keeps nothing, while (103, 103) does.
    if (fContinuous && std::abs(x2 - pointsRound(fScreenPtPrev.X)) >= kPointsFreehandStep &&
        std::abs(y2 - pointsRound(fScreenPtPrev.Y)) >= kPointsFreehandStep) {
      ++fCreatingPtCount;
      fScreenPtPrev = TDPoint{double(X), double(Y)};
      fCreatingPtConfirmed = false;
    }
    view->SetInteractionHintEx(kPointsHintPolylineCreate,
                               std::to_string(view->XScr2Bmp(X)) + "," + std::to_string(view->YScr2Bmp(Y)), X, Y,
                               "0000,0000", false);
    if (!*alive) return true;
  }
  if (fRulerMode) {
    DoInteractionNotify(vxiMeasuringLength, 0);
    if (!*alive) return true;
  }
  if (view->AutoStretch() || view->AutoShrink()) view->Update();
  return true;
}

bool TVXLayerPointsInteraction::editStep(TShiftState Shift, int32_t X, int32_t Y) {
  TVarnexaView* view = Owner();
  const std::shared_ptr<bool> alive = view->AliveToken();
  fScreenPt2 = TDPoint{double(X), double(Y)};
  // Measured from the start of the drag throughout: with the point at (100, 100), the mouse at
  // (102, 98) changes nothing and (103, 100) moves it. If the mouse later comes back into this
  // zone, the point stays where the last step put it.
  if (std::abs(X - pointsRound(fScreenPt1.X)) <= kPointsEditDeadZone &&
      std::abs(Y - pointsRound(fScreenPt1.Y)) <= kPointsEditDeadZone)
    return false;
  clampPoint(fScreenPt2);
  TVXLayer* layer = editingLayer();
  if (layer == nullptr) return layerGone();
  // After deletePoint the layer is still being edited but no point is held, so further moves until
  // the release do nothing.
  if (fEditingLayerPt < 0) return false;
  detail::LayerToolOwnChangesScope own(fOwnChanges, alive);
  const int32_t x2 = pointsRound(fScreenPt2.X), y2 = pointsRound(fScreenPt2.Y);
  const bool snap = snapHeld(Shift);
  if (auto* line = dynamic_cast<TVXLineLayer*>(layer)) {
    if (fEditingLayerPt > 1) return false;
    line->SetPoints(fEditingLayerPt, view->XScr2Bmp(x2), view->YScr2Bmp(y2), vxpbBitmap, snap);
    view->SetInteractionHintEx(kPointsHintEdit, pointsLineHint(*line), X, Y, "0000px 000\u00B0", false);
    if (!*alive) return true;
  } else if (auto* polyline = dynamic_cast<TVXPolylineLayer*>(layer)) {
    // Each move rebuilds the arc from one point, or arcs would pile up. If five points replaced
    // point 2, they fill 2 to 6; these go, and one point is inserted after point 1, which makes it
    // number 2 again.
    if (fCurveStartPoint >= 0) {
      // The arc of the previous move goes back to a single point.
      polyline->RemovePoint(fCurveStartPoint, fCurveEndPoint);
      polyline->InsertPoint(fCurveStartPoint - 1, x2, y2, vxpbClientArea);
      fEditingLayerPt = fCurveStartPoint;
      fCurveStartPoint = -1;
    }
    if (fEditingLayerPt >= polyline->PointCount()) return false;
    // An arc spans the two neighbours of the dragged point, so the first and the last point cannot
    // be curved.
    const bool curve = curveHeld(Shift) && view->LayersCurvePoints() > 0 && fEditingLayerPt > 0 &&
                       fEditingLayerPt < polyline->PointCount() - 1;
    if (curve)
      arcStep(polyline, fEditingLayerPt, Shift);
    else
      polyline->SetPoint(fEditingLayerPt, x2, y2, vxpbClientArea, snap);
    polyline->Update();
    view->SetInteractionHintEx(kPointsHintEdit,
                               std::to_string(view->XScr2Bmp(x2)) + "," + std::to_string(view->YScr2Bmp(y2)), X, Y,
                               "0000,0000", false);
    if (!*alive) return true;
  } else if (auto* angle = dynamic_cast<TVXAngleLayer*>(layer)) {
    if (fEditingLayerPt > 2) return false;
    angle->SetPoints(fEditingLayerPt, x2, y2, vxpbClientArea, snap);
    angle->Update();
    view->SetInteractionHintEx(kPointsHintEdit, pointsAngleHint(*angle, angle->SweepAngle()), X, Y, "000.0\u00B0",
                               false);
    if (!*alive) return true;
  } else {
    return false;
  }
  if (editingLayer() == nullptr) return layerGone();
  view->DoLayerNotify(fEditingLayerIdx, vxlMovedPoint);
  if (!*alive) return true;
  layer = editingLayer();
  if (layer == nullptr) return layerGone();
  if (view->OnLayerMoveSize) {
    double posX = layer->PosX(), posY = layer->PosY(), w = layer->Width(), h = layer->Height();
    const TVarnexaView::TVXLayerMoveSizeEvent handler = view->OnLayerMoveSize;
    handler(this, -1, vxlMovedPoint, posX, posY, w, h);
    if (!*alive) return true;
  }
  DoInteractionNotify(vxiLayerPointMoving, fEditingLayerPt);
  return true;
}

// Replaces the dragged point with an arc between its neighbours that bends with the mouse. It
// records which points the arc fills, so that the next move in editStep can collapse them.
void TVXLayerPointsInteraction::arcStep(TVXPolylineLayer* Polyline, int32_t Point, TShiftState Shift) {
  const int32_t n = Polyline->PointCount();
  const TPoint a = Polyline->GetPoint(Point - 1, vxpbClientArea);
  const TPoint b = Polyline->GetPoint(Point == n - 1 ? 0 : Point + 1, vxpbClientArea);
  const int32_t mouseX = pointsRound(fScreenPt2.X), mouseY = pointsRound(fScreenPt2.Y);
  const int32_t mx = std::min(a.X, b.X) + std::abs(a.X - b.X) / 2;
  const int32_t my = std::min(a.Y, b.Y) + std::abs(a.Y - b.Y) / 2;
  double radiusMult = 1.0;
  if (!circularHeld(Shift))
    radiusMult = VXCalcDistance(a.X, a.Y, b.X, b.Y) / (2 * VXCalcDistance(mx, my, mouseX, mouseY));
  const double a1 = VXRadToDeg(VXCalcLineAngle(a.X, a.Y, b.X, b.Y));
  const double a2 = VXRadToDeg(VXCalcLineAngle(a.X, a.Y, mouseX, mouseY));
  // Adding 720 keeps fmod from returning a negative angle: directions of 350 and 10 differ by
  // -340, which becomes 20. The turn tells on which side of the line between the neighbours the
  // mouse lies, and that side sets the sign of the radius. On the line itself, at 0 or 180, the
  // sign stays positive.
  const double turn = std::fmod(a2 - a1 + 720.0, 360.0);
  if (turn > 0 && turn < 180) radiusMult = -radiusMult;
  const int32_t curvePoints = Owner()->LayersCurvePoints();
  Polyline->RemovePoint(Point);
  const int32_t without = Polyline->PointCount();
  Polyline->InsertCurvePoints(Point - 1, radiusMult, curvePoints);
  // The arc is as long as what was really inserted: none when the
  // neighbours coincide or the mouse sits on their midpoint.
  const int32_t inserted = Polyline->PointCount() - without;
  if (inserted <= 0) {
    Polyline->InsertPoint(Point - 1, mouseX, mouseY, vxpbClientArea);
    fCurveStartPoint = -1;
    return;
  }
  // Both ends are included: eight points inserted for point 3 fill 3 to 10.
  fCurveStartPoint = Point;
  fCurveEndPoint = Point + inserted - 1;
}

void TVXLayerPointsInteraction::MouseMove(TShiftState Shift, int32_t X, int32_t Y, bool Captured) {
  // Only the cursor is handled here, and it is left alone while a new layer is drawn. During an
  // edit the held point decides it without a search; otherwise the search runs only while the left
  // button is up and the mouse is not captured.
  if (!fCanEdit || (fActive && fEditingLayerIdx < 0)) return;
  TVarnexaView* view = Owner();
  int32_t point = -1, segment = -1;
  if (fEditingLayerIdx >= 0) {
    point = fEditingLayerPt;
  } else if (!Captured && !Shift.Contains(ssLeft)) {
    TVXLayer* current = view->CurrentLayer();
    int32_t found = -1;
    view->FindLayerPointAt(X, Y, -2, found, point, current != nullptr && current->Kind() == vxlkPolyline, segment,
                           false);
    if (found < 0) point = segment = -1;
  }
  if (point >= 0) {
    SetToolCursor(deletePointHeld(Shift) ? kPointsDeleteCursor : kPointsMoveCursor);
  } else if (segment >= 0) {
    SetToolCursor(kPointsAddCursor);
  } else if (!view->IsCursorCustom()) {
    if (view->MouseInteractLayers().Contains(mlMoveLayers)) {
      const int32_t over = view->FindLayerAt(X, Y, true);
      TVXLayer* layer = over >= 0 ? view->Layer(over) : nullptr;
      if (layer != nullptr && !layer->Locked()) {
        SetToolCursor(kPointsMoveCursor);
        return;
      }
    }
    RestoreToolCursor();
  }
}

// ---- release, double click, keys -----------------------------------------------------------

bool TVXLayerPointsInteraction::MouseUpExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  (void)Button, (void)Shift;
  if (!fActive) return false;
  // From here the arc is final, as no later move will collapse it.
  fCurveStartPoint = -1;
  // A line measurement goes on the first release. An angle is built over several presses, so
  // releases before its third point leave it in progress.
  if (fRulerMode && (fLayerKind == vxlkLine || fCreatingPtCount >= 3)) {
    Cancel();
    return true;
  }
  if (fEditingLayerIdx >= 0) return endEditing();
  TVXLayer* layer = creatingLayer();
  if (layer == nullptr) return false;
  bool ends = false;
  switch (layer->Kind()) {
    // A drag ends the line here. If the button was pressed and released without moving, no layer
    // exists yet, so drawing goes on with the button up and the next press ends it.
    case vxlkLine: ends = fCreatingPtCount >= 2; break;
    case vxlkAngle: ends = fCreatingPtCount >= 3; break;
    case vxlkPolyline: {
      if (fContinuous) {
        ends = true;
        break;
      }
      const TVXPolylineClosingMode mode = Owner()->LayersAutoClosePolylines();
      // A polyline drawn press by press ends on release only back at its first point, with more
      // than two points fixed. With a distance of 10 and a first point at (50, 50), a release at
      // (58, 45) ends it and one at (60, 50) does not.
      if ((mode == vxcmOnNearFinish || mode == vxcmAlways) && fCreatingPtCount > 2) {
        const TPoint first = static_cast<TVXPolylineLayer*>(layer)->GetPoint(0, vxpbClientArea);
        const int32_t distance = VXGetGlobalSettings()->PolygonAutoCloseDistance;
        ends = std::abs(X - first.X) < distance && std::abs(Y - first.Y) < distance;
      }
      break;
    }
    default: break;
  }
  return ends ? endCreation() : false;
}

bool TVXLayerPointsInteraction::DoubleClickExclusive() {
  if (!fActive || fEditingLayerIdx >= 0) return false;
  // Confirms the point under the mouse first, since endCreation would otherwise remove it as a
  // mere preview.
  if (!fCreatingPtConfirmed) {
    fCreatingPtConfirmed = true;
    ++fCreatingPtCount;
  }
  (void)Enact();
  return true;
}

void TVXLayerPointsInteraction::VirtualKey(uint32_t VKey, uint32_t KeyData, bool KeyDown) {
  (void)KeyData;
  TVarnexaView* view = Owner();
  if (!KeyDown || !view->LayerOptions().Contains(loKeyboardShortcuts)) return;
  const std::shared_ptr<bool> alive = view->AliveToken();
  if (VKey == uint32_t(VK_RETURN)) {
    (void)Enact();
  } else if (VKey == uint32_t(VK_ESCAPE)) {
    Cancel();
  } else if (VKey == uint32_t(VK_DELETE)) {
    // The update takes in the removal, which must not reset the tool.
    detail::LayerToolOwnChangesScope own(fOwnChanges, alive);
    deletePoint();
    if (!*alive) return;
    SetToolCursor(kPointsCrossCursor);
    view->Update();
  }
}

void TVXLayerPointsInteraction::deletePoint() {
  TVarnexaView* view = Owner();
  const std::shared_ptr<bool> alive = view->AliveToken();
  auto* polyline = dynamic_cast<TVXPolylineLayer*>(view->CurrentLayer());
  if (polyline == nullptr || !fActive) return;
  if (fEditingLayerPt < 0) {
    if (fEditingLayerIdx >= 0 || creatingLayer() != polyline) return;
    // At least two points must remain, and the first fixed point is never given up while drawing.
    if (polyline->PointCount() < 3 || fCreatingPtCount < 2) {
      MessageBeep(MB_ICONHAND);
      return;
    }
    {
      detail::LayerToolOwnChangesScope own(fOwnChanges, alive);
      // Takes back the last fixed point and lets the preview take its place. With points 0 and 1
      // fixed and 2 following the mouse, point 1 goes, the count falls to 1, and the old point 2,
      // now number 1, is set to the mouse again.
      polyline->RemovePoint(fCreatingPtCount - 1);
      --fCreatingPtCount;
      polyline->SetPoint(fCreatingPtCount, pointsRound(fScreenPt2.X), pointsRound(fScreenPt2.Y), vxpbClientArea,
                         false);
      polyline->Update();
    }
    if (!*alive) return;
    DoInteractionNotify(vxiLayerPointRemoved, fCreatingPtCount);
    return;
  }
  if (editingLayer() != polyline) return;
  if (polyline->PointCount() < 3) {
    MessageBeep(MB_ICONHAND);
    return;
  }
  if (!saveEditUndo()) return;
  // Saving the undo step can run a handler, so the layer and the held point are checked once more
  // before the removal.
  if (editingLayer() != polyline || fEditingLayerPt < 0) return;
  {
    detail::LayerToolOwnChangesScope own(fOwnChanges, alive);
    polyline->RemovePoint(fEditingLayerPt);
    // Only the point is let go. The layer index stays, so the release still ends the edit through
    // endEditing.
    fEditingLayerPt = -1;
    polyline->Update();
  }
  if (!*alive) return;
  Refresh();
  DoInteractionNotify(vxiLayerPointRemoved, polyline->PointCount());
}

// ---- paint hooks ---------------------------------------------------------------------------

void TVXLayerPointsInteraction::PaintRect(TCanvas* Canvas) {
  if (fRulerMode || Canvas == nullptr) return;
  TVarnexaView* view = Owner();
  TVXLayer* current = view->CurrentLayer();
  if (current != nullptr && current->VisibleBox()) view->DrawLayerPoints(Canvas, view->LayersCurrent());
}

bool TVXLayerPointsInteraction::NeedBackBufferUpdate() {
  return fActive && (fCreatingLayerIdx >= 0 || fEditingLayerIdx >= 0);
}

bool TVXLayerPointsInteraction::NeedLayerBox(int32_t LayerIndex) {
  if (LayerIndex < 0) return false;
  if (fCreatingLayerIdx >= 0 && LayerIndex == fCreatingLayerIdx) return !fRulerMode;
  if (fEditingLayerIdx >= 0 && LayerIndex == fEditingLayerIdx) return true;
  TVarnexaView* view = Owner();
  // With no step running on the layer, a box is asked for only when it is the current one, editing
  // is allowed and it is a line or a polyline.
  if (!fCanEdit || LayerIndex != view->LayersCurrent()) return false;
  TVXLayer* current = view->CurrentLayer();
  return current != nullptr && (current->Kind() == vxlkLine || current->Kind() == vxlkPolyline);
}

// ---- ending --------------------------------------------------------------------------------

void TVXLayerPointsInteraction::applyClosingRule(TVXPolylineLayer* Polyline) {
  const int32_t n = Polyline->PointCount();
  if (n < 3) return;
  const TPoint first = Polyline->GetPoint(0, vxpbClientArea);
  const TPoint last = Polyline->GetPoint(n - 1, vxpbClientArea);
  const int32_t distance = VXGetGlobalSettings()->PolygonAutoCloseDistance;
  const bool near = std::abs(first.X - last.X) <= distance && std::abs(first.Y - last.Y) <= distance;
  const TVXPolylineClosingMode mode = Owner()->LayersAutoClosePolylines();
  if (mode == vxcmAlways || (mode == vxcmOnNearFinish && near)) Polyline->SetPolylineClosed(true);
  // Once closed, a last point next to the first would only repeat it, so it goes: five points with
  // near ends become four. When the mode closes a polyline whose ends lie apart, the last point is
  // kept as a corner.
  if (Polyline->PolylineClosed() && near) Polyline->RemovePoint(n - 1);
}

bool TVXLayerPointsInteraction::Enact() {
  if (fRulerMode) {
    // A measurement leaves no layer to keep, so confirming it is the same as cancelling it.
    Cancel();
    return false;
  }
  if (fEditingLayerIdx >= 0) return endEditing();
  return endCreation();
}

bool TVXLayerPointsInteraction::endCreation() {
  if (!fActive) return false;
  TVarnexaView* view = Owner();
  const std::shared_ptr<bool> alive = view->AliveToken();
  TVXLayer* layer = creatingLayer();
  // Both sides must be below the limit: a layer 100 by 2 is kept, one 4 by 4 is removed.
  if (fCreatingPtCount == 0 || layer == nullptr ||
      (layer->Width() < kPointsMinSize && layer->Height() < kPointsMinSize)) {
    Cancel();
    return false;
  }
  {
    detail::LayerToolOwnChangesScope own(fOwnChanges, alive);
    if (auto* polyline = dynamic_cast<TVXPolylineLayer*>(layer)) {
      if (!fCreatingPtConfirmed) {
        // The last point is still the preview and is about to go. With fewer than three points,
        // less than a line would remain, so the whole layer is dropped.
        if (polyline->PointCount() < 3) {
          Cancel();
          return false;
        }
        polyline->RemovePoint(polyline->PointCount() - 1);
      }
      applyClosingRule(polyline);
    }
    layer->RecordAspectRatio();
    view->Update();
    if (!*alive) return true;
    // The finished layer must be forgotten before resetStep, which would otherwise remove it and
    // take back its undo entry.
    fCreatingLayerIdx = -1;
    fCreatingLayer = nullptr;
    resetStep();
    if (!*alive) return true;
  }
  // Sent after the reset, so a handler finds the tool idle and may start something new.
  view->DoLayerNotify(view->LayersCurrent(), vxlCreated);
  if (!*alive) return true;
  DoInteractionNotify(vxiLayerPointsCreated, 0);
  return true;
}

bool TVXLayerPointsInteraction::endEditing() {
  TVarnexaView* view = Owner();
  const std::shared_ptr<bool> alive = view->AliveToken();
  detail::LayerToolOwnChangesScope own(fOwnChanges, alive);
  TVXLayer* layer = editingLayer();
  if (layer != nullptr) {
    if (auto* polyline = dynamic_cast<TVXPolylineLayer*>(layer)) {
      // The closing rule runs only when an end point was dragged; moving an inner point must not
      // close the polyline. After a deletion no point is held, so the rule is skipped then too.
      if (fEditingLayerPt == 0 || (fEditingLayerPt >= 0 && fEditingLayerPt == polyline->PointCount() - 1))
        applyClosingRule(polyline);
    }
    layer->RecordAspectRatio();
  }
  view->Update();
  if (!*alive) return true;
  if (editingLayer() != nullptr) {
    view->DoLayerNotify(fEditingLayerIdx, vxlEditedPoints);
    if (!*alive) return true;
  }
  fEditingLayerIdx = -1;
  fEditingLayer = nullptr;
  resetStep();
  if (!*alive) return true;
  view->ImageChange(3);
  if (!*alive) return true;
  DoInteractionNotify(vxiLayerPointsEdited, 0);
  return true;
}

void TVXLayerPointsInteraction::Cancel() {
  // This has to be worked out before resetStep, which clears both indices. Measurements end
  // without a notice.
  const bool notify = !fRulerMode && (fCreatingLayerIdx >= 0 || fEditingLayerIdx >= 0);
  const std::shared_ptr<bool> alive = Owner()->AliveToken();
  resetStep();
  if (*alive && notify) DoInteractionNotify(vxiLayerPointsCanceled, 0);
}

void TVXLayerPointsInteraction::Reset() {
  if (fActive) Cancel();
}

// Returns the tool to idle from any state. A layer still being created is removed, while a layer
// being edited stays as the last step left it.
void TVXLayerPointsInteraction::resetStep() {
  TVarnexaView* view = Owner();
  const std::shared_ptr<bool> alive = view->AliveToken();
  fActive = false;
  if (fCreatingLayerIdx >= 0) {
    if (creatingLayer() != nullptr) {
      // The members are cleared before the removal, so that a reset reached from within it finds
      // no layer and does not remove one twice. The index was refreshed by creatingLayer just
      // above.
      const int32_t index = fCreatingLayerIdx;
      fCreatingLayerIdx = -1;
      fCreatingLayer = nullptr;
      detail::LayerToolOwnChangesScope own(fOwnChanges, alive);
      if (fSavedUndo) view->Proc()->ClearUndo();
      view->LayersRemoveEx(index, false, false, false, true);
      if (!*alive) return;
    }
  }
  fCreatingLayerIdx = -1;
  fCreatingLayer = nullptr;
  fEditingLayerIdx = -1;
  fEditingLayer = nullptr;
  fEditingLayerPt = -1;
  fCreatingPtCount = 0;
  fCreatingPtConfirmed = false;
  fCurveStartPoint = -1;
  fSavedUndo = false;
  view->SetInteractionHint("", 0, 0, "", false);
  if (!*alive) return;
  Refresh();
  RestoreToolCursor();
}

}  // namespace varnexa
