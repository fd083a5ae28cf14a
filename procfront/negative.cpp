// Colour inversion, a row segment at a time.

#include "procfront/negative.h"

#include <algorithm>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/cmyk_conversion.h"
#include "foundation/pixel_formats.h"
#include "procfront/pixel_rows_p.h"

namespace varnexa {

namespace {

// Replaces the colours of a bitmap by their complements, in place. VXNegative either rewrites the
// palette of a vx8p image and stops, or clips the rectangle and walks its rows, choosing the
// arithmetic by pixel format; invertBits serves the packed one-bit rows. Both routes end in
// Changed(), while an empty bitmap or rectangle returns before it.
void invertBits(uint8_t* row, int32_t x1, int32_t x2) {
  for (int32_t x = x1; x < x2;) {
    uint8_t& byte = row[x >> 3];
    const int32_t bit = x & 7;
    // A whole byte is flipped only when x is on a byte boundary and all eight pixels lie before
    // x2; the ragged ends go through the mask below.
    if (bit == 0 && x + 8 <= x2) {
      byte = static_cast<uint8_t>(~byte);
      x += 8;
      continue;
    }
    const int32_t last = std::min(x2, (x | 7) + 1);  // exclusive, inside this byte
    const int32_t count = last - x;
    // The leftmost pixel is the high bit. For x1 = 3 and x2 = 6, bit and count are both 3 and the
    // mask is 0xE0 >> 3 = 0x1C, which flips pixels 3 to 5 and spares their neighbours.
    const auto mask = static_cast<uint8_t>(((0xFFu << (8 - count)) & 0xFFu) >> bit);
    byte ^= mask;
    x = last;
  }
}

}  // namespace

void VXNegative(TVXBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                const TVXProgressEvent& OnProgress, TObject* Sender) {
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return;
  const TVXPixelFormat format = Bitmap->PixelFormat();
  if (format == vx8p) {
    // Entries are shared by pixels anywhere in the image, so the rectangle plays no part here and
    // no progress is reported.
    for (int32_t i = 0; i < Bitmap->GetPaletteLen(); ++i) {
      const TRGB c = Bitmap->GetPalette(i);
      Bitmap->SetPalette(i, TRGB{static_cast<uint8_t>(255 - c.b), static_cast<uint8_t>(255 - c.g),
                                 static_cast<uint8_t>(255 - c.r)});
    }
    Bitmap->Changed();
    return;
  }
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, Bitmap->Width());
  y2 = std::min(y2, Bitmap->Height());
  // Past this test there is at least one row and one column, which keeps the scratch size and the
  // divisor rows - 0.5 positive.
  if (x1 >= x2 || y1 >= y2) return;
  TProgressRec progress;
  progress.fOnProgress = OnProgress;
  progress.Sender = Sender;
  const int32_t count = x2 - x1;
  std::vector<TRGB> rgb(static_cast<size_t>(count));
  // Progress after each row as Trunc((y - y1 + 1) x 100 / (rows - 0.5)), the
  // scheme of the other rectangle operations: a single row reports 200.
  const double perRow = 100.0 / ((y2 - y1) - 0.5);
  for (int32_t y = y1; y < y2; ++y) {
    auto* row = static_cast<uint8_t*>(Bitmap->ScanLine(y));
    if (row == nullptr) continue;
    switch (format) {
      case vx1g:
        invertBits(row, x1, x2);
        break;
      case vx8g:
        for (uint8_t *p = row + x1, *e = row + x2; p < e; ++p) *p = static_cast<uint8_t>(255 - *p);
        break;
      case vx24RGB:
        for (uint8_t *p = row + int64_t{x1} * 3, *e = row + int64_t{x2} * 3; p < e; ++p)
          *p = static_cast<uint8_t>(255 - *p);
        break;
      case vx32RGB:
        for (int64_t x = x1; x < x2; ++x)
          for (int64_t c = 0; c < 3; ++c) row[x * 4 + c] = static_cast<uint8_t>(255 - row[x * 4 + c]);
        break;
      case vx16g: {
        auto* p = reinterpret_cast<uint16_t*>(row);
        for (int32_t x = x1; x < x2; ++x) p[x] = static_cast<uint16_t>(65535 - p[x]);
        break;
      }
      case vx48RGB: {
        auto* p = reinterpret_cast<uint16_t*>(row);
        for (int64_t i = int64_t{x1} * 3; i < int64_t{x2} * 3; ++i) p[i] = static_cast<uint16_t>(65535 - p[i]);
        break;
      }
      case vx32f: {
        auto* p = reinterpret_cast<float*>(row);
        // Values are not held to 0..1: 1.5 becomes -0.5.
        for (int32_t x = x1; x < x2; ++x) p[x] = 1.0f - p[x];
        break;
      }
      case vxCMYK: {
        auto* p = reinterpret_cast<TCMYK*>(row) + x1;
        // p already starts at x1, so rgb[0] belongs to pixel x1 and the same count serves both
        // directions.
        VXCMYKRowToRGB(p, rgb.data(), count);
        for (TRGB& c : rgb) c = TRGB{static_cast<uint8_t>(255 - c.b), static_cast<uint8_t>(255 - c.g),
                                     static_cast<uint8_t>(255 - c.r)};
        VXRGBRowToCMYK(rgb.data(), p, count);
        break;
      }
      case vxCIELab: {
        auto* p = reinterpret_cast<TCIELab*>(row) + x1;
        for (int32_t i = 0; i < count; ++i) {
          TRGB c = VXCIELabToRGB(p[i]);
          c = TRGB{static_cast<uint8_t>(255 - c.b), static_cast<uint8_t>(255 - c.g), static_cast<uint8_t>(255 - c.r)};
          p[i] = VXRGBToCIELab(c);
        }
        break;
      }
      // A format without a case keeps its pixels, yet progress and Changed() still follow.
      default:
        break;
    }
    detail::reportProgress(progress, (y - y1 + 1) * perRow);
  }
  Bitmap->Changed();
}

}  // namespace varnexa
