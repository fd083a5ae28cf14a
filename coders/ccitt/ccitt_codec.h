#pragma once
// Fax coding of one-bit rows: ITU-T T.4 (Group 3, Modified Huffman and
// two-dimensional modified READ) and T.6 (Group 4). The PDF and PostScript
// writers and the TIFF codec share these coders.
//
// Encoder input polarity: a row is a byte array, most significant bit first;
// a 0 bit is coded as a white pixel and a 1 bit as a black one.
// Decoder output polarity: 1 is white and 0 is black (the decoder fills the
// row with 1 bits and clears black runs).
//
// Every encoder is called once per row with state the caller owns (pending
// byte and bit count, the reference row, the failure flag), then once more
// without a row to close the coded data.

#include <cstdint>
#include <memory>

#include "platform/rtl/export.h"

namespace varnexa {

class TStream;

// A reference row owned by a coded sequence: allocated by the encoder on the
// first row, freed by the closing call.
using CCITTRow = std::unique_ptr<uint8_t[]>;

// ---- bit-level routines (a byte buffer and a bit position from its start) ----

// Writes the NBits low bits of Code, most significant first, at BitPos and
// advances BitPos. Fill order 2 puts bit n in bit (n mod 8) of its byte
// counted from the least significant; any other fill order in bit 7 - (n mod 8).
VARNEXA_API void VXCCITTWriteBits(uint8_t* Buf, int32_t& BitPos, int32_t NBits, int32_t FillOrder, uint16_t Code);
// One run of one colour: make-up codes of 2560 while above 2560, then one
// make-up code, then the terminating code.
VARNEXA_API void VXCCITTWriteRun(uint8_t* Buf, int32_t& BitPos, int32_t RunLength, int32_t FillOrder, bool White);
// One-dimensional coding of a row (an EOL first with WithEOL).
VARNEXA_API void VXCCITTEncodeRow1D(const uint8_t* Row, int32_t Width, uint8_t* Buf, bool WithEOL, int32_t FillOrder,
                        int32_t& BitPos);
// Two-dimensional coding of a row against RefRow.
VARNEXA_API void VXCCITTEncodeRow2D(const uint8_t* Row, const uint8_t* RefRow, uint8_t* Buf, int32_t FillOrder, int32_t Width,
                        int32_t& BitPos);

// ---- row encoders (whole bytes go to Stream, the rest stays pending) ----

// One-dimensional Group 3; Width 0 closes (and pads the pending bits).
VARNEXA_API void VXCCITTEncodeG3_1D(const uint8_t* Row, int32_t Width, TStream* Stream, bool WithEOL, int32_t FillOrder,
                        bool& Failed, int32_t& PendingBits, uint8_t& PendingByte);
// One row in TIFF's Modified Huffman form (byte-aligned, no state kept).
VARNEXA_API void VXCCITTEncodeMHRow(const uint8_t* Row, int32_t Width, TStream* Stream, int32_t FillOrder, bool& Failed);
// The two-dimensional encoders keep the previous row in RefRow, sized for
// Width: every call of one sequence must pass the same Width.
//
// Two-dimensional Group 3 (a first call without a row codes a white row).
// Row nullptr closes with one EOL and does not pad: up to 7 bits stay
// pending, and the caller must write PendingByte when PendingBits > 0 or the
// data loses the end of its last EOL (the byte's unused bits are 0).
VARNEXA_API void VXCCITTEncodeG3_2D(const uint8_t* Row, int32_t Width, TStream* Stream, int32_t FillOrder, bool& Failed,
                        CCITTRow& RefRow, int32_t& PendingBits, uint8_t& PendingByte);
// Group 4; Row nullptr closes (end-of-facsimile-block, padded to a byte).
VARNEXA_API void VXCCITTEncodeG4(const uint8_t* Row, int32_t Width, TStream* Stream, int32_t FillOrder, bool& Failed,
                     CCITTRow& RefRow, int32_t& PendingBits, uint8_t& PendingByte);

// ---- decoders (never raise on bad data) ----
//
// A negative SrcLen, a Width of 0 or less or above 2^24, a negative BitPos or
// a missing buffer make a call a no-op that returns BitPos (0 for the
// Modified Huffman row). Data that runs out ends the row; the position
// returned then lies beyond SrcLen x 8, which is how callers detect it.

// One one-dimensional row from bit BitPos of Src (SrcLen bytes) into Row
// (ceil(Width / 8) bytes); returns the bit position after it.
VARNEXA_API int32_t VXCCITTDecodeRow1D(uint8_t* Row, const uint8_t* Src, int32_t SrcLen, int32_t FillOrder, int32_t BitPos,
                           int32_t Width);
// One Modified Huffman row from bit 0 of Src; returns the bytes it used,
// rounded up to a whole byte.
VARNEXA_API int32_t VXCCITTDecodeMHRow(uint8_t* Row, const uint8_t* Src, int32_t SrcLen, int32_t FillOrder, int32_t Width);
// One two-dimensional row (G3 two-dimensional with G3, T.6 without) against
// RefRow, which holds the decoded row on return; before a strip's first row
// the caller fills RefRow with 1 bits. Returns the bit position after it.
VARNEXA_API int32_t VXCCITTDecode2D(uint8_t* Row, const uint8_t* Src, int32_t SrcLen, bool G3, int32_t FillOrder, int32_t BitPos,
                        uint8_t* RefRow, int32_t Width);

}  // namespace varnexa
