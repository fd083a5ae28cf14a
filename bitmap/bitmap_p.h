#pragma once
// Private to the bitmap module (and its tests): the allocation seam of the
// bitmap storage, the grey colour table of 8-bit platform bitmaps and small
// scope guards.

#include <cstdint>
#include <vector>

#include "bitmap/access_scope.h"
#include "bitmap/base_bitmap.h"

namespace varnexa {

class TBitmap;
class TVXBitmap;

namespace detail {

// Every block the bitmap storage takes from memory goes through these, so
// that tests can refuse memory and see how the storage copes. They default to
// VXAllocPixelMem, VXSystemAlloc and the run-time allocator; the release
// routines are the matching ones for each.
struct BitmapAllocators {
  void* (*allocPixelMem)(bool ForceSystemHeap, int64_t Size) noexcept;
  void* (*systemAlloc)(int64_t Size) noexcept;
  void* (*runtimeAlloc)(int64_t Size) noexcept;
};
BitmapAllocators& bitmapAllocators() noexcept;
void* defaultRuntimeAlloc(int64_t Size) noexcept;
void runtimeFree(void* Block) noexcept;

// Formats whose rows a platform bitmap holds as they are (vx16g it holds as
// vx8g).
inline bool platformHoldsExactly(TVXPixelFormat Format) noexcept {
  return Format == vx1g || Format == vx8p || Format == vx8g || Format == vx24RGB || Format == vx32RGB;
}

// Entry i of the 256-entry colour table becomes (i, i, i).
void setGrayColorTable(TBitmap& Bitmap);
// An 8-bit platform bitmap whose colour table is that identity grey ramp.
bool hasGrayColorTable(const TBitmap& Bitmap);

using varnexa::AccessScope;

// Larger than the machine's memory: refused for platform bitmaps and
// fragments alike, instead of being promised lazily by the system and failing
// when the pixels are touched. 0 (unknown) refuses nothing.
bool exceedsPhysicalMemory(int64_t Size);

// Splits Height rows of RowLen bytes into 4, 8, 16... blocks from the system
// heap until a split can be had whole, or the blocks would get small. On
// success Blocks holds the blocks (the caller frees them with VXSystemFree)
// and RowsPerFragment the rows of each; on failure nothing is held.
bool allocateRowFragments(int64_t RowLen, int64_t Height, std::vector<void*>& Blocks, int32_t& RowsPerFragment);

// Nearest-pixel stretch of Source onto the whole of the allocated Target of
// the same format, alpha channel included; stands in for the processing
// module's resampling while none is installed.
void stretchNearest(TVXBitmap& Source, TVXBitmap& Target);

}  // namespace detail
}  // namespace varnexa
