#pragma once
// The one gate in-memory buffers of this layer pass before they grow: a
// request beyond what the machine could ever hold fails as EOutOfMemory
// instead of reaching the allocator (which may abort rather than fail).

#include <cstdint>

namespace varnexa::detail {

// Raises EOutOfMemory unless 0 <= bytes <= the limit.
void checkMemoryRequest(int64_t bytes);

}  // namespace varnexa::detail
