// TVXMask masked copies between bitmaps.

#include <algorithm>
#include <cstring>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "bitmap/mask_p.h"
#include "platform/gui/bitmap.h"

namespace varnexa {

namespace {

// d + floor((s - d) * m / 256) in the mask's fixed point: m = 255 stops one
// short of s when s lies above d.
inline uint8_t blendByMask(uint8_t d, uint8_t s, uint8_t m) noexcept {
  // Multiplying by 1024 and shifting by 18 divides by 256. From d = 100 to s = 200, m = 128 gives
  // 150 and m = 255 gives 199. The shift rounds down, so a darker s is reached exactly: 200 to 100
  // with m = 255 gives 100. The product stays below 2^27 and cannot overflow, and m = 0 returns d
  // unchanged.
  const int32_t diff = int32_t{s} - int32_t{d};
  return static_cast<uint8_t>(d + ((diff * (int32_t{m} * 1024)) >> 18));
}

// The mask positions a masked copy visits: the box, limited as the copy
// asks, and narrowed to the positions that exist in the mask and in both
// bitmaps (a bitmap smaller than the box would otherwise be read or written
// past its end).
struct CopyArea {
  // Inclusive limits in mask coordinates. The defaults describe an empty area, which copyArea
  // relies on when it returns early.
  int32_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  // Subtracted from a mask position to get the bitmap position: with dstOffX = 10, mask column 12
  // is column 2 of the destination.
  int32_t dstOffX = 0, dstOffY = 0, srcOffX = 0, srcOffY = 0;

  bool empty() const noexcept { return x1 > x2 || y1 > y2; }
};

// Works in 64 bits, since the box setters accept any value and sums with an offset could overflow
// 32 bits. The result is clipped to the mask and both bitmaps, so the copy loops need no range
// checks of their own.
CopyArea copyArea(const TVXMask& Mask, int32_t DstW, int32_t DstH, int32_t SrcW, int32_t SrcH, bool dstonlymask,
                  bool srconlymask) {
  CopyArea a;
  if (Mask.IsEmpty()) return a;
  int64_t x1 = Mask.X1(), y1 = Mask.Y1(), x2 = Mask.X2(), y2 = Mask.Y2();
  if (srconlymask) {
    // Source column 0 stands for mask column X1, so a source 5 wide under a box from 10 to 30
    // reaches only to mask column 14.
    x2 = std::min<int64_t>(x2, x1 + std::min<int64_t>(x2 - x1, int64_t{SrcW} - 1));
    x2 = std::min<int64_t>(x2, int64_t{DstW} - 1);
    y2 = std::min<int64_t>(y2, y1 + std::min<int64_t>(y2 - y1, int64_t{SrcH} - 1));
    y2 = std::min<int64_t>(y2, int64_t{DstH} - 1);
  }
  a.dstOffX = dstonlymask ? Mask.X1() : 0;
  a.dstOffY = dstonlymask ? Mask.Y1() : 0;
  a.srcOffX = srconlymask ? Mask.X1() : 0;
  a.srcOffY = srconlymask ? Mask.Y1() : 0;
  x1 = std::max<int64_t>({x1, 0, a.dstOffX, a.srcOffX});
  y1 = std::max<int64_t>({y1, 0, a.dstOffY, a.srcOffY});
  // The last mask column that exists everywhere. A destination 20 wide with an offset of 10 ends
  // at mask column 29.
  x2 = std::min<int64_t>({x2, int64_t{Mask.Width()} - 1, int64_t{a.dstOffX} + DstW - 1, int64_t{a.srcOffX} + SrcW - 1});
  y2 = std::min<int64_t>({y2, int64_t{Mask.Height()} - 1, int64_t{a.dstOffY} + DstH - 1, int64_t{a.srcOffY} + SrcH - 1});
  if (x1 > x2 || y1 > y2) return a;
  // The limits now lie between 0 and the mask's size, so narrowing them loses nothing.
  a.x1 = static_cast<int32_t>(x1);
  a.y1 = static_cast<int32_t>(y1);
  a.x2 = static_cast<int32_t>(x2);
  a.y2 = static_cast<int32_t>(y2);
  return a;
}

// One pixel of a format without byte-exact rows, through the accessors.
void copyPixelByAccessor(TVXBitmap& Dest, TVXBitmap& Source, TVXPixelFormat Format, int32_t dx, int32_t dy, int32_t sx,
                         int32_t sy) {
  // These are the formats that CopyVXBitmap marks as byAccessor. A new one has to be added in both
  // places, or the default case drops its pixels silently.
  switch (Format) {
    case vx16g: Dest.SetPixels_vx16g(dx, dy, Source.GetPixels_vx16g(sx, sy)); break;
    case vx32f: Dest.SetPixels_vx32f(dx, dy, Source.GetPixels_vx32f(sx, sy)); break;
    case vxCMYK: Dest.SetPixels_vxCMYK(dx, dy, Source.GetPixels_vxCMYK(sx, sy)); break;
    case vx48RGB: Dest.SetPixels_vx48RGB(dx, dy, Source.GetPixels_vx48RGB(sx, sy)); break;
    case vxCIELab: Dest.SetPixels_vxCIELab(dx, dy, Source.GetPixels_vxCIELab(sx, sy)); break;
    default: break;
  }
}

}  // namespace

void TVXMask::CopyBitmap(TBitmap* Dest, TBitmap* Source, bool dstonlymask, bool srconlymask) {
  if (Dest == nullptr || Source == nullptr || IsEmpty()) return;
  const TPixelFormat format = Source->PixelFormat();
  // The row arithmetic below knows only these two layouts and uses one format for both sides.
  if (Dest->PixelFormat() != format || (format != pf24bit && format != pf1bit)) return;
  if (fBitsPerPixel != 1 && fBitsPerPixel != 8) return;
  const CopyArea a =
      copyArea(*this, Dest->Width(), Dest->Height(), Source->Width(), Source->Height(), dstonlymask, srconlymask);
  if (a.empty()) return;
  for (int32_t y = a.y1; y <= a.y2; ++y) {
    const uint8_t* mrow = GetScanLine(y);
    auto* drow = static_cast<uint8_t*>(Dest->ScanLine(y - a.dstOffY));
    const auto* srow = static_cast<const uint8_t*>(Source->ScanLine(y - a.srcOffY));
    for (int32_t x = a.x1; x <= a.x2; ++x) {
      const int64_t dx = x - a.dstOffX;
      const int64_t sx = x - a.srcOffX;
      // A 1-bit mask is mapped to 0 or 255, so one test skips the unselected pixels at either
      // depth.
      const uint8_t m = fBitsPerPixel == 8 ? mrow[x] : (detail::getBit(mrow, x) ? 255 : 0);
      if (m == 0) continue;
      if (format == pf1bit) {
        // Single bits cannot be blended, so any non-zero mask value copies the source bit
        // outright.
        detail::putBit(drow, dx, detail::getBit(srow, sx));
      } else if (fBitsPerPixel == 1) {
        // Copied rather than blended, because blendByMask at 255 would leave brighter values one
        // short of the source.
        std::memcpy(drow + dx * 3, srow + sx * 3, 3);
      } else {
        for (int c = 0; c < 3; ++c) drow[dx * 3 + c] = blendByMask(drow[dx * 3 + c], srow[sx * 3 + c], m);
      }
    }
  }
}

void TVXMask::CopyVXBitmap(TVXBitmap* Dest, TVXBitmap* Source, bool dstonlymask, bool srconlymask,
                           bool UseAlphaChannel) {
  if (Dest == nullptr || Source == nullptr) return;
  // An empty mask gives an empty area, so there is no separate test; the alpha step at the end is
  // still reached.
  const CopyArea a =
      copyArea(*this, Dest->Width(), Dest->Height(), Source->Width(), Source->Height(), dstonlymask, srconlymask);
  const TVXPixelFormat df = Dest->PixelFormat();
  const TVXPixelFormat sf = Source->PixelFormat();
  bool copyPalette = false;
  // A 1-bit mask copies whole pixels and so needs equal formats. The 8-bit branch blends channels
  // and also accepts vx24RGB onto vx32RGB.
  if (!a.empty() && fBitsPerPixel == 1 && df == sf) {
    const bool byAccessor = sf == vx16g || sf == vx32f || sf == vxCMYK || sf == vx48RGB || sf == vxCIELab;
    // The pixel size of formats that can be copied bytewise. It is 0 for vx1g, for the accessor
    // formats and for unsupported ones, which is why the next condition names the first two
    // explicitly.
    const int32_t bytes = sf == vx32RGB ? 4 : sf == vx24RGB ? 3 : (sf == vx8g || sf == vx8p) ? 1 : 0;
    if (bytes > 0 || sf == vx1g || byAccessor) {
      for (int32_t y = a.y1; y <= a.y2; ++y) {
        const uint8_t* mrow = GetScanLine(y);
        const int32_t dy = y - a.dstOffY;
        const int32_t sy = y - a.srcOffY;
        uint8_t* drow = byAccessor ? nullptr : static_cast<uint8_t*>(Dest->ScanLine(dy));
        const uint8_t* srow = byAccessor ? nullptr : static_cast<const uint8_t*>(Source->ScanLine(sy));
        // The accessor formats fetch no rows, so a null pointer means a missing row only for the
        // others.
        if (!byAccessor && (drow == nullptr || srow == nullptr)) continue;
        for (int32_t x = a.x1; x <= a.x2; ++x) {
          if (!detail::getBit(mrow, x)) continue;
          const int64_t dx = x - a.dstOffX;
          const int64_t sx = x - a.srcOffX;
          if (byAccessor)
            copyPixelByAccessor(*Dest, *Source, sf, static_cast<int32_t>(dx), dy, static_cast<int32_t>(sx), sy);
          else if (sf == vx1g)
            detail::putBit(drow, dx, detail::getBit(srow, sx));
          else
            std::memcpy(drow + dx * bytes, srow + sx * bytes, static_cast<size_t>(bytes));
        }
      }
      // The copied values are palette indices and mean the same colours only together with
      // Source's palette.
      copyPalette = sf == vx8p;
    }
  } else if (!a.empty() && fBitsPerPixel == 8) {
    // channels counts the bytes to blend and the other two the step from pixel to pixel. For
    // vx32RGB they differ: three bytes are blended and the fourth keeps its destination value,
    // whereas a 1-bit mask copies all four. An unlisted pair leaves channels at 0 and copies no
    // pixels.
    int32_t dstBytes = 0, srcBytes = 0, channels = 0;
    if (sf == vx32RGB && df == vx32RGB) {
      dstBytes = 4, srcBytes = 4, channels = 3;
    } else if (sf == vx24RGB && df == vx32RGB) {
      dstBytes = 4, srcBytes = 3, channels = 3;
    } else if (sf == vx24RGB && df == vx24RGB) {
      dstBytes = 3, srcBytes = 3, channels = 3;
    } else if ((sf == vx8g && df == vx8g) || (sf == vx8p && df == vx8p)) {
      dstBytes = 1, srcBytes = 1, channels = 1;
    }
    const bool bits = sf == vx1g && df == vx1g;
    if (channels > 0 || bits) {
      for (int32_t y = a.y1; y <= a.y2; ++y) {
        const uint8_t* mrow = GetScanLine(y);
        auto* drow = static_cast<uint8_t*>(Dest->ScanLine(y - a.dstOffY));
        const auto* srow = static_cast<const uint8_t*>(Source->ScanLine(y - a.srcOffY));
        if (drow == nullptr || srow == nullptr) continue;
        for (int32_t x = a.x1; x <= a.x2; ++x) {
          const uint8_t m = mrow[x];
          const int64_t dx = x - a.dstOffX;
          const int64_t sx = x - a.srcOffX;
          if (bits) {
            if (m != 0) detail::putBit(drow, dx, detail::getBit(srow, sx));
            continue;
          }
          uint8_t* d = drow + dx * dstBytes;
          const uint8_t* s = srow + sx * srcBytes;
          // No test for m = 0 is needed, as blendByMask then gives back d.
          for (int32_t c = 0; c < channels; ++c) d[c] = blendByMask(d[c], s[c], m);
        }
      }
      copyPalette = sf == vx8p;
    }
  }
  if (copyPalette) Source->CopyPaletteTo(Dest);
  // Independent of the colour copy, so alpha is also carried over for format pairs that were
  // skipped above. One side having a channel is enough: a missing one in Dest is created, a
  // missing one in Source reads as 255.
  if (UseAlphaChannel && (Dest->HasAlphaChannel() || Source->HasAlphaChannel()))
    CopyVXBitmapAlpha(Dest, Source, dstonlymask, srconlymask);
}

void TVXMask::CopyVXBitmapAlpha(TVXBitmap* Dest, TVXBitmap* Source, bool dstonlymask, bool srconlymask) {
  if (Dest == nullptr || Source == nullptr) return;
  if (fBitsPerPixel != 1 && fBitsPerPixel != 8) return;
  TVXBitmap* dstAlpha = Dest->AlphaChannel();
  if (dstAlpha == nullptr) return;
  // Asks for the channel without requiring one, so a source that has none may give nullptr, which
  // the loop handles.
  TVXBitmap* srcAlpha = Source->AlphaChannelOpt();
  // The area is measured on the bitmaps, not on their alpha channels, so the row access below
  // depends on each channel having its bitmap's size.
  const CopyArea a =
      copyArea(*this, Dest->Width(), Dest->Height(), Source->Width(), Source->Height(), dstonlymask, srconlymask);
  if (!a.empty()) {
    for (int32_t y = a.y1; y <= a.y2; ++y) {
      const uint8_t* mrow = GetScanLine(y);
      auto* drow = static_cast<uint8_t*>(dstAlpha->ScanLine(y - a.dstOffY));
      const auto* srow =
          srcAlpha != nullptr ? static_cast<const uint8_t*>(srcAlpha->ScanLine(y - a.srcOffY)) : nullptr;
      if (drow == nullptr) continue;
      for (int32_t x = a.x1; x <= a.x2; ++x) {
        const uint8_t s = srow != nullptr ? srow[x - a.srcOffX] : 255;
        uint8_t& d = drow[x - a.dstOffX];
        // A 1-bit mask passes the source alpha whole. An 8-bit mask caps it: alpha 200 under mask
        // 120 gives 120, while alpha 80 stays 80. Unselected pixels in the area lose the alpha
        // they had in Dest; pixels outside it keep theirs.
        if (fBitsPerPixel == 1)
          d = detail::getBit(mrow, x) ? s : 0;
        else
          d = mrow[x] != 0 ? std::min(s, mrow[x]) : 0;
      }
    }
  }
  // The loop may have stored values below 255, so the channel can no longer claim to be full. The
  // flag is dropped without checking, even when the area was empty.
  dstAlpha->SetFull(false);
}

}  // namespace varnexa
