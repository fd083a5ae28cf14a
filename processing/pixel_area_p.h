#pragma once
// What the per-pixel colour cores share: the operation rectangle cut to the
// bitmap, the progress schemes they report by, and the byte clamps of their
// tables. Private to the processing library.

#include <cstdint>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"

namespace varnexa::detail {

// The inclusive area a core works on. The caller's rectangle has x2 and y2
// exclusive; x2 and y2 are cut to the bitmap and x1 and y1 raised to 0, so
// no rectangle, however far outside, reaches a pixel beyond the image.
struct PixelArea {
  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t x2 = -1;  // inclusive
  int32_t y2 = -1;  // inclusive

  int32_t rows() const noexcept { return y2 - y1 + 1; }
  int32_t columns() const noexcept { return x2 - x1 + 1; }
};

// False when the bitmap is missing or empty or the area holds no pixel.
[[nodiscard]] inline bool clipArea(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                   PixelArea& Area) {
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return false;
  Area.x1 = x1 < 0 ? 0 : x1;
  Area.y1 = y1 < 0 ? 0 : y1;
  // An exclusive bound at or below 0 leaves nothing (and must not wrap).
  if (x2 <= 0 || y2 <= 0) return false;
  Area.x2 = (x2 < Bitmap->Width() ? x2 : Bitmap->Width()) - 1;
  Area.y2 = (y2 < Bitmap->Height() ? y2 : Bitmap->Height()) - 1;
  return Area.x1 <= Area.x2 && Area.y1 <= Area.y2;
}

// The same cut in place: x1..x2, y1..y2 become the inclusive bounds.
[[nodiscard]] inline bool inclusiveRect(TVXBitmap& Bitmap, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
  PixelArea area;
  const bool any = clipArea(&Bitmap, x1, y1, x2, y2, area);
  x1 = area.x1;
  y1 = area.y1;
  x2 = area.x2;
  y2 = area.y2;
  return any;
}

// The whole bitmap as an area.
[[nodiscard]] inline bool wholeArea(TVXBitmap* Bitmap, PixelArea& Area) {
  return clipArea(Bitmap, 0, 0, INT32_MAX, INT32_MAX, Area);
}

// Bytes per pixel of a vx24RGB or vx32RGB bitmap; 0 for any other format.
inline int32_t rgbStep(TVXBitmap* Bitmap) {
  const TVXPixelFormat format = Bitmap->PixelFormat();
  if (format == vx24RGB) return 3;
  if (format == vx32RGB) return 4;
  return 0;
}

// Row y of Bitmap from byte Offset on; nullptr when the row cannot be had
// (a row of a file-backed bitmap that fails to map), which the loops skip.
inline uint8_t* rowAt(TVXBitmap* Bitmap, int32_t y, int64_t Offset = 0) {
  auto* row = static_cast<uint8_t*>(Bitmap->ScanLine(y));
  return row == nullptr ? nullptr : row + Offset;
}

inline uint8_t clampByte64(int64_t Value) noexcept {
  return static_cast<uint8_t>(Value < 0 ? 0 : (Value > 255 ? 255 : Value));
}

// The progress schemes of the colour cores, one object per call; each
// reports only when an event is assigned.
class RowProgress {
public:
  RowProgress(const TVXProgressEvent& OnProgress, TObject* Sender) : fOnProgress(OnProgress), fSender(Sender) {}

  // Scheme R: after row y of Area, Trunc((y - y1 + 1) x 100 / (rows - 0.5)),
  // so one row reports 200.
  void rectangleRow(const PixelArea& Area, int32_t y) const {
    if (fOnProgress) fOnProgress(fSender, truncate((y - Area.y1 + 1) * (100.0 / (Area.rows() - 0.5))));
  }
  // Scheme W: after row r of a bitmap Height rows high, Trunc(r / Height x 100).
  void wholeRow(int32_t r, int32_t Height) const {
    if (fOnProgress) fOnProgress(fSender, truncate(static_cast<double>(r) / Height * 100));
  }
  // Scheme W': Trunc(r x (100 / Height)).
  void wholeRowScaled(int32_t r, int32_t Height) const {
    if (fOnProgress) fOnProgress(fSender, truncate(r * (100.0 / Height)));
  }

private:
  static int32_t truncate(double Value) noexcept { return static_cast<int32_t>(Value); }

  const TVXProgressEvent& fOnProgress;
  TObject* fSender;
};

}  // namespace varnexa::detail
