// Gaussian blur (radius 5) and unsharp mask (radius 5, amount 1, threshold
// 0) of a 6000 x 4000 vx24RGB picture, on the pack's default number of
// worker threads and on one.
//
// Our kernel weighs tap i by exp(-(i / r)^2 / 2), a Gaussian of sigma r,
// and keeps the taps whose 16-bit weight is not 0 (21 on each side for r =
// 5). Where the reference image library is installed
// (VARNEXA_BENCH_HAVE_VIPS), the same pixels go through its gaussblur with
// sigma 5 twice: with its default cut-off (minimum amplitude 0.2, 8 taps a
// side, so less than half of our work) and with the lowest cut-off it
// takes (0.001, 19 taps a side, near our 21); and through its sharpen with
// sigma 5, no
// flat zone (x1 0), slopes m1 = m2 = 1 and no limits on the change (y2 = y3
// = 100), the nearest it has to our unsharp mask (it sharpens the
// lightness of a Lab copy, so it does other work around the blur). Each
// reference line runs with the same number of threads as ours and carries
// ours_over_vips: our time per run over its time (below 1: we are faster).
// Its output is computed into a memory image each run; its operation cache
// is off. On a busy machine the wall times wander with the load, so each
// reference line also carries ours_over_vips_cpu: the processor time of the
// whole process per run (every thread, from getrusage), ours over its. Ours blurs a picture in place (the unsharp mask makes its blurred
// copy each run).

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "foundation/system_info.h"
#include "foundation/vxsettings.h"
#include "processing/blur_sharpen.h"
#include "processing/gaussian_blur.h"

#if defined(VARNEXA_BENCH_HAVE_VIPS)
#include <vips/vips.h>
#endif

namespace varnexa {
namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr double kRadius = 5.0;

using Clock = std::chrono::steady_clock;

// Smooth gradients crossed by fine texture and hard edges.
uint8_t blurSample(int32_t x, int32_t y, int32_t c) {
  const int32_t gradient = c == 0 ? x * 255 / kWidth : c == 1 ? y * 255 / kHeight : (x + y) * 255 / (kWidth + kHeight);
  const int32_t texture = ((x * 7) ^ (y * 13)) & 0x3F;
  const int32_t edge = ((x / 97 + y / 89) & 1) != 0 ? 40 : 0;
  return static_cast<uint8_t>((gradient + texture + edge) & 0xFF);
}

TVXBitmap& blurPicture() {
  static const std::unique_ptr<TVXBitmap> image = [] {
    auto b = std::make_unique<TVXBitmap>();
    b->SetLocation(vxMemory);
    if (!b->Allocate(kWidth, kHeight, vx24RGB)) return std::unique_ptr<TVXBitmap>{};
    for (int32_t y = 0; y < kHeight; ++y) {
      auto* row = static_cast<uint8_t*>(b->ScanLine(y));
      for (int32_t x = 0; x < kWidth; ++x)
        for (int32_t c = 0; c < 3; ++c) row[3 * x + c] = blurSample(x, y, c);
    }
    return b;
  }();
  return *image;
}

// The worker count of a case: 0 the pack's default for the picture.
struct ThreadSetting {
  explicit ThreadSetting(int32_t Count) {
    TVXVarnexaGlobalSettings* s = VXGetGlobalSettings();
    fSaved = s->ImageProcMaxThreads();
    if (Count > 0) s->SetImageProcMaxThreads(Count);
  }
  ~ThreadSetting() { VXGetGlobalSettings()->SetImageProcMaxThreads(fSaved); }
  ThreadSetting(const ThreadSetting&) = delete;
  ThreadSetting& operator=(const ThreadSetting&) = delete;

private:
  int32_t fSaved = 1;
};

std::map<std::string, double>& blurOurSeconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}

std::map<std::string, double>& blurOurCpuSeconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}

// Processor seconds of the process so far, every thread.
double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void blurOnce() { VXGaussianBlur(&blurPicture(), nullptr, kRadius, nullptr); }

void unsharpOnce() { VXUnsharpMask(&blurPicture(), 0, 0, kWidth, kHeight, kRadius, 1.0, 0.0, nullptr, nullptr); }

template <typename Run>
void runOurs(benchmark::State& state, const std::string& name, int32_t Threads, Run run) {
  if (blurPicture().IsEmpty()) {
    state.SkipWithError("no memory for the picture");
    return;
  }
  ThreadSetting threads(Threads);
  run();  // warm-up
  const double cpuStart = processCpuSeconds();
  const auto start = Clock::now();
  for (auto _ : state) run();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (state.iterations() > 0) {
    blurOurSeconds()[name] = seconds / static_cast<double>(state.iterations());
    blurOurCpuSeconds()[name] = (processCpuSeconds() - cpuStart) / static_cast<double>(state.iterations());
  }
  state.counters["threads"] = VXGetThreadCount(kWidth, kHeight);
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

#if defined(VARNEXA_BENCH_HAVE_VIPS)

VipsImage* vipsBlurPicture() {
  static std::vector<uint8_t> pixels;
  static VipsImage* image = [] {
    if (VIPS_INIT("bench_filters") != 0) return static_cast<VipsImage*>(nullptr);
    vips_cache_set_max(0);
    TVXBitmap& source = blurPicture();
    pixels.resize(static_cast<size_t>(kWidth) * kHeight * 3);
    for (int32_t y = 0; y < kHeight; ++y)
      std::memcpy(pixels.data() + static_cast<size_t>(y) * kWidth * 3, source.ScanLine(y), size_t{kWidth} * 3);
    VipsImage* im = vips_image_new_from_memory(pixels.data(), pixels.size(), kWidth, kHeight, 3, VIPS_FORMAT_UCHAR);
    if (im != nullptr) im->Type = VIPS_INTERPRETATION_sRGB;
    return im;
  }();
  return image;
}

bool vipsMaterialise(VipsImage* out) {
  size_t size = 0;
  void* memory = vips_image_write_to_memory(out, &size);
  g_object_unref(out);
  if (!memory) return false;
  benchmark::DoNotOptimize(memory);
  g_free(memory);
  return true;
}

// The lowest cut-off the reference takes, for a kernel nearly as wide as
// ours.
constexpr double kLowestMinAmplitude = 0.001;

bool vipsBlurOnce(double MinAmplitude) {
  VipsImage* out = nullptr;
  return vips_gaussblur(vipsBlurPicture(), &out, kRadius, "min_ampl", MinAmplitude, nullptr) == 0 &&
         vipsMaterialise(out);
}

bool vipsSharpenOnce() {
  VipsImage* out = nullptr;
  return vips_sharpen(vipsBlurPicture(), &out, "sigma", kRadius, "x1", 0.0, "y2", 100.0, "y3", 100.0, "m1", 1.0, "m2",
                      1.0, nullptr) == 0 &&
         vipsMaterialise(out);
}

template <typename OursRun, typename VipsRun>
void runVips(benchmark::State& state, const std::string& name, int32_t Threads, OursRun ours, VipsRun run) {
  if (!vipsBlurPicture()) {
    state.SkipWithError("the reference library did not start");
    return;
  }
  ThreadSetting threads(Threads);
  vips_concurrency_set(VXGetThreadCount(kWidth, kHeight));
  if (!run()) {
    state.SkipWithError(vips_error_buffer());
    vips_error_clear();
    return;
  }
  const double cpuStart = processCpuSeconds();
  const auto start = Clock::now();
  for (auto _ : state)
    if (!run()) {
      state.SkipWithError(vips_error_buffer());
      vips_error_clear();
      return;
    }
  const double perRun = std::chrono::duration<double>(Clock::now() - start).count() /
                        static_cast<double>(state.iterations());
  const double cpuPerRun = (processCpuSeconds() - cpuStart) / static_cast<double>(state.iterations());
  state.counters["threads"] = vips_concurrency_get();
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
  // Our side when it was not run (filtered out): timed here a few times.
  if (blurOurSeconds().count(name) == 0) {
    ours();
    const double ourCpuStart = processCpuSeconds();
    const auto ourStart = Clock::now();
    for (int i = 0; i < 3; ++i) ours();
    blurOurSeconds()[name] = std::chrono::duration<double>(Clock::now() - ourStart).count() / 3;
    blurOurCpuSeconds()[name] = (processCpuSeconds() - ourCpuStart) / 3;
  }
  state.counters["ours_over_vips"] = blurOurSeconds()[name] / perRun;
  state.counters["ours_over_vips_cpu"] = blurOurCpuSeconds()[name] / cpuPerRun;
}

#endif

// Ours first, then the reference of the same case, so the ratio uses the
// time just measured.
const bool kRegistered = [] {
  for (int32_t threads : {0, 1}) {
    const std::string suffix = threads == 0 ? "/threads:default" : "/threads:1";
    const std::string blur = "GaussianBlur_R5" + suffix;
    const std::string unsharp = "UnsharpMask_R5" + suffix;
    benchmark::RegisterBenchmark(("BM_" + blur).c_str(),
                                 [=](benchmark::State& s) { runOurs(s, blur, threads, blurOnce); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
#if defined(VARNEXA_BENCH_HAVE_VIPS)
    benchmark::RegisterBenchmark(("BM_VipsGaussBlur_S5_MinAmpl0.2" + suffix).c_str(),
                                 [=](benchmark::State& s) {
                                   runVips(s, blur, threads, blurOnce, [] { return vipsBlurOnce(0.2); });
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("BM_VipsGaussBlur_S5_MinAmpl0.001" + suffix).c_str(),
                                 [=](benchmark::State& s) {
                                   runVips(s, blur, threads, blurOnce, [] { return vipsBlurOnce(kLowestMinAmplitude); });
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
#endif
    benchmark::RegisterBenchmark(("BM_" + unsharp).c_str(),
                                 [=](benchmark::State& s) { runOurs(s, unsharp, threads, unsharpOnce); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
#if defined(VARNEXA_BENCH_HAVE_VIPS)
    benchmark::RegisterBenchmark(("BM_VipsSharpen_S5" + suffix).c_str(),
                                 [=](benchmark::State& s) { runVips(s, unsharp, threads, unsharpOnce, vipsSharpenOnce); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
#endif
  }
  return true;
}();

}  // namespace
}  // namespace varnexa
