// Where a bitmap's rows live and how storage is obtained, moved and released.
//
// Storage rules of an allocation:
// - RowLen x Height is computed in 64 bits; a product that does not fit fails.
// - At vxFile an image of at most MinFileSize bytes goes to memory, at
//   vxMemory a larger one goes to a nameless temporary file (its drawn name
//   has the "IMG" prefix). A file that cannot be made sends the image to
//   memory.
// - Memory is one block (rows from a 64-byte boundary, 128 bytes of slack),
//   else fragments when the settings allow them, else a temporary file when
//   AutoLocateOnDisk allows it, else the allocation fails.
// - A platform bitmap holds vx1g, vx8p, vx8g (grey colour table), vx24RGB and
//   vx32RGB; vx16g is held as vx8g, the other formats are refused.
//
// Moves of existing pixels (Location, resize, BitAlignment, pixel format)
// obtain the new storage first and only then release the old, so a failure
// leaves the image as it was.

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_p.h"
#include "foundation/file_buffer.h"
#include "foundation/pixel_formats.h"
#include "foundation/pixel_memory.h"
#include "foundation/system_info.h"
#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"

namespace varnexa {

namespace detail {

void* defaultRuntimeAlloc(int64_t Size) noexcept {
  if (Size < 0 || static_cast<uint64_t>(Size) > std::numeric_limits<size_t>::max()) return nullptr;
  return ::operator new(static_cast<size_t>(Size), std::nothrow);
}

void runtimeFree(void* Block) noexcept { ::operator delete(Block); }

BitmapAllocators& bitmapAllocators() noexcept {
  static BitmapAllocators allocators{&VXAllocPixelMem, &VXSystemAlloc, &defaultRuntimeAlloc};
  return allocators;
}

void setGrayColorTable(TBitmap& Bitmap) {
  std::vector<TRGBQuad> table(256);
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<uint8_t>(i);
    table[static_cast<size_t>(i)] = TRGBQuad{v, v, v, 0};
  }
  Bitmap.SetPalette(table);
}

bool hasGrayColorTable(const TBitmap& Bitmap) {
  if (Bitmap.PixelFormat() != pf8bit) return false;
  const std::vector<TRGBQuad> table = Bitmap.GetPalette();
  if (table.size() != 256) return false;
  for (size_t i = 0; i < table.size(); ++i) {
    const TRGBQuad& q = table[i];
    if (q.rgbBlue != i || q.rgbGreen != i || q.rgbRed != i) return false;
  }
  return true;
}

}  // namespace detail

namespace {

constexpr int64_t kBlockSlack = 128;
constexpr uintptr_t kRowBoundary = 64;
// Fragments smaller than this are only tried at the first attempt (4 of them).
constexpr int64_t kMinFragmentSize = 0xA00000;
constexpr int64_t kFallbackMinFileSize = 33554432;
constexpr const char* kImageFilePrefix = "IMG";

int64_t defaultMinFileSize() {
  const int64_t configured = VXGetGlobalSettings()->DefMinFileSize;
  if (configured >= 0) return configured;
  const uint64_t total = VXGetPhysicalMemory(false);
  if (total == 0) return kFallbackMinFileSize;
  return static_cast<int64_t>(static_cast<double>(total) / 1.1);
}

}  // namespace

namespace detail {

bool exceedsPhysicalMemory(int64_t Size) {
  const uint64_t total = VXGetPhysicalMemory(false);
  return total != 0 && static_cast<uint64_t>(Size) > total;
}

bool allocateRowFragments(int64_t RowLen, int64_t Height, std::vector<void*>& Blocks, int32_t& RowsPerFragment) {
  const BitmapAllocators& allocators = bitmapAllocators();
  for (int64_t n = 4;;) {
    const int64_t rowsPerFragment = (Height + n - 1) / n;
    const int64_t fragmentSize = RowLen * rowsPerFragment;
    if (fragmentSize < kMinFragmentSize && n > 4) return false;
    std::vector<void*> table;
    try {
      table.assign(static_cast<size_t>(n), nullptr);
    } catch (const std::bad_alloc&) {
      return false;
    }
    bool complete = true;
    for (void*& fragment : table) {
      fragment = allocators.systemAlloc(fragmentSize);
      if (!fragment) {
        complete = false;
        break;
      }
    }
    if (complete) {
      Blocks = std::move(table);
      RowsPerFragment = static_cast<int32_t>(rowsPerFragment);
      return true;
    }
    for (void*& fragment : table)
      if (fragment) VXSystemFree(fragment);
    n *= 2;
    if (Height <= n) return false;
  }
}

}  // namespace detail

using detail::exceedsPhysicalMemory;

// ---- construction ----------------------------------------------------------

TVXBitmap::TVXBitmap() : fmemmap(std::make_unique<TVXFileBuffer>()), fMinFileSize(defaultMinFileSize()) {
  fAccess = TVXDataAccess{vxdRead, vxdWrite};
}

TVXBitmap::~TVXBitmap() {
  // A region of interest goes back into its parent; a failure there cannot
  // leave a destructor.
  if (fROIOriginalBitmap != nullptr) {
    try {
      writeBackROI();
    } catch (...) {
    }
  }
  FreeImage(true);
}

// ---- obtaining storage -----------------------------------------------------

bool TVXBitmap::obtainStorage() {
  if (fWidth <= 0 || fHeight <= 0 || fPixelFormat == vxnull || fPixelFormat > vx32RGB) return false;
  if (fPixelFormat == vx8p) fRGBPalette.resize(256);
  fBitCount = VXBitsPerPixelOf(fPixelFormat);
  fChannelCount = VXChannelsPerPixelOf(fPixelFormat);
  fRowLen = VXCalcRowLen(fWidth, fBitCount, fBitAlignment);
  if (fRowLen <= 0) return false;
  if (IsVirtual()) return true;

  int64_t size = 0;
  if (__builtin_mul_overflow(fRowLen, static_cast<int64_t>(fHeight), &size) ||
      size > std::numeric_limits<int64_t>::max() - kBlockSlack)
    return false;

  if (fLocation == vxFile && size <= fMinFileSize)
    fLocation = vxMemory;
  else if (fLocation == vxMemory && size > fMinFileSize)
    fLocation = vxFile;

  bool obtained = false;
  switch (fLocation) {
    case vxFile:
      if (obtainFile(size)) {
        obtained = true;
        break;
      }
      fLocation = vxMemory;
      [[fallthrough]];
    case vxMemory:
      obtained = obtainMemory(size) || obtainFragments(size);
      if (!obtained && VXGetGlobalSettings()->AutoLocateOnDisk) {
        fLocation = vxFile;
        obtained = obtainFile(size);
      }
      break;
    case vxTBitmap:
      obtained = obtainPlatformBitmap(size);
      break;
  }
  if (obtained) fFull = false;
  return obtained;
}

bool TVXBitmap::obtainFile(int64_t Size) { return fmemmap->AllocateFile(Size, kImageFilePrefix, true); }

bool TVXBitmap::obtainMemory(int64_t Size) {
  const int64_t total = Size + kBlockSlack;
  const detail::BitmapAllocators& allocators = detail::bitmapAllocators();
  void* block = nullptr;
  switch (fMemoryAllocator) {
    case vxmaVCL:
      block = allocators.runtimeAlloc(total);
      break;
    case vxmaSystem:
      block = allocators.allocPixelMem(true, total);
      break;
    default:
      block = allocators.allocPixelMem(false, total);
      break;
  }
  if (!block) return false;
  fRealMemory = block;
  fRealMemoryAllocator = fMemoryAllocator;
  const auto address = reinterpret_cast<uintptr_t>(block);
  fMemory = reinterpret_cast<uint8_t*>((address + kRowBoundary - 1) & ~(kRowBoundary - 1));
  return true;
}

bool TVXBitmap::obtainFragments(int64_t Size) {
  releaseFragments();
  if (!VXGetGlobalSettings()->AutoFragmentBitmap || exceedsPhysicalMemory(Size)) return false;
  int32_t rowsPerFragment = 0;
  if (!detail::allocateRowFragments(fRowLen, fHeight, fFragments, rowsPerFragment)) return false;
  fFragmentsCount = static_cast<int32_t>(fFragments.size());
  fRowsPerFragment = rowsPerFragment;
  return true;
}

bool TVXBitmap::obtainPlatformBitmap(int64_t Size) {
  if (exceedsPhysicalMemory(Size)) return false;
  const bool created = !fEncapsulatedFromTBitmap || !fBitmap;
  try {
    if (created) {
      fOwnedBitmap = std::make_unique<TBitmap>();
      fBitmap = fOwnedBitmap.get();
      fEncapsulatedFromTBitmap = false;
    }
    layOutPlatformBitmap();
    return true;
  } catch (const std::exception&) {
    fBitmapScanlines.clear();
    if (created) {
      fOwnedBitmap.reset();
      fBitmap = nullptr;
    }
    return false;
  }
}

// Gives the held platform bitmap this bitmap's size and format. Raises for a
// format it cannot hold and when the platform refuses the size.
void TVXBitmap::layOutPlatformBitmap() {
  fBitmap->SetSize(1, 1);
  fBitmap->SetPixelFormat(pfDevice);
  switch (fPixelFormat) {
    case vx1g:
      fBitmap->SetPixelFormat(pf1bit);
      break;
    case vx8p:
    case vx8g:
      fBitmap->SetPixelFormat(pf8bit);
      break;
    case vx16g:
      fBitmap->SetPixelFormat(pf8bit);
      fPixelFormat = vx8g;
      break;
    case vx24RGB:
      fBitmap->SetPixelFormat(pf24bit);
      break;
    case vx32RGB:
      fBitmap->SetPixelFormat(pf32bit);
      break;
    case vx32f:
      throw EVXException("vx32f pixel format not allowed when VXBitmap.Location=vxTBitmap");
    case vxCMYK:
      throw EVXException("vxCMYK pixel format not allowed when VXBitmap.Location=vxTBitmap");
    case vx48RGB:
      throw EVXException("vxRGB48 pixel format not allowed when VXBitmap.Location=vxTBitmap");
    case vxCIELab:
      throw EVXException("vxCIELab pixel format not allowed when VXBitmap.Location=vxTBitmap");
    default:
      throw EVXException("Unknown pixel format");
  }
  fBitCount = VXBitsPerPixelOf(fPixelFormat);
  fChannelCount = VXChannelsPerPixelOf(fPixelFormat);
  fBitmap->SetSize(fWidth, fHeight);
  if (fPixelFormat == vx8g) detail::setGrayColorTable(*fBitmap);
  // The colour table must match the palette at once: an 8-bit platform
  // bitmap whose table happens to be a grey ramp would otherwise be read
  // back as vx8g.
  if (fPixelFormat == vx8p) UpdateTBitmapPalette();
  // The platform's rows are used as they are, whatever BitAlignment says, so
  // no row is ever addressed past the platform's own.
  fRowLen = fBitmap->RowBytes();
  rebuildScanlineTable();
}

// ---- releasing storage -----------------------------------------------------

void TVXBitmap::releaseMemory() noexcept {
  if (fRealMemory && !fEncapsulatedFromMemory) {
    if (fRealMemoryAllocator == vxmaVCL)
      detail::runtimeFree(fRealMemory);
    else
      VXFreePixelMem(fRealMemory);
  }
  fRealMemory = nullptr;
  fMemory = nullptr;
}

void TVXBitmap::releaseFragments() noexcept {
  for (void*& fragment : fFragments)
    if (fragment) VXSystemFree(fragment);
  fFragments.clear();
  fFragmentsCount = 0;
  fRowsPerFragment = 0;
}

void TVXBitmap::releaseFileMappings() {
  void* working = fWorkingMap;
  fWorkingMap = nullptr;
  fWorkingRow = -1;
  std::vector<void*> rows;
  rows.swap(fScanlinesToUnMapPtr);
  fScanlinesToUnMapRow.clear();
  fmemmap->UnMap(working);
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) fmemmap->UnMap(*it);
}

void TVXBitmap::releaseStorage() noexcept {
  // The cached drawing canvas draws on the platform bitmap's canvas.
  releaseVXCanvas();
  // The pixels are being discarded: a write-back that fails on the way loses
  // nothing, and the file buffer ends every mapping even then.
  try {
    releaseFileMappings();
  } catch (...) {
  }
  fWorkingMap = nullptr;
  fWorkingRow = -1;
  fScanlinesToUnMapPtr.clear();
  fScanlinesToUnMapRow.clear();
  try {
    fmemmap->DeAllocate();
  } catch (...) {
  }
  releaseMemory();
  fOwnedBitmap.reset();
  fBitmap = nullptr;
  fBitmapScanlines.clear();
  fBitmapScanlines.shrink_to_fit();
  releaseFragments();
  fEncapsulatedFromTBitmap = false;
  fEncapsulatedFromMemory = false;
}

void TVXBitmap::FreeImage(bool freeAlpha) {
  if (freeAlpha) fAlphaChannel.reset();
  fRGBPalette.clear();
  releaseStorage();
  fWidth = 0;
  fHeight = 0;
  fRowLen = 0;
  fBitCount = 0;
  fChannelCount = 0;
  fFull = false;
  std::vector<uint8_t>().swap(fVirtualBitmapRowBuffer);
  fColorProfile->Clear();
}

void TVXBitmap::Clear() {
  SetWidth(0);
  SetHeight(0);
}

// ---- allocation --------------------------------------------------------------

bool TVXBitmap::Allocate(int32_t ImageWidth, int32_t ImageHeight, TVXPixelFormat ImagePixelFormat) {
  bool result = true;
  const bool unchanged = !fFullReallocate && ImageWidth > 0 && ImageHeight > 0 && ImagePixelFormat != vxnull &&
                         ImageWidth == GetWidth() && ImageHeight == GetHeight() &&
                         ImagePixelFormat == GetPixelFormat() && !IsEmpty();
  if (!unchanged) {
    if (fEncapsulatedFromTBitmap)
      fAlphaChannel.reset();
    else
      FreeImage(true);
    fWidth = ImageWidth;
    fHeight = ImageHeight;
    fPixelFormat = ImagePixelFormat;
    result = obtainStorage();
    if (!result) {
      fWidth = 0;
      fHeight = 0;
    }
  }
  fFullReallocate = false;
  Changed();
  return result;
}

bool TVXBitmap::Allocate(int32_t ImageWidth, int32_t ImageHeight, TColor FillColor, int32_t Alpha) {
  const bool result = Allocate(ImageWidth, ImageHeight, vx24RGB);
  Fill(static_cast<double>(FillColor));
  if (Alpha < 255) {
    if (TVXBitmap* alpha = GetAlphaChannel()) alpha->Fill(static_cast<double>(Alpha));
  }
  return result;
}

// ---- moving storage between bitmaps -------------------------------------------

// Takes Source's storage, geometry and palette; this bitmap's own storage
// must already be released. Source is left without storage.
void TVXBitmap::moveStorageFrom(TVXBitmap& Source) noexcept {
  fmemmap.swap(Source.fmemmap);
  fWorkingMap = std::exchange(Source.fWorkingMap, nullptr);
  fWorkingRow = std::exchange(Source.fWorkingRow, -1);
  fWorkingAccess = Source.fWorkingAccess;
  fScanlinesToUnMapPtr.swap(Source.fScanlinesToUnMapPtr);
  Source.fScanlinesToUnMapPtr.clear();
  fScanlinesToUnMapRow.swap(Source.fScanlinesToUnMapRow);
  Source.fScanlinesToUnMapRow.clear();
  fRGBPalette.swap(Source.fRGBPalette);
  Source.fRGBPalette.clear();
  fPaletteUsed = Source.fPaletteUsed;
  fMemory = std::exchange(Source.fMemory, nullptr);
  fRealMemory = std::exchange(Source.fRealMemory, nullptr);
  fRealMemoryAllocator = Source.fRealMemoryAllocator;
  fBitmap = std::exchange(Source.fBitmap, nullptr);
  releaseVXCanvas();
  fVXCanvas = std::move(Source.fVXCanvas);
  fOwnedBitmap = std::move(Source.fOwnedBitmap);
  fBitmapScanlines.swap(Source.fBitmapScanlines);
  Source.fBitmapScanlines.clear();
  fEncapsulatedFromTBitmap = std::exchange(Source.fEncapsulatedFromTBitmap, false);
  fEncapsulatedFromMemory = std::exchange(Source.fEncapsulatedFromMemory, false);
  fFragments.swap(Source.fFragments);
  Source.fFragments.clear();
  fFragmentsCount = std::exchange(Source.fFragmentsCount, 0);
  fRowsPerFragment = std::exchange(Source.fRowsPerFragment, 0);
  fWidth = std::exchange(Source.fWidth, 0);
  fHeight = std::exchange(Source.fHeight, 0);
  fBitCount = std::exchange(Source.fBitCount, 0);
  fChannelCount = std::exchange(Source.fChannelCount, 0);
  fRowLen = std::exchange(Source.fRowLen, 0);
  fPixelFormat = std::exchange(Source.fPixelFormat, vxnull);
  fFull = std::exchange(Source.fFull, false);
  fLocation = Source.fLocation;
  fOrigin = Source.fOrigin;
  fBitAlignment = Source.fBitAlignment;
}

void TVXBitmap::SwitchTo(TVXBitmap* Target) {
  if (!Target || Target == this) return;
  Target->FreeImage(true);
  Target->moveStorageFrom(*this);
  Target->fAlphaChannel = std::move(fAlphaChannel);
  Target->fIsAlpha = fIsAlpha;
  Target->fDefaultDitherMethod = fDefaultDitherMethod;
  Target->fMemoryAllocator = fMemoryAllocator;
  Target->OnRenderVirtualPixel = OnRenderVirtualPixel;
  Target->fVirtualBitmapProvider = std::move(fVirtualBitmapProvider);
  Target->OnChanged = OnChanged;
  Target->OnProgress = OnProgress;
  Target->fModified = fModified;
  Target->fColorProfile->Assign(fColorProfile.get());
  fColorProfile->Clear();
  // moveStorageFrom handed Target this bitmap's Location and BitAlignment
  // and left them here as they were.
  fOrigin = vxboBOTTOMLEFT;
  fFullReallocate = true;
  std::vector<uint8_t>().swap(fVirtualBitmapRowBuffer);
}

// ---- staged re-layout ----------------------------------------------------------

void TVXBitmap::copySettingsTo(TVXBitmap& Target) const {
  Target.fMinFileSize = fMinFileSize;
  Target.fMemoryAllocator = fMemoryAllocator;
  Target.fOrigin = fOrigin;
  Target.fIsAlpha = fIsAlpha;
  Target.fAccess = fAccess;
  Target.fDefaultDitherMethod = fDefaultDitherMethod;
  Target.fBitAlignment = fBitAlignment;
}

// A bitmap holding new storage for this image (same settings), or nullptr
// when it cannot be had. The size rule may place it elsewhere than asked.
std::unique_ptr<TVXBitmap> TVXBitmap::newStorage(int32_t NewWidth, int32_t NewHeight, TVXPixelFormat NewFormat,
                                                 TVXLocation NewLocation, int32_t NewBitAlignment) const {
  auto staged = std::make_unique<TVXBitmap>();
  copySettingsTo(*staged);
  staged->fLocation = NewLocation;
  staged->fBitAlignment = NewBitAlignment;
  if (!staged->Allocate(NewWidth, NewHeight, NewFormat)) return nullptr;
  staged->fRGBPalette = fRGBPalette;
  if (staged->fPixelFormat == vx8p) staged->fRGBPalette.resize(256);
  staged->fPaletteUsed = fPaletteUsed;
  staged->UpdateTBitmapPalette();
  return staged;
}

// Copies the top-left part both images share, row by row. A vx16g image that
// a platform bitmap holds as vx8g keeps its high bytes (the 16-to-8-bit rule),
// not the raw bytes of its rows.
bool TVXBitmap::copyCommonRowsTo(TVXBitmap& Target) {
  if (Target.IsEmpty()) return true;
  const int32_t rows = IsEmpty() ? 0 : std::max(0, std::min(fHeight, Target.fHeight));
  // GetRow rows still held reach the file before it is read.
  if (rows > 0 && fLocation == vxFile) releaseFileMappings();
  std::optional<detail::AccessScope> readOnly;
  if (rows > 0) readOnly.emplace(*this, TVXDataAccess{vxdRead});
  detail::AccessScope writeOnly(Target, TVXDataAccess{vxdWrite});
  const bool narrow16 = fPixelFormat == vx16g && Target.fPixelFormat == vx8g;
  const int32_t columns = std::min(fWidth, Target.fWidth);
  const int64_t bytes = std::min(fRowLen, Target.fRowLen);
  const int64_t copied = narrow16 ? std::min<int64_t>(columns, Target.fRowLen) : bytes;
  // What the copy does not cover is cleared: the new pixels are painted
  // afterwards pixel by pixel, and the bits that pad a row past its last
  // pixel would otherwise keep whatever the memory held, so the same image
  // would be stored (and saved) with different bytes each time.
  for (int32_t y = 0; y < Target.fHeight; ++y) {
    auto* dest = static_cast<uint8_t*>(Target.GetScanLine(y));
    if (!dest) return false;
    if (y >= rows) {
      std::memset(dest, 0, static_cast<size_t>(Target.fRowLen));
      continue;
    }
    const auto* source = static_cast<const uint8_t*>(GetScanLine(y));
    if (!source) return false;
    if (narrow16) {
      for (int32_t x = 0; x < columns; ++x) dest[x] = source[2 * static_cast<int64_t>(x) + 1];
    } else {
      std::memcpy(dest, source, static_cast<size_t>(bytes));
    }
    if (Target.fRowLen > copied) std::memset(dest + copied, 0, static_cast<size_t>(Target.fRowLen - copied));
  }
  return true;
}

// ---- Location --------------------------------------------------------------------

bool TVXBitmap::SetLocation(TVXLocation Value) {
  if (Value == fLocation || IsVirtual()) return true;
  if (Value > vxTBitmap) return false;
  fFullReallocate = true;
  if (fLocation == vxTBitmap) UpdateFromTBitmap();
  if (IsEmpty()) {
    releaseStorage();
    fLocation = Value;
    return true;
  }
  std::unique_ptr<TVXBitmap> staged = newStorage(fWidth, fHeight, fPixelFormat, Value, fBitAlignment);
  if (!staged) return false;
  if (staged->fLocation == fLocation) return true;
  if (!copyCommonRowsTo(*staged)) return false;
  releaseStorage();
  moveStorageFrom(*staged);
  Changed();
  return true;
}

void TVXBitmap::SetMemoryAllocator(TVXMemoryAllocator Value) {
  FreeImage(true);
  fMemoryAllocator = Value;
}

// ---- BitAlignment --------------------------------------------------------------

bool TVXBitmap::SetBitAlignment(int32_t Value) {
  if (Value == fBitAlignment) return true;
  if (Value <= 0 || Value % 8 != 0) return false;
  bool taken = false;
  if (IsVirtual()) {
    fBitAlignment = Value;
    taken = true;
  } else {
    fFullReallocate = true;
    if (fLocation == vxMemory) {
      if (IsEmpty()) {
        fBitAlignment = Value;
        taken = true;
      } else if (std::unique_ptr<TVXBitmap> staged = newStorage(fWidth, fHeight, fPixelFormat, vxMemory, Value);
                 staged != nullptr && copyCommonRowsTo(*staged)) {
        releaseStorage();
        moveStorageFrom(*staged);
        taken = true;
      }
    }
  }
  Changed();
  return taken;
}

// ---- resizing ----------------------------------------------------------------------

bool TVXBitmap::SetWidth(int32_t Value) { return resizeTo(Value, GetHeight()); }

bool TVXBitmap::SetHeight(int32_t Value) { return resizeTo(GetWidth(), Value); }

bool TVXBitmap::resizeTo(int32_t NewWidth, int32_t NewHeight) {
  const int32_t oldWidth = GetWidth();
  const int32_t oldHeight = GetHeight();
  if (NewWidth == oldWidth && NewHeight == oldHeight) return true;
  if (NewWidth < 0 || NewHeight < 0) return false;

  TVXBitmap* alpha = fAlphaChannel.get();
  const int32_t alphaWidth = alpha ? alpha->GetWidth() : 0;
  const int32_t alphaHeight = alpha ? alpha->GetHeight() : 0;
  // The alpha channel takes the changed dimension, keeping its other one.
  auto resizeAlpha = [&] {
    return !alpha || alpha->resizeTo(NewWidth != oldWidth ? NewWidth : alphaWidth,
                                     NewHeight != oldHeight ? NewHeight : alphaHeight);
  };

  if (IsVirtual()) {
    if (!resizeAlpha()) return false;
    fWidth = NewWidth;
    fHeight = NewHeight;
    Changed();
    return true;
  }

  if (fLocation == vxTBitmap) {
    if (!resizeAlpha()) return false;
    if (!resizePlatformBitmap(NewWidth, NewHeight)) {
      if (alpha) (void)alpha->resizeTo(alphaWidth, alphaHeight);
      return false;
    }
    Changed();
    return true;
  }

  const int32_t keptDimension = NewWidth != oldWidth ? oldHeight : oldWidth;
  if (fPixelFormat != vxnull && keptDimension > 0) {
    std::unique_ptr<TVXBitmap> staged;
    if (NewWidth > 0 && NewHeight > 0) {
      staged = newStorage(NewWidth, NewHeight, fPixelFormat, fLocation, fBitAlignment);
      if (!staged || !copyCommonRowsTo(*staged)) return false;
    }
    if (!resizeAlpha()) return false;
    if (staged) {
      releaseStorage();
      moveStorageFrom(*staged);
      fFullReallocate = false;
    } else {
      // A dimension of 0 leaves no image, as an allocation of it would.
      FreeImage(false);
    }
    fFull = false;
  } else {
    if (!resizeAlpha()) return false;
    fWidth = NewWidth;
    fHeight = NewHeight;
  }
  Changed();
  return true;
}

bool TVXBitmap::resizePlatformBitmap(int32_t NewWidth, int32_t NewHeight) {
  try {
    if (!fBitmap) {
      fOwnedBitmap = std::make_unique<TBitmap>();
      fBitmap = fOwnedBitmap.get();
    }
    // The platform bitmap keeps the overlapping pixels and its colour table
    // across a size change, palette formats included.
    fBitmap->SetSize(NewWidth, NewHeight);
  } catch (const std::exception&) {
    return false;
  }
  UpdateFromTBitmap();
  if (fPixelFormat == vx8g && fBitmap->PixelFormat() == pf8bit) detail::setGrayColorTable(*fBitmap);
  rebuildScanlineTable();
  return true;
}

// ---- saved states --------------------------------------------------------------------

bool TVXBitmap::SaveState() {
  auto saved = std::make_unique<TVXBitmap>();
  SwitchTo(saved.get());
  if (!assignBitmap(*saved)) {
    saved->SwitchTo(this);
    return false;
  }
  fSavedBitmaps.push_back(std::move(saved));
  return true;
}

void TVXBitmap::RestoreState() {
  if (fSavedBitmaps.empty()) return;
  std::unique_ptr<TVXBitmap> saved = std::move(fSavedBitmaps.back());
  fSavedBitmaps.pop_back();
  saved->SwitchTo(this);
}

// ---- borrowed storage -------------------------------------------------------------------

bool TVXBitmap::EncapsulateTBitmap(TBitmap* obj, bool DoFreeImage) {
  // Already held (owned or borrowed): freeing first would destroy it.
  if (obj && obj == fBitmap) {
    UpdateFromTBitmap();
    return true;
  }
  if (DoFreeImage) FreeImage(true);
  if (!obj) return false;
  TVXPixelFormat format;
  switch (obj->PixelFormat()) {
    case pfDevice:
      // Device-dependent rows are laid out as 24-bit ones: only the label
      // changes.
      obj->SetHandleType(bmDIB);
      format = vx24RGB;
      break;
    case pf1bit:
      format = vx1g;
      break;
    case pf8bit:
      format = vx8p;
      break;
    case pf24bit:
      format = vx24RGB;
      break;
    case pf32bit:
      format = vx32RGB;
      break;
    default:
      return false;
  }
  releaseStorage();
  fWidth = obj->Width();
  fHeight = obj->Height();
  fPixelFormat = format;
  if (format == vx8p) {
    const std::vector<TRGBQuad> table = obj->GetPalette();
    fRGBPalette.assign(256, TRGB{});
    for (size_t i = 0; i < table.size() && i < 256; ++i)
      fRGBPalette[i] = TRGB{table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed};
  }
  fBitCount = VXBitsPerPixelOf(format);
  fChannelCount = VXChannelsPerPixelOf(format);
  fRowLen = obj->RowBytes();
  fLocation = vxTBitmap;
  fEncapsulatedFromTBitmap = true;
  fBitmap = obj;
  rebuildScanlineTable();
  return true;
}

bool TVXBitmap::EncapsulateMemory(void* mem, int32_t bmpWidth, int32_t bmpHeight, TVXPixelFormat bmpPixelFormat,
                                  bool DoFreeImage, TVXBitmapOrigin AOrigin) {
  if (DoFreeImage) FreeImage(true);
  if (!mem || bmpWidth <= 0 || bmpHeight <= 0 || bmpPixelFormat == vxnull || bmpPixelFormat > vx32RGB) return false;
  const int32_t bitCount = VXBitsPerPixelOf(bmpPixelFormat);
  const int64_t rowLen = VXCalcRowLen(bmpWidth, bitCount, fBitAlignment);
  int64_t size = 0;
  if (rowLen <= 0 || __builtin_mul_overflow(rowLen, static_cast<int64_t>(bmpHeight), &size)) return false;
  releaseStorage();
  fWidth = bmpWidth;
  fHeight = bmpHeight;
  fPixelFormat = bmpPixelFormat;
  fBitCount = bitCount;
  fChannelCount = VXChannelsPerPixelOf(bmpPixelFormat);
  fRowLen = rowLen;
  fLocation = vxMemory;
  fEncapsulatedFromMemory = true;
  fMemory = static_cast<uint8_t*>(mem);
  fRealMemory = mem;
  fRealMemoryAllocator = vxmaAuto;
  fOrigin = AOrigin;
  if (bmpPixelFormat == vx8p) fRGBPalette.resize(256);
  return true;
}

void TVXBitmap::SetEncapsulatedFromTBitmap(bool Value) {
  if (Value == fEncapsulatedFromTBitmap) return;
  if (Value) {
    // The caller takes the platform bitmap over.
    (void)fOwnedBitmap.release();
  } else if (fBitmap) {
    fOwnedBitmap.reset(fBitmap);
  }
  fEncapsulatedFromTBitmap = Value;
}

}  // namespace varnexa
