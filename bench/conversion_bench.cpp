// Conversions of a 4000 x 3000 photograph-like image: the ordered dither to
// one bit (the wizard's black-and-white pages) and the quantizer to a
// palette image.

#include <benchmark/benchmark.h>

#include <memory>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "procfront/proc_unit.h"
#include "procfront/varnexaproc.h"

namespace varnexa {
namespace {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;

// Returns null when the pixels cannot be allocated. An XOR pattern that changes at every x, over
// one slow ramp down and one across, yields far more than 256 colours, so a palette has to
// approximate them.
std::unique_ptr<TVXBitmap> photo() {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  if (!b->Allocate(kWidth, kHeight, vx24RGB)) return nullptr;
  for (int32_t y = 0; y < kHeight; ++y) {
    auto* row = static_cast<TRGB*>(b->ScanLine(y));
    // Multiplying before dividing keeps the ramps alive in integers: x = 3999 gives 1019745 / 4000
    // = 254, so 255 is not reached.
    for (int32_t x = 0; x < kWidth; ++x)
      row[x] = TRGB{static_cast<uint8_t>((x ^ y) & 0xFF), static_cast<uint8_t>(y * 255 / kHeight),
                    static_cast<uint8_t>(x * 255 / kWidth)};
  }
  return b;
}

void BM_OrderedDitherTo1Bit(benchmark::State& state) {
  const auto source = photo();
  for (auto _ : state) {
    // The dither is handed the bitmap itself, so each iteration starts from a newly assigned one,
    // set up while the clock is stopped.
    state.PauseTiming();
    TVXBitmap work;
    work.Assign(source.get());
    state.ResumeTiming();
    TProgressRec progress{};
    VXConvertToBWOrdered(&work, progress);
    benchmark::DoNotOptimize(work.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_OrderedDitherTo1Bit)->Unit(benchmark::kMillisecond);

void BM_QuantizeTo8BitPalette(benchmark::State& state) {
  installProcessingServices();
  const auto source = photo();
  for (auto _ : state) {
    // Unlike in the dither benchmark, creating and allocating the target is part of the measured
    // time.
    TVXBitmap target;
    target.SetLocation(vxMemory);
    if (!target.Allocate(kWidth, kHeight, vx8p)) {
      // SkipWithError only marks the run as failed; the break is what leaves the loop.
      state.SkipWithError("no memory");
      break;
    }
    target.CopyAndConvertFormat(source.get());
    benchmark::DoNotOptimize(target.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_QuantizeTo8BitPalette)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnexa
