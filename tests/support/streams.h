#pragma once
// Streams that behave as the awkward sources and sinks readers and writers
// meet in use (pipes that cannot seek, full disks, sources that fail part
// way), and the bytes of memory streams.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/streams.h"
#include "tests/support/bytes.h"

namespace varnexa::testing {

// A source that hands out its bytes in order but cannot tell its position
// or size, as a pipe or a decompressing stream cannot: readers must then
// bound what they allocate by what the stream delivers. Writing takes
// nothing. Remembers the largest read asked of it.
class SequentialStream : public TStream {
public:
  // How a seek fails: -1 as a pipe's descriptor answers, or
  // EStreamError("Invalid stream operation") as a stream without a position
  // raises.
  enum SeekFailure : uint8_t { seekReturnsMinusOne, seekRaises };

  explicit SequentialStream(Bytes Data, SeekFailure Failure = seekReturnsMinusOne);

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

  int64_t largestRead() const { return fLargestRead; }

private:
  Bytes fData;
  int64_t fNext = 0;
  int64_t fLargestRead = 0;
  SeekFailure fFailure;
};

// A memory stream that takes only its first Limit bytes (a full disk):
// writes beyond that position store nothing and report what they stored.
class ShortStream : public TMemoryStream {
public:
  explicit ShortStream(int64_t Limit) : fLimit(Limit) {}
  int64_t Write(const void* Buffer, int64_t Count) override;

private:
  int64_t fLimit;
};

// A memory stream that lets a test act while data arrives: After runs once,
// right after the first write has been stored (a device unplugged, a
// transfer cancelled while the first block is in).
class ActingStream : public TMemoryStream {
public:
  int64_t Write(const void* Buffer, int64_t Count) override {
    const int64_t written = TMemoryStream::Write(Buffer, Count);
    if (After) {
      const std::function<void()> act = std::move(After);
      After = nullptr;
      act();
    }
    return written;
  }

  std::function<void()> After;
};

// A memory stream that raises EReadError("Stream read error") on every read
// once readsLeft reads have been served.
class FailingReadStream : public TMemoryStream {
public:
  int64_t Read(void* Buffer, int64_t Count) override;

  int readsLeft = 1 << 20;
};

// A memory stream holding Data, positioned at its start.
std::unique_ptr<TMemoryStream> memoryStreamOf(const Bytes& Data);

// The Size() bytes of a memory stream, whatever its position.
Bytes contentOf(TCustomMemoryStream& Stream);
std::string textOf(TCustomMemoryStream& Stream);

// What Object's SaveToStream writes to a memory stream.
template <class Saving>
Bytes savedBytes(const Saving& Object) {
  TMemoryStream stream;
  Object.SaveToStream(&stream);
  return contentOf(stream);
}

// Object's LoadFromStream over a memory stream holding Data.
template <class Loading>
void loadFromBytes(Loading& Object, const Bytes& Data) {
  const std::unique_ptr<TMemoryStream> stream = memoryStreamOf(Data);
  Object.LoadFromStream(stream.get());
}

}  // namespace varnexa::testing
