#pragma once
// TVXWorkBitmap: the scratch raster of the processing routines. Any bit count,
// rows 32-bit aligned, in one pixel block or, when no block of that size can
// be had, in row fragments.
//
// Addressing is a few arithmetic steps without checks, since processing loops
// call it per pixel: rows and columns must lie inside the raster, and the
// raster must hold an image.

#include <cstdint>
#include <vector>

#include "foundation/pixel_records.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class VARNEXA_API TVXWorkBitmap : public TObject {
public:
  // Allocates when BmpWidth and BmpHeight are both positive; otherwise the
  // raster stays empty.
  TVXWorkBitmap(int32_t BmpWidth, int32_t BmpHeight, int32_t BmpBitCount);
  ~TVXWorkBitmap() override;
  TVXWorkBitmap(const TVXWorkBitmap&) = delete;
  TVXWorkBitmap& operator=(const TVXWorkBitmap&) = delete;

  // The same width, height and bit count as now keep the pixels; anything
  // else discards them (a new block is zero-filled only from 1 MiB on, and
  // fragments always are). A width or height of 0 leaves the raster empty.
  // Raises EVXException for a negative size or a bit count that is not
  // positive, and EOutOfMemory when neither a block nor fragments can be had
  // (the raster then records the sizes but holds no pixels).
  void AllocateBits(int32_t BmpWidth, int32_t BmpHeight, int32_t BmpBitCount);
  void FreeBits() noexcept;

  // A block is stored bottom-up, fragments top-down.
  uint8_t* GetScanline(int32_t row) const noexcept {
    if (!fFragments.empty())
      return static_cast<uint8_t*>(fFragments[static_cast<size_t>(row / fRowsPerFragment)]) +
             static_cast<int64_t>(row % fRowsPerFragment) * fRowLen;
    return fBits + (static_cast<int64_t>(fHeight) - row - 1) * fRowLen;
  }
  uint8_t* GetPByte(int32_t row, int32_t col) const noexcept { return GetScanline(row) + col; }
  uint16_t* GetPWord(int32_t row, int32_t col) const noexcept {
    return reinterpret_cast<uint16_t*>(GetScanline(row) + 2 * static_cast<int64_t>(col));
  }
  PRGB GetPRGB(int32_t row, int32_t col) const noexcept {
    return reinterpret_cast<PRGB>(GetScanline(row) + 3 * static_cast<int64_t>(col));
  }
  float* GetPSingle(int32_t row, int32_t col) const noexcept {
    return reinterpret_cast<float*>(GetScanline(row) + 4 * static_cast<int64_t>(col));
  }
  int32_t* GetPInteger(int32_t row, int32_t col) const noexcept {
    return reinterpret_cast<int32_t*>(GetScanline(row) + 4 * static_cast<int64_t>(col));
  }
  double* GetPDouble(int32_t row, int32_t col) const noexcept {
    return reinterpret_cast<double*>(GetScanline(row) + 8 * static_cast<int64_t>(col));
  }
  // Bits run from the most significant one first, as in one-bit images.
  void SetBit(int32_t row, int32_t col, int32_t value) noexcept {
    uint8_t& byte = GetScanline(row)[col / 8];
    const auto mask = static_cast<uint8_t>(0x80u >> (col % 8));
    byte = value != 0 ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
  }

  int32_t Width() const noexcept { return fWidth; }
  int32_t Height() const noexcept { return fHeight; }
  int32_t BitCount() const noexcept { return fBitCount; }
  int64_t Rowlen() const noexcept { return fRowLen; }
  // The single pixel block; nullptr without an image or with fragments.
  uint8_t* Bits() const noexcept { return fBits; }

private:
  bool allocateFragments();
  void releaseFragments() noexcept;

  int32_t fWidth = 0;
  int32_t fHeight = 0;
  int32_t fBitCount = 0;
  int64_t fRowLen = 0;
  uint8_t* fBits = nullptr;
  int32_t fRowsPerFragment = 0;
  std::vector<void*> fFragments;
};

}  // namespace varnexa
