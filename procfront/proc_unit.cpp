// Start and end of the processing module: its tables and the conversions it
// lends the bitmap model.

#include "procfront/proc_unit.h"

#include "bitmap/bitmap_services.h"
#include "foundation/pack_startup.h"
#include "procfront/pixel_format_helpers.h"
#include "procfront/private_services_p.h"

namespace varnexa {

void VXInstallProcessingServices() {
  TVXConversionServices services;
  services.ThresholdTo1Bit = detail::thresholdTo1Bit;
  services.DiffuseTo1Bit = detail::diffuseTo1Bit;
  services.QuantizeTo8p = detail::quantizeTo8p;
  VXInstallConversionServices(services);
}

void VXProcUnitInit() {
  VXBuildExpansionTable();
  VXInstallProcessingServices();
}

void VXProcUnitFinal() { VXInstallConversionServices(TVXConversionServices{}); }

void VXRegisterProcessingModule() { VXRegisterModule(PackModule::Processing, VXProcUnitInit, VXProcUnitFinal); }

}  // namespace varnexa
