// Start and end of the input/output module: the services it lends the bitmap
// model.

#include "io/io_unit.h"

#include "bitmap/cmyk_conversion.h"
#include "bitmap/io_params_services.h"
#include "foundation/pack_startup.h"
#include "foundation/vxsettings.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/url_download.h"
#include "io/varnexa_io_hooks.h"

namespace varnexa {

void VXDefaultConvertColor(void* InputScanline, TVXCMSColorSpace InputColorSpace, void* OutputScanline,
                           TVXCMSColorSpace OutputColorSpace, int32_t ImageWidth, TIOParams* IOParams) {
  // The profiles the set already holds; converting a row creates none (a
  // created profile would count as metadata found).
  detail::ConvertColorProfiles profiles;
  if (IOParams != nullptr && VXGetGlobalSettings()->EnableCMS)
    profiles = {IOParams->InputICCProfileOpt(), IOParams->DefaultICCProfileOpt(), IOParams->OutputICCProfile()};
  detail::convertColorRow(InputScanline, InputColorSpace, OutputScanline, OutputColorSpace, ImageWidth,
                          IOParams != nullptr ? &profiles : nullptr);
}

void installIoServices() {
  IoParamsServices services;
  services.Create = [](TObject* AttachTo) -> TIOParams* { return new TIOParams(AttachTo); };
  services.Free = [](TIOParams* Params) { delete Params; };
  services.Assign = [](TIOParams& Dest, const TIOParams& Source) { Dest.Assign(&Source); };
  services.GetDpiX = [](const TIOParams& Params) { return Params.DpiX(); };
  services.GetDpiY = [](const TIOParams& Params) { return Params.DpiY(); };
  services.SetDpiX = [](TIOParams& Params, int32_t Value) { Params.SetDpiX(Value); };
  services.SetDpiY = [](TIOParams& Params, int32_t Value) { Params.SetDpiY(Value); };
  services.GetFileType = [](const TIOParams& Params) { return Params.FileType; };
  services.SetIsResource = [](TIOParams& Params, bool Value) { Params.IsResource = Value; };
  services.UpdateBPSAndSPP = [](TIOParams& Params, TVXPixelFormat PixelFormat) { Params.UpdateBPSAndSPP(PixelFormat); };
  installIoParamsServices(services);
  SetDefaultConvertColorFunction(VXDefaultConvertColor);
  if (VXGetGlobalSettings()->FileFormats == nullptr) VXFillFormatRegistry();
  installFrontEndBitmapIo();
}

// The download library is opened by the first download, not here: the
// libraries it pulls in would otherwise cost every program's start.
void ioUnitInit() { installIoServices(); }

void ioUnitFinal() {
  VXFreeDownloadLibrary();
  installIoParamsServices(IoParamsServices{});
  SetDefaultConvertColorFunction(nullptr);
  uninstallFrontEndBitmapIo();
  VXFreeFormatRegistry();
}

void registerIoModule() { registerModule(PackModule::InputOutput, ioUnitInit, ioUnitFinal); }

}  // namespace varnexa
