#pragma once
// Pixel blocks: large blocks from the system heap (zero-filled), small ones from
// the run-time allocator, each remembering its origin in a header byte just
// before the caller's address so one routine frees either kind.

#include <cstdint>

#include "platform/rtl/export.h"

namespace varnexa {

// Blocks of this size and above always come from the system heap.
inline constexpr int64_t kLargeBlockSize = 1048576;

// A block of Size bytes plus at least 3 bytes of slack, or nullptr when no memory
// can be had (never raises). The address is 16-byte aligned, so rows of 16-bit,
// 32-bit and float pixels can be addressed directly.
[[nodiscard]] VARNEXA_API void* VXAllocPixelMem(bool ForceSystemHeap, int64_t Size) noexcept;
// Releases a block of VXAllocPixelMem. A system-heap block leaves Block nullptr;
// a run-time block leaves it dangling: callers clear their own field.
VARNEXA_API void VXFreePixelMem(void*& Block) noexcept;

// Zero-filled block from the system heap, nullptr on failure or a size that
// cannot be served whole (it never yields a shorter block).
[[nodiscard]] VARNEXA_API void* VXSystemAlloc(int64_t Size) noexcept;
VARNEXA_API void VXSystemFree(void*& Block) noexcept;

// Run-time allocation that never raises: Block is nullptr on failure.
VARNEXA_API void VXTryGetMem(void*& Block, int32_t Size) noexcept;
// Releases a block of VXTryGetMem.
void freeMem(void*& Block) noexcept;

namespace detail {
// The origin recorded in a pixel block's header: 0 run-time allocator, 1 system heap.
uint8_t pixelBlockOrigin(const void* Block) noexcept;
}  // namespace detail

}  // namespace varnexa
