// LZW in the GIF variant: codes packed least significant bit first, the code
// width growing once the next free code reaches 2^width.

#include <array>
#include <cstring>
#include <vector>

#include "coders/lzw/lzw_codecs.h"
#include "coders/lzw/lzw_hash_p.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

using lzw::kMaxBits;
using lzw::kTableSize;

// The rows of an image in the order they are stored: top to bottom, or the
// four interlaced passes.
std::vector<int32_t> rowOrder(int32_t Height, bool Interlaced) {
  std::vector<int32_t> rows;
  // Height must not be negative, or the cast would ask for an enormous block; both users check it
  // first.
  rows.reserve(static_cast<size_t>(Height));
  if (!Interlaced) {
    for (int32_t y = 0; y < Height; ++y) rows.push_back(y);
    return rows;
  }
  static constexpr int32_t kStart[4] = {0, 4, 2, 1};
  static constexpr int32_t kStep[4] = {8, 8, 4, 2};
  // For a Height of 10 the passes give rows 0 8, then 4, then 2 6, then 1 3 5 7 9, so each row
  // comes up exactly once.
  for (int32_t pass = 0; pass < 4; ++pass)
    for (int32_t y = kStart[pass]; y < Height; y += kStep[pass]) rows.push_back(y);
  return rows;
}

// Reads the coded bytes: the rest of the stream, or data sub-blocks up to a
// count of 0 or the end of the stream.
void collectCodedBytes(TStream* Stream, bool Raw, std::vector<uint8_t>& data) {
  data.clear();
  if (Raw) {
    uint8_t chunk[16384];
    for (;;) {
      const int64_t got = Stream->Read(chunk, sizeof(chunk));
      if (got <= 0) break;
      data.insert(data.end(), chunk, chunk + got);
    }
    return;
  }
  uint8_t block[255];
  for (;;) {
    uint8_t count = 0;
    if (Stream->Read(&count, 1) != 1 || count == 0) break;
    const int64_t got = Stream->Read(block, count);
    if (got > 0) data.insert(data.end(), block, block + got);
    if (got < count) break;
  }
}

// Writes decoded bytes row by row into the pixel buffer, dropping what falls
// past the last row.
class RowWriter {
public:
  RowWriter(char* Data, int32_t Height, int32_t Width, bool Interlaced)
      : fData(reinterpret_cast<uint8_t*>(Data)), fWidth(Width) {
    // Without a buffer or a positive size fRows stays empty, and Put() returns before it touches
    // fData.
    if (Data && Height > 0 && Width > 0) fRows = rowOrder(Height, Interlaced);
  }
  void Put(const uint8_t* Bytes, int32_t Count) {
    // The position carries over between calls, because a decoded string may run across the end of
    // a row.
    for (int32_t i = 0; i < Count; ++i) {
      if (fRow >= fRows.size()) return;
      fData[static_cast<int64_t>(fRows[fRow]) * fWidth + fCol] = Bytes[i];
      if (++fCol == fWidth) {
        fCol = 0;
        ++fRow;
      }
    }
  }

private:
  uint8_t* fData;
  int32_t fWidth;
  std::vector<int32_t> fRows;
  size_t fRow = 0;
  int32_t fCol = 0;
};

// Collects bits least significant first, writes data sub-blocks of 254 bytes.
class GifBitWriter {
public:
  explicit GifBitWriter(TStream* Stream) : fStream(Stream) {}
  void Put(int32_t Code, int32_t Width) {
    // At most 7 bits are left over and a code has at most 12, so no more than 19 bits are held.
    // Codes 4, 1 and 5 at width 3 make 4 + 8 + 320 = 0x14C: byte 0x4C goes out and one bit stays.
    fAcc |= static_cast<uint32_t>(Code) << fBits;
    fBits += Width;
    while (fBits >= 8) {
      addByte(static_cast<uint8_t>(fAcc & 0xFF));
      fAcc >>= 8;
      fBits -= 8;
    }
  }
  void Finish() {
    if (fBits > 0) addByte(static_cast<uint8_t>(fAcc & 0xFF));
    fAcc = 0;
    fBits = 0;
    flushBlock();
    const uint8_t terminator = 0;
    fStream->Write(&terminator, 1);
  }

private:
  void addByte(uint8_t b) {
    // Byte 0 is kept for the count, so 254 data bytes fill the block.
    fBlock[1 + fCount++] = b;
    if (fCount == 254) flushBlock();
  }
  void flushBlock() {
    // A block with count 0 would read as the terminator.
    if (fCount == 0) return;
    fBlock[0] = static_cast<uint8_t>(fCount);
    fStream->Write(fBlock, fCount + 1);
    fCount = 0;
  }

  TStream* fStream;
  uint32_t fAcc = 0;
  int32_t fBits = 0;
  uint8_t fBlock[255] = {};
  int32_t fCount = 0;
};

}  // namespace

void VXGIFLZWDecompress(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, char* FData,
                        bool rawDecompress) {
  if (!Stream) return;
  const int64_t start = Stream->Position();
  int32_t codeSize = 8;
  if (!rawDecompress) {
    uint8_t b = 0;
    if (Stream->Read(&b, 1) != 1) {
      Stream->SetPosition(start);
      return;
    }
    codeSize = b;
  }
  if (codeSize < 2 || codeSize > 9) {
    Stream->SetPosition(start);
    return;
  }
  // The thread keeps the buffer from image to image (up to a limit), so
  // the frames of an animation do not each have a fresh block mapped and
  // faulted in.
  thread_local std::vector<uint8_t> coded;
  collectCodedBytes(Stream, rawDecompress, coded);
  const std::vector<uint8_t>& data = coded;
  // The destructor runs on every way out below. Swapping with an empty vector gives the memory
  // back, which clear() would not.
  struct Release {
    ~Release() {
      if (coded.capacity() > (size_t{16} << 20)) std::vector<uint8_t>().swap(coded);
    }
  } release;
  RowWriter out(FData, Height, Width, Interlaced);

  const int32_t clearCode = 1 << codeSize;
  const int32_t endCode = clearCode + 1;
  const int32_t firstFree = clearCode + 2;
  std::array<uint16_t, kTableSize> prefix{};
  std::array<uint8_t, kTableSize> suffix{};
  std::array<uint8_t, kTableSize + 1> stack{};

  // One bit more than the literals need, to make room for the clear and end codes: code size 2
  // gives clear 4, end 5, first free 6 and width 3.
  int32_t width = codeSize + 1;
  int32_t freeCode = firstFree;
  int32_t prev = -1;  // -1 right after a clear code
  size_t pos = 0;
  uint32_t acc = 0;
  int32_t bits = 0;

  // The string of Code written backwards onto the stack; its length. The
  // first byte of the string is stack[sp - 1].
  auto expand = [&](int32_t Code) {
    int32_t sp = 0;
    // Ends because an entry's prefix is always a lower code than the entry itself.
    while (Code >= firstFree) {
      stack[static_cast<size_t>(sp++)] = suffix[static_cast<size_t>(Code)];
      Code = prefix[static_cast<size_t>(Code)];
    }
    stack[static_cast<size_t>(sp++)] = static_cast<uint8_t>(Code);
    return sp;
  };
  auto emit = [&](int32_t sp) {
    uint8_t buf[kTableSize + 1];
    for (int32_t i = 0; i < sp; ++i) buf[i] = stack[static_cast<size_t>(sp - 1 - i)];
    out.Put(buf, sp);
  };

  for (;;) {
    while (bits < width && pos < data.size()) {
      acc |= static_cast<uint32_t>(data[pos++]) << bits;
      bits += 8;
    }
    if (bits < width) break;  // out of coded bytes
    int32_t code = static_cast<int32_t>(acc & ((1u << width) - 1));
    acc >>= width;
    bits -= width;

    if (code == clearCode) {
      width = codeSize + 1;
      // Old entries need no wiping, since a code at or above freeCode is not looked up.
      freeCode = firstFree;
      prev = -1;
      continue;
    }
    if (code == endCode) {
      if (prev < 0 && pos < data.size()) Stream->SetPosition(start);
      break;
    }
    if (prev < 0) {
      // Right after a clear only literals exist, so a higher code is replaced by 0. No entry is
      // added, as there is no previous string to extend.
      if (code >= freeCode) code = 0;
      const uint8_t b = static_cast<uint8_t>(code);
      out.Put(&b, 1);
      prev = code;
      continue;
    }
    if (code > freeCode || (code == freeCode && freeCode >= kTableSize)) {
      Stream->SetPosition(start);
      break;
    }
    int32_t sp = 0;
    uint8_t firstByte = 0;
    if (code < freeCode) {
      sp = expand(code);
      firstByte = stack[static_cast<size_t>(sp - 1)];
      emit(sp);
    } else {
      // The code names the entry about to be made, which is the previous string plus its own first
      // byte. At code size 2, codes 4, 1, 6 give pixel 1 and then 1 1, and entry 6 becomes (1, 1).
      sp = expand(prev);
      firstByte = stack[static_cast<size_t>(sp - 1)];
      emit(sp);
      out.Put(&firstByte, 1);
    }
    if (freeCode < kTableSize) {
      prefix[static_cast<size_t>(freeCode)] = static_cast<uint16_t>(prev);
      suffix[static_cast<size_t>(freeCode)] = firstByte;
      ++freeCode;
      // At width 3, adding entry 7 makes freeCode 8, and the next code is read with 4 bits. Once
      // the table is full, codes stay at 12 bits until a clear code.
      if (freeCode == (1 << width) && width < kMaxBits) ++width;
    }
    prev = code;
  }
}

void VXGIFLZWCompress(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, char* FData,
                      int32_t BitsPerPixel) {
  if (!Stream) return;
  const int32_t codeSize = BitsPerPixel <= 1 ? 2 : (BitsPerPixel > 8 ? 8 : BitsPerPixel);
  const auto sizeByte = static_cast<uint8_t>(codeSize);
  Stream->Write(&sizeByte, 1);

  const int32_t clearCode = 1 << codeSize;
  const int32_t endCode = clearCode + 1;
  const int32_t firstFree = clearCode + 2;
  const auto pixelMask = static_cast<uint8_t>((1 << codeSize) - 1);
  const bool havePixels = FData && Height > 0 && Width > 0;
  // Without pixels the output is still complete: size byte, clear code, end code and terminator.
  const std::vector<int32_t> rows = havePixels ? rowOrder(Height, Interlaced) : std::vector<int32_t>();
  const auto* pixels = reinterpret_cast<const uint8_t*>(FData);

  lzw::HashTable table;
  GifBitWriter writer(Stream);
  int32_t width = codeSize + 1;
  int32_t maxCode = (1 << width) - 1;
  int32_t freeCode = firstFree;
  bool clearing = false;

  auto output = [&](int32_t Code) {
    // The code goes out at the old width before the width may change, so a clear code is still
    // written at the width the decoder expects. At width 3, the code written while freeCode is 8
    // is the last with 3 bits; the decoder, one entry behind, reaches 8 on reading it.
    writer.Put(Code, width);
    if (clearing) {
      width = codeSize + 1;
      maxCode = (1 << width) - 1;
      clearing = false;
    } else if (freeCode > maxCode && width < kMaxBits) {
      ++width;
      maxCode = width == kMaxBits ? kTableSize : (1 << width) - 1;
    }
  };

  output(clearCode);
  int32_t ent = -1;
  for (const int32_t y : rows) {
    const uint8_t* row = pixels + static_cast<int64_t>(y) * Width;
    for (int32_t x = 0; x < Width; ++x) {
      const uint8_t c = row[x] & pixelMask;
      if (ent < 0) {
        ent = c;
        continue;
      }
      bool found = false;
      // After a failed search, slot is where Insert() puts the new string, so the table must not
      // change in between; output() leaves it alone.
      const int32_t slot = table.Find(ent, c, found);
      if (found) {
        ent = table.Codes[static_cast<size_t>(slot)];
        continue;
      }
      output(ent);
      if (freeCode < kTableSize) {
        table.Insert(slot, ent, c, freeCode++);
      } else {
        // All 4096 codes are taken. The flag is set before the clear code is written so that the
        // width falls back right after it; c is not entered but starts the next string.
        table.Clear();
        freeCode = firstFree;
        clearing = true;
        output(clearCode);
      }
      ent = c;
    }
  }
  // Writes the string still open after the last pixel. If this widens the codes, the end code
  // follows at the new width, in step with the decoder.
  if (ent >= 0) output(ent);
  output(endCode);
  writer.Finish();
}

}  // namespace varnexa
