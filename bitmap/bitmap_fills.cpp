// Fills of the whole image or a rectangle with one value, a two-point
// gradient or an alpha value.
//
// A fill value is a number read per format: a bit or grey level for vx1g,
// vx8p, vx8g, vx16g (their low bits), a float sample for vx32f, and a
// platform colour for the colour formats. Rectangles are inclusive and
// clipped to the image; an empty one changes nothing but still notifies.

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_p.h"
#include "bitmap/cmyk_conversion.h"
#include "foundation/colour_spaces.h"
#include "foundation/pixel_formats.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

constexpr int32_t MaxInt = 2147483647;

struct FillBounds {
  int32_t x1, y1, x2, y2;
  bool empty() const noexcept { return x1 > x2 || y1 > y2; }
  int32_t width() const noexcept { return x2 - x1 + 1; }
};

FillBounds clipToImage(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t Width, int32_t Height) {
  return FillBounds{std::max(x1, 0), std::max(y1, 0), std::min(x2, Width - 1), std::min(y2, Height - 1)};
}

bool isWhite(const TRGB& c) noexcept { return c.r == 255 && c.g == 255 && c.b == 255; }

bool isLevelFormat(TVXPixelFormat Format) noexcept {
  return Format == vx1g || Format == vx8p || Format == vx8g || Format == vx16g || Format == vx32f;
}

bool isColourFormat(TVXPixelFormat Format) noexcept {
  return Format == vx24RGB || Format == vx32RGB || Format == vxCMYK || Format == vxCIELab || Format == vx48RGB;
}

// One pixel of a grey or float format at Level (the bit formats are written
// bit by bit elsewhere).
void encodeLevel(TVXPixelFormat Format, int64_t Level, uint8_t* Out) {
  switch (Format) {
    case vx8p:
    case vx8g:
      Out[0] = static_cast<uint8_t>(Level);
      break;
    case vx16g: {
      const auto word = static_cast<uint16_t>(Level);
      std::memcpy(Out, &word, sizeof word);
      break;
    }
    case vx32f: {
      const auto sample = static_cast<float>(Level);
      std::memcpy(Out, &sample, sizeof sample);
      break;
    }
    default:
      break;
  }
}

// One pixel of a colour format. vx32RGB gets blue, green and red only: its
// fourth byte belongs to the alpha exchange and is not written here.
void encodeColour(TVXPixelFormat Format, const TRGB& Colour, uint8_t* Out) {
  switch (Format) {
    case vx24RGB:
      std::memcpy(Out, &Colour, sizeof Colour);
      break;
    case vx32RGB:
      Out[0] = Colour.b;
      Out[1] = Colour.g;
      Out[2] = Colour.r;
      break;
    case vxCMYK: {
      const TCMYK cmyk = VXRGBToCMYK(Colour);
      std::memcpy(Out, &cmyk, sizeof cmyk);
      break;
    }
    case vxCIELab: {
      const TCIELab lab = VXRGBToCIELab(Colour);
      std::memcpy(Out, &lab, sizeof lab);
      break;
    }
    case vx48RGB: {
      const TRGB48 rgb48 = VXRGBToRGB48(Colour);
      std::memcpy(Out, &rgb48, sizeof rgb48);
      break;
    }
    default:
      break;
  }
}

// Bytes of each pixel a rectangle fill writes: all of them, except the
// fourth byte of vx32RGB.
int writtenBytes(TVXPixelFormat Format, int BytesPerPixel) { return Format == vx32RGB ? 3 : BytesPerPixel; }

std::vector<uint8_t> repeatPixel(const uint8_t* Pixel, int BytesPerPixel, int64_t Count) {
  std::vector<uint8_t> run(static_cast<size_t>(Count * BytesPerPixel));
  for (int64_t i = 0; i < Count; ++i)
    std::memcpy(run.data() + i * BytesPerPixel, Pixel, static_cast<size_t>(BytesPerPixel));
  return run;
}

void putRun(uint8_t* Dest, const std::vector<uint8_t>& Run, int BytesPerPixel, int Written) {
  if (Written == BytesPerPixel) {
    std::memcpy(Dest, Run.data(), Run.size());
    return;
  }
  for (size_t i = 0; i < Run.size(); i += static_cast<size_t>(BytesPerPixel))
    std::memcpy(Dest + i, Run.data() + i, static_cast<size_t>(Written));
}

}  // namespace

// ---- whole image -------------------------------------------------------------

void TVXBitmap::Fill(double Value) {
  {
    // Rows are overwritten whole: a file-backed row need not be read first.
    detail::AccessScope writeOnly(*this, TVXDataAccess{vxdWrite});
    const int64_t iv = Trunc(Value);
    const int32_t height = GetHeight();
    const int32_t width = fWidth;
    // The rows of a virtual bitmap come from its provider, which promises
    // Width pixels but no padding.
    const int64_t rowLen = IsVirtual() ? VXCalcRowLen(width, fBitCount, 8) : fRowLen;
    const auto setRows = [&](const std::vector<uint8_t>& run) {
      for (int32_t y = 0; y < height; ++y)
        if (auto* row = static_cast<uint8_t*>(GetScanLine(y))) std::memcpy(row, run.data(), run.size());
    };
    const auto setBytes = [&](uint8_t byte) {
      for (int32_t y = 0; y < height; ++y)
        if (auto* row = static_cast<uint8_t*>(GetScanLine(y))) std::memset(row, byte, static_cast<size_t>(rowLen));
    };
    uint8_t pixel[8] = {};
    switch (fPixelFormat) {
      case vx1g:
        setBytes(iv != 0 ? 255 : 0);
        fFull = iv != 0;
        break;
      case vx8p:
      case vx8g:
        setBytes(static_cast<uint8_t>(iv));
        fFull = iv == 255;
        break;
      case vx16g:
        encodeLevel(vx16g, iv, pixel);
        setRows(repeatPixel(pixel, 2, width));
        fFull = iv == 65535;
        break;
      case vx32f: {
        // The value itself, not its truncation.
        const auto sample = static_cast<float>(Value);
        std::memcpy(pixel, &sample, sizeof sample);
        setRows(repeatPixel(pixel, 4, width));
        fFull = Value == 1.0;
        break;
      }
      case vx24RGB: {
        const TRGB colour = VXColorToRGB(static_cast<TColor>(iv));
        encodeColour(vx24RGB, colour, pixel);
        std::vector<uint8_t> run = repeatPixel(pixel, 3, width);
        run.resize(static_cast<size_t>(rowLen), 0);
        setRows(run);
        fFull = isWhite(colour);
        break;
      }
      case vx32RGB: {
        // The fourth byte is the top byte of the resolved colour number (0
        // for an ordinary colour).
        const uint32_t value = VXColorToRGBValue(static_cast<TColor>(iv));
        for (int i = 0; i < 4; ++i) pixel[i] = static_cast<uint8_t>(value >> (8 * i));
        setRows(repeatPixel(pixel, 4, width));
        fFull = pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255;
        break;
      }
      case vxCMYK:
      case vxCIELab:
      case vx48RGB: {
        const TRGB colour = VXColorToRGB(static_cast<TColor>(iv));
        encodeColour(fPixelFormat, colour, pixel);
        setRows(repeatPixel(pixel, VXBitsPerPixelOf(fPixelFormat) / 8, width));
        fFull = isWhite(colour);
        break;
      }
      default:
        break;
    }
  }
  Changed();
}

void TVXBitmap::Fill(const TRGBA& Value) {
  if (fPixelFormat == vx32RGB) {
    {
      detail::AccessScope writeOnly(*this, TVXDataAccess{vxdWrite});
      const int32_t height = GetHeight();
      const std::vector<uint8_t> run = repeatPixel(reinterpret_cast<const uint8_t*>(&Value), 4, fWidth);
      for (int32_t y = 0; y < height; ++y)
        if (auto* row = static_cast<uint8_t*>(GetScanLine(y))) std::memcpy(row, run.data(), run.size());
      fFull = Value.r == 255 && Value.g == 255 && Value.b == 255;
    }
    Changed();
  } else {
    // Any other format reads the colour number as it reads every fill value,
    // so a grey image receives its low byte, the red component.
    Fill(static_cast<double>(VXMakeColor(Value.r, Value.g, Value.b)));
  }
  if (TVXBitmap* alpha = GetAlphaChannel()) alpha->Fill(static_cast<double>(Value.a));
}

// ---- rectangles --------------------------------------------------------------------

void TVXBitmap::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Value) {
  const int32_t height = GetHeight();
  const FillBounds rect = clipToImage(x1, y1, x2, y2, fWidth, height);
  if (!rect.empty()) {
    const int64_t iv = Trunc(Value);
    const int32_t width = rect.width();
    if (fPixelFormat == vx1g) {
      for (int32_t y = rect.y1; y <= rect.y2; ++y) {
        auto* row = static_cast<uint8_t*>(GetScanLine(y));
        if (!row) continue;
        for (int32_t x = rect.x1; x <= rect.x2; ++x) {
          const auto mask = static_cast<uint8_t>(0x80 >> (x & 7));
          if (iv != 0)
            row[x >> 3] |= mask;
          else
            row[x >> 3] &= static_cast<uint8_t>(~mask);
        }
      }
    } else if (fPixelFormat != vxnull && fPixelFormat <= vx32RGB) {
      uint8_t pixel[8] = {};
      if (isLevelFormat(fPixelFormat))
        // vx32f gets the truncated value too, unlike Fill.
        encodeLevel(fPixelFormat, iv, pixel);
      else
        encodeColour(fPixelFormat, VXColorToRGB(static_cast<TColor>(iv)), pixel);
      const int bytesPerPixel = VXBitsPerPixelOf(fPixelFormat) / 8;
      const int written = writtenBytes(fPixelFormat, bytesPerPixel);
      const std::vector<uint8_t> run = repeatPixel(pixel, bytesPerPixel, width);
      for (int32_t y = rect.y1; y <= rect.y2; ++y)
        if (auto* segment = static_cast<uint8_t*>(GetSegment(y, rect.x1, width)))
          putRun(segment, run, bytesPerPixel, written);
      if ((fPixelFormat == vx8p || fPixelFormat == vx8g) && fIsAlpha) SyncFull();
    }
  }
  Changed();
}

void TVXBitmap::GradientFill(double StartValue, double EndValue, TVXGradientDir Direction) {
  GradientFillRect(0, 0, MaxInt, MaxInt, StartValue, EndValue, Direction);
}

// The value at position p of an extent n (first to last row or column) is
// start + MulDiv(p, end - start, n): the first line gets exactly the start
// value and the last exactly the end value. A single line (n = 0) gets the
// start value.
void TVXBitmap::GradientFillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double StartValue, double EndValue,
                                 TVXGradientDir Direction) {
  const int32_t height = GetHeight();
  const FillBounds rect = clipToImage(x1, y1, x2, y2, fWidth, height);
  if (!rect.empty() && (isLevelFormat(fPixelFormat) || isColourFormat(fPixelFormat))) {
    const bool vertical = Direction == gdVertical;
    const int32_t extent = vertical ? rect.y2 - rect.y1 : rect.x2 - rect.x1;
    const auto offset = [extent](int32_t p, int32_t delta) -> int64_t {
      return extent == 0 ? 0 : MulDiv(p, delta, extent);
    };
    const int32_t width = rect.width();

    if (fPixelFormat == vx1g) {
      const int64_t start = Trunc(StartValue);
      const auto delta = static_cast<int32_t>(Trunc(EndValue - StartValue));
      for (int32_t y = rect.y1; y <= rect.y2; ++y) {
        auto* row = static_cast<uint8_t*>(GetScanLine(y));
        if (!row) continue;
        for (int32_t x = rect.x1; x <= rect.x2; ++x) {
          const int64_t level = start + offset(vertical ? y - rect.y1 : x - rect.x1, delta);
          const auto mask = static_cast<uint8_t>(0x80 >> (x & 7));
          if (level != 0)
            row[x >> 3] |= mask;
          else
            row[x >> 3] &= static_cast<uint8_t>(~mask);
        }
      }
    } else {
      const int bytesPerPixel = VXBitsPerPixelOf(fPixelFormat) / 8;
      const int written = writtenBytes(fPixelFormat, bytesPerPixel);
      // The pixel at position p of the extent.
      std::function<void(int32_t, uint8_t*)> encodeAt;
      if (isLevelFormat(fPixelFormat)) {
        const int64_t start = Trunc(StartValue);
        const auto delta = static_cast<int32_t>(Trunc(EndValue - StartValue));
        encodeAt = [=, this](int32_t p, uint8_t* out) { encodeLevel(fPixelFormat, start + offset(p, delta), out); };
      } else {
        const TRGB first = VXColorToRGB(static_cast<TColor>(Trunc(StartValue)));
        const TRGB last = VXColorToRGB(static_cast<TColor>(Trunc(EndValue)));
        encodeAt = [=, this](int32_t p, uint8_t* out) {
          const auto channel = [&](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + offset(p, b - a)); };
          encodeColour(fPixelFormat,
                       VXMakeRGB(channel(first.r, last.r), channel(first.g, last.g), channel(first.b, last.b)), out);
        };
      }
      std::vector<uint8_t> run;
      if (!vertical) {
        // Along the rows every row is the same run.
        run.resize(static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel));
        for (int32_t x = 0; x < width; ++x) encodeAt(x, run.data() + static_cast<size_t>(x) * bytesPerPixel);
      }
      for (int32_t y = rect.y1; y <= rect.y2; ++y) {
        if (vertical) {
          uint8_t pixel[8] = {};
          encodeAt(y - rect.y1, pixel);
          run = repeatPixel(pixel, bytesPerPixel, width);
        }
        if (auto* segment = static_cast<uint8_t*>(GetSegment(y, rect.x1, width)))
          putRun(segment, run, bytesPerPixel, written);
      }
      if ((fPixelFormat == vx8p || fPixelFormat == vx8g) && fIsAlpha) SyncFull();
    }
  }
  Changed();
}

// ---- alpha ------------------------------------------------------------------------

void TVXBitmap::AlphaFill(uint8_t Value, bool Scaled) {
  if (Scaled) {
    AlphaFillRect(0, 0, MaxInt, MaxInt, Value, true);
    return;
  }
  TVXBitmap* target = alphaTarget();
  if (!target) return;
  target->FillRect(0, 0, MaxInt, MaxInt, Value);
  if (target != this) Changed();
}

void TVXBitmap::AlphaFill(uint8_t StartValue, uint8_t EndValue, TVXGradientDir Direction) {
  AlphaFillRect(0, 0, MaxInt, MaxInt, StartValue, EndValue, Direction);
}

void TVXBitmap::AlphaFillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t Value, bool Scaled) {
  TVXBitmap* target = alphaTarget();
  if (!target) return;
  if (Scaled)
    target->ScaleRectValues(x1, y1, x2, y2, Value / 255.0);
  else
    target->FillRect(x1, y1, x2, y2, Value);
  if (target != this) Changed();
}

void TVXBitmap::AlphaFillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t StartValue, uint8_t EndValue,
                              TVXGradientDir Direction) {
  TVXBitmap* target = alphaTarget();
  if (!target) return;
  target->GradientFillRect(x1, y1, x2, y2, StartValue, EndValue, Direction);
  if (target != this) Changed();
}

void TVXBitmap::ScaleRectValues(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Factor) {
  if (fPixelFormat != vx8p && fPixelFormat != vx8g) return;
  const int32_t height = GetHeight();
  const FillBounds rect = clipToImage(x1, y1, x2, y2, fWidth, height);
  if (!rect.empty()) {
    const int32_t width = rect.width();
    for (int32_t y = rect.y1; y <= rect.y2; ++y) {
      auto* segment = static_cast<uint8_t*>(GetSegment(y, rect.x1, width));
      if (!segment) continue;
      for (int32_t i = 0; i < width; ++i)
        segment[i] = static_cast<uint8_t>(std::clamp<int64_t>(Round(segment[i] * Factor), 0, 255));
    }
  }
  if (fIsAlpha) SyncFull();
  Changed();
}

void TVXBitmap::SyncFull() {
  const int32_t height = GetHeight();
  const int64_t packed = VXCalcRowLen(fWidth, fBitCount, 8);
  detail::AccessScope readOnly(*this, TVXDataAccess{vxdRead});
  for (int32_t y = 0; y < height; ++y) {
    const auto* row = static_cast<const uint8_t*>(GetScanLine(y));
    if (!row) continue;
    for (int64_t i = 0; i < packed; ++i) {
      if (row[i] != 255) {
        fFull = false;
        return;
      }
    }
  }
  fFull = true;
}

}  // namespace varnexa
