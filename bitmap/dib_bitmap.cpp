// The DIB-section bitmap over the platform layer's sections and memory
// contexts.

#include "bitmap/dib_bitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/pixel_formats.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/gdi.h"

namespace varnexa {

TVXDibbitmap::TVXDibbitmap() {
  // These four header values are fixed for the object's life; AllocateBits fills in only the
  // fields that depend on size and depth. 40 is the byte size of the plain information header,
  // without the colour table.
  fBitmapInfoHeader1.biSize = 40;
  fBitmapInfoHeader1.biPlanes = 1;
  fBitmapInfoHeader1.biCompression = BI_RGB;
  // Colour table: entry 0 black, entry 1 white, so a one-bit pixel 1 is white.
  std::fill(fBitmapInfoHeader1.Palette + 4, fBitmapInfoHeader1.Palette + 7, uint8_t{255});
}

TVXDibbitmap::~TVXDibbitmap() { FreeBits(); }

// Every check on the arguments runs before FreeBits, so a refused request costs the caller
// nothing; past that point the old pixels cannot be brought back.
bool TVXDibbitmap::AllocateBits(uint32_t BmpWidth, uint32_t BmpHeight, uint32_t BmpBitCount) {
  if (BmpWidth == 0 || BmpHeight == 0) return false;
  constexpr uint32_t maxSide = std::numeric_limits<int32_t>::max();
  // The header holds the sides as signed values (a negative height would turn
  // the rows top-down) and the image size in 32 bits.
  if (BmpWidth > maxSide || BmpHeight > maxSide || BmpBitCount == 0 || BmpBitCount > 32) return false;
  // Rows are rounded up to 32 bits: 5 pixels of 24 bits are 120 bits, stored as 128, which gives
  // 16 bytes.
  const int64_t rowLen = VXCalcRowLen(static_cast<int32_t>(BmpWidth), static_cast<int32_t>(BmpBitCount), 32);
  // Dividing the limit avoids forming the product first: a row of nearly 2^33 bytes times nearly
  // 2^31 rows would overflow even int64_t.
  if (rowLen > std::numeric_limits<uint32_t>::max() / BmpHeight) return false;
  const int64_t imageSize = rowLen * BmpHeight;

  // Must precede the assignments below, because it sets the width, height and bit count back to 0.
  FreeBits();
  fBitCount = BmpBitCount;
  fWidth = BmpWidth;
  fHeight = BmpHeight;
  fRowLen = rowLen;
  fHDC = CreateCompatibleDC(nullptr);
  if (fHDC == nullptr) return false;
  fBitmapInfoHeader1.biBitCount = static_cast<uint16_t>(BmpBitCount);
  fBitmapInfoHeader1.biWidth = static_cast<int32_t>(BmpWidth);
  // The positive height makes the section bottom-up, which the arithmetic in GetScanLine relies
  // on.
  fBitmapInfoHeader1.biHeight = static_cast<int32_t>(BmpHeight);
  fBitmapInfoHeader1.biSizeImage = static_cast<uint32_t>(imageSize);

  BITMAPINFO info;
  info.bmiHeader.biSize = fBitmapInfoHeader1.biSize;
  info.bmiHeader.biWidth = fBitmapInfoHeader1.biWidth;
  info.bmiHeader.biHeight = fBitmapInfoHeader1.biHeight;
  info.bmiHeader.biPlanes = fBitmapInfoHeader1.biPlanes;
  info.bmiHeader.biBitCount = fBitmapInfoHeader1.biBitCount;
  info.bmiHeader.biCompression = fBitmapInfoHeader1.biCompression;
  info.bmiHeader.biSizeImage = fBitmapInfoHeader1.biSizeImage;
  info.bmiHeader.biClrUsed = fBitmapInfoHeader1.biClrUsed;
  info.bmiHeader.biClrImportant = fBitmapInfoHeader1.biClrImportant;
  for (int i = 0; i < 2; ++i) {
    const uint8_t* entry = fBitmapInfoHeader1.Palette + 4 * i;
    info.bmiColors[i] = TRGBQuad{entry[0], entry[1], entry[2], entry[3]};
  }
  // With no file mapping passed, the system allocates the pixel memory itself and stores its
  // address in fBits. That memory lives exactly as long as fDIB.
  fDIB = CreateDIBSection(fHDC, &info, DIB_RGB_COLORS, &fBits, nullptr, 0);
  if (fDIB == nullptr) {
    // The context stays in fHDC here; the next FreeBits, at the latest in the destructor, deletes
    // it.
    fBits = nullptr;
    return false;
  }
  SelectObject(fHDC, fDIB);
  return true;
}

void TVXDibbitmap::FreeBits() noexcept {
  // The context goes first so that the section is no longer selected when it
  // is freed.
  varnexa::HDC dc = fHDC;
  HBITMAP dib = fDIB;
  fHDC = nullptr;
  fDIB = nullptr;
  if (dc != nullptr) DeleteDC(dc);
  if (dib != nullptr) DeleteObject(dib);
  // The pixel memory went with the section, so the pointer is only cleared, not freed.
  fBits = nullptr;
  fWidth = 0;
  fHeight = 0;
  fBitCount = 0;
}

void* TVXDibbitmap::GetScanLine(int32_t Row) {
  if (fBits == nullptr || Row < 0 || static_cast<uint32_t>(Row) >= fHeight) return nullptr;
  // Flips the row number for bottom-up storage: with 3 rows, row 0 starts at 2 * fRowLen and row 2
  // at offset 0.
  return static_cast<uint8_t*>(fBits) + (static_cast<int64_t>(fHeight) - Row - 1) * fRowLen;
}

bool TVXDibbitmap::SetWidth(int32_t) { throw EVXException("Cannot resize TVXDibBitmap"); }

bool TVXDibbitmap::SetHeight(int32_t) { throw EVXException("Cannot resize TVXDibBitmap"); }

TVXPixelFormat TVXDibbitmap::GetPixelFormat() {
  switch (fBitCount) {
    case 1:
      return vx1g;
    case 24:
      return vx24RGB;
    default:
      // Reached with no image (bit count 0) and also for depths that AllocateBits accepts but that
      // have no format here, such as 32.
      return vxnull;
  }
}

bool TVXDibbitmap::Allocate(int32_t ImageWidth, int32_t ImageHeight, TVXPixelFormat ImagePixelFormat) {
  // Tested before the casts, which would turn -1 into 4294967295. A side of 0 passes here and is
  // refused by AllocateBits.
  if (ImageWidth < 0 || ImageHeight < 0) return false;
  switch (ImagePixelFormat) {
    case vx1g:
      return AllocateBits(static_cast<uint32_t>(ImageWidth), static_cast<uint32_t>(ImageHeight), 1);
    case vx24RGB:
      return AllocateBits(static_cast<uint32_t>(ImageWidth), static_cast<uint32_t>(ImageHeight), 24);
    default:
      return false;
  }
}

bool TVXDibbitmap::Allocate(int32_t, int32_t, TColor, int32_t) {
  throw EVXException("Allocate with a fill colour is not available on TVXDibBitmap");
}

void TVXDibbitmap::Assign(TObject* Source) {
  auto* source = dynamic_cast<TVXDibbitmap*>(Source);
  // Self-assignment has to stop here, since AllocateBits would free the very pixels about to be
  // copied.
  if (source == nullptr || source == this) return;
  // A freed source has width 0, so AllocateBits refuses it before touching this image. Equal width
  // and depth give equal row lengths, so one block copy covers all rows with their padding.
  if (AllocateBits(source->fWidth, source->fHeight, source->fBitCount) && source->fBits != nullptr)
    std::memcpy(fBits, source->fBits, static_cast<size_t>(fRowLen * fHeight));
}

void TVXDibbitmap::CopyToTBitmap(TBitmap* Dest) {
  if (Dest == nullptr) return;
  // Shrinking first means that the format change does not have to deal with Dest's old image at
  // full size.
  Dest->SetWidth(1);
  Dest->SetHeight(1);
  switch (fBitCount) {
    case 1:
      Dest->SetPixelFormat(pf1bit);
      break;
    case 24:
      Dest->SetPixelFormat(pf24bit);
      break;
    case 32:
      Dest->SetPixelFormat(pf32bit);
      break;
    default:
      break;
  }
  Dest->SetWidth(static_cast<int32_t>(fWidth));
  Dest->SetHeight(static_cast<int32_t>(fHeight));
  // Dest has already taken the sizes by now, so a source without pixels still passes on its
  // dimensions.
  if (fBits == nullptr) return;
  // A destination format that kept its own bit count may have shorter rows.
  const int64_t count = std::min(fRowLen, Dest->RowBytes());
  // Rows are matched by number through both accessors, so the copy does not depend on the order in
  // which Dest stores its rows.
  for (uint32_t i = 0; i < fHeight; ++i)
    std::memcpy(Dest->ScanLine(static_cast<int32_t>(i)), GetScanLine(static_cast<int32_t>(i)),
                static_cast<size_t>(count));
}

}  // namespace varnexa
