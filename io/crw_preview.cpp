/*
 * Finds the JPEG record in a CIFF heap file and decodes it with the registered JPEG codec. The
 * reader checks the header first, because that also sets the byte order for the numbers read
 * later, and then searches the heaps depth first. Record offsets count from the start of their own
 * heap and are turned into file ranges on the way down. The record is copied into a memory stream,
 * so the decoder sees a stream that holds just the JPEG.
 */
#include "io/crw_preview.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "foundation/definitions.h"
#include "foundation/failure.h"
#include "io/codec_registry.h"
#include "io/format_registry.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

constexpr uint16_t kJpegTag = 0x2007;
constexpr uint16_t kLocationMask = 0xC000;
constexpr uint16_t kInHeapSpace = 0x0000;
constexpr uint16_t kTypeMask = 0x3800;
constexpr uint16_t kSubHeap1 = 0x2800;
constexpr uint16_t kSubHeap2 = 0x3000;
constexpr uint16_t kTagMask = 0x3FFF;
// A two-byte tag, a four-byte length and a four-byte offset.
constexpr int64_t kRecordSize = 10;
// Real files nest two or three levels; the limits keep a heap that contains
// itself, or many records naming one sub-heap, from running without end.
constexpr int32_t kMaxDepth = 8;
// Counted over the whole search, not for each heap.
constexpr int32_t kMaxRecords = 65536;

// A byte range counted from the start of the CIFF file, not of the stream.
struct Span {
  int64_t start = 0;
  int64_t length = 0;
};

class CiffReader {
public:
  CiffReader(TStream& Stream, int64_t Origin, int64_t Size) : fStream(Stream), fOrigin(Origin), fSize(Size) {}

  bool header(Span& Root) {
    std::array<uint8_t, 14> head{};
    if (!read(0, head.data(), head.size())) return false;
    if (head[0] == 'I' && head[1] == 'I')
      fBigEndian = false;
    else if (head[0] == 'M' && head[1] == 'M')
      fBigEndian = true;
    else
      return false;
    if (std::memcmp(head.data() + 6, "HEAPCCDR", 8) != 0) return false;
    const int64_t headerLength = value(head.data() + 2, 4);
    // The root heap must start past the 14 bytes read here and must not be empty: a header length
    // of 26 in a file of 1000 bytes gives a heap of 974.
    if (headerLength < 14 || headerLength >= fSize) return false;
    Root = Span{headerLength, fSize - headerLength};
    return true;
  }

  // The preview record within Heap and its sub-heaps, first found first.
  bool find(const Span& Heap, int32_t Depth, Span& Jpeg) {
    // Six bytes make the smallest heap: a record count of zero and the four-byte table offset.
    if (Depth > kMaxDepth || Heap.length < 6) return false;
    uint8_t word[4];
    if (!read(Heap.start + Heap.length - 4, word, 4)) return false;
    const int64_t tableOffset = value(word, 4);
    const int64_t tableEnd = Heap.length - 4;
    if (tableOffset + 2 > tableEnd) return false;
    if (!read(Heap.start + tableOffset, word, 2)) return false;
    const int64_t count = value(word, 2);
    // In a heap of 100 bytes the table ends at 96, so an offset of 64 leaves 30 bytes after the
    // count, room for three records.
    if (tableOffset + 2 + count * kRecordSize > tableEnd) return false;
    for (int64_t i = 0; i < count; ++i) {
      // The counter is not reset on return from a sub-heap, so once the limit is passed the
      // calling heaps stop at their next record too.
      if (++fRecords > kMaxRecords) return false;
      uint8_t record[kRecordSize];
      if (!read(Heap.start + tableOffset + 2 + i * kRecordSize, record, kRecordSize)) return false;
      const auto tag = static_cast<uint16_t>(value(record, 2));
      const Span data{value(record + 6, 4), value(record + 2, 4)};
      if ((tag & kLocationMask) != kInHeapSpace) continue;
      // Data must lie inside the heap, before its record table.
      if (data.start + data.length > tableOffset) continue;
      const Span inFile{Heap.start + data.start, data.length};
      if ((tag & kTagMask) == kJpegTag && data.length > 0) {
        Jpeg = inFile;
        return true;
      }
      const uint16_t type = tag & kTypeMask;
      // A sub-heap without a preview does not end the search; the loop goes on with the next
      // record.
      if ((type == kSubHeap1 || type == kSubHeap2) && find(inFile, Depth + 1, Jpeg)) return true;
    }
    return false;
  }

  bool read(int64_t Position, void* Buffer, int64_t Count) {
    // Subtracting Count instead of adding it to Position keeps the test free of overflow.
    if (Position < 0 || Count < 0 || Position > fSize - Count) return false;
    fStream.SetPosition(fOrigin + Position);
    return fStream.Read(Buffer, Count) == Count;
  }

private:
  int64_t value(const uint8_t* Bytes, int Count) const {
    int64_t v = 0;
    for (int i = 0; i < Count; ++i) {
      const int at = fBigEndian ? i : Count - 1 - i;
      v = (v << 8) | Bytes[at];
    }
    return v;
  }

  TStream& fStream;
  int64_t fOrigin;
  int64_t fSize;
  bool fBigEndian = false;
  int32_t fRecords = 0;
};

}  // namespace

void VXExtractCRWJpeg(TVXBitmap* Bitmap, TStream* Stream, TIOParams& Params, TProgressRec& Progress) {
  if (Bitmap == nullptr || Stream == nullptr) {
    abortWith(Progress, "CRW preview: no image or no stream");
    return;
  }
  const int64_t origin = Stream->Position();
  const int64_t size = Stream->Size() - origin;
  CiffReader reader(*Stream, origin, size);
  Span root, jpeg;
  if (!reader.header(root)) {
    abortWith(Progress, "CRW preview: the stream is not a CIFF heap file (no \"HEAPCCDR\" header)");
    return;
  }
  if (!reader.find(root, 0, jpeg)) {
    abortWith(Progress, "CRW preview: the heap holds no JPEG record inside its bounds");
    return;
  }
  const detail::CodecDescriptor* codec = detail::findCodec(ioJPEG);
  if (codec == nullptr || codec->load == nullptr) {
    abortWith(Progress, "CRW preview: no JPEG codec to decode the preview");
    return;
  }
  TMemoryStream preview;
  // The length was checked against heaps that lie inside the stream, so the block is never larger
  // than the file.
  preview.SetSize(jpeg.length);
  if (!reader.read(jpeg.start, preview.Memory(), jpeg.length)) {
    abortWith(Progress, "CRW preview: the JPEG record cannot be read");
    return;
  }
  preview.SetPosition(0);
  detail::CodecLoad load{preview, *Bitmap, Params, Progress};
  codec->load(load);
}

}  // namespace varnexa
