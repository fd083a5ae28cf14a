#include "io_fixture.h"

#include "foundation/vxsettings.h"
#include "io/io_unit.h"

namespace varnexa::testing {

void IOParamsTest::SetUp() {
  installIoServices();
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  fSavedDefaults = *settings->IOParamDefaults();
  fSavedDpiX = settings->DefaultDPIX;
  fSavedDpiY = settings->DefaultDPIY;
  fSavedThumbnailSize = settings->ThumbnailSize;
  fSavedAutoAdjustDPI = settings->AutoAdjustDPI;
}

void IOParamsTest::TearDown() {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  *settings->IOParamDefaults() = fSavedDefaults;
  settings->DefaultDPIX = fSavedDpiX;
  settings->DefaultDPIY = fSavedDpiY;
  settings->ThumbnailSize = fSavedThumbnailSize;
  settings->AutoAdjustDPI = fSavedAutoAdjustDPI;
}

}  // namespace varnexa::testing
