#pragma once
// TVXDibbitmap: a device-independent bitmap section held together with the
// memory device context it is selected into, so that drawing calls on HDC
// and direct access through Bits work on the same bytes. One-bit (pixel 0
// black, 1 white) and 24-bit (blue, green, red) images only; rows bottom-up,
// each padded to 4 bytes.

#include <cstdint>

#include "bitmap/base_bitmap.h"
#include "foundation/definitions.h"
#include "platform/gui/gdi_handles.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TBitmap;

class VARNEXA_API TVXDibbitmap : public TVXBaseBitmap {
public:
  TVXDibbitmap();
  ~TVXDibbitmap() override;

  // Replaces any image by a new zeroed one of BmpBitCount bits per pixel.
  // False for a width or height of 0 (the image stays) and when the sizes do
  // not fit a section (each at most 2^31 - 1, the pixel bytes at most
  // 2^32 - 1; the image stays). False too when the platform refuses the
  // context or the section: the image is then gone and the sizes recorded
  // without pixels until the next allocation.
  [[nodiscard]] bool AllocateBits(uint32_t BmpWidth, uint32_t BmpHeight, uint32_t BmpBitCount);
  void FreeBits() noexcept;

  // Row 0 is the last row in memory. nullptr outside the image.
  void* GetScanLine(int32_t Row) override;
  int32_t GetBitCount() override { return static_cast<int32_t>(fBitCount); }
  int32_t GetHeight() override { return static_cast<int32_t>(fHeight); }
  int32_t GetWidth() override { return static_cast<int32_t>(fWidth); }
  // The section cannot be resized: both raise EVXException.
  bool SetWidth(int32_t Value) override;
  bool SetHeight(int32_t Value) override;
  TVXPixelFormat GetPixelFormat() override;
  int64_t GetRowLen() override { return fRowLen; }
  // The two-entry colour table of the section is not a palette.
  void* GetPaletteBuffer() override { return nullptr; }
  TRGB GetPalette(int32_t) override { return TRGB{}; }
  void SetPalette(int32_t, const TRGB&) override {}
  int32_t GetPaletteLen() override { return 0; }
  int32_t GetPaletteUsed() override { return 0; }
  void SetPaletteUsed(int32_t) override {}
  // vx1g and vx24RGB only; any other format is false and changes nothing.
  [[nodiscard]] bool Allocate(int32_t ImageWidth, int32_t ImageHeight, TVXPixelFormat ImagePixelFormat) override;
  // Not available on a section: raises EVXException.
  [[nodiscard]] bool Allocate(int32_t ImageWidth, int32_t ImageHeight, TColor FillColor, int32_t Alpha) override;
  // Copies another TVXDibbitmap's image; an empty source, any other object
  // and the bitmap itself change nothing.
  void Assign(TObject* Source) override;
  void AssignImage(TVXBaseBitmap* Source) override { Assign(Source); }
  void CopyPaletteTo(TVXBaseBitmap*) override {}

  // Makes Dest an independent copy with the same row bytes (1, 24 or 32
  // bits; other bit counts keep Dest's format).
  void CopyToTBitmap(TBitmap* Dest);

  varnexa::HDC HDC() const noexcept { return fHDC; }
  HBITMAP DIB() const noexcept { return fDIB; }
  // The section's pixel bytes, owned by the platform.
  void* Bits() const noexcept { return fBits; }
  int64_t Rowlen() const noexcept { return fRowLen; }

private:
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  uint32_t fBitCount = 0;
  int64_t fRowLen = 0;
  varnexa::HDC fHDC = nullptr;
  HBITMAP fDIB = nullptr;
  TBitmapInfoHeader256 fBitmapInfoHeader1;
  void* fBits = nullptr;
};

}  // namespace varnexa
