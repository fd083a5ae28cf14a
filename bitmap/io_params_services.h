#pragma once
// The parameter set a bitmap can carry (TIOParams) belongs to the
// input/output module, which lies above the bitmap. The bitmap keeps it as an
// opaque object and reaches it only through these entry points, which that
// module installs when it starts (registerIoModule / installIoServices).
//
// Without them installed, ParamsEnabled(true) leaves the bitmap without
// parameters, the resolution of a packed DIB falls back to the global
// defaults, and Read and Write raise EVXException "No image input/output
// installed".

#include <cstdint>
#include <memory>

#include "foundation/enumerations.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TIOParams;
class TObject;

struct VARNEXA_API IoParamsServices {
  // A new parameter set attached to AttachTo (a bitmap, or nullptr), with
  // its defaults.
  TIOParams* (*Create)(TObject* AttachTo) = nullptr;
  void (*Free)(TIOParams* Params) = nullptr;
  // Deep copy of every parameter.
  void (*Assign)(TIOParams& Dest, const TIOParams& Source) = nullptr;
  int32_t (*GetDpiX)(const TIOParams& Params) = nullptr;
  int32_t (*GetDpiY)(const TIOParams& Params) = nullptr;
  // Through the set's own setters (which keep the EXIF resolution in step).
  void (*SetDpiX)(TIOParams& Params, int32_t Value) = nullptr;
  void (*SetDpiY)(TIOParams& Params, int32_t Value) = nullptr;
  // The file type a load found or a save wrote.
  int32_t (*GetFileType)(const TIOParams& Params) = nullptr;
  void (*SetIsResource)(TIOParams& Params, bool Value) = nullptr;
  // Bits per sample and samples per pixel of a pixel format.
  void (*UpdateBPSAndSPP)(TIOParams& Params, TVXPixelFormat PixelFormat) = nullptr;
};

// Replaces the installed entry points; a default-constructed table removes
// them. Done at start-up and finalisation, not while a bitmap uses them.
VARNEXA_API void installIoParamsServices(const IoParamsServices& Services) noexcept;
VARNEXA_API const IoParamsServices& ioParamsServices() noexcept;

// Frees a parameter set with the Free entry point that was installed when it
// was created, so a set outlives a later change of the table safely.
struct VARNEXA_API IOParamsDeleter {
  void (*Free)(TIOParams* Params) = nullptr;
  void operator()(TIOParams* Params) const noexcept {
    if (Params && Free) Free(Params);
  }
};
using IOParamsPtr = std::unique_ptr<TIOParams, IOParamsDeleter>;

// A new set from the installed services; empty when none are installed.
IOParamsPtr createIOParams(TObject* AttachTo);

}  // namespace varnexa
