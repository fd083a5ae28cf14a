// Fax decoders: Modified Huffman, T.4 one- and two-dimensional, T.6.
//
// Positions are kept in 64 bits and every read is checked against the data:
// bytes past the end read as 0, and each step consumes bits or ends the row,
// so no input makes a call loop without end.

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <vector>

#include "coders/ccitt/ccitt_codec.h"
#include "coders/ccitt/ccitt_codec_p.h"
#include "foundation/pixel_formats.h"

namespace varnexa {

namespace {

// Wider rows than this are refused (a no-op), as are negative sizes.
constexpr int32_t kMaxWidth = 1 << 24;
// Lists of changing elements up to this many entries stay allocated between
// rows.
constexpr size_t kKeptChanges = size_t{1} << 16;
// Data beyond this is not read, so that every bit position, even after
// the end-of-data EOLs, fits the 32-bit positions of the interface.
constexpr int64_t kMaxSrcLen = INT32_MAX / 8 - 64;

int64_t rowBytes(int32_t Width) { return (static_cast<int64_t>(Width) + 7) >> 3; }

int32_t toPos(int64_t Pos) { return static_cast<int32_t>(std::min<int64_t>(Pos, INT32_MAX)); }

// The coded data as a bit string in coding order.
struct BitSource {
  const uint8_t* Data;
  int64_t Len;
  int64_t Bits;
  bool Reverse;  // fill order 2: the first bit is each byte's least significant

  BitSource(const uint8_t* Src, int32_t SrcLen, int32_t FillOrder)
      : Data(Src), Len(std::min<int64_t>(std::max(SrcLen, 0), kMaxSrcLen)), Bits(Len * 8), Reverse(FillOrder == 2) {}

  uint8_t Byte(int64_t i) const {
    if (i >= Len) return 0;
    return Reverse ? detail::bitReversalTable[Data[i]] : Data[i];
  }
  // 32 bits from Pos, the bit at Pos the most significant.
  uint32_t Window(int64_t Pos) const {
    const int64_t first = Pos >> 3;
    uint64_t v = 0;
    if (first + 8 <= Len) {
      // Inside the data: one load.
      std::memcpy(&v, Data + first, 8);
      if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
      if (Reverse) {
        uint64_t r = 0;
        for (int32_t k = 0; k < 5; ++k) r = (r << 8) | detail::bitReversalTable[(v >> (56 - 8 * k)) & 0xFF];
        v = r << 24;
      }
      return static_cast<uint32_t>((v << (Pos & 7)) >> 32);
    }
    for (int32_t k = 0; k < 5; ++k) v = (v << 8) | Byte(first + k);
    return static_cast<uint32_t>(v >> (8 - (Pos & 7)));
  }
  bool Bit(int64_t Pos) const { return (Byte(Pos >> 3) >> (7 - (Pos & 7))) & 1; }
};

// Pixels [Start, Start + Count) clipped to the row, cleared to black.
void clearRange(uint8_t* Row, int64_t Start, int64_t Count, int32_t Width) {
  int64_t end = std::min<int64_t>(Start + Count, Width);
  Start = std::max<int64_t>(Start, 0);
  if (end <= Start) return;
  int64_t first = Start >> 3;
  const int64_t last = (end - 1) >> 3;
  const uint8_t headMask = static_cast<uint8_t>(0xFFu >> (Start & 7));
  const uint8_t tailMask = static_cast<uint8_t>(0xFF00u >> (((end - 1) & 7) + 1));
  if (first == last) {
    Row[first] &= static_cast<uint8_t>(~(headMask & tailMask));
    return;
  }
  Row[first] &= static_cast<uint8_t>(~headMask);
  // Most runs of a page are short: a call to memset costs more than they do.
  const int64_t middle = last - first - 1;
  static constexpr uint8_t kZeros[8] = {};
  if (middle >= 8 && middle <= 16) {
    // Two overlapping eight-byte stores.
    std::memcpy(Row + first + 1, kZeros, 8);
    std::memcpy(Row + last - 8, kZeros, 8);
  } else if (middle >= 4 && middle < 8) {
    std::memcpy(Row + first + 1, kZeros, 4);
    std::memcpy(Row + last - 4, kZeros, 4);
  } else if (middle > 0 && middle < 4) {
    Row[first + 1] = 0;
    Row[last - 1] = 0;
    Row[first + middle / 2 + 1] = 0;
  } else if (middle > 16) {
    std::memset(Row + first + 1, 0, static_cast<size_t>(middle));
  }
  Row[last] &= static_cast<uint8_t>(~tailMask);
}

int32_t runEntryAt(const BitSource& S, int64_t Pos, int32_t Colour) {
  if (Pos >= S.Bits) return ccitt::kLongEolEntry;
  const uint32_t w = S.Window(Pos);
  const int32_t quick = ccitt::runLookup(Colour)[w >> (32 - ccitt::kRunLookupBits)].Entry;
  if (quick != ccitt::kRunUnresolved) return quick;
  const ccitt::TreeNode* tree = ccitt::decodeTree(Colour);
  int32_t node = 0;
  for (int32_t k = 31; k >= 0; --k) {
    node = tree[node].Child[(w >> k) & 1];
    if (node < 0) return ccitt::kNoCode;
    if (tree[node].Value != ccitt::kNoCode) return tree[node].Value;
  }
  return ccitt::kNoCode;
}

int32_t modeAt(const BitSource& S, int64_t Pos, const uint8_t* Quick) {
  const uint32_t w = S.Window(Pos);
  const uint8_t quick = Quick[w >> (32 - ccitt::kModeLookupBits)];
  if (quick != ccitt::kModeUnresolved) return quick & 15;
  for (int32_t m = 0; m < ccitt::kModeCount; ++m) {
    const int32_t len = ccitt::modeLen(m);
    if ((w >> (32 - len)) == ccitt::modeCode(m)) return m;
  }
  return ccitt::kModeZeros;
}

int64_t decodeRow1D(uint8_t* Row, const BitSource& S, int64_t Pos, int32_t Width) {
  std::memset(Row, 0xFF, static_cast<size_t>(rowBytes(Width)));
  int32_t colour = 0;
  int64_t a0 = 0;
  int64_t rowStart = Pos;
  bool makeUp = false;
  while (a0 < Width || makeUp) {
    const int32_t i = runEntryAt(S, Pos, colour);
    if (i == ccitt::kNoCode) {
      ++Pos;
      ++rowStart;
      continue;
    }
    const CCITTRunCode& c = ccitt::runCode(colour, i);
    const int64_t codeStart = Pos;
    Pos += c.Len;
    if (c.Value == ccitt::kValueEol) {
      if (codeStart == rowStart) continue;  // an EOL in front of the row
      // The row ends here, the current colour carried to its end.
      if (colour != 0) clearRange(Row, a0, Width - a0, Width);
      break;
    }
    if (c.Value == ccitt::kValueIgnored) continue;
    if (colour != 0) clearRange(Row, a0, c.Value, Width);
    a0 += c.Value;
    if (i < ccitt::kMakeUpFirst) {
      colour ^= 1;
      makeUp = false;
    } else {
      makeUp = true;
    }
  }
  return Pos;
}

// A run of one colour over any make-up codes; -1 when an EOL or an ignored
// code comes first.
int64_t decodeRun(const BitSource& S, int64_t& Pos, int32_t Colour, const ccitt::RunLookup* Quick) {
  int64_t total = 0;
  for (;;) {
    if (Pos < S.Bits) {
      const ccitt::RunLookup& q = Quick[S.Window(Pos) >> (32 - ccitt::kRunLookupBits)];
      if (q.Entry >= 0 && q.Entry != ccitt::kNoCode) {
        Pos += q.Len;
        if (q.Value < 0) return -1;
        total += q.Value;
        if (q.Entry < ccitt::kMakeUpFirst) return total;
        continue;
      }
    }
    const int32_t i = runEntryAt(S, Pos, Colour);
    if (i == ccitt::kNoCode) {
      ++Pos;
      continue;
    }
    const CCITTRunCode& c = ccitt::runCode(Colour, i);
    Pos += c.Len;
    if (c.Value < 0) return -1;
    total += c.Value;
    if (i < ccitt::kMakeUpFirst) return total;
  }
}

// Uncompressed mode from a0 (T.4 extension); the colour after it.
void decodeUncompressed(uint8_t* Row, const BitSource& S, int64_t& Pos, int64_t& A0, int32_t& Colour, int32_t Width) {
  while (A0 < Width && Pos < S.Bits) {
    const uint32_t next11 = S.Window(Pos) >> 21;
    if (next11 == 0) return;  // not a code word: back to the normal modes
    const int32_t n = std::countl_zero(next11) - 20;
    Pos += n;
    if (n <= 5) {
      clearRange(Row, A0 + n - 1, 1, Width);
      A0 += n;
    } else if (n == 6) {
      A0 += 5;
    } else {
      A0 += n - 7;
      Colour = S.Bit(Pos) ? 1 : 0;
      ++Pos;
      return;
    }
  }
}

// The changing elements of a reference row, left to right: the first pixel
// of each run, starting with the first black one (the row begins with an
// imaginary white pixel), so even entries turn to black and odd ones to
// white. Three entries of Width follow.
// The list grows with the changes the row has, not with its width, so a
// wide blank row costs a pass over its words and nothing more. The count of
// entries is returned.
size_t listChanges(const uint8_t* Ref, int32_t Width, std::vector<int32_t>& Changes) {
  Changes.clear();
  const int64_t bytes = rowBytes(Width);
  uint64_t before = 1;  // the imaginary white pixel
  for (int64_t i = 0; i < bytes; i += 8) {
    // 64 pixels, the first the most significant bit.
    uint64_t v = 0;
    if (i + 8 <= bytes) {
      std::memcpy(&v, Ref + i, 8);
      if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    } else {
      for (int64_t k = i; k < bytes; ++k) v |= uint64_t{Ref[k]} << (56 - 8 * (k - i));
    }
    // A bit set where a pixel differs from the one before it.
    uint64_t d = v ^ ((v >> 1) | (before << 63));
    before = v & 1;
    const int64_t past = Width - i * 8;  // pixels of the row in this word
    if (past < 64) d &= ~(~uint64_t{0} >> past);
    while (d != 0) {
      const int32_t k = std::countl_zero(d);
      Changes.push_back(static_cast<int32_t>(i * 8 + k));
      d &= ~(uint64_t{1} << (63 - k));
    }
  }
  Changes.insert(Changes.end(), 3, Width);
  return Changes.size();
}

int64_t decode2D(uint8_t* Row, const BitSource& S, bool G3, int64_t Pos, uint8_t* RefRow, int32_t Width) {
  const int64_t bytes = rowBytes(Width);
  std::memset(Row, 0xFF, static_cast<size_t>(bytes));
  int64_t a0 = -1;
  int32_t colour = 0;
  const int64_t rowStart = Pos;
  // The reference row is walked once; b1 is then found from where the last
  // one was, as a0 mostly moves right.
  // The list is kept from row to row; one grown past kKeptChanges entries
  // is let go once the row is done.
  thread_local std::vector<int32_t> changes;
  struct Trim {
    std::vector<int32_t>& list;
    ~Trim() {
      if (list.capacity() > kKeptChanges) std::vector<int32_t>().swap(list);
    }
  } trim{changes};
  const size_t count = listChanges(RefRow, Width, changes);
  const int32_t* ref = changes.data();
  const size_t lastChange = count - 3;
  size_t at = 0;
  // b1: the first change right of a0 to the colour opposite a0's; b2: the
  // change after it. a0 stays within -4 .. Width + 3.
  auto refChanges = [&](int32_t& B1, int32_t& B2) {
    while (at > 0 && ref[at - 1] > a0) --at;
    while (at < lastChange && ref[at] <= a0) ++at;
    if ((at & 1) != static_cast<size_t>(colour)) ++at;
    B1 = ref[at];
    B2 = ref[at + 1];
  };
  const uint8_t* modes = ccitt::modeLookup();
  int32_t modeLens[ccitt::kModeCount];
  for (int32_t m = 0; m < ccitt::kModeCount; ++m) modeLens[m] = ccitt::modeLen(m);
  const ccitt::RunLookup* runs[2] = {ccitt::runLookup(0), ccitt::runLookup(1)};
  while (a0 < Width && Pos < S.Bits) {
    const int64_t modeStart = Pos;
    // The common modes come with their length from one look-up.
    const uint8_t quick = modes[S.Window(Pos) >> (32 - ccitt::kModeLookupBits)];
    int32_t m;
    if (quick != ccitt::kModeUnresolved) {
      m = quick & 15;
      Pos += quick >> 4;
    } else {
      m = modeAt(S, Pos, modes);
      Pos += modeLens[m];
    }
    if (m == ccitt::kModeZeros) {
      if (!G3) continue;  // twelve bits skipped
      // Fill bits: up to the 1 that ends the EOL.
      while (Pos < S.Bits && !S.Bit(Pos)) ++Pos;
      if (Pos >= S.Bits) break;
      ++Pos;
      m = ccitt::kModeEol;
    }
    if (m == ccitt::kModePass) {
      int32_t b1, b2;
      refChanges(b1, b2);
      if (colour != 0) clearRange(Row, a0, b2 - a0, Width);
      a0 = b2;
    } else if (m == ccitt::kModeHorizontal) {
      a0 = std::max<int64_t>(a0, 0);
      const int64_t run1 = decodeRun(S, Pos, colour, runs[colour]);
      const int64_t run2 = run1 < 0 ? -1 : decodeRun(S, Pos, colour ^ 1, runs[colour ^ 1]);
      if (run1 < 0 || run2 < 0) continue;  // an EOL inside: the mode is dropped
      const int64_t r1 = std::min<int64_t>(run1, Width - a0);
      if (colour != 0) clearRange(Row, a0, r1, Width);
      a0 += r1;
      const int64_t r2 = std::min<int64_t>(run2, Width - a0);
      if (colour == 0) clearRange(Row, a0, r2, Width);
      a0 += r2;
    } else if (m >= ccitt::kModeVL3 && m <= ccitt::kModeVR3) {
      // b1 is taken from a0 as it stands: before the row's first code a0 is
      // the imaginary white pixel ahead of it, and a changing element at
      // pixel 0 of the reference row counts.
      int32_t b1, b2;
      refChanges(b1, b2);
      a0 = std::max<int64_t>(a0, 0);
      const int64_t a1 = static_cast<int64_t>(b1) + (m - ccitt::kModeV0);
      if (colour != 0) clearRange(Row, a0, a1 - a0, Width);
      colour ^= 1;
      a0 = a1;
    } else if (m == ccitt::kModeEol) {
      if (modeStart == rowStart) {
        const bool oneDimensional = S.Bit(Pos);
        ++Pos;
        if (oneDimensional) {
          Pos = decodeRow1D(Row, S, Pos, Width);
          break;
        }
        continue;
      }
      // An EOL inside the row ends it; the next row starts at the EOL.
      if (colour != 0 && a0 >= 0) clearRange(Row, a0, Width - a0, Width);
      Pos -= modeLens[ccitt::kModeEol];
      a0 = Width;
    } else {
      a0 = std::max<int64_t>(a0, 0);
      decodeUncompressed(Row, S, Pos, a0, colour, Width);
    }
  }
  std::memcpy(RefRow, Row, static_cast<size_t>(bytes));
  return Pos;
}

bool badRowArgs(const uint8_t* Row, const uint8_t* Src, int32_t SrcLen, int32_t Width) {
  return Row == nullptr || Width <= 0 || Width > kMaxWidth || SrcLen < 0 || (Src == nullptr && SrcLen > 0);
}

}  // namespace

int32_t VXCCITTDecodeRunCode(const uint8_t* Src, int32_t SrcLen, int32_t BitPos, int32_t FillOrder, int32_t Colour) {
  if (Src == nullptr || SrcLen <= 0 || BitPos < 0) return ccitt::kLongEolEntry;
  return runEntryAt(BitSource(Src, SrcLen, FillOrder), BitPos, Colour != 0 ? 1 : 0);
}

int32_t VXCCITTFindMode2D(const uint8_t* Src, int32_t SrcLen, int32_t BitPos, int32_t FillOrder) {
  if (Src == nullptr || SrcLen <= 0 || BitPos < 0) return ccitt::kModeZeros;
  return modeAt(BitSource(Src, SrcLen, FillOrder), BitPos, ccitt::modeLookup());
}

int32_t VXCCITTNextChange(const uint8_t* RefRow, int32_t Start, int32_t Width, int32_t Bit) {
  if (RefRow == nullptr || Width <= 0) return std::max(Width, 0);
  if (Start < 0) {
    if (Bit != 0) return -1;  // the imaginary white pixel
    Start = 0;
  }
  return ccitt::findBit(RefRow, Start, Width, Bit != 0);
}

void VXCCITTClearBits(uint8_t* Row, int32_t Start, int32_t Count, int32_t Width) {
  if (Row == nullptr || Count <= 0 || Width <= 0) return;
  clearRange(Row, Start, Count, Width);
}

int32_t VXCCITTDecodeRow1D(uint8_t* Row, const uint8_t* Src, int32_t SrcLen, int32_t FillOrder, int32_t BitPos,
                           int32_t Width) {
  if (badRowArgs(Row, Src, SrcLen, Width) || BitPos < 0) return BitPos;
  return toPos(decodeRow1D(Row, BitSource(Src, SrcLen, FillOrder), BitPos, Width));
}

int32_t VXCCITTDecodeMHRow(uint8_t* Row, const uint8_t* Src, int32_t SrcLen, int32_t FillOrder, int32_t Width) {
  if (badRowArgs(Row, Src, SrcLen, Width)) return 0;
  const int64_t bits = decodeRow1D(Row, BitSource(Src, SrcLen, FillOrder), 0, Width);
  return toPos((bits + 7) / 8);
}

int32_t VXCCITTDecode2D(uint8_t* Row, const uint8_t* Src, int32_t SrcLen, bool G3, int32_t FillOrder, int32_t BitPos,
                        uint8_t* RefRow, int32_t Width) {
  if (badRowArgs(Row, Src, SrcLen, Width) || RefRow == nullptr || BitPos < 0) return BitPos;
  return toPos(decode2D(Row, BitSource(Src, SrcLen, FillOrder), G3, BitPos, RefRow, Width));
}

}  // namespace varnexa
