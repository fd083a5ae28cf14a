#pragma once
// Bit depths of a pixel format, Bezier points, and two small conversions the
// writers, viewers and layers share.

#include <cstdint>
#include <string>

#include "foundation/enumerations.h"
#include "platform/rtl/export.h"
#include "platform/rtl/types.h"

namespace varnexa {

// Bits per sample and samples per pixel that image writers store for a format.
VARNEXA_API void VXPixelFormatToBitsAndSamples(TVXPixelFormat PixelFormat, int32_t& BitsPerSample, int32_t& SamplesPerPixel);
// The same pair for a device-independent bitmap's bit count.
VARNEXA_API void VXBitCountToBitsAndSamples(int32_t BitCount, bool HasAlpha, int32_t& BitsPerSample, int32_t& SamplesPerPixel);

// Fills Points[0..n-1] with points of the cubic curve P0..P3 at t = 1/n, 2/n ... 1;
// the start P0 is not among them. The caller provides room for n points.
VARNEXA_API void VXBezierPoints(const TPoint& P0, const TPoint& P1, const TPoint& P2, const TPoint& P3, TPoint* Points,
                    int32_t n);

// Sets Text to exactly Length bytes copied from Buffer.
VARNEXA_API void VXBufferToAnsiString(std::string& Text, const void* Buffer, int32_t Length);

VARNEXA_API bool VXRectIsZero(const TRect& R);

}  // namespace varnexa
