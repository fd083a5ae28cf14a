#include "foundation/gray_level.h"

#include "foundation/vxsettings.h"

namespace varnexa {

TVXGrayWeights TVXGrayWeights::Current() {
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  return TVXGrayWeights{settings->RedToGrayCoef, settings->GreenToGrayCoef, settings->BlueToGrayCoef};
}

}  // namespace varnexa
