// The whole-image average colour, row by row in 64-bit sums.

#include "processing/image_average.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "bitmap/bitmap.h"
#include "bitmap/cmyk_conversion.h"
#include "foundation/pixel_formats.h"

namespace varnexa {

namespace {

// Averages a bitmap in two steps: sumRow turns one row into red, green and blue sums, and
// VXCalcImageAverageRGB divides them by the width, adds up the row means and divides by the
// height. A fresh ChannelSums serves each row, so only the truncated row means travel on. Failures
// at any depth are thrown and end in the one catch block, which supplies the fallback colour.
struct ChannelSums {
  int64_t r = 0;
  int64_t g = 0;
  int64_t b = 0;

  void add(int64_t R, int64_t G, int64_t B) noexcept {
    r += R;
    g += G;
    b += B;
  }
  void addGray(int64_t V) noexcept { add(V, V, V); }
  void addRGB(const TRGB& c) noexcept { add(c.r, c.g, c.b); }
};

// Adds the channel values of one row's Width pixels.
void sumRow(TVXBitmap& Bitmap, TVXPixelFormat Format, const uint8_t* Row, int32_t Width, ChannelSums& Sums) {
  switch (Format) {
    case vx1g:
      // Pixels lie most significant bit first: x = 10 tests bit 0x20 of Row[1]. Clear bits add
      // nothing but still count in the width.
      for (int32_t x = 0; x < Width; ++x)
        if (Row[x >> 3] & (0x80 >> (x & 7))) Sums.addGray(255);
      break;
    case vx8p: {
      // The table has all 256 entries because a row byte can hold any index, however short the
      // palette is.
      TRGB palette[256] = {};
      const int32_t count = std::min(Bitmap.GetPaletteLen(), 256);
      for (int32_t i = 0; i < count; ++i) palette[i] = Bitmap.GetPalette(i);
      for (int32_t x = 0; x < Width; ++x) Sums.addRGB(palette[Row[x]]);
      break;
    }
    case vx8g:
      for (int32_t x = 0; x < Width; ++x) Sums.addGray(Row[x]);
      break;
    case vx16g: {
      const auto* p = reinterpret_cast<const uint16_t*>(Row);
      for (int32_t x = 0; x < Width; ++x) Sums.addGray(p[x]);
      break;
    }
    case vx24RGB:
    case vx32RGB: {
      const int32_t step = Format == vx24RGB ? 3 : 4;
      int64_t b = 0, g = 0, r = 0;
      for (const uint8_t *p = Row, *end = Row + int64_t{Width} * step; p < end; p += step) {
        b += p[0];
        g += p[1];
        r += p[2];
      }
      Sums.add(r, g, b);
      break;
    }
    case vx32f: {
      const auto* p = reinterpret_cast<const float*>(Row);
      for (int32_t x = 0; x < Width; ++x) {
        // Trunc cuts toward zero, so 0.5 gives 127. The range test below is written negated so
        // that a NaN, which fails every comparison, throws as well.
        const double v = std::trunc(static_cast<double>(p[x]) * 255.0);
        // Trunc of a value beyond the integer range fails.
        if (!(std::fabs(v) < 2147483648.0)) throw std::range_error("sample out of range");
        Sums.addGray(static_cast<int64_t>(v));
      }
      break;
    }
    case vxCMYK: {
      const auto* p = reinterpret_cast<const TCMYK*>(Row);
      for (int32_t x = 0; x < Width; ++x) Sums.addRGB(VXCMYKToRGB(p[x]));
      break;
    }
    case vx48RGB: {
      // Trunc(s / 65535 x 255) is s x 255 div 65535, kept in integers so a
      // sample such as 257 x k gives k exactly.
      const auto* p = reinterpret_cast<const uint16_t*>(Row);
      // The product stays within int: 65535 x 255 is 16711425.
      for (int64_t x = 0; x < Width; ++x)
        Sums.add(p[x * 3] * 255 / 65535, p[x * 3 + 1] * 255 / 65535, p[x * 3 + 2] * 255 / 65535);
      break;
    }
    case vxCIELab: {
      const auto* p = reinterpret_cast<const TCIELab*>(Row);
      for (int32_t x = 0; x < Width; ++x) Sums.addRGB(VXCIELabToRGB(p[x]));
      break;
    }
    default:
      throw std::invalid_argument("no pixels to average");
  }
}

}  // namespace

void VXCalcImageAverageRGB(TVXBitmap* Bitmap, int32_t& R, int32_t& G, int32_t& B) noexcept {
  try {
    // Empty bitmaps must be turned away before the divisions, since an integer division by zero is
    // not an exception the catch could handle.
    if (Bitmap == nullptr || Bitmap->IsEmpty()) throw std::invalid_argument("empty bitmap");
    const int32_t width = Bitmap->Width();
    const int32_t height = Bitmap->Height();
    const TVXPixelFormat format = Bitmap->PixelFormat();
    int64_t r = 0, g = 0, b = 0;
    for (int32_t y = 0; y < height; ++y) {
      const auto* row = static_cast<const uint8_t*>(Bitmap->ScanLine(y));
      if (row == nullptr) throw std::runtime_error("row not available");
      ChannelSums sums;
      sumRow(*Bitmap, format, row, width, sums);
      // Truncating per row is part of the result: row sums 3 and 1 at width 2 give 1 + 0, then 0
      // after the height, where one grand total would give 1.
      r += sums.r / width;
      g += sums.g / width;
      b += sums.b / width;
    }
    R = static_cast<int32_t>(r / height);
    G = static_cast<int32_t>(g / height);
    B = static_cast<int32_t>(b / height);
  } catch (...) {
    // The function is noexcept, so an exception getting past this block would end the program.
    R = 128;
    G = 128;
    B = 128;
  }
}

}  // namespace varnexa
