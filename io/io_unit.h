#pragma once
// Start and end of the input/output module.

#include <cstdint>

#include "foundation/settings_types.h"

namespace varnexa {

class TIOParams;

// The pack's row colour converter (ConvertColorFunction of new settings):
// through the parameter set's colour profiles when colour management is on
// (EnableCMS), otherwise by formula.
void VXDefaultConvertColor(void* InputScanline, TVXCMSColorSpace InputColorSpace, void* OutputScanline,
                           TVXCMSColorSpace OutputColorSpace, int32_t ImageWidth, TIOParams* IOParams);

// Installs the module's services in the bitmap model (the parameter set a
// bitmap carries, the bitmap's Read and Write) and the row colour converter
// of the settings.
void ioUnitInit();
// Removes them.
void ioUnitFinal();
// Installs the services only (for programs that do not run the pack's
// start-up).
void installIoServices();
// Gives the pack's start-up the two routines above for the input/output
// place; an application that uses the module calls it before
// VXPackInitialize.
void registerIoModule();

}  // namespace varnexa
