// Blends and the colour fill. Rows are read through the bitmaps' ScanLine
// one at a time per bitmap, so file-backed images are served too.

#include "processing/image_merge.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/colour_spaces.h"
#include "foundation/gray_level.h"
#include "platform/rtl/rtl_math.h"
#include "processing/pixel_area_p.h"

namespace varnexa {

namespace {

bool isMergeRGB24(TVXBitmap* Bitmap) {
  return Bitmap != nullptr && !Bitmap->IsEmpty() && Bitmap->PixelFormat() == vx24RGB;
}

bool sameMergeSize(TVXBitmap& a, TVXBitmap& b) { return a.Width() == b.Width() && a.Height() == b.Height(); }

// Every row of Area runs Row(row pointer at x1, y), then reports progress R.
template <typename RowFn>
void forEachFillRow(TVXBitmap* Bitmap, const detail::PixelArea& Area, int64_t BytesBeforeX1,
                    const detail::RowProgress& Progress, RowFn&& Row) {
  for (int32_t y = Area.y1; y <= Area.y2; ++y) {
    if (uint8_t* p = detail::rowAt(Bitmap, y, BytesBeforeX1)) Row(p, y);
    Progress.rectangleRow(Area, y);
  }
}

}  // namespace

void VXMergeStretched(TVXBitmap* Bitmap, TVXBitmap* Stretched, int32_t pcf, int32_t x1, int32_t y1, int32_t x2,
                      int32_t y2, const TVXProgressEvent& OnProgress, TObject* Sender) {
  detail::PixelArea area;
  if (!isMergeRGB24(Bitmap) || !isMergeRGB24(Stretched) || !detail::clipArea(Bitmap, x1, y1, x2, y2, area)) return;
  if (Stretched->Width() != area.columns() || Stretched->Height() != area.rows()) return;
  // Both shares in floating point: 100 - pcf would overflow an Integer for
  // the most negative pcf.
  const double kept = pcf / 100.0;
  const double taken = (100.0 - pcf) / 100.0;
  const detail::RowProgress progress(OnProgress, Sender);
  const int64_t bytes = int64_t{area.columns()} * 3;
  // The source row is copied before the image's row is taken: a file-backed
  // bitmap keeps only one ScanLine row valid, and the source may be the
  // image itself.
  std::vector<uint8_t> source(static_cast<size_t>(bytes));
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    const uint8_t* src = detail::rowAt(Stretched, y - area.y1);
    if (src != nullptr) {
      std::memcpy(source.data(), src, source.size());
      if (uint8_t* dst = detail::rowAt(Bitmap, y, int64_t{area.x1} * 3))
        for (int64_t i = 0; i < bytes; ++i)
          dst[i] = detail::clampByte64(Round(dst[i] * kept + source[size_t(i)] * taken));
    }
    progress.rectangleRow(area, y);
  }
  Bitmap->Changed();
}

void VXMergeWithMask(TVXBitmap* Bitmap, TVXBitmap* Source, TVXBitmap* Mask, int32_t x1, int32_t y1, int32_t x2,
                     int32_t y2) {
  if (!isMergeRGB24(Bitmap) || !isMergeRGB24(Source) || Mask == nullptr || Mask->PixelFormat() != vx8g) return;
  if (!sameMergeSize(*Bitmap, *Source) || !sameMergeSize(*Bitmap, *Mask)) return;
  detail::PixelArea area;
  if (!detail::clipArea(Bitmap, x1, y1, x2, y2, area)) return;
  const int32_t columns = area.columns();
  std::vector<uint8_t> source(static_cast<size_t>(columns) * 3);
  std::vector<uint8_t> weights(static_cast<size_t>(columns));
  for (int32_t y = area.y1; y <= area.y2; ++y) {
    // Source and mask rows are copied before the image's row is taken: a
    // file-backed bitmap keeps only one ScanLine row valid, and the source
    // may be the image itself.
    const uint8_t* src = detail::rowAt(Source, y, int64_t{area.x1} * 3);
    if (src == nullptr) continue;
    std::memcpy(source.data(), src, source.size());
    const uint8_t* m = detail::rowAt(Mask, y, area.x1);
    if (m == nullptr) continue;
    std::memcpy(weights.data(), m, weights.size());
    uint8_t* dst = detail::rowAt(Bitmap, y, int64_t{area.x1} * 3);
    if (dst == nullptr) continue;
    // Trunc(dst x (1 - a) + src x a) with a = mask / 255, computed exactly
    // in integers: in floating point the sum of two inexact products falls
    // just below a whole value, and blending a pixel with itself would
    // darken it by one level.
    for (int32_t x = 0; x < columns; ++x) {
      const uint32_t w = weights[size_t(x)];
      for (int32_t c = 0; c < 3; ++c) {
        const size_t i = size_t(x) * 3 + size_t(c);
        dst[i] = static_cast<uint8_t>((dst[i] * (255u - w) + source[i] * w) / 255u);
      }
    }
  }
  Bitmap->Changed();
}

void VXFillColor(TVXBitmap* Bitmap, const TRGB& Color, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 const TVXProgressEvent& OnProgress, TObject* Sender) {
  detail::PixelArea area;
  if (!detail::clipArea(Bitmap, x1, y1, x2, y2, area)) return;
  const detail::RowProgress progress(OnProgress, Sender);
  switch (Bitmap->PixelFormat()) {
    case vx24RGB: {
      std::vector<uint8_t> run(static_cast<size_t>(area.columns()) * 3);
      for (size_t i = 0; i < run.size(); i += 3) std::memcpy(run.data() + i, &Color, 3);
      forEachFillRow(Bitmap, area, int64_t{area.x1} * 3, progress,
                     [&](uint8_t* p, int32_t) { std::memcpy(p, run.data(), run.size()); });
      break;
    }
    case vx8g: {
      const uint8_t level = GrayWeights::Current().Byte(Color);
      forEachFillRow(Bitmap, area, area.x1, progress,
                     [&](uint8_t* p, int32_t) { std::memset(p, level, static_cast<size_t>(area.columns())); });
      break;
    }
    case vx1g: {
      const bool set = Color.r != 0;
      forEachFillRow(Bitmap, area, 0, progress, [&](uint8_t* row, int32_t) {
        for (int32_t x = area.x1; x <= area.x2; ++x) {
          const auto bit = static_cast<uint8_t>(0x80 >> (x & 7));
          if (set)
            row[x >> 3] |= bit;
          else
            row[x >> 3] &= static_cast<uint8_t>(~bit);
        }
      });
      break;
    }
    default:
      Bitmap->FillRect(area.x1, area.y1, area.x2, area.y2, static_cast<double>(VXMakeColor(Color.r, Color.g, Color.b)));
      return;
  }
  Bitmap->Changed();
}

}  // namespace varnexa
