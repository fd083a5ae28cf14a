#pragma once
// The view's layer-creation tool: a box dragged over the image becomes a new
// layer of LayerKind (image, shape, line, polyline, text or angle). In stamp
// mode one click places a layer of its default size centred on the click;
// in ruler mode a measuring text layer follows the drag while the button is
// held, reports its area through the view's OnMeasure, and goes again on
// release.

#include <cstdint>
#include <functional>

#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "layers/layer_types.h"
#include "platform/rtl/export.h"
#include "viewer/user_interaction.h"

namespace varnexa {

class TVXLayer;

// What a measuring tool reports through the view's OnMeasure.
enum TVXMeasureType : uint8_t { vxmLength, vxmRectArea, vxmEllipseArea, vxmAngle };

// The view's OnMeasure: Size in Units; the handler may change Units, which
// the measuring layer then takes.
using TVXMeasureEvent =
    std::function<void(TObject* Sender, TVXMeasureType MeasureType, TVXLayer* MeasureLayer, double Size,
                       TVXUnits& Units)>;

class VARNEXA_API TVXLayerCreateInteraction : public TVXUserInteraction {
public:
  explicit TVXLayerCreateInteraction(TVarnexaView* Owner);

  TVXLayerKind LayerKind() const noexcept { return fLayerKind; }
  void SetLayerKind(TVXLayerKind Value) noexcept { fLayerKind = Value; }
  bool RulerMode() const noexcept { return fRulerMode; }
  // A measurement in progress ends (its layer goes) when the tool leaves
  // ruler mode or is disabled: no release would remove it afterwards.
  void SetRulerMode(bool Value);
  void SetEnabled(bool Value) override;
  // A positive value switches LockWidth and LockHeight off.
  double LockAspectRatio() const noexcept { return fLockAspectRatio; }
  void SetLockAspectRatio(double Value) noexcept { fLockAspectRatio = Value; }
  // Fixed box size in bitmap pixels; 0 leaves the axis free.
  int32_t LockWidth() const noexcept { return fLockWidth; }
  void SetLockWidth(int32_t Value) noexcept { fLockWidth = Value; }
  int32_t LockHeight() const noexcept { return fLockHeight; }
  void SetLockHeight(int32_t Value) noexcept { fLockHeight = Value; }

  // The box being dragged, in bitmap pixels; its top-left corner stays at
  // (SelX, SelY) whatever the drag direction.
  int32_t SelX();
  int32_t SelY();
  int32_t SelWidth();
  int32_t SelHeight();
  // The layer being created while the tool is enabled, else -1.
  int32_t CreatingLayerIndex() const noexcept;
  // A layer has been inserted and is being shaped.
  bool Active() const noexcept { return fCreatingLayerIdx >= 0; }

  bool MouseDownExclusive(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  bool MouseMoveExclusive(TShiftState Shift, int32_t X, int32_t Y, bool Captured) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void VirtualKey(uint32_t VKey, uint32_t KeyData, bool KeyDown) override;
  bool NeedBackBufferUpdate() override;
  bool NeedLayerBox(int32_t LayerIndex) override;
  // Keeps the layer when it is large enough (always in stamp mode), else
  // removes it and makes layer 0 current.
  bool Enact() override;
  // Removes the layer being created.
  void Cancel() override;
  void Reset() override;

private:
  double creationAspectRatio();
  void applyFixedSize();
  void setSel(double X, double Y, double W, double H);
  void insertLayer();
  void endCreation();

  TDPoint fScreenPt1{};
  TDPoint fScreenPt2{};
  TVXLayerKind fLayerKind = vxlkShape;
  bool fCreatingLayer = false;
  int32_t fCreatingLayerIdx = -1;
  bool fRulerMode = false;
  TPoint fLastMousePos{-1, -1};
  double fLockAspectRatio = -1.0;
  int32_t fLockWidth = 0;
  int32_t fLockHeight = 0;
  // The insertion saved an undo entry, which a removal takes back.
  bool fSavedUndo = false;
};

}  // namespace varnexa
