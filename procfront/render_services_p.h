#pragma once
// Installs the processing module's resampling engines for the bitmap's
// renderer (bitmap/render_services.h); part of the module's start.

namespace varnexa {

void installProcessingRenderServices();

}  // namespace varnexa
