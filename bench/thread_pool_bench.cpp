// The thread pool over a long row loop: the same banded row transform of a
// 4096 x 4096 RGB buffer with 1, 2, 4 and 8 workers.

#include "foundation/thread_pool.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using varnexa::RowBand;
using varnexa::TVXExecutor;
using varnexa::TVXThreadPool;

constexpr int32_t kWidth = 4096;
constexpr int32_t kHeight = 4096;
// Rows lie back to back with no padding, 4096 * 3 = 12288 bytes each, so row y starts at byte y *
// 12288 in both buffers.
constexpr int32_t kStride = kWidth * 3;

// A horizontal 1-2-1 smoothing of each row, the shape of the processing
// operations' row loops.
class SmoothRows : public TVXExecutor {
public:
  SmoothRows(bool inThread, const uint8_t* src, uint8_t* dst, RowBand band)
      : TVXExecutor(inThread), fSrc(src), fDst(dst), fBand(band) {}
  void Execute() override {
    // A band reads and writes only its own rows, so executors share no output byte as long as
    // their bands do not overlap.
    for (int32_t y = fBand.First; y < fBand.First + fBand.Count; ++y) {
      const uint8_t* in = fSrc + static_cast<std::size_t>(y) * kStride;
      uint8_t* out = fDst + static_cast<std::size_t>(y) * kStride;
      out[0] = in[0];
      // Neighbours are adjacent bytes, not pixels of one channel; 10, 20, 40 gives 90 >> 2 = 22.
      // The largest sum, 4 * 255, shifts back to 255, so the cast loses nothing.
      for (int32_t x = 1; x + 1 < kStride; ++x) out[x] = static_cast<uint8_t>((in[x - 1] + 2 * in[x] + in[x + 1]) >> 2);
      out[kStride - 1] = in[kStride - 1];
    }
  }

private:
  const uint8_t* fSrc;
  uint8_t* fDst;
  RowBand fBand;
};

void BM_ThreadPoolRowLoop(benchmark::State& state) {
  const auto workers = static_cast<int32_t>(state.range(0));
  std::vector<uint8_t> src(static_cast<std::size_t>(kStride) * kHeight);
  // Keeps bits 24 to 31 of the product: i = 1 gives 158, i = 2 gives 60.
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
  std::vector<uint8_t> dst(src.size());
  for (auto _ : state) {
    // Built inside the loop, so setting up and tearing down the pool counts in the time.
    TVXThreadPool pool;
    for (const RowBand& band : varnexa::splitRowsIntoBands(kHeight, workers))
      pool.Add(std::make_unique<SmoothRows>(workers > 1, src.data(), dst.data(), band));
    pool.Join();
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_ThreadPoolRowLoop)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
