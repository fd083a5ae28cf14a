#pragma once
// The viewers' parameter objects for scroll steps and the mouse wheel.

#include <cstdint>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"
#include "viewer/view_types.h"

namespace varnexa {

// The steps of one scroll bar. A line unit is one image pixel at the current
// zoom (at least one screen pixel).
class VARNEXA_API TVXScrollBarParams {
public:
  // Line units per line scroll; -1 means one unit.
  int32_t LineStep() const noexcept { return fLineStep; }
  void SetLineStep(int32_t Value) noexcept { fLineStep = Value; }
  // Line units per page scroll; -1 means one client width or height.
  int32_t PageStep() const noexcept { return fPageStep; }
  void SetPageStep(int32_t Value) noexcept { fPageStep = Value; }
  // Whether the view follows the thumb while it is dragged.
  bool Tracking() const noexcept { return fTracking; }
  void SetTracking(bool Value) noexcept { fTracking = Value; }

private:
  int32_t fLineStep = -1;
  int32_t fPageStep = -1;
  bool fTracking = true;
};

// What the mouse wheel does in a viewer (one object without Ctrl, one with).
class VARNEXA_API TVXMouseWheelParams : public TPersistent {
public:
  // Action starts as DefaultAction; a form stores Action only when it
  // differs from it.
  explicit TVXMouseWheelParams(TVXMouseWheelParamsAction DefaultAction);

  // From another TVXMouseWheelParams: all six fields, the default action
  // included. Any other source goes to TPersistent::Assign, which raises
  // EConvertError.
  void Assign(TPersistent* Source) override;

  bool InvertDirection() const noexcept { return fInvertDirection; }
  void SetInvertDirection(bool Value) noexcept { fInvertDirection = Value; }
  TVXMouseWheelParamsAction Action() const noexcept { return fAction; }
  void SetAction(TVXMouseWheelParamsAction Value) noexcept { fAction = Value; }
  TVXMouseWheelParamsAction DefaultAction() const noexcept { return fDefaultAction; }
  // Whether a form stores Action.
  bool ActionStored() const noexcept { return fAction != fDefaultAction; }
  TVXMouseWheelParamsVariation Variation() const noexcept { return fVariation; }
  void SetVariation(TVXMouseWheelParamsVariation Value) noexcept { fVariation = Value; }
  // Amount per wheel step: line units or zoom points (absolute), or percent.
  int32_t Value() const noexcept { return fValue; }
  void SetValue(int32_t Value) noexcept { fValue = Value; }
  TVXMouseWheelParamsZoomPosition ZoomPosition() const noexcept { return fZoomPosition; }
  void SetZoomPosition(TVXMouseWheelParamsZoomPosition Value) noexcept { fZoomPosition = Value; }

private:
  bool fInvertDirection = false;
  TVXMouseWheelParamsAction fAction;
  TVXMouseWheelParamsAction fDefaultAction;
  TVXMouseWheelParamsVariation fVariation = vxmwPercentage;
  int32_t fValue = 8;
  TVXMouseWheelParamsZoomPosition fZoomPosition = vxmwCenter;
};

}  // namespace varnexa
