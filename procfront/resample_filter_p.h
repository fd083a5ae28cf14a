#pragma once
// Internals of the kernel resampler: the kernel table, the contributor lists
// and the row loops. Private to the processing module (and its tests).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/enumerations.h"
#include "foundation/definitions.h"
#include "platform/rtl/string_format.h"
#include "procfront/resample_filter.h"

namespace varnexa::detail {

// Weights are integers in units of 1 / kWeightUnit; the fixed-point sums are
// shifted right by kWeightShift. The unit keeps every weight (and every sum
// of two, for the paired loops) inside 16 bits.
inline constexpr int32_t kWeightShift = 14;
inline constexpr int32_t kWeightUnit = 1 << kWeightShift;

// A row of the kernel table: weight of a distance x, and the support radius.
struct ResampleKernel {
  double (*weight)(double x) = nullptr;
  double radius = 0.0;
};

// The kernel of rfTriangle ... rfLinear; nullptr for every other value, which
// the kernel engines therefore never index with.
const ResampleKernel* resampleKernelOf(TResampleFilter Filter) noexcept;

// The contributor lists of one pass, as lists (entries with
// folded pixel and weight) and as windows: for destination i, taps weights
// from source index first[i] on, consecutive. Both forms weigh the same
// pixels; in the window form a pixel reached twice through the folding at
// an edge carries the sum of its weights. Windows are padded with zero
// weights to `stride` entries, an even number.
struct TapTable {
  std::vector<TContributor> entries;
  TCListList lists;
  std::vector<int32_t> first;
  std::vector<int32_t> taps;
  std::vector<int16_t> weights;
  int32_t stride = 0;
  // Optional (buildWideWeights): for destinations 2q and 2q + 1 and weight
  // pair t, eight values: the pair of 2q four times, then that of 2q + 1.
  std::vector<int32_t> wide;

  const int16_t* weightsOf(int32_t i) const noexcept {
    return weights.data() + static_cast<int64_t>(i) * stride;
  }
};

// Builds the lists for DstSize destination pixels from SrcSize source
// pixels (both at least 1). Scale (DstSize - 1) / (SrcSize - 1), or
// DstSize / SrcSize when either size is 1. The weights of each list sum to
// exactly kWeightUnit: the exact weights are normalised and rounded by
// their running sum, so the rounding remainders never accumulate.
TapTable buildContributors(int32_t SrcSize, int32_t DstSize, const ResampleKernel& Kernel);

// One row of the horizontal pass of three-channel (b, g, r) pixels: each
// destination pixel is the sum of its taps, shifted and clamped to 0..255.
// Scratch holds horizontalScratchSize(SrcWidth) values, one set per thread.
// Next, when given, is the row to be processed next: its bytes are
// prefetched while this row is read.
void horizontalRow24(const uint8_t* Src, int32_t SrcWidth, uint8_t* Dst, const TapTable& Taps, int32_t DstWidth,
                     int16_t* Scratch, const uint8_t* Next = nullptr) noexcept;
// True when horizontalRow24 runs faster with the wide weights.
bool horizontalUsesWide() noexcept;
void buildWideWeights(TapTable& Taps);
inline size_t horizontalScratchSize(int32_t SrcWidth) { return 8 * static_cast<size_t>(SrcWidth); }
// The portable form of the same loop (identical results), kept for
// comparison in tests.
void horizontalRow24Scalar(const uint8_t* Src, uint8_t* Dst, const TapTable& Taps, int32_t DstWidth) noexcept;
// One row of the vertical pass over Bytes bytes of any byte-sample layout:
// Dst[i] = clamp(sum over k of Weights[k] * Rows[k][i] >> kWeightShift).
void verticalRow8(const uint8_t* const* Rows, const int16_t* Weights, int32_t Taps, uint8_t* Dst,
                  int64_t Bytes) noexcept;
void verticalRow8Scalar(const uint8_t* const* Rows, const int16_t* Weights, int32_t Taps, uint8_t* Dst,
                        int64_t Bytes) noexcept;

// The kernel engine of Src's format (vx24RGB, vx8g or vx8p, vx1g into a
// vx24RGB Dst, vx16g) as such: no dispatch, and none of the copying that
// stands in for the box kernel where it takes one pixel per destination
// pixel. Dst has its target size and the engine's format. For tests that
// compare the two.
void runKernelEngine(TVXBitmap& Src, TVXBitmap& Dst, TResampleFilter Filter);

// Row y of Bitmap; EVXException when the image cannot give it.
template <typename Pointer>
Pointer rowOf(TVXBitmap& Bitmap, int32_t y) {
  auto* row = static_cast<Pointer>(Bitmap.ScanLine(y));
  if (!row) throw EVXException(Format("Row %d of the image cannot be accessed", {y}));
  return row;
}

}  // namespace varnexa::detail
