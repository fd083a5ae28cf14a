// Colour reduction with the colour quantizer.

#include "procfront/colour_reduction.h"

#include <algorithm>
#include <vector>

#include "bitmap/bitmap.h"
#include "coders/quantizer/quantizer.h"
#include "foundation/text_conversions.h"
#include "procfront/bilevel.h"
#include "procfront/pixel_rows_p.h"
#include "procfront/private_services_p.h"

namespace varnexa::detail {

namespace {

// Reduces images to a palette of at most 256 colours that a quantizer learns from the image
// itself. The palette is always learnt before pixels are replaced or indexed. From there, pixels
// are either swapped for their palette colour in place, or turned into vx8p indices, with or
// without error diffusion. The diffusion passes finished rows to a callback, which keeps it
// independent of where they are stored. convertToColors picks the route and sends counts below 3
// to the one-bit conversions.
void requireColourCount(int32_t NumColors) {
  if (NumColors < 1 || NumColors > 256) throw EVXException("Colour count must be between 1 and 256");
}

// The sum is formed as int before clamping, so 250 + 20 gives 255 instead of wrapping round to 14.
uint8_t clampAdd(uint8_t v, int32_t e) noexcept { return static_cast<uint8_t>(std::clamp(v + e, 0, 255)); }

}  // namespace

bool calcImagePalette(TVXBitmap& Bitmap, std::span<TRGB> Palette, int32_t MaxCol) {
  requireColourCount(MaxCol);
  if (Bitmap.PixelFormat() != vx24RGB) return false;
  // Constructing the quantizer is what fills Palette, so the object itself is not needed
  // afterwards.
  TVXQuantizer quantizer(&Bitmap, Palette, MaxCol);
  return true;
}

void quantizeInPlace(TVXBitmap& Bitmap, int32_t NumColors, std::span<TRGB> OutPalette, TProgressRec& Progress) {
  requireColourCount(NumColors);
  if (Bitmap.PixelFormat() != vx24RGB || Bitmap.IsEmpty()) return;
  // Backs the palette when the caller passes none, and must live as long as the loop that reads
  // from it.
  std::vector<TRGB> own;
  std::span<TRGB> palette = OutPalette;
  if (palette.empty()) {
    own.resize(static_cast<size_t>(NumColors));
    palette = own;
  }
  const int32_t width = Bitmap.Width();
  const int32_t height = Bitmap.Height();
  const double perRow = 100.0 / (height + 0.5);
  TVXQuantizer quantizer(&Bitmap, palette, NumColors);
  for (int32_t y = 0; y < height; ++y) {
    auto* row = static_cast<TRGB*>(Bitmap.ScanLine(y));
    for (int32_t x = 0; x < width; ++x) {
      const int32_t index = quantizer.GetRGBIndex(row[x]);
      // Every colour of the image is in the palette it was learnt from; an
      // index outside it (none) would leave the pixel as it is.
      if (index >= 0 && index < NumColors) row[x] = palette[index];
    }
    reportProgress(Progress, (y + 1) * perRow);
  }
}

void diffuseToPalette(TVXBitmap& Source, std::span<const TRGB> Palette, const IndexRowSink& Sink) {
  // More than 256 entries would not fit the one-byte indices.
  if (Palette.empty() || Palette.size() > 256 || Source.IsEmpty()) return;
  const int32_t width = Source.Width();
  const int32_t height = Source.Height();
  const auto count = static_cast<int32_t>(Palette.size());
  // Only two rows are held: the one being mapped, already carrying error from above, and the one
  // below that collects it. The source itself is not changed.
  std::vector<TRGB> current(static_cast<size_t>(width));
  std::vector<TRGB> next(static_cast<size_t>(width));
  std::vector<uint8_t> indices(static_cast<size_t>(width));
  if (!readRowRGB(Source, 0, current)) return;
  if (height > 1 && !readRowRGB(Source, 1, next)) return;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const TRGB c = current[x];
      const int32_t index = VXNearestPaletteColor(Palette, count, c);
      indices[x] = static_cast<uint8_t>(index);
      const TRGB p = Palette[index];
      // Channels in the order red, green, blue; divisions truncate toward
      // zero, so small negative errors vanish as small positive ones do.
      const int32_t errors[3] = {c.r - p.r, c.g - p.g, c.b - p.b};
      for (int32_t ch = 0; ch < 3; ++ch) {
        const int32_t e = errors[ch];
        auto spread = [ch](TRGB& t, int32_t v) {
          uint8_t& s = ch == 0 ? t.r : (ch == 1 ? t.g : t.b);
          s = clampAdd(s, v);
        };
        // An error of 20 spreads as 8 ahead and 3, 6 and 1 below. The 2 lost to truncation are not
        // passed on.
        if (x + 1 < width) spread(current[x + 1], e * 7 / 16);
        if (y + 1 < height) {
          if (x >= 1) spread(next[x - 1], e * 3 / 16);
          spread(next[x], e * 5 / 16);
          if (x + 1 < width) spread(next[x + 1], e / 16);
        }
      }
    }
    // The index buffer is reused for the next row, so the sink has to copy what it wants to keep.
    Sink(y, indices);
    std::swap(current, next);
    // After the swap the spare buffer takes the row after next. For the last two rows there is
    // none left to load, and the old contents are not used.
    if (y + 2 < height && !readRowRGB(Source, y + 2, next)) return;
  }
}

void reduceToPaletteImage(TVXBitmap& Source, TVXBitmap& Dest, int32_t NumColors) {
  requireColourCount(NumColors);
  // Dest is reallocated below, which would destroy the pixels if it were also Source.
  if (Source.PixelFormat() != vx24RGB || Source.IsEmpty() || &Source == &Dest) return;
  std::vector<TRGB> palette(static_cast<size_t>(NumColors));
  {
    TVXQuantizer quantizer(&Source, palette, NumColors);
  }
  allocateOrThrow(Dest, Source.Width(), Source.Height(), vx8p);
  Dest.SetPaletteUsed(NumColors);
  for (int32_t i = 0; i < NumColors; ++i) Dest.SetPalette(i, palette[i]);
  diffuseToPalette(Source, palette, [&Dest](int32_t y, std::span<const uint8_t> indices) {
    std::copy(indices.begin(), indices.end(), static_cast<uint8_t*>(Dest.ScanLine(y)));
  });
}

void convertToColors(TVXBitmap& Bitmap, int32_t NumColors, TVXDitherMethod DitherMethod, TProgressRec& Progress) {
  if (NumColors < 3) {
    if (DitherMethod == vxOrdered)
      VXConvertToBWOrdered(&Bitmap, Progress);
    else
      VXConvertToBWThreshold(&Bitmap, kVXThresholdAverage, Progress);
    return;
  }
  if (NumColors >= 1025) return;
  if (DitherMethod == vxDithering && NumColors <= 256) {
    TVXBitmap result;
    reduceToPaletteImage(Bitmap, result, NumColors);
    // The result stays empty when Bitmap is not vx24RGB, and Bitmap is then kept as it was.
    if (!result.IsEmpty()) Bitmap.AssignImage(&result);
    return;
  }
  // Dithering with 257 to 1024 colours also ends up here. A count of 500 is lowered to 256, which
  // quantizeInPlace would otherwise refuse with an exception.
  quantizeInPlace(Bitmap, std::min(NumColors, 256), {}, Progress);
}

void quantizeTo8p(TVXBitmap& Source, TVXBitmap& Dest) {
  // An unsuitable count is pulled into range rather than refused, so a PaletteUsed of 0 gives one
  // colour. Formats and sizes are not checked here: the caller must pass a vx24RGB Source and an
  // allocated Dest with one byte per pixel and at least the same size.
  const int32_t colours = std::clamp(Dest.PaletteUsed(), 1, 256);
  std::vector<TRGB> palette(256);
  TVXQuantizer quantizer(&Source, palette, colours);
  // Bounded by both the local palette and the room in Dest.
  for (int32_t i = 0; i < 256 && i < Dest.PaletteLength(); ++i) Dest.SetPalette(i, palette[i]);
  const int32_t width = Source.Width();
  for (int32_t y = 0; y < Source.Height(); ++y) {
    const auto* src = static_cast<const TRGB*>(Source.ScanLine(y));
    auto* dst = static_cast<uint8_t*>(Dest.ScanLine(y));
    for (int32_t x = 0; x < width; ++x) {
      // -1 (not possible for a palette learnt from this image) reads as 0.
      const int32_t index = quantizer.GetRGBIndex(src[x]);
      dst[x] = static_cast<uint8_t>(index < 0 || index > 255 ? 0 : index);
    }
  }
}

}  // namespace varnexa::detail
