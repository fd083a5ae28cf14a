#include "foundation/pixel_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace varnexa {

namespace {

// The caller's address sits this far into the block and the origin byte just
// before it; the offset keeps typed pixel rows aligned.
constexpr int64_t kHeaderRoom = 16;
// Bytes behind the requested size that callers may touch (at least 3).
constexpr int64_t kSlack = 4;
constexpr uint8_t kOriginRuntime = 0;
constexpr uint8_t kOriginSystem = 1;

// The largest request we hand to an allocator; more than any address space
// serves and small enough that adding the header cannot overflow.
constexpr int64_t kMaxRequest = INT64_C(1) << 46;

void* withHeader(void* raw, uint8_t origin) noexcept {
  auto* bytes = static_cast<uint8_t*>(raw);
  bytes[kHeaderRoom - 1] = origin;
  return bytes + kHeaderRoom;
}

}  // namespace

void* VXSystemAlloc(int64_t Size) noexcept {
  if (Size < 0 || Size > kMaxRequest) return nullptr;
  void* block = std::calloc(1, static_cast<size_t>(Size == 0 ? 1 : Size));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Large pages under a large fresh block: one fault per 2 MiB instead of one
  // per 4 KiB when the pixels are first written. Only advice, ignored where
  // the system does not take it.
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  if (block != nullptr && Size >= static_cast<int64_t>(4 * kHuge)) {
    const auto begin = (reinterpret_cast<uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<uintptr_t>(block) + static_cast<uintptr_t>(Size)) & ~(kHuge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
#endif
  return block;
}

void VXSystemFree(void*& Block) noexcept {
  std::free(Block);
  Block = nullptr;
}

void VXTryGetMem(void*& Block, int32_t Size) noexcept {
  Block = Size < 0 ? nullptr : ::operator new(static_cast<size_t>(Size == 0 ? 1 : Size), std::nothrow);
}

void freeMem(void*& Block) noexcept {
  ::operator delete(Block);
  Block = nullptr;
}

void* VXAllocPixelMem(bool ForceSystemHeap, int64_t Size) noexcept {
  if (Size < 0 || Size > kMaxRequest) return nullptr;
  const int64_t total = Size + kHeaderRoom + kSlack;
  if (!ForceSystemHeap && Size < kLargeBlockSize) {
    if (void* raw = ::operator new(static_cast<size_t>(total), std::nothrow)) return withHeader(raw, kOriginRuntime);
    // The run-time allocator is out of memory: the system heap may still serve.
  }
  void* raw = VXSystemAlloc(total);
  return raw ? withHeader(raw, kOriginSystem) : nullptr;
}

void VXFreePixelMem(void*& Block) noexcept {
  if (Block == nullptr) return;
  void* raw = static_cast<uint8_t*>(Block) - kHeaderRoom;
  if (detail::pixelBlockOrigin(Block) != kOriginRuntime) {
    VXSystemFree(raw);
    Block = nullptr;
  } else {
    ::operator delete(raw);
  }
}

namespace detail {
uint8_t pixelBlockOrigin(const void* Block) noexcept { return static_cast<const uint8_t*>(Block)[-1]; }
}  // namespace detail

}  // namespace varnexa
