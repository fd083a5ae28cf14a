// The run-length and mode code words of ITU-T T.4 (shared by T.6), the
// decode trees built from them, and the row scanning helpers.

#include <array>
#include <bit>
#include <cstring>

#include "coders/ccitt/ccitt_codec_p.h"

namespace varnexa {
namespace ccitt {

namespace {

// Holds the code words for run lengths and two-dimensional modes and turns them into forms that
// can be searched quickly. The constexpr run tables give both colours one entry numbering; the
// decode trees are built from these tables and the run lookups from the trees, each on first use.
// An entry number therefore means the same in a tree node, in a lookup slot and in runCode(). A
// run lookup slot stays unresolved when the code is longer than its index, and decodeTree() then
// offers the full walk. The row helpers find colour changes in packed rows.
struct CodeWord {
  uint8_t Len;
  uint16_t Code;
};

// Terminating codes, runs 0 to 63.
constexpr CodeWord kWhiteTerminating[64] = {
    {8, 0b00110101}, {6, 0b000111},   {4, 0b0111},     {4, 0b1000},     {4, 0b1011},     {4, 0b1100},
    {4, 0b1110},     {4, 0b1111},     {5, 0b10011},    {5, 0b10100},    {5, 0b00111},    {5, 0b01000},
    {6, 0b001000},   {6, 0b000011},   {6, 0b110100},   {6, 0b110101},   {6, 0b101010},   {6, 0b101011},
    {7, 0b0100111},  {7, 0b0001100},  {7, 0b0001000},  {7, 0b0010111},  {7, 0b0000011},  {7, 0b0000100},
    {7, 0b0101000},  {7, 0b0101011},  {7, 0b0010011},  {7, 0b0100100},  {7, 0b0011000},  {8, 0b00000010},
    {8, 0b00000011}, {8, 0b00011010}, {8, 0b00011011}, {8, 0b00010010}, {8, 0b00010011}, {8, 0b00010100},
    {8, 0b00010101}, {8, 0b00010110}, {8, 0b00010111}, {8, 0b00101000}, {8, 0b00101001}, {8, 0b00101010},
    {8, 0b00101011}, {8, 0b00101100}, {8, 0b00101101}, {8, 0b00000100}, {8, 0b00000101}, {8, 0b00001010},
    {8, 0b00001011}, {8, 0b01010010}, {8, 0b01010011}, {8, 0b01010100}, {8, 0b01010101}, {8, 0b00100100},
    {8, 0b00100101}, {8, 0b01011000}, {8, 0b01011001}, {8, 0b01011010}, {8, 0b01011011}, {8, 0b01001010},
    {8, 0b01001011}, {8, 0b00110010}, {8, 0b00110011}, {8, 0b00110100}};

constexpr CodeWord kBlackTerminating[64] = {
    {10, 0b0000110111},   {3, 0b010},           {2, 0b11},            {2, 0b10},
    {3, 0b011},           {4, 0b0011},          {4, 0b0010},          {5, 0b00011},
    {6, 0b000101},        {6, 0b000100},        {7, 0b0000100},       {7, 0b0000101},
    {7, 0b0000111},       {8, 0b00000100},      {8, 0b00000111},      {9, 0b000011000},
    {10, 0b0000010111},   {10, 0b0000011000},   {10, 0b0000001000},   {11, 0b00001100111},
    {11, 0b00001101000},  {11, 0b00001101100},  {11, 0b00000110111},  {11, 0b00000101000},
    {11, 0b00000010111},  {11, 0b00000011000},  {12, 0b000011001010}, {12, 0b000011001011},
    {12, 0b000011001100}, {12, 0b000011001101}, {12, 0b000001101000}, {12, 0b000001101001},
    {12, 0b000001101010}, {12, 0b000001101011}, {12, 0b000011010010}, {12, 0b000011010011},
    {12, 0b000011010100}, {12, 0b000011010101}, {12, 0b000011010110}, {12, 0b000011010111},
    {12, 0b000001101100}, {12, 0b000001101101}, {12, 0b000011011010}, {12, 0b000011011011},
    {12, 0b000001010100}, {12, 0b000001010101}, {12, 0b000001010110}, {12, 0b000001010111},
    {12, 0b000001100100}, {12, 0b000001100101}, {12, 0b000001010010}, {12, 0b000001010011},
    {12, 0b000000100100}, {12, 0b000000110111}, {12, 0b000000111000}, {12, 0b000000100111},
    {12, 0b000000101000}, {12, 0b000001011000}, {12, 0b000001011001}, {12, 0b000000101011},
    {12, 0b000000101100}, {12, 0b000001011010}, {12, 0b000001100110}, {12, 0b000001100111}};

// Make-up codes of each colour, runs 64 to 1728 in steps of 64.
constexpr CodeWord kWhiteMakeUp[27] = {
    {5, 0b11011},        {5, 0b10010},        {6, 0b010111},       {7, 0b0110111},      {8, 0b00110110},
    {8, 0b00110111},     {8, 0b01100100},     {8, 0b01100101},     {8, 0b01101000},     {8, 0b01100111},
    {9, 0b011001100},    {9, 0b011001101},    {9, 0b011010010},    {9, 0b011010011},    {9, 0b011010100},
    {9, 0b011010101},    {9, 0b011010110},    {9, 0b011010111},    {9, 0b011011000},    {9, 0b011011001},
    {9, 0b011011010},    {9, 0b011011011},    {9, 0b010011000},    {9, 0b010011001},    {9, 0b010011010},
    {6, 0b011000},       {9, 0b010011011}};

constexpr CodeWord kBlackMakeUp[27] = {
    {10, 0b0000001111},    {12, 0b000011001000},  {12, 0b000011001001},  {12, 0b000001011011},
    {12, 0b000000110011},  {12, 0b000000110100},  {12, 0b000000110101},  {13, 0b0000001101100},
    {13, 0b0000001101101}, {13, 0b0000001001010}, {13, 0b0000001001011}, {13, 0b0000001001100},
    {13, 0b0000001001101}, {13, 0b0000001110010}, {13, 0b0000001110011}, {13, 0b0000001110100},
    {13, 0b0000001110101}, {13, 0b0000001110110}, {13, 0b0000001110111}, {13, 0b0000001010010},
    {13, 0b0000001010011}, {13, 0b0000001010100}, {13, 0b0000001010101}, {13, 0b0000001011010},
    {13, 0b0000001011011}, {13, 0b0000001100100}, {13, 0b0000001100101}};

// Extended make-up codes shared by both colours, runs 1792 to 2560.
constexpr CodeWord kExtendedMakeUp[13] = {
    {11, 0b00000001000},  {11, 0b00000001100},  {11, 0b00000001101},  {12, 0b000000010010}, {12, 0b000000010011},
    {12, 0b000000010100}, {12, 0b000000010101}, {12, 0b000000010110}, {12, 0b000000010111}, {12, 0b000000011100},
    {12, 0b000000011101}, {12, 0b000000011110}, {12, 0b000000011111}};

// The two-dimensional mode codes in search order.
constexpr CodeWord kModeCodes[kModeCount] = {
    {12, 0b000000000000}, {4, 0b0001},    {3, 0b001},     {7, 0b0000010},    {6, 0b000010},
    {3, 0b010},           {1, 0b1},       {3, 0b011},     {6, 0b000011},     {7, 0b0000011},
    {10, 0b0000001111},   {12, 0b000000001111},           {12, 0b000000000001}};

using RunTable = std::array<CCITTRunCode, kRunEntries>;

// Terminating codes sit at the index equal to their run, with make-up and end-of-line patterns
// behind them. This is evaluated at compile time, where an index past kRunEntries would stop the
// build.
constexpr RunTable buildRunTable(const CodeWord (&Terminating)[64], const CodeWord (&MakeUp)[27]) {
  RunTable t{};
  for (int32_t i = 0; i < 64; ++i) t[i] = {Terminating[i].Len, Terminating[i].Code, i};
  // Index i is a run of 64 * (i + 1), so i = 26 gives 1728. The extended codes carry on from 64 *
  // 28 = 1792 up to 64 * 40 = 2560.
  for (int32_t i = 0; i < 27; ++i) t[kMakeUpFirst + i] = {MakeUp[i].Len, MakeUp[i].Code, 64 * (i + 1)};
  for (int32_t i = 0; i < 13; ++i)
    t[kMakeUpFirst + 27 + i] = {kExtendedMakeUp[i].Len, kExtendedMakeUp[i].Code, 64 * (28 + i)};
  t[kEolEntry] = {12, 1, kValueEol};
  // A run of 0 bits ended by a 1: 9 to 11 bits are ignored, 13 to 32 bits
  // are an EOL behind fill bits.
  for (int32_t len = 9; len <= 11; ++len) t[kEolEntry + 1 + (len - 9)] = {len, 1, kValueIgnored};
  // Fills indexes 108 to 127. The fixed start must stay clear of the three ignored entries behind
  // kEolEntry. Length 13 means twelve 0 bits and a 1.
  for (int32_t len = 13; len <= 32; ++len) t[108 + (len - 13)] = {len, 1, kValueEol};
  return t;
}

constexpr RunTable kRunTables[2] = {buildRunTable(kWhiteTerminating, kWhiteMakeUp),
                                     buildRunTable(kBlackTerminating, kBlackMakeUp)};

// Enough for either colour: the codes share their prefixes, so far fewer
// nodes than the sum of their lengths are needed.
constexpr int32_t kMaxNodes = 2048;

struct DecodeTrees {
  std::array<TreeNode, kMaxNodes> Nodes[2];
};

// Inserts each code from its most significant bit down, adding a node where the path does not
// exist yet, and stores the entry number at the last node. White run 2, code 0111, is reached from
// the root by child 0 and then child 1 three times.
DecodeTrees buildTrees() {
  DecodeTrees trees{};
  for (int32_t colour = 0; colour < 2; ++colour) {
    auto& nodes = trees.Nodes[colour];
    int32_t used = 1;
    nodes[0] = {kNoCode, {-1, -1}};
    for (int32_t entry = 0; entry < kRunEntries; ++entry) {
      const CCITTRunCode& c = kRunTables[colour][entry];
      int32_t node = 0;
      for (int32_t bit = c.Len - 1; bit >= 0; --bit) {
        const int32_t b = (c.Code >> bit) & 1;
        if (nodes[node].Child[b] < 0) {
          nodes[used] = {kNoCode, {-1, -1}};
          nodes[node].Child[b] = static_cast<int16_t>(used++);
        }
        // This node lies inside a longer code and must carry no value, since buildLookups() stops
        // its walk at the first value it meets.
        nodes[node].Value = kNoCode;
        node = nodes[node].Child[b];
      }
      nodes[node].Value = entry;
    }
  }
  return trees;
}

const DecodeTrees& decodeTrees() {
  // Built once on first use (thread-safe); trivially destructible, so no
  // finalisation order to worry about.
  static const DecodeTrees trees = buildTrees();
  return trees;
}

struct Lookups {
  std::array<RunLookup, size_t{1} << kRunLookupBits> Runs[2];
  std::array<uint8_t, size_t{1} << kModeLookupBits> Modes;
};

// Runs every window of kRunLookupBits bits through the tree, so that one index replaces the walk.
// A code of L bits that fits fills 2^(kRunLookupBits - L) slots, one for each pattern of the bits
// behind it.
Lookups buildLookups() {
  Lookups l{};
  for (int32_t colour = 0; colour < 2; ++colour) {
    // Builds the trees if they do not exist yet. buildTrees() must not call lookups() in turn, as
    // that would re-enter a static still being initialised.
    const TreeNode* tree = decodeTrees().Nodes[colour].data();
    for (uint32_t v = 0; v < (1u << kRunLookupBits); ++v) {
      RunLookup r{kRunUnresolved, 0, 0};
      int32_t node = 0;
      for (int32_t k = kRunLookupBits - 1; k >= 0; --k) {
        node = tree[node].Child[(v >> k) & 1];
        // No code begins with these bits. That differs from unresolved, where the walk merely ran
        // out of window bits.
        if (node < 0) {
          r = {kNoCode, 0, 0};
          break;
        }
        if (tree[node].Value != kNoCode) {
          const CCITTRunCode& c = kRunTables[colour][tree[node].Value];
          r = {static_cast<int16_t>(tree[node].Value), static_cast<int16_t>(c.Value), static_cast<uint8_t>(c.Len)};
          break;
        }
      }
      l.Runs[colour][v] = r;
    }
  }
  l.Modes.fill(kModeUnresolved);
  // Starts at the first window with a 1 among its top six bits. The 10-bit and 12-bit codes all
  // begin with six 0 bits, so their windows lie below and remain unresolved.
  for (uint32_t v = 1u << (kModeLookupBits - 6); v < (1u << kModeLookupBits); ++v)
    for (int32_t m = 0; m < kModeCount; ++m) {
      const int32_t len = kModeCodes[m].Len;
      if (len <= kModeLookupBits && (v >> (kModeLookupBits - len)) == kModeCodes[m].Code) {
        // The mode number takes the low four bits and the code length the high four: mode 6, the
        // single bit 1, becomes 6 | (1 << 4) = 0x16. Codes matched here have at most 7 bits, so
        // the byte is wide enough.
        l.Modes[v] = static_cast<uint8_t>(m | (len << 4));
        break;
      }
    }
  return l;
}

const Lookups& lookups() {
  static const Lookups l = buildLookups();
  return l;
}

}  // namespace

const RunLookup* runLookup(int32_t Colour) { return lookups().Runs[Colour != 0].data(); }
const uint8_t* modeLookup() { return lookups().Modes.data(); }

// Entry must be a real entry number; kNoCode and kRunUnresolved have to be sorted out before the
// call.
const CCITTRunCode& runCode(int32_t Colour, int32_t Entry) { return kRunTables[Colour != 0][Entry]; }
int32_t modeLen(int32_t Mode) { return kModeCodes[Mode].Len; }
uint32_t modeCode(int32_t Mode) { return kModeCodes[Mode].Code; }
const TreeNode* decodeTree(int32_t Colour) { return decodeTrees().Nodes[Colour != 0].data(); }

// Returns the first position at or after Start whose bit equals One, or Width if there is none.
// Bit 7 of a byte is its leftmost pixel. A Start at or past Width returns before the row is read.
int32_t findBit(const uint8_t* Row, int32_t Start, int32_t Width, bool One) noexcept {
  if (Start < 0) Start = 0;
  if (Start >= Width) return Width;
  // Work on bytes where the wanted value reads as 1.
  const uint8_t flip = One ? 0x00 : 0xFF;
  const int64_t bytes = (static_cast<int64_t>(Width) + 7) >> 3;
  int64_t i = Start >> 3;
  // Blanks the pixels left of Start in its byte: Start = 10 means byte 1 with the mask 0xFF >> 2 =
  // 0x3F.
  uint32_t b = static_cast<uint8_t>((Row[i] ^ flip) & (0xFFu >> (Start & 7)));
  while (b == 0) {
    ++i;
    const uint64_t skip = One ? 0 : ~uint64_t{0};
    // Skips eight bytes at a time while they hold just the unwanted value. The bound keeps the
    // load inside the row, memcpy copes with any alignment, and comparing with all 0 or all 1 bits
    // does not depend on byte order.
    while (i + 8 <= bytes) {
      uint64_t w;
      std::memcpy(&w, Row + i, 8);
      if (w != skip) break;
      i += 8;
    }
    if (i >= bytes) return Width;
    b = static_cast<uint8_t>(Row[i] ^ flip);
  }
  const int64_t p = i * 8 + std::countl_zero(static_cast<uint8_t>(b));
  // The hit may be a padding bit behind the last pixel: with Width = 10, a match at position 12
  // gives 10.
  return p < Width ? static_cast<int32_t>(p) : Width;
}

// ColourBit is the bit value of a0's colour. With Ref = 00011000, Width = 8 and colour 0, A0 = -1
// gives B1 = 3 and B2 = 5. A0 = 3 first passes the run of 1 bits, so same is 5 and both results
// are 8. A change that does not exist comes out as Width.
void findB1B2(const uint8_t* Ref, int32_t A0, int32_t Width, bool ColourBit, int32_t& B1, int32_t& B2) noexcept {
  // b1: the first pixel of the other colour that follows a pixel of a0's
  // colour at or after a0 (a0 = -1 being an imaginary pixel of a0's colour).
  const int32_t same = A0 < 0 ? 0 : findBit(Ref, A0, Width, ColourBit);
  B1 = findBit(Ref, same, Width, !ColourBit);
  B2 = findBit(Ref, B1, Width, ColourBit);
}

}  // namespace ccitt
}  // namespace varnexa
