// The conversions, geometry and rendering the processing front end lends the
// bitmap model.

#include "procfront/proc_unit.h"

#include "bitmap/bitmap_services.h"
#include "bitmap/render_services.h"
#include "processing/alpha_transparency.h"
#include "procfront/flip_crop.h"
#include "procfront/negative.h"
#include "procfront/private_services_p.h"
#include "procfront/render_services_p.h"
#include "procfront/resample_front.h"
#include "procfront/rotation.h"

namespace varnexa {

// Fills two tables of functions and installs them in the bitmap model, then has the rendering
// table installed the same way, so that the model can call processing code through them. Entries
// whose signatures already match are assigned directly; the lambdas adapt the rest, turning
// references into pointers or coordinates into a rectangle. uninstallProcessingServices undoes all
// three installations.
void installProcessingServices() {
  ConversionServices services;
  services.ThresholdTo1Bit = detail::thresholdTo1Bit;
  services.DiffuseTo1Bit = detail::diffuseTo1Bit;
  services.QuantizeTo8p = detail::quantizeTo8p;
  services.ResampleInto = [](TVXBitmap& Source, TVXBitmap& Target, TResampleFilter Filter) {
    // The service has no parameters for the last two arguments, so they are fixed as null.
    VXResampleInto(&Source, &Target, Filter, nullptr, nullptr);
  };
  services.Negative = [](TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         const TVXProgressEvent& OnProgress, TObject* Sender) {
    VXNegative(&Bitmap, x1, y1, x2, y2, OnProgress, Sender);
  };
  services.FeatherAlphaEdges = [](TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                  int32_t FeatherDepth, bool Precise) {
    // The four coordinates are packed into the TRect this function expects, in the order left,
    // top, right, bottom.
    VXFeatherAlphaEdges(&Bitmap, TRect{x1, y1, x2, y2}, FeatherDepth, Precise);
  };
  services.SetTransparentColors = [](TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                     const TRGB& MinColor, const TRGB& MaxColor, int32_t Alpha,
                                     const TVXProgressEvent& OnProgress, TObject* Sender) {
    VXSetTransparentColors(&Bitmap, x1, y1, x2, y2, MinColor, MaxColor, Alpha, OnProgress, Sender);
  };
  // Handed over only once every assignment above has been made; an entry set on the local table
  // afterwards might not reach the model.
  installConversionServices(services);

  GeometryServices geometry;
  geometry.FlipBitmap = VXFlipBitmap;
  geometry.CalcNonTransparentRect = VXCalcNonTransparentRect;
  geometry.RotateFast = VXRotateFast;
  geometry.RotateFast8Bit = VXRotateFast8Bit;
  geometry.Rotate8BitNoAntialias = VXRotate8BitNoAntialias;
  geometry.RotateInterpolated = VXRotateInterpolated;
  geometry.RotateInterpolated8Bit = VXRotateInterpolated8Bit;
  geometry.RotateNearest = VXRotateNearest;
  geometry.CalcResampleSize = VXCalcResampleSize;
  geometry.ResampleInPlace = VXResampleInPlace;
  installGeometryServices(geometry);
  installProcessingRenderServices();
}

void uninstallProcessingServices() {
  // Default-constructed tables take the place of the installed ones. The rendering table is
  // replaced here too, although another function installed it.
  installConversionServices(ConversionServices{});
  installGeometryServices(GeometryServices{});
  installRenderServices(RenderServices{});
}

}  // namespace varnexa
