#pragma once
// Copying between streams and between pointer lists.

#include <cstdint>

#include "platform/rtl/export.h"
#include "platform/rtl/lists.h"
#include "platform/rtl/streams.h"

namespace varnexa {

// Copies Count bytes from Source's position to Destination and returns the
// count copied. Count 0 copies all of Source from its start. Where Source can
// tell its size, Count is first limited to what lies between its position and
// its end (never below 0); streams that cannot (they raise when asked, as a
// hashing or decompressing stream does) are read for the full Count, and a
// short source then raises EReadError.
VARNEXA_API int64_t VXCopyStream(TStream* Destination, TStream* Source, int64_t Count);

// Destination gets Source's count and items, in order.
VARNEXA_API void VXCopyList(TList* Destination, TList* Source);

namespace detail {

// Puts a stream back where it was when the scope ends, also when an
// exception passes.
class StreamPositionKeeper {
public:
  explicit StreamPositionKeeper(TStream& Stream) : fStream(Stream), fPosition(Stream.Position()) {}
  ~StreamPositionKeeper() {
    try {
      fStream.Seek(fPosition, soBeginning);
    } catch (...) {
      // A stream that cannot seek back has nothing better to offer.
    }
  }
  StreamPositionKeeper(const StreamPositionKeeper&) = delete;
  StreamPositionKeeper& operator=(const StreamPositionKeeper&) = delete;
  // Where the stream is put back to.
  int64_t position() const noexcept { return fPosition; }

private:
  TStream& fStream;
  int64_t fPosition;
};

}  // namespace detail

}  // namespace varnexa
