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

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "bench_pictures.h"
#include "bitmap/bitmap.h"
#include "foundation/system_info.h"
#include "foundation/vxsettings.h"
#include "processing/convolution.h"

#if defined(VARNEXA_BENCH_HAVE_VIPS)
#include <vips/vips.h>
#endif

namespace varnexa {
namespace {

constexpr int32_t kConvolveWidth = 6000;
constexpr int32_t kConvolveHeight = 4000;

using ConvolveClock = std::chrono::steady_clock;

// A binomial 5 x 5 blur with a sharpening centre: weights of both signs, a
// factor that is not a power of two.
const std::vector<double>& convolveKernel() {
  static const std::vector<double> kernel{1, 4,  6,  4,  1,  4, 16, 24, 16, 4, 6, 24, 60,
                                          24, 6, 4, 16, 24, 16, 4,  1, 4,  6, 4, 1};
  return kernel;
}
constexpr double kConvolveFactor = 1.0 / 280.0;

TVXBitmap& convolvePicture() {
  static const std::unique_ptr<TVXBitmap> image = [] {
    auto b = std::make_unique<TVXBitmap>();
    b->SetLocation(vxMemory);
    if (!b->Allocate(kConvolveWidth, kConvolveHeight, vx24RGB)) return std::unique_ptr<TVXBitmap>{};
    bench::fillPicture(*b);
    return b;
  }();
  return *image;
}

// Workers as VXConvolve will choose them for the picture; the settings go
// back when the case ends, for the other benchmarks of the program.
class ConvolveThreads {
public:
  explicit ConvolveThreads(int32_t Threads)
      : fMaxThreads(VXGetGlobalSettings()->ImageProcMaxThreads()),
        fMinSize(VXGetGlobalSettings()->ImageProcThreadsMinSize) {
    VXGetGlobalSettings()->SetImageProcMaxThreads(Threads);
    VXGetGlobalSettings()->ImageProcThreadsMinSize = 1;
  }
  ~ConvolveThreads() {
    VXGetGlobalSettings()->SetImageProcMaxThreads(fMaxThreads);
    VXGetGlobalSettings()->ImageProcThreadsMinSize = fMinSize;
  }
  ConvolveThreads(const ConvolveThreads&) = delete;
  ConvolveThreads& operator=(const ConvolveThreads&) = delete;

private:
  int32_t fMaxThreads;
  int64_t fMinSize;
};

// Seconds per run of our side by thread count, for the ratio lines.
std::map<int32_t, double>& ourConvolveSeconds() {
  static std::map<int32_t, double> seconds;
  return seconds;
}

void convolveOnce() {
  TVXBitmap& picture = convolvePicture();
  VXConvolve(&picture, convolveKernel(), 5, 5, kConvolveFactor, 0, 0, kConvolveWidth, kConvolveHeight, {}, nullptr);
  benchmark::DoNotOptimize(picture.ScanLine(kConvolveHeight - 1));
}

void BM_Convolve5x5(benchmark::State& state) {
  if (convolvePicture().IsEmpty()) {
    state.SkipWithError("no memory for the picture");
    return;
  }
  const auto threads = static_cast<int32_t>(state.range(0));
  const ConvolveThreads workers(threads);
  convolveOnce();
  const auto start = ConvolveClock::now();
  for (auto _ : state) convolveOnce();
  const double seconds = std::chrono::duration<double>(ConvolveClock::now() - start).count();
  if (state.iterations() > 0) ourConvolveSeconds()[threads] = seconds / static_cast<double>(state.iterations());
  state.counters["threads"] = VXGetThreadCount(kConvolveWidth, kConvolveHeight);
  state.SetItemsProcessed(state.iterations() * int64_t{kConvolveWidth} * kConvolveHeight);
}

#if defined(VARNEXA_BENCH_HAVE_VIPS)

VipsImage* vipsConvolvePicture() {
  static std::vector<uint8_t> pixels;
  static VipsImage* image = [] {
    if (VIPS_INIT("bench_filters") != 0) return static_cast<VipsImage*>(nullptr);
    vips_cache_set_max(0);
    TVXBitmap& source = convolvePicture();
    if (source.IsEmpty()) return static_cast<VipsImage*>(nullptr);
    const size_t rowBytes = size_t{kConvolveWidth} * 3;
    pixels.resize(rowBytes * kConvolveHeight);
    for (int32_t y = 0; y < kConvolveHeight; ++y)
      std::memcpy(pixels.data() + rowBytes * static_cast<size_t>(y), source.ScanLine(y), rowBytes);
    return vips_image_new_from_memory(pixels.data(), pixels.size(), kConvolveWidth, kConvolveHeight, 3,
                                      VIPS_FORMAT_UCHAR);
  }();
  return image;
}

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
  if (vips_conv(vipsConvolvePicture(), &convolved, vipsConvolveMask(), "precision", VIPS_PRECISION_FLOAT, nullptr) != 0)
    return false;
  VipsImage* bytes = nullptr;
  const int failed = vips_cast_uchar(convolved, &bytes, nullptr);
  g_object_unref(convolved);
  if (failed != 0) return false;
  size_t size = 0;
  void* memory = vips_image_write_to_memory(bytes, &size);
  g_object_unref(bytes);
  if (!memory) return false;
  benchmark::DoNotOptimize(memory);
  g_free(memory);
  return true;
}

void BM_VipsConvolve5x5(benchmark::State& state) {
  if (!vipsConvolvePicture()) {
    state.SkipWithError("the reference library did not start");
    return;
  }
  const auto threads = static_cast<int32_t>(state.range(0));
  vips_concurrency_set(threads);
  if (!vipsConvolveOnce()) {
    state.SkipWithError(vips_error_buffer());
    vips_error_clear();
    return;
  }
  const auto start = ConvolveClock::now();
  for (auto _ : state)
    if (!vipsConvolveOnce()) {
      state.SkipWithError(vips_error_buffer());
      vips_error_clear();
      return;
    }
  const double perRun =
      std::chrono::duration<double>(ConvolveClock::now() - start).count() / static_cast<double>(state.iterations());
  state.counters["threads"] = vips_concurrency_get();
  state.SetItemsProcessed(state.iterations() * int64_t{kConvolveWidth} * kConvolveHeight);
  // Our side when it was not run (filtered out): timed here a few times.
  if (ourConvolveSeconds().count(threads) == 0) {
    const ConvolveThreads workers(threads);
    convolveOnce();
    const auto ourStart = ConvolveClock::now();
    for (int i = 0; i < 3; ++i) convolveOnce();
    ourConvolveSeconds()[threads] = std::chrono::duration<double>(ConvolveClock::now() - ourStart).count() / 3;
  }
  state.counters["ours_over_vips"] = ourConvolveSeconds()[threads] / perRun;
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
