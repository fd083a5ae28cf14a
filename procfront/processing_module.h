#pragma once
// Start and end of the processing module.

namespace varnexa {

// In this order: builds the one-bit expansion table, creates the filter
// presets, installs the conversions in the bitmap model, and registers the
// raw and the layer clipboard formats.
void VXProcUnitInit();
// Frees the filter presets and removes what the start-up installed.
void VXProcUnitFinal();
// Gives the pack's start-up VXProcUnitInit and VXProcUnitFinal for the processing
// place; an application that uses the processing module calls it before
// VXPackInitialize.
void registerProcessingModule();

}  // namespace varnexa
