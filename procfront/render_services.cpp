// The resampling engines lent to the bitmap's renderer.

#include "bitmap/render_services.h"

#include "procfront/render_services_p.h"
#include "procfront/resample_filter.h"
#include "procfront/stretch.h"

namespace varnexa {

// Collects the resampling and stretching functions into one table and installs it for the bitmap's
// renderer, using lambdas where a function takes more arguments than the service supplies.
void installProcessingRenderServices() {
  RenderServices services;
  services.ResampleEx = [](TVXBitmap* Src, TVXBitmap* Dst, TVXBitmap* SrcAlpha, TResampleFilter Filter,
                           const TRect* DstRect) { _ResampleEx(Src, Dst, SrcAlpha, Filter, {}, nullptr, DstRect); };
  services.ResampleByFilter = VXResampleByFilter;
  services.Resample1BitEx = _Resample1BitEx;
  services.StretchRect = VXStretchRect;
  // The service passes just the two bitmaps; the remaining arguments are fixed here.
  services.BmpStretchEx = [](TVXBitmap* Src, TVXBitmap* Dst) { _VXBmpStretchEx(Src, Dst, {}, nullptr); };
  installRenderServices(services);
}

}  // namespace varnexa
