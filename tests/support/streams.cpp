/*
 * Test streams that cut short or refuse what is asked of them, plus helpers that carry bytes into
 * and out of memory streams. The short and failing streams change one call and leave the storing
 * to TMemoryStream, while the sequential source keeps its own bytes and read position.
 */
#include "tests/support/streams.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/exceptions.h"

namespace varnexa::testing {

SequentialStream::SequentialStream(Bytes Data, SeekFailure Failure) : fData(std::move(Data)), fFailure(Failure) {}

int64_t SequentialStream::Read(void* Buffer, int64_t Count) {
  fLargestRead = std::max(fLargestRead, Count);
  // With 10 bytes held and 8 handed out, a request for 5 gets 2 and the next one gets 0.
  const int64_t n = std::min<int64_t>(Count, static_cast<int64_t>(fData.size()) - fNext);
  if (n <= 0) return 0;
  std::memcpy(Buffer, fData.data() + fNext, static_cast<size_t>(n));
  fNext += n;
  return n;
}

int64_t SequentialStream::Write(const void*, int64_t) { return 0; }

int64_t SequentialStream::Seek(int64_t, TSeekOrigin) {
  if (fFailure == seekRaises) throw EStreamError("Invalid stream operation");
  return -1;
}

int64_t ShortStream::Write(const void* Buffer, int64_t Count) {
  // With a limit of 10, a write of 5 at position 8 stores 2; past the limit the difference is
  // negative and becomes 0.
  return TMemoryStream::Write(Buffer, std::clamp<int64_t>(fLimit - Position(), 0, Count));
}

int64_t FailingReadStream::Read(void* Buffer, int64_t Count) {
  // The count drops before the read: a readsLeft of 2 serves two reads and the third raises.
  if (readsLeft-- <= 0) throw EReadError("Stream read error");
  return TMemoryStream::Read(Buffer, Count);
}

std::unique_ptr<TMemoryStream> memoryStreamOf(const Bytes& Data) {
  auto stream = std::make_unique<TMemoryStream>();
  if (!Data.empty()) stream->WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
  stream->SetPosition(0);
  return stream;
}

Bytes contentOf(TCustomMemoryStream& Stream) {
  const auto* p = static_cast<const uint8_t*>(Stream.Memory());
  return p == nullptr ? Bytes{} : Bytes(p, p + Stream.Size());
}

std::string textOf(TCustomMemoryStream& Stream) {
  const auto* p = static_cast<const char*>(Stream.Memory());
  return p == nullptr ? std::string{} : std::string(p, p + Stream.Size());
}

}  // namespace varnexa::testing
