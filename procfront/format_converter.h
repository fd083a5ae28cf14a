#pragma once
// Conversion of an image to another pixel format with a standard or given
// palette and a dither type: what the processing component's ConvertTo with
// a pixel format runs. Indexed targets (vx1g, vx8p) are reduced here with our
// own dithering; the other targets go through the bitmap's own format
// conversion, for which palette and dither type mean nothing.
//
// Fixed palettes, with their entries in this order:
//   vxptFixedBW            black, white
//   vxptFixedHalftone8     2 levels per channel (0, 255): the 8 cube corners
//   vxptFixedHalftone27    3 levels per channel (0, 128, 255)
//   vxptFixedHalftone64    4 levels per channel (0, 85, 170, 255)
//   vxptFixedHalftone125   5 levels per channel (0, 64, 128, 191, 255)
//   vxptFixedWebPalette    6 levels per channel (multiples of 51): 216
//   vxptFixedHalftone252   6 red x 7 green x 6 blue levels
//   vxptFixedHalftone256   8 red x 8 green x 4 blue levels
//   vxptFixedGray4/16/256  4, 16 or 256 evenly spaced greys, black first
// Level i of n is round(i x 255 / (n - 1)), halves up; in a cube red varies
// slowest and blue fastest. The cubes are pure: no system colours are added,
// so every entry is a colour of the cube. vxptMedianCut learns up to 256
// colours from the image with the colour quantizer (a neural-network
// quantizer, not a median cut: the type asks for a palette fitted to the
// image, and that is the one we have).
//
// Dither types:
//   vxdtSolid                      nearest palette colour, no dithering
//   vxdtOrdered4x4/8x8/16x16       ordered dither, Bayer matrix of that size
//   vxdtSpiral4x4, vxdtDualSpiral4x4  ordered dither, 4 x 4 Bayer matrix
//   vxdtSpiral8x8, vxdtDualSpiral8x8  ordered dither, 8 x 8 Bayer matrix
//   vxdtErrorDiffusion             Floyd-Steinberg
// The spiral types ask for clustered-dot screens; they get the dispersed
// Bayer screen of the same size, which renders the same levels with a finer
// pattern. The nearest colour is always the first entry of least squared RGB
// distance.

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/definitions.h"
#include "foundation/enumerations.h"
#include "foundation/pixel_records.h"

namespace varnexa {

class TVXBitmap;

// Ordinals are those of the stored and interchanged values: never reorder.
enum TVXPaletteType : uint8_t {
  vxptMedianCut,
  vxptFixedBW,
  vxptFixedHalftone8,
  vxptFixedHalftone27,
  vxptFixedHalftone64,
  vxptFixedHalftone125,
  vxptFixedWebPalette,
  vxptFixedHalftone252,
  vxptFixedHalftone256,
  vxptFixedGray4,
  vxptFixedGray16,
  vxptFixedGray256
};

enum TVXDitherType : uint8_t {
  vxdtSolid,
  vxdtOrdered4x4,
  vxdtOrdered8x8,
  vxdtOrdered16x16,
  vxdtSpiral4x4,
  vxdtSpiral8x8,
  vxdtDualSpiral4x4,
  vxdtDualSpiral8x8,
  vxdtErrorDiffusion
};

namespace detail {

// The colours of a fixed palette type (see above); empty for vxptMedianCut
// and for a value outside the enumeration.
std::vector<TRGB> fixedPalette(TVXPaletteType PaletteType);

// How a dither type is carried out.
enum class DitherKind : uint8_t { nearest, ordered, diffusion };
struct DitherPlan {
  DitherKind kind;
  int32_t matrixSize;  // 4, 8 or 16 for ordered; 0 otherwise
};
// The plan of a dither type; a value outside the enumeration is nearest.
DitherPlan ditherPlan(TVXDitherType DitherType) noexcept;

// Entry (x, y) of the Size x Size Bayer index matrix (Size 2, 4, 8 or 16;
// values 0..Size^2 - 1), built by the usual recursion; x and y wrap.
int32_t bayerIndex(int32_t Size, int32_t x, int32_t y) noexcept;

class FormatConverter {
public:
  // A standard palette type.
  FormatConverter(TVXPaletteType PaletteType, TVXDitherType DitherType);
  // A palette of the caller's; a vx8p target needs 1..256 entries.
  FormatConverter(std::span<const TRGB> Palette, TVXDitherType DitherType);

  // Whether Source can be converted to PixelFormat: Source holds an image,
  // PixelFormat is one of vx1g, vx8p, vx8g, vx16g, vx24RGB, vx32RGB, vxCMYK,
  // vx48RGB, and a given palette suits a vx8p target.
  [[nodiscard]] bool canConvert(TVXBitmap& Source, TVXPixelFormat PixelFormat) const;
  // Dest becomes Source converted to PixelFormat (Source and Dest must
  // differ). A vx1g target is black and white whatever the palette; a vx8p
  // target carries the palette with PaletteUsed its size. The alpha channel
  // is not carried into an indexed target (no palette entry stands for
  // transparency). Progress: trunc((y + 1) x 100 / (height + 0.5)) after
  // each row of an indexed target. False, Dest unspecified, when the
  // conversion is not possible or its storage cannot be had.
  [[nodiscard]] bool convert(TVXBitmap& Source, TVXBitmap& Dest, TVXPixelFormat PixelFormat,
                             TProgressRec& Progress) const;
  // Bitmap takes its converted image on success; with CheckParametersOnly
  // only canConvert is asked and the image stays as it is.
  [[nodiscard]] bool convertInPlace(TVXBitmap& Bitmap, TVXPixelFormat PixelFormat, bool CheckParametersOnly,
                                    TProgressRec& Progress) const;

private:
  bool fCustom;
  TVXPaletteType fPaletteType = vxptMedianCut;
  std::vector<TRGB> fPalette;
  TVXDitherType fDitherType;

  std::vector<TRGB> targetPalette(TVXBitmap& Source, TVXPixelFormat PixelFormat) const;
};

}  // namespace detail
}  // namespace varnexa
