/*
 * Copies a set of image parameters from one object to another and derives the sample layout from a
 * pixel format.
 */
#include "bitmap/io_params.h"

#include "foundation/pixel_formats.h"

namespace varnexa {

void TIOParams::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TIOParams*>(Source);
  if (!source) {
    TPersistent::Assign(Source);
    return;
  }
  if (source == this) return;
  DpiX = source->DpiX;
  DpiY = source->DpiY;
  BitsPerSample = source->BitsPerSample;
  SamplesPerPixel = source->SamplesPerPixel;
  FileType = source->FileType;
  IsResource = source->IsResource;
}

void TIOParams::UpdateBPSAndSPP(TVXPixelFormat PixelFormat) {
  const int32_t samples = VXChannelsPerPixelOf(PixelFormat);
  SamplesPerPixel = samples;
  // 24 bits over 3 channels give 8 per sample; a format without channels gives 0 instead of a
  // division by zero.
  BitsPerSample = samples > 0 ? VXBitsPerPixelOf(PixelFormat) / samples : 0;
}

}  // namespace varnexa
