#include "foundation/mem_stream.h"

namespace varnexa {

// The base keeps a writable pointer for descendants that write; this one never
// writes through it.
TVXMemStream::TVXMemStream(const void* Ptr, int64_t Size) { SetPointer(const_cast<void*>(Ptr), Size); }

}  // namespace varnexa
