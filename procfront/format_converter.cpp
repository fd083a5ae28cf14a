// Pixel-format conversion with standard palettes and dithering.

#include "procfront/format_converter.h"

#include <algorithm>

#include "bitmap/bitmap.h"
#include "bitmap/bitmap_conversion.h"
#include "coders/quantizer/quantizer.h"
#include "foundation/text_conversions.h"
#include "procfront/colour_reduction.h"
#include "procfront/pixel_rows_p.h"

namespace varnexa::detail {

namespace {

// round(i x 255 / (n - 1)) with halves up, in integers.
uint8_t level(int32_t i, int32_t n) noexcept {
  // n must be at least 2, because n = 1 would divide by zero. With n = 4 the levels are 0, 85, 170
  // and 255; with n = 7 and i = 3 the exact 127.5 becomes 1536 / 12 = 128.
  return static_cast<uint8_t>((i * 510 + (n - 1)) / (2 * (n - 1)));
}

// Blue varies fastest, so colour (r, g, b) sits at index (r * greens + g) * blues + b. The product
// of the three counts must not exceed 256, because the dithering loops store an index in one byte.
std::vector<TRGB> cube(int32_t reds, int32_t greens, int32_t blues) {
  std::vector<TRGB> palette;
  palette.reserve(static_cast<size_t>(reds * greens * blues));
  for (int32_t r = 0; r < reds; ++r)
    for (int32_t g = 0; g < greens; ++g)
      for (int32_t b = 0; b < blues; ++b) {
        TRGB c{};
        c.r = level(r, reds);
        c.g = level(g, greens);
        c.b = level(b, blues);
        palette.push_back(c);
      }
  return palette;
}

// Entries ascend from black at 0 to white at n - 1. The vx1g branch of convert depends on this
// order when it turns index 1 into a set bit.
std::vector<TRGB> greys(int32_t n) {
  std::vector<TRGB> palette(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) palette[i].r = palette[i].g = palette[i].b = level(i, n);
  return palette;
}

// vx1g counts as indexed because its pixels are chosen from a two-entry palette, which sends it
// through the same dithering path as vx8p.
bool isIndexed(TVXPixelFormat f) noexcept { return f == vx1g || f == vx8p; }

bool isTarget(TVXPixelFormat f) noexcept {
  switch (f) {
    case vx1g:
    case vx8p:
    case vx8g:
    case vx16g:
    case vx24RGB:
    case vx32RGB:
    case vxCMYK:
    case vx48RGB:
      return true;
    default:
      return false;
  }
}

// The largest step between neighbouring values a channel takes in the
// palette: the ordered dither must be able to push a colour across it, and
// no further, so that every level of a cube or ramp is reached evenly.
struct ChannelSpread {
  int32_t r, g, b;
};

// A channel that holds a single value throughout the palette gets spread 0, so the ordered dither
// leaves that channel unshifted. The levels 0, 85, 170 and 255 give 85.
ChannelSpread spreadOf(std::span<const TRGB> palette) {
  auto largestGap = [&](auto channel) {
    std::vector<uint8_t> v;
    v.reserve(palette.size());
    for (const TRGB& c : palette) v.push_back(channel(c));
    std::sort(v.begin(), v.end());
    // unique drops only adjacent duplicates, so it relies on the sort just before it.
    v.erase(std::unique(v.begin(), v.end()), v.end());
    int32_t gap = 0;
    for (size_t i = 1; i < v.size(); ++i) gap = std::max(gap, v[i] - v[i - 1]);
    return gap;
  };
  return {largestGap([](const TRGB& c) { return c.r; }), largestGap([](const TRGB& c) { return c.g; }),
          largestGap([](const TRGB& c) { return c.b; })};
}

void orderedToPalette(TVXBitmap& Source, std::span<const TRGB> Palette, int32_t MatrixSize,
                      const IndexRowSink& Sink) {
  const int32_t width = Source.Width();
  const int32_t cells = MatrixSize * MatrixSize;
  const auto count = static_cast<int32_t>(Palette.size());
  const ChannelSpread spread = spreadOf(Palette);
  std::vector<TRGB> row(static_cast<size_t>(width));
  std::vector<uint8_t> indices(static_cast<size_t>(width));
  for (int32_t y = 0; y < Source.Height(); ++y) {
    // Leaving without calling Sink for this row is how the failure is reported: convert counts the
    // rows delivered and returns false when some are absent.
    if (!readRowRGB(Source, y, row)) return;
    for (int32_t x = 0; x < width; ++x) {
      // Thresholds centred on zero, (2m + 1 - cells) / (2 cells) of a step,
      // so a colour midway between two levels is split evenly between them.
      const int32_t t = 2 * bayerIndex(MatrixSize, x, y) + 1 - cells;
      // With a 4 x 4 matrix t runs from -15 to 15, so a spread of 85 shifts a value by at most 39.
      // A level of 100 then becomes 61 to 139 and lands on 85 or 170 depending on the cell. The
      // clamp matters near the ends: 250 + 39 = 289 would wrap to 33 in a byte.
      auto shift = [&](uint8_t v, int32_t s) {
        return static_cast<uint8_t>(std::clamp(v + t * s / (2 * cells), 0, 255));
      };
      TRGB c = row[x];
      c.r = shift(c.r, spread.r);
      c.g = shift(c.g, spread.g);
      c.b = shift(c.b, spread.b);
      indices[x] = static_cast<uint8_t>(VXNearestPaletteColor(Palette, count, c));
    }
    Sink(y, indices);
  }
}

// Each pixel is matched on its own with no threshold or carried error, so smooth gradients turn
// into flat bands. An unreadable row ends the loop early, as in orderedToPalette.
void nearestToPalette(TVXBitmap& Source, std::span<const TRGB> Palette, const IndexRowSink& Sink) {
  const int32_t width = Source.Width();
  const auto count = static_cast<int32_t>(Palette.size());
  std::vector<TRGB> row(static_cast<size_t>(width));
  std::vector<uint8_t> indices(static_cast<size_t>(width));
  for (int32_t y = 0; y < Source.Height(); ++y) {
    if (!readRowRGB(Source, y, row)) return;
    for (int32_t x = 0; x < width; ++x) indices[x] = static_cast<uint8_t>(VXNearestPaletteColor(Palette, count, row[x]));
    Sink(y, indices);
  }
}

}  // namespace

// A type without a case here, vxptMedianCut among them, yields an empty palette. canConvert reads
// that emptiness as "no vx8p conversion", except for vxptMedianCut, whose palette is made from the
// image.
std::vector<TRGB> fixedPalette(TVXPaletteType PaletteType) {
  switch (PaletteType) {
    case vxptFixedBW: return greys(2);
    case vxptFixedHalftone8: return cube(2, 2, 2);
    case vxptFixedHalftone27: return cube(3, 3, 3);
    case vxptFixedHalftone64: return cube(4, 4, 4);
    case vxptFixedHalftone125: return cube(5, 5, 5);
    case vxptFixedWebPalette: return cube(6, 6, 6);
    case vxptFixedHalftone252: return cube(6, 7, 6);
    case vxptFixedHalftone256: return cube(8, 8, 4);
    case vxptFixedGray4: return greys(4);
    case vxptFixedGray16: return greys(16);
    case vxptFixedGray256: return greys(256);
    default: return {};
  }
}

// The spiral and dual spiral types share the Bayer matrix of the ordered type of their size. The
// matrix size is 0 for the other kinds, which do not use it.
DitherPlan ditherPlan(TVXDitherType DitherType) noexcept {
  switch (DitherType) {
    case vxdtOrdered4x4:
    case vxdtSpiral4x4:
    case vxdtDualSpiral4x4: return {DitherKind::ordered, 4};
    case vxdtOrdered8x8:
    case vxdtSpiral8x8:
    case vxdtDualSpiral8x8: return {DitherKind::ordered, 8};
    case vxdtOrdered16x16: return {DitherKind::ordered, 16};
    case vxdtErrorDiffusion: return {DitherKind::diffusion, 0};
    default: return {DitherKind::nearest, 0};
  }
}

// Size must be a power of two. Only the bits of x and y below Size are looked at, so the matrix
// tiles the image, and the result lies in 0 .. Size * Size - 1.
int32_t bayerIndex(int32_t Size, int32_t x, int32_t y) noexcept {
  // M(2n)[x][y] = 4 M(n)[x mod n][y mod n] + {0, 2; 3, 1}[x div n][y div n],
  // unrolled from the finest quadrant outward.
  int32_t value = 0;
  // The lowest coordinate bit ends up as the highest base-4 digit, which keeps neighbouring
  // thresholds far apart. For Size 4, x = 1, y = 0 the first pass gives 3 and the second 3 * 4 + 0
  // = 12, while x = 0, y = 0 gives 0.
  for (int32_t bit = 1; bit < Size; bit <<= 1) {
    const bool bx = (x & bit) != 0;
    const bool by = (y & bit) != 0;
    const int32_t cell = bx ? (by ? 1 : 3) : (by ? 2 : 0);
    value = value * 4 + cell;
  }
  return value;
}

FormatConverter::FormatConverter(TVXPaletteType PaletteType, TVXDitherType DitherType)
    : fCustom(false), fPaletteType(PaletteType), fPalette(fixedPalette(PaletteType)), fDitherType(DitherType) {}

// The colours are copied, so the caller's span need not outlive the constructor. fPaletteType is
// not set here; code that reads it must test fCustom first, as canConvert and targetPalette do.
FormatConverter::FormatConverter(std::span<const TRGB> Palette, TVXDitherType DitherType)
    : fCustom(true), fPalette(Palette.begin(), Palette.end()), fDitherType(DitherType) {}

// The stored palette matters for vx8p alone: vx1g uses the fixed black and white pair and the
// other targets use none. The limit of 256 keeps every index within a byte.
bool FormatConverter::canConvert(TVXBitmap& Source, TVXPixelFormat PixelFormat) const {
  if (Source.IsEmpty() || Source.PixelFormat() == vxnull || !isTarget(PixelFormat)) return false;
  if (PixelFormat != vx8p) return true;
  if (fCustom) return !fPalette.empty() && fPalette.size() <= 256;
  return fPaletteType == vxptMedianCut || !fPalette.empty();
}

std::vector<TRGB> FormatConverter::targetPalette(TVXBitmap& Source, TVXPixelFormat PixelFormat) const {
  if (PixelFormat == vx1g) return fixedPalette(vxptFixedBW);
  if (fCustom || fPaletteType != vxptMedianCut) return fPalette;
  // The quantizer learns from 24-bit rows; entries it leaves unset (an image
  // of fewer colours) stay black and are never the only nearest colour.
  std::vector<TRGB> palette(256);
  // Constructing the quantizer is what fills the palette; the object has no further use. Other
  // formats first go through a temporary 24-bit copy, so Source keeps its format.
  if (Source.PixelFormat() == vx24RGB) {
    TVXQuantizer quantizer(&Source, palette, 256);
    return palette;
  }
  TVXBitmap rgb;
  if (!rgb.Allocate(Source.Width(), Source.Height(), vx24RGB)) return {};
  rgb.CopyAndConvertFormat(&Source);
  TVXQuantizer quantizer(&rgb, palette, 256);
  return palette;
}

// Source and Dest must differ, because Dest is reallocated before the rows of Source are read.
// After a false result Dest may already be resized and partly filled.
bool FormatConverter::convert(TVXBitmap& Source, TVXBitmap& Dest, TVXPixelFormat PixelFormat,
                              TProgressRec& Progress) const {
  if (&Source == &Dest || !canConvert(Source, PixelFormat)) return false;
  const int32_t width = Source.Width();
  const int32_t height = Source.Height();
  // Palette and dither type have no influence on these targets, and this branch reports no
  // progress.
  if (!isIndexed(PixelFormat)) {
    if (!Dest.Allocate(width, height, PixelFormat)) return false;
    Dest.CopyAndConvertFormat(&Source);
    return true;
  }

  const std::vector<TRGB> palette = targetPalette(Source, PixelFormat);
  if (palette.empty()) return false;
  if (!Dest.Allocate(width, height, PixelFormat)) return false;
  if (PixelFormat == vx8p) {
    Dest.SetPaletteUsed(static_cast<int32_t>(palette.size()));
    for (size_t i = 0; i < palette.size(); ++i) Dest.SetPalette(static_cast<int32_t>(i), palette[i]);
  }

  // The extra half row keeps the last report just under 100: with 100 rows it is 100 * 100 /
  // 100.5, about 99.5.
  const double perRow = 100.0 / (height + 0.5);
  int32_t rowsDone = 0;
  // The sink is the one place that writes pixels, so the three dithering routines need not know
  // whether Dest holds bits or bytes.
  const IndexRowSink sink = [&](int32_t y, std::span<const uint8_t> indices) {
    auto* dst = static_cast<uint8_t*>(Dest.ScanLine(y));
    if (PixelFormat == vx1g) {
      // Entry 1 of the black-and-white palette is white, a set bit.
      for (int32_t x = 0; x < width; ++x) putBit(dst, x, indices[x] != 0);
    } else {
      std::copy(indices.begin(), indices.end(), dst);
    }
    ++rowsDone;
    reportProgress(Progress, (y + 1) * perRow);
  };

  const DitherPlan plan = ditherPlan(fDitherType);
  switch (plan.kind) {
    case DitherKind::ordered: orderedToPalette(Source, palette, plan.matrixSize, sink); break;
    case DitherKind::diffusion: diffuseToPalette(Source, palette, sink); break;
    case DitherKind::nearest: nearestToPalette(Source, palette, sink); break;
  }
  // A row that could not be read leaves the conversion unfinished.
  return rowsDone == height;
}

// The conversion goes into a separate bitmap and is assigned only on success, so a failure midway
// leaves the image in Bitmap as it was. With CheckParametersOnly nothing is converted, and true
// does not rule out a later allocation or row-reading failure.
bool FormatConverter::convertInPlace(TVXBitmap& Bitmap, TVXPixelFormat PixelFormat, bool CheckParametersOnly,
                                     TProgressRec& Progress) const {
  if (CheckParametersOnly) return canConvert(Bitmap, PixelFormat);
  TVXBitmap result;
  if (!convert(Bitmap, result, PixelFormat, Progress)) return false;
  Bitmap.AssignImage(&result);
  return true;
}

}  // namespace varnexa::detail
