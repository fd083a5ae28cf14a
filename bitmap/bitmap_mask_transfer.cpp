// TVXBitmap and the selection mask, both ways.

#include <algorithm>
#include <cstring>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_p.h"
#include "bitmap/mask.h"
#include "foundation/gray_level.h"
#include "foundation/vxsettings.h"

namespace varnexa {

// A null Source means everything is selected: the bitmap keeps its size and is filled with 255. A
// mask depth other than 1 or 8 copies nothing, yet still reaches Changed.
void TVXBitmap::CopyFromTVXMask(TVXMask* Source) {
  if (Source == nullptr) {
    Fill(255);
  } else if (Source->BitsPerPixel() == 1 || Source->BitsPerPixel() == 8) {
    const TVXPixelFormat format = Source->BitsPerPixel() == 1 ? vx1g : vx8g;
    if (Allocate(Source->Width(), Source->Height(), format)) {
      detail::AccessScope writeOnly(*this, TVXDataAccess{vxdWrite});
      // The two row lengths may be padded differently; with rows of 12 and 16 bytes, 12 are
      // copied, so neither buffer is overrun.
      const int64_t bytes = std::min(GetRowLen(), Source->Rowlen());
      for (int32_t y = 0; y < GetHeight(); ++y) {
        if (void* row = GetScanLine(y)) std::memcpy(row, Source->GetScanLine(y), static_cast<size_t>(bytes));
      }
      // The raw copy bypasses the pixel setters that maintain fFull, so the flag is taken from the
      // mask.
      fFull = Source->Full();
    }
  }
  // An alpha bitmap has to stay vx8g, so one filled from a 1-bit mask is converted back here.
  if (fIsAlpha && GetPixelFormat() != vx8g) SetPixelFormat(vx8g);
  Changed();
}

void TVXBitmap::CopyToTVXMask(TVXMask* Dest) {
  if (Dest == nullptr) return;
  const TVXPixelFormat format = GetPixelFormat();
  // Unsupported formats leave before AllocateBits, so Dest keeps its contents.
  if (format != vx1g && format != vx8g && format != vx24RGB) return;
  detail::AccessScope readOnly(*this, TVXDataAccess{vxdRead});
  Dest->AllocateBits(GetWidth(), GetHeight(), format == vx1g ? 1 : 8);
  if (format == vx24RGB) {
    // The mask takes the full grey level: a mask value is a selection
    // amount of 0..255 like the other branches, not a quarter of it.
    const GrayWeights weights = GrayWeights::Current();
    for (int32_t y = 0; y < GetHeight(); ++y) {
      const auto* src = static_cast<const TRGB*>(GetScanLine(y));
      if (src == nullptr) continue;
      uint8_t* dst = Dest->GetScanLine(y);
      for (int32_t x = 0; x < GetWidth(); ++x) {
        dst[x] = weights.Byte(src[x]);
      }
    }
    return;
  }
  const int64_t bytes = std::min(GetRowLen(), Dest->Rowlen());
  for (int32_t y = 0; y < Dest->Height(); ++y) {
    if (const void* row = GetScanLine(y)) std::memcpy(Dest->GetScanLine(y), row, static_cast<size_t>(bytes));
  }
  Dest->SetFull(fFull);
}

}  // namespace varnexa
