// A packed DIB drawn into a DIB section at its own size.

#include <algorithm>
#include <cstring>

#include "bitmap/bitmap.h"
#include "bitmap/dib_bitmap.h"
#include "bitmap/packed_dib.h"

namespace varnexa {

int32_t VXDrawDIBToDibBitmap(const void* DIB, int64_t DIBSize, TVXDibbitmap& Dest, const void* Pixels,
                             int64_t PixelsSize) {
  if (DIB == nullptr || DIBSize < 40) return 0;
  const auto* header = static_cast<const uint8_t*>(DIB);
  const int32_t bitCount = header[14] | (header[15] << 8);
  TVXBitmap image;
  image.SetLocation(vxMemory);
  if (!VXCopyDIBToBitmap(DIB, DIBSize, image, Pixels, PixelsSize) || image.IsEmpty()) return 0;
  // A black and white DIB stays bilevel; everything else is drawn in colour.
  const bool bilevel = bitCount == 1 && image.PixelFormat() == vx1g;
  if (!bilevel && (!image.SetPixelFormat(vx24RGB) || image.PixelFormat() != vx24RGB)) return 0;
  if (!Dest.AllocateBits(static_cast<uint32_t>(image.Width()), static_cast<uint32_t>(image.Height()),
                         bilevel ? 1 : 24))
    return 0;
  const auto bytes = static_cast<size_t>(std::min(image.RowLen(), Dest.GetRowLen()));
  for (int32_t y = 0; y < image.Height(); ++y) {
    void* dest = Dest.GetScanLine(y);
    const void* source = image.ScanLine(y);
    if (dest && source) std::memcpy(dest, source, bytes);
  }
  return bitCount;
}

}  // namespace varnexa
