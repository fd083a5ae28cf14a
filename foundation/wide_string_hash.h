#pragma once
// The 32-bit hash by which the virtual image list indexes image identifiers.
// Its values are kept in saved streams, so every step, quirks included, is
// fixed.

#include <cstdint>
#include <string_view>

#include "platform/rtl/export.h"

namespace varnexa {

// MurmurHash2 (m = 0x5BD1E995, r = 24) over the UTF-16 units of s, with the
// stride the stored values were made with: each step mixes units i and i + 1
// and then moves on by four units, so units i + 2 and i + 3 never enter the
// hash. The virtual image list passes seed 0x9747B28C.
VARNEXA_API uint32_t VXHashWideString(std::u16string_view s, uint32_t seed);

}  // namespace varnexa
