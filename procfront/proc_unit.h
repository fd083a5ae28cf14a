#pragma once
// The services the processing front end lends the bitmap model. The
// processing module's start-up (procfront/processing_module.h) installs
// them; programs that do not run the pack's start-up call these directly.

namespace varnexa {

// Installs the conversions (threshold and error-diffusion one-bit
// conversions, palette quantizing, resampling, negative), the geometry and
// the rendering in the bitmap model.
void installProcessingServices();
// Removes them again.
void uninstallProcessingServices();

}  // namespace varnexa
