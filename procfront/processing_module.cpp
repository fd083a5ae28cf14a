// Start and end of the processing module: its tables, the filter presets and
// what it lends the bitmap model.

#include "procfront/processing_module.h"

#include "foundation/pack_startup.h"
#include "procfront/pixel_format_helpers.h"
#include "procfront/proc_clipboard.h"
#include "procfront/proc_unit.h"
#include "processing/filter_3x3.h"

namespace varnexa {

void VXProcUnitInit() {
  VXBuildExpansionTable();
  VXCreateFilterPresets();
  installProcessingServices();
  registerProcClipboardFormats();
}

void VXProcUnitFinal() {
  VXFreeFilterPresets();
  uninstallProcessingServices();
}

void registerProcessingModule() { registerModule(PackModule::Processing, VXProcUnitInit, VXProcUnitFinal); }

}  // namespace varnexa
