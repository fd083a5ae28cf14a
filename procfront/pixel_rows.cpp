// Rows of any pixel format read as 8-bit colour for the bilevel conversions.

#include "procfront/pixel_rows_p.h"

#include <cmath>

#include "bitmap/bitmap.h"
#include "bitmap/cmyk_conversion.h"
#include "foundation/definitions.h"
#include "foundation/pixel_formats.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa::detail {

namespace {

// Turns a row of stored pixels into 8-bit RGB by switching on the bitmap's format, so that callers
// can treat the formats alike. floatLevel supplies the grey level of float pixels. The helpers
// after it check or allocate a destination and pass progress on. An unreadable row is answered
// with false, whereas an unfit destination or a failed allocation throws EVXException.
uint8_t floatLevel(float v) noexcept {
  // NaN and values outside 0..1 are held to the byte range instead of
  // keeping the low byte of an out-of-range integer.
  if (!(v > 0.0f)) return 0;
  // Infinity also ends here, so the cast below sees only values between 0 and 1; 0.5 gives
  // trunc(127.5) = 127.
  if (v >= 1.0f) return 255;
  return static_cast<uint8_t>(Trunc(static_cast<double>(v) * 255.0));
}

}  // namespace

bool readRowRGB(TVXBitmap& Bitmap, int32_t y, std::span<TRGB> Out) {
  const int32_t width = Bitmap.Width();
  const void* line = Bitmap.ScanLine(y);
  // Out still holds whatever the caller had in it, so a buffer reused between rows would repeat
  // the previous row if the result were ignored.
  if (line == nullptr) return false;
  auto grey = [](uint8_t v) { return TRGB{v, v, v}; };
  switch (Bitmap.PixelFormat()) {
    case vx1g: {
      const auto* p = static_cast<const uint8_t*>(line);
      // Bit 7 is the leftmost pixel: x = 10 reads byte 1 with the mask 0x80 >> 2 = 0x20.
      for (int32_t x = 0; x < width; ++x) Out[x] = grey((p[x >> 3] & (0x80u >> (x & 7))) ? 255 : 0);
      return true;
    }
    case vx8p: {
      const auto* p = static_cast<const uint8_t*>(line);
      for (int32_t x = 0; x < width; ++x) Out[x] = Bitmap.GetPalette(p[x]);
      return true;
    }
    case vx8g: {
      const auto* p = static_cast<const uint8_t*>(line);
      for (int32_t x = 0; x < width; ++x) Out[x] = grey(p[x]);
      return true;
    }
    case vx16g: {
      const auto* p = static_cast<const uint16_t*>(line);
      // The low byte is cut off without rounding: 0x12FF gives 0x12.
      for (int32_t x = 0; x < width; ++x) Out[x] = grey(static_cast<uint8_t>(p[x] >> 8));
      return true;
    }
    case vx24RGB: {
      const auto* p = static_cast<const TRGB*>(line);
      for (int32_t x = 0; x < width; ++x) Out[x] = p[x];
      return true;
    }
    case vx32RGB: {
      const auto* p = static_cast<const TRGBA*>(line);
      // The fourth byte is dropped without blending, so a pixel yields its stored colour whatever
      // that byte holds.
      for (int32_t x = 0; x < width; ++x) Out[x] = TRGB{p[x].b, p[x].g, p[x].r};
      return true;
    }
    case vx32f: {
      const auto* p = static_cast<const float*>(line);
      for (int32_t x = 0; x < width; ++x) Out[x] = grey(floatLevel(p[x]));
      return true;
    }
    case vxCMYK: {
      VXCMYKRowToRGB(static_cast<const TCMYK*>(line), Out.data(), width);
      return true;
    }
    case vxCIELab: {
      const auto* p = static_cast<const TCIELab*>(line);
      for (int32_t x = 0; x < width; ++x) Out[x] = VXCIELabToRGB(p[x]);
      return true;
    }
    case vx48RGB: {
      const auto* p = static_cast<const TRGB48*>(line);
      for (int32_t x = 0; x < width; ++x)
        Out[x] = TRGB{static_cast<uint8_t>(p[x].b >> 8), static_cast<uint8_t>(p[x].g >> 8),
                      static_cast<uint8_t>(p[x].r >> 8)};
      return true;
    }
    default:
      return false;
  }
}

void requireOneBitOfSize(TVXBitmap& Source, TVXBitmap& Dest) {
  // Dest is only checked, never reallocated; equal sizes let a caller use Source's coordinates in
  // both images.
  if (Dest.PixelFormat() != vx1g || Dest.IsEmpty() || Dest.Width() != Source.Width() ||
      Dest.Height() != Source.Height())
    throw EVXException("Destination must be an allocated vx1g bitmap of the source's size");
}

void allocateOrThrow(TVXBitmap& Dest, int32_t Width, int32_t Height, TVXPixelFormat Format) {
  if (!Dest.Allocate(Width, Height, Format))
    throw EVXException("Not enough memory for the converted image");
}

void reportProgress(const TProgressRec& Progress, double Value) {
  // The value is truncated but not clamped, so the 200 that VXNegative computes for a single row
  // reaches the handler as it is.
  if (Progress.fOnProgress) Progress.fOnProgress(Progress.Sender, static_cast<int32_t>(Trunc(Value)));
}

}  // namespace varnexa::detail
