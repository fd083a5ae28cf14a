#pragma once
// The PackBits run-length scheme of the image formats that store rows with
// it (DICOM RLE segments, Photoshop channels): a control byte n of 0..127
// takes the next n + 1 bytes as they are, -1..-127 repeats the next byte
// 1 - n times, and -128 is skipped.

#include <cstdint>
#include <vector>

namespace varnexa::detail {

// Decodes exactly Count bytes into Dest; false when the data end first or a
// run overshoots Count. Consumed receives the source bytes used.
[[nodiscard]] bool packBitsDecode(const uint8_t* Src, int64_t SrcLen, uint8_t* Dest, int64_t Count,
                                  int64_t* Consumed = nullptr);
// Appends the coding of Count bytes to Out: runs of 2 to 128 equal bytes,
// literal runs of 1 to 128 bytes that end where three equal bytes begin.
void packBitsEncode(const uint8_t* Src, int64_t Count, std::vector<uint8_t>& Out);

}  // namespace varnexa::detail
