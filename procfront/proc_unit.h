#pragma once
// Start and end of the processing module.

namespace varnexa {

// Builds the module's tables and installs its conversions in the bitmap model
// (threshold and error-diffusion one-bit conversions, palette quantizing),
// and registers the raw and the layer clipboard formats.
void VXProcUnitInit();
// Removes the conversions from the bitmap model.
void VXProcUnitFinal();
// Installs the conversions only (for programs that do not run the pack's
// start-up).
void installProcessingServices();
// Gives the pack's start-up the two routines above for the processing place;
// an application that uses the processing module calls it before
// VXPackInitialize.
void registerProcessingModule();

}  // namespace varnexa
