#pragma once
// The view's layer-points tool: creates line, polyline and angle layers
// point by point (a press confirms each point, a double click or Enter ends
// the layer), draws polylines freehand (Continuous), edits the points of
// existing line, polyline and angle layers (drag a point; a press on a
// polyline segment inserts one; Ctrl or Delete removes one; Alt bends a
// polyline point into an arc) and, in ruler mode, measures a length or an
// angle with a temporary layer that goes when the measurement ends.

#include <cstdint>

#include "foundation/pixel_records.h"
#include "layers/layer_types.h"
#include "platform/rtl/export.h"
#include "viewer/user_interaction.h"

namespace varnexa {

class TVXLayer;
class TVXPolylineLayer;

class VARNEXA_API TVXLayerPointsInteraction : public TVXUserInteraction {
public:
  explicit TVXLayerPointsInteraction(TVarnexaView* Owner);

  TVXLayerKind LayerKind() const noexcept { return fLayerKind; }
  void SetLayerKind(TVXLayerKind Value) noexcept { fLayerKind = Value; }
  // A creation or an edit is in progress.
  bool Active() const noexcept { return fActive; }
  // Freehand drawing of polylines: points are kept as the mouse moves.
  bool Continuous() const noexcept { return fContinuous; }
  void SetContinuous(bool Value) noexcept { fContinuous = Value; }
  bool CanCreate() const noexcept { return fCanCreate; }
  void SetCanCreate(bool Value) noexcept { fCanCreate = Value; }
  bool CanEdit() const noexcept { return fCanEdit; }
  void SetCanEdit(bool Value) noexcept { fCanEdit = Value; }
  bool RulerMode() const noexcept { return fRulerMode; }
  void SetRulerMode(bool Value) noexcept { fRulerMode = Value; }

  bool MouseDownExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  bool MouseMoveExclusive(TShiftState Shift, int32_t X, int32_t Y, bool Captured) override;
  // The editing cursor.
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y, bool Captured) override;
  bool MouseUpExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void VirtualKey(uint32_t VKey, uint32_t KeyData, bool KeyDown) override;
  bool DoubleClickExclusive() override;
  void PaintRect(TCanvas* Canvas) override;
  bool NeedBackBufferUpdate() override;
  bool NeedLayerBox(int32_t LayerIndex) override;
  // Ends the creation or the edit (ruler mode: cancels).
  bool Enact() override;
  // Removes the layer being created; a moved point stays where it is.
  void Cancel() override;
  void Reset() override;

private:
  // The layer being created or edited, found again by its address after
  // anything that may have run a handler: Idx follows it, or becomes -1
  // (and nullptr is answered) when it is no longer in the view.
  TVXLayer* liveLayer(int32_t& Idx, TVXLayer* Layer) const;
  TVXLayer* creatingLayer();
  TVXLayer* editingLayer();
  // The layer worked on went in a handler: the tool stops; true.
  bool layerGone();
  void clampPoint(TDPoint& Pt) const;
  bool snapHeld(TShiftState Shift) const;
  bool deletePointHeld(TShiftState Shift) const;
  bool curveHeld(TShiftState Shift) const;
  bool circularHeld(TShiftState Shift) const;
  bool saveEditUndo();
  bool creationStep(TShiftState Shift, int32_t X, int32_t Y);
  bool editStep(TShiftState Shift, int32_t X, int32_t Y);
  void arcStep(TVXPolylineLayer* Polyline, int32_t Point, TShiftState Shift);
  void deletePoint();
  void applyClosingRule(TVXPolylineLayer* Polyline);
  bool endCreation();
  bool endEditing();
  void resetStep();

  TDPoint fScreenPt1{};
  TDPoint fScreenPt2{};
  TDPoint fScreenPtPrev{};
  TVXLayerKind fLayerKind = vxlkLine;
  bool fActive = false;
  int32_t fCreatingLayerIdx = -1;
  TVXLayer* fCreatingLayer = nullptr;
  int32_t fCreatingPtCount = 0;
  bool fCreatingPtConfirmed = false;
  int32_t fEditingLayerIdx = -1;
  TVXLayer* fEditingLayer = nullptr;
  int32_t fEditingLayerPt = -1;
  bool fContinuous = false;
  bool fCanCreate = false;
  bool fCanEdit = false;
  bool fRulerMode = false;
  int32_t fCurveStartPoint = -1;
  int32_t fCurveEndPoint = -1;
  TPoint fLastMousePos{-1, -1};
  // The creation's insertion saved an undo entry, which a removal takes back.
  bool fSavedUndo = false;
};

}  // namespace varnexa
