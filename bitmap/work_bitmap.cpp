// The work bitmap's storage. It follows the image buffer's allocation rule so
// that a scratch raster for a very large image can still be had when the
// address space holds no single block of its size.

#include "bitmap/work_bitmap.h"

#include <new>

#include "bitmap/bitmap_p.h"
#include "foundation/definitions.h"
#include "foundation/pixel_formats.h"
#include "foundation/pixel_memory.h"
#include "foundation/system_info.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/exceptions.h"

namespace varnexa {

TVXWorkBitmap::TVXWorkBitmap(int32_t BmpWidth, int32_t BmpHeight, int32_t BmpBitCount) {
  if (BmpWidth > 0 && BmpHeight > 0) AllocateBits(BmpWidth, BmpHeight, BmpBitCount);
}

TVXWorkBitmap::~TVXWorkBitmap() { FreeBits(); }

void TVXWorkBitmap::AllocateBits(int32_t BmpWidth, int32_t BmpHeight, int32_t BmpBitCount) {
  if (BmpWidth < 0 || BmpHeight < 0) throw EVXException("Invalid work bitmap size");
  if (BmpBitCount <= 0) throw EVXException("Invalid work bitmap bit count");
  // After a failed allocation the sizes are recorded without pixels: the same
  // shape must then be allocated again, not taken as already there.
  const bool holdsPixels = fBits != nullptr || !fFragments.empty();
  if (holdsPixels && BmpWidth == fWidth && BmpHeight == fHeight && BmpBitCount == fBitCount) return;
  FreeBits();
  if (BmpWidth == 0 || BmpHeight == 0) return;
  fBitCount = BmpBitCount;
  fWidth = BmpWidth;
  fHeight = BmpHeight;
  fRowLen = VXCalcRowLen(BmpWidth, BmpBitCount, 32);
  const int64_t size = fRowLen * BmpHeight;
  fBits = static_cast<uint8_t*>(detail::bitmapAllocators().allocPixelMem(false, size));
  if (fBits == nullptr && !allocateFragments()) throw EOutOfMemory("Out of memory");
}

bool TVXWorkBitmap::allocateFragments() {
  releaseFragments();
  if (!VXGetGlobalSettings()->AutoFragmentBitmap || detail::exceedsPhysicalMemory(fRowLen * fHeight)) return false;
  return detail::allocateRowFragments(fRowLen, fHeight, fFragments, fRowsPerFragment);
}

void TVXWorkBitmap::releaseFragments() noexcept {
  for (void*& fragment : fFragments)
    if (fragment != nullptr) VXSystemFree(fragment);
  fFragments.clear();
  fRowsPerFragment = 0;
}

void TVXWorkBitmap::FreeBits() noexcept {
  if (fBits != nullptr) {
    void* block = fBits;
    VXFreePixelMem(block);
  }
  releaseFragments();
  fWidth = 0;
  fHeight = 0;
  fBitCount = 0;
  fRowLen = 0;
  fBits = nullptr;
}

}  // namespace varnexa
