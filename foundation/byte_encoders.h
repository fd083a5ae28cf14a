#pragma once
// The ASCII85 and run-length (PackBits) encoders of the PDF and PostScript
// writers. Both write into a caller's buffer, which must hold the worst case
// that the matching ...MaxSize function gives for the source length.

#include <cstdint>

#include "platform/rtl/export.h"

namespace varnexa {

// Encodes Length bytes at Source as the ASCII85Decode filter reads them: four
// bytes give five characters ("z" for a whole group of zeros), a last group of
// k < 4 bytes gives k + 1 characters, and "~>" CR LF ends the data. A line is
// broken (CR LF) after the group that takes the line to 75 characters or more.
// Count carries the characters on the current line in and out: it grows by
// the group characters and restarts at each line break.
// Source and Dest are advanced past what was read and written; the result is
// the number of bytes written, line breaks and end marker included. A Length
// of 0 or less writes only the end marker.
VARNEXA_API int64_t VXASCII85Encode(const uint8_t*& Source, int64_t Length, uint8_t*& Dest, int32_t& Count);
// The most bytes VXASCII85Encode writes for Length source bytes, whatever
// Count is. EArgumentOutOfRangeException when that is beyond 64 bits.
int64_t ascii85EncodeMaxSize(int64_t Length);

// Encodes Length bytes at Source as the RunLengthDecode filter reads them:
// runs of 2 to 128 equal bytes as (257 - run, byte), other bytes as literal
// blocks (count - 1, up to 128 bytes), then the end-of-data byte 0x80. A
// literal block stops before a pair of equal bytes but keeps the first byte
// of the pair, so input such as "ABBCC" costs up to half as much again as its
// length. Returns the number of bytes written to Dest.
VARNEXA_API int64_t VXRunLengthEncode(const uint8_t* Source, int64_t Length, uint8_t* Dest);
// The most bytes VXRunLengthEncode writes for Length source bytes:
// Length + ceil(Length / 2) + 1. EArgumentOutOfRangeException when that is
// beyond 64 bits.
int64_t runLengthEncodeMaxSize(int64_t Length);

}  // namespace varnexa
