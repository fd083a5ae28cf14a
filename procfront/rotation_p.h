#pragma once
// What the rotation engines share: row access for one routine, progress
// steps, exact quarter and half turns of packed rows, and the background
// pixel of a format. Private to the processing module.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"
#include "platform/gui/colors.h"

namespace varnexa {

class TVXBitmap;

namespace detail {

// EVXException unless Angle is a finite number.
void requireFiniteAngle(double Angle);

// A new empty bitmap whose rows live in memory.
std::unique_ptr<TVXBitmap> newRotationBitmap();
// The same laid out as Like (origin, row alignment, allocator, file size
// rule), to receive Like's rotated image.
std::unique_ptr<TVXBitmap> newRotationBitmap(TVXBitmap& Like);
// Bitmap takes Rotated's image (made by newRotationBitmap(Bitmap)), as
// AssignImage does: its alpha channel, settings and events stay. A plain
// memory image without an alpha channel takes Rotated's rows without
// copying them.
void takeRotated(TVXBitmap& Bitmap, std::unique_ptr<TVXBitmap> Rotated);
// Dest := a Width x Height image in Format; EVXException when the size is
// not positive or the storage cannot be had.
void allocateRotated(TVXBitmap& Dest, int64_t Width, int64_t Height, TVXPixelFormat Format);

// Bytes of one pixel; 0 for vx1g (and vxnull).
int32_t pixelBytes(TVXPixelFormat Format);
// Bytes of a row that hold pixels.
int64_t packedRowBytes(int32_t Width, TVXPixelFormat Format);

// Pointers to every row of a bitmap for the length of one routine, taken
// once. A real image lends its rows (GetRow, given back by release); a
// virtual image, whose rows share one buffer, is copied, so its rows are
// read-only. EVXException when a row cannot be had.
class RowTable {
public:
  explicit RowTable(TVXBitmap& Bitmap);
  ~RowTable();
  RowTable(const RowTable&) = delete;
  RowTable& operator=(const RowTable&) = delete;

  uint8_t* operator[](int32_t Row) const noexcept { return fRows[static_cast<size_t>(Row)]; }
  uint8_t* const* rows() const noexcept { return fRows.data(); }
  // Gives the lent rows back (a file-backed row is written back then).
  void release();

private:
  TVXBitmap& fBitmap;
  std::vector<uint8_t*> fRows;
  std::vector<uint8_t> fCopy;
  bool fLent = false;
};

// A packed image of whole pixels (rows without padding).
struct PixelBuffer {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bytes = 0;
  std::vector<uint8_t> data;

  PixelBuffer() = default;
  PixelBuffer(int32_t Width, int32_t Height, int32_t Bytes);
  uint8_t* row(int32_t y) noexcept { return data.data() + static_cast<int64_t>(y) * width * bytes; }
  const uint8_t* row(int32_t y) const noexcept { return data.data() + static_cast<int64_t>(y) * width * bytes; }
  std::vector<uint8_t*> rowPointers();
};

// The pixels of a vx24RGB, vx8g or vx8p bitmap, and back into a bitmap
// already allocated at the buffer's size in a format of that pixel size.
PixelBuffer readPixels(TVXBitmap& Bitmap);
void writePixels(const PixelBuffer& Pixels, TVXBitmap& Bitmap);

// Turns of the picture in quarters counter-clockwise: 1 = 90 degrees
// counter-clockwise, 2 = a half turn, 3 = 90 degrees clockwise. Source rows
// are Width x Height; Dest rows are Height x Width for odd turns, Width x
// Height otherwise. Pixels move whole: Bytes bytes each, or single bits
// when Bytes is 0 (Dest rows must then be cleared beforehand).
void turnRows(const uint8_t* const* Source, int32_t Width, int32_t Height, int32_t Bytes, uint8_t* const* Dest,
              int32_t Quarters);
PixelBuffer turnBuffer(const PixelBuffer& Source, int32_t Quarters);
// Dest := Source turned (allocated in Source's format, palette copied).
void turnBitmap(TVXBitmap& Source, TVXBitmap& Dest, int32_t Quarters);

// The reduction of the shear engine: Trunc(Angle x 1000) mod 360000 in
// thousandths of a degree, the remainder with the sign of the dividend.
int64_t reducedThousandths(double Angle);

// The bytes of one pixel of Format that Fill writes for Value (for vx1g a
// single byte 0 or 1).
std::vector<uint8_t> filledPixel(TVXPixelFormat Format, double Value);
// The bytes of one pixel of Format converted from the colour Colour the way
// the bitmap converts images (for vx1g a single byte 0 or 1).
std::vector<uint8_t> convertedPixel(TVXPixelFormat Format, const TRGB& Colour);

// Progress as a percentage through an optional handler; with OnChange a
// value is sent only when it differs from the last one sent.
class ProgressSteps {
public:
  ProgressSteps(const TVXProgressEvent& OnProgress, TObject* Sender, bool OnChange)
      : fOnProgress(OnProgress), fSender(Sender), fOnChange(OnChange) {}
  bool active() const noexcept { return static_cast<bool>(fOnProgress); }
  void report(double Percent);

private:
  const TVXProgressEvent& fOnProgress;
  TObject* fSender;
  bool fOnChange;
  int64_t fLast = -1;
};

// The shear engine on a vx24RGB (Bytes 3) or vx8g/vx8p (Bytes 1) image in
// place; Background holds Bytes bytes. Progress after every row and column
// (filtered to changes when OnChange).
void shearRotate(TVXBitmap& Bitmap, int32_t Bytes, bool Antialias, double Angle, const uint8_t* Background,
                 ProgressSteps& Progress);

// The nearest-pixel engine with the background given as the bytes of one
// pixel of Src's format (for vx1g one byte, 0 or 1).
void nearestRotate(TVXBitmap& Src, TVXBitmap& Dst, const std::vector<uint8_t>& Background, double Angle,
                   ProgressSteps& Progress);

}  // namespace detail
}  // namespace varnexa
