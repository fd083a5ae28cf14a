/*
 * Copies the weights out of the global settings, so later changes there leave the copy untouched.
 */
#include "foundation/gray_level.h"

#include "foundation/vxsettings.h"

namespace varnexa {

GrayWeights GrayWeights::Current() {
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  return GrayWeights{settings->RedToGrayCoef, settings->GreenToGrayCoef, settings->BlueToGrayCoef};
}

}  // namespace varnexa
