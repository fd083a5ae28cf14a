// The alpha channel object, change notification and image copies between
// bitmaps.

#include <algorithm>
#include <cstring>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_p.h"
#include "foundation/file_buffer.h"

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

// ---- copies --------------------------------------------------------------------------

void TVXBitmap::Assign(TObject* Source) { AssignEx(Source, true); }

void TVXBitmap::AssignEx(TObject* Source, bool AssignParams) {
  fFullReallocate = true;
  if (!Source) return;
  if (auto* bitmap = dynamic_cast<TVXBitmap*>(Source)) {
    (void)assignBitmap(*bitmap);
    return;
  }
  throw EVXException("Unknown source type");
}

// The whole of AssignEx for a TVXBitmap source; false when the storage for
// the copy (or its alpha channel) could not be had. A format that a platform
// bitmap cannot hold as it is sends a copy made at vxTBitmap to memory
// instead, so that neither the copy nor the platform's rows lose anything.
bool TVXBitmap::assignBitmap(TVXBitmap& Source) {
  fFullReallocate = true;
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
      alphaStored = fAlphaChannel->assignBitmap(*Source.fAlphaChannel);
    } else {
      fAlphaChannel.reset();
    }
  }
  Source.CopyPaletteTo(this);
  fDefaultDitherMethod = Source.fDefaultDitherMethod;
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
  Changed();
}

}  // namespace varnexa
