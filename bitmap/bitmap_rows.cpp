// Where a row lies for each storage kind and origin, file-row mappings, the
// rows of virtual bitmaps, and the bitmap's view of a platform bitmap.

#include <algorithm>
#include <cstring>
#include <new>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_p.h"
#include "bitmap/virtual_bitmap_provider.h"
#include "foundation/file_buffer.h"
#include "foundation/pixel_formats.h"
#include "platform/gui/bitmap.h"

namespace varnexa {

// ---- row addresses -----------------------------------------------------------

void* TVXBitmap::GetScanLine(int32_t Row) {
  if (Row < 0 || Row >= fHeight) return nullptr;
  const int32_t stored = storageRow(Row);
  if (IsVirtual()) return virtualRow(stored, stored, 0, fWidth);
  switch (fLocation) {
    case vxMemory:
      // A contiguous block holds the stored rows bottom-up, as a
      // device-independent bitmap does.
      if (fMemory) return fMemory + static_cast<int64_t>(fHeight - 1 - stored) * fRowLen;
      if (fFragmentsCount > 0)
        return static_cast<uint8_t*>(fFragments[static_cast<size_t>(stored / fRowsPerFragment)]) +
               static_cast<int64_t>(stored % fRowsPerFragment) * fRowLen;
      return nullptr;
    case vxFile:
      return mapWorkingRow(stored);
    case vxTBitmap:
      return static_cast<size_t>(stored) < fBitmapScanlines.size() ? fBitmapScanlines[static_cast<size_t>(stored)]
                                                                   : nullptr;
  }
  return nullptr;
}

void* TVXBitmap::GetSegment(int32_t Row, int32_t Col, int32_t Width) {
  if (IsVirtual()) {
    if (Row < 0 || Row >= fHeight) return nullptr;
    return virtualRow(storageRow(Row), Row, Col, Width);
  }
  if (Col < 0 || Col >= fWidth) return nullptr;
  auto* row = static_cast<uint8_t*>(GetScanLine(Row));
  return row ? row + static_cast<int64_t>(fBitCount / 8) * Col : nullptr;
}

void* TVXBitmap::GetRow(int32_t Row) {
  if (IsVirtual() || fLocation != vxFile) return GetScanLine(Row);
  if (Row < 0 || Row >= fHeight || !fmemmap->IsAllocated()) return nullptr;
  const int32_t stored = storageRow(Row);
  releaseWorkingMap();
  fScanlinesToUnMapPtr.reserve(fScanlinesToUnMapPtr.size() + 1);
  fScanlinesToUnMapRow.reserve(fScanlinesToUnMapRow.size() + 1);
  void* row = fmemmap->Map(static_cast<int64_t>(stored) * fRowLen, fRowLen, fAccess);
  if (row) {
    fScanlinesToUnMapPtr.push_back(row);
    fScanlinesToUnMapRow.push_back(stored);
  }
  return row;
}

void TVXBitmap::FreeRow(int32_t Row) {
  if (IsVirtual() || fLocation != vxFile || Row < 0 || Row >= fHeight) return;
  const int32_t stored = storageRow(Row);
  const auto found = std::find(fScanlinesToUnMapRow.begin(), fScanlinesToUnMapRow.end(), stored);
  if (found == fScanlinesToUnMapRow.end()) return;
  const auto index = found - fScanlinesToUnMapRow.begin();
  void* row = fScanlinesToUnMapPtr[static_cast<size_t>(index)];
  fScanlinesToUnMapRow.erase(found);
  fScanlinesToUnMapPtr.erase(fScanlinesToUnMapPtr.begin() + index);
  fmemmap->UnMap(row);
}

uint8_t* TVXBitmap::mapWorkingRow(int32_t StorageRow) {
  if (!fmemmap->IsAllocated()) return nullptr;
  // The same row with the same access is the copy already mapped: writing
  // it back and reading it again would give the same bytes.
  if (fWorkingMap && fWorkingRow == StorageRow && fWorkingAccess == fAccess) return static_cast<uint8_t*>(fWorkingMap);
  releaseWorkingMap();
  void* row = fmemmap->Map(static_cast<int64_t>(StorageRow) * fRowLen, fRowLen, fAccess);
  fWorkingMap = row;
  fWorkingRow = row ? StorageRow : -1;
  fWorkingAccess = fAccess;
  return static_cast<uint8_t*>(row);
}

void TVXBitmap::releaseWorkingMap() {
  void* row = fWorkingMap;
  fWorkingMap = nullptr;
  fWorkingRow = -1;
  fmemmap->UnMap(row);
}

void* TVXBitmap::Memory() {
  if (fLocation == vxTBitmap) return fBitmapScanlines.empty() ? nullptr : fBitmapScanlines.back();
  return fMemory;
}

// ---- virtual rows ----------------------------------------------------------------

// A provider is given the storage row; the pixel handler gets EventRow, which
// is the storage row for ScanLine and the image row for GetSegment.
void* TVXBitmap::virtualRow(int32_t StorageRow, int32_t EventRow, int32_t Col, int32_t Count) {
  if (fVirtualBitmapProvider) {
    auto* provider = dynamic_cast<TVXVirtualBitmapProvider*>(fVirtualBitmapProvider.get());
    return provider ? provider->GetSegment(this, StorageRow, Col, Count) : nullptr;
  }
  if (!OnRenderVirtualPixel || Count < 0) return nullptr;
  const int64_t step = fBitCount / 8;
  // Room for every pixel the handler writes, at least a byte each, however
  // RowLen was set.
  const int64_t needed = std::max<int64_t>(fRowLen, static_cast<int64_t>(Count) * std::max<int64_t>(step, 1));
  if (static_cast<uint64_t>(needed) > fVirtualBitmapRowBuffer.size()) {
    try {
      fVirtualBitmapRowBuffer.resize(static_cast<size_t>(needed));
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  uint8_t* out = fVirtualBitmapRowBuffer.data();
  for (int32_t i = 0; i < Count; ++i)
    OnRenderVirtualPixel(this, static_cast<int32_t>(static_cast<int64_t>(Col) + i), EventRow, out + i * step);
  return out;
}

void TVXBitmap::SetVirtualBitmapProvider(std::unique_ptr<TObject> Value) { fVirtualBitmapProvider = std::move(Value); }

// ---- the platform bitmap -------------------------------------------------------------

void TVXBitmap::rebuildScanlineTable() {
  fBitmapScanlines.clear();
  // A platform bitmap of width 0 has no rows, whatever its height.
  if (!fBitmap || fBitmap->Empty()) return;
  const int32_t height = fBitmap->Height();
  fBitmapScanlines.resize(static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) fBitmapScanlines[static_cast<size_t>(y)] = fBitmap->ScanLine(y);
}

void TVXBitmap::UpdateFromTBitmap() {
  if (!fBitmap || IsVirtual()) return;
  try {
    if (fBitmap->PixelFormat() == pfDevice) fBitmap->SetHandleType(bmDIB);
    TVXPixelFormat format;
    switch (fBitmap->PixelFormat()) {
      case pf1bit:
        format = vx1g;
        break;
      case pf8bit:
        format = fIsAlpha || detail::hasGrayColorTable(*fBitmap) ? vx8g : vx8p;
        break;
      case pf24bit:
        format = vx24RGB;
        break;
      case pf32bit:
        format = vx32RGB;
        break;
      default:
        // Rows of 4, 15 or 16 bits read as 24-bit ones would run past their
        // end: the platform converts them first.
        fBitmap->SetPixelFormat(pf24bit);
        format = vx24RGB;
        break;
    }
    const int32_t width = fBitmap->Width();
    const int32_t height = fBitmap->Height();
    if (width != fWidth || height != fHeight || format != fPixelFormat) {
      fWidth = width;
      fHeight = height;
      fPixelFormat = format;
      fBitCount = VXBitsPerPixelOf(format);
      fChannelCount = VXChannelsPerPixelOf(format);
      fRowLen = fBitmap->RowBytes();
      if (fAlphaChannel && (fAlphaChannel->fWidth != width || fAlphaChannel->fHeight != height))
        (void)fAlphaChannel->Allocate(width, height, vx8g);
      rebuildScanlineTable();
    }
    if (!fBitmap->Empty() &&
        (fBitmapScanlines.size() != static_cast<size_t>(height) || fBitmapScanlines.front() != fBitmap->ScanLine(0)))
      rebuildScanlineTable();
    if (format == vx8p) {
      const std::vector<TRGBQuad> table = fBitmap->GetPalette();
      fRGBPalette.assign(256, TRGB{});
      for (size_t i = 0; i < table.size() && i < 256; ++i)
        fRGBPalette[i] = TRGB{table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed};
    }
  } catch (const std::exception&) {
    // A platform bitmap that cannot be brought to rows this bitmap can read
    // is not used at all.
    fWidth = 0;
    fHeight = 0;
    fRowLen = 0;
    fBitmapScanlines.clear();
  }
}

int32_t TVXBitmap::GetWidth() {
  if (fLocation == vxTBitmap) UpdateFromTBitmap();
  return fWidth;
}

int32_t TVXBitmap::GetHeight() {
  if (fLocation == vxTBitmap) UpdateFromTBitmap();
  return fHeight;
}

int32_t TVXBitmap::GetBitCount() {
  if (fLocation == vxTBitmap) UpdateFromTBitmap();
  return fBitCount;
}

TVXPixelFormat TVXBitmap::GetPixelFormat() {
  if (fLocation == vxTBitmap) UpdateFromTBitmap();
  return fPixelFormat;
}

int64_t TVXBitmap::GetRowLen() {
  if (fLocation == vxTBitmap) UpdateFromTBitmap();
  return fRowLen;
}

int32_t TVXBitmap::ChannelCount() {
  if (fLocation == vxTBitmap) UpdateFromTBitmap();
  return fChannelCount;
}

// ---- origin ------------------------------------------------------------------------

void TVXBitmap::SetOrigin(TVXBitmapOrigin Value) {
  if (Value == fOrigin) return;
  flipStoredRows();
  fOrigin = Value;
  if (fAlphaChannel && fAlphaChannel->fOrigin != Value) {
    fAlphaChannel->flipStoredRows();
    fAlphaChannel->fOrigin = Value;
  }
  Changed();
}

// Reverses the order of the stored rows: swapping image rows y and
// Height - 1 - y does that whatever the storage.
void TVXBitmap::flipStoredRows() {
  if (IsVirtual() || IsEmpty()) return;
  detail::AccessScope readWrite(*this, TVXDataAccess{vxdRead, vxdWrite});
  std::vector<uint8_t> swap(static_cast<size_t>(fRowLen));
  for (int32_t top = 0, bottom = fHeight - 1; top < bottom; ++top, --bottom) {
    auto* upper = static_cast<uint8_t*>(GetRow(top));
    auto* lower = static_cast<uint8_t*>(GetRow(bottom));
    if (!upper || !lower) {
      FreeRow(bottom);
      FreeRow(top);
      throw EOutOfMemory("Out of memory");
    }
    std::memcpy(swap.data(), upper, swap.size());
    std::memcpy(upper, lower, swap.size());
    std::memcpy(lower, swap.data(), swap.size());
    FreeRow(bottom);
    FreeRow(top);
  }
}

}  // namespace varnexa
