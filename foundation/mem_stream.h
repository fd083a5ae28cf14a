#pragma once
// A read-only stream over memory the caller owns.

#include <cstdint>

#include "platform/rtl/export.h"
#include "platform/rtl/streams.h"

namespace varnexa {

// Reads and seeks over Size bytes at Ptr, which must outlive the stream. The
// stream never writes: Write moves nothing and returns 0, so callers that
// check the count see the shortfall (WriteBuffer raises), and SetSize does
// nothing. EStreamError for a negative Size, or a null Ptr with a Size.
class VARNEXA_API TVXMemStream : public TCustomMemoryStream {
public:
  TVXMemStream(const void* Ptr, int64_t Size);

  void SetSize(int64_t NewSize) override {}
  int64_t Write(const void* Buffer, int64_t Count) override { return 0; }
};

}  // namespace varnexa
