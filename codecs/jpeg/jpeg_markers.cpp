// Walking the segments of a JPEG stream without decoding it: the ICC profile
// of its APP2 chunks and its length; and storing a profile as APP2 chunks.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bitmap/color_profile.h"
#include "codecs/jpeg/jpeg_codec.h"
#include "codecs/jpeg/jpeg_format_p.h"
#include "io/buffered_streams.h"
#include "io/io_params.h"
#include "io/marker_list.h"

namespace varnexa {

namespace {

constexpr int32_t kScanBufferSize = 65536;

// Byte-wise reading through a read-ahead buffer; -1 at the end.
class ByteReader {
public:
  explicit ByteReader(TStream* Stream) : fIn(Stream, kScanBufferSize, false) {}
  int32_t byte() {
    uint8_t b = 0;
    return fIn.Read(&b, 1) == 1 ? b : -1;
  }
  // A big-endian 16-bit length field; -1 at the end.
  int32_t word() {
    const int32_t hi = byte();
    const int32_t lo = byte();
    return (hi < 0 || lo < 0) ? -1 : (hi << 8) | lo;
  }
  bool read(void* Buffer, int32_t Count) { return fIn.Read(Buffer, Count) == Count; }
  void skip(int64_t Count) {
    if (Count > 0) fIn.Seek(Count, soCurrent);
  }
  int64_t position() { return fIn.Position(); }

private:
  TVXBufferedReadStream fIn;
};

bool isStartOfFrame(int32_t Code) noexcept {
  return Code >= 0xC0 && Code <= 0xCF && Code != 0xC4 && Code != 0xC8 && Code != 0xCC;
}

// The ICC_PROFILE chunks met so far, each at its number - 1.
class ICCChunks {
public:
  // Takes one APP2 payload. Chunks that cannot be placed safely are
  // skipped: a number of 0 or beyond the count, a count that disagrees with
  // the first chunk's, a number already taken, or a payload shorter than the
  // chunk header.
  void add(const std::vector<uint8_t>& Payload) {
    if (Payload.size() < jpeg::kICCHeaderSize) return;
    if (std::memcmp(Payload.data(), jpeg::kICCSignature, sizeof jpeg::kICCSignature) != 0) return;
    const uint8_t number = Payload[12];
    const uint8_t count = Payload[13];
    if (count == 0 || number == 0 || number > count) return;
    if (fCount == 0) {
      fCount = count;
      fChunks.resize(count);
      fSeen.assign(count, false);
    } else if (count != fCount) {
      return;
    }
    const size_t index = number - 1u;
    if (fSeen[index]) return;
    fSeen[index] = true;
    fChunks[index].assign(Payload.begin() + jpeg::kICCHeaderSize, Payload.end());
    ++fRead;
  }
  bool complete() const noexcept { return fCount != 0 && fRead >= fCount; }
  std::vector<uint8_t> joined() const {
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& chunk : fChunks) all.insert(all.end(), chunk.begin(), chunk.end());
    return all;
  }

private:
  uint32_t fCount = 0;
  uint32_t fRead = 0;
  std::vector<std::vector<uint8_t>> fChunks;
  std::vector<bool> fSeen;
};

void collectICC(TStream* Stream, ICCChunks& Chunks) {
  ByteReader in(Stream);
  int32_t b = in.byte();
  while (b >= 0) {
    if (b != 0xFF) {
      b = in.byte();
      continue;
    }
    const int32_t code = in.byte();
    if (code < 0 || isStartOfFrame(code) || code == 0xD9) return;
    if (code == 0xFF) {
      // A fill byte: the next byte may be the code.
      b = code;
      continue;
    }
    if (code == 0xE2) {
      const int32_t length = in.word();
      if (length < 2) return;
      std::vector<uint8_t> payload(static_cast<size_t>(length - 2));
      if (!in.read(payload.data(), length - 2)) return;
      Chunks.add(payload);
      if (Chunks.complete()) return;
    } else if (code == 0xC4 || code == 0xC8 || code == 0xCC || (code >= 0xDA && code <= 0xFE)) {
      const int32_t length = in.word();
      if (length < 2) return;
      in.skip(length - 2);
    }
    b = in.byte();
  }
}

}  // namespace

void VXReadJPEGICC(TStream* Stream, TIOParams& IOParams) {
  if (Stream == nullptr) return;
  const int64_t start = Stream->Position();
  ICCChunks chunks;
  try {
    collectICC(Stream, chunks);
  } catch (...) {
    // What was collected before a failing read still counts.
  }
  Stream->SetPosition(start);
  const std::vector<uint8_t> profile = chunks.joined();
  if (!profile.empty()) IOParams.InputICCProfile()->LoadFromBuffer(profile.data(), profile.size());
}

int32_t VXJPEGStreamLength(TStream* Stream) {
  if (Stream == nullptr) return 0;
  const int64_t start = Stream->Position();
  int64_t consumed = 0;
  {
    ByteReader in(Stream);
    for (int32_t b = in.byte(); b >= 0; b = in.byte()) {
      if (b != 0xFF) continue;
      const int32_t code = in.byte();
      if (code < 0 || code == 0xD9) break;
      if ((code >= 0xC0 && code <= 0xCF) || (code >= 0xDA && code <= 0xFE)) {
        const int32_t length = in.word();
        if (length < 0) break;
        in.skip(length - 2);
      }
    }
    consumed = in.position();
  }
  Stream->SetPosition(start);
  return static_cast<int32_t>(std::min<int64_t>(consumed, INT32_MAX));
}

void VXStoreICCInJPEGMarkers(TIOParams& IOParams) {
  TVXMarkerList* markers = IOParams.JPEG_MarkerList();
  TVXICC* icc = IOParams.InputICCProfileOpt();
  if (markers == nullptr) return;
  markers->DeleteMarkerInstances(jpeg::kAPP2);
  if (icc == nullptr) return;
  const std::vector<uint8_t>& raw = icc->Raw();
  const size_t n = (raw.size() + jpeg::kICCChunkData - 1) / jpeg::kICCChunkData;
  // The chunk count is one byte: a larger profile cannot be stored.
  if (n == 0 || n > 255) return;
  std::vector<uint8_t> chunk;
  for (size_t i = 0; i < n; ++i) {
    const size_t offset = i * jpeg::kICCChunkData;
    const size_t size = std::min(jpeg::kICCChunkData, raw.size() - offset);
    chunk.assign(jpeg::kICCSignature, jpeg::kICCSignature + sizeof jpeg::kICCSignature);
    chunk.push_back(static_cast<uint8_t>(i + 1));
    chunk.push_back(static_cast<uint8_t>(n));
    chunk.insert(chunk.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
                 raw.begin() + static_cast<std::ptrdiff_t>(offset + size));
    markers->AddMarker(jpeg::kAPP2, chunk.data(), static_cast<uint16_t>(chunk.size()));
  }
}

}  // namespace varnexa
