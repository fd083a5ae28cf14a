#pragma once
// Conversions the bitmap's pixel-format converter needs from modules that lie
// above it (the processing front end and the colour quantizer). Those modules
// install them when they start (the processing module's VXProcUnitInit); the
// bitmap never links to them.
//
// Without them installed, a conversion that needs one raises EVXException
// naming the missing service; everything else (the ordered dither included,
// which the bitmap does itself) works without them.

#include <cstdint>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"

namespace varnexa {

class TVXBitmap;
struct TProgressRec;

struct TVXConversionServices {
  // Fills the allocated vx1g Dest of Source's size by a threshold on the grey
  // level; -1 chooses the threshold from the image.
  void (*ThresholdTo1Bit)(TVXBitmap& Source, TVXBitmap& Dest, int32_t Threshold, TProgressRec& Progress) = nullptr;
  // Fills the allocated vx1g Dest of Source's size by error diffusion; every
  // pixel is written.
  void (*DiffuseTo1Bit)(TVXBitmap& Source, TVXBitmap& Dest, TProgressRec& Progress) = nullptr;
  // Fills the allocated vx8p Dest of the vx24RGB Source's size: a palette of
  // Dest.PaletteUsed colours learnt from Source, and each pixel's index in it.
  void (*QuantizeTo8p)(TVXBitmap& Source, TVXBitmap& Dest) = nullptr;
  // Resamples Source into Target, which already has the wanted size and
  // Source's pixel format, alpha channel included. Without it MergeWithAlpha
  // stretches by the nearest pixel.
  void (*ResampleInto)(TVXBitmap& Source, TVXBitmap& Target, TResampleFilter Filter) = nullptr;
  // Inverts the colours of the rectangle (x1, y1)-(x2, y2), right and bottom
  // excluded, per pixel format; TVXBitmap::Negative needs it.
  void (*Negative)(TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   const TVXProgressEvent& OnProgress, TObject* Sender) = nullptr;
  // Softens the edges of Bitmap's alpha channel over FeatherDepth pixels
  // within the inclusive rectangle (x1, y1)-(x2, y2) of the channel;
  // TVXBitmap::FeatherAlphaEdges needs it.
  void (*FeatherAlphaEdges)(TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t FeatherDepth,
                            bool Precise) = nullptr;
  // Gives every pixel of the rectangle (x1, y1)-(x2, y2) whose colour lies
  // between MinColor and MaxColor, each channel inclusive, the alpha Alpha;
  // TVXBitmap::SetTransparentColors needs it.
  void (*SetTransparentColors)(TVXBitmap& Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               const TRGB& MinColor, const TRGB& MaxColor, int32_t Alpha,
                               const TVXProgressEvent& OnProgress, TObject* Sender) = nullptr;
};

// Replaces the installed services; a default-constructed table removes them.
void VXInstallConversionServices(const TVXConversionServices& Services) noexcept;
const TVXConversionServices& VXConversionServices() noexcept;

}  // namespace varnexa
