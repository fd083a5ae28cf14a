#pragma once
// Start and end of the processing module.

namespace varnexa {

// In this order: builds the one-bit expansion table, creates the filter
// presets, installs the conversions in the bitmap model, the shadow and
// glow renderers in the layers and the shadow and corner routines in the
// processing component, and registers the raw and the layer clipboard
// formats.
void VXProcUnitInit();
// Frees the filter presets and removes what the start-up installed.
void VXProcUnitFinal();
// Gives the layers the soft drop shadow and inner glow renderers (the
// start-up does it; for programs that do not run the pack's start-up).
void installLayerEffectRenderers();
// Gives TVarnexaProc the soft shadow, inner shadow and round-corner
// routines (the start-up does it; for programs that do not run it).
void installShadowRoutines();
// Gives the pack's start-up VXProcUnitInit and VXProcUnitFinal for the processing
// place; an application that uses the processing module calls it before
// VXPackInitialize.
void registerProcessingModule();

}  // namespace varnexa
