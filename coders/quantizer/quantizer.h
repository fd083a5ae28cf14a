#pragma once
// TVXQuantizer: reduces an image to a palette of at most 256 colours, then
// answers the palette index of any colour.
//
// The palette comes from the first rule that applies: the exact list of the
// colours of a vx24RGB image that has no more than NCol of them (in order of
// first appearance); the NeuQuant network or the variance split of a 5-bit
// colour cube, chosen by the settings' ColorReductionAlgorithm; the image's
// own palette for vx8p; an evenly spaced grey ramp for a grey image.
//
// One thread; the source bitmap must outlive the quantizer (look-ups on a
// vx8p source read its palette).

#include <cstdint>
#include <memory>
#include <span>

#include "foundation/pixel_records.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TVXBitmap;
class TNeuQuantNetwork;
class TVarianceBoxQuantizer;

class VARNEXA_API TVXQuantizer : public TObject {
public:
  // Builds the palette and writes it into ColorMap (which entries: see the
  // rules above; the others keep their contents). Raises EVXException for
  // NCol outside 1..256, a ColorMap shorter than NCol or no bitmap.
  TVXQuantizer(TVXBitmap* SrcBitmap, std::span<TRGB> ColorMap, int32_t NCol);
  ~TVXQuantizer() override;
  TVXQuantizer(const TVXQuantizer&) = delete;
  TVXQuantizer& operator=(const TVXQuantizer&) = delete;

  // The palette index of cl: -1 for a colour missing from an exact list; for
  // a vx8p source without a method, the palette length when no entry matches;
  // 0 when no rule gave a palette.
  int32_t GetRGBIndex(const TRGB& cl) const;
  int32_t RGBIndex(const TRGB& cl) const { return GetRGBIndex(cl); }

  // NCol, or the number of distinct colours when the exact list was made.
  int32_t FoundColors() const noexcept { return fFoundColors; }
  // The source's IsGrayScale answer at creation.
  bool GrayScale() const noexcept { return fGrayScale; }

private:
  [[nodiscard]] bool buildExactList(std::span<TRGB> ColorMap);

  int32_t fMethod = 0;
  std::unique_ptr<TNeuQuantNetwork> fNetwork;
  std::unique_ptr<TVarianceBoxQuantizer> fBoxes;
  bool fGrayScale = false;
  std::unique_ptr<TRGB[]> fExactColors;
  int32_t fNCol = 0;
  int32_t fFoundColors = 0;
  TVXBitmap* fSrcBitmap = nullptr;
};

}  // namespace varnexa
