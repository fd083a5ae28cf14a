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
};

// Replaces the installed services; a default-constructed table removes them.
void VXInstallConversionServices(const TVXConversionServices& Services) noexcept;
const TVXConversionServices& VXConversionServices() noexcept;

}  // namespace varnexa
