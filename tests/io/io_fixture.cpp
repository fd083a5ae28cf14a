/*
 * Installs the services first, then records the global defaults, resolution, thumbnail size and
 * DPI adjustment, so that TearDown can undo what a test changed.
 */
#include "io_fixture.h"

#include "foundation/vxsettings.h"
#include "io/io_unit.h"

namespace varnexa::testing {

void IOParamsTest::SetUp() {
  installIoServices();
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  fKept.keep(*settings->IOParamDefaults());
  fKept.keep(settings->DefaultDPIX);
  fKept.keep(settings->DefaultDPIY);
  fKept.keep(settings->ThumbnailSize);
  fKept.keep(settings->AutoAdjustDPI);
}

void IOParamsTest::TearDown() { fKept.restore(); }

}  // namespace varnexa::testing
