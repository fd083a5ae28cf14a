#pragma once
// Colour bytes for the PNG writer, and the pixel types of the optional
// vision plug-in's image buffers.

#include <cstdint>

#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"

namespace varnexa {

// Stores the three bytes of Color, in record order (blue, green, red), at
// Buffer and returns Buffer.
VARNEXA_API uint8_t* VXColorToBytes(uint8_t* Buffer, const TRGB& Color);
VARNEXA_API uint8_t* VXColorToBytes2(uint8_t* Buffer, const TRGB& Color);

// Element types of the vision plug-in's buffers.
inline constexpr uint32_t kNoctelElement8 = 0;
inline constexpr uint32_t kNoctelElement16 = 2;
inline constexpr uint32_t kNoctelElementFloat = 5;
inline constexpr uint32_t kNoctelElement1 = 0xA0000001;

// The pixel format of a buffer of that element type and channel count;
// vxnull for a combination the pack has no format for.
VARNEXA_API TVXPixelFormat VXPixelFormatFromNoctelType(uint32_t ElementType, int32_t Channels);

// The element type and channel count of a buffer for PixelFormat; both 0 for
// vxnull or an ordinal beyond the formats.
VARNEXA_API void VXNoctelTypeFromPixelFormat(TVXPixelFormat PixelFormat, uint32_t& ElementType, int32_t& Channels);

}  // namespace varnexa
