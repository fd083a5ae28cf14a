#pragma once
// The processing module's services lent to the bitmaps (rotation,
// resampling, conversions, the render engines), as the pack's start-up
// installs them, while a scope lives; what was installed before comes back
// when it ends, so a program-wide installation outlives the scope. For the
// programs that link the processing front end.

#include "bitmap/bitmap_services.h"
#include "bitmap/render_services.h"
#include "procfront/proc_unit.h"

namespace varnexa::testing {

class ProcessingServicesScope {
public:
  ProcessingServicesScope()
      : fGeometry(geometryServices()), fConversion(conversionServices()), fRender(renderServices()) {
    installProcessingServices();
  }
  ~ProcessingServicesScope() {
    installGeometryServices(fGeometry);
    installConversionServices(fConversion);
    installRenderServices(fRender);
  }
  ProcessingServicesScope(const ProcessingServicesScope&) = delete;
  ProcessingServicesScope& operator=(const ProcessingServicesScope&) = delete;

private:
  GeometryServices fGeometry;
  ConversionServices fConversion;
  RenderServices fRender;
};

}  // namespace varnexa::testing
