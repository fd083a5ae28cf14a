// LZW in the TIFF variant: codes packed most significant bit first, code
// size 8 (clear code 256, end code 257) and the width growing one code early.

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "coders/lzw/lzw_codecs.h"
#include "coders/lzw/lzw_hash_p.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

using lzw::kMaxBits;
using lzw::kTableSize;

constexpr int32_t kClearCode = 256;
constexpr int32_t kEndCode = 257;
constexpr int32_t kFirstFree = 258;
constexpr int32_t kInitialWidth = 9;
// The encoder clears its table when the next free code reaches this.
constexpr int32_t kEncoderLimit = 4094;
constexpr int32_t kOutBlock = 254;
// Old-style strips are decoded whole; a strip larger than this is refused.
constexpr int64_t kMaxWholeStrip = int64_t{1} << 30;

// A read-only stream over memory the caller owns.
class PointerStream : public TCustomMemoryStream {
public:
  PointerStream(const uint8_t* Data, int64_t Size) { SetPointer(const_cast<uint8_t*>(Data), Size); }
  // Writes nothing, which keeps the memory behind the const_cast unchanged.
  int64_t Write(const void*, int64_t) override { return 0; }
};

// Swaps the half bytes, then bit pairs, then neighbouring bits: 0x01 becomes 0x10, then 0x40 and
// at last 0x80.
uint8_t reverseBits(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  b = static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
  return b;
}

// Decoding state carried from call to call through Id. An old-style strip uses just Whole and
// WholePos; otherwise codes are decoded on demand from In into Out. OutLen counts the bytes held
// in Out, of which HandedOut are dropped at the next call.
struct TiffDecoder {
  bool OldStyle = false;
  bool Failed = false;
  bool Ended = false;
  // Old style: the whole strip and the read position in it.
  std::vector<uint8_t> Whole;
  int64_t WholePos = 0;
  // Incremental: the coded bytes (bit order already fixed) and the reader.
  std::vector<uint8_t> In;
  size_t InPos = 0;
  uint64_t Acc = 0;
  int32_t Bits = 0;
  std::array<uint16_t, kTableSize> Prefix{};
  std::array<uint8_t, kTableSize> Suffix{};
  // First and Length spare a walk down the prefix chain for a string's first byte and its size.
  std::array<uint8_t, kTableSize> First{};
  std::array<uint16_t, kTableSize> Length{};
  int32_t Width = kInitialWidth;
  int32_t FreeCode = kFirstFree;
  int32_t Prev = -1;  // -1 right after a clear code
  // Decoded bytes; the first HandedOut of them were returned by the last call.
  std::vector<uint8_t> Out;
  int64_t OutLen = 0;
  int64_t HandedOut = 0;

  TiffDecoder() {
    for (int32_t i = 0; i < 256; ++i) {
      First[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
      Length[static_cast<size_t>(i)] = 1;
    }
  }

  bool readCode(int32_t& Code) {
    while (Bits < Width && InPos < In.size()) {
      Acc = (Acc << 8) | In[InPos++];
      Bits += 8;
    }
    if (Bits < Width) return false;
    Code = static_cast<int32_t>((Acc >> (Bits - Width)) & ((1u << Width) - 1));
    Bits -= Width;
    return true;
  }

  // Appends the string of Code (a valid code below FreeCode).
  void emit(int32_t Code) {
    const int32_t len = Length[static_cast<size_t>(Code)];
    uint8_t* dst = Out.data() + OutLen;
    // Following the prefixes yields the last byte first, so the string is filled in from its end.
    // Out must already have room for it; VXTIFFLZWDecompress() sees to that before decoding.
    for (int32_t i = len - 1; i >= 0; --i) {
      dst[i] = Code < 256 ? static_cast<uint8_t>(Code) : Suffix[static_cast<size_t>(Code)];
      if (Code >= 256) Code = Prefix[static_cast<size_t>(Code)];
    }
    OutLen += len;
  }

  bool addEntry(int32_t PrefixCode, uint8_t Ch) {
    if (FreeCode >= kTableSize) return false;
    const auto f = static_cast<size_t>(FreeCode);
    const auto p = static_cast<size_t>(PrefixCode);
    Prefix[f] = static_cast<uint16_t>(PrefixCode);
    Suffix[f] = Ch;
    First[f] = First[p];
    Length[f] = static_cast<uint16_t>(Length[p] + 1);
    ++FreeCode;
    // One entry earlier than in the GIF variant: at 9 bits the width grows when FreeCode reaches
    // 511, not 512. The encoder tests for 511 as well, after writing a code and before adding its
    // entry, so both sides switch at the same code.
    if (FreeCode == (1 << Width) - 1 && Width < kMaxBits) ++Width;
    return true;
  }

  // Decodes until Target bytes are pending, the data ends or fails.
  void decodeUntil(int64_t Target) {
    while (OutLen < Target && !Ended && !Failed) {
      int32_t code = 0;
      if (!readCode(code)) {
        Ended = true;
        break;
      }
      if (code == kClearCode) {
        Width = kInitialWidth;
        FreeCode = kFirstFree;
        Prev = -1;
        continue;
      }
      if (code == kEndCode) {
        Ended = true;
        break;
      }
      if (Prev < 0) {
        // The first code after a clear has to be a literal, as the table is empty. The GIF decoder
        // puts in 0 here; this one fails.
        if (code >= 256) {
          Failed = true;
          break;
        }
        emit(code);
        Prev = code;
        continue;
      }
      if (code < FreeCode) {
        emit(code);
        if (!addEntry(Prev, First[static_cast<size_t>(code)])) Failed = true;
      } else if (code == FreeCode) {
        // The code names the entry not yet made, so the entry must be added before emit() can
        // follow it. After the literal 65, code 258 gives 65 65.
        if (!addEntry(Prev, First[static_cast<size_t>(Prev)])) {
          Failed = true;
          break;
        }
        emit(code);
      } else {
        Failed = true;
        break;
      }
      Prev = code;
    }
  }
};

struct TiffEncoder {
  lzw::HashTable Table;
  int32_t Width = kInitialWidth;
  int32_t MaxCode = (1 << kInitialWidth) - 1;
  int32_t FreeCode = kFirstFree;
  bool Clearing = false;
  int32_t Ent = -1;  // the current prefix, -1 before the first byte
  uint32_t Acc = 0;
  int32_t Bits = 0;
  uint8_t Buf[kOutBlock] = {};
  int32_t BufLen = 0;

  void addByte(TStream* Stream, uint8_t b) {
    Buf[BufLen++] = b;
    if (BufLen == kOutBlock) {
      Stream->Write(Buf, BufLen);
      BufLen = 0;
    }
  }
  void output(TStream* Stream, int32_t Code) {
    Acc = (Acc << Width) | static_cast<uint32_t>(Code);
    Bits += Width;
    while (Bits >= 8) {
      addByte(Stream, static_cast<uint8_t>(Acc >> (Bits - 8)));
      Bits -= 8;
    }
    Acc &= (1u << Bits) - 1;
    // Comes after the bits are written, because the clear code itself still belongs to the old
    // width.
    if (Clearing) {
      Width = kInitialWidth;
      MaxCode = (1 << Width) - 1;
      Clearing = false;
    } else if (FreeCode >= MaxCode && Width < kMaxBits) {
      ++Width;
      MaxCode = (1 << Width) - 1;
    }
  }
  void code(TStream* Stream, const uint8_t* Data, int32_t Len) {
    for (int32_t i = 0; i < Len; ++i) {
      const uint8_t c = Data[i];
      // Ent outlives the call, so a string may run from one input block into the next.
      if (Ent < 0) {
        Ent = c;
        continue;
      }
      bool found = false;
      const int32_t slot = Table.Find(Ent, c, found);
      if (found) {
        Ent = Table.Codes[static_cast<size_t>(slot)];
        continue;
      }
      output(Stream, Ent);
      // Clearing at 4094 keeps the decoder's table of 4096 from filling up; with a full table
      // addEntry() fails.
      if (FreeCode < kEncoderLimit) {
        Table.Insert(slot, Ent, c, FreeCode++);
      } else {
        Table.Clear();
        FreeCode = kFirstFree;
        Clearing = true;
        output(Stream, kClearCode);
      }
      Ent = c;
    }
  }
  void finish(TStream* Stream) {
    if (Ent >= 0) output(Stream, Ent);
    output(Stream, kEndCode);
    // Moves the last bits to the top of the byte and fills up with 0 bits: a remainder of 101
    // becomes 10100000.
    if (Bits > 0) addByte(Stream, static_cast<uint8_t>(Acc << (8 - Bits)));
    Bits = 0;
    if (BufLen > 0) Stream->Write(Buf, BufLen);
    BufLen = 0;
  }
};

}  // namespace

uint8_t* VXTIFFLZWDecompress(uint8_t* CompBuf, int32_t CompBufLen, int32_t linesCount, int32_t LineSize, void*& Id,
                             int32_t FillOrder) {
  if (!CompBuf) {
    delete static_cast<TiffDecoder*>(Id);
    return nullptr;
  }
  if (LineSize <= 0) return nullptr;
  auto* state = static_cast<TiffDecoder*>(Id);
  if (!state) {
    if (CompBufLen < 0) return nullptr;
    auto fresh = std::make_unique<TiffDecoder>();
    // The clear code 256 at 9 bits tells the styles apart. Packed from the most significant bit it
    // starts the data with 0x80; packed from the least significant bit it gives 0x00 and then a
    // byte with bit 0 set.
    if (CompBufLen >= 2 && CompBuf[0] == 0 && (CompBuf[1] & 1) != 0) {
      const int64_t total = static_cast<int64_t>(linesCount) * LineSize;
      if (linesCount <= 0 || total > kMaxWholeStrip) return nullptr;
      fresh->OldStyle = true;
      // The zeros remain wherever the GIF decoder stops early, so damaged old-style data shows as
      // zero bytes and not as nullptr.
      fresh->Whole.assign(static_cast<size_t>(total), 0);
      PointerStream in(CompBuf, CompBufLen);
      VXGIFLZWDecompress(&in, linesCount, LineSize, false, reinterpret_cast<char*>(fresh->Whole.data()), true);
    } else {
      // Thanks to the copy, later calls do not read CompBuf; it just has to be non-null. With the
      // bits reversed here, readCode() deals with a single bit order.
      fresh->In.assign(CompBuf, CompBuf + CompBufLen);
      if (FillOrder == 2)
        for (uint8_t& b : fresh->In) b = reverseBits(b);
    }
    state = fresh.release();
    Id = state;
  }

  if (state->OldStyle) {
    if (state->WholePos + LineSize > static_cast<int64_t>(state->Whole.size())) return nullptr;
    uint8_t* line = state->Whole.data() + state->WholePos;
    state->WholePos += LineSize;
    return line;
  }

  if (state->Failed) return nullptr;
  // Drop what the last call handed out; keep the surplus at the start.
  if (state->HandedOut > 0) {
    // Done now and not at the end of the last call, because the caller was still entitled to read
    // those bytes. The ranges can overlap, hence memmove.
    const int64_t keep = std::max<int64_t>(0, state->OutLen - state->HandedOut);
    if (keep > 0) std::memmove(state->Out.data(), state->Out.data() + state->HandedOut, static_cast<size_t>(keep));
    state->OutLen = keep;
    state->HandedOut = 0;
  }
  // Room for one line plus the longest string a code can give.
  const int64_t need = std::max<int64_t>(state->OutLen, LineSize) + kTableSize + 1;
  // Growing may move the buffer, so a returned line is valid only until the next call.
  if (static_cast<int64_t>(state->Out.size()) < need) state->Out.resize(static_cast<size_t>(need));
  state->decodeUntil(LineSize);
  if (state->Failed) return nullptr;
  if (state->OutLen < LineSize) {
    std::fill(state->Out.begin() + state->OutLen, state->Out.begin() + LineSize, uint8_t{0});
    // Counts the padding as output, so the next call drops a full line and starts empty.
    state->OutLen = LineSize;
  }
  state->HandedOut = LineSize;
  return state->Out.data();
}

void VXTIFFLZWCompress(uint8_t* indata, int32_t inputlen, TStream* outstream, void*& id) {
  auto* state = static_cast<TiffEncoder*>(id);
  if (!indata) {
    // Without outstream the state is freed but nothing is written.
    if (state && outstream) state->finish(outstream);
    delete state;
    id = nullptr;
    return;
  }
  if (!outstream) return;
  if (!state) {
    state = new TiffEncoder();
    id = state;
    // Opens the stream with a 9-bit clear code, which makes its first byte 0x80.
    state->output(outstream, kClearCode);
  }
  if (inputlen > 0) state->code(outstream, indata, inputlen);
}

}  // namespace varnexa
