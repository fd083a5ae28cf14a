/*
 * Turns unequal horizontal and vertical resolutions into square pixels by stretching the shorter
 * side of the image. The new size is worked out from Params alone and checked, then the engines
 * and the target bitmap are secured, and only after that are Params and Bitmap changed.
 */
#include "io/aspect_from_dpi.h"

#include <cstdint>
#include <memory>

#include "bitmap/bitmap.h"
#include "bitmap/render_services.h"
#include "foundation/definitions.h"
#include "foundation/failure.h"
#include "foundation/image_limits.h"
#include "foundation/vxsettings.h"
#include "io/io_params.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

void VXAdjustAspectToDPI(TVXBitmap* Bitmap, TIOParams* Params, bool Filtered) {
  if (Bitmap == nullptr || Params == nullptr) return;
  const int32_t dpiX = Params->DpiX();
  const int32_t dpiY = Params->DpiY();
  if (dpiX == dpiY || dpiX <= 0 || dpiY <= 0) return;
  if (Bitmap->Width() <= 0 || Bitmap->Height() <= 0 || Params->Width <= 0 || Params->Height <= 0) return;

  const bool heightShorter = Params->Height < Params->Width;
  int64_t width = Params->Width;
  int64_t height = Params->Height;
  // The side in pixels divided by its own resolution is its length in inches, and times the other
  // resolution gives the new pixels. 200 x 100 at 300 x 150 dpi becomes 100 / 150 * 300 = 200
  // rows, so 200 x 200 at 300 dpi.
  if (heightShorter)
    height = Round(static_cast<double>(Params->Height) / dpiY * dpiX);
  else
    width = Round(static_cast<double>(Params->Width) / dpiX * dpiY);
  // Resolutions far apart would ask for an image no one can hold, or none.
  if (width < 1 || height < 1 || width > kMaxImagePixels || height > kMaxImagePixels ||
      width * height > kMaxImagePixels) {
    noteFailure("the resolutions ask for an image of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels");
    return;
  }
  // Looked up before the first change, so the exception leaves Bitmap and Params as they were.
  const RenderServices& engines = renderServices();
  if (engines.BmpStretchEx == nullptr || (Filtered && engines.ResampleEx == nullptr))
    throw EVXException("Resizing an image needs the processing module, which has not started");

  const auto w = static_cast<int32_t>(width);
  const auto h = static_cast<int32_t>(height);
  // The target is allocated before Params is touched, because a failure here must not leave a new
  // size beside the old pixels.
  TVXBitmap work;
  if (!work.Allocate(w, h, Filtered ? vx24RGB : Bitmap->PixelFormat())) {
    noteFailure("no image of the new size can be made");
    return;
  }
  if (heightShorter) {
    Params->SetDpiY(dpiX);
    Params->Height = h;
  } else {
    Params->SetDpiX(dpiY);
    Params->Width = w;
  }
  // The alpha channel is copied out first and stretched on its own below, as the colour engines
  // are handed only the image.
  std::unique_ptr<TVXBitmap> alpha;
  if (Bitmap->HasAlphaChannel()) {
    alpha = std::make_unique<TVXBitmap>();
    alpha->AssignEx(Bitmap->AlphaChannel(), false);
  }
  if (Filtered) {
    if (Bitmap->PixelFormat() != vx24RGB) (void)Bitmap->SetPixelFormat(vx24RGB);
    engines.ResampleEx(Bitmap, &work, nullptr, VXGetGlobalSettings()->DefaultResampleFilter, nullptr);
  } else {
    engines.BmpStretchEx(Bitmap, &work);
  }
  if (alpha != nullptr) engines.BmpStretchEx(alpha.get(), work.AlphaChannel());
  Bitmap->AssignEx(&work, false);
}

}  // namespace varnexa
