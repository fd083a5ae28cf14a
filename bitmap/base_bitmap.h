#pragma once
// The abstract raster every bitmap of the pack derives from: rows by address,
// size, pixel format, palette, allocation and copying.

#include <cstdint>

#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "platform/gui/colors.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class VARNEXA_API TVXBaseBitmap : public TObject {
public:
  TVXBaseBitmap() = default;
  TVXBaseBitmap(const TVXBaseBitmap&) = delete;
  TVXBaseBitmap& operator=(const TVXBaseBitmap&) = delete;
  ~TVXBaseBitmap() override = default;

  // Address of image row Row, 0 at the top; nullptr when there is none.
  virtual void* GetScanLine(int32_t Row) = 0;
  virtual int32_t GetBitCount() = 0;
  virtual int32_t GetHeight() = 0;
  virtual int32_t GetWidth() = 0;
  // Resize keeping the pixels; false when the new size cannot be had, and the
  // image is then as it was.
  virtual bool SetWidth(int32_t Value) = 0;
  virtual bool SetHeight(int32_t Value) = 0;
  virtual TVXPixelFormat GetPixelFormat() = 0;
  // Bytes per row, padding included.
  virtual int64_t GetRowLen() = 0;
  virtual void* GetPaletteBuffer() = 0;
  virtual TRGB GetPalette(int32_t index) = 0;
  virtual void SetPalette(int32_t index, const TRGB& Value) = 0;
  virtual int32_t GetPaletteLen() = 0;
  virtual int32_t GetPaletteUsed() = 0;
  virtual void SetPaletteUsed(int32_t Value) = 0;
  // New size and format, pixel content undefined. False when no storage can
  // be had; callers test it (or IsEmpty).
  [[nodiscard]] virtual bool Allocate(int32_t ImageWidth, int32_t ImageHeight, TVXPixelFormat ImagePixelFormat) = 0;
  // vx24RGB filled with FillColor, and an alpha channel of Alpha when it is
  // below 255.
  [[nodiscard]] virtual bool Allocate(int32_t ImageWidth, int32_t ImageHeight, TColor FillColor, int32_t Alpha) = 0;
  virtual void Assign(TObject* Source) = 0;
  virtual void AssignImage(TVXBaseBitmap* Source) = 0;
  virtual void CopyPaletteTo(TVXBaseBitmap* Dest) = 0;

  void* ScanLine(int32_t Row) { return GetScanLine(Row); }
  int32_t BitCount() { return GetBitCount(); }
  int32_t Height() { return GetHeight(); }
  int32_t Width() { return GetWidth(); }
  TVXPixelFormat PixelFormat() { return GetPixelFormat(); }
  int64_t RowLen() { return GetRowLen(); }
  int32_t PaletteLength() { return GetPaletteLen(); }
  int32_t PaletteUsed() { return GetPaletteUsed(); }

  // The access that row mappings of file-backed storage ask for: vxdRead
  // fills a mapped row from the file, vxdWrite writes it back.
  TVXDataAccess Access() const noexcept { return fAccess; }
  void SetAccess(TVXDataAccess Value) noexcept { fAccess = Value; }

protected:
  TVXDataAccess fAccess;
};

}  // namespace varnexa
