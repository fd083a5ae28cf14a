#pragma once
// The variance-driven split of the 5-bit colour cube into boxes, one palette
// entry per box. Private to the quantizer.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/pixel_records.h"
#include "platform/rtl/export.h"

namespace varnexa {

class TVXBitmap;

// One box of the cube; axes in the order red, green, blue, bounds in 5-bit
// units, lower inclusive and upper exclusive.
struct VARNEXA_API TColorBox {
  double variance = 0;
  std::array<double, 3> mean{};
  int64_t count = 0;
  std::array<std::array<int64_t, 32>, 3> hist{};
  std::array<int32_t, 3> lower{};
  std::array<int32_t, 3> upper{};
};

class VARNEXA_API TVarianceBoxQuantizer {
public:
  TVarianceBoxQuantizer(TVXBitmap* Source, int32_t NCol);

  // Splits the cube and writes one entry per box made into ColorMap.
  void Run(std::span<TRGB> ColorMap);
  // The box of cl's cell; 0 for a cell no box covers.
  int32_t Index(const TRGB& cl) const noexcept { return fInverseMap[cellOf(cl)]; }
  int32_t BoxesMade() const noexcept { return fBoxesMade; }

private:
  static int32_t cellOf(const TRGB& cl) noexcept {
    return ((cl.r >> 3) << 10) + ((cl.g >> 3) << 5) + (cl.b >> 3);
  }
  void countPixels();
  void computeStats(TColorBox& Box) const;
  [[nodiscard]] bool split(TColorBox& Box, TColorBox& Upper);
  [[nodiscard]] bool splitAlong(const TColorBox& Box, int32_t Axis, TColorBox& Lower, TColorBox& Upper);
  void rebuildMarginals(TColorBox& Box) const;
  static void shrink(TColorBox& Box);

  std::vector<uint32_t> fHistogram;
  std::vector<TColorBox> fBoxes;
  std::vector<uint8_t> fInverseMap;
  int64_t fTotal;
  int32_t fNCol;
  int32_t fBoxesMade = 0;
  TVXBitmap* fSource;
  int32_t fWidth;
  int32_t fHeight;
};

}  // namespace varnexa
