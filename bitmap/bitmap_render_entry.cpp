// The simpler ways into the renderer: into another bitmap, into a platform
// bitmap or onto a platform canvas with the image's alpha, the whole image
// or a rectangle at its size; and StretchRectTo, which replaces instead of
// blending.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/dib_bitmap.h"
#include "bitmap/render_services.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

// Each way in fills in the defaults its caller leaves out and ends in RenderToTVXBitmap, which
// does the clipping and blending. A platform bitmap is first wrapped in a TVXBitmap, and a canvas
// area is first copied into a 24-bit DIB that is wrapped the same way. StretchRectTo stands apart:
// it writes the pixels and the destination's alpha itself, and when a filter is wanted it
// resamples into a temporary bitmap and calls itself once more without a filter. Errors differ by
// path: RenderToTBitmap throws for an unusable destination, while the canvas and stretch paths
// return quietly.
void TVXBitmap::RenderToTVXBitmapEx(TVXBitmap* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                                    int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, bool bEnableAlpha,
                                    int32_t Transparency, TResampleFilter Filter, TVXRenderOperation RenderOperation,
                                    double Opacity) {
  // The coordinate tables live only for this call, so nothing is reused between calls; a caller
  // that draws the same geometry repeatedly can keep its own tables by calling RenderToTVXBitmap
  // directly.
  std::vector<int32_t> xTable, yTable;
  RenderToTVXBitmap(Dest, xTable, yTable, nullptr, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, bEnableAlpha,
                    false, Transparency, Filter, true, RenderOperation, Opacity);
}

void TVXBitmap::RenderToTBitmap(TBitmap* Dest, std::vector<int32_t>& XLUT, std::vector<int32_t>& YLUT,
                                const TRect* UpdRect, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                                int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, bool EnableAlpha,
                                bool SolidBackground, int32_t Transparency, TResampleFilter Filter, bool FreeTables,
                                TVXRenderOperation RenderOperation, double Opacity) {
  // The platform bitmap is borrowed for the call; it stays the caller's.
  TVXBitmap target;
  // The null test must stay first, because the wrapper is handed Dest right after it. A refused
  // bitmap ends in the same exception, before any pixel is touched.
  if (Dest == nullptr || !target.EncapsulateTBitmap(Dest, false)) throw EVXException("Dest bitmap must be vx24RGB");
  RenderToTVXBitmap(&target, XLUT, YLUT, UpdRect, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, EnableAlpha,
                    SolidBackground, Transparency, Filter, FreeTables, RenderOperation, Opacity);
}

void TVXBitmap::RenderToTBitmapEx(TBitmap* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                                  int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, int32_t Transparency,
                                  TResampleFilter Filter, TVXRenderOperation RenderOperation, double Opacity) {
  // A plain copy of the whole image: one block transfer from the platform
  // bitmap. Top-down images keep their rows reversed there, so they take the
  // renderer.
  const bool plain = Transparency == 255 && RenderOperation == vxlNormal && Opacity == 1.0 && xSrc == 0 &&
                     ySrc == 0 && dxSrc == GetWidth() && dySrc == GetHeight() && !HasAlphaChannel() &&
                     dxDst == dxSrc && dyDst == dySrc && Origin() == vxboBOTTOMLEFT && !IsVirtual();
  // A null Dest falls through on purpose: RenderToTBitmap below raises the exception, so both
  // routes report it alike.
  if (plain && Dest != nullptr) {
    // Without a platform bitmap behind the image there is nothing for BitBlt to read from, and the
    // general renderer takes over.
    if (TBitmap* own = VclBitmap(); own != nullptr) {
      // The sizes were compared above, so this never scales. GDI clips the block when xDst or yDst
      // puts part of it outside the destination.
      BitBlt(Dest->Canvas()->Handle(), xDst, yDst, dxDst, dyDst, own->Canvas()->Handle(), 0, 0, SRCCOPY);
      return;
    }
  }
  std::vector<int32_t> xTable, yTable;
  // Alpha is enabled and the background is declared not solid, so the renderer may not assume that
  // neighbouring destination rows look alike.
  RenderToTBitmap(Dest, xTable, yTable, nullptr, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, true, false,
                  Transparency, Filter, true, RenderOperation, Opacity);
}

void TVXBitmap::RenderToCanvasWithAlpha(TCanvas* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                                        int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc,
                                        int32_t Transparency, TResampleFilter Filter,
                                        TVXRenderOperation RenderOperation, double Opacity) {
  // The size is checked before the DIB is allocated; with nothing to draw the canvas stays as it
  // is.
  if (Dest == nullptr || dxDst <= 0 || dyDst <= 0) return;
  // The canvas area is copied out, the image blended over it and the result
  // copied back.
  TVXDibbitmap background;
  // The DIB has exactly the size of the target area, so its pixel (0, 0) stands for canvas point
  // (xDst, yDst). That is why the rendering below goes to 0, 0.
  if (!background.Allocate(dxDst, dyDst, vx24RGB)) return;
  // The same device context serves for reading the background and for writing the result.
  HDC dc = Dest->Handle();
  BitBlt(background.HDC(), 0, 0, dxDst, dyDst, dc, xDst, yDst, SRCCOPY);
  TVXBitmap over;
  // The wrapper must describe the DIB as it is laid out, 24 bits and bottom-up, because the last
  // BitBlt reads the result from the DIB and not from the wrapper. The DIB is declared first and
  // so outlives the wrapper.
  if (!over.EncapsulateMemory(background.Bits(), dxDst, dyDst, vx24RGB, false, vxboBOTTOMLEFT)) return;
  RenderToTVXBitmapEx(&over, 0, 0, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, true, Transparency, Filter,
                      RenderOperation, Opacity);
  // Both early returns above come before this line, so a failed allocation or wrapping leaves the
  // canvas unchanged.
  BitBlt(dc, xDst, yDst, dxDst, dyDst, background.HDC(), 0, 0, SRCCOPY);
}

void TVXBitmap::DrawToCanvasWithAlpha(TCanvas* DestCanvas, int32_t xDst, int32_t yDst, int32_t Transparency,
                                      double Opacity) {
  // Source and destination have the same size, so no resampling filter is needed.
  RenderToCanvasWithAlpha(DestCanvas, xDst, yDst, GetWidth(), GetHeight(), 0, 0, GetWidth(), GetHeight(),
                          Transparency, rfNone, vxlNormal, Opacity);
}

void TVXBitmap::DrawToTVXBitmap(TVXBitmap* Dest, int32_t XDest, int32_t YDest) {
  // Transparency 255 and opacity 1.0 leave the image's own alpha channel as the only thing that
  // makes pixels translucent.
  RenderToTVXBitmapEx(Dest, XDest, YDest, GetWidth(), GetHeight(), 0, 0, GetWidth(), GetHeight(), true, 255, rfNone,
                      vxlNormal, 1.0);
}

void TVXBitmap::DrawToTVXBitmap(TVXBitmap* Dest, int32_t XDest, int32_t YDest, const TVXRectangle& SrcRect) {
  // A rectangle without area draws nothing; its position is not looked at.
  if (SrcRect.width == 0 || SrcRect.height == 0) return;
  const int32_t w = std::min(SrcRect.width, GetWidth());
  const int32_t h = std::min(SrcRect.height, GetHeight());
  // The same w and h serve as source and destination size, which keeps this overload at 1:1.
  RenderToTVXBitmapEx(Dest, XDest, YDest, w, h, SrcRect.x, SrcRect.y, w, h, true, 255, rfNone, vxlNormal, 1.0);
}

void TVXBitmap::DrawToTVXBitmap(TVXBitmap* Dest, const TVXRectangle& DestRect, const TVXRectangle& SrcRect,
                                TResampleFilter Filter) {
  // Either rectangle without area ends the call; this also keeps a zero size from reaching the
  // scaling arithmetic.
  if (DestRect.width == 0 || DestRect.height == 0 || SrcRect.width == 0 || SrcRect.height == 0) return;
  // The source is cut at the image's right edge. With an image 100 wide, x = 80 and width = 50, w
  // becomes 20, and those 20 columns are stretched over the whole of DestRect, whose size is not
  // reduced to match.
  const int32_t w = std::min(SrcRect.width, GetWidth() - SrcRect.x);
  const int32_t h = std::min(SrcRect.height, GetHeight() - SrcRect.y);
  RenderToTVXBitmapEx(Dest, DestRect.x, DestRect.y, DestRect.width, DestRect.height, SrcRect.x, SrcRect.y, w, h, true,
                      255, Filter, vxlNormal, 1.0);
}

// ---- stretched copy ------------------------------------------------------------------

void TVXBitmap::StretchRectTo(TVXBitmap* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                              int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, TResampleFilter Filter,
                              int32_t Transparency, double Opacity) {
  // Returns before Dest is touched, so no change notification is sent either.
  if (Dest == nullptr || IsEmpty()) return;
  const TVXPixelFormat format = GetPixelFormat();
  const RenderServices& services = renderServices();
  // Without the processing module's engines the nearest pixels are copied.
  if (Filter != rfNone && (dxDst != dxSrc || dyDst != dySrc) && services.ResampleEx != nullptr) {
    // The temporary bitmaps are allocated with these sizes, so they are tested here as well as in
    // the direct copy below.
    if (dxDst <= 0 || dyDst <= 0 || dxSrc <= 0 || dySrc <= 0) return;
    // For a one-bit source these two filters produce one-bit output; other filters produce 24-bit
    // output with intermediate shades.
    const bool projection = Filter == rfProjectBW || Filter == rfProjectWB;
    TVXBitmap resampled;
    // The location is chosen before Allocate so that the temporary pixels are placed in memory.
    resampled.SetLocation(vxMemory);
    // One-bit images that do not grow in width take a direct service that reads the source in
    // place, without cutting out a part first.
    if (dxDst <= dxSrc && format == vx1g && !HasAlphaChannel() && services.StretchRect != nullptr) {
      if (!resampled.Allocate(dxDst, dyDst, vx24RGB)) return;
      // The corners are inclusive, hence the -1: xSrc = 10 and dxSrc = 20 give columns 10 to 29.
      services.StretchRect(this, xSrc, ySrc, xSrc + dxSrc - 1, ySrc + dySrc - 1, &resampled);
    } else {
      // The source rectangle is cut out first, as the resampling services take whole bitmaps and
      // no rectangle.
      TVXBitmap part;
      part.SetLocation(vxMemory);
      if (!part.Allocate(dxSrc, dySrc, format)) return;
      // The pixels of a palette image are indices, so the part needs the same palette for them to
      // mean the same colours.
      if (format == vx8p) CopyPaletteTo(&part);
      CopyRectTo(&part, xSrc, ySrc, 0, 0, dxSrc, dySrc, true);
      if (format == vx1g) {
        if (services.Resample1BitEx == nullptr || !resampled.Allocate(dxDst, dyDst, projection ? vx1g : vx24RGB))
          return;
        services.Resample1BitEx(&part, &resampled, Filter);
      } else {
        if (!resampled.Allocate(dxDst, dyDst, vx24RGB)) return;
        services.ResampleEx(&part, &resampled, part.GetAlphaChannelOpt(), Filter, nullptr);
      }
      // Alpha is resampled apart from the colours, with the same filter, so that both line up
      // pixel for pixel.
      if (part.HasAlphaChannel() && services.ResampleByFilter != nullptr) {
        TVXBitmap* target = resampled.GetAlphaChannel();
        if (target != nullptr) {
          services.ResampleByFilter(part.GetAlphaChannelOpt(), target, Filter, nullptr);
          // The flag has to follow the values: the nested StretchRectTo ignores an alpha channel
          // marked full and would fill the destination's alpha uniformly.
          target->SetFull(part.GetAlphaChannelOpt()->Full());
        }
      }
    }
    // Equal sizes and rfNone send this call to the direct copy, so it nests only once.
    // Transparency and Opacity are applied there and nowhere earlier, which keeps them from
    // counting twice.
    resampled.StretchRectTo(Dest, xDst, yDst, dxDst, dyDst, 0, 0, dxDst, dyDst, rfNone, Transparency, Opacity);
    return;
  }

  // The steps below divide by the destination size.
  if (dxDst <= 0 || dyDst <= 0 || dxSrc <= 0 || dySrc <= 0) return;
  // Source rows per destination row with 14 fractional bits: 200 rows onto 100 give 32768, and 100
  // onto 300 give 5461.
  const int32_t yStep = static_cast<int32_t>(Trunc(double(dySrc) / dyDst * 16384));
  const int32_t xStep = static_cast<int32_t>(Trunc(double(dxSrc) / dxDst * 16384));
  const int32_t x1 = std::max(xDst, 0);
  const int32_t y1 = std::max(yDst, 0);
  // The sum is taken in 64 bits, since xDst + dxDst may exceed 32 bits. The result is the last
  // column inside both the target rectangle and Dest.
  const int32_t x2 = static_cast<int32_t>(std::min<int64_t>(int64_t{xDst} + dxDst - 1, int64_t{Dest->GetWidth()} - 1));
  const int32_t y2 =
      static_cast<int32_t>(std::min<int64_t>(int64_t{yDst} + dyDst - 1, int64_t{Dest->GetHeight()} - 1));
  try {
    // A target wholly outside Dest gives x2 < x1 or y2 < y1; the table sizes below would then be
    // zero or negative.
    if (x2 >= x1 && y2 >= y1) {
      const int32_t width = GetWidth(), height = GetHeight();
      // Source positions are held to the image, so a rectangle reaching
      // past it repeats its edge instead of reading outside.
      std::vector<int32_t> cols(static_cast<size_t>(x2 - x1 + 1)), rows(static_cast<size_t>(y2 - y1 + 1));
      // Columns are measured from xDst, not from x1, so clipping does not shift the picture. With
      // xDst = -4, xSrc = 0 and step 8192, destination column 0 reads source column 4 * 8192 >> 14
      // = 2.
      for (int32_t x = x1; x <= x2; ++x)
        cols[size_t(x - x1)] = static_cast<int32_t>(
            std::clamp<int64_t>(((int64_t{x} - xDst) * xStep >> 14) + xSrc, 0, int64_t{width} - 1));
      for (int32_t y = y1; y <= y2; ++y)
        rows[size_t(y - y1)] = static_cast<int32_t>(
            std::clamp<int64_t>(((int64_t{y} - yDst) * yStep >> 14) + ySrc, 0, int64_t{height} - 1));

      TVXBitmap* srcAlpha = GetAlphaChannelOpt();
      // The source's alpha counts only when it is not marked full and has the image's size, as it
      // is indexed with the image's own rows and columns.
      const bool alphaInUse = srcAlpha != nullptr && !srcAlpha->Full() && srcAlpha->GetWidth() == width &&
                              srcAlpha->GetHeight() == height;
      TVXBitmap* dstAlpha = Dest->GetAlphaChannel();
      if (dstAlpha != nullptr) {
        if (alphaInUse) {
          std::vector<uint8_t> line(static_cast<size_t>(width));
          for (int32_t y = y1; y <= y2; ++y) {
            const auto* a = static_cast<const uint8_t*>(srcAlpha->GetScanLine(rows[size_t(y - y1)]));
            if (a == nullptr) continue;
            // The source row is copied before the destination row is fetched, because fetching may
            // invalidate the first pointer and the two may share memory.
            std::memcpy(line.data(), a, line.size());
            auto* d = static_cast<uint8_t*>(dstAlpha->GetScanLine(y));
            if (d == nullptr) continue;
            for (int32_t x = x1; x <= x2; ++x) {
              // Transparency is a ceiling and Opacity a factor: alpha 255, Transparency 200 and
              // Opacity 0.5 store 100.
              const double w = std::min<int32_t>(Transparency, line[size_t(cols[size_t(x - x1)])]) * Opacity;
              d[x] = static_cast<uint8_t>(std::clamp<int64_t>(Trunc(w), 0, 255));
            }
          }
        } else {
          // Without usable source alpha each pixel counts as 255, so one value serves the whole
          // rectangle.
          const int64_t w = std::clamp<int64_t>(Trunc(Transparency * Opacity), 0, 255);
          dstAlpha->FillRect(x1, y1, x2, y2, double(w));
        }
        // The rectangle may now hold values below 255, so the channel can no longer be treated as
        // fully opaque.
        dstAlpha->SetFull(false);
      }
      // Only a vx24RGB destination takes the pixels: three bytes each.
      if (Dest->GetPixelFormat() == vx24RGB && (format == vx24RGB || format == vx1g)) {
        const int64_t rowBytes = GetRowLen();
        std::vector<uint8_t> line(static_cast<size_t>(rowBytes));
        for (int32_t y = y1; y <= y2; ++y) {
          const auto* s = static_cast<const uint8_t*>(GetScanLine(rows[size_t(y - y1)]));
          if (s == nullptr) continue;
          std::memcpy(line.data(), s, line.size());
          auto* d = static_cast<uint8_t*>(Dest->GetScanLine(y));
          if (d == nullptr) continue;
          for (int32_t x = x1; x <= x2; ++x) {
            const int32_t sx = cols[size_t(x - x1)];
            uint8_t* p = d + int64_t{x} * 3;
            if (format == vx24RGB) {
              std::memcpy(p, line.data() + int64_t{sx} * 3, 3);
            } else {
              // The leftmost pixel is the highest bit: column 10 is in byte 1 under mask 0x80 >> 2
              // = 0x20. A set bit becomes white.
              const uint8_t v = (line[size_t(sx >> 3)] & (0x80u >> (sx & 7))) != 0 ? 255 : 0;
              p[0] = p[1] = p[2] = v;
            }
          }
        }
      }
    }
  } catch (...) {
  }
  // Also reached after a caught exception or an empty span; rows written before an exception stay
  // in Dest.
  Dest->Changed();
}

}  // namespace varnexa
