// The raw bitmap record and the image digest.

#include "bitmap/raw_record.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_p.h"
#include "foundation/hash_stream.h"
#include "foundation/pixel_formats.h"
#include "platform/gui/clipboard.h"
#include "platform/rtl/streams.h"

namespace varnexa {

// Registers the raw clipboard format on first use, turns a TVXBitmap into a byte record and back,
// and computes a digest of its pixels. Saving and loading go through RecordOutput and RecordInput,
// which hide whether the bytes lie in a block or a stream. The record runs magic, version,
// palette, header fields, rows, alpha flag and, if that is 1, the alpha rows and their full flag.
// CalcRAWSize, the writer and the reader must agree on this order. The reader validates the header
// and checks that the data are present before it allocates the image.
uint32_t rawClipboardFormat() {
  static const uint32_t format = RegisterClipboardFormat(kRawClipboardFormatName);
  return format;
}

namespace {

// Streams that cannot tell their size are read in pieces of this size, so
// memory grows with the bytes that really arrive, not with a size a damaged
// header claims.
constexpr int64_t kStagingChunk = int64_t{1} << 20;

// Goes through an unsigned integer of the same size, so doubles are stored by their bit pattern
// and the result does not depend on the machine's byte order. The int32 value 40 becomes 28 00 00
// 00 in hex.
template <typename T>
void encodeLE(uint8_t* p, T Value) noexcept {
  using Bits = std::conditional_t<sizeof(T) == 1, uint8_t,
               std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
  auto bits = std::bit_cast<Bits>(Value);
  for (size_t i = 0; i < sizeof(T); ++i) {
    p[i] = static_cast<uint8_t>(bits & 0xFF);
    bits = static_cast<Bits>(bits >> 8);
  }
}

template <typename T>
T decodeLE(const uint8_t* p) noexcept {
  using Bits = std::conditional_t<sizeof(T) == 1, uint8_t,
               std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
  Bits bits = 0;
  // Starts at the last byte, the most significant one, and shifts the lower ones in beneath it.
  for (size_t i = sizeof(T); i-- > 0;) bits = static_cast<Bits>((bits << 8) | p[i]);
  return std::bit_cast<T>(bits);
}

// Where the writer puts its bytes: a caller's block at a running position,
// or a stream.
class RecordOutput {
public:
  // The block wins when both are given. Its length is not known here, so the caller must provide
  // CalcRAWSize() bytes.
  RecordOutput(uint8_t* Buffer, TStream* Stream) : fBuffer(Buffer), fStream(Stream) {}

  void bytes(const void* Data, int64_t Count) {
    if (Count <= 0) return;
    if (fBuffer != nullptr) {
      std::memcpy(fBuffer, Data, static_cast<size_t>(Count));
      fBuffer += Count;
    } else {
      fStream->WriteBuffer(Data, Count);
    }
  }
  void zeros(int64_t Count) {
    static constexpr uint8_t kZeros[256] = {};
    // 600 zeros go out as 256, 256 and 88.
    for (; Count > 0; Count -= 256) bytes(kZeros, std::min<int64_t>(Count, 256));
  }
  template <typename T>
  void value(T Value) {
    uint8_t encoded[sizeof(T)];
    encodeLE(encoded, Value);
    bytes(encoded, sizeof(T));
  }

  // Best effort: a stream that will not grow is written to all the same.
  void reserve(int64_t Count) {
    if (fStream == nullptr) return;
    try {
      const int64_t end = fStream->Position() + Count;
      // Only ever enlarges, so bytes already behind the position are not cut off.
      if (end > fStream->Size()) fStream->SetSize(end);
    } catch (...) {
    }
  }

private:
  uint8_t* fBuffer;
  TStream* fStream;
};

// One row: the bytes that hold its pixels are copied; the padding after
// them was never written and goes out as zeros, so a record carries nothing
// of the memory it came from. A row that is not there is all zeros.
void writeRow(RecordOutput& Out, const void* Row, int32_t Width, int32_t Bits, int64_t RowLen) {
  if (Row == nullptr) {
    Out.zeros(RowLen);
    return;
  }
  // Rounds the pixel bits up to whole bytes: 10 pixels of 1 bit use (10 + 7) / 8 = 2 bytes, and a
  // 4-byte row then ends with 2 zeros.
  const int64_t used = std::min<int64_t>(RowLen, (int64_t(Width) * Bits + 7) / 8);
  Out.bytes(Row, used);
  Out.zeros(RowLen - used);
}

// Where the reader takes its bytes: a block of known size, or a stream.
class RecordInput {
public:
  // The block is borrowed and must outlive this object.
  RecordInput(const uint8_t* Buffer, int64_t Size) : fBuffer(Buffer), fSize(Size) {}
  explicit RecordInput(TStream* Stream) : fStream(Stream) {}

  [[nodiscard]] bool bytes(void* Dest, int64_t Count) {
    if (Count <= 0) return true;
    if (fStream == nullptr) {
      // Compared with what is left rather than by adding to fPos, so a huge Count cannot overflow.
      // A short block fails without moving the position.
      if (Count > fSize - fPos) return false;
      std::memcpy(Dest, fBuffer + fPos, static_cast<size_t>(Count));
      fPos += Count;
      return true;
    }
    // A stream that delivers fewer bytes than asked counts as a failure.
    return fStream->Read(Dest, Count) == Count;
  }
  template <typename T>
  [[nodiscard]] bool value(T& Value) {
    uint8_t encoded[sizeof(T)];
    // Value keeps its old content when the bytes are not there.
    if (!bytes(encoded, sizeof(T))) return false;
    Value = decodeLE<T>(encoded);
    return true;
  }
  // Bytes left; -1 when the stream cannot tell.
  int64_t remaining() {
    if (fStream == nullptr) return fSize - fPos;
    try {
      const int64_t pos = fStream->Position();
      const int64_t size = fStream->Size();
      if (pos < 0 || size < 0) return -1;
      // A position beyond the end counts as nothing left, not as the -1 that means unknown.
      return std::max<int64_t>(size - pos, 0);
    } catch (...) {
      return -1;
    }
  }
  // The byte Offset bytes ahead, leaving the position where it is.
  [[nodiscard]] bool peekByte(int64_t Offset, uint8_t& Value) {
    if (fStream == nullptr) {
      if (Offset >= fSize - fPos) return false;
      Value = fBuffer[fPos + Offset];
      return true;
    }
    const int64_t pos = fStream->Position();
    bool ok = fStream->Seek(pos + Offset, soBeginning) == pos + Offset && fStream->Read(&Value, 1) == 1;
    // Goes back even when the read failed, because the rows before the peeked byte are still to be
    // read from here.
    fStream->Seek(pos, soBeginning);
    return ok;
  }

private:
  const uint8_t* fBuffer = nullptr;
  int64_t fSize = 0;
  int64_t fPos = 0;
  TStream* fStream = nullptr;
};

// Appends Count bytes of Input to Staged, piece by piece; false when they
// are not all there.
bool stageBytes(RecordInput& Input, int64_t Count, std::vector<uint8_t>& Staged) {
  while (Count > 0) {
    const int64_t piece = std::min(Count, kStagingChunk);
    // Kept as an index, since resize may move the storage. A Count of 2.5 MiB is read as 1, 1 and
    // 0.5 MiB.
    const size_t at = Staged.size();
    Staged.resize(at + static_cast<size_t>(piece));
    if (!Input.bytes(Staged.data() + at, piece)) return false;
    Count -= piece;
  }
  return true;
}

// Holds the decoded fields apart from the image, so a header refused halfway leaves the image's
// own fields alone.
struct RawHeader {
  int32_t paletteCount = 0;
  uint8_t palette[3 * kRawRecordMaxPalette] = {};
  int32_t width = 0;
  int32_t height = 0;
  uint8_t pixelFormat = 0;
  uint8_t full = 0;
  int32_t paletteUsed = 0;
  double blackValue = 0;
  double whiteValue = 0;
  int32_t channelOffset[4] = {};
  uint8_t enableChannelOffset = 0;
  int32_t contrast = 0;
  int32_t bitAlignment = 0;
};

bool readHeaderFields(RecordInput& in, RawHeader& h) {
  // The count must be checked before the next read, which fills a fixed array of
  // kRawRecordMaxPalette entries.
  if (!in.value(h.paletteCount) || h.paletteCount < 0 || h.paletteCount > kRawRecordMaxPalette) return false;
  if (!in.bytes(h.palette, int64_t{3} * h.paletteCount)) return false;
  if (!in.value(h.width) || !in.value(h.height) || !in.value(h.pixelFormat) || !in.value(h.full) ||
      !in.value(h.paletteUsed) || !in.value(h.blackValue) || !in.value(h.whiteValue))
    return false;
  // From here to bitAlignment the reads follow the writer's order; a field moved on one side only
  // would shift everything after it.
  for (int32_t& offset : h.channelOffset) {
    if (!in.value(offset)) return false;
  }
  if (!in.value(h.enableChannelOffset) || !in.value(h.contrast) || !in.value(h.bitAlignment)) return false;
  const bool hasPixels = h.width > 0 && h.height > 0;
  // vxnull is accepted only for an image without pixels. The flag bytes must be 0 or 1, the black
  // and white values finite, and the alignment a positive multiple of 8 bits, as the row length is
  // computed from it.
  return h.width >= 0 && h.height >= 0 && h.pixelFormat <= vx32RGB && (!hasPixels || h.pixelFormat != vxnull) &&
         h.full <= 1 && h.enableChannelOffset <= 1 && h.paletteUsed >= 0 && h.paletteUsed <= kRawRecordMaxPalette &&
         std::isfinite(h.blackValue) && std::isfinite(h.whiteValue) && h.bitAlignment > 0 && h.bitAlignment % 8 == 0;
}

// RowLen * Height, or -1 when it does not fit in 64 bits.
int64_t planeBytes(int64_t RowLen, int32_t Height) noexcept {
  if (RowLen < 0) return -1;
  // Dividing the limit keeps the test itself from overflowing.
  if (Height > 0 && RowLen > std::numeric_limits<int64_t>::max() / Height) return -1;
  return RowLen * Height;
}

// Reads Height rows of RecordRowLen bytes into Target's rows (of their own
// length: a refused BitAlignment leaves them another padding).
bool readRows(RecordInput& in, TVXBitmap& Target, int32_t Height, int64_t RecordRowLen) {
  // The scope object holds the write access until the function returns, early failures included.
  detail::AccessScope writeOnly(Target, TVXDataAccess{vxdWrite});
  const int64_t targetRowLen = Target.RowLen();
  std::vector<uint8_t> scratch;
  for (int32_t y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(Target.ScanLine(y));
    if (row == nullptr) return false;
    if (targetRowLen == RecordRowLen) {
      if (!in.bytes(row, RecordRowLen)) return false;
    } else {
      // The whole record row is consumed even if the target's is shorter, so the next row starts
      // at the right byte. For 10 pixels of 1 bit, a 4-byte record row fills a 2-byte target row
      // from its first 2 bytes.
      scratch.resize(static_cast<size_t>(RecordRowLen));
      if (!in.bytes(scratch.data(), RecordRowLen)) return false;
      std::memcpy(row, scratch.data(), static_cast<size_t>(std::min(targetRowLen, RecordRowLen)));
    }
  }
  return true;
}

}  // namespace

int64_t TVXBitmap::CalcRAWSize() {
  const int64_t rows = GetRowLen() * GetHeight();
  // The last 1 is the alpha flag, which is written whether or not there is an alpha channel.
  int64_t size = kRawRecordHeaderSize + int64_t{3} * GetPaletteLen() + rows + 1;
  // The extra 1 is the alpha channel's full flag, which follows its rows.
  if (TVXBitmap* alpha = GetAlphaChannelOpt()) size += 1 + alpha->GetRowLen() * GetHeight();
  return size;
}

void TVXBitmap::SaveRAWToBufferOrStream(void* Buffer, TStream* Stream, bool StreamHasSize) {
  if (Buffer == nullptr && Stream == nullptr) return;
  RecordOutput out(static_cast<uint8_t*>(Buffer), Buffer != nullptr ? nullptr : Stream);
  // Only a stream announced by StreamHasSize is enlarged ahead of the rows; a block is never
  // resized.
  const bool grow = Buffer == nullptr && StreamHasSize;
  const int32_t height = GetHeight();
  const int64_t rowLen = GetRowLen();

  out.bytes(kRawRecordMagic, sizeof kRawRecordMagic);
  // The version, which the reader takes right after the magic.
  out.value<int32_t>(0);
  const int32_t paletteCount = GetPaletteLen();
  out.value<int32_t>(paletteCount);
  for (int32_t i = 0; i < paletteCount; ++i) {
    const TRGB entry = GetPalette(i);
    // The entry is spelled out byte by byte, so the stored order is blue, green, red however TRGB
    // is laid out.
    const uint8_t bgr[3] = {entry.b, entry.g, entry.r};
    out.bytes(bgr, 3);
  }
  out.value<int32_t>(GetWidth());
  out.value<int32_t>(height);
  out.value<uint8_t>(GetPixelFormat());
  out.value<uint8_t>(fFull ? 1 : 0);
  out.value<int32_t>(GetPaletteUsed());
  out.value<double>(fBlackValue);
  out.value<double>(fWhiteValue);
  for (int32_t offset : fChannelOffset) out.value<int32_t>(offset);
  out.value<uint8_t>(fEnableChannelOffset ? 1 : 0);
  out.value<int32_t>(fContrast);
  out.value<int32_t>(fBitAlignment);

  // Called after the header fields, so the stream's position is already where the rows begin.
  if (grow) out.reserve(rowLen * height);
  {
    detail::AccessScope readOnly(*this, TVXDataAccess{vxdRead});
    for (int32_t y = 0; y < height; ++y) writeRow(out, GetScanLine(y), GetWidth(), GetBitCount(), rowLen);
  }

  TVXBitmap* alpha = GetAlphaChannelOpt();
  // Written even when there is no alpha channel, as the reader expects this byte right after the
  // rows.
  out.value<uint8_t>(alpha != nullptr ? 1 : 0);
  if (alpha == nullptr) return;
  const int64_t alphaRowLen = alpha->GetRowLen();
  if (grow) out.reserve(alphaRowLen * height);
  {
    detail::AccessScope readOnly(*alpha, TVXDataAccess{vxdRead});
    for (int32_t y = 0; y < height; ++y)
      writeRow(out, alpha->GetScanLine(y), alpha->GetWidth(), alpha->GetBitCount(), alphaRowLen);
  }
  out.value<uint8_t>(alpha->Full() ? 1 : 0);
}

bool TVXBitmap::LoadRAWFromBufferOrStream(const void* Buffer, int64_t BufferSize, TStream* Stream) {
  if (Buffer == nullptr && Stream == nullptr) return false;
  // A negative size becomes 0, so reading the magic fails at once.
  RecordInput source = Buffer != nullptr ? RecordInput(static_cast<const uint8_t*>(Buffer), std::max<int64_t>(BufferSize, 0))
                                         : RecordInput(Stream);
  char magic[sizeof kRawRecordMagic];
  if (!source.bytes(magic, sizeof magic) || std::memcmp(magic, kRawRecordMagic, sizeof magic) != 0) return false;
  int32_t version = 0;
  if (!source.value(version)) return false;
  if (version < 0) {
    fModified = false;
    return false;
  }
  RawHeader h;
  if (!readHeaderFields(source, h)) return false;

  const auto format = static_cast<TVXPixelFormat>(h.pixelFormat);
  const bool hasPixels = h.width > 0 && h.height > 0;
  // Uses the record's own alignment, which may differ from what the image ends up with; readRows
  // evens that out. 10 pixels of 24 bits at 32-bit alignment take 30 bytes, padded to 32.
  const int64_t rowLen = hasPixels ? VXCalcRowLen(h.width, VXBitsPerPixelOf(format), h.bitAlignment) : 0;
  const int64_t rowBytes = planeBytes(rowLen, h.height);
  // Alpha rows are taken as 8 bits per pixel padded to 4 bytes, whatever the image's alignment: a
  // width of 10 gives 12 bytes.
  const int64_t alphaRowLen = VXCalcRowLen(h.width, 8, 32);
  const int64_t alphaBytes = planeBytes(alphaRowLen, h.height);
  if (rowBytes < 0 || alphaBytes < 0) return false;

  // Everything the record still claims is checked to be there, and the two
  // flags that follow the rows to be valid, before the image is touched.
  std::vector<uint8_t> staged;
  RecordInput stagedInput(nullptr, 0);
  RecordInput* in = &source;
  const int64_t left = source.remaining();
  uint8_t hasAlpha = 0;
  if (left >= 0) {
    // The flag byte follows the rows, so rowBytes + 1 bytes must be left. With an alpha channel,
    // its rows and one more flag are needed too: 100 row bytes and 40 alpha bytes require 142.
    if (rowBytes > left - 1 || !source.peekByte(rowBytes, hasAlpha) || hasAlpha > 1) return false;
    if (hasAlpha == 1) {
      uint8_t alphaFull = 0;
      if (alphaBytes > left - rowBytes - 2 || !source.peekByte(rowBytes + 1 + alphaBytes, alphaFull) || alphaFull > 1)
        return false;
    }
  } else {
    // Here the length is unknown, so reading is the only test: the rows and the alpha flag are
    // staged first, then the alpha rows and their flag if that flag is 1.
    if (!stageBytes(source, rowBytes + 1, staged)) return false;
    hasAlpha = staged.back();
    if (hasAlpha > 1) return false;
    if (hasAlpha == 1) {
      if (!stageBytes(source, alphaBytes + 1, staged) || staged.back() > 1) return false;
    }
    // Set up only after the last stageBytes call, because growing the vector may move its storage.
    // Reading restarts at the first row, so the flags are met again below.
    stagedInput = RecordInput(staged.data(), static_cast<int64_t>(staged.size()));
    in = &stagedInput;
  }

  // Must come before Allocate, so that the new rows are laid out with this alignment where it is
  // accepted.
  SetBitAlignment(h.bitAlignment);
  // A failed allocation matters only if there are pixels to store; an empty record carries on.
  if (!Allocate(h.width, h.height, format) && hasPixels) return false;
  // The record's values are assigned after the allocation, so they are the ones that remain.
  fFull = h.full != 0;
  fPaletteUsed = h.paletteUsed;
  fBlackValue = h.blackValue;
  fWhiteValue = h.whiteValue;
  std::copy(std::begin(h.channelOffset), std::end(h.channelOffset), fChannelOffset.begin());
  fEnableChannelOffset = h.enableChannelOffset != 0;
  fContrast = h.contrast;
  if (h.paletteCount > 0) {
    // The image's palette may have fewer entries than the record; the surplus is dropped.
    const size_t entries = std::min(fRGBPalette.size(), static_cast<size_t>(h.paletteCount));
    for (size_t i = 0; i < entries; ++i)
      fRGBPalette[i] = TRGB{h.palette[3 * i], h.palette[3 * i + 1], h.palette[3 * i + 2]};
    UpdateTBitmapPalette();
  }

  if (hasPixels && !readRows(*in, *this, h.height, rowLen)) return false;
  uint8_t flag = 0;
  if (!in->value(flag)) return false;
  if (flag == 1) {
    TVXBitmap* alpha = GetAlphaChannel();
    if (alpha != nullptr && hasPixels) {
      // The rows are read by the image's height and width, so an alpha channel of another size is
      // refused.
      if (alpha->Width() != h.width || alpha->Height() != h.height || !readRows(*in, *alpha, h.height, alphaRowLen))
        return false;
    } else {
      // With no place to put them, the alpha bytes are still consumed, because the full flag
      // behind them has to be read next.
      std::vector<uint8_t> skipped(static_cast<size_t>(alphaBytes));
      if (!in->bytes(skipped.data(), alphaBytes)) return false;
    }
    uint8_t alphaFull = 0;
    if (!in->value(alphaFull)) return false;
    if (alpha != nullptr) alpha->SetFull(alphaFull != 0);
  } else {
    // A record without alpha also removes the channel the image had before.
    fAlphaChannel.reset();
  }
  // Set last, so that a freshly loaded image counts as unmodified despite the assignments above.
  fModified = false;
  return true;
}

std::string TVXBitmap::GetHash(uint16_t Algorithm) {
  TVXHashStream hash(Algorithm, false);
  // An alignment of 8 bits gives the row length without padding, so padding bytes do not enter the
  // digest. 10 pixels of 24 bits hash 30 bytes, even if the stored row has 32.
  const int64_t packed = VXCalcRowLen(GetWidth(), GetBitCount(), 8);
  if (packed > 0) {
    // Rows are fed from the highest index down to 0; the digest depends on this order, so changing
    // it changes every hash.
    for (int32_t y = GetHeight() - 1; y >= 0; --y) {
      const void* row = GetRow(y);
      if (row == nullptr) continue;
      try {
        hash.WriteBuffer(row, packed);
      } catch (...) {
        // Each row obtained by GetRow is given back by FreeRow, also when the stream throws.
        FreeRow(y);
        throw;
      }
      FreeRow(y);
    }
  }
  // In vx8p the pixel bytes are indices into the palette, so the same indices with other colours
  // must give another digest.
  if (GetPixelFormat() == vx8p) {
    for (int32_t i = 0; i < GetPaletteLen(); ++i) {
      const TRGB entry = GetPalette(i);
      const uint8_t bgr[3] = {entry.b, entry.g, entry.r};
      hash.WriteBuffer(bgr, 3);
    }
  }
  return hash.GetHash();
}

}  // namespace varnexa
