// Single pixels, the palette and the alpha of one pixel.
//
// The typed accessors take the row route their format is meant for:
// getters of 8 bits and more through GetSegment (which also serves virtual
// bitmaps), setters and the 1-bit and 48-bit getters through GetScanLine.
// None of the setters calls Changed: callers that change many pixels signal
// once. Coordinates outside the image read as zero and write nothing, so no
// caller can address past a row.

#include <algorithm>
#include <cstring>

#include "bitmap/bitmap.h"
#include "bitmap/cmyk_conversion.h"
#include "foundation/gray_level.h"
#include "foundation/pixel_formats.h"
#include "foundation/vxsettings.h"
#include "platform/gui/bitmap.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

template <typename T>
T load(const uint8_t* p) noexcept {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

template <typename T>
void store(uint8_t* p, const T& value) noexcept {
  std::memcpy(p, &value, sizeof value);
}

uint8_t grayOf(const TRGB& c) { return GrayWeights::Current().Byte(c); }

}  // namespace

uint8_t* TVXBitmap::pixelRow(int32_t x, int32_t y) {
  if (x < 0 || x >= fWidth) return nullptr;
  return static_cast<uint8_t*>(GetScanLine(y));
}

uint8_t* TVXBitmap::pixelSegment(int32_t x, int32_t y) {
  if (x < 0 || x >= fWidth) return nullptr;
  return static_cast<uint8_t*>(GetSegment(y, x, 1));
}

// ---- typed accessors ---------------------------------------------------------

bool TVXBitmap::GetPixels_vx1g(int32_t x, int32_t y) {
  const uint8_t* row = pixelRow(x, y);
  return row && (row[x >> 3] & (0x80 >> (x & 7))) != 0;
}

void TVXBitmap::SetPixels_vx1g(int32_t x, int32_t y, bool Value) {
  uint8_t* row = pixelRow(x, y);
  if (!row) return;
  const auto mask = static_cast<uint8_t>(0x80 >> (x & 7));
  if (Value) {
    row[x >> 3] |= mask;
  } else {
    row[x >> 3] &= static_cast<uint8_t>(~mask);
    fFull = false;
  }
}

uint8_t TVXBitmap::GetPixels_vx8(int32_t x, int32_t y) {
  if (OnRenderVirtualPixel) {
    // Room for a whole pixel: a handler writes the bitmap's pixel size
    // (three bytes for a vx24RGB view), of which the first byte is taken.
    uint8_t value[8] = {};
    OnRenderVirtualPixel(this, x, y, value);
    return value[0];
  }
  const uint8_t* p = pixelSegment(x, y);
  return p ? *p : 0;
}

void TVXBitmap::SetPixels_vx8(int32_t x, int32_t y, uint8_t Value) {
  uint8_t* row = pixelRow(x, y);
  if (!row) return;
  row[x] = Value;
  if (Value < 255) fFull = false;
}

uint16_t TVXBitmap::GetPixels_vx16g(int32_t x, int32_t y) {
  const uint8_t* p = pixelSegment(x, y);
  return p ? load<uint16_t>(p) : 0;
}

void TVXBitmap::SetPixels_vx16g(int32_t x, int32_t y, uint16_t Value) {
  uint8_t* row = pixelRow(x, y);
  if (!row) return;
  store(row + 2 * static_cast<int64_t>(x), Value);
  if (Value < 65535) fFull = false;
}

float TVXBitmap::GetPixels_vx32f(int32_t x, int32_t y) {
  const uint8_t* p = pixelSegment(x, y);
  return p ? load<float>(p) : 0.0f;
}

void TVXBitmap::SetPixels_vx32f(int32_t x, int32_t y, float Value) {
  uint8_t* row = pixelRow(x, y);
  if (!row) return;
  store(row + 4 * static_cast<int64_t>(x), Value);
  // A NaN is not >= 1 either, so it clears the flag too.
  if (!(Value >= 1.0f)) fFull = false;
}

TCMYK TVXBitmap::GetPixels_vxCMYK(int32_t x, int32_t y) {
  const uint8_t* p = pixelSegment(x, y);
  return p ? load<TCMYK>(p) : TCMYK{};
}

void TVXBitmap::SetPixels_vxCMYK(int32_t x, int32_t y, const TCMYK& Value) {
  if (uint8_t* row = pixelRow(x, y)) store(row + 4 * static_cast<int64_t>(x), Value);
}

TCIELab TVXBitmap::GetPixels_vxCIELab(int32_t x, int32_t y) {
  const uint8_t* p = pixelSegment(x, y);
  return p ? load<TCIELab>(p) : TCIELab{};
}

void TVXBitmap::SetPixels_vxCIELab(int32_t x, int32_t y, const TCIELab& Value) {
  if (uint8_t* row = pixelRow(x, y)) store(row + 3 * static_cast<int64_t>(x), Value);
}

TRGB TVXBitmap::GetPixels_vx24RGB(int32_t x, int32_t y) {
  const uint8_t* p = pixelSegment(x, y);
  return p ? load<TRGB>(p) : TRGB{};
}

void TVXBitmap::SetPixels_vx24RGB(int32_t x, int32_t y, const TRGB& Value) {
  uint8_t* row = pixelRow(x, y);
  if (!row) return;
  store(row + 3 * static_cast<int64_t>(x), Value);
  if (fFull && (Value.r < 255 || Value.g < 255 || Value.b < 255)) fFull = false;
}

TRGBA TVXBitmap::GetPixels_vx32RGB(int32_t x, int32_t y) {
  const uint8_t* p = pixelSegment(x, y);
  return p ? load<TRGBA>(p) : TRGBA{};
}

void TVXBitmap::SetPixels_vx32RGB(int32_t x, int32_t y, const TRGBA& Value) {
  uint8_t* row = pixelRow(x, y);
  if (!row) return;
  store(row + 4 * static_cast<int64_t>(x), Value);
  if (fFull && (Value.r < 255 || Value.g < 255 || Value.b < 255)) fFull = false;
}

TRGB48 TVXBitmap::GetPixels_vx48RGB(int32_t x, int32_t y) {
  const uint8_t* row = pixelRow(x, y);
  return row ? load<TRGB48>(row + 6 * static_cast<int64_t>(x)) : TRGB48{};
}

void TVXBitmap::SetPixels_vx48RGB(int32_t x, int32_t y, const TRGB48& Value) {
  uint8_t* row = pixelRow(x, y);
  if (!row) return;
  store(row + 6 * static_cast<int64_t>(x), Value);
  if (fFull && (Value.r < 65535 || Value.g < 65535 || Value.b < 65535)) fFull = false;
}

PRGB TVXBitmap::GetPPixels_vx24RGB(int32_t x, int32_t y) {
  uint8_t* row = pixelRow(x, y);
  return row ? reinterpret_cast<PRGB>(row + 3 * static_cast<int64_t>(x)) : nullptr;
}

PRGBA TVXBitmap::GetPPixels_vx32RGB(int32_t x, int32_t y) {
  uint8_t* row = pixelRow(x, y);
  return row ? reinterpret_cast<PRGBA>(row + 4 * static_cast<int64_t>(x)) : nullptr;
}

PRGB48 TVXBitmap::GetPPixels_vx48RGB(int32_t x, int32_t y) {
  uint8_t* row = pixelRow(x, y);
  return row ? reinterpret_cast<PRGB48>(row + 6 * static_cast<int64_t>(x)) : nullptr;
}

// ---- colour access ---------------------------------------------------------------

TRGB TVXBitmap::GetPixels(int32_t x, int32_t y) {
  switch (fPixelFormat) {
    case vx1g:
      return GetPixels_vx1g(x, y) ? TRGB{255, 255, 255} : TRGB{};
    case vx8p: {
      // An index past a short palette reads black rather than past its end.
      const uint8_t index = GetPixels_vx8(x, y);
      return index < fRGBPalette.size() ? fRGBPalette[index] : TRGB{};
    }
    case vx8g: {
      const uint8_t g = GetPixels_vx8(x, y);
      return TRGB{g, g, g};
    }
    case vx16g: {
      const auto g = static_cast<uint8_t>(GetPixels_vx16g(x, y) >> 8);
      return TRGB{g, g, g};
    }
    case vx32f: {
      const auto v = static_cast<uint8_t>(Trunc(static_cast<double>(GetPixels_vx32f(x, y)) * 255.0));
      return TRGB{v, v, v};
    }
    case vx24RGB:
      return GetPixels_vx24RGB(x, y);
    case vx32RGB: {
      const TRGBA c = GetPixels_vx32RGB(x, y);
      return TRGB{c.b, c.g, c.r};
    }
    case vxCMYK: {
      // A stored row is handed over whole, so a walk along it is converted a
      // run at a time; a virtual bitmap renders only the pixel asked for.
      if (IsVirtual()) {
        const auto* p = reinterpret_cast<const TCMYK*>(pixelSegment(x, y));
        return p ? detail::cmykPixelToRGB(p, 1, 0) : TRGB{};
      }
      const auto* row = reinterpret_cast<const TCMYK*>(pixelRow(x, y));
      return row ? detail::cmykPixelToRGB(row, fWidth, x) : TRGB{};
    }
    case vxCIELab:
      return VXCIELabToRGB(GetPixels_vxCIELab(x, y));
    case vx48RGB: {
      const TRGB48 c = GetPixels_vx48RGB(x, y);
      return TRGB{static_cast<uint8_t>(c.b >> 8), static_cast<uint8_t>(c.g >> 8), static_cast<uint8_t>(c.r >> 8)};
    }
    default:
      return TRGB{};
  }
}

void TVXBitmap::SetPixels(int32_t x, int32_t y, const TRGB& Value) {
  switch (fPixelFormat) {
    case vx1g: {
      // Written directly: the bit setter's Full rule does not apply here.
      uint8_t* row = pixelRow(x, y);
      if (!row) return;
      const auto mask = static_cast<uint8_t>(0x80 >> (x & 7));
      if (Value.r == 0 && Value.g == 0 && Value.b == 0)
        row[x >> 3] &= static_cast<uint8_t>(~mask);
      else
        row[x >> 3] |= mask;
      break;
    }
    case vx8g:
      SetPixels_vx8(x, y, grayOf(Value));
      break;
    case vx16g:
      SetPixels_vx16g(x, y, static_cast<uint16_t>(grayOf(Value) * 257));
      break;
    case vx32f:
      SetPixels_vx32f(x, y, static_cast<float>(grayOf(Value) / 255.0));
      break;
    case vx24RGB:
      SetPixels_vx24RGB(x, y, Value);
      break;
    case vx32RGB:
      SetPixels_vx32RGB(x, y, TRGBA{Value.b, Value.g, Value.r, 255});
      break;
    case vxCMYK:
      SetPixels_vxCMYK(x, y, VXRGBToCMYK(Value));
      break;
    case vxCIELab:
      SetPixels_vxCIELab(x, y, VXRGBToCIELab(Value));
      break;
    case vx48RGB:
      SetPixels_vx48RGB(x, y, VXRGBToRGB48(Value));
      break;
    default:
      // vx8p: no palette search is made.
      break;
  }
}

uint8_t TVXBitmap::GetAlpha(int32_t x, int32_t y) {
  if (fIsAlpha) return GetPixels_vx8(x, y);
  TVXBitmap* alpha = GetAlphaChannel();
  if (!alpha || alpha->IsEmpty()) return 255;
  return alpha->GetPixels_vx8(x, y);
}

void TVXBitmap::SetAlpha(int32_t x, int32_t y, uint8_t Value) {
  if (TVXBitmap* target = alphaTarget()) target->SetPixels_vx8(x, y, Value);
  if (fFull && Value < 255) fFull = false;
  Changed();
}

TVXBitmap* TVXBitmap::alphaTarget() { return fIsAlpha ? this : GetAlphaChannel(); }

// ---- palette ---------------------------------------------------------------------

TRGB TVXBitmap::GetPalette(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= fRGBPalette.size()) return TRGB{};
  return fRGBPalette[static_cast<size_t>(index)];
}

void TVXBitmap::SetPalette(int32_t index, const TRGB& Value) {
  if (index < 0 || static_cast<size_t>(index) >= fRGBPalette.size()) return;
  fRGBPalette[static_cast<size_t>(index)] = Value;
  UpdateTBitmapPalette();
  Changed();
}

void* TVXBitmap::GetPaletteBuffer() { return fRGBPalette.empty() ? nullptr : fRGBPalette.data(); }

int32_t TVXBitmap::GetPaletteLen() { return static_cast<int32_t>(fRGBPalette.size()); }

int32_t TVXBitmap::GetPaletteUsed() { return fPaletteUsed; }

void TVXBitmap::SetPaletteUsed(int32_t Value) { fPaletteUsed = Value; }

bool TVXBitmap::holdsPalettePlatformBitmap() const noexcept {
  return fLocation == vxTBitmap && fBitmap && fPixelFormat == vx8p && fBitmap->PixelFormat() == pf8bit;
}

// Only a vx8p image's palette means anything to the platform bitmap; other
// formats ignore their palette, and a grey image keeps its grey table.
void TVXBitmap::UpdateTBitmapPalette() {
  if (!holdsPalettePlatformBitmap() || fRGBPalette.empty()) return;
  std::vector<TRGBQuad> table(std::min<size_t>(fRGBPalette.size(), 256));
  for (size_t i = 0; i < table.size(); ++i)
    table[i] = TRGBQuad{fRGBPalette[i].b, fRGBPalette[i].g, fRGBPalette[i].r, 0};
  fBitmap->SetPalette(table);
}

void TVXBitmap::CopyPaletteTo(TVXBaseBitmap* Dest) {
  auto* dest = dynamic_cast<TVXBitmap*>(Dest);
  if (!dest || dest == this) return;
  dest->fRGBPalette.clear();
  dest->fPaletteUsed = 256;
  if (!fRGBPalette.empty()) {
    dest->fRGBPalette = fRGBPalette;
    dest->fPaletteUsed = fPaletteUsed;
  }
  if (dest->holdsPalettePlatformBitmap()) {
    dest->UpdateTBitmapPalette();
    dest->Changed();
  }
}

}  // namespace varnexa
