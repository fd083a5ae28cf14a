#pragma once
// The 280-byte record of a memo character format, as vector files and the
// memo editor's clipboard format store it: refcount (Int32), the face name as
// a length byte and up to 255 Latin-1 bytes, height (Int32 at 260), style
// bits (at 264), colour (268), background colour (272), background style
// (276) and alignment (277), little-endian, the rest zero.

#include <cstddef>
#include <cstdint>

#include "vect/vect_object.h"

namespace varnexa {

inline constexpr size_t kVXCharInfoBytes = 280;

// Writes kVXCharInfoBytes bytes at Out.
void VXCharInfoToBytes(const TVXCharInfo& Info, uint8_t* Out) noexcept;
// Reads kVXCharInfoBytes bytes at In; false (Info untouched) when the
// background style or alignment is out of range.
bool VXCharInfoFromBytes(const uint8_t* In, TVXCharInfo& Info);

}  // namespace varnexa
