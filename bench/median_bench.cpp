// The median family on a 6000 x 4000 vx24RGB picture with a 5 x 5 window,
// beside the reference image library's rank filter (vips_rank, 5 x 5,
// index 12: the per-band median).
//
// The two do not compute the same thing. Ours orders the window by one
// luminance, (54 R + 182 G + 20 B) shr 8, and writes whole pixels: in the
// mfMedianFilter mode a pixel is replaced by the window pixel nearest to
// the window's mean colour, always (Threshold 0, the closest to a plain
// median: no histogram is needed) or only where the pixel lies outside the
// luminance quartiles (Threshold 50: a running 256-bin histogram per row
// with three order statistics). The reference takes the median of each band
// separately. Both are the usual "5 x 5 median" of an editor, and each
// reads every window pixel of every band.
//
// Ours runs on the calling thread; the reference runs with the pack's
// worker count (VXGetThreadCount), and a second reference line runs it on
// one thread. Each BM_Vips_* line carries ours_over_vips: our time per run
// divided by its time (below 1 means we are faster). Its output is written
// to a memory image, so every pixel is computed; its operation cache is
// off.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "filters_bench.h"
#include "foundation/definitions.h"
#include "foundation/system_info.h"
#include "processing/morphology.h"

namespace varnexa {
namespace {

constexpr int32_t kWidth = bench::kPictureWidth;
constexpr int32_t kHeight = bench::kPictureHeight;
constexpr int32_t kWindow = 5;

using Clock = bench::BenchClock;

// Smooth gradients crossed by fine texture, hard edges and sparse
// impulse noise, the picture a median is for.
uint8_t sample(int32_t x, int32_t y, int32_t c) {
  const int32_t gradient = c == 0 ? x * 255 / kWidth : c == 1 ? y * 255 / kHeight : (x + y) * 255 / (kWidth + kHeight);
  const int32_t texture = ((x * 7) ^ (y * 13)) & 0x1F;
  const int32_t edge = ((x / 97 + y / 89) & 1) != 0 ? 40 : 0;
  const uint32_t hash = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
  if ((hash >> 7) % 61 == 0) return (hash & 1) != 0 ? 255 : 0;
  return static_cast<uint8_t>((gradient + texture + edge) & 0xFF);
}

const TVXBitmap& picture() {
  static const std::unique_ptr<TVXBitmap> image = bench::makePicture(sample);
  return *image;
}

int32_t threadCount() { return VXGetThreadCount(kWidth, kHeight); }

struct MedianCase {
  const char* name;
  int32_t threshold;
};

const MedianCase kCases[] = {{"NearestToMean", 0}, {"QuartileTest", 50}};

// The filter replaces its image, so each run gets the picture afresh in a
// bitmap of its own; the copy is not timed.
TVXBitmap& workBitmap() {
  static TVXBitmap work;
  if (work.IsEmpty()) {
    work.SetLocation(vxMemory);
    if (!work.Allocate(kWidth, kHeight, vx24RGB)) throw EOutOfMemory("Out of memory");
  }
  for (int32_t y = 0; y < kHeight; ++y)
    std::memcpy(work.ScanLine(y), const_cast<TVXBitmap&>(picture()).ScanLine(y), size_t{kWidth} * 3);
  return work;
}

// Seconds of one filter run on a fresh copy.
double medianOnce(const MedianCase& c) {
  TVXBitmap& work = workBitmap();
  const auto start = Clock::now();
  VXMedianFilter(&work, kWindow, kWindow, 50, 0, 0, c.threshold, mfMedianFilter, {}, nullptr);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  benchmark::DoNotOptimize(work.ScanLine(kHeight / 2));
  return seconds;
}

void BM_Median(benchmark::State& state, const MedianCase& c) {
  if (picture().IsEmpty()) {
    state.SkipWithError("no memory for the picture");
    return;
  }
  medianOnce(c);
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TVXBitmap& work = workBitmap();
    state.ResumeTiming();
    const auto start = Clock::now();
    VXMedianFilter(&work, kWindow, kWindow, 50, 0, 0, c.threshold, mfMedianFilter, {}, nullptr);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(work.ScanLine(kHeight / 2));
  }
  if (state.iterations() > 0) bench::ourTimes()[c.name].seconds = seconds / static_cast<double>(state.iterations());
  state.counters["threads"] = 1;
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

#if defined(VARNEXA_BENCH_HAVE_VIPS)

VipsImage* vipsPicture() {
  static std::vector<uint8_t> pixels;
  static VipsImage* image = bench::vipsStarted("bench_filters") ? bench::newVipsImage(picture(), pixels) : nullptr;
  return image;
}

bool vipsMedianOnce() {
  VipsImage* out = nullptr;
  return vips_rank(vipsPicture(), &out, kWindow, kWindow, kWindow * kWindow / 2, nullptr) == 0 &&
         bench::vipsMaterialise(out);
}

// Our side, when it was not run, is timed on three fresh copies.
void BM_VipsMedian(benchmark::State& state, const MedianCase& c, int32_t Threads) {
  bench::runVips(
      state, vipsPicture(), c.name, Threads,
      [&c] {
        medianOnce(c);
        double ours = 0;
        for (int i = 0; i < 3; ++i) ours += medianOnce(c);
        return bench::RunTimes{ours / 3, 0};
      },
      vipsMedianOnce);
}

#endif

const bool kRegistered = [] {
  for (const MedianCase& c : kCases) {
    benchmark::RegisterBenchmark((std::string("BM_Median5x5/") + c.name).c_str(), BM_Median, c)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
#if defined(VARNEXA_BENCH_HAVE_VIPS)
    benchmark::RegisterBenchmark((std::string("BM_VipsMedian5x5/") + c.name).c_str(),
                                 [&c](benchmark::State& s) { BM_VipsMedian(s, c, threadCount()); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("BM_VipsMedian5x5_OneThread/") + c.name).c_str(),
                                 [&c](benchmark::State& s) { BM_VipsMedian(s, c, 1); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
#endif
  }
  return true;
}();

}  // namespace
}  // namespace varnexa
