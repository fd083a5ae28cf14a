/*
 * Sets up and copies the mouse wheel settings: a new object takes one action as both current and
 * default, and Assign hands a null or foreign source to the base class.
 */
#include "viewer/view_params.h"

namespace varnexa {

TVXMouseWheelParams::TVXMouseWheelParams(TVXMouseWheelParamsAction DefaultAction)
    : fAction(DefaultAction), fDefaultAction(DefaultAction) {}

void TVXMouseWheelParams::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TVXMouseWheelParams*>(Source)) {
    fInvertDirection = other->fInvertDirection;
    fAction = other->fAction;
    fDefaultAction = other->fDefaultAction;
    fVariation = other->fVariation;
    fValue = other->fValue;
    fZoomPosition = other->fZoomPosition;
    return;
  }
  TPersistent::Assign(Source);
}

}  // namespace varnexa
