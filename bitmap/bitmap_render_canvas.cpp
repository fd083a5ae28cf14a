// Canvas access (the platform bitmap's canvas and the drawing canvas over
// it) and the output of the whole image onto a platform canvas through
// packed DIBs.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_p.h"
#include "bitmap/canvas.h"
#include "bitmap/canvas_output.h"
#include "bitmap/packed_dib.h"
#include "bitmap/render_services.h"
#include "foundation/fitting.h"
#include "foundation/pack_startup.h"
#include "foundation/pixel_formats.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

// Gives access to an image's canvas and paints the whole image onto a device canvas.
// RenderToCanvas first flattens partial transparency, then either packs the image into one DIB
// that the device stretches, or scales it in memory to the target size, corrects gamma and sends
// it through PrintPict strip by strip. Both ways end in _DIBDrawTo, which checks the DIB before
// drawing. GetCanvas may move the image into a platform bitmap, and GetVXCanvas keeps the drawing
// canvas it builds on top until releaseVXCanvas drops it.
constexpr int32_t kPrintDpi = 200;
// Upper limit for the row bytes of one strip, so a large output is not packed into a single huge
// DIB.
constexpr int64_t kStripLimit = 41943040;  // 40 MiB

void trace(const std::string& Text) { VXLogWrite(Text); }

}  // namespace

// ---- canvases ----------------------------------------------------------------------

void TVXBitmap::releaseVXCanvas() noexcept { fVXCanvas.reset(); }

void TVXBitmap::AdjustCanvasOrientation() {
  if (fBitmap == nullptr) return;
  // The device contexts here have no world transform to turn a top-down
  // image's rows over, so the rows themselves are put in canvas order; the
  // image seen through ScanLine stays the same.
  if (fOrigin == vxboTOPLEFT) SetOrigin(vxboBOTTOMLEFT);
}

// Asking for the canvas can change the image: one held in memory or in a file is moved into a
// platform bitmap first. Returns null when there is no platform bitmap afterwards.
TCanvas* TVXBitmap::GetCanvas() {
  if (fLocation == vxMemory || fLocation == vxFile) {
    // An image without a pixel format gets 24-bit before the move, so the platform bitmap has a
    // format to take on.
    if (GetPixelFormat() == vxnull) SetPixelFormat(vx24RGB);
    SetLocation(vxTBitmap);
  }
  AdjustCanvasOrientation();
  return fBitmap != nullptr ? fBitmap->Canvas() : nullptr;
}

// Builds the drawing canvas on first use and returns the same one later. The image owns it, so
// callers must not delete it. If construction throws, nothing is stored and the next call tries
// again.
TVXCanvas* TVXBitmap::GetVXCanvas() {
  if (!fVXCanvas) {
    TCanvas* canvas = GetCanvas();
    if (canvas == nullptr) return nullptr;
    try {
      fVXCanvas = std::make_unique<TVXCanvas>(canvas, true, true, nullptr);
    } catch (const std::exception&) {
      return nullptr;
    }
  }
  return static_cast<TVXCanvas*>(fVXCanvas.get());
}

// The palette has 256 entries afterwards whatever the source holds; those past the copied ones are
// reset. A null Source leaves just the reset palette.
void TVXBitmap::CopyPaletteFromTBitmap(TBitmap* Source, int32_t Count) {
  fRGBPalette.assign(256, TRGB{});
  if (Source != nullptr) {
    const std::vector<TRGBQuad> table = Source->GetPalette();
    // Count is held to what the table holds: 300 asked of 16 entries copies 16, and a negative
    // Count copies none.
    const int32_t n = std::clamp<int32_t>(Count, 0, static_cast<int32_t>(std::min<size_t>(table.size(), 256)));
    for (int32_t i = 0; i < n; ++i)
      fRGBPalette[size_t(i)] = TRGB{table[size_t(i)].rgbBlue, table[size_t(i)].rgbGreen, table[size_t(i)].rgbRed};
  }
  Changed();
}

// ---- output through packed DIBs -------------------------------------------------------

namespace detail {

// Gives the rows per strip: a quarter of MinFileSize divided by the row length, between 1 and
// dyDst. With 3000-byte rows and a MinFileSize of 12000000 that is 1000 rows, or 600 if dyDst is
// 600. A positive dyDst gives at least 1, which the strip loop in RenderToCanvas needs to advance.
int32_t canvasStripHeight(int64_t MinFileSize, int32_t dxDst, int32_t dyDst, int32_t BitAlignment) {
  if (dyDst <= 0) return 0;
  const int64_t rowLen = std::max<int64_t>(VXCalcRowLen(dxDst, 24, BitAlignment), 1);
  int64_t strip = std::clamp<int64_t>((MinFileSize / 4) / rowLen, 1, dyDst);
  // With 30000-byte rows a strip of 2000 would take 60000000 bytes, so it is cut to 1398 rows. A
  // single row above the limit still goes out as a strip of one.
  if (rowLen * strip > kStripLimit) strip = std::max<int64_t>(kStripLimit / rowLen, 1);
  return static_cast<int32_t>(strip);
}

}  // namespace detail

// Draws part of a packed DIB, scaled to the target rectangle. The buffer must hold the header,
// then the colour table, then the rows; one that is too short or has no usable size is skipped
// without an error.
void _DIBDrawTo(TCanvas* Canvas, const std::vector<uint8_t>& DIB, int32_t xSrc, int32_t ySrc, int32_t SrcWidth,
                int32_t SrcHeight, int32_t xDest, int32_t yDest, int32_t DestWidth, int32_t DestHeight) {
  if (Canvas == nullptr || DIB.size() < sizeof(BITMAPINFOHEADER)) return;
  BITMAPINFO info;
  // The header is copied out because a byte buffer need not be aligned for it.
  std::memcpy(&info.bmiHeader, DIB.data(), sizeof(BITMAPINFOHEADER));
  const BITMAPINFOHEADER& h = info.bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0) return;
  // Up to 8 bits per pixel the colour table is taken to be full: 256 entries at 8 bits, so the
  // pixels begin at 40 + 1024 = 1064.
  const size_t colours = h.biBitCount <= 8 ? size_t{1} << h.biBitCount : 0;
  const size_t bitsAt = sizeof(BITMAPINFOHEADER) + colours * sizeof(TRGBQuad);
  const int64_t rowLen = VXCalcRowLen(h.biWidth, h.biBitCount, 32);
  // A negative height marks a DIB stored top-down; widening first keeps the smallest 32-bit value
  // from overflowing.
  const int64_t rows = std::abs(int64_t{h.biHeight});
  // Dividing the bytes left by the row length avoids a product of rows and row length that could
  // overflow.
  if (rowLen <= 0 || bitsAt > DIB.size() || int64_t(DIB.size() - bitsAt) / rowLen < rows) return;
  if (colours > 0) std::memcpy(info.bmiColors, DIB.data() + sizeof(BITMAPINFOHEADER), colours * sizeof(TRGBQuad));
  HDC dc = Canvas->Handle();
  // When the device shrinks the picture, surplus rows and columns are dropped, not averaged.
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, xDest, yDest, DestWidth, DestHeight, xSrc, ySrc, SrcWidth, SrcHeight, DIB.data() + bitsAt, &info,
                DIB_RGB_COLORS, SRCCOPY);
}

// Draws a piece of the image unscaled. The DIB holds just that piece, so drawing starts at 0, 0 in
// it whatever SrcX and SrcY are.
void PrintPict(TCanvas* Canvas, int32_t DestX, int32_t DestY, TVXBitmap* Bitmap, int32_t SrcX, int32_t SrcY,
               int32_t SrcWidth, int32_t SrcHeight) {
  if (Bitmap == nullptr || SrcWidth <= 0 || SrcHeight <= 0) return;
  trace("PrintPict: calling _CopyBitmaptoDIBEx");
  const std::vector<uint8_t> dib =
      _CopyBitmaptoDIBEx(*Bitmap, SrcX, SrcY, SrcX + SrcWidth, SrcY + SrcHeight, kPrintDpi, kPrintDpi);
  trace("PrintPict: calling _DIBDrawTo");
  _DIBDrawTo(Canvas, dib, 0, 0, SrcWidth, SrcHeight, DestX, DestY, SrcWidth, SrcHeight);
  trace("PrintPict: calling GlobalFree");
}

// Right and Bottom lie one past the area here: 0, 0, 100, 50 is 100 wide and 50 high.
void TVXBitmap::RenderToCanvas(TCanvas* DestCanvas, const TRect& DestRect, TResampleFilter Filter, double Gamma,
                               TColor BackgroundColor, bool MaintainAR) {
  RenderToCanvas(DestCanvas, DestRect.Left, DestRect.Top, DestRect.Right - DestRect.Left,
                 DestRect.Bottom - DestRect.Top, Filter, Gamma, BackgroundColor, MaintainAR);
}

// Unscaled, with gamma 0 meaning no correction. The white background matters to a partly
// transparent 24-bit image, which is flattened over it.
void TVXBitmap::DrawToCanvas(TCanvas* DestCanvas, int32_t xDst, int32_t yDst) {
  RenderToCanvas(DestCanvas, xDst, yDst, GetWidth(), GetHeight(), rfNone, 0.0, TColor(0xFFFFFF), false);
}

void TVXBitmap::RenderToCanvas(TCanvas* DestCanvas, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                               TResampleFilter Filter, double Gamma, TColor BackgroundColor, bool MaintainAR) {
  trace("TVXBitmap.RenderToCanvas: begin");
  const int32_t width = GetWidth(), height = GetHeight();
  if (DestCanvas == nullptr || width <= 0 || height <= 0 || dxDst == 0 || dyDst == 0) return;
  if (MaintainAR) VXFitRectInAreaXYWH(width, height, xDst, yDst, dxDst, dyDst, true, true, true, true, 0, false);
  // Tested again after fitting; negative sizes are also turned away here.
  if (dxDst <= 0 || dyDst <= 0) return;

  // A partly transparent 24-bit image is flattened over the background for
  // good; its alpha channel stays.
  TVXBitmap* alpha = GetAlphaChannelOpt();
  if (alpha != nullptr && !alpha->Full() && GetPixelFormat() == vx24RGB && alpha->GetWidth() == width &&
      alpha->GetHeight() == height) {
    // TColor keeps red in its lowest byte while TRGB lists blue first, so 0x0000FF gives r 255 and
    // b 0.
    const TRGB bg = TRGB{uint8_t(BackgroundColor >> 16), uint8_t(BackgroundColor >> 8), uint8_t(BackgroundColor)};
    std::vector<uint8_t> a(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
      const auto* ar = static_cast<const uint8_t*>(alpha->GetScanLine(y));
      if (ar == nullptr) continue;
      // The weights are copied so that they do not depend on the alpha row's pointer staying valid
      // when the image's own row is fetched.
      std::memcpy(a.data(), ar, a.size());
      auto* p = static_cast<uint8_t*>(GetScanLine(y));
      if (p == nullptr) continue;
      for (int32_t x = 0; x < width; ++x, p += 3) {
        const int32_t w = a[size_t(x)];
        // A black pixel of weight 128 over white becomes 255 + ((-255 x 128) >> 8) = 127.
        p[0] = static_cast<uint8_t>(bg.b + (((int32_t{p[0]} - bg.b) * w) >> 8));
        p[1] = static_cast<uint8_t>(bg.g + (((int32_t{p[1]} - bg.g) * w) >> 8));
        p[2] = static_cast<uint8_t>(bg.r + (((int32_t{p[2]} - bg.r) * w) >> 8));
      }
    }
    Changed();
  }

  // Without a filter the device does the scaling; at equal sizes a filter has nothing to do, so
  // the whole image goes out as one DIB.
  if (Filter == rfNone || (dxDst == width && dyDst == height)) {
    trace("TVXBitmap.RenderToCanvas: filter=none, gamma=1, gamma=0");
    std::vector<uint8_t> dib = _CopyBitmaptoDIBEx(*this, 0, 0, 0, 0, kPrintDpi, kPrintDpi);
    if (Gamma != 1 && Gamma != 0) VXGammaCorrectDIB(dib, Gamma);
    trace("TVXBitmap.RenderToCanvas: calling _DIBDrawTo");
    _DIBDrawTo(DestCanvas, dib, 0, 0, width, height, xDst, yDst, dxDst, dyDst);
    return;
  }

  // Measured on the target size, because the strips are cut from the scaled bitmap.
  int32_t strip = detail::canvasStripHeight(MinFileSize(), dxDst, dyDst, BitAlignment());
  trace("TVXBitmap.RenderToCanvas: stripHeight=" + std::to_string(strip));
  trace("TVXBitmap.RenderToCanvas: allocating " + std::to_string(dxDst) + "x" + std::to_string(dyDst));
  const TVXPixelFormat format = GetPixelFormat();
  const RenderServices& services = renderServices();
  TVXBitmap scaled;
  scaled.SetLocation(vxMemory);
  bool done = false;
  if (format == vx1g && services.Resample1BitEx != nullptr) {
    trace("TVXBitmap.RenderToCanvas: _Resample1BitEx");
    const bool projection = Filter == rfProjectBW || Filter == rfProjectWB;
    if (!scaled.Allocate(dxDst, dyDst, projection ? vx1g : vx24RGB)) return;
    services.Resample1BitEx(this, &scaled, Filter);
    done = true;
  } else if (format == vx24RGB && services.ResampleEx != nullptr) {
    trace("TVXBitmap.RenderToCanvas: _ResampleEx");
    if (!scaled.Allocate(dxDst, dyDst, vx24RGB)) return;
    services.ResampleEx(this, &scaled, GetAlphaChannelOpt(), Filter, nullptr);
    done = true;
  }
  // Takes the other formats, and those two when their engine is absent. The built-in nearest-pixel
  // stretch means this way needs no installed engine.
  if (!done) {
    trace("TVXBitmap.RenderToCanvas: _VXBmpStretchEx");
    if (!scaled.Allocate(dxDst, dyDst, format)) return;
    if (format == vx8p) CopyPaletteTo(&scaled);
    if (services.BmpStretchEx != nullptr)
      services.BmpStretchEx(this, &scaled);
    else
      detail::stretchNearest(*this, scaled);
  }
  DestCanvas->SetCopyMode(cmSrcCopy);
  // Works on 24-bit results alone, where a byte is a colour value and not an index or packed bits.
  // Gamma must be above zero because the exponent is 1 / Gamma.
  if (scaled.GetPixelFormat() == vx24RGB && Gamma != 1 && Gamma > 0) {
    trace("TVXBitmap.RenderToCanvas: gamma");
    uint8_t table[256];
    // Black and white stay fixed and the middle moves: with Gamma 2, 128 becomes 181.
    for (int32_t i = 0; i < 256; ++i)
      table[i] = static_cast<uint8_t>(std::clamp<int64_t>(Round(std::pow(i / 255.0, 1 / Gamma) * 255), 0, 255));
    const int64_t bytes = int64_t{scaled.GetWidth()} * 3;
    for (int32_t y = 0; y < scaled.GetHeight(); ++y) {
      auto* p = static_cast<uint8_t*>(scaled.GetScanLine(y));
      for (int64_t i = 0; p != nullptr && i < bytes; ++i) p[i] = table[p[i]];
    }
  }
  int32_t destY = yDst;
  // The strips go out from top to bottom: 1000 rows with a strip of 300 make 300, 300, 300 and
  // 100. The bitmap already has the target size, so y and destY advance by the same amount.
  for (int32_t y = 0; y < dyDst;) {
    trace("TVXBitmap.RenderToCanvas: PrintPict y=" + std::to_string(y));
    PrintPict(DestCanvas, xDst, destY, &scaled, 0, y, scaled.GetWidth(), strip);
    destY += strip;
    y += strip;
    // Cuts the last strip to the rows left; it reaches 0 just as y reaches dyDst and the loop
    // ends.
    strip = std::min(strip, dyDst - y);
  }
  trace("TVXBitmap.RenderToCanvas: end");
}

}  // namespace varnexa
