// Platform bitmap copies through their row access.

#include "bitmap/platform_bitmap_copies.h"

#include <algorithm>
#include <cstring>

#include "bitmap/bitmap_p.h"
#include "foundation/gray_level.h"
#include "platform/gui/bitmap.h"

namespace varnexa {

void VXCopyTBitmap(const TBitmap* Source, TBitmap* Dest) {
  if (Source == nullptr || Dest == nullptr || Source == Dest) return;
  if (Source->Width() == 0 || Source->Height() == 0) {
    Dest->SetSize(1, 1);
    Dest->SetPixelFormat(Source->PixelFormat());
    return;
  }
  if (Dest->Width() != Source->Width() || Dest->Height() != Source->Height() ||
      Dest->PixelFormat() != Source->PixelFormat()) {
    Dest->SetSize(1, 1);
    Dest->SetPixelFormat(Source->PixelFormat());
    Dest->SetSize(Source->Width(), Source->Height());
  }
  const auto bytes = static_cast<size_t>(std::min(Source->RowBytes(), Dest->RowBytes()));
  for (int32_t y = 0; y < Source->Height(); ++y) std::memcpy(Dest->ScanLine(y), Source->ScanLine(y), bytes);
}

std::unique_ptr<TBitmap> VXCloneTBitmap(const TBitmap* Source) {
  auto clone = std::make_unique<TBitmap>();
  VXCopyTBitmap(Source, clone.get());
  return clone;
}

void VXTBitmap1BitTo24Bit(const TBitmap* Source, TBitmap* Dest) {
  if (Source == nullptr || Dest == nullptr || Source == Dest || Source->PixelFormat() != pf1bit) return;
  Dest->SetSize(1, 1);
  Dest->SetPixelFormat(pf24bit);
  Dest->SetSize(Source->Width(), Source->Height());
  for (int32_t y = 0; y < Source->Height(); ++y) {
    const auto* bits = static_cast<const uint8_t*>(Source->ScanLine(y));
    auto* dest = static_cast<uint8_t*>(Dest->ScanLine(y));
    for (int32_t x = 0; x < Source->Width(); ++x) {
      const uint8_t v = (bits[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      std::memset(dest + 3 * static_cast<int64_t>(x), v, 3);
    }
  }
}

void VXTBitmap24BitToGray8(const TBitmap* Source, TBitmap* Dest) {
  if (Source == nullptr || Dest == nullptr || Source == Dest || Source->PixelFormat() != pf24bit) return;
  Dest->SetSize(1, 1);
  Dest->SetPixelFormat(pf8bit);
  Dest->SetSize(Source->Width(), Source->Height());
  detail::setGrayColorTable(*Dest);
  const TVXGrayWeights weights = TVXGrayWeights::Current();
  for (int32_t y = 0; y < Source->Height(); ++y) {
    const auto* row = static_cast<const TRGB*>(Source->ScanLine(y));
    auto* dest = static_cast<uint8_t*>(Dest->ScanLine(y));
    for (int32_t x = 0; x < Source->Width(); ++x) dest[x] = weights.Byte(row[x]);
  }
}

}  // namespace varnexa
