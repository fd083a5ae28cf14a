#pragma once
// The platform bitmap: our own device-independent pixel buffer, rows padded
// to 4 bytes and stored bottom-up (ScanLine(0), the top row, is the last row
// in memory), in 1, 4, 8, 15, 16, 24 or 32 bits per pixel with a colour table
// for the palette formats. Code above this layer may wrap the rows in place.
//
// pfDevice, the format of a new bitmap, stands for "whatever the screen
// uses"; here it is laid out as 24 bits on every machine, so results do not
// depend on the display. pf15bit and pf16bit are 16-bit pixels with 5-5-5 and
// 5-6-5 masks.
//
// New pixels (a new bitmap, the area gained by growing one) are zero, black
// in the default colour tables. A size change keeps the pixels of the
// overlapping top-left area; a format change converts them.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/gui/gdi_handles.h"
#include "platform/gui/gdi_types.h"
#include "platform/gui/graphics.h"
#include "platform/gui/pixel_format.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TCanvas;

enum TBitmapHandleType : uint8_t { bmDIB, bmDDB };
enum TTransparentMode : uint8_t { tmAuto, tmFixed };
enum TAlphaFormat : uint8_t { afIgnored, afDefined, afPremultiplied };

// Bytes of one row of PixelsPerScanline pixels at BitsPerPixel, padded to
// Alignment bits (8, 16 or 32); computed in 64 bits, -1 for bad arguments.
VARNEXA_API int64_t BytesPerScanline(int64_t PixelsPerScanline, int64_t BitsPerPixel, int64_t Alignment) noexcept;

class VARNEXA_API TBitmap : public TGraphic {
public:
  TBitmap();
  TBitmap(int32_t AWidth, int32_t AHeight);
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  // Deep copy of another bitmap (size, format, colour table, pixels,
  // transparency); nullptr empties this one.
  void Assign(TPersistent* Source) override;

  bool Empty() const override { return fWidth == 0 || fHeight == 0; }
  int32_t Width() const override { return fWidth; }
  void SetWidth(int32_t Value) override;
  int32_t Height() const override { return fHeight; }
  void SetHeight(int32_t Value) override;
  // Raises EInvalidGraphic for a negative size and EOutOfMemory when the
  // pixels would pass the bitmap limit (2 GiB - 1 bytes); the bitmap is then
  // unchanged.
  void SetSize(int32_t AWidth, int32_t AHeight);

  TPixelFormat PixelFormat() const noexcept { return fPixelFormat; }
  // Converts the pixels; pfCustom raises EInvalidGraphic.
  void SetPixelFormat(TPixelFormat Value);
  // bmDDB goes with pfDevice; switching to bmDIB makes a pfDevice bitmap
  // pf24bit (the same rows).
  TBitmapHandleType HandleType() const noexcept { return fPixelFormat == pfDevice ? bmDDB : bmDIB; }
  void SetHandleType(TBitmapHandleType Value);
  bool Monochrome() const noexcept { return fPixelFormat == pf1bit; }
  void SetMonochrome(bool Value);
  int32_t BitsPerPixel() const noexcept;
  // Bytes per row, padding included.
  int64_t RowBytes() const noexcept;

  // Image row Row (0 at the top). EInvalidGraphicOperation "Scan line index
  // out of range" outside 0..Height-1.
  void* ScanLine(int32_t Row);
  const void* ScanLine(int32_t Row) const;

  // The colour table of a palette format (2, 16 or 256 entries); empty for
  // the others. SetPalette writes the given entries from index 0 and ignores
  // those past the table.
  std::vector<TRGBQuad> GetPalette() const;
  void SetPalette(std::span<const TRGBQuad> Colors);

  TAlphaFormat AlphaFormat() const noexcept { return fAlphaFormat; }
  void SetAlphaFormat(TAlphaFormat Value) { fAlphaFormat = Value; }

  // tmAuto takes the colour of the bottom-left pixel.
  TColor TransparentColor() const;
  // clDefault returns to tmAuto; any other colour makes the mode tmFixed.
  void SetTransparentColor(TColor Value);
  TTransparentMode TransparentMode() const noexcept { return fTransparentMode; }
  void SetTransparentMode(TTransparentMode Value);

  // The drawing surface over the pixels, created on first use.
  TCanvas* Canvas();
  // The bitmap's pixels as a drawing object; nullptr while empty. The bitmap
  // keeps owning it (DeleteObject refuses it); ReleaseHandle hands it over
  // and leaves the bitmap empty.
  HBITMAP Handle() const noexcept { return fImage; }
  HBITMAP ReleaseHandle();
  // Frees the pixels' drawing context; nothing else to release here.
  void Dormant() {}

  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

private:
  friend class TBitmapCanvas;
  void replaceImage(HBITMAP image);
  void allocate(int32_t width, int32_t height, TPixelFormat format, bool keepPixels);

  int32_t fWidth = 0;
  int32_t fHeight = 0;
  TPixelFormat fPixelFormat = pfDevice;
  HBITMAP fImage = nullptr;
  // Kept while empty, so that a later size change gets the colours back.
  std::vector<TRGBQuad> fPendingPalette;
  TAlphaFormat fAlphaFormat = afIgnored;
  TColor fTransparentColor = clDefault;
  TTransparentMode fTransparentMode = tmAuto;
  std::unique_ptr<TCanvas> fCanvas;
};

}  // namespace varnexa
