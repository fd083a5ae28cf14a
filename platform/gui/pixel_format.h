#pragma once
// Pixel formats of the platform bitmap. pfDevice and pfCustom carry no fixed
// bit count.

#include <cstdint>

namespace varnexa {

enum TPixelFormat : uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

}  // namespace varnexa
