/*
 * Keeps many images in one store, a TVXFileBuffer, and maps their blocks into memory on demand. An
 * added image gets a block from placeBlock and a heap record whose address is the handle callers
 * pass back. Callers reach pixels through mapped memory, where mapImage unmaps the longest unused
 * images first, or through a shared TVXBitmap that GetBitmap lends and ReleaseBitmap can write
 * back. While a bitmap is lent, the width, format and bits queries answer from it and not from the
 * store. Resizing the store unmaps every image, so a pointer into a block must not be kept across
 * calls that add or map images.
 */
#include "bitmap/virtual_image_list.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string_view>

#include "bitmap/bitmap.h"
#include "bitmap/packed_dib.h"
#include "foundation/failure.h"
#include "foundation/file_buffer.h"
#include "foundation/image_limits.h"
#include "foundation/pixel_formats.h"
#include "foundation/wide_string_hash.h"
#include "platform/gui/bitmap.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/threads.h"

namespace varnexa {

namespace {

constexpr std::string_view kStreamTag = "VIRTUALIMAGELIST";
constexpr uint8_t kStreamVersion = 1;
// The last field of a record, the identifier hash, starts at byte 52 and takes 4 bytes.
constexpr int64_t kRecordBytes = 56;
// 256 entries of 3 bytes; a vx8p block holds them all even when the bitmap's palette is shorter.
constexpr int64_t kPaletteBytes = 768;
// The hashes are saved in streams, so with another seed the identifiers of lists saved earlier
// would no longer be found.
constexpr uint32_t kIdentifierSeed = 0x9747B28C;
// Block data are copied between stream and store in steps of this size, so a
// claimed length never sizes an allocation by itself.
constexpr int64_t kCopyStep = int64_t{1} << 20;

// Holds the list's lock for a scope, so that each return and each exception leaves it. Public
// methods call one another while holding it, as AddVXBitmap does with AddBlankImage, so the lock
// must let the thread that owns it enter again.
class LockGuard {
public:
  explicit LockGuard(TCriticalSection& Lock) : fLock(Lock) { fLock.Enter(); }
  ~LockGuard() { fLock.Leave(); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

private:
  TCriticalSection& fLock;
};

// The cast checks nothing: a handle must come from this list and its image must still be in it.
TVXVirtualImage* asImage(void* image) noexcept { return static_cast<TVXVirtualImage*>(image); }

const TVXDataAccess kRead{vxdRead};
const TVXDataAccess kWrite{vxdWrite};
// mapImage compares the access as a whole, so an image mapped with kRead is mapped anew when
// CopyFromVXBitmap asks for this one.
const TVXDataAccess kVirtualImageListReadWrite{vxdRead, vxdWrite};

// Row lengths are 64-bit, so their products with a height are computed in 64 bits as well.
int64_t pixelRowLen(int32_t Width, int32_t BitCount) noexcept { return VXCalcRowLen(Width, BitCount, 32); }
int64_t alphaRowLen(int32_t Width) noexcept { return VXCalcRowLen(Width, 8, 32); }

// The block size of an image of that shape; -1 for a shape no image can
// have: a size below 1, a bit count that is not the pixel format's, more
// pixels than the pack's limit.
int64_t blockSizeOf(int32_t Width, int32_t Height, int32_t BitCount, TVXPixelFormat PixelFormat,
                    bool HasAlpha) noexcept {
  // The bit count must agree with the format because rows are sized by the one and interpreted by
  // the other.
  if (Width < 1 || Height < 1 || PixelFormat == vxnull || VXBitsPerPixelOf(PixelFormat) != BitCount) return -1;
  // Widened before multiplying: 70000 x 70000 is 4,900,000,000, which an int32_t cannot hold.
  if (int64_t{Width} * Height > kMaxImagePixels) return -1;
  // Order in the block: pixel rows, palette, alpha flag, alpha rows. A 4 x 2 vx8p image with alpha
  // and 4-byte rows takes 8 + 768 + 1 + 8 = 785 bytes. writeBlock, fillFromMapped and the two
  // offset functions below depend on this order and must change together with it.
  int64_t size = pixelRowLen(Width, BitCount) * Height;
  if (PixelFormat == vx8p) size += kPaletteBytes;
  if (HasAlpha) size += alphaRowLen(Width) * Height + 1;
  return size;
}

// Counted from the start of the block, not of the store; 8 in the 4 x 2 example above.
int64_t paletteOffset(const TVXVirtualImage& Image) noexcept {
  return pixelRowLen(Image.Width, Image.BitCount) * Image.Height;
}

// 776 in the 4 x 2 example; the alpha rows start one byte later, at 777.
int64_t alphaFlagOffset(const TVXVirtualImage& Image) noexcept {
  return paletteOffset(Image) + (Image.PixelFormat == vx8p ? kPaletteBytes : 0);
}

// Writes the block of Bitmap in the block layout, piece by piece, through
// Put(offset, bytes, count).
template <class Put>
void writeBlock(TVXBaseBitmap& Bitmap, bool HasAlpha, Put&& put) {
  const int32_t width = Bitmap.Width();
  const int32_t height = Bitmap.Height();
  // Rows go out gathered in chunks of about a megabyte: a store that is a
  // file then takes a few large writes instead of one per row. The chunk is
  // the thread's from block to block, so a list filled page by page does
  // not have the allocator map and the kernel fault in a fresh megabyte
  // for every page.
  thread_local std::vector<uint8_t> chunk;
  // Drops bytes that a call ended by an exception may have left behind; the capacity stays.
  chunk.clear();
  int64_t chunkAt = 0;
  // chunkAt is the block offset of the chunk's first byte. It moves on with each flush, so the
  // palette and the alpha part land directly behind the rows.
  auto flush = [&] {
    if (!chunk.empty()) put(chunkAt, chunk.data(), static_cast<int64_t>(chunk.size()));
    chunkAt += static_cast<int64_t>(chunk.size());
    chunk.clear();
  };
  // Rows of RowLen bytes, bottom row first, each Source's row cut or padded
  // with zeros to RowLen.
  auto rows = [&](int64_t RowLen, int64_t SourceRowLen, auto&& Line) {
    // With rows of 3000 bytes, 349 fit into 1,048,576, so 1,047,000 bytes go out at a time. A row
    // longer than the chunk size still gives 1 and goes out alone.
    const auto perChunk = static_cast<size_t>(std::max<int64_t>(1, (int64_t{1} << 20) / std::max<int64_t>(RowLen, 1)));
    chunk.reserve(perChunk * static_cast<size_t>(RowLen));
    for (int32_t k = 0; k < height; ++k) {
      const size_t at = chunk.size();
      // The new bytes are zeros, so the padding is defined and a row for which Line returns
      // nullptr is stored as zeros.
      chunk.resize(at + static_cast<size_t>(RowLen), 0);
      if (const void* line = Line(height - 1 - k); line && SourceRowLen > 0)
        std::memcpy(chunk.data() + at, line, static_cast<size_t>(SourceRowLen));
      // Flushes as soon as another row would exceed the reserved size, so the chunk is not
      // reallocated within the loop.
      if (chunk.size() + static_cast<size_t>(RowLen) > perChunk * static_cast<size_t>(RowLen)) flush();
    }
    // Sends the last, partly filled chunk. It must be out before the caller puts the palette or
    // the flag, which bypass the chunk and use chunkAt directly.
    flush();
  };
  const int64_t rowLen = pixelRowLen(width, Bitmap.BitCount());
  // Copies the shorter of the two row lengths, so neither the bitmap's row nor the block's row is
  // overrun.
  rows(rowLen, std::min<int64_t>(rowLen, Bitmap.RowLen()), [&](int32_t Row) { return Bitmap.ScanLine(Row); });
  if (Bitmap.PixelFormat() == vx8p) {
    // Entries beyond the bitmap's palette length stay zero.
    std::array<uint8_t, kPaletteBytes> palette{};
    const int32_t entries = std::min(256, Bitmap.PaletteLength());
    for (int32_t i = 0; i < entries; ++i) {
      const TRGB c = Bitmap.GetPalette(i);
      palette[static_cast<size_t>(i) * 3] = c.b;
      palette[static_cast<size_t>(i) * 3 + 1] = c.g;
      palette[static_cast<size_t>(i) * 3 + 2] = c.r;
    }
    put(chunkAt, palette.data(), kPaletteBytes);
    chunkAt += kPaletteBytes;
  }
  if (!HasAlpha) return;
  // HasAlpha may be true only for a TVXBitmap that has an alpha channel, since neither the cast
  // nor the pointer is checked here. The callers take the flag from the bitmap itself or make the
  // record agree with it first.
  TVXBitmap* alpha = static_cast<TVXBitmap&>(Bitmap).AlphaChannelOpt();
  const uint8_t full = alpha->Full() ? 1 : 0;
  put(chunkAt, &full, 1);
  chunkAt += 1;
  const int64_t alphaLen = alphaRowLen(width);
  rows(alphaLen, std::min<int64_t>(alphaLen, alpha->RowLen()), [&](int32_t Row) { return alpha->ScanLine(Row); });
}

// A bitmap that is not a TVXBitmap counts as having no alpha, which is what permits the downcast
// in writeBlock.
bool bitmapHasAlpha(TVXBaseBitmap& Bitmap) {
  auto* vx = dynamic_cast<TVXBitmap*>(&Bitmap);
  return vx && vx->HasAlphaChannel();
}

// ---- the 56-byte stream record ----------------------------------------------

template <class T>
void putLE(uint8_t* At, T Value) noexcept {
  // Widening a negative value extends its sign, and the low bytes kept are its two's complement:
  // an int32_t of -2 becomes FE FF FF FF, which getLE turns back into -2.
  for (size_t i = 0; i < sizeof(T); ++i) At[i] = static_cast<uint8_t>(static_cast<uint64_t>(Value) >> (8 * i));
}

template <class T>
T getLE(const uint8_t* At) noexcept {
  // Starts with the highest byte, so the result does not depend on the machine's byte order: the
  // bytes 10 01 00 00 (hex) give 0x110, or 272.
  uint64_t v = 0;
  for (size_t i = sizeof(T); i-- > 0;) v = (v << 8) | At[i];
  return static_cast<T>(v);
}

std::array<uint8_t, kRecordBytes> encodeRecord(const TVXVirtualImage& Image) {
  // Zero-filled first, so the gaps between fields (bytes 21 to 23, 34, 35 and 49 to 51) have a
  // defined content.
  std::array<uint8_t, kRecordBytes> r{};
  putLE<int64_t>(&r[0], Image.Position);
  putLE<int64_t>(&r[8], Image.Size);
  // 16: memory (4 bytes) stays zero, nothing is mapped while saving.
  r[20] = Image.Lent ? 1 : 0;
  putLE<int32_t>(&r[24], Image.OriginalWidth);
  putLE<int32_t>(&r[28], Image.OriginalHeight);
  r[32] = Image.HasAlpha ? 1 : 0;
  r[33] = static_cast<uint8_t>(Image.Access.ToBits() & 3);
  putLE<int32_t>(&r[36], Image.Width);
  putLE<int32_t>(&r[40], Image.Height);
  putLE<int32_t>(&r[44], Image.BitCount);
  r[48] = static_cast<uint8_t>(Image.PixelFormat);
  putLE<uint32_t>(&r[52], Image.IdentifierHash);
  return r;
}

// The record, checked: its shape must be one an image can have and its
// size the block size of that shape. Memory and Lent are not trusted.
bool decodeRecord(const uint8_t* r, TVXVirtualImage& Image, std::string& Reason) {
  // The stored position is not read; LoadFromStream assigns a new one. Fields are filled before
  // they are checked, so after a false result the image must be discarded.
  Image.Size = getLE<int64_t>(&r[8]);
  Image.OriginalWidth = getLE<int32_t>(&r[24]);
  Image.OriginalHeight = getLE<int32_t>(&r[28]);
  Image.HasAlpha = r[32] != 0;
  Image.Access = TVXDataAccess::FromBits(r[33] & 3);
  Image.Width = getLE<int32_t>(&r[36]);
  Image.Height = getLE<int32_t>(&r[40]);
  Image.BitCount = getLE<int32_t>(&r[44]);
  const uint8_t format = r[48];
  Image.IdentifierHash = getLE<uint32_t>(&r[52]);
  // Tested on the raw byte, so a value beyond the last known format is not cast to the
  // enumeration.
  if (format > vx32RGB) {
    Reason = "pixel format " + std::to_string(format) + " unknown";
    return false;
  }
  Image.PixelFormat = static_cast<TVXPixelFormat>(format);
  const int64_t expected =
      blockSizeOf(Image.Width, Image.Height, Image.BitCount, Image.PixelFormat, Image.HasAlpha);
  if (expected < 0) {
    Reason = "image of " + std::to_string(Image.Width) + " x " + std::to_string(Image.Height) + " at " +
             std::to_string(Image.BitCount) + " bits is not valid";
    return false;
  }
  // Readers derive their offsets from the shape and not from Size, so a block shorter than its
  // shape demands would be read past its end.
  if (expected != Image.Size) {
    Reason = "block size " + std::to_string(Image.Size) + " does not match the image (" + std::to_string(expected) +
             ")";
    return false;
  }
  return true;
}

// Returns false so that LoadFromStream can report a reason and leave in one statement.
bool failLoad(const std::string& Reason) {
  noteFailure("Virtual image list stream: " + Reason);
  return false;
}

}  // namespace

// ---- life -------------------------------------------------------------------------

TVXVirtualImageList::TVXVirtualImageList(const std::string& Descriptor, bool UseDisk)
    : fUseDisk(UseDisk), fDescriptor(Descriptor), fLock(std::make_unique<TCriticalSection>()) {
  // The store is created at once with fGrowBy bytes. A failure is not reported here: it shows when
  // placeBlock finds no allocated store and the add methods return nullptr.
  fFileBuffer = std::make_unique<TVXFileBuffer>();
  fBufferSize = fGrowBy;
  fStoreEnd = 0;
  sizeStore();
}

TVXVirtualImageList::~TVXVirtualImageList() {
  clearAll();
  fFileBuffer.reset();
}

// ---- mapping -----------------------------------------------------------------------

bool TVXVirtualImageList::mapImage(TVXVirtualImage* Image, TVXDataAccess Access) {
  // Memory mapped with other access is given up first, so the image's address may change and
  // pointers obtained earlier are no longer valid.
  if (Image->Memory && !(Image->Access == Access)) unmapImage(Image);
  if (!Image->Memory) {
    while (fMappedCount > MaxImagesInMemory && !fMappedImages.empty()) unmapImage(fMappedImages.front());
    Image->Memory = fFileBuffer->IsAllocated() ? fFileBuffer->Map(Image->Position, Image->Size, Access) : nullptr;
    if (Image->Memory) {
      // Memory, fMappedImages and fMappedCount change together: an image is in the list exactly
      // while its Memory is set.
      ++fMappedCount;
      fMappedImages.push_back(Image);
    }
    Image->Access = Access;
  } else {
    // Moves the image to the back of the list. The front is thereby the image whose last use lies
    // furthest back, and it is the one unmapped first.
    auto it = std::find(fMappedImages.begin(), fMappedImages.end(), Image);
    if (it != fMappedImages.end()) {
      fMappedImages.erase(it);
      fMappedImages.push_back(Image);
    }
  }
  return Image->Memory != nullptr;
}

// Must run while the buffer still has the size it was mapped at and before the record is
// destroyed, because fMappedImages holds plain pointers to records.
void TVXVirtualImageList::unmapImage(TVXVirtualImage* Image) {
  if (!Image->Memory) return;
  void* memory = Image->Memory;
  Image->Memory = nullptr;
  auto it = std::find(fMappedImages.begin(), fMappedImages.end(), Image);
  if (it != fMappedImages.end()) {
    fMappedImages.erase(it);
    --fMappedCount;
  }
  fFileBuffer->UnMap(memory);
}

// Ends because unmapImage takes the front out of the list. An entry whose Memory were null would
// make unmapImage return early, and this loop would never finish.
void TVXVirtualImageList::unmapAll() {
  while (!fMappedImages.empty()) unmapImage(fMappedImages.front());
}

// ---- placing -----------------------------------------------------------------------

bool TVXVirtualImageList::placeBlock(TVXVirtualImage& Image) {
  // Image.Size must be set already; only Position is assigned here.
  const int64_t size = Image.Size;
  // Holes that touch are joined first.
  for (size_t i = 0; i + 1 < fFreeBlocks.size();) {
    // Compares entries that follow each other in the list, which is in order of deletion. After a
    // join the index stays, so the larger hole is tested against its next neighbour: {0,100},
    // {100,50}, {150,20} become {0,170}.
    if (fFreeBlocks[i].Position + fFreeBlocks[i].Size == fFreeBlocks[i + 1].Position) {
      fFreeBlocks[i].Size += fFreeBlocks[i + 1].Size;
      fFreeBlocks.erase(fFreeBlocks.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    } else {
      ++i;
    }
  }
  // Takes the first hole that is large enough, from its front: a block of 60 bytes in the hole
  // {0,170} gets position 0 and leaves {60,110}.
  for (size_t i = 0; i < fFreeBlocks.size(); ++i) {
    VirtualImageFreeBlock& block = fFreeBlocks[i];
    if (block.Size < size) continue;
    Image.Position = block.Position;
    if (block.Size == size) {
      fFreeBlocks.erase(fFreeBlocks.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      block.Position += size;
      block.Size -= size;
    }
    return true;
  }
  // At the end of the store; the growth step adapts to large images.
  Image.Position = fStoreEnd;
  // With a step of 1000, a last size of 300 and a new block of 2000 bytes the step becomes 2300,
  // so a following image of similar size costs fewer resizes.
  if (fGrowBy < size) fGrowBy = fLastImageSize + size;
  fLastImageSize = size;
  if (fBufferSize < fStoreEnd + size) {
    fBufferSize += fGrowBy;
    // Makes sure that the block fits whatever the step is.
    if (fBufferSize < fStoreEnd + size) fBufferSize = fStoreEnd + size;
    sizeStore();
  }
  fStoreEnd += size;
  // False when sizeStore could not create the store; the position just assigned is then worthless.
  return fFileBuffer->IsAllocated();
}

TVXVirtualImage* TVXVirtualImageList::placeImage(int32_t Width, int32_t Height, int32_t Bitcount,
                                                 TVXPixelFormat PixelFormat, bool HasAlpha) {
  const int64_t size = blockSizeOf(Width, Height, Bitcount, PixelFormat, HasAlpha);
  if (size < 0) return nullptr;
  auto image = std::make_unique<TVXVirtualImage>();
  image->Size = size;
  image->OriginalWidth = Width;
  image->OriginalHeight = Height;
  image->Width = Width;
  image->Height = Height;
  image->HasAlpha = HasAlpha;
  image->Access = kWrite;
  image->BitCount = Bitcount;
  image->PixelFormat = PixelFormat;
  // The record joins fImages only after it has a place: placeBlock may call sizeStore, which can
  // clear fImages and would destroy the record with it.
  if (!placeBlock(*image)) return nullptr;
  TVXVirtualImage* raw = image.get();
  fImages.push_back(std::move(image));
  return raw;
}

// Brings the buffer to fBufferSize. Each call forgets the recorded holes and ends the mappings, so
// callers must fetch Memory again afterwards.
void TVXVirtualImageList::sizeStore() {
  fFreeBlocks.clear();
  if (!fFileBuffer->IsAllocated()) {
    // Without a store the records have no blocks, so they go too. removeImage leaves fImages
    // alone, which keeps this loop valid until the clear that follows.
    for (auto& image : fImages) removeImage(image.get());
    fImages.clear();
    (void)fFileBuffer->AllocateFile(fBufferSize, fDescriptor, fUseDisk);
  } else {
    // No mapped view may remain while the buffer changes its size. The records keep their
    // Position, so mapImage can map them again later.
    unmapAll();
    fFileBuffer->ReAllocateFile(fBufferSize);
  }
}

// Ends the lending and the mapping; taking the record out of fImages is left to the caller. The
// lent bitmap is destroyed whatever its RefCount, so pointers from GetBitmap end here.
void TVXVirtualImageList::removeImage(TVXVirtualImage* Image) {
  for (auto it = fLentBitmaps.begin(); it != fLentBitmaps.end(); ++it) {
    if ((*it)->Image == Image) {
      fLentBitmaps.erase(it);
      // GetBitmap shares one entry per image, so there is no second one to look for.
      break;
    }
  }
  unmapImage(Image);
}

// Lent bitmaps and mappings go first, since unmapping needs both the records and the buffer.
// fBufferSize is not reset, so code that goes on using the list must set it.
void TVXVirtualImageList::clearAll() {
  fLentBitmaps.clear();
  unmapAll();
  fImages.clear();
  fMappedImages.clear();
  fMappedCount = 0;
  fFreeBlocks.clear();
  if (fFileBuffer) fFileBuffer->DeAllocate();
  fStoreEnd = 0;
}

// ---- adding ------------------------------------------------------------------------

void* TVXVirtualImageList::AddBlankImage(int32_t Width, int32_t Height, int32_t Bitcount, TVXPixelFormat PixelFormat,
                                         bool HasAlpha, bool MapNow) {
  LockGuard lock(*fLock);
  TVXVirtualImage* image = placeImage(Width, Height, Bitcount, PixelFormat, HasAlpha);
  // A failed mapping does not withdraw the image: the handle is returned and its Memory is null,
  // which is why callers test Memory before writing.
  if (image && MapNow) mapImage(image, kWrite);
  return image;
}

void* TVXVirtualImageList::AddVXBitmap(TVXBaseBitmap* bitmap) {
  if (!bitmap) return nullptr;
  LockGuard lock(*fLock);
  const bool hasAlpha = bitmapHasAlpha(*bitmap);
  auto* image = asImage(
      AddBlankImage(bitmap->Width(), bitmap->Height(), bitmap->BitCount(), bitmap->PixelFormat(), hasAlpha, true));
  if (image && image->Memory) writeBitmapToMapped(*image, *bitmap);
  return image;
}

void* TVXVirtualImageList::AddVXBitmapNoMap(TVXBaseBitmap* bitmap) {
  if (!bitmap) return nullptr;
  LockGuard lock(*fLock);
  const bool hasAlpha = bitmapHasAlpha(*bitmap);
  auto* image = asImage(
      AddBlankImage(bitmap->Width(), bitmap->Height(), bitmap->BitCount(), bitmap->PixelFormat(), hasAlpha, false));
  if (!image) return nullptr;
  // Known only after placement. The pieces go straight to the store at this offset, so filling a
  // list this way maps nothing and pushes no other image out of memory.
  const int64_t base = image->Position;
  writeBlock(*bitmap, hasAlpha, [&](int64_t offset, const void* bytes, int64_t count) {
    fFileBuffer->CopyFrom(base + offset, bytes, count);
  });
  return image;
}

void* TVXVirtualImageList::AddBitmap(TBitmap* bitmap) {
  if (!bitmap) return nullptr;
  // Lives only for this call. The pixels are copied into the store, so the image does not depend
  // on the platform bitmap afterwards.
  TVXBitmap wrapper;
  if (bitmap->PixelFormat() == pfDevice) {
    wrapper.CopyFromTBitmap(bitmap);
  } else if (!wrapper.EncapsulateTBitmap(bitmap, false)) {
    return nullptr;
  }
  return AddVXBitmap(&wrapper);
}

void* TVXVirtualImageList::AddBitmapRect(TBitmap* bitmap, int32_t xsrc, int32_t ysrc, int32_t dxsrc, int32_t dysrc) {
  if (!bitmap) return nullptr;
  // The rectangle is copied row by row from the bitmap's rows: it must lie
  // inside them.
  if (xsrc < 0 || ysrc < 0 || dxsrc < 1 || dysrc < 1 || int64_t{xsrc} + dxsrc > bitmap->Width() ||
      int64_t{ysrc} + dysrc > bitmap->Height())
    return nullptr;
  int32_t bitCount = 0;
  TVXPixelFormat format = vxnull;
  // Each bit count must be that of its format, or blockSizeOf refuses the shape. pfDevice is
  // treated as 24 bits, as VXCopyVclBitmapRect treats it.
  switch (bitmap->PixelFormat()) {
    case pf1bit: bitCount = 1; format = vx1g; break;
    case pf8bit: bitCount = 8; format = vx8p; break;
    case pfDevice:
    case pf24bit: bitCount = 24; format = vx24RGB; break;
    case pf32bit: bitCount = 32; format = vx32RGB; break;
    default: return nullptr;
  }
  LockGuard lock(*fLock);
  auto* image = asImage(AddBlankImage(dxsrc, dysrc, bitCount, format, false, true));
  // The copy function takes vertical values before horizontal ones: height and width, then ysrc
  // and xsrc, then the buffer's row and column, both 0 here.
  if (image && image->Memory)
    VXCopyVclBitmapRect(image->Memory, pixelRowLen(dxsrc, bitCount), bitCount, 1, dysrc, dxsrc, ysrc, xsrc, 0, 0,
                        bitmap);
  return image;
}

void TVXVirtualImageList::PrepareSpaceFor(int32_t Width, int32_t Height, int32_t Bitcount, int32_t ImageCount) {
  const int64_t rowLen = pixelRowLen(Width, Bitcount);
  if (rowLen <= 0 || Height <= 0 || ImageCount <= 0) return;
  if (int64_t{Width} * Height > kMaxImagePixels) return;
  LockGuard lock(*fLock);
  // Enlarges the store once instead of step by step: ten images of 50 rows of 100 bytes add 50,000
  // bytes. Palettes and alpha are not counted; placeBlock grows the store if they need more.
  fBufferSize += rowLen * Height * ImageCount;
  sizeStore();
}

// ---- filling and reading -------------------------------------------------------------

void TVXVirtualImageList::writeBitmapToMapped(TVXVirtualImage& Image, TVXBaseBitmap& Bitmap) {
  auto* memory = static_cast<uint8_t*>(Image.Memory);
  writeBlock(Bitmap, Image.HasAlpha, [&](int64_t offset, const void* bytes, int64_t count) {
    std::memcpy(memory + offset, bytes, static_cast<size_t>(count));
  });
}

void TVXVirtualImageList::fillFromMapped(TVXVirtualImage& Image, TVXBitmap& Bitmap) {
  // A bitmap that already has the right shape keeps its storage; any other is allocated anew, and
  // if that fails nothing is copied.
  if (Bitmap.Width() != Image.Width || Bitmap.Height() != Image.Height || Bitmap.PixelFormat() != Image.PixelFormat) {
    if (!Bitmap.Allocate(Image.Width, Image.Height, Image.PixelFormat)) return;
  }
  const auto* memory = static_cast<const uint8_t*>(Image.Memory);
  const int64_t rowLen = pixelRowLen(Image.Width, Image.BitCount);
  const int64_t copyLen = std::min<int64_t>(rowLen, Bitmap.RowLen());
  // Stored rows run from the bottom up: in an image of height 3, k = 0 fills row 2 and k = 2 fills
  // row 0.
  for (int32_t k = 0; k < Image.Height; ++k) {
    if (void* line = Bitmap.ScanLine(Image.Height - 1 - k))
      std::memcpy(line, memory + rowLen * k, static_cast<size_t>(copyLen));
  }
  if (Image.PixelFormat == vx8p) {
    const uint8_t* palette = memory + paletteOffset(Image);
    const int32_t entries = std::min(256, Bitmap.PaletteLength());
    for (int32_t i = 0; i < entries; ++i)
      Bitmap.SetPalette(i, TRGB{palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]});
  }
  // A reused bitmap may still carry alpha from earlier content, so it is removed to match the
  // record.
  if (!Image.HasAlpha) {
    Bitmap.RemoveAlphaChannel(false, static_cast<TColor>(16777215));
    return;
  }
  TVXBitmap* alpha = Bitmap.AlphaChannel();
  if (!alpha) return;
  // The flag byte comes first and the alpha rows follow it, hence the + 1 below.
  const uint8_t* flag = memory + alphaFlagOffset(Image);
  const int64_t alphaLen = alphaRowLen(Image.Width);
  const int64_t alphaCopy = std::min<int64_t>(alphaLen, alpha->RowLen());
  for (int32_t k = 0; k < Image.Height; ++k) {
    if (void* line = alpha->ScanLine(Image.Height - 1 - k))
      std::memcpy(line, flag + 1 + alphaLen * k, static_cast<size_t>(alphaCopy));
  }
  alpha->SetFull(*flag != 0);
}

void* TVXVirtualImageList::GetImageBits(void* image, TVXBitmapOrigin& origin) {
  origin = vxboBOTTOMLEFT;
  if (!image) return nullptr;
  LockGuard lock(*fLock);
  // The caller may have changed the lent bitmap, so its memory is given, with its own origin
  // instead of the store's bottom-left one.
  if (TVXVirtualImageBitmap* lent = findLending(asImage(image))) {
    origin = lent->Bitmap->Origin();
    return lent->Bitmap->Memory();
  }
  // The address holds until the image is unmapped, which mapping other images or resizing the
  // store can cause.
  return mapImage(asImage(image), kRead) ? asImage(image)->Memory : nullptr;
}

void* TVXVirtualImageList::GetImagePalette(void* image) {
  if (!image) return nullptr;
  LockGuard lock(*fLock);
  if (TVXVirtualImageBitmap* lent = findLending(asImage(image))) return lent->Bitmap->GetPaletteBuffer();
  TVXVirtualImage* record = asImage(image);
  if (!mapImage(record, kRead)) return nullptr;
  return static_cast<uint8_t*>(record->Memory) + paletteOffset(*record);
}

void* TVXVirtualImageList::GetAlphaBits(void* image, TVXBitmapOrigin& origin) {
  origin = vxboBOTTOMLEFT;
  if (!image) return nullptr;
  LockGuard lock(*fLock);
  TVXVirtualImage* record = asImage(image);
  if (!record->HasAlpha) return nullptr;
  if (TVXVirtualImageBitmap* lent = findLending(record)) {
    TVXBitmap* alpha = lent->Bitmap->AlphaChannelOpt();
    if (!alpha) return nullptr;
    origin = alpha->Origin();
    return alpha->Memory();
  }
  if (!mapImage(record, kRead)) return nullptr;
  uint8_t* flag = static_cast<uint8_t*>(record->Memory) + alphaFlagOffset(*record);
  // nullptr also stands for an alpha channel whose flag says full, not only for a missing one or a
  // failed mapping.
  return *flag != 0 ? nullptr : flag + 1;
}

void TVXVirtualImageList::CopyToVXBitmap(void* image, TVXBitmap* bitmap) {
  if (!image || !bitmap) return;
  LockGuard lock(*fLock);
  TVXVirtualImage* record = asImage(image);
  if (!mapImage(record, kRead)) return;
  // The lent bitmap takes precedence, since it may hold changes not yet written back to the block.
  if (TVXVirtualImageBitmap* lent = findLending(record)) {
    bitmap->AssignEx(lent->Bitmap.get(), false);
    return;
  }
  fillFromMapped(*record, *bitmap);
}

void TVXVirtualImageList::CopyFromVXBitmap(void* image, TVXBitmap* bitmap) {
  if (!image || !bitmap) return;
  LockGuard lock(*fLock);
  TVXVirtualImage* record = asImage(image);
  if (!mapImage(record, kVirtualImageListReadWrite)) return;
  const bool hasAlpha = bitmap->HasAlphaChannel();
  // Another shape needs another block size and layout, so the image moves to a new block. The
  // handle stays the same.
  if (bitmap->Width() != record->Width || bitmap->Height() != record->Height ||
      bitmap->BitCount() != record->BitCount || bitmap->PixelFormat() != record->PixelFormat ||
      hasAlpha != record->HasAlpha) {
    const int64_t size =
        blockSizeOf(bitmap->Width(), bitmap->Height(), bitmap->BitCount(), bitmap->PixelFormat(), hasAlpha);
    if (size < 0) return;
    // Unmapped before the record changes, so that mapImage maps the new block and does not reuse
    // the old address. OriginalWidth and OriginalHeight keep their values.
    unmapImage(record);
    record->Size = size;
    record->Width = bitmap->Width();
    record->Height = bitmap->Height();
    record->BitCount = bitmap->BitCount();
    record->PixelFormat = bitmap->PixelFormat();
    record->HasAlpha = hasAlpha;
    if (!placeBlock(*record)) return;
    if (!mapImage(record, kVirtualImageListReadWrite)) return;
  }
  writeBitmapToMapped(*record, *bitmap);
}

TVXBitmap* TVXVirtualImageList::GetBitmap(void* image) {
  if (!image) return nullptr;
  LockGuard lock(*fLock);
  TVXVirtualImage* record = asImage(image);
  if (!mapImage(record, kRead)) return nullptr;
  TVXVirtualImageBitmap* lent = findLending(record);
  // The first call builds the bitmap from the block; later calls share it. Two calls thus return
  // the same pointer with RefCount 2, and it takes two releases to end the lending.
  if (!lent) {
    auto lending = std::make_unique<TVXVirtualImageBitmap>();
    lending->Image = record;
    lending->Bitmap = std::make_unique<TVXBitmap>();
    fillFromMapped(*record, *lending->Bitmap);
    lent = lending.get();
    fLentBitmaps.push_back(std::move(lending));
  }
  ++lent->RefCount;
  record->Lent = true;
  return lent->Bitmap.get();
}

void TVXVirtualImageList::ReleaseBitmap(TVXBitmap* bitmap, bool changed) {
  if (!bitmap) return;
  LockGuard lock(*fLock);
  // Runs before the lookup, so pixels changed through the platform bitmap are back in the
  // TVXBitmap before it is copied to the store.
  if (bitmap->Location() == vxTBitmap) bitmap->UpdateFromTBitmap();
  TVXVirtualImageBitmap* lent = findLending(bitmap);
  if (!lent) return;
  --lent->RefCount;
  // Written back at each release that reports a change, not only at the last. Without the flag,
  // changes are lost when the lending ends.
  if (changed) CopyFromVXBitmap(lent->Image, bitmap);
  if (lent->RefCount <= 0) {
    // Reset before the erase, which destroys both the entry that lent points to and the bitmap the
    // caller was given.
    lent->Image->Lent = false;
    auto it = std::find_if(fLentBitmaps.begin(), fLentBitmaps.end(),
                           [lent](const auto& entry) { return entry.get() == lent; });
    fLentBitmaps.erase(it);
  }
}

void TVXVirtualImageList::ReleaseBitmapByImage(void* image, bool changed) {
  if (!image) return;
  LockGuard lock(*fLock);
  if (TVXVirtualImageBitmap* lent = findLending(asImage(image))) ReleaseBitmap(lent->Bitmap.get(), changed);
}

// Also decides between bitmap and store in the queries: a result means that the lent bitmap is the
// current state of the image.
TVXVirtualImageBitmap* TVXVirtualImageList::findLending(const TVXVirtualImage* Image) {
  for (auto& entry : fLentBitmaps)
    if (entry->Image == Image) return entry.get();
  return nullptr;
}

TVXVirtualImageBitmap* TVXVirtualImageList::findLending(const TVXBitmap* Bitmap) {
  for (auto& entry : fLentBitmaps)
    if (entry->Bitmap.get() == Bitmap) return entry.get();
  return nullptr;
}

// ---- per image -------------------------------------------------------------------

int32_t TVXVirtualImageList::GetImageWidth(void* image) {
  if (!image) return 0;
  LockGuard lock(*fLock);
  // The lent bitmap may have been resized; the record learns of it only when the bitmap is copied
  // back.
  if (TVXVirtualImageBitmap* lent = findLending(asImage(image))) return lent->Bitmap->Width();
  return asImage(image)->Width;
}

int32_t TVXVirtualImageList::GetImageHeight(void* image) {
  if (!image) return 0;
  LockGuard lock(*fLock);
  if (TVXVirtualImageBitmap* lent = findLending(asImage(image))) return lent->Bitmap->Height();
  return asImage(image)->Height;
}

int32_t TVXVirtualImageList::GetImageBitCount(void* image) {
  if (!image) return 0;
  LockGuard lock(*fLock);
  if (TVXVirtualImageBitmap* lent = findLending(asImage(image))) return lent->Bitmap->BitCount();
  return asImage(image)->BitCount;
}

TVXPixelFormat TVXVirtualImageList::GetImagePixelFormat(void* image) {
  if (!image) return vxnull;
  LockGuard lock(*fLock);
  if (TVXVirtualImageBitmap* lent = findLending(asImage(image))) return lent->Bitmap->PixelFormat();
  return asImage(image)->PixelFormat;
}

int32_t TVXVirtualImageList::GetImageOriginalWidth(void* image) { return image ? asImage(image)->OriginalWidth : 0; }
int32_t TVXVirtualImageList::GetImageOriginalHeight(void* image) {
  return image ? asImage(image)->OriginalHeight : 0;
}
void TVXVirtualImageList::SetImageOriginalWidth(void* image, int32_t Value) {
  if (image) asImage(image)->OriginalWidth = Value;
}
void TVXVirtualImageList::SetImageOriginalHeight(void* image, int32_t Value) {
  if (image) asImage(image)->OriginalHeight = Value;
}

void TVXVirtualImageList::SetImageIdentifier(void* image, const std::string& Value) {
  if (!image) return;
  // An empty identifier is stored as 0, and GetImageByIdentifier does not search for an empty one.
  asImage(image)->IdentifierHash = Value.empty() ? 0 : VXHashWideString(Utf8ToUtf16(Value), kIdentifierSeed);
}

void* TVXVirtualImageList::GetImageByIdentifier(const std::string& value) {
  if (value.empty()) return nullptr;
  const uint32_t hash = VXHashWideString(Utf8ToUtf16(value), kIdentifierSeed);
  LockGuard lock(*fLock);
  // Only hashes are compared, so of several images with equal hashes the first in list order is
  // returned.
  for (auto& image : fImages)
    if (image->IdentifierHash == hash) return image.get();
  return nullptr;
}

int64_t TVXVirtualImageList::GetImageFilePos(void* image) { return image ? asImage(image)->Position : 0; }

// ---- the list ----------------------------------------------------------------------

int32_t TVXVirtualImageList::ImageCount() {
  LockGuard lock(*fLock);
  return static_cast<int32_t>(fImages.size());
}

void* TVXVirtualImageList::GetImageFromIndex(int32_t index) {
  LockGuard lock(*fLock);
  if (index < 0 || index >= static_cast<int32_t>(fImages.size())) return nullptr;
  return fImages[static_cast<size_t>(index)].get();
}

// Compares addresses without reading through the handle, so an unknown pointer or nullptr simply
// gives -1.
int32_t TVXVirtualImageList::FindImageIndex(void* image) {
  LockGuard lock(*fLock);
  for (size_t i = 0; i < fImages.size(); ++i)
    if (fImages[i].get() == image) return static_cast<int32_t>(i);
  return -1;
}

void TVXVirtualImageList::Delete(void* image) {
  LockGuard lock(*fLock);
  // A handle that is not in the list is ignored. Images behind the deleted one move down by one
  // index, while their handles stay valid.
  auto it = std::find_if(fImages.begin(), fImages.end(), [image](const auto& entry) { return entry.get() == image; });
  if (it == fImages.end()) return;
  // The block is noted as a hole while the record still exists; placeBlock can then reuse it.
  fFreeBlocks.push_back({(*it)->Position, (*it)->Size});
  removeImage(it->get());
  fImages.erase(it);
  // With no image left, the store goes back to one growth step and the next image starts at
  // position 0.
  if (fImages.empty()) {
    fBufferSize = fGrowBy;
    fStoreEnd = 0;
    sizeStore();
  }
}

// ---- streams -----------------------------------------------------------------------

void TVXVirtualImageList::SaveToStream(TStream* Stream) {
  LockGuard lock(*fLock);
  // Lent bitmaps are not written back here: the stream gets what the blocks hold, without changes
  // that ReleaseBitmap has not yet stored.
  unmapAll();
  // Tag length (4 bytes), tag (16), version (1) and count (4) make 25 bytes before the records.
  // With two images the blocks therefore start at 25 + 2 * 56 = 137.
  Stream->WriteValue<int32_t>(static_cast<int32_t>(kStreamTag.size()));
  Stream->WriteBuffer(kStreamTag.data(), static_cast<int64_t>(kStreamTag.size()));
  Stream->WriteValue<uint8_t>(kStreamVersion);
  Stream->WriteValue<int32_t>(static_cast<int32_t>(fImages.size()));
  for (const auto& image : fImages) {
    const auto record = encodeRecord(*image);
    Stream->WriteBuffer(record.data(), kRecordBytes);
  }
  // Blocks follow in record order with nothing between them, which is how LoadFromStream
  // recomputes their positions.
  for (const auto& image : fImages) {
    if (image->Size <= 0) continue;
    const int64_t before = Stream->Position();
    fFileBuffer->CopyTo(Stream, image->Position, image->Size);
    // The store may hold fewer bytes than a block claims (a store that could
    // not be sized): the stream still gets the whole block, as zeros.
    int64_t written = Stream->Position() - before;
    static const std::array<uint8_t, 4096> zeros{};
    while (written < image->Size) {
      const int64_t n = std::min<int64_t>(image->Size - written, static_cast<int64_t>(zeros.size()));
      Stream->WriteBuffer(zeros.data(), n);
      written += n;
    }
  }
}

bool TVXVirtualImageList::LoadFromStream(TStream* Stream) {
  if (!Stream) return false;
  LockGuard lock(*fLock);
  try {
    std::array<uint8_t, 4> lengthBytes{};
    if (Stream->Read(lengthBytes.data(), 4) != 4) return failLoad("the stream ends before the tag");
    // The length is compared before the tag is read, so the number in the stream never decides how
    // much is read.
    if (getLE<int32_t>(lengthBytes.data()) != static_cast<int32_t>(kStreamTag.size()))
      return failLoad("not a virtual image list");
    std::string tag(kStreamTag.size(), '\0');
    if (Stream->Read(tag.data(), static_cast<int64_t>(tag.size())) != static_cast<int64_t>(tag.size()) ||
        tag != kStreamTag)
      return failLoad("not a virtual image list");
    uint8_t header[5];
    if (Stream->Read(header, 5) != 5) return failLoad("the stream ends in the header");
    // header[0] is the version, whose value changes nothing.
    const int32_t count = getLE<int32_t>(header + 1);
    // Returns before clearAll, so a stream without images leaves the current ones in place.
    if (count <= 0) return true;

    const int64_t left = streamBytesLeft(*Stream);
    // Multiplied in 64 bits: 3 records need 168 bytes. When left is negative, this test, the
    // reserve and the test on the blocks are skipped.
    if (left >= 0 && int64_t{count} * kRecordBytes > left)
      return failLoad(std::to_string(count) + " records claimed, " + std::to_string(left) + " bytes left");

    // Everything is read into a new store and new records first, so that a
    // stream that fails leaves the list as it was.
    std::vector<std::unique_ptr<TVXVirtualImage>> images;
    if (left >= 0) images.reserve(static_cast<size_t>(count));
    int64_t total = 0;
    std::array<uint8_t, kRecordBytes> record{};
    for (int32_t i = 0; i < count; ++i) {
      if (Stream->Read(record.data(), kRecordBytes) != kRecordBytes)
        return failLoad("the stream ends in record " + std::to_string(i));
      auto image = std::make_unique<TVXVirtualImage>();
      std::string reason;
      if (!decodeRecord(record.data(), *image, reason)) return failLoad("record " + std::to_string(i) + ": " + reason);
      // Positions are assigned without gaps: blocks of 100 and 50 bytes get 0 and 100, and total
      // ends at 150.
      image->Position = total;
      total += image->Size;
      // Tested after each record, so a stream that claims too much is refused before any of its
      // image data is read.
      if (left >= 0 && total > left - int64_t{count} * kRecordBytes)
        return failLoad("the blocks need more bytes than the stream holds");
      images.push_back(std::move(image));
    }

    auto store = std::make_unique<TVXFileBuffer>();
    // Starts with at most kCopyStep bytes; the full size is requested only after the data have
    // been read.
    if (!store->AllocateFile(std::min(total + 1, kCopyStep), fDescriptor, fUseDisk))
      return failLoad("the store cannot be created");
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min(total, kCopyStep)));
    for (int64_t done = 0; done < total;) {
      const int64_t n = std::min<int64_t>(total - done, static_cast<int64_t>(chunk.size()));
      if (Stream->Read(chunk.data(), n) != n) return failLoad("the stream ends in the image data");
      store->CopyFrom(done, chunk.data(), n);
      done += n;
    }
    store->ReAllocateFile(total + 1);

    // From here on the old content is gone: earlier handles, mapped addresses and lent bitmaps are
    // invalid. The old store is released before the new one takes its place.
    clearAll();
    fFileBuffer = std::move(store);
    fImages = std::move(images);
    fBufferSize = total + 1;
    fStoreEnd = total;
    return true;
  } catch (const Exception& e) {
    // Exceptions caught here become a noted failure and a false result, like the other errors.
    return failLoad(e.Message());
  }
}

// ---- platform bitmap rectangles ----------------------------------------------------------

void VXCopyVclBitmapRect(void* Buffer, int64_t BufferRowLen, int32_t BitCount, int32_t Mode, int32_t dy, int32_t dx,
                         int32_t ysrc, int32_t xsrc, int32_t bufy, int32_t bufx, TBitmap* Bitmap) {
  // Mode 1 copies from the bitmap to the buffer, any other value the other way. The rectangle is
  // not checked against either side, so callers must pass one that fits.
  if (!Buffer || !Bitmap || dx <= 0 || dy <= 0) return;
  const TPixelFormat format = Bitmap->PixelFormat();
  const int64_t bitmapRowLen = VXCalcVclRowLen(Bitmap->Width(), format == pfDevice ? pf24bit : format);
  auto* buffer = static_cast<uint8_t*>(Buffer);
  for (int32_t k = 0; k < dy; ++k) {
    // The buffer runs bottom row first: with ysrc 10 and dy 5, k = 0 takes bitmap row 14 and k = 4
    // takes row 10. Rows the bitmap does not supply are skipped.
    auto* bitmapRow = static_cast<uint8_t*>(Bitmap->ScanLine(ysrc + dy - 1 - k));
    uint8_t* bufferRow = buffer + (int64_t{bufy} + k) * BufferRowLen;
    if (!bitmapRow) continue;
    switch (format) {
      case pf1bit:
        // BitCount matters only for 1-bit bitmaps, where 24 asks for each bit to be expanded to
        // three equal bytes.
        if (Mode == 1 && BitCount == 24) {
          for (int32_t x = 0; x < dx; ++x) {
            const int32_t bit = xsrc + x;
            // The leftmost pixel is the highest bit of a byte: pixel 10 lies in byte 1 and is
            // shifted right by 7 - 2 = 5.
            const bool set = (bitmapRow[bit >> 3] >> (7 - (bit & 7))) & 1;
            std::memset(bufferRow + (int64_t{bufx} + x) * 3, set ? 255 : 0, 3);
          }
        } else if (Mode == 1) {
          // Start columns are given in bits, as a run may begin inside a byte; the last argument
          // is the row length of the side being read.
          VXCopyBitRun(bufferRow, bitmapRow, bufx, xsrc, dx, static_cast<int32_t>(bitmapRowLen));
        } else {
          VXCopyBitRun(bitmapRow, bufferRow, xsrc, bufx, dx, static_cast<int32_t>(BufferRowLen));
        }
        break;
      case pf8bit:
        if (Mode == 1) std::memcpy(bufferRow + bufx, bitmapRow + xsrc, static_cast<size_t>(dx));
        else std::memcpy(bitmapRow + xsrc, bufferRow + bufx, static_cast<size_t>(dx));
        break;
      case pfDevice:
      case pf24bit:
        if (Mode == 1)
          std::memcpy(bufferRow + int64_t{bufx} * 3, bitmapRow + int64_t{xsrc} * 3, static_cast<size_t>(dx) * 3);
        else
          std::memcpy(bitmapRow + int64_t{xsrc} * 3, bufferRow + int64_t{bufx} * 3, static_cast<size_t>(dx) * 3);
        break;
      default:
        return;
    }
  }
}

}  // namespace varnexa
