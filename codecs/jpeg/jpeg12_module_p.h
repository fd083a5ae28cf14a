#pragma once
// The entry point of the 12-bit JPEG decoder module (libvarnexa-jpeg12.so),
// which holds DCMTK's 12-bit decoder so that DCMTK and the libraries it
// pulls in load with the first 12-bit image, not with the pack. The module
// links nothing of the pack: it takes plain buffers and answers in C terms.

#include <cstddef>
#include <cstdint>

namespace varnexa::jpeg {

inline constexpr const char* kJpeg12ModuleFile = "libvarnexa-jpeg12.so";
inline constexpr const char* kJpeg12DecodeEntry = "varnexa_decode_jpeg12_v1";

// Decodes the Size bytes of a JPEG of 9 to 12 bits per sample at Coded (read
// in place, left as they were) into Out: OutSize bytes of interleaved 16-bit
// samples in the machine's order, rows from the top. ToRGB converts YCbCr
// frames to RGB. 1 when decoded; 0 with the reason, a text ended by a zero,
// in the WhySize bytes at Why.
using Jpeg12Decode = int(uint8_t* Coded, size_t Size, int ToRGB, uint8_t* Out, size_t OutSize, char* Why,
                         size_t WhySize);

}  // namespace varnexa::jpeg
