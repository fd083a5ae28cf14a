// Packed DIBs from outside bytes: the reader either fills the bitmap or
// returns false, and what it reads writes back as a DIB.

#include <cstdint>
#include <vector>

#include "bitmap/bitmap.h"

using namespace varnexa;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TVXBitmap bitmap;
  bitmap.SetLocation(vxMemory);
  const std::vector<uint8_t> dib(data, data + size);
  if (bitmap.CopyFromDIB(dib)) (void)bitmap.CreateDIB();
  // The header with its table in one block and the rows in another.
  if (size > 40) {
    TVXBitmap split;
    split.SetLocation(vxMemory);
    (void)split.CopyFromDIB(data, 40, data + 40, static_cast<int64_t>(size) - 40);
  }
  return 0;
}
