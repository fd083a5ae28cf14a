/*
 * Presents bitmaps through WIC-style calls and converts or resamples them. The wrapper answers
 * queries about a bitmap and an optional alpha bitmap, and copies a rectangle of pixels into a
 * caller's buffer. The converter and the scaler share another path: they build the result in a
 * temporary bitmap, then copyRows reallocates the destination and fills it while reporting
 * progress. The destination's pixels are therefore replaced only after the conversion or colour
 * scaling is done. Progress covers that final copy, not the work before it.
 */
#include "codecs/wic/wic_bridge.h"

#include <cstring>
#include <limits>
#include <memory>

#include "bitmap/access_scope.h"
#include "bitmap/bitmap.h"
#include "bitmap/packed_dib.h"
#include "foundation/vxsettings.h"
#include "procfront/resample_filter.h"

namespace varnexa {

namespace {

// These are the formats GetPixelFormat can name, so the two switches have to change together.
// Convert and Resample turn away anything else.
bool presentable(TVXPixelFormat Format) {
  switch (Format) {
    case vx1g:
    case vx8p:
    case vx8g:
    case vx16g:
    case vx24RGB:
    case vxCMYK:
    case vx48RGB:
      return true;
    default:
      return false;
  }
}

// Gives 0x00RRGGBB with the top byte zero: red 255, green 128, blue 0 packs to 0xFF8000.
uint32_t packColour(const TRGB& c) { return c.b | (uint32_t{c.g} << 8) | (uint32_t{c.r} << 16); }

// The nearest of Palette's colours (squared distance; the first on a tie).
uint8_t nearestIndex(const std::vector<TRGB>& Palette, const TRGB& c) {
  int64_t best = std::numeric_limits<int64_t>::max();
  size_t index = 0;
  // Stops at 256 entries because the index must fit in a byte. For grey 100 against black and
  // white the distances are 3 * 100 * 100 = 30000 and 3 * 155 * 155 = 72075, so black wins. An
  // empty palette gives 0.
  for (size_t i = 0; i < Palette.size() && i < 256; ++i) {
    const int64_t dr = int64_t{Palette[i].r} - c.r;
    const int64_t dg = int64_t{Palette[i].g} - c.g;
    const int64_t db = int64_t{Palette[i].b} - c.b;
    const int64_t d = dr * dr + dg * dg + db * db;
    if (d < best) {
      best = d;
      index = i;
    }
  }
  return static_cast<uint8_t>(index);
}

// Percentages of the rows done, reported when they change.
class CopyProgress {
public:
  CopyProgress(const TVXProgressEvent& Event, TObject* Sender, int32_t Height)
      : fEvent(Event), fSender(Sender), fHeight(Height) {}
  void row(int32_t Row) {
    if (!fEvent || fHeight <= 0) return;
    // Widened to 64 bits so that Row * 100 cannot overflow. With 200 rows, rows 0 and 1 both give
    // 0 and cause one call; with 3 rows the calls are 0, 33 and 66.
    const auto per = static_cast<int32_t>(int64_t{Row} * 100 / fHeight);
    if (per == fLast) return;
    fLast = per;
    fEvent(fSender, per);
  }

private:
  // Held by reference, so the event must outlive this object.
  const TVXProgressEvent& fEvent;
  TObject* fSender;
  int32_t fHeight;
  // No percentage equals -1, so row 0 is reported.
  int32_t fLast = -1;
};

// The copy step: Source's rows (and palette) into Dest, allocated in
// Source's format and size, with progress per row.
bool copyRows(TVXBitmap& Source, TVXBitmap& Dest, const TVXProgressEvent& Event, TObject* Sender) {
  // Whatever Dest held is given up here, so a failure further down leaves it allocated but only
  // partly filled.
  if (!Dest.Allocate(Source.Width(), Source.Height(), Source.PixelFormat())) return false;
  if (Dest.HasAlphaChannel()) Dest.RemoveAlphaChannel(false, 0xFFFFFF);
  // The two bitmaps may differ in row length, and the shorter one keeps memcpy inside both.
  const auto bytes = static_cast<size_t>(std::min(Source.RowLen(), Dest.RowLen()));
  CopyProgress progress(Event, Sender, Source.Height());
  {
    AccessScope read(Source, TVXDataAccess{vxdRead});
    AccessScope write(Dest, TVXDataAccess{vxdWrite});
    for (int32_t y = 0; y < Source.Height(); ++y) {
      const void* from = Source.ScanLine(y);
      void* to = Dest.ScanLine(y);
      if (from == nullptr || to == nullptr) return false;
      std::memcpy(to, from, bytes);
      progress.row(y);
    }
  }
  if (Source.PixelFormat() == vx8p) {
    // Limited by the entries Source uses and by the room Dest has, so neither palette is indexed
    // past its end.
    const int32_t count = std::min(Source.PaletteUsed(), Dest.PaletteLength());
    for (int32_t i = 0; i < count; ++i) Dest.SetPalette(i, Source.GetPalette(i));
    Dest.SetPaletteUsed(count);
  }
  return true;
}

}  // namespace

// ---- the wrapper -------------------------------------------------------------------------------

TVXWICBitmapWrapper::TVXWICBitmapWrapper(TVXBaseBitmap* Bitmap, TVXBaseBitmap* Alpha)
    : fBitmap(Bitmap), fAlpha(Alpha) {}

// The bitmap is used without a null test here and in the other methods that read it, so the
// wrapper must be built with one; only the alpha bitmap may be null.
int32_t TVXWICBitmapWrapper::GetSize(uint32_t& puiWidth, uint32_t& puiHeight) {
  puiWidth = static_cast<uint32_t>(fBitmap->Width());
  puiHeight = static_cast<uint32_t>(fBitmap->Height());
  return kWICSuccess;
}

// Alpha changes the answer for vx24RGB alone. CopyPixels makes the same choice, and the two must
// agree, since a caller sizes its buffer from this format.
int32_t TVXWICBitmapWrapper::GetPixelFormat(WICPixelFormat& pPixelFormat) {
  switch (fBitmap->PixelFormat()) {
    case vx1g: pPixelFormat = vxwpfBlackWhite; break;
    case vx8p: pPixelFormat = vxwpf8bppIndexed; break;
    case vx8g: pPixelFormat = vxwpf8bppGray; break;
    case vx16g: pPixelFormat = vxwpf16bppGray; break;
    case vx24RGB: pPixelFormat = fAlpha != nullptr ? vxwpf32bppBGRA : vxwpf24bppBGR; break;
    case vxCMYK: pPixelFormat = vxwpf32bppCMYK; break;
    case vx48RGB: pPixelFormat = vxwpf48bppRGB; break;
    default:
      pPixelFormat = vxwpfNone;
      return kWICNotImplemented;
  }
  return kWICSuccess;
}

// The values come from the global settings, not from the bitmap.
int32_t TVXWICBitmapWrapper::GetResolution(double& pDpiX, double& pDpiY) {
  pDpiX = VXGetGlobalSettings()->DefaultDPIX;
  pDpiY = VXGetGlobalSettings()->DefaultDPIY;
  return kWICSuccess;
}

// Hands over PaletteLength entries, not just those in use. For other formats the caller's vector
// is left as it was.
int32_t TVXWICBitmapWrapper::CopyPalette(std::vector<uint32_t>& Palette) {
  if (fBitmap->PixelFormat() != vx8p) return kWICPaletteUnavailable;
  Palette.clear();
  for (int32_t i = 0; i < fBitmap->PaletteLength(); ++i) Palette.push_back(packColour(fBitmap->GetPalette(i)));
  return kWICSuccess;
}

// A null prc means the whole bitmap. The rectangle, buffer and alpha size are checked before a
// byte is written, but a row that cannot be read ends the copy with earlier rows already in the
// buffer.
int32_t TVXWICBitmapWrapper::CopyPixels(const TRect* prc, uint32_t cbStride, uint32_t cbBufferSize,
                                        uint8_t* pbBuffer) {
  const TRect all{0, 0, fBitmap->Width(), fBitmap->Height()};
  const TRect r = prc != nullptr ? *prc : all;
  if (r.Left < 0 || r.Top < 0 || r.Right > all.Right || r.Bottom > all.Bottom || r.Width() < 0 || r.Height() < 0)
    return kWICNotImplemented;
  const TVXPixelFormat pf = fBitmap->PixelFormat();
  const bool bgra = pf == vx24RGB && fAlpha != nullptr;
  const int64_t bits = bgra ? 32 : fBitmap->BitCount();
  // Rounds up to whole bytes: 10 pixels at 1 bit take 2 bytes.
  const int64_t rowBytes = (int64_t{r.Width()} * bits + 7) / 8;
  // The last row needs only its pixel bytes, not a full stride: two rows of 3 pixels at 24 bits
  // with stride 12 need 12 + 9 = 21 bytes. An empty rectangle needs no buffer.
  if (r.Height() > 0 && (pbBuffer == nullptr || rowBytes > cbStride ||
                         int64_t{cbStride} * (r.Height() - 1) + rowBytes > int64_t{cbBufferSize}))
    return kWICNotImplemented;
  if (bgra && (fAlpha->Width() < r.Right || fAlpha->Height() < r.Bottom)) return kWICNotImplemented;
  for (int32_t i = 0; i < r.Height(); ++i) {
    uint8_t* out = pbBuffer + int64_t{i} * cbStride;
    const auto* row = static_cast<const uint8_t*>(fBitmap->ScanLine(r.Top + i));
    if (row == nullptr) return kWICNotImplemented;
    // Left may fall inside a byte, at pixel 3 for instance, so this format needs a bit copy
    // instead of memcpy. The last argument is the byte length of the full source row.
    if (pf == vx1g) {
      std::memset(out, 0, static_cast<size_t>(rowBytes));
      VXCopyBitRun(out, row, 0, r.Left, r.Width(), static_cast<int32_t>((int64_t{all.Right} + 7) / 8));
    } else if (bgra) {
      const auto* a = static_cast<const uint8_t*>(fAlpha->ScanLine(r.Top + i));
      if (a == nullptr) return kWICNotImplemented;
      for (int32_t x = 0; x < r.Width(); ++x) {
        const uint8_t* p = row + 3 * (int64_t{r.Left} + x);
        out[4 * x] = p[0];
        out[4 * x + 1] = p[1];
        out[4 * x + 2] = p[2];
        out[4 * x + 3] = a[r.Left + x];
      }
    } else {
      // At 24 bits a Left of 5 starts 24 * 5 / 8 = 15 bytes into the row.
      std::memcpy(out, row + bits * r.Left / 8, static_cast<size_t>(rowBytes));
      // CMYK goes out inverted, a stored 0 as 255. This is done in the caller's buffer, so the
      // bitmap keeps its values.
      if (pf == vxCMYK)
        for (int64_t k = 0; k < rowBytes; ++k) out[k] = static_cast<uint8_t>(255 - out[k]);
    }
  }
  return kWICSuccess;
}

// ---- conversion --------------------------------------------------------------------------------

void TVXWICFormatConverter::SetPalette(const std::vector<TRGB>& Palette) { fPalette = Palette; }

// An unsupported target format throws, even when only checking parameters, while an unusable
// source or a null Dest returns false. A check-only call leaves Dest untouched.
bool TVXWICFormatConverter::Convert(TVXBitmap* Source, TVXBitmap* Dest, TVXPixelFormat DestPixelFormat,
                                    bool CheckParametersOnly, const TVXProgressEvent& OnProgressFunction,
                                    TObject* OnProgressSender) {
  if (!presentable(DestPixelFormat) ) throw EVXException("Unsupported pixel format");
  if (Source == nullptr || Dest == nullptr || !presentable(Source->PixelFormat()) || Source->IsEmpty()) return false;
  if (CheckParametersOnly) return true;

  TVXBitmap converted;
  if (!converted.Allocate(Source->Width(), Source->Height(), DestPixelFormat)) return false;
  // Without a palette of its own, a vx8p conversion takes the general path below.
  if (DestPixelFormat == vx8p && !fPalette.empty()) {
    // Each pixel to the nearest colour of the palette given.
    TVXBitmap rgb;
    if (!rgb.Allocate(Source->Width(), Source->Height(), vx24RGB)) return false;
    rgb.CopyAndConvertFormat(Source);
    // The same limit of 256 as in nearestIndex, so each index it returns has an entry in the
    // converted bitmap.
    const auto count = static_cast<int32_t>(std::min<size_t>(fPalette.size(), 256));
    for (int32_t i = 0; i < count; ++i) converted.SetPalette(i, fPalette[static_cast<size_t>(i)]);
    converted.SetPaletteUsed(count);
    for (int32_t y = 0; y < rgb.Height(); ++y) {
      const auto* in = static_cast<const TRGB*>(rgb.ScanLine(y));
      auto* out = static_cast<uint8_t*>(converted.ScanLine(y));
      for (int32_t x = 0; x < rgb.Width(); ++x) out[x] = nearestIndex(fPalette, in[x]);
    }
  } else {
    converted.CopyAndConvertFormat(Source);
  }
  return copyRows(converted, *Dest, OnProgressFunction, OnProgressSender);
}

// ---- resampling --------------------------------------------------------------------------------

bool TVXWICBitmapScaler::Resample(TVXBitmap* Source, TVXBitmap* SourceAlpha, TVXBitmap* Dest, TVXBitmap* DestAlpha,
                                  int32_t Width, int32_t Height, uint32_t Mode,
                                  const TVXProgressEvent& OnProgressFunction, TObject* OnProgressSender) {
  if (Source == nullptr || Dest == nullptr || Width < 1 || Height < 1 || Source->IsEmpty() ||
      !presentable(Source->PixelFormat()))
    return false;
  static constexpr TResampleFilter kModes[] = {rfWICNearestNeighbor, rfWICLinear, rfWICCubic, rfWICFant};
  // Modes 0 to 3 index the table; a larger value falls back to nearest neighbour. VXWICResample
  // relies on this order when it turns a filter into a mode.
  const TResampleFilter filter = Mode < 4 ? kModes[Mode] : rfWICNearestNeighbor;
  const TVXPixelFormat format = Source->PixelFormat();

  TVXBitmap scaled;
  if (!scaled.Allocate(Width, Height, format)) return false;
  // The two grey formats have their own resamplers, which are not given SourceAlpha; the other
  // formats go through _ResampleEx, which is.
  if (format == vx8g) {
    VXResampleByFilter(Source, &scaled, filter, nullptr);
  } else if (format == vx16g) {
    VXResampleByFilter16(Source, &scaled, filter);
  } else {
    _ResampleEx(Source, &scaled, SourceAlpha, filter, nullptr, nullptr, nullptr);
    // The engines may answer in vx24RGB; the scaler's output keeps the
    // source's format.
    if (scaled.PixelFormat() != format && !scaled.SetPixelFormat(format)) return false;
  }
  if (!copyRows(scaled, *Dest, OnProgressFunction, OnProgressSender)) return false;
  // Alpha is scaled separately with the same filter, and only when the caller supplies both
  // bitmaps.
  if (SourceAlpha != nullptr && DestAlpha != nullptr) {
    if (DestAlpha == Dest->AlphaChannel() || DestAlpha->Width() != Width || DestAlpha->Height() != Height) {
      if (!DestAlpha->Allocate(Width, Height, vx8g)) return false;
    }
    VXResampleByFilter(SourceAlpha, DestAlpha, filter, nullptr);
  }
  return true;
}

// The target size is read from Dest, so it must already have the wanted dimensions; its format
// becomes the source's. Filters other than the WIC ones count as nearest neighbour. Resample's
// result is dropped, so a false return does not reach the caller.
void VXWICResample(TVXBitmap* Source, TVXBitmap* Dest, TVXBitmap* SourceAlpha, TResampleFilter Filter,
                   const TVXProgressEvent& OnProgressFunction, TObject* OnProgressSender) {
  if (Dest == nullptr) return;
  uint32_t mode = 0;
  switch (Filter) {
    case rfWICLinear: mode = 1; break;
    case rfWICCubic: mode = 2; break;
    case rfWICFant: mode = 3; break;
    default: mode = 0;
  }
  TVXWICBitmapScaler scaler;
  (void)scaler.Resample(Source, SourceAlpha, Dest, nullptr, Dest->Width(), Dest->Height(), mode, OnProgressFunction,
                        OnProgressSender);
}

}  // namespace varnexa
