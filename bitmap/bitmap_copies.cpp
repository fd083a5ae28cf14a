// Copies and transfers of TVXBitmap without resampling: rectangles into
// other bitmaps (copies and grey merges), platform bitmaps, DIB-section
// bitmaps, packed DIBs and the clipboard.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_io_hooks.h"
#include "bitmap/bitmap_p.h"
#include "bitmap/dib_bitmap.h"
#include "bitmap/packed_dib.h"
#include "bitmap/raw_record.h"
#include "foundation/plane_geometry.h"
#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/image_list.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

// A rectangle of a copy after clipping, in 64 bits so that no sum of a
// position and a size can overflow.
struct ClippedRect {
  int64_t srcX, srcY, dstX, dstY, width, height;
  // Clipping can push a size below zero, so the test is for zero or less. A rectangle 20 wide
  // placed at destination column -30 ends with width -10.
  bool empty() const noexcept { return width <= 0 || height <= 0; }
};

// Takes all positions and sizes by value and returns what is left of the rectangle inside both
// images. The destination corner is handled first, because moving it changes the source corner
// that the next steps test. With SrcX -6, DstX -4 and Width 20, the first step gives SrcX -2, DstX
// 0 and Width 16, the second SrcX 0, DstX 2 and Width 14. Source column 0 thus still lands on
// destination column 2, as -4 + 6 demands.
ClippedRect clipRect(int64_t SrcX, int64_t SrcY, int64_t DstX, int64_t DstY, int64_t Width, int64_t Height,
                     int64_t SourceWidth, int64_t SourceHeight, int64_t DestWidth, int64_t DestHeight) {
  if (DstX < 0) {
    SrcX -= DstX;
    Width += DstX;
    DstX = 0;
  }
  if (DstY < 0) {
    SrcY -= DstY;
    Height += DstY;
    DstY = 0;
  }
  // A corner left of or above the source moves the destination with it, so
  // that every pixel lands where the unclipped rectangle would put it.
  if (SrcX < 0) {
    DstX -= SrcX;
    Width += SrcX;
    SrcX = 0;
  }
  if (SrcY < 0) {
    DstY -= SrcY;
    Height += SrcY;
    SrcY = 0;
  }
  DstX = std::min(DstX, DestWidth - 1);
  DstY = std::min(DstY, DestHeight - 1);
  SrcX = std::min(SrcX, SourceWidth - 1);
  SrcY = std::min(SrcY, SourceHeight - 1);
  // The far edges are cut last, when both corners are final. Each test can only shrink the size,
  // so the destination limits below cannot undo the source limits. From SrcX 90 in a source 100
  // wide, a Width of 20 becomes 10.
  if (SrcX + Width > SourceWidth) Width = SourceWidth - SrcX;
  if (SrcY + Height > SourceHeight) Height = SourceHeight - SrcY;
  if (DstX + Width > DestWidth) Width = DestWidth - DstX;
  if (DstY + Height > DestHeight) Height = DestHeight - DstY;
  return ClippedRect{SrcX, SrcY, DstX, DstY, Width, Height};
}

// Round(s x p), kept in a range where the rounding is defined.
int64_t scaled(uint8_t s, double p) {
  const double v = static_cast<double>(s) * p;
  // NaN is tested first because clamp would hand it through unchanged. It arises even from a plain
  // zero sample when p is infinite.
  return std::isnan(v) ? 0 : Round(std::clamp(v, -1e9, 1e9));
}

// Combines one destination sample d with one source sample s. The factor p counts for adding,
// subtracting and replacing, while maximum and minimum compare the raw samples.
uint8_t mergeValue(TVXMergeMethod Method, uint8_t d, uint8_t s, double p) {
  switch (Method) {
    case vxmmMax:
      return std::max(d, s);
    case vxmmMin:
      return std::min(d, s);
    case vxmmAdd:
      // The sum is formed in 64 bits and limited before it is narrowed. With d 200 and s 100, p
      // 0.5 gives 250, while p 1.0 gives 300 and is stored as 255.
      return static_cast<uint8_t>(std::clamp<int64_t>(d + scaled(s, p), 0, 255));
    case vxmmSubtract:
      return static_cast<uint8_t>(std::clamp<int64_t>(d - scaled(s, p), 0, 255));
    case vxmmReplaceWithSrc:
      // A zero source sample acts as a hole that leaves the destination alone. For p from 0 to 1
      // the product already fits a byte, and the mask changes nothing.
      return s > 0 ? static_cast<uint8_t>(scaled(s, p) & 0xFF) : d;
  }
  return d;
}

}  // namespace

// ---- rectangles between bitmaps -------------------------------------------------------

void TVXBitmap::CopyRectTo(TVXBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY,
                           int32_t RectWidth, int32_t RectHeight, bool CopyAlpha) {
  // The replace method passed here concerns the alpha channel only, since CopyToEx copies colour
  // pixels without merging.
  CopyToEx(Dest, SrcX, SrcY, DstX, DstY, RectWidth, RectHeight, CopyAlpha, vxmmReplaceWithSrc, false);
}

// Copies the alpha channel first, if asked to, then the pixels, row by row in one of three ways:
// rendered by the callback, bit by bit from vx1g, or as whole bytes between equal formats. Formats
// are otherwise not converted. A null Dest or a size of zero or less returns without a
// notification, while every later way out notifies Dest.
void TVXBitmap::CopyToEx(TVXBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY,
                         int32_t RectWidth, int32_t RectHeight, bool CopyAlpha, TVXMergeMethod AlphaMerge,
                         bool EllipticalCopy) {
  if (!Dest || RectWidth <= 0 || RectHeight <= 0) return;
  // The alpha channels get the unclipped rectangle and clip it against their own sizes. This
  // happens before the format test below, so alpha is transferred even between images whose pixels
  // cannot be copied.
  if (CopyAlpha && fAlphaChannel) {
    if (TVXBitmap* destAlpha = Dest->GetAlphaChannel()) {
      TVXBitmap* alpha = fAlphaChannel.get();
      // Replacing goes through the plain copy because mergeValue skips zero samples: a fully
      // transparent source pixel has to overwrite the destination, not leave it as it was.
      if (AlphaMerge == vxmmReplaceWithSrc)
        alpha->CopyToEx(destAlpha, SrcX, SrcY, DstX, DstY, RectWidth, RectHeight, false, vxmmReplaceWithSrc,
                        EllipticalCopy);
      else
        alpha->MergeRectTo(destAlpha, SrcX, SrcY, DstX, DstY, RectWidth, RectHeight, AlphaMerge, 1.0,
                           EllipticalCopy);
      // The flag can be cleared here but not set, so a channel that is not marked full remains so
      // even if the copy covers it with 255.
      destAlpha->SetFull(destAlpha->Full() && alpha->Full());
    }
  }
  // A source with a render callback needs no stored pixels, which is why the emptiness test below
  // does not apply to it. Its width and height still limit the rectangle.
  const bool virtualSource = static_cast<bool>(OnRenderVirtualPixel);
  const ClippedRect r = clipRect(SrcX, SrcY, DstX, DstY, RectWidth, RectHeight, GetWidth(), GetHeight(),
                                 Dest->GetWidth(), Dest->GetHeight());
  const TVXPixelFormat sourceFormat = GetPixelFormat();
  const TVXPixelFormat destFormat = Dest->GetPixelFormat();
  // Equal formats need at least 8 bits because their rows are moved as whole bytes. The 1-bit
  // pairs are listed separately, as their runs can start in the middle of a byte.
  const bool copyable = (virtualSource && destFormat == vx24RGB) || (sourceFormat == vx1g && destFormat == vx1g) ||
                        (sourceFormat == vx1g && destFormat == vx24RGB) ||
                        (sourceFormat == destFormat && Dest->GetBitCount() >= 8);
  if (r.empty() || Dest->IsEmpty() || (!virtualSource && IsEmpty()) || !copyable) {
    Dest->Changed();
    return;
  }
  if (fLocation == vxFile) releaseFileMappings();
  detail::AccessScope readOnly(*this, TVXDataAccess{vxdRead});
  // Dest is opened for reading as well as writing because a rectangle usually covers part of a
  // row, and the pixels beside it must survive.
  detail::AccessScope readWrite(*Dest, TVXDataAccess{vxdRead, vxdWrite});
  // Each source row passes through a buffer, and a copy within one bitmap
  // runs against the direction of the move, so that overlapping rectangles
  // and file-backed images (one mapped row at a time) read what was there.
  const bool upwards = Dest == this && r.dstY > r.srcY;
  const int64_t sourceBytes = GetRowLen();
  std::vector<uint8_t> buffer;
  for (int64_t n = 0; n < r.height; ++n) {
    const int64_t i = upwards ? r.height - 1 - n : n;
    const auto sy = static_cast<int32_t>(r.srcY + i);
    const auto dy = static_cast<int32_t>(r.dstY + i);
    if (virtualSource && destFormat == vx24RGB) {
      auto* dest = static_cast<uint8_t*>(Dest->GetScanLine(dy));
      if (!dest) continue;
      // The callback gets source coordinates together with the address of the three destination
      // bytes, and so writes straight into Dest without the buffer.
      for (int64_t x = r.srcX; x < r.srcX + r.width; ++x)
        OnRenderVirtualPixel(this, static_cast<int32_t>(x), sy, dest + 3 * (r.dstX + x - r.srcX));
      continue;
    }
    if (sourceFormat == vx1g) {
      const auto* source = static_cast<const uint8_t*>(GetScanLine(sy));
      if (!source) continue;
      // The whole row is taken, not just the run, so that bit positions in the buffer equal source
      // columns. It has to be copied before Dest is asked for its row, which may replace the
      // mapped source row.
      buffer.assign(source, source + sourceBytes);
      auto* dest = static_cast<uint8_t*>(Dest->GetScanLine(dy));
      if (!dest) continue;
      if (destFormat == vx1g) {
        VXCopyBitRun(dest, buffer.data(), static_cast<int32_t>(r.dstX), static_cast<int32_t>(r.srcX),
                     static_cast<int32_t>(r.width), static_cast<int32_t>(std::min<int64_t>(sourceBytes, INT32_MAX)));
      } else {
        for (int64_t x = 0; x < r.width; ++x) {
          const int64_t sx = r.srcX + x;
          // The leftmost pixel is the highest bit of a byte. Column 10 is byte 1 with mask 0x20,
          // and a set bit becomes white, a clear one black.
          const uint8_t value = (buffer[static_cast<size_t>(sx >> 3)] & (0x80 >> (sx & 7))) != 0 ? 255 : 0;
          std::memset(dest + 3 * (r.dstX + x), value, 3);
        }
      }
      continue;
    }
    int64_t width = r.width;
    int64_t offset = 0;
    // The ellipse is measured on the clipped rectangle, and only in this branch: rendered and
    // 1-bit rows are copied across their full width. The row index i is used, not the loop counter
    // n, so the shape does not depend on the copy direction.
    if (EllipticalCopy) {
      width = std::clamp<int64_t>(VXApplyEllipseProfile(static_cast<int32_t>(r.width), static_cast<int32_t>(r.height),
                                                        static_cast<int32_t>(i)),
                                  0, r.width);
      // The shorter run is centred, and the same offset is applied to source and destination. In a
      // row 10 wide, a run of 6 starts at offset 2.
      offset = (r.width - width) / 2;
    }
    if (width <= 0) continue;
    const int64_t pixelBytes = GetBitCount() / 8;
    const auto* source =
        static_cast<const uint8_t*>(GetSegment(sy, static_cast<int32_t>(r.srcX + offset), static_cast<int32_t>(width)));
    if (!source) continue;
    buffer.assign(source, source + width * pixelBytes);
    auto* dest = static_cast<uint8_t*>(
        Dest->GetSegment(dy, static_cast<int32_t>(r.dstX + offset), static_cast<int32_t>(width)));
    if (dest) std::memcpy(dest, buffer.data(), buffer.size());
  }
  Dest->Changed();
}

// Merges sample by sample when both images are vx8g, using mergeValue for each pair. The row order
// and the buffer serve the same purpose as in CopyToEx.
void TVXBitmap::MergeRectTo(TVXBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY,
                            int32_t RectWidth, int32_t RectHeight, TVXMergeMethod MergeMethod, double MergePercent,
                            bool EllipticalMerge) {
  if (!Dest) return;
  // With any other format on either side, this image is copied into the alpha channel of Dest, if
  // it has one. MergeMethod and MergePercent play no part then, and CopyToEx decides whether the
  // formats fit.
  if (GetPixelFormat() != vx8g || Dest->GetPixelFormat() != vx8g) {
    if (TVXBitmap* destAlpha = Dest->GetAlphaChannel())
      CopyToEx(destAlpha, SrcX, SrcY, DstX, DstY, RectWidth, RectHeight, false, vxmmReplaceWithSrc,
               EllipticalMerge);
    return;
  }
  const ClippedRect r = clipRect(SrcX, SrcY, DstX, DstY, RectWidth, RectHeight, GetWidth(), GetHeight(),
                                 Dest->GetWidth(), Dest->GetHeight());
  if (!r.empty() && !IsEmpty() && !Dest->IsEmpty()) {
    if (fLocation == vxFile) releaseFileMappings();
    detail::AccessScope readOnly(*this, TVXDataAccess{vxdRead});
    detail::AccessScope readWrite(*Dest, TVXDataAccess{vxdRead, vxdWrite});
    const bool upwards = Dest == this && r.dstY > r.srcY;
    std::vector<uint8_t> buffer;
    for (int64_t n = 0; n < r.height; ++n) {
      const int64_t i = upwards ? r.height - 1 - n : n;
      const auto* source = static_cast<const uint8_t*>(
          GetSegment(static_cast<int32_t>(r.srcY + i), static_cast<int32_t>(r.srcX), static_cast<int32_t>(r.width)));
      if (!source) continue;
      buffer.assign(source, source + r.width);
      auto* dest = static_cast<uint8_t*>(Dest->GetSegment(static_cast<int32_t>(r.dstY + i),
                                                          static_cast<int32_t>(r.dstX), static_cast<int32_t>(r.width)));
      if (!dest) continue;
      for (int64_t j = 0; j < r.width; ++j) {
        // The bounding rectangle is inclusive, hence the sizes less one, and its origin is the
        // clipped corner. Samples outside the ellipse keep their destination value.
        if (EllipticalMerge &&
            !VXPointInEllipse(static_cast<int32_t>(j), static_cast<int32_t>(i),
                              TRect{0, 0, static_cast<int32_t>(r.width - 1), static_cast<int32_t>(r.height - 1)}))
          continue;
        dest[j] = mergeValue(MergeMethod, dest[j], buffer[static_cast<size_t>(j)], MergePercent);
      }
    }
  }
  Dest->Changed();
}

// Merges alpha with alpha at the same coordinates and leaves the colours alone. If either channel
// is missing nothing is merged, but Dest is still notified.
void TVXBitmap::MergeAlphaRectTo(TVXBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY,
                                 int32_t RectWidth, int32_t RectHeight, TVXMergeMethod MergeMethod,
                                 double MergePercent) {
  if (!Dest) return;
  TVXBitmap* alpha = GetAlphaChannel();
  TVXBitmap* destAlpha = Dest->GetAlphaChannel();
  if (alpha && destAlpha)
    alpha->MergeRectTo(destAlpha, SrcX, SrcY, DstX, DstY, RectWidth, RectHeight, MergeMethod, MergePercent, false);
  Dest->Changed();
}

// ---- platform bitmaps -------------------------------------------------------------------

void TVXBitmap::AddToImageList(TCustomImageList* Dest) {
  if (Dest == nullptr) return;
  TBitmap temporary;
  // This has to come before the copy, because CopyToTBitmap takes the rows of a vx32RGB image as
  // they are, fourth byte included.
  SynchronizeRGBA(false, true);
  CopyToTBitmap(&temporary);
  temporary.SetAlphaFormat(afIgnored);
  Dest->Add(&temporary, nullptr);
}

// Greys of 16 bits and floats are reduced to 8-bit grey, while the other supported formats keep
// their bytes and only need a matching format and palette. Rows are copied after the final size is
// set.
void TVXBitmap::CopyToTBitmap(TBitmap* Dest) {
  // The platform bitmap holding this image is the image.
  if (!Dest || Dest == fBitmap) return;
  // One pixel keeps the change of format cheap.
  Dest->SetSize(1, 1);
  const TVXPixelFormat format = GetPixelFormat();
  // These formats throw after Dest has been cut to one pixel, so a caller that catches the
  // exception does not get its former content back.
  switch (format) {
    case vxCMYK:
      throw EVXException("CMYK to TBitmap not supported");
    case vx48RGB:
      throw EVXException("RGB48 to TBitmap not supported");
    case vxCIELab:
      throw EVXException("CIELab to TBitmap not supported");
    default:
      break;
  }
  detail::AccessScope readOnly(*this, TVXDataAccess{vxdRead});
  if (format == vx16g || format == vx32f) {
    Dest->SetPixelFormat(pf8bit);
    detail::setGrayColorTable(*Dest);
    Dest->SetSize(fWidth, fHeight);
    for (int32_t y = 0; y < Dest->Height(); ++y) {
      const void* source = GetScanLine(y);
      auto* dest = static_cast<uint8_t*>(Dest->ScanLine(y));
      if (!source) continue;
      for (int32_t x = 0; x < fWidth; ++x) {
        if (format == vx16g) {
          uint16_t v = 0;
          std::memcpy(&v, static_cast<const uint8_t*>(source) + 2 * static_cast<int64_t>(x), 2);
          // Keeps the high byte: 65535 gives 255, 256 gives 1 and 255 gives 0.
          dest[x] = static_cast<uint8_t>(v >> 8);
        } else {
          float v = 0;
          std::memcpy(&v, static_cast<const uint8_t*>(source) + 4 * static_cast<int64_t>(x), 4);
          // Samples are taken to run from 0 to 1. The product is truncated, so 0.5 becomes 127 and
          // just 1.0 reaches 255 within that range.
          dest[x] = static_cast<uint8_t>(Trunc(static_cast<double>(v) * 255) & 0xFF);
        }
      }
    }
    return;
  }
  switch (format) {
    case vx1g: {
      Dest->SetPixelFormat(pf1bit);
      // Entry 0 is black and entry 1 white, matching the way CopyToEx expands a clear and a set
      // bit.
      const TRGBQuad blackWhite[2] = {TRGBQuad{0, 0, 0, 0}, TRGBQuad{255, 255, 255, 0}};
      Dest->SetPalette(blackWhite);
      Dest->SetMonochrome(true);
      break;
    }
    case vx8p: {
      Dest->SetPixelFormat(pf8bit);
      std::vector<TRGBQuad> table(256);
      for (int32_t i = 0; i < 256; ++i) {
        const TRGB c = GetPalette(i);
        table[static_cast<size_t>(i)] = TRGBQuad{c.b, c.g, c.r, 0};
      }
      Dest->SetPalette(table);
      break;
    }
    case vx8g:
      Dest->SetPixelFormat(pf8bit);
      detail::setGrayColorTable(*Dest);
      break;
    case vx24RGB:
      Dest->SetPixelFormat(pf24bit);
      break;
    case vx32RGB:
      Dest->SetPixelFormat(pf32bit);
      break;
    default:
      break;
  }
  Dest->SetSize(fWidth, fHeight);
  // The two row lengths may be padded differently, so the shorter one keeps the copy inside both
  // buffers. RowBytes is read after SetSize because it depends on the width.
  const int64_t bytes = std::min(fRowLen, Dest->RowBytes());
  for (int32_t y = 0; y < Dest->Height() && bytes > 0; ++y) {
    const void* source = GetScanLine(y);
    if (source) std::memcpy(Dest->ScanLine(y), source, static_cast<size_t>(bytes));
  }
}

// ---- the clipboard ------------------------------------------------------------------------

bool TVXBitmap::CopyToClipboard(bool IncludeVarnexaFormat, bool IncludePNGFormat, int32_t DpiX, int32_t DpiY) {
  return VXCopyBitmapToClipboard(*this, true, IncludeVarnexaFormat, IncludePNGFormat, DpiX, DpiY);
}

// Tries the richest source first: the raw record, then PNG, then a DIB. The first two are decoded
// into a temporary image, so a failed attempt leaves this one untouched and the next format gets
// its turn. The DIB is read directly into this image.
bool TVXBitmap::PasteFromClipboard() {
  TClipboard* clipboard = Clipboard();
  TVXBitmap pasted;
  pasted.SetLocation(vxMemory);
  const std::vector<uint8_t> raw = clipboard->GetData(rawClipboardFormat());
  if (!raw.empty() && pasted.LoadRAWFromBufferOrStream(raw.data(), static_cast<int64_t>(raw.size()), nullptr) &&
      !pasted.IsEmpty()) {
    AssignEx(&pasted, false);
    return true;
  }
  // Without a registered buffer loader PNG data could not be decoded, so the clipboard is not even
  // asked for it.
  if (bitmapIoHooks().LoadFromBuffer != nullptr) {
    const std::vector<uint8_t> png = clipboard->GetData(RegisterClipboardFormat(kPngClipboardFormatName));
    // Read takes a 32-bit size, so larger data must be refused before the cast.
    if (!png.empty() && png.size() <= static_cast<size_t>(INT32_MAX) &&
        pasted.Read(png.data(), static_cast<int32_t>(png.size()), kPngFileType, nullptr) && !pasted.IsEmpty()) {
      AssignEx(&pasted, false);
      return true;
    }
  }
  const std::vector<uint8_t> dib = clipboard->GetData(CF_DIB);
  if (dib.empty() || !CopyFromDIB(dib)) return false;
  // The pasted image brings no alpha; an old channel would not fit it.
  RemoveAlphaChannel(false, clWhite);
  return true;
}

// ---- DIB-section bitmaps --------------------------------------------------------------------

void TVXBitmap::CopyFromTDibBitmap(TVXDibbitmap* Source) {
  if (Source) {
    const int32_t bits = Source->GetBitCount();
    // An 8-bit source is taken as grey levels without looking at a palette. Any depth other than
    // 1, 8 or 24 leaves the image as it is, apart from the notification at the end.
    const TVXPixelFormat format = bits == 1 ? vx1g : bits == 8 ? vx8g : bits == 24 ? vx24RGB : vxnull;
    if (format != vxnull && Allocate(Source->GetWidth(), Source->GetHeight(), format)) {
      detail::AccessScope writeOnly(*this, TVXDataAccess{vxdWrite});
      // Read after Allocate, which sets the row length for the new size. Taking the smaller length
      // allows for different padding on the two sides.
      const int64_t bytes = std::min(fRowLen, Source->Rowlen());
      for (int32_t y = 0; y < fHeight && y < Source->GetHeight(); ++y) {
        const void* source = Source->GetScanLine(y);
        void* dest = GetScanLine(y);
        if (source && dest) std::memcpy(dest, source, static_cast<size_t>(bytes));
      }
    }
  }
  Changed();
}

// Overlays Source with its top left corner at x, y, cut off at the right and bottom edges. Only
// 1-bit on vx1g and 24-bit on vx24RGB are written, and a negative position writes nothing.
void TVXBitmap::MergeFromTDibBitmap(TVXDibbitmap* Source, int32_t x, int32_t y) {
  if (!Source) return;
  const int32_t bits = Source->GetBitCount();
  const bool matching = (bits == 1 && GetPixelFormat() == vx1g) || (bits == 24 && GetPixelFormat() == vx24RGB);
  if (matching && x >= 0 && y >= 0) {
    // In an image 100 wide, x 90 leaves at most 10 columns. An x of 120 gives -20, which the loop
    // condition rejects before it could become a huge byte count.
    const int64_t w = std::min<int64_t>(Source->GetWidth(), static_cast<int64_t>(fWidth) - x);
    const int64_t h = std::min<int64_t>(Source->GetHeight(), static_cast<int64_t>(fHeight) - y);
    detail::AccessScope readWrite(*this, TVXDataAccess{vxdRead, vxdWrite});
    for (int64_t i = 0; i < h && w > 0; ++i) {
      const void* source = Source->GetScanLine(static_cast<int32_t>(i));
      auto* dest = static_cast<uint8_t*>(GetScanLine(static_cast<int32_t>(y + i)));
      if (!source || !dest) continue;
      if (bits == 1)
        VXCopyBitRun(dest, source, x, 0, static_cast<int32_t>(w),
                     static_cast<int32_t>(std::min<int64_t>(Source->Rowlen(), INT32_MAX)));
      else
        std::memcpy(dest + 3 * static_cast<int64_t>(x), source, static_cast<size_t>(3 * w));
    }
  }
  Changed();
}

// The reverse of MergeFromTDibBitmap: the part starting at source_x, source_y goes to the top left
// corner of Dest. Dest keeps its size, and what lies beyond the copied part is unchanged.
void TVXBitmap::CopyToTDibBitmap(TVXDibbitmap* Dest, int32_t source_x, int32_t source_y, int32_t sourceWidth,
                                 int32_t sourceHeight) {
  if (!Dest || source_x < 0 || source_y < 0) return;
  const int32_t bits = Dest->GetBitCount();
  if (!((bits == 1 && GetPixelFormat() == vx1g) || (bits == 24 && GetPixelFormat() == vx24RGB))) return;
  // The width is the smallest of the room in Dest, the requested width and the columns left in
  // this image. A source_x past the right edge makes it negative and ends the call.
  const int64_t w = std::min<int64_t>({Dest->GetWidth(), sourceWidth, static_cast<int64_t>(fWidth) - source_x});
  const int64_t h = std::min<int64_t>({Dest->GetHeight(), sourceHeight, static_cast<int64_t>(fHeight) - source_y});
  if (w <= 0 || h <= 0) return;
  detail::AccessScope readOnly(*this, TVXDataAccess{vxdRead});
  for (int64_t i = 0; i < h; ++i) {
    auto* dest = static_cast<uint8_t*>(Dest->GetScanLine(static_cast<int32_t>(i)));
    if (!dest) continue;
    const auto row = static_cast<int32_t>(source_y + i);
    if (bits == 1) {
      if (const void* source = GetScanLine(row))
        VXCopyBitRun(dest, source, 0, source_x, static_cast<int32_t>(w),
                     static_cast<int32_t>(std::min<int64_t>(fRowLen, INT32_MAX)));
    } else if (const void* source = GetSegment(row, source_x, static_cast<int32_t>(w))) {
      std::memcpy(dest, source, static_cast<size_t>(3 * w));
    }
  }
}

// ---- packed DIBs ------------------------------------------------------------------------------

bool TVXBitmap::CopyFromDIB(const std::vector<uint8_t>& Source) {
  // No separate pixel block is passed, since a packed DIB holds its header and pixels in one
  // buffer. The notification follows even when the conversion fails, so the result alone tells
  // whether it worked.
  const bool done = VXCopyDIBToBitmap(Source.data(), static_cast<int64_t>(Source.size()), *this, nullptr, 0);
  Changed();
  return done;
}

bool TVXBitmap::CopyFromDIB(const void* BitmapInfo, int64_t BitmapInfoSize, const void* Pixels, int64_t PixelsSize) {
  const bool done = VXCopyDIBToBitmap(BitmapInfo, BitmapInfoSize, *this, Pixels, PixelsSize);
  Changed();
  return done;
}

std::vector<uint8_t> TVXBitmap::CreateDIB() { return CreateDIB(0, 0, 0, 0); }

std::vector<uint8_t> TVXBitmap::CreateDIB(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  int32_t dpiX = settings->DefaultDPIX;
  int32_t dpiY = settings->DefaultDPIY;
  const IoParamsServices& services = ioParamsServices();
  // The resolution stored with the image is used only if both getters are present, so the two axes
  // never mix a stored value with a default one. ParamsEnabled is tested before Params is
  // dereferenced.
  if (ParamsEnabled() && services.GetDpiX && services.GetDpiY) {
    dpiX = services.GetDpiX(*Params());
    dpiY = services.GetDpiY(*Params());
  }
  return _CopyBitmaptoDIBEx(*this, x1, y1, x2, y2, dpiX, dpiY);
}

}  // namespace varnexa
