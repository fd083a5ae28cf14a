#pragma once
// TVXVirtualImageList: any number of images of any size and pixel format in
// one temporary-file buffer (or a memory store), with only a bounded number
// of them mapped into memory at a time. Callers hold an image by an opaque
// handle (the address of its record), read or write its bytes, or borrow it
// as a TVXBitmap and give it back.
//
// An image block holds, in this order: the pixel rows, bottom row first,
// each VXCalcRowLen(Width, BitCount, 32) bytes; for vx8p the palette (256
// entries of blue, green, red); with an alpha plane, one flag byte (1 when
// every alpha value is 255) and the alpha rows, bottom row first, each
// VXCalcRowLen(Width, 8, 32) bytes.
//
// The list, mapping, lending and per-image reading operations hold the
// list's lock, so a background loader and the user-interface thread may
// share a list. PrepareSpaceFor, SaveToStream, LoadFromStream, the original
// size and identifier setters and GetImageFilePos take no lock. Memory
// answered by GetImageBits, GetImagePalette and GetAlphaBits stays valid
// until the image is unmapped, which another image's mapping may cause once
// more than MaxImagesInMemory images are mapped.
//
// The stream ("VIRTUALIMAGELIST", version 1), little-endian:
//   int32 16, the 16 tag characters, one version byte, int32 count C,
//   C records of 56 bytes (see virtual_image_list.cpp), then the blocks of
//   the images in list order.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/enumerations.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TBitmap;
class TCriticalSection;
class TStream;
class TVXBaseBitmap;
class TVXBitmap;
class TVXFileBuffer;

// The record of one image; a handle is its address.
struct VARNEXA_API TVXVirtualImage {
  int64_t Position = 0;
  int64_t Size = 0;
  // The memory copy while mapped.
  void* Memory = nullptr;
  bool Lent = false;
  // Free for the caller; set to the image size when the image is made.
  int32_t OriginalWidth = 0;
  int32_t OriginalHeight = 0;
  bool HasAlpha = false;
  // The access the current mapping was made with.
  TVXDataAccess Access;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitCount = 0;
  TVXPixelFormat PixelFormat = vxnull;
  // Hash of the caller's text identifier; 0 for none.
  uint32_t IdentifierHash = 0;
};

// A hole left by a deleted image.
struct VARNEXA_API VirtualImageFreeBlock {
  int64_t Position = 0;
  int64_t Size = 0;
};

// An image handed out as a bitmap, with the number of borrowers.
struct VARNEXA_API TVXVirtualImageBitmap {
  TVXVirtualImage* Image = nullptr;
  std::unique_ptr<TVXBitmap> Bitmap;
  int32_t RefCount = 0;
};

class VARNEXA_API TVXVirtualImageList : public TObject {
public:
  // The store lives in a nameless temporary file when UseDisk (its drawn
  // name starts with Descriptor; see TVXFileBuffer), in memory otherwise.
  TVXVirtualImageList(const std::string& Descriptor, bool UseDisk);
  ~TVXVirtualImageList() override;
  TVXVirtualImageList(const TVXVirtualImageList&) = delete;
  TVXVirtualImageList& operator=(const TVXVirtualImageList&) = delete;

  // Most images mapped at once is MaxImagesInMemory + 1.
  int32_t MaxImagesInMemory = 10;

  // ---- adding: the new handle, or nullptr when the image cannot be made --

  // Reserves a block for an image of that shape; with MapNow the image is
  // mapped for writing at once, so the caller can fill Memory. nullptr for a
  // negative size, a bit count that is not the pixel format's, or more
  // pixels than the pack's limit.
  void* AddBlankImage(int32_t Width, int32_t Height, int32_t Bitcount, TVXPixelFormat PixelFormat, bool HasAlpha,
                      bool MapNow);
  // A copy of the bitmap, filled through a mapping (nothing is filled when
  // the mapping fails).
  void* AddVXBitmap(TVXBaseBitmap* bitmap);
  // The same copy written straight into the store, row by row.
  void* AddVXBitmapNoMap(TVXBaseBitmap* bitmap);
  void* AddBitmap(TBitmap* bitmap);
  // A rectangle of a 1-, 8- or 24-bit platform bitmap (see
  // VXCopyVclBitmapRect); the rectangle must lie inside the bitmap.
  void* AddBitmapRect(TBitmap* bitmap, int32_t xsrc, int32_t ysrc, int32_t dxsrc, int32_t dysrc);
  // Grows the store so that ImageCount images of that shape fit without
  // further growth (palette and alpha not counted).
  void PrepareSpaceFor(int32_t Width, int32_t Height, int32_t Bitcount, int32_t ImageCount);

  // ---- reading and writing -----------------------------------------------

  // The pixel rows (bottom row first, origin vxboBOTTOMLEFT), or a lent
  // image's bitmap memory and origin; nullptr when mapping fails.
  void* GetImageBits(void* image, TVXBitmapOrigin& origin);
  void* GetImagePalette(void* image);
  // nullptr without alpha and when the stored plane was entirely opaque.
  void* GetAlphaBits(void* image, TVXBitmapOrigin& origin);
  void CopyToVXBitmap(void* image, TVXBitmap* bitmap);
  // Writes the bitmap into the image, placing it anew when its shape
  // differs from the record.
  void CopyFromVXBitmap(void* image, TVXBitmap* bitmap);
  // Lends the image as a bitmap (the same one to every borrower); nullptr
  // when it cannot be mapped. Give it back with ReleaseBitmap.
  TVXBitmap* GetBitmap(void* image);
  // With changed the bitmap is written back at this release.
  void ReleaseBitmap(TVXBitmap* bitmap, bool changed);
  void ReleaseBitmapByImage(void* image, bool changed);

  // ---- per image ---------------------------------------------------------

  int32_t GetImageWidth(void* image);
  int32_t GetImageHeight(void* image);
  int32_t GetImageBitCount(void* image);
  TVXPixelFormat GetImagePixelFormat(void* image);
  int32_t GetImageOriginalWidth(void* image);
  int32_t GetImageOriginalHeight(void* image);
  void SetImageOriginalWidth(void* image, int32_t Value);
  void SetImageOriginalHeight(void* image, int32_t Value);
  void SetImageIdentifier(void* image, const std::string& Value);
  // The first image whose identifier hash equals that of value (only
  // hashes are compared); nullptr for an empty value.
  void* GetImageByIdentifier(const std::string& value);
  int64_t GetImageFilePos(void* image);

  // ---- the list ----------------------------------------------------------

  int32_t ImageCount();
  // nullptr for -1 and for any index outside the list.
  void* GetImageFromIndex(int32_t index);
  int32_t FindImageIndex(void* image);
  // Leaves a free block; deleting the last image shrinks the store.
  void Delete(void* image);

  // ---- streams -----------------------------------------------------------

  void SaveToStream(TStream* Stream);
  // False for a foreign stream and for data that do not hold together (a
  // record whose size does not match its shape, more data claimed than the
  // stream holds, a stream that ends early); the reason goes to the
  // innermost FailureScope and the list is then as it was. A count of 0 or
  // less keeps the images and answers True.
  [[nodiscard]] bool LoadFromStream(TStream* Stream);

  // For tests and the multi-image view: images with a memory copy now.
  int32_t mappedCount() const noexcept { return fMappedCount; }

private:
  bool mapImage(TVXVirtualImage* Image, TVXDataAccess Access);
  void unmapImage(TVXVirtualImage* Image);
  void unmapAll();
  TVXVirtualImage* placeImage(int32_t Width, int32_t Height, int32_t Bitcount, TVXPixelFormat PixelFormat,
                              bool HasAlpha);
  bool placeBlock(TVXVirtualImage& Image);
  void sizeStore();
  void removeImage(TVXVirtualImage* Image);
  void clearAll();
  TVXVirtualImageBitmap* findLending(const TVXVirtualImage* Image);
  TVXVirtualImageBitmap* findLending(const TVXBitmap* Bitmap);
  void fillFromMapped(TVXVirtualImage& Image, TVXBitmap& Bitmap);
  void writeBitmapToMapped(TVXVirtualImage& Image, TVXBaseBitmap& Bitmap);

  std::unique_ptr<TVXFileBuffer> fFileBuffer;
  bool fUseDisk;
  std::string fDescriptor;
  int64_t fBufferSize = 0;
  int64_t fStoreEnd = 0;
  int64_t fGrowBy = 262144;
  int64_t fLastImageSize = 0;
  std::vector<std::unique_ptr<TVXVirtualImage>> fImages;
  std::vector<TVXVirtualImage*> fMappedImages;
  int32_t fMappedCount = 0;
  std::vector<VirtualImageFreeBlock> fFreeBlocks;
  std::vector<std::unique_ptr<TVXVirtualImageBitmap>> fLentBitmaps;
  std::unique_ptr<TCriticalSection> fLock;
};

// Copies a rectangle between a platform bitmap and a bottom-up row buffer:
// buffer row k (from row bufy) pairs with bitmap row ysrc + dy - 1 - k. Mode
// 1 copies bitmap to buffer, mode 0 the other way. 1-bit bitmaps move bits
// at bit offsets xsrc and bufx (mode 1 into a 24-bit buffer widens each bit
// to three bytes of 255 or 0); 8-bit bitmaps dx bytes, 24-bit bitmaps
// dx x 3 bytes. Other pixel formats copy nothing. The caller keeps the
// rectangle inside both.
VARNEXA_API void VXCopyVclBitmapRect(void* Buffer, int64_t BufferRowLen, int32_t BitCount, int32_t Mode, int32_t dy, int32_t dx,
                         int32_t ysrc, int32_t xsrc, int32_t bufy, int32_t bufx, TBitmap* Bitmap);

}  // namespace varnexa
