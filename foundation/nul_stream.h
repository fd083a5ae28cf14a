#pragma once
// A stream that keeps nothing and only counts.

#include <cstdint>

#include "platform/rtl/export.h"
#include "platform/rtl/streams.h"

namespace varnexa {

// Run a writer into it to learn how many bytes it would write: Size is the
// largest position reached. Read and Write leave the buffer untouched and
// report the whole count (a negative count moves nothing), so reading grows
// the size as writing does. Seeking from the end goes back by the absolute
// value of the offset: -10 and 10 both mean ten bytes before the end. A seek
// from the beginning or the current position may also grow the size.
// Arithmetic that would leave the 64-bit range raises EStreamError.
class VARNEXA_API TNulStream : public TStream {
public:
  TNulStream() = default;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // Not derived from Seek: a position before the start (a seek to a negative
  // offset is kept) must not hide the size.
  int64_t Size() override { return fsize; }

private:
  int64_t advance(int64_t Count);

  int64_t fposition = 0;
  int64_t fsize = 0;
};

}  // namespace varnexa
