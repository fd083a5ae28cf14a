// TVXQuantizer: choice of the palette rule and the index look-up.

#include "coders/quantizer/quantizer.h"

#include "bitmap/bitmap.h"
#include "coders/quantizer/neuquant_network.h"
#include "coders/quantizer/variance_split.h"
#include "foundation/colour_spaces.h"
#include "foundation/definitions.h"
#include "foundation/vxsettings.h"
#include "platform/rtl/rtl_math.h"

namespace varnexa {

namespace {

constexpr int32_t kNeuQuant = 0;
constexpr int32_t kVarianceSplit = 1;

// With -1 the palette size decides: 128 colours or more go to the network, fewer to the variance
// split. Of the other values 1 means the split, and anything else falls to the network.
int32_t chooseMethod(int32_t Algorithm, int32_t NCol) {
  if (Algorithm == -1) return NCol >= 128 ? kNeuQuant : kVarianceSplit;
  return Algorithm == 1 ? kVarianceSplit : kNeuQuant;
}

// Quality -1 follows the pixel count: small images are learnt from every
// pixel, large ones from fewer. Any other quality maps 100..0 to 1..30; a
// quality outside 0..100 is held to that range of factors.
int32_t samplingFactor(int32_t Quality, int64_t PixelCount) {
  if (Quality == -1) {
    if (PixelCount < 2000) return 1;
    // The factor grows linearly with the image: 2000 pixels give 2 and 150000 give 148000 * 13 /
    // 148000 + 2 = 15; the cap of 30 is reached near 320,000 pixels.
    const int64_t factor = Round(static_cast<double>(PixelCount - 2000) * 13.0 / 148000.0 + 2.0);
    return static_cast<int32_t>(factor < 1 ? 1 : (factor > 30 ? 30 : factor));
  }
  // Quality 100 gives 1, 50 gives Trunc(14.5) + 1 = 15 and 0 gives 30.
  const int64_t factor = Trunc((100.0 - Quality) / 100.0 * 29.0) + 1;
  return static_cast<int32_t>(factor < 1 ? 1 : (factor > 30 ? 30 : factor));
}

}  // namespace

TVXQuantizer::TVXQuantizer(TVXBitmap* SrcBitmap, std::span<TRGB> ColorMap, int32_t NCol)
    : fNCol(NCol), fFoundColors(NCol), fSrcBitmap(SrcBitmap) {
  if (SrcBitmap == nullptr) throw EVXException("Quantizer needs a source bitmap");
  // The network and the boxes index a palette of at most 256 entries.
  if (NCol < 1 || NCol > 256) throw EVXException("Quantizer colour count must be between 1 and 256");
  if (ColorMap.size() < static_cast<size_t>(NCol)) throw EVXException("Quantizer colour map is too short");

  fGrayScale = SrcBitmap->IsGrayScale();
  const TVXPixelFormat format = SrcBitmap->PixelFormat();
  // Grey is tested first, so a grey vx24RGB image skips the exact list and the learning and takes
  // the ramp below.
  if (!fGrayScale && format == vx24RGB) {
    // On failure the list has left ColorMap and the members untouched, so the methods below start
    // afresh.
    if (buildExactList(ColorMap)) return;
    TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
    fMethod = chooseMethod(settings->ColorReductionAlgorithm, NCol);
    if (fMethod == kNeuQuant) {
      const int64_t pixels = static_cast<int64_t>(SrcBitmap->Width()) * SrcBitmap->Height();
      // Kept as a member after Run, because GetRGBIndex searches the learnt network later; the
      // same holds for the boxes.
      fNetwork = std::make_unique<TNeuQuantNetwork>(SrcBitmap, NCol,
                                                    samplingFactor(settings->ColorReductionQuality, pixels));
      fNetwork->Run(ColorMap);
    } else {
      fBoxes = std::make_unique<TVarianceBoxQuantizer>(SrcBitmap, NCol);
      fBoxes->Run(ColorMap);
    }
  } else if (format == vx8p) {
    for (int32_t i = 0; i < NCol; ++i) ColorMap[i] = SrcBitmap->GetPalette(i);
  } else if (fGrayScale) {
    for (int32_t i = 0; i < NCol; ++i) {
      // With 16 colours the ramp is 0, 16, ... 240, and GetRGBIndex takes 240 back to 240 * 16 /
      // 256 = 15.
      const auto v = static_cast<uint8_t>(Trunc(i * (256.0 / NCol)));
      ColorMap[i] = TRGB{v, v, v};
    }
  }
}

// Defined here because the header only declares the network and box classes, and unique_ptr needs
// the complete types to delete them.
TVXQuantizer::~TVXQuantizer() = default;

// Collects distinct colours in a scratch list and gives up at the first one beyond fNCol.
// ColorMap, fFoundColors and fExactColors are set only on success, and a set fExactColors is what
// tells GetRGBIndex that this rule was used.
bool TVXQuantizer::buildExactList(std::span<TRGB> ColorMap) {
  auto colours = std::make_unique<TRGB[]>(fNCol);
  int32_t count = 0;
  // Neighbouring pixels mostly repeat a colour: try the last match first.
  int32_t last = -1;
  const int32_t width = fSrcBitmap->Width();
  const int32_t height = fSrcBitmap->Height();
  for (int32_t y = 0; y < height; ++y) {
    const auto* row = static_cast<const TRGB*>(fSrcBitmap->ScanLine(y));
    if (row == nullptr) continue;
    for (int32_t x = 0; x < width; ++x) {
      const TRGB c = row[x];
      if (last >= 0 && colours[last] == c) continue;
      int32_t found = -1;
      for (int32_t i = 0; i < count; ++i)
        if (colours[i] == c) {
          found = i;
          break;
        }
      if (found < 0) {
        // Tested before the append, so the list is never written past its fNCol entries; an image
        // with exactly fNCol colours still succeeds.
        if (count == fNCol) return false;
        found = count;
        colours[count++] = c;
      }
      last = found;
    }
  }
  for (int32_t i = 0; i < count; ++i) ColorMap[i] = colours[i];
  fFoundColors = count;
  fExactColors = std::move(colours);
  return true;
}

// The tests follow from what the constructor left behind: an exact list, the grey flag, the
// network or the boxes, then the source's palette.
int32_t TVXQuantizer::GetRGBIndex(const TRGB& cl) const {
  if (fExactColors) {
    for (int32_t i = 0; i < fFoundColors; ++i)
      if (fExactColors[i] == cl) return i;
    return -1;
  }
  // Red alone is enough, since the channels of a grey are equal: with 16 colours, 200 gives 3200 /
  // 256 = 12.
  if (fGrayScale) return (cl.r * fNCol) / 256;
  if (fNetwork) return fNetwork->Search(cl.b, cl.g, cl.r);
  if (fBoxes) return fBoxes->Index(cl);
  if (fSrcBitmap->PixelFormat() == vx8p) {
    const int32_t len = fSrcBitmap->PaletteLength();
    for (int32_t i = 0; i < len; ++i)
      if (fSrcBitmap->GetPalette(i) == cl) return i;
    return len;
  }
  return 0;
}

}  // namespace varnexa
