// How a bitmap is created and copied (from bitmaps, platform bitmaps,
// rectangles and caller's memory), its alpha channel object, attached
// parameters, display settings and change notification.

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_io_hooks.h"
#include "bitmap/image_holder.h"
#include "bitmap/bitmap_p.h"
#include "foundation/colour_spaces.h"
#include "foundation/file_buffer.h"
#include "foundation/pixel_formats.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/gui/gdi.h"
#include "platform/gui/graphics.h"
#include "platform/gui/icon.h"
#include "platform/gui/image_control.h"

namespace varnexa {

// ---- alpha channel ------------------------------------------------------------

std::unique_ptr<TVXBitmap> TVXBitmap::CreateAsAlphaChannel(int32_t ImageWidth, int32_t ImageHeight,
                                                           TVXLocation ImageLocation) {
  auto alpha = std::make_unique<TVXBitmap>();
  alpha->fIsAlpha = true;
  alpha->fLocation = ImageLocation == vxTBitmap ? vxMemory : ImageLocation;
  if (alpha->Allocate(ImageWidth, ImageHeight, vx8g)) alpha->Fill(255);
  alpha->fModified = false;
  return alpha;
}

TVXBitmap* TVXBitmap::GetAlphaChannel() {
  if (!fAlphaChannel && !fIsAlpha) {
    fAlphaChannel = CreateAsAlphaChannel(GetWidth(), GetHeight(), fLocation);
    fAlphaChannel->fOrigin = fOrigin;
  }
  return fAlphaChannel.get();
}

TVXBitmap* TVXBitmap::GetAlphaChannelOpt() { return fAlphaChannel.get(); }

// ---- notification ----------------------------------------------------------------

void TVXBitmap::Changed() {
  fModified = true;
  if (OnChanged) OnChanged(this);
}

void TVXBitmap::SetModified(bool Value) {
  if (Value)
    Changed();
  else
    fModified = false;
}

// ---- construction --------------------------------------------------------------

TVXBitmap::TVXBitmap(int32_t ImageWidth, int32_t ImageHeight, TVXPixelFormat ImagePixelFormat) : TVXBitmap() {
  (void)Allocate(ImageWidth, ImageHeight, ImagePixelFormat);
  fModified = false;
}

TVXBitmap::TVXBitmap(int32_t ImageWidth, int32_t ImageHeight, TColor FillColor, int32_t Alpha) : TVXBitmap() {
  (void)Allocate(ImageWidth, ImageHeight, FillColor, Alpha);
  fModified = false;
}

TVXBitmap::TVXBitmap(const std::string& FileName, TIOParams* IOParams) : TVXBitmap() {
  (void)Read(FileName, IOParams, true);
  fModified = false;
}

TVXBitmap::TVXBitmap(TVXBitmap* image) : TVXBitmap() {
  Assign(image);
  fModified = false;
}

namespace {

// Width and height of an inclusive rectangle; false when either is not a
// positive 32-bit size.
bool inclusiveSize(const TRect& Rect, int32_t& Width, int32_t& Height) {
  const int64_t width = static_cast<int64_t>(Rect.Right) - Rect.Left + 1;
  const int64_t height = static_cast<int64_t>(Rect.Bottom) - Rect.Top + 1;
  if (width <= 0 || height <= 0 || width > std::numeric_limits<int32_t>::max() ||
      height > std::numeric_limits<int32_t>::max())
    return false;
  Width = static_cast<int32_t>(width);
  Height = static_cast<int32_t>(height);
  return true;
}

// A bitmap over a platform bitmap's pixels: borrowed where its rows can be
// used as they are, a copy otherwise (a device-dependent one, whose
// borrowing would switch the caller's bitmap, and the 4, 15 and 16-bit
// formats that cannot be borrowed).
std::unique_ptr<TVXBitmap> overPlatformBitmap(TBitmap& Source) {
  auto temporary = std::make_unique<TVXBitmap>();
  if (Source.PixelFormat() == pfDevice || !temporary->EncapsulateTBitmap(&Source, false))
    temporary->CopyFromTBitmap(&Source);
  return temporary;
}

}  // namespace

TVXBitmap::TVXBitmap(TVXBitmap* image, const TRect& Rect) : TVXBitmap() {
  int32_t width = 0;
  int32_t height = 0;
  if (image && inclusiveSize(Rect, width, height) && Allocate(width, height, image->GetPixelFormat())) {
    copyRectFrom(*image, Rect.Left, Rect.Top, width, height);
    // The indices of a vx8p copy mean nothing without the colours.
    if (fPixelFormat == vx8p) image->CopyPaletteTo(this);
    if (TVXBitmap* alpha = image->GetAlphaChannelOpt(); alpha && !fIsAlpha)
      GetAlphaChannel()->copyRectFrom(*alpha, Rect.Left, Rect.Top, width, height);
  }
  fModified = false;
}

TVXBitmap::TVXBitmap(TBitmap* image) : TVXBitmap() {
  Assign(image);
  fModified = false;
}

TVXBitmap::TVXBitmap(TBitmap* image, const TRect& Rect) : TVXBitmap() {
  int32_t width = 0;
  int32_t height = 0;
  if (image && inclusiveSize(Rect, width, height)) {
    std::unique_ptr<TVXBitmap> temporary = overPlatformBitmap(*image);
    if (Allocate(width, height, temporary->GetPixelFormat())) {
      copyRectFrom(*temporary, Rect.Left, Rect.Top, width, height);
      if (fPixelFormat == vx8p) temporary->CopyPaletteTo(this);
    }
  }
  fModified = false;
}

TVXBitmap::TVXBitmap(const void* Buffer, int32_t BufferSize, int32_t Format) : TVXBitmap() {
  (void)Read(Buffer, BufferSize, Format, nullptr);
  fModified = false;
}

// ---- copies --------------------------------------------------------------------------

void TVXBitmap::Assign(TObject* Source) { AssignEx(Source, true); }

namespace {

// A picture's graphic goes through a temporary platform bitmap; 32-bit rows
// carry their alpha in the fourth bytes, which move into the alpha channel.
void assignPicture(TVXBitmap& Target, TPicture& Source) {
  TBitmap temporary;
  if (Source.HasBitmap()) temporary.Assign(Source.Bitmap());
  Target.CopyFromTBitmap(&temporary);
  if (temporary.PixelFormat() == pf32bit && Target.PixelFormat() == vx32RGB) Target.SynchronizeRGBA(true, true);
}

}  // namespace

void TVXBitmap::AssignEx(TObject* Source, bool AssignParams) {
  fFullReallocate = true;
  if (!Source) return;
  if (auto* bitmap = dynamic_cast<TVXBitmap*>(Source)) {
    (void)assignBitmap(*bitmap, AssignParams);
    return;
  }
  if (auto* platform = dynamic_cast<TBitmap*>(Source)) {
    CopyFromTBitmap(platform);
    return;
  }
  if (auto* icon = dynamic_cast<TIcon*>(Source)) {
    // The icon reader lies above the bitmap: it installs itself as a hook.
    auto iconToBitmap = bitmapIoHooks().IconToBitmap;
    if (iconToBitmap == nullptr) throw EVXException("No icon reader installed");
    iconToBitmap(icon->Handle(), *this);
    return;
  }
  if (auto* graphic = dynamic_cast<TGraphic*>(Source)) {
    assignGraphic(*graphic);
    return;
  }
  if (auto* picture = dynamic_cast<TPicture*>(Source)) {
    assignPicture(*this, *picture);
    return;
  }
  throw EVXException("Unknown source type");
}

// The palette and the settings a copy carries along. A vx8p source that
// has no palette leaves 256 black entries, as CopyPaletteTo does.
void TVXBitmap::copyDisplaySettingsFrom(TVXBitmap& Source, bool AssignParams) {
  Source.CopyPaletteTo(this);
  fDefaultDitherMethod = Source.fDefaultDitherMethod;
  fBlackValue = Source.fBlackValue;
  fWhiteValue = Source.fWhiteValue;
  fChannelOffset = Source.fChannelOffset;
  fEnableChannelOffset = Source.fEnableChannelOffset;
  fContrast = Source.fContrast;
  fColorProfile->Assign(Source.fColorProfile.get());
  if (AssignParams && fIOParams && Source.fIOParams) {
    if (auto assign = ioParamsServices().Assign) assign(*fIOParams, *Source.fIOParams);
  }
}

// The whole of AssignEx for a TVXBitmap source; false when the storage for
// the copy (or its alpha channel) could not be had. A format that a platform
// bitmap cannot hold as it is sends a copy made at vxTBitmap to memory
// instead, so that neither the copy nor the platform's rows lose anything.
bool TVXBitmap::assignBitmap(TVXBitmap& Source, bool AssignParams) {
  fFullReallocate = true;
  // Releasing this image first would destroy the source.
  if (&Source == this) return true;
  if (Source.fLocation == vxTBitmap) Source.UpdateFromTBitmap();
  if (fLocation == vxTBitmap) UpdateFromTBitmap();
  const bool sourceEmpty = Source.IsEmpty();
  if (fLocation == vxTBitmap && sourceEmpty) return true;

  bool stored = false;
  if (fLocation == vxTBitmap && detail::platformHoldsExactly(Source.fPixelFormat)) {
    fWidth = Source.fWidth;
    fHeight = Source.fHeight;
    fPixelFormat = Source.fPixelFormat;
    fBitAlignment = Source.fBitAlignment;
    fOrigin = Source.fOrigin;
    stored = obtainPlatformBitmap(Source.fRowLen * Source.fHeight);
  } else {
    FreeImage(true);
    if (fLocation == vxTBitmap) fLocation = vxMemory;
    fWidth = Source.fWidth;
    fHeight = Source.fHeight;
    fPixelFormat = Source.fPixelFormat;
    fBitAlignment = Source.fBitAlignment;
    fOrigin = Source.fOrigin;
    stored = obtainStorage();
  }
  if (!stored) {
    fWidth = 0;
    fHeight = 0;
  }
  if (stored) copyPixelsFrom(Source);
  fFull = stored && Source.fFull;

  bool alphaStored = true;
  if (!fIsAlpha) {
    if (Source.fAlphaChannel) {
      if (!fAlphaChannel) {
        fAlphaChannel = std::make_unique<TVXBitmap>();
        fAlphaChannel->fIsAlpha = true;
        fAlphaChannel->fLocation = fLocation == vxTBitmap ? vxMemory : fLocation;
      }
      alphaStored = fAlphaChannel->assignBitmap(*Source.fAlphaChannel, false);
    } else {
      fAlphaChannel.reset();
    }
  }
  copyDisplaySettingsFrom(Source, AssignParams);
  Changed();
  // Copying an empty image is no failure, though it obtains no storage.
  return (stored || sourceEmpty) && alphaStored;
}

// Copies the rows both images share. Two file-backed images of the same row
// layout copy file to file; every mapping of both is ended first, as the
// file copy requires.
void TVXBitmap::copyPixelsFrom(TVXBitmap& Source) {
  if (IsEmpty() || Source.IsEmpty()) return;
  detail::AccessScope readOnly(Source, TVXDataAccess{vxdRead});
  detail::AccessScope writeOnly(*this, TVXDataAccess{vxdWrite});
  if (fLocation == vxFile && Source.fLocation == vxFile && fmemmap->IsAllocated() && Source.fmemmap->IsAllocated() &&
      fRowLen == Source.fRowLen && fHeight == Source.fHeight && fOrigin == Source.fOrigin && !Source.IsVirtual()) {
    Source.releaseFileMappings();
    releaseFileMappings();
    Source.fmemmap->CopyTo(fmemmap.get(), 0, fRowLen * fHeight);
    return;
  }
  const int32_t rows = std::min(fHeight, Source.fHeight);
  const int64_t bytes = std::min(fRowLen, Source.fRowLen);
  for (int32_t y = 0; y < rows; ++y) {
    const auto* source = static_cast<const uint8_t*>(Source.GetScanLine(y));
    auto* dest = static_cast<uint8_t*>(GetScanLine(y));
    if (source && dest) std::memcpy(dest, source, static_cast<size_t>(bytes));
  }
}

void TVXBitmap::AssignImage(TVXBaseBitmap* Source) {
  auto* source = dynamic_cast<TVXBitmap*>(Source);
  if (!source || source == this) return;
  if (source->fLocation == vxTBitmap) source->UpdateFromTBitmap();
  if (source->IsEmpty()) return;
  fFullReallocate = true;
  bool stored = false;
  if (fLocation == vxTBitmap && detail::platformHoldsExactly(source->fPixelFormat)) {
    fWidth = source->fWidth;
    fHeight = source->fHeight;
    fPixelFormat = source->fPixelFormat;
    fFull = false;
    stored = obtainPlatformBitmap(source->fRowLen * source->fHeight);
  } else {
    FreeImage(false);
    if (fLocation == vxTBitmap) fLocation = vxMemory;
    fWidth = source->fWidth;
    fHeight = source->fHeight;
    fPixelFormat = source->fPixelFormat;
    fFull = false;
    stored = obtainStorage();
  }
  if (stored) {
    copyPixelsFrom(*source);
  } else {
    fWidth = 0;
    fHeight = 0;
  }
  source->CopyPaletteTo(this);
  fColorProfile->Assign(source->fColorProfile.get());
  Changed();
}

// Copies the Width x Height pixels from (SrcX, SrcY) of Source to (0, 0) of
// this image, both in the same pixel format; what lies outside either image
// is left out.
void TVXBitmap::copyRectFrom(TVXBitmap& Source, int32_t SrcX, int32_t SrcY, int32_t Width, int32_t Height) {
  if (&Source == this || IsEmpty() || Source.IsEmpty() || GetPixelFormat() != Source.GetPixelFormat()) return;
  Source.CopyRectTo(this, SrcX, SrcY, 0, 0, Width, Height, false);
}

void TVXBitmap::AssignRect(TObject* Source, const TRect& SourceRect, bool AssignParams) {
  int32_t width = 0;
  int32_t height = 0;
  if (!Source || !inclusiveSize(SourceRect, width, height)) return;
  if (auto* bitmap = dynamic_cast<TVXBitmap*>(Source)) {
    if (bitmap != this) {
      assignRectFrom(*bitmap, SourceRect, AssignParams);
      return;
    }
    // Allocating the copy would release the rows it is copied from.
    TVXBitmap whole;
    if (!whole.assignBitmap(*this, true)) return;
    assignRectFrom(whole, SourceRect, AssignParams);
    return;
  }
  if (auto* platform = dynamic_cast<TBitmap*>(Source)) {
    std::unique_ptr<TVXBitmap> temporary = overPlatformBitmap(*platform);
    assignRectFrom(*temporary, SourceRect, false);
    return;
  }
  // A single-image viewer: its current image.
  if (auto* holder = dynamic_cast<IVXImageHolder*>(Source)) {
    if (TVXBitmap* image = holder->HeldImage(); image != nullptr) AssignRect(image, SourceRect, AssignParams);
  }
}

void TVXBitmap::assignRectFrom(TVXBitmap& Source, const TRect& SourceRect, bool AssignParams) {
  int32_t width = 0;
  int32_t height = 0;
  if (!inclusiveSize(SourceRect, width, height)) return;
  if (Allocate(width, height, Source.GetPixelFormat()))
    copyRectFrom(Source, SourceRect.Left, SourceRect.Top, width, height);
  if (!fIsAlpha) {
    if (Source.fAlphaChannel) {
      if (!fAlphaChannel) {
        fAlphaChannel = std::make_unique<TVXBitmap>();
        fAlphaChannel->fIsAlpha = true;
        fAlphaChannel->fLocation = fLocation == vxTBitmap ? vxMemory : fLocation;
        fAlphaChannel->fOrigin = fOrigin;
      }
      fAlphaChannel->assignRectFrom(*Source.fAlphaChannel, SourceRect, false);
    } else {
      RemoveAlphaChannel(false, clWhite);
    }
  }
  copyDisplaySettingsFrom(Source, AssignParams);
  Changed();
}

bool TVXBitmap::CopyFromMemory(const void* SrcBuffer, int32_t SrcWidth, int32_t SrcHeight,
                               TVXPixelFormat SrcPixelFormat, TVXBitmapOrigin SrcOrigin, int64_t SrcRowLen) {
  if (!SrcBuffer || SrcWidth <= 0 || SrcHeight <= 0 || SrcPixelFormat == vxnull || SrcPixelFormat > vx32RGB ||
      SrcRowLen <= 0)
    return false;
  int64_t size = 0;
  if (__builtin_mul_overflow(SrcRowLen, static_cast<int64_t>(SrcHeight), &size)) return false;
  if (!Allocate(SrcWidth, SrcHeight, SrcPixelFormat)) return false;
  {
    detail::AccessScope writeOnly(*this, TVXDataAccess{vxdWrite});
    const auto* buffer = static_cast<const uint8_t*>(SrcBuffer);
    const int64_t bytes = std::min(SrcRowLen, fRowLen);
    for (int32_t y = 0; y < SrcHeight && y < fHeight; ++y) {
      const int64_t stored = SrcOrigin == vxboTOPLEFT ? y : static_cast<int64_t>(SrcHeight) - 1 - y;
      auto* dest = static_cast<uint8_t*>(GetScanLine(y));
      if (dest) std::memcpy(dest, buffer + stored * SrcRowLen, static_cast<size_t>(bytes));
    }
  }
  fFull = false;
  Changed();
  return true;
}

// ---- platform pictures ---------------------------------------------------------------

namespace {

// The colour table of a palette platform bitmap as bitmap colours.
void paletteFromPlatform(const TBitmap& Source, std::vector<TRGB>& Palette, int32_t& PaletteUsed) {
  const std::vector<TRGBQuad> table = Source.GetPalette();
  const size_t count = std::min<size_t>(table.size(), 256);
  Palette.assign(256, TRGB{});
  for (size_t i = 0; i < count; ++i) Palette[i] = TRGB{table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed};
  PaletteUsed = static_cast<int32_t>(count);
}

// A 1-bit platform bitmap whose two colours are not black then white.
bool hasColouredOneBitTable(const TBitmap& Source) {
  if (Source.PixelFormat() != pf1bit) return false;
  const std::vector<TRGBQuad> table = Source.GetPalette();
  if (table.size() < 2) return false;
  const auto plain = [](const TRGBQuad& q, uint8_t v) { return q.rgbBlue == v && q.rgbGreen == v && q.rgbRed == v; };
  return !(plain(table[0], 0) && plain(table[1], 255));
}

// An 8-bit copy of a 1-bit platform bitmap: its two colours as the first
// entries of the colour table, each pixel the index of its colour.
void oneBitAsIndexed(const TBitmap& Source, TBitmap& Dest) {
  Dest.SetPixelFormat(pf8bit);
  Dest.SetSize(Source.Width(), Source.Height());
  const std::vector<TRGBQuad> table = Source.GetPalette();
  Dest.SetPalette(std::span<const TRGBQuad>(table.data(), std::min<size_t>(table.size(), 2)));
  for (int32_t y = 0; y < Source.Height(); ++y) {
    const auto* bits = static_cast<const uint8_t*>(Source.ScanLine(y));
    auto* dest = static_cast<uint8_t*>(Dest.ScanLine(y));
    for (int32_t x = 0; x < Source.Width(); ++x) dest[x] = (bits[x >> 3] >> (7 - (x & 7))) & 1;
  }
}

}  // namespace

void TVXBitmap::CopyFromTBitmap(TBitmap* Source) {
  if (!Source) return;
  const TPixelFormat sourceFormat = Source->PixelFormat();
  if (sourceFormat == pfCustom) return;
  // vx1g knows only black and white: other two colours become a palette.
  if (hasColouredOneBitTable(*Source)) {
    TBitmap indexed;
    oneBitAsIndexed(*Source, indexed);
    CopyFromTBitmap(&indexed);
    return;
  }
  if (sourceFormat == pfDevice) {
    TBitmap temporary;
    temporary.Assign(Source);
    temporary.SetPixelFormat(pf24bit);
    CopyFromTBitmap(&temporary);
    return;
  }
  if (fLocation == vxTBitmap) {
    // A copy of Source becomes the platform bitmap; it, not the caller's
    // bitmap, is switched to a format whose rows this bitmap can address.
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(Source);
    if (sourceFormat != pf1bit && sourceFormat != pf24bit && sourceFormat != pf32bit) copy->SetPixelFormat(pf24bit);
    releaseStorage();
    fOwnedBitmap = std::move(copy);
    fBitmap = fOwnedBitmap.get();
    fWidth = 0;
    fHeight = 0;
    UpdateFromTBitmap();
    Changed();
    return;
  }
  TVXPixelFormat format = vx24RGB;
  switch (sourceFormat) {
    case pf1bit:
      format = vx1g;
      break;
    case pf4bit:
    case pf8bit:
      format = vx8p;
      break;
    case pf32bit:
      format = vx32RGB;
      break;
    default:
      break;
  }
  fFullReallocate = true;
  if (!Allocate(Source->Width(), Source->Height(), format)) return;
  if (format == vx8p) paletteFromPlatform(*Source, fRGBPalette, fPaletteUsed);
  {
    detail::AccessScope writeOnly(*this, TVXDataAccess{vxdWrite});
    const int32_t width = fWidth;
    const int64_t bytes = std::min(fRowLen, Source->RowBytes());
    for (int32_t y = 0; y < fHeight; ++y) {
      const auto* source = static_cast<const uint8_t*>(Source->ScanLine(y));
      auto* dest = static_cast<uint8_t*>(GetScanLine(y));
      if (!dest) continue;
      switch (sourceFormat) {
        case pf4bit:
          for (int32_t x = 0; x < width; ++x)
            dest[x] = static_cast<uint8_t>(x % 2 == 0 ? source[x / 2] >> 4 : source[x / 2] & 0x0F);
          break;
        case pf15bit:
        case pf16bit:
          for (int32_t x = 0; x < width; ++x) {
            const uint32_t w = source[2 * x] | (static_cast<uint32_t>(source[2 * x + 1]) << 8);
            uint8_t* pixel = dest + 3 * static_cast<int64_t>(x);
            if (sourceFormat == pf15bit) {
              pixel[2] = static_cast<uint8_t>(((w & 0x7C00) >> 10) << 3);
              pixel[1] = static_cast<uint8_t>(((w & 0x03E0) >> 5) << 3);
            } else {
              pixel[2] = static_cast<uint8_t>(((w & 0xF800) >> 11) << 3);
              pixel[1] = static_cast<uint8_t>(((w & 0x07E0) >> 5) << 2);
            }
            pixel[0] = static_cast<uint8_t>((w & 0x1F) << 3);
          }
          break;
        default:
          std::memcpy(dest, source, static_cast<size_t>(bytes));
          break;
      }
    }
  }
  fFull = false;
  Changed();
}

// A picture that is not a platform bitmap is drawn into one first. The
// drawing gives device-dependent (24-bit) rows, so no fourth bytes carry
// alpha here.
void TVXBitmap::assignGraphic(TGraphic& Source) {
  TBitmap temporary;
  temporary.SetSize(Source.Width(), Source.Height());
  if (!temporary.Empty()) Source.Draw(temporary.Canvas(), TRect{0, 0, Source.Width(), Source.Height()});
  CopyFromTBitmap(&temporary);
}

void TVXBitmap::SetCanvasCurrentAlpha(int32_t Value) {
  if (fCanvasCurrentAlpha == -1) {
    (void)SetLocation(vxTBitmap);
    (void)SetPixelFormat(vx8g);
  }
  if (Value != -1) {
    if (TBitmap* platform = VclBitmap()) {
      const auto level = static_cast<uint8_t>(std::clamp(Value, 0, 255));
      const auto colour = static_cast<TColor>(PALETTERGB(level, level, level));
      platform->Canvas()->Pen()->SetColor(colour);
      platform->Canvas()->Brush()->SetColor(colour);
    }
  }
  fCanvasCurrentAlpha = Value;
  Changed();
}

TBitmap* TVXBitmap::VclBitmap() {
  if (fLocation != vxTBitmap && (!SetLocation(vxTBitmap) || fLocation != vxTBitmap)) return nullptr;
  if (!fBitmap) {
    fOwnedBitmap = std::make_unique<TBitmap>();
    fBitmap = fOwnedBitmap.get();
    fEncapsulatedFromTBitmap = false;
  }
  return fBitmap;
}

// ---- alpha channel life cycle -----------------------------------------------------------

void TVXBitmap::RemoveAlphaChannel(bool Merge, TColor BackgroundColor) {
  if (fIsAlpha || !fAlphaChannel) return;
  if (Merge && GetPixelFormat() == vx24RGB) {
    const TRGB background = VXColorToRGB(BackgroundColor);
    const int32_t backgroundBytes[3] = {background.b, background.g, background.r};
    TVXBitmap& alpha = *fAlphaChannel;
    detail::AccessScope readOnly(alpha, TVXDataAccess{vxdRead});
    const int32_t width = std::min(fWidth, alpha.GetWidth());
    const int32_t height = std::min(fHeight, alpha.GetHeight());
    for (int32_t y = 0; y < height; ++y) {
      const auto* alphaRow = static_cast<const uint8_t*>(alpha.GetScanLine(y));
      auto* row = static_cast<uint8_t*>(GetScanLine(y));
      if (!alphaRow || !row) continue;
      for (int32_t x = 0; x < width; ++x) {
        const int32_t weight = alphaRow[x] * 1024;
        for (int32_t c = 0; c < 3; ++c) {
          uint8_t& value = row[3 * static_cast<int64_t>(x) + c];
          const int32_t cb = backgroundBytes[c];
          value = static_cast<uint8_t>(cb + (((value - cb) * weight) >> 18));
        }
      }
    }
  }
  fAlphaChannel.reset();
  Changed();
}

void TVXBitmap::ReplaceAlphaChannel(std::unique_ptr<TVXBitmap> Value) {
  if (Value && Value.get() == fAlphaChannel.get()) {
    (void)Value.release();
    return;
  }
  fAlphaChannel = std::move(Value);
  if (fAlphaChannel) fAlphaChannel->fIsAlpha = true;
  Changed();
}

std::unique_ptr<TVXBitmap> TVXBitmap::DetachAlphaChannel(bool CreateIfNotExists) {
  if (CreateIfNotExists) (void)GetAlphaChannel();
  std::unique_ptr<TVXBitmap> channel = std::move(fAlphaChannel);
  if (channel) Changed();
  return channel;
}

// ---- parameters and display settings -------------------------------------------------------

void TVXBitmap::SetParamsEnabled(bool Value) {
  if (Value == ParamsEnabled()) return;
  if (Value)
    fIOParams = createIOParams(this);
  else
    fIOParams.reset();
}

int32_t TVXBitmap::GetChannelOffset(int32_t idx) const noexcept {
  return idx >= 0 && idx < 4 ? fChannelOffset[static_cast<size_t>(idx)] : 0;
}

void TVXBitmap::SetChannelOffset(int32_t idx, int32_t Value) {
  if (idx < 0 || idx >= 4) return;
  fChannelOffset[static_cast<size_t>(idx)] = Value;
  fEnableChannelOffset = std::any_of(fChannelOffset.begin(), fChannelOffset.end(), [](int32_t v) { return v != 0; });
  Changed();
}

}  // namespace varnexa
