#pragma once
// Streams that put a memory buffer in front of another stream, for readers
// and writers that move a few bytes at a time (a byte, a word, a tag entry),
// and two small stream routines.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/export.h"
#include "platform/rtl/streams.h"

namespace varnexa {

// Reads its input ahead in blocks. The input's size is taken once at
// creation, so the input must not grow while the stream is open over it. On
// destruction the input is left at the next byte this stream would have
// delivered, so a caller can continue reading it directly.
//
// With relative positioning, positions (Seek's result, Position, Size) count
// from where the input stood at creation. Seeks from the end ignore the
// offset's sign: both -10 and 10 mean ten bytes before the end.
//
// A buffer size of 0 (or less) passes every call to the input unchanged.
class VARNEXA_API TVXBufferedReadStream : public TStream {
public:
  // InputStream must not be nullptr (EVXException).
  TVXBufferedReadStream(TStream* InputStream, int32_t BufferSize, bool UseRelativePosition);
  ~TVXBufferedReadStream() override;

  // Delivers at most what remains; asking for more sets OverPosition.
  int64_t Read(void* Buffer, int64_t Count) override;
  // Always EVXException "TVXBufferedReadStream cannot write!".
  int64_t Write(const void* Buffer, int64_t Count) override;
  // Stops at 0 before the start, and at the end (setting OverPosition) past
  // it. The new position relative to the base.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // The size taken at creation, less the base; no repositioning.
  int64_t Size() override;

  // The last read or seek asked for more than the stream holds.
  bool OverPosition() const noexcept { return fOverPosition; }

private:
  void fillBuffer();

  TStream* fInput;
  int32_t fBufferSize;
  std::vector<uint8_t> fBuffer;
  int64_t fPosition = 0;  // input position of the next byte delivered
  int32_t fIndex = 0;     // its index in the buffer
  int64_t fSize = 0;
  int64_t fBase = 0;
  bool fOverPosition = false;
  int32_t fFilled = 0;  // bytes of the buffer that hold input data
};

// Collects writes into blocks before they reach the output. Must be
// destroyed or flushed before the output is used directly, or the waiting
// bytes are missing there.
class VARNEXA_API TVXBufferedWriteStream : public TStream {
public:
  // InputStream is the output and must not be nullptr (EVXException). A
  // BufferSize below 1 is taken as 1.
  TVXBufferedWriteStream(TStream* InputStream, int32_t BufferSize);
  // Flushes; a failure of the output at this point cannot be reported and
  // the waiting bytes are lost (call Flush first to see it).
  ~TVXBufferedWriteStream() override;

  // Always EVXException "TVXBufferedWriteStream cannot read!".
  int64_t Read(void* Buffer, int64_t Count) override;
  // Count (0 for a negative Count or a nullptr buffer).
  int64_t Write(const void* Buffer, int64_t Count) override;
  // Writes out what is waiting, then seeks the output; its result.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

  // Writes the waiting bytes to the output in one write and empties the
  // buffer. A short write of the output raises EWriteError; the bytes are
  // then dropped, not written twice.
  void Flush();

private:
  TStream* fOutput;
  std::vector<uint8_t> fBuffer;
  int32_t fBufferSize;
  int32_t fWaiting = 0;
};

// Writes the bytes of Text, then CR LF. EWriteError when the stream refuses.
VARNEXA_API void VXStreamWriteLine(TStream* Stream, const std::string& Text);
// Writes one byte. EWriteError when the stream refuses.
VARNEXA_API void VXStreamWriteByte(TStream* Stream, uint8_t Value);

}  // namespace varnexa
