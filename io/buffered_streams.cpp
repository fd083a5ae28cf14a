// Buffered reading and writing over another stream.

#include "io/buffered_streams.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/definitions.h"

namespace varnexa {

namespace {

TStream* requireStream(TStream* stream, const char* owner) {
  if (stream == nullptr) throw EVXException(std::string(owner) + ": stream expected, nil given");
  return stream;
}

// a + b, held at the int64 limits instead of wrapping.
int64_t saturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return sum;
}

}  // namespace

// ---------------------------------------------------------------------------

TVXBufferedReadStream::TVXBufferedReadStream(TStream* InputStream, int32_t BufferSize, bool UseRelativePosition)
    : fInput(requireStream(InputStream, "TVXBufferedReadStream")), fBufferSize(std::max(BufferSize, 0)) {
  if (fBufferSize == 0) return;
  fSize = std::max<int64_t>(fInput->Size(), 0);
  fPosition = std::max<int64_t>(fInput->Position(), 0);
  fBase = UseRelativePosition ? fPosition : 0;
  // Every fill reads at most the stream's size, so a buffer longer than the
  // stream would never be used beyond that: a generous buffer size over a
  // small input costs only the input's size.
  fBuffer.resize(static_cast<std::size_t>(std::min<int64_t>(fBufferSize, fSize)));
  fillBuffer();
}

TVXBufferedReadStream::~TVXBufferedReadStream() {
  if (fBufferSize == 0) return;
  try {
    fInput->Seek(fPosition, soBeginning);
  } catch (...) {
    // A destructor cannot report it; the input keeps whatever position it has.
  }
}

void TVXBufferedReadStream::fillBuffer() {
  fIndex = 0;
  fFilled = 0;
  const int64_t want = std::min<int64_t>(fSize - fPosition, static_cast<int64_t>(fBuffer.size()));
  if (want <= 0) return;
  fInput->Seek(fPosition, soBeginning);
  // An input that delivers less than it claimed to hold leaves the rest of the
  // buffer out of use rather than handing out stale bytes.
  fFilled = static_cast<int32_t>(std::clamp<int64_t>(fInput->Read(fBuffer.data(), want), 0, want));
}

int64_t TVXBufferedReadStream::Read(void* Buffer, int64_t Count) {
  if (fBufferSize == 0) return fInput->Read(Buffer, Count);
  fOverPosition = false;
  const int64_t remaining = std::max<int64_t>(fSize - fPosition, 0);
  if (Count > remaining) {
    Count = remaining;
    fOverPosition = true;
  }
  if (Count <= 0 || Buffer == nullptr) return 0;
  auto* out = static_cast<uint8_t*>(Buffer);
  if (Count == 1) {
    if (fIndex >= fFilled) {
      fillBuffer();
      if (fFilled == 0) return 0;
    }
    *out = fBuffer[static_cast<std::size_t>(fIndex)];
    ++fIndex;
    ++fPosition;
    return 1;
  }
  int64_t delivered = 0;
  while (Count > 0) {
    if (fIndex >= fFilled) {
      fillBuffer();
      if (fFilled == 0) break;
    }
    const int32_t chunk = static_cast<int32_t>(std::min<int64_t>(Count, fFilled - fIndex));
    std::memcpy(out + delivered, fBuffer.data() + fIndex, static_cast<std::size_t>(chunk));
    fIndex += chunk;
    fPosition += chunk;
    delivered += chunk;
    Count -= chunk;
  }
  return delivered;
}

int64_t TVXBufferedReadStream::Write(const void* /*Buffer*/, int64_t /*Count*/) {
  throw EVXException("TVXBufferedReadStream cannot write!");
}

int64_t TVXBufferedReadStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (fBufferSize == 0) return fInput->Seek(Offset, Origin);
  fOverPosition = false;
  int64_t target = fPosition;
  switch (Origin) {
    case soBeginning:
      target = saturatingAdd(fBase, Offset);
      break;
    case soCurrent:
      target = saturatingAdd(fPosition, Offset);
      break;
    case soEnd: {
      // The sign is ignored: the offset always counts back from the end.
      const uint64_t back = Offset < 0 ? 0 - static_cast<uint64_t>(Offset) : static_cast<uint64_t>(Offset);
      target = back >= static_cast<uint64_t>(fSize) ? 0 : fSize - static_cast<int64_t>(back);
      break;
    }
  }
  if (target < 0) target = 0;
  // Seeking exactly to the end asks for nothing the stream lacks; only a
  // target beyond it is an over-position.
  if (target > fSize) {
    target = fSize;
    fOverPosition = true;
  }
  const int64_t inBuffer = target - fPosition + fIndex;
  if (inBuffer >= 0 && inBuffer < fBufferSize) {
    fIndex = static_cast<int32_t>(inBuffer);
    fPosition = target;
  } else {
    fPosition = target;
    fillBuffer();
  }
  return fPosition - fBase;
}

int64_t TVXBufferedReadStream::Size() {
  if (fBufferSize == 0) return fInput->Size();
  return fSize - fBase;
}

// ---------------------------------------------------------------------------

TVXBufferedWriteStream::TVXBufferedWriteStream(TStream* InputStream, int32_t BufferSize)
    : fOutput(requireStream(InputStream, "TVXBufferedWriteStream")), fBufferSize(std::max(BufferSize, 1)) {
  fBuffer.resize(static_cast<std::size_t>(fBufferSize));
}

TVXBufferedWriteStream::~TVXBufferedWriteStream() {
  try {
    Flush();
  } catch (...) {
    // Reported only to a caller that flushes before destroying.
  }
}

int64_t TVXBufferedWriteStream::Read(void* /*Buffer*/, int64_t /*Count*/) {
  throw EVXException("TVXBufferedWriteStream cannot read!");
}

int64_t TVXBufferedWriteStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0 || Buffer == nullptr) return 0;
  const auto* in = static_cast<const uint8_t*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    const int32_t chunk = static_cast<int32_t>(std::min<int64_t>(Count - done, fBufferSize - fWaiting));
    std::memcpy(fBuffer.data() + fWaiting, in + done, static_cast<std::size_t>(chunk));
    fWaiting += chunk;
    done += chunk;
    if (fWaiting == fBufferSize) Flush();
  }
  return Count;
}

int64_t TVXBufferedWriteStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  Flush();
  return fOutput->Seek(Offset, Origin);
}

void TVXBufferedWriteStream::Flush() {
  if (fWaiting == 0) return;
  const int32_t waiting = fWaiting;
  fWaiting = 0;
  fOutput->WriteBuffer(fBuffer.data(), waiting);
}

// ---------------------------------------------------------------------------

void VXStreamWriteLine(TStream* Stream, const std::string& Text) {
  requireStream(Stream, "VXStreamWriteLine");
  Stream->WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  Stream->WriteBuffer("\r\n", 2);
}

void VXStreamWriteByte(TStream* Stream, uint8_t Value) {
  requireStream(Stream, "VXStreamWriteByte");
  Stream->WriteBuffer(&Value, 1);
}

}  // namespace varnexa
