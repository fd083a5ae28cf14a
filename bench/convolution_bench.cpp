// A 5 x 5 convolution of a 6000 x 4000 vx24RGB picture (VXConvolve) with one
// worker and with four, each beside libvips' vips_conv on the same pixels
// with the same number of threads.
//
// Ours weighs in doubles; the reference runs at its float precision, the
// one that keeps fractional weights as they are (its integer precision
// rounds the mask to whole numbers first), with the factor folded into the
// mask, and its float result cast back to bytes so that both end with an
// 8-bit image. Its BM_VipsConvolve5x5 line carries ours_over_vips: our time
// per run divided by its time (below 1 means we are faster). Its output is
// written to a memory image, so every pixel is computed; its operation
// cache is off. The CPU column is the process's time, all threads
// together.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "filters_bench.h"
#include "processing/convolution.h"

namespace varnexa {
namespace {

constexpr int32_t kConvolveWidth = bench::kPictureWidth;
constexpr int32_t kConvolveHeight = bench::kPictureHeight;

// A binomial 5 x 5 blur with a sharpening centre: weights of both signs, a
// factor that is not a power of two.
const std::vector<double>& convolveKernel() {
  static const std::vector<double> kernel{1, 4,  6,  4,  1,  4, 16, 24, 16, 4, 6, 24, 60,
                                          24, 6, 4, 16, 24, 16, 4,  1, 4,  6, 4, 1};
  return kernel;
}
constexpr double kConvolveFactor = 1.0 / 280.0;

// The case's name for our time, by thread count.
std::string convolveCase(int32_t Threads) { return "Convolve5x5/" + std::to_string(Threads); }

void convolveOnce() {
  TVXBitmap& picture = bench::picture();
  VXConvolve(&picture, convolveKernel(), 5, 5, kConvolveFactor, 0, 0, kConvolveWidth, kConvolveHeight, {}, nullptr);
  benchmark::DoNotOptimize(picture.ScanLine(kConvolveHeight - 1));
}

// Workers as VXConvolve will choose them for the picture.
void BM_Convolve5x5(benchmark::State& state) {
  const auto threads = static_cast<int32_t>(state.range(0));
  const bench::ThreadSetting workers(threads, 1);
  bench::runOurs(state, convolveCase(threads), convolveOnce);
}

#if defined(VARNEXA_BENCH_HAVE_VIPS)

VipsImage* vipsConvolveMask() {
  static VipsImage* mask = [] {
    VipsImage* m = vips_image_new_matrix(5, 5);
    for (int32_t i = 0; i < 25; ++i)
      *VIPS_MATRIX(m, i % 5, i / 5) = convolveKernel()[static_cast<size_t>(i)] * kConvolveFactor;
    vips_image_set_double(m, "scale", 1.0);
    vips_image_set_double(m, "offset", 0.0);
    return m;
  }();
  return mask;
}

// The convolution and the cast to bytes, computed into memory.
bool vipsConvolveOnce() {
  VipsImage* convolved = nullptr;
  if (vips_conv(bench::vipsPicture("bench_filters"), &convolved, vipsConvolveMask(), "precision",
                VIPS_PRECISION_FLOAT, nullptr) != 0)
    return false;
  VipsImage* bytes = nullptr;
  const int failed = vips_cast_uchar(convolved, &bytes, nullptr);
  g_object_unref(convolved);
  return failed == 0 && bench::vipsMaterialise(bytes);
}

void BM_VipsConvolve5x5(benchmark::State& state) {
  const auto threads = static_cast<int32_t>(state.range(0));
  bench::runVips(
      state, bench::vipsPicture("bench_filters"), convolveCase(threads), threads,
      [threads] {
        const bench::ThreadSetting workers(threads, 1);
        return bench::timeThreeRuns(convolveOnce);
      },
      vipsConvolveOnce);
}

#endif

// Ours first, then the reference with the same thread count, so the ratio
// uses the time just measured.
const bool kConvolveRegistered = [] {
  for (const int64_t threads : {int64_t{1}, int64_t{4}}) {
    benchmark::RegisterBenchmark("BM_Convolve5x5", BM_Convolve5x5)
        ->Arg(threads)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
#if defined(VARNEXA_BENCH_HAVE_VIPS)
    benchmark::RegisterBenchmark("BM_VipsConvolve5x5", BM_VipsConvolve5x5)
        ->Arg(threads)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
#endif
  }
  return true;
}();

}  // namespace
}  // namespace varnexa
