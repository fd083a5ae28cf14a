#include "foundation/stream_routines.h"

#include <algorithm>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace varnexa {

namespace {

// The bytes from Source's position to its end, or -1 when the stream cannot
// say: asking such a stream raises, or it answers with a negative size.
int64_t remainingBytes(TStream* source) {
  try {
    const int64_t size = source->Size();
    const int64_t position = source->Position();
    if (size < 0 || position < 0) return -1;
    return std::max<int64_t>(0, size - position);
  } catch (const Exception&) {
    return -1;
  }
}

}  // namespace

int64_t VXCopyStream(TStream* Destination, TStream* Source, int64_t Count) {
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->Size();
  }
  const int64_t remaining = remainingBytes(Source);
  if (remaining >= 0) Count = std::min(Count, remaining);
  Count = std::max<int64_t>(Count, 0);
  if (Count == 0) return 0;

  constexpr int64_t kBufferSize = 0x2FFFF;
  std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min(Count, kBufferSize)));
  for (int64_t left = Count; left > 0;) {
    const int64_t n = std::min(left, kBufferSize);
    Source->ReadBuffer(buffer.data(), n);
    Destination->WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return Count;
}

void VXCopyList(TList* Destination, TList* Source) {
  Destination->SetCount(Source->Count());
  for (int32_t i = 0; i < Source->Count(); ++i) Destination->SetItems(i, Source->Items(i));
}

}  // namespace varnexa
