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

#include <cstdint>
#include <string>

#include "bitmap/bitmap.h"
#include "filters_bench.h"
#include "foundation/system_info.h"
#include "processing/blur_sharpen.h"
#include "processing/gaussian_blur.h"

namespace varnexa {
namespace {

constexpr int32_t kWidth = bench::kPictureWidth;
constexpr int32_t kHeight = bench::kPictureHeight;
constexpr double kRadius = 5.0;

void blurOnce() { VXGaussianBlur(&bench::picture(), nullptr, kRadius, nullptr); }

void unsharpOnce() { VXUnsharpMask(&bench::picture(), 0, 0, kWidth, kHeight, kRadius, 1.0, 0.0, nullptr, nullptr); }

// Threads 0: the pack's default number of workers for the picture.
template <typename Run>
void runOurs(benchmark::State& state, const std::string& name, int32_t Threads, Run run) {
  const bench::ThreadSetting threads(Threads);
  bench::runOurs(state, name, run);
}

#if defined(VARNEXA_BENCH_HAVE_VIPS)

VipsImage* vipsBlurPicture() { return bench::vipsPicture("bench_filters"); }

// The lowest cut-off the reference takes, for a kernel nearly as wide as
// ours.
constexpr double kLowestMinAmplitude = 0.001;

bool vipsBlurOnce(double MinAmplitude) {
  VipsImage* out = nullptr;
  return vips_gaussblur(vipsBlurPicture(), &out, kRadius, "min_ampl", MinAmplitude, nullptr) == 0 &&
         bench::vipsMaterialise(out);
}

bool vipsSharpenOnce() {
  VipsImage* out = nullptr;
  return vips_sharpen(vipsBlurPicture(), &out, "sigma", kRadius, "x1", 0.0, "y2", 100.0, "y3", 100.0, "m1", 1.0, "m2",
                      1.0, nullptr) == 0 &&
         bench::vipsMaterialise(out);
}

// The reference with as many workers as ours has under the same setting.
template <typename OursRun, typename VipsRun>
void runVips(benchmark::State& state, const std::string& name, int32_t Threads, OursRun ours, VipsRun run) {
  const bench::ThreadSetting threads(Threads);
  bench::runVips(
      state, vipsBlurPicture(), name, VXGetThreadCount(kWidth, kHeight), [&ours] { return bench::timeThreeRuns(ours); },
      run, true);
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
