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
#include "platform/gui/colors.h"
#include "platform/rtl/types.h"

namespace varnexa {

class TVXBitmap;
struct TProgressRec;

struct ConversionServices {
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

// The geometry engines the bitmap's own geometry operations dispatch to
// (bitmap_geometry.cpp); installed by the processing module with the
// conversion services. Angles are in degrees, positive counter-clockwise.
struct GeometryServices {
  // Mirrors Bitmap and its alpha channel in place.
  void (*FlipBitmap)(TVXBitmap* Bitmap, TFlipDir Dir) = nullptr;
  // The inclusive rectangle of pixels whose alpha is not 0 (Right and Bottom
  // -1 when there are none).
  TRect (*CalcNonTransparentRect)(TVXBitmap* Bitmap) = nullptr;
  // The rotation engines, in place.
  void (*RotateFast)(TVXBitmap* Bitmap, bool Antialias, TObject* Sender, double Angle, TRGB Background,
                     const TVXProgressEvent& OnProgress) = nullptr;
  void (*RotateFast8Bit)(TVXBitmap* Bitmap, bool Antialias, uint8_t Background, double Angle,
                         const TVXProgressEvent& OnProgress, TObject* Sender) = nullptr;
  void (*Rotate8BitNoAntialias)(TVXBitmap* Bitmap, uint8_t Background, double Angle) = nullptr;
  void (*RotateInterpolated)(TVXBitmap* Bitmap, TColor BackgroundColor, TVXAntialiasMode Mode, double Angle,
                             const TVXProgressEvent& OnProgress, TObject* Sender) = nullptr;
  void (*RotateInterpolated8Bit)(TVXBitmap* Bitmap, int32_t Background, TVXAntialiasMode Mode, double Angle) = nullptr;
  void (*RotateNearest)(TVXBitmap* Bitmap, TColor Background, TObject* Sender, double Angle,
                        const TVXProgressEvent& OnProgress) = nullptr;
  // The real target size of a resize request (VXCalcResampleSize).
  void (*CalcResampleSize)(int32_t& NewWidth, int32_t& NewHeight, int32_t SrcWidth, int32_t SrcHeight,
                           bool MaintainAspect) = nullptr;
  // Resamples Bmp to NewWidth x NewHeight in place, alpha channel included.
  void (*ResampleInPlace)(TVXBitmap* Bmp, TResampleFilter Filter, int32_t NewWidth, int32_t NewHeight,
                          const TVXProgressEvent& OnProgress, TObject* Sender) = nullptr;
};

void installGeometryServices(const GeometryServices& Services) noexcept;
const GeometryServices& geometryServices() noexcept;

// Replaces the installed services; a default-constructed table removes them.
void installConversionServices(const ConversionServices& Services) noexcept;
const ConversionServices& conversionServices() noexcept;

}  // namespace varnexa
