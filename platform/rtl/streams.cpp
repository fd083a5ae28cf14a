/*
 * Builds the size query, all-or-error transfers and stream-to-stream copying out of the virtual
 * Read, Write and Seek that descendants supply.
 */
#include "platform/rtl/streams.h"

#include <algorithm>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace varnexa {

// Measures by seeking to the end, then puts the position back; -1 when the position cannot be
// read.
int64_t TStream::Size() {
  const int64_t pos = Seek(0, soCurrent);
  if (pos < 0) return -1;
  const int64_t end = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return end;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
  if (Source == nullptr) throw EStreamError("Cannot copy from a nil stream");
  if (Count <= 0) {
    Source->SetPosition(0);
    Count = Source->Size();
    if (Count <= 0) return 0;
  }
  constexpr int64_t kChunk = 64 * 1024;
  std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min(Count, kChunk)));
  for (int64_t left = Count; left > 0;) {
    const int64_t n = std::min(left, kChunk);
    // A source that ends early raises here, with earlier chunks already written; 150000 bytes go
    // as 65536, 65536 and 18928.
    Source->ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return Count;
}

}  // namespace varnexa
