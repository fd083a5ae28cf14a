// Fax encoders: Modified Huffman, T.4 one- and two-dimensional, T.6.
//
// The row encoders code into a local buffer through an accumulator that
// writes whole bytes most significant bit first; fill order 2 reverses the
// bytes once at the end, which puts every bit where the per-bit definition
// of VXCCITTWriteBits would.

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "coders/ccitt/ccitt_codec.h"
#include "coders/ccitt/ccitt_codec_p.h"
#include "foundation/pixel_formats.h"
#include "foundation/stream_records.h"
#include "platform/rtl/row_length.h"
#include "coders/bitrows/bit_rows.h"

namespace varnexa {

namespace {

constexpr uint16_t kEolCode = 1;
constexpr int32_t kEolLen = 12;

int32_t encoderRowBytes(int32_t Width) { return static_cast<int32_t>((static_cast<int64_t>(Width) + 7) >> 3); }

// Writes codes most significant bit first into a buffer, starting at a bit
// position whose preceding bits are kept.
class BitWriter {
public:
  BitWriter(uint8_t* Buf, int64_t BitPos) : fBuf(Buf), fByte(BitPos >> 3), fCount(static_cast<int32_t>(BitPos & 7)) {
    if (fCount > 0) fAcc = fBuf[fByte] >> (8 - fCount);
  }
  void Put(uint32_t Code, int32_t Len) {
    fAcc = (fAcc << Len) | (Code & ((1u << Len) - 1));
    fCount += Len;
    while (fCount >= 8) {
      fCount -= 8;
      fBuf[fByte++] = static_cast<uint8_t>(fAcc >> fCount);
    }
  }
  void Run(int32_t Length, int32_t Colour) {
    while (Length > ccitt::kMaxRun) {
      Put(ccitt::runCode(Colour, ccitt::kMakeUpLast));
      Length -= ccitt::kMaxRun;
    }
    if (Length > 63) {
      Put(ccitt::runCode(Colour, ccitt::kMakeUpFirst - 1 + Length / 64));
      Length %= 64;
    }
    Put(ccitt::runCode(Colour, Length));
  }
  int64_t Position() const { return fByte * 8 + fCount; }
  // Writes the bits of a partly filled last byte, followed by the buffer's
  // own bits with KeepTail, else by 0 bits; the bit position reached.
  int64_t Finish(bool KeepTail) {
    if (fCount > 0) {
      const uint8_t keep = KeepTail ? static_cast<uint8_t>(0xFFu >> fCount) : 0;
      fBuf[fByte] = static_cast<uint8_t>(((fAcc << (8 - fCount)) & ~keep) | (fBuf[fByte] & keep));
    }
    return Position();
  }

private:
  void Put(const CCITTRunCode& C) { Put(C.Code, C.Len); }

  uint8_t* fBuf;
  int64_t fByte;
  int32_t fCount = 0;
  // Holds fewer than 8 pending bits plus one code of at most 16 bits.
  uint32_t fAcc = 0;
};

void reverseBytes(uint8_t* Buf, int64_t Count) {
  for (int64_t i = 0; i < Count; ++i) VXReverseBitsInByte(Buf[i]);
}

// Runs alternating white and black from white until Width pixels are covered.
void codeRow1D(BitWriter& W, const uint8_t* Row, int32_t Width) {
  int32_t colour = 0;
  for (int32_t p = 0; p < Width;) {
    const int32_t q = ccitt::findBit(Row, p, Width, colour == 0);
    W.Run(q - p, colour);
    p = q;
    colour ^= 1;
  }
}

inline uint64_t bigEndian(uint64_t w) noexcept {
  return std::endian::native == std::endian::little ? __builtin_bswap64(w) : w;
}

// The changing elements of a row: every position below Width whose pixel
// differs from the one before it (an imaginary white pixel stands before the
// row), in order, followed by Width three times so that the coder may look
// two past any entry. Changes at even indexes turn to black (bit 1), at odd
// ones back to white. Changes keeps its size (Width + 3 at least) from row
// to row; the count before the ends is returned.
size_t changesOf(const uint8_t* Row, int32_t Width, std::vector<int32_t>& Changes) {
  if (Changes.size() < static_cast<size_t>(Width) + 3) Changes.resize(static_cast<size_t>(Width) + 3);
  int32_t* out = Changes.data();
  size_t n = 0;
  const int64_t bytes = (static_cast<int64_t>(Width) + 7) >> 3;
  uint64_t carry = 0;
  auto take = [&](uint64_t w, int64_t i) {
    uint64_t d = w ^ ((w >> 1) | (carry << 63));
    carry = w & 1;
    while (d != 0) {
      const int z = std::countl_zero(d);
      const int64_t p = i * 8 + z;
      if (p >= Width) break;
      out[n++] = static_cast<int32_t>(p);
      d &= ~(uint64_t{1} << (63 - z));
    }
  };
  int64_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    uint64_t w;
    std::memcpy(&w, Row + i, 8);
    // A word of the colour in hand holds no change.
    if (w == (carry != 0 ? ~uint64_t{0} : 0)) continue;
    take(bigEndian(w), i);
  }
  if (i < bytes) {
    uint8_t tail[8] = {};
    std::memcpy(tail, Row + i, static_cast<size_t>(bytes - i));
    uint64_t w;
    std::memcpy(&w, tail, 8);
    take(bigEndian(w), i);
  }
  out[n] = out[n + 1] = out[n + 2] = Width;
  return n;
}

// The two-dimensional procedure over the changing elements of the row and
// of the reference row; a0 only moves right, so both lists are walked once.
// The reference row is most often the row coded before: its changes are
// kept with a copy of its bytes and taken again when the bytes match.
void codeRow2D(BitWriter& W, const uint8_t* Row, const uint8_t* Ref, int32_t Width) {
  thread_local std::vector<int32_t> rowChanges;
  thread_local std::vector<int32_t> refChanges;
  thread_local std::vector<uint8_t> lastRow;
  thread_local int32_t lastWidth = -1;
  const auto bytes = static_cast<size_t>((static_cast<int64_t>(Width) + 7) >> 3);
  if (lastWidth == Width && lastRow.size() == bytes && std::memcmp(lastRow.data(), Ref, bytes) == 0)
    std::swap(rowChanges, refChanges);
  else
    changesOf(Ref, Width, refChanges);
  changesOf(Row, Width, rowChanges);
  lastRow.assign(Row, Row + bytes);
  lastWidth = Width;

  const int32_t* cur = rowChanges.data();
  const int32_t* ref = refChanges.data();
  size_t j = 0;
  size_t k = 0;
  int32_t a0 = -1;
  int32_t colour = 0;
  while (a0 < Width) {
    // a1: the next change on the row; b1: the next change on the reference
    // row to the colour opposite a0's (even indexes turn to black), b2 the
    // change after it. The trailing Width entries stand for "none".
    while (cur[j] <= a0) ++j;
    const int32_t a1 = cur[j];
    while (ref[k] <= a0) ++k;
    const size_t kb = (k & 1) == static_cast<size_t>(colour) ? k : k + 1;
    const int32_t b1 = ref[kb];
    const int32_t b2 = ref[kb + 1];
    if (b2 < a1) {
      W.Put(ccitt::modeCode(ccitt::kModePass), ccitt::modeLen(ccitt::kModePass));
      a0 = b2;
    } else if (const int32_t d = a1 - b1; d >= -3 && d <= 3) {
      const int32_t mode = ccitt::kModeV0 + d;
      W.Put(ccitt::modeCode(mode), ccitt::modeLen(mode));
      a0 = a1;
      colour ^= 1;
    } else {
      const int32_t a2 = cur[j + 1];
      W.Put(ccitt::modeCode(ccitt::kModeHorizontal), ccitt::modeLen(ccitt::kModeHorizontal));
      W.Run(a1 - std::max(a0, 0), colour);
      W.Run(a2 - a1, colour ^ 1);
      a0 = a2;
    }
  }
}

// One call of a row encoder: a work buffer that starts with the pending
// bits; whole bytes go to the stream, the rest back to the pending state.
class RowFrame {
public:
  RowFrame(int32_t Width, int32_t FillOrder, int32_t& PendingBits, uint8_t& PendingByte)
      : fFillOrder(FillOrder), fPendingBits(PendingBits), fPendingByte(PendingByte) {
    // Worst case of one row: 32 bits a pixel covers every mode and run code
    // (a run of n >= 64 pixels costs at most 37 bits plus 12 per 2560);
    // plus the pending byte, EOLs, the tag bit and the end-of-block codes.
    const int64_t size = 64 + 4 * static_cast<int64_t>(std::max(Width, 0));
    fBuf = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(size));
    const int32_t start = std::clamp(PendingBits, 0, 7);
    if (start > 0) {
      uint8_t b = PendingByte;
      if (FillOrder == 2) VXReverseBitsInByte(b);
      fBuf[0] = b;
    }
    fWriter.emplace(fBuf.get(), start);
  }
  BitWriter& Writer() { return *fWriter; }
  // Writes the whole bytes and keeps the rest pending.
  void Flush(TStream* Stream, bool& Failed) {
    // The unused bits of the pending byte are 0, so a caller may write it
    // as it stands to end the data on a byte boundary.
    const int64_t bits = fWriter->Finish(false);
    const int64_t whole = bits >> 3;
    if (fFillOrder == 2) reverseBytes(fBuf.get(), whole + ((bits & 7) != 0 ? 1 : 0));
    if (whole > 0) VXStreamWriteChecked(Stream, Failed, fBuf.get(), whole);
    fPendingBits = static_cast<int32_t>(bits & 7);
    if (fPendingBits > 0) fPendingByte = fBuf[whole];
  }

private:
  int32_t fFillOrder;
  int32_t& fPendingBits;
  uint8_t& fPendingByte;
  std::unique_ptr<uint8_t[]> fBuf;
  std::optional<BitWriter> fWriter;
};

void copyIntoRef(CCITTRow& RefRow, const uint8_t* Row, int32_t Width) {
  if (Row != nullptr && Width > 0) std::memcpy(RefRow.get(), Row, static_cast<size_t>(encoderRowBytes(Width)));
}

CCITTRow newRefRow(int32_t Width) {
  // Whole 32-bit words, as the callers expect: a one-bit DIB row.
  const int64_t bytes = std::max<int64_t>(detail::dibRowLength(Width, 1), 4);
  auto row = std::make_unique<uint8_t[]>(static_cast<size_t>(bytes));  // zeroed: white
  return row;
}

}  // namespace

void VXCCITTWriteBits(uint8_t* Buf, int32_t& BitPos, int32_t NBits, int32_t FillOrder, uint16_t Code) {
  if (Buf == nullptr || NBits <= 0 || BitPos < 0) return;
  NBits = std::min(NBits, 16);
  if (FillOrder == 2) {
    for (int32_t i = NBits - 1; i >= 0; --i, ++BitPos) {
      const uint8_t mask = static_cast<uint8_t>(1u << (BitPos & 7));
      uint8_t& b = Buf[BitPos >> 3];
      b = ((Code >> i) & 1) ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
    }
    return;
  }
  BitWriter w(Buf, BitPos);
  w.Put(Code, NBits);
  BitPos = static_cast<int32_t>(w.Finish(true));
}

void VXCCITTWriteRun(uint8_t* Buf, int32_t& BitPos, int32_t RunLength, int32_t FillOrder, bool White) {
  if (Buf == nullptr || RunLength < 0 || BitPos < 0) return;
  const int32_t colour = White ? 0 : 1;
  auto put = [&](int32_t Entry) {
    const CCITTRunCode& c = ccitt::runCode(colour, Entry);
    VXCCITTWriteBits(Buf, BitPos, c.Len, FillOrder, static_cast<uint16_t>(c.Code));
  };
  while (RunLength > ccitt::kMaxRun) {
    put(ccitt::kMakeUpLast);
    RunLength -= ccitt::kMaxRun;
  }
  if (RunLength > 63) {
    put(ccitt::kMakeUpFirst - 1 + RunLength / 64);
    RunLength %= 64;
  }
  put(RunLength);
}

namespace {

// Codes into Buf from BitPos, keeping the bits around the new ones. Fill
// order 1 writes in place; fill order 2 codes into a scratch buffer and
// places the bits one by one.
template <typename Code>
void codeAt(uint8_t* Buf, int32_t& BitPos, int32_t FillOrder, int32_t Width, Code&& code) {
  if (Buf == nullptr || BitPos < 0) return;
  if (FillOrder != 2) {
    BitWriter w(Buf, BitPos);
    code(w);
    BitPos = static_cast<int32_t>(w.Finish(true));
    return;
  }
  const int64_t size = 64 + 4 * static_cast<int64_t>(std::max(Width, 0));
  auto scratch = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(size));
  BitWriter w(scratch.get(), 0);
  code(w);
  const int64_t count = w.Finish(false);
  for (int64_t i = 0; i < count; ++i, ++BitPos) {
    const uint8_t mask = static_cast<uint8_t>(1u << (BitPos & 7));
    uint8_t& b = Buf[BitPos >> 3];
    b = VXGetBit(scratch.get(), static_cast<int32_t>(i)) ? static_cast<uint8_t>(b | mask)
                                                         : static_cast<uint8_t>(b & ~mask);
  }
}

}  // namespace

void VXCCITTEncodeRow1D(const uint8_t* Row, int32_t Width, uint8_t* Buf, bool WithEOL, int32_t FillOrder,
                        int32_t& BitPos) {
  codeAt(Buf, BitPos, FillOrder, Width, [&](BitWriter& w) {
    if (WithEOL) w.Put(kEolCode, kEolLen);
    if (Row != nullptr) codeRow1D(w, Row, Width);
  });
}

void VXCCITTEncodeRow2D(const uint8_t* Row, const uint8_t* RefRow, uint8_t* Buf, int32_t FillOrder, int32_t Width,
                        int32_t& BitPos) {
  if (Row == nullptr || RefRow == nullptr) return;
  codeAt(Buf, BitPos, FillOrder, Width, [&](BitWriter& w) { codeRow2D(w, Row, RefRow, Width); });
}

void VXCCITTEncodeG3_1D(const uint8_t* Row, int32_t Width, TStream* Stream, bool WithEOL, int32_t FillOrder,
                        bool& Failed, int32_t& PendingBits, uint8_t& PendingByte) {
  if (Stream == nullptr) return;
  Width = std::max(Width, 0);
  RowFrame frame(Width, FillOrder, PendingBits, PendingByte);
  if (WithEOL) frame.Writer().Put(kEolCode, kEolLen);
  if (Row != nullptr) codeRow1D(frame.Writer(), Row, Width);
  frame.Flush(Stream, Failed);
  if (Width == 0 && PendingBits > 0) {
    // Closing: pad the last byte with 0 bits.
    const uint8_t used = FillOrder == 2 ? static_cast<uint8_t>((1u << PendingBits) - 1)
                                        : static_cast<uint8_t>(0xFF00u >> PendingBits);
    uint8_t last = static_cast<uint8_t>(PendingByte & used);
    VXStreamWriteChecked(Stream, Failed, &last, 1);
    PendingByte = last;
    PendingBits = 0;
  }
}

void VXCCITTEncodeMHRow(const uint8_t* Row, int32_t Width, TStream* Stream, int32_t FillOrder, bool& Failed) {
  int32_t pendingBits = 0;
  uint8_t pendingByte = 0;
  VXCCITTEncodeG3_1D(Row, Width, Stream, false, FillOrder, Failed, pendingBits, pendingByte);
  VXCCITTEncodeG3_1D(nullptr, 0, Stream, false, FillOrder, Failed, pendingBits, pendingByte);
}

void VXCCITTEncodeG3_2D(const uint8_t* Row, int32_t Width, TStream* Stream, int32_t FillOrder, bool& Failed,
                        CCITTRow& RefRow, int32_t& PendingBits, uint8_t& PendingByte) {
  if (Stream == nullptr) return;
  Width = std::max(Width, 0);
  if (!RefRow) {
    // The first row: one-dimensional, tagged 1. Without a row, a white one.
    CCITTRow ref = newRefRow(Width);
    RowFrame frame(Width, FillOrder, PendingBits, PendingByte);
    frame.Writer().Put(kEolCode, kEolLen);
    frame.Writer().Put(1, 1);
    codeRow1D(frame.Writer(), Row != nullptr ? Row : ref.get(), Width);
    frame.Flush(Stream, Failed);
    copyIntoRef(ref, Row, Width);
    RefRow = std::move(ref);
    return;
  }
  RowFrame frame(Width, FillOrder, PendingBits, PendingByte);
  frame.Writer().Put(kEolCode, kEolLen);
  if (Row != nullptr) {
    frame.Writer().Put(0, 1);
    codeRow2D(frame.Writer(), Row, RefRow.get(), Width);
    frame.Flush(Stream, Failed);
    copyIntoRef(RefRow, Row, Width);
    return;
  }
  // Closing: one EOL; the bits short of a byte stay pending for the caller.
  frame.Flush(Stream, Failed);
  RefRow.reset();
}

void VXCCITTEncodeG4(const uint8_t* Row, int32_t Width, TStream* Stream, int32_t FillOrder, bool& Failed,
                     CCITTRow& RefRow, int32_t& PendingBits, uint8_t& PendingByte) {
  if (Stream == nullptr) return;
  Width = std::max(Width, 0);
  RowFrame frame(Width, FillOrder, PendingBits, PendingByte);
  if (!RefRow) RefRow = newRefRow(Width);  // an all-white row above the first
  if (Row != nullptr) {
    codeRow2D(frame.Writer(), Row, RefRow.get(), Width);
    frame.Flush(Stream, Failed);
    copyIntoRef(RefRow, Row, Width);
    return;
  }
  // Closing: end-of-facsimile-block (two EOLs), padded to a byte.
  frame.Writer().Put(kEolCode, kEolLen);
  frame.Writer().Put(kEolCode, kEolLen);
  frame.Writer().Put(0, (8 - static_cast<int32_t>(frame.Writer().Position() & 7)) & 7);
  frame.Flush(Stream, Failed);
  RefRow.reset();
}

}  // namespace varnexa
