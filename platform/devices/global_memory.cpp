// Global memory blocks over the heap. A handle is the address of a header
// that records the block's size, followed by the bytes; a set of the live
// handles lets a stale or foreign handle fail instead of being followed.

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/devices/twain_defs.h"

namespace varnexa {

namespace {

struct BlockHeader {
  size_t size;
  int locks;
  alignas(std::max_align_t) unsigned char bytes[1];
};

std::mutex gBlocksMutex;
std::unordered_set<void*>& liveBlocks()
{
  static std::unordered_set<void*> Blocks;
  return Blocks;
}

BlockHeader* header(TW_HANDLE Handle)
{
  std::lock_guard<std::mutex> Lock(gBlocksMutex);
  return liveBlocks().count(Handle) ? static_cast<BlockHeader*>(Handle) : nullptr;
}

}  // namespace

TW_HANDLE GlobalAlloc(uint32_t Flags, size_t Size)
{
  if (Size > (size_t(1) << 40))
    return nullptr;
  const size_t Total = offsetof(BlockHeader, bytes) + (Size ? Size : 1);
  void* Block = (Flags & GMEM_ZEROINIT) ? std::calloc(1, Total) : std::malloc(Total);
  if (!Block)
    return nullptr;
  auto* H = static_cast<BlockHeader*>(Block);
  H->size = Size;
  H->locks = 0;
  std::lock_guard<std::mutex> Lock(gBlocksMutex);
  liveBlocks().insert(Block);
  return Block;
}

void* GlobalLock(TW_HANDLE Handle)
{
  BlockHeader* H = header(Handle);
  if (!H)
    return nullptr;
  ++H->locks;
  return H->bytes;
}

bool GlobalUnlock(TW_HANDLE Handle)
{
  BlockHeader* H = header(Handle);
  if (!H || H->locks == 0)
    return false;
  return --H->locks > 0;
}

TW_HANDLE GlobalFree(TW_HANDLE Handle)
{
  {
    std::lock_guard<std::mutex> Lock(gBlocksMutex);
    if (!liveBlocks().erase(Handle))
      return Handle;
  }
  std::free(Handle);
  return nullptr;
}

size_t GlobalSize(TW_HANDLE Handle)
{
  BlockHeader* H = header(Handle);
  return H ? H->size : 0;
}

}  // namespace varnexa
