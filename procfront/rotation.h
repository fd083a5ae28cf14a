#pragma once
// Rotation by any angle in degrees (positive: counter-clockwise as shown).
// Every engine makes a canvas large enough for the turned picture; quarter
// and half turns are exact pixel moves.

#include <cstdint>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "platform/gui/colors.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TVXBitmap;
struct TProgressRec;

// Three-shear engine with linear blending (Antialias), in place; nothing for
// an angle of 0 or of whole turns. vx24RGB by the shears; vx1g goes to
// VXRotate1Bit (white corners when Background's red, green and blue are all
// non-zero); vx8g and vx8p to VXRotateFast8Bit (background: grey level,
// resp. nearest palette entry); every other format keeps its own format:
// quarter and half turns move pixels whole, other angles take the nearest
// pixel with Background converted to the format.
VARNEXA_API void VXRotateFast(TVXBitmap* Bitmap, bool Antialias, TObject* Sender, double Angle, TRGB Background,
                  const TVXProgressEvent& OnProgress);
// The shear engine on vx8g and vx8p; other formats are left unchanged.
VARNEXA_API void VXRotateFast8Bit(TVXBitmap* Bitmap, bool Antialias, uint8_t Background, double Angle,
                      const TVXProgressEvent& OnProgress, TObject* Sender);
// vx1g by inverse mapping with sines and cosines truncated to four
// decimals; uncovered pixels white with WhiteBackground. Exactly 90, -90,
// 270, 180 and -180 degrees move the pixels whole, whole turns change
// nothing, every other angle (-270 too) is sampled.
VARNEXA_API void VXRotate1Bit(TVXBitmap* Bitmap, bool WhiteBackground, TProgressRec* Progress, double Angle);
// The same on vx8g and vx8p without progress; other formats unchanged.
VARNEXA_API void VXRotate8BitNoAntialias(TVXBitmap* Bitmap, uint8_t Background, double Angle);
// Bilinear (truncating) or bicubic (clamping) inverse mapping, in place.
// The To routines reallocate Dst; formats other than vx24RGB and 8-bit come
// out vx24RGB. Modes other than vxrBilinear and vxrBicubic give a canvas of
// background only.
VARNEXA_API void VXRotateInterpolated(TVXBitmap* Bitmap, TColor BackgroundColor, TVXAntialiasMode Mode, double Angle,
                          const TVXProgressEvent& OnProgress, TObject* Sender);
VARNEXA_API void VXRotateInterpolatedTo(TVXBitmap* Src, TVXBitmap* Dst, TColor BackgroundColor, double Angle,
                            TVXAntialiasMode Mode, const TVXProgressEvent& OnProgress, TObject* Sender);
VARNEXA_API void VXRotateInterpolated24To(TVXBitmap* Src, TVXBitmap* Dst, TColor BackgroundColor, double Angle,
                              TVXAntialiasMode Mode, const TVXProgressEvent& OnProgress, TObject* Sender);
VARNEXA_API void VXRotateInterpolated8Bit(TVXBitmap* Bitmap, int32_t Background, TVXAntialiasMode Mode, double Angle);
VARNEXA_API void VXRotateInterpolated8BitTo(TVXBitmap* Src, TVXBitmap* Dst, int32_t Background, double Angle,
                                TVXAntialiasMode Mode);
// Nearest-pixel inverse mapping for every pixel format; Background is read
// per format as Fill reads it (a vx1g image's corners too). Angles that are
// whole multiples of 90 move pixels whole.
VARNEXA_API void VXRotateNearest(TVXBitmap* Bitmap, TColor Background, TObject* Sender, double Angle,
                     const TVXProgressEvent& OnProgress);
VARNEXA_API void VXRotateNearestTo(TVXBitmap* Src, TVXBitmap* Dst, TColor Background, TObject* Sender,
                       const TVXProgressEvent& OnProgress, double Angle);
// Exact quarter turns; Dst is allocated H x W in Src's pixel format.
VARNEXA_API void VXQuarterTurn24CW(TVXBitmap* Src, TVXBitmap* Dst);
VARNEXA_API void VXQuarterTurn24CCW(TVXBitmap* Src, TVXBitmap* Dst);
VARNEXA_API void VXQuarterTurn8CW(TVXBitmap* Src, TVXBitmap* Dst);
VARNEXA_API void VXQuarterTurn8CCW(TVXBitmap* Src, TVXBitmap* Dst);

}  // namespace varnexa
