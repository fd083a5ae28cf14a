#pragma once
// Private to the fax coders: the T.4 code tables, the decode trees and the
// row scanning helpers that the encoders and decoders share.

#include <cstdint>

namespace varnexa {

// One code word of the run tables: Len bits of Code (most significant
// first) and what it stands for: a run length, -1 (ignored code) or -3 (an
// EOL, possibly preceded by fill bits).
struct CCITTRunCode {
  int32_t Len;
  uint32_t Code;
  int32_t Value;
};

namespace ccitt {

// Entries of the run tables.
constexpr int32_t kRunEntries = 128;
constexpr int32_t kMakeUpFirst = 64;    // entry of the make-up code of 64
constexpr int32_t kMakeUpLast = 103;    // entry of the make-up code of 2560
constexpr int32_t kEolEntry = 104;      // twelve bits
constexpr int32_t kLongEolEntry = 127;  // 31 fill bits and the EOL's 1
constexpr int32_t kNoCode = 128;        // the walk ended without a leaf
constexpr int32_t kValueIgnored = -1;
constexpr int32_t kValueEol = -3;
constexpr int32_t kMaxRun = 2560;       // the longest make-up code

// The two-dimensional mode entries, in the order they are searched.
enum Mode2D : int32_t {
  kModeZeros = 0,  // twelve 0 bits (fill in Group 3 data)
  kModePass = 1,
  kModeHorizontal = 2,
  kModeVL3 = 3,
  kModeV0 = 6,
  kModeVR3 = 9,
  kModeUncompressed1 = 10,
  kModeUncompressed2 = 11,
  kModeEol = 12,
  kModeCount = 13
};

// Colour 0 white, 1 black; entries as described above.
const CCITTRunCode& runCode(int32_t Colour, int32_t Entry);
// Length and code word of a two-dimensional mode entry.
int32_t modeLen(int32_t Mode);
uint32_t modeCode(int32_t Mode);

// Decode tree of a colour: node 0 is the root; an internal node holds 128,
// a leaf the entry index; Child is -1 where there is none.
struct TreeNode {
  int32_t Value;
  int16_t Child[2];
};
const TreeNode* decodeTree(int32_t Colour);

// The first position p in [Start, Width) whose bit (most significant first)
// equals One, or Width. Whole bytes and 8-byte groups of the other value are
// skipped at once. Start < 0 counts as 0.
int32_t findBit(const uint8_t* Row, int32_t Start, int32_t Width, bool One) noexcept;

// Direct look-up of a run code by the next kRunLookupBits bits, so that a
// code costs one load instead of a walk down the tree. Entry is the run
// table entry reached (Len bits consumed, Value as in CCITTRunCode), kNoCode
// where the bits lead off the tree, and kRunUnresolved where the code is
// longer than the look-up (long EOLs behind fill bits): walk the tree then.
constexpr int32_t kRunLookupBits = 13;
constexpr int16_t kRunUnresolved = -2;
struct RunLookup {
  int16_t Entry;
  int16_t Value;
  uint8_t Len;
};
const RunLookup* runLookup(int32_t Colour);

// The mode entry whose code starts the next 7 bits, the first in search
// order, in the low four bits and its code's length in the high four;
// kModeUnresolved where seven bits do not decide it (the codes that begin
// with six 0 bits: fill, EOL and the uncompressed-mode entries).
constexpr int32_t kModeLookupBits = 7;
constexpr uint8_t kModeUnresolved = 0xFF;
const uint8_t* modeLookup();

// b1 and b2 of the two-dimensional procedure on Ref for a0 (-1 before the
// row) whose colour's stored bit is ColourBit: b1 is the first change on Ref
// right of a0 to the other colour, b2 the next change after it.
void findB1B2(const uint8_t* Ref, int32_t A0, int32_t Width, bool ColourBit, int32_t& B1, int32_t& B2) noexcept;

}  // namespace ccitt

// Decoder internals named as their callers know them.

// Walks the colour's tree over at most 32 bits from BitPos: the entry index
// of the leaf reached, 128 when the bits end without one, 127 (the longest
// EOL) when BitPos lies at or beyond the end of the data.
int32_t VXCCITTDecodeRunCode(const uint8_t* Src, int32_t SrcLen, int32_t BitPos, int32_t FillOrder, int32_t Colour);
// The first mode entry whose code equals the next bits; 0 when none does.
// Bits beyond SrcLen read as 0.
int32_t VXCCITTFindMode2D(const uint8_t* Src, int32_t SrcLen, int32_t BitPos, int32_t FillOrder);
// The first p >= Start, p < Width, whose pixel equals Bit (1 white, 0
// black), Width when none; Start -1 is an imaginary white pixel.
int32_t VXCCITTNextChange(const uint8_t* RefRow, int32_t Start, int32_t Width, int32_t Bit);
// Clears Count pixels from Start, clipped to 0..Width.
void VXCCITTClearBits(uint8_t* Row, int32_t Start, int32_t Count, int32_t Width);

}  // namespace varnexa
