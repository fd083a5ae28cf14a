#pragma once
// TIOParams as the bitmap needs it: the parameter set a bitmap can carry and
// hand to the image input/output front end.
//
// Least form: only the fields the bitmap and its front-end hook exchange
// (resolution, the file type of the last load, the resource flag and the
// sample layout of a save). The front end's own work completes the set;
// Assign must then copy every parameter it adds.

#include <cstdint>

#include "foundation/enumerations.h"
#include "platform/rtl/classes.h"

namespace varnexa {

class TIOParams : public TPersistent {
public:
  explicit TIOParams(TObject* AOwner) : fOwner(AOwner) {}
  TIOParams(const TIOParams&) = delete;
  TIOParams& operator=(const TIOParams&) = delete;

  // Copies every parameter of another TIOParams; the owner stays.
  void Assign(TPersistent* Source) override;
  // Bits per sample and samples per pixel of a pixel format (vxnull: 0, 0).
  void UpdateBPSAndSPP(TVXPixelFormat PixelFormat);

  TObject* Owner() const noexcept { return fOwner; }

  int32_t DpiX = 300;
  int32_t DpiY = 300;
  int32_t BitsPerSample = 8;
  int32_t SamplesPerPixel = 3;
  // The registry's format number of the file last loaded (0: none).
  int32_t FileType = 0;
  // Set before reading from a module resource stream.
  bool IsResource = false;

private:
  TObject* fOwner;
};

}  // namespace varnexa
