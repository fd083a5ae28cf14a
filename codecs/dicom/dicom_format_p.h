#pragma once
// What the DICOM reader and writer share: the tags they use, the value
// representations with a 32-bit length and the byte-order helper.

#include <cstdint>
#include <string_view>
#include <vector>

#include "io/dicom_tags.h"

namespace varnexa::detail::dicom {

inline constexpr uint16_t kMetaGroup = 0x0002;
inline constexpr uint16_t kImageGroup = 0x0028;
inline constexpr uint16_t kItemGroup = 0xFFFE;
inline constexpr uint16_t kItem = 0xE000, kItemEnd = 0xE00D, kSequenceEnd = 0xE0DD;
inline constexpr uint16_t kPixelGroup = 0x7FE0, kPixelData = 0x0010;
inline constexpr uint32_t kUndefinedLength = 0xFFFFFFFF;

inline constexpr const char* kImplicitLE = "1.2.840.10008.1.2";
inline constexpr const char* kExplicitLE = "1.2.840.10008.1.2.1";
inline constexpr const char* kExplicitBE = "1.2.840.10008.1.2.2";
inline constexpr const char* kRLE = "1.2.840.10008.1.2.5";
inline constexpr const char* kJPEGBaseline = "1.2.840.10008.1.2.4.50";
inline constexpr const char* kJPEGExtended = "1.2.840.10008.1.2.4.51";
inline constexpr const char* kLosslessJPEG14 = "1.2.840.10008.1.2.4.57";
inline constexpr const char* kLosslessJPEG = "1.2.840.10008.1.2.4.70";
inline constexpr const char* kJ2KLossless = "1.2.840.10008.1.2.4.90";
inline constexpr const char* kJ2K = "1.2.840.10008.1.2.4.91";
inline constexpr const char* kDeflatedLE = "1.2.840.10008.1.2.1.99";

// Explicit VRs whose length field is 32 bits after two reserved bytes.
inline bool hasLongLength(std::string_view VR) {
  return VR == "OB" || VR == "OW" || VR == "OF" || VR == "SQ" || VR == "UN" || VR == "UT" || VR == "OD" ||
         VR == "OL" || VR == "OV" || VR == "UC" || VR == "UR" || VR == "SV" || VR == "UV";
}

// The size of the units a value of the type is made of, which a change of
// byte order swaps; 1 for text and bytes.
inline int32_t swapUnit(TVXDicomTagType Type) {
  switch (Type) {
    case dvUS: case dvSS: case dvUSorSS: case dvOW: case dvAT: return 2;
    case dvUL: case dvSL: case dvFL: case dvOF: return 4;
    case dvFD: return 8;
    default: return 1;
  }
}

// Reverses the bytes of every Unit-byte value in Data (a trailing part
// shorter than a unit is left alone).
void swapUnits(uint8_t* Data, int64_t Length, int32_t Unit);

}  // namespace varnexa::detail::dicom
