// Geometry of a 6000 x 4000 vx24RGB picture: resampling to a quarter and to
// twice the size with the Lanczos, bilinear and box (rfNearest) filters and
// the nearest-pixel stretch (rfNone), and a 30 degree bilinear rotation.
//
// rfNearest is the box kernel: enlarging, it takes one source pixel per
// destination pixel and is copied as such; reducing, it averages the source
// pixels its box covers, so every source pixel is read. The reference's
// nearest kernel samples one pixel in both directions, like our stretch;
// both of ours are set against it.
//
// Where the reference image library is installed (VARNEXA_BENCH_HAVE_VIPS,
// set by CMake from pkg-config), each case is also run there on the same
// pixels with the same number of threads, and its BM_Vips_* line carries
// the counter ours_over_vips: our time per run divided by its time (below 1
// means we are faster). Its output is written to a memory image, so every
// pixel is computed; its operation cache is off.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bitmap/bitmap.h"
#include "filters_bench.h"
#include "foundation/definitions.h"
#include "foundation/system_info.h"
#include "procfront/resample_filter.h"
#include "procfront/rotation.h"

namespace varnexa {
namespace {

constexpr int32_t kWidth = bench::kPictureWidth;
constexpr int32_t kHeight = bench::kPictureHeight;
constexpr double kAngle = 30.0;

using bench::picture;

struct ResizeCase {
  const char* name;
  TResampleFilter filter;
  int32_t width;
  int32_t height;
};

const ResizeCase kCases[] = {
    {"Lanczos3_Down4", rfLanczos3, kWidth / 4, kHeight / 4},  {"Lanczos3_Up2", rfLanczos3, kWidth * 2, kHeight * 2},
    {"Bilinear_Down4", rfBilinear, kWidth / 4, kHeight / 4},  {"Bilinear_Up2", rfBilinear, kWidth * 2, kHeight * 2},
    {"Nearest_Down4", rfNearest, kWidth / 4, kHeight / 4},    {"Nearest_Up2", rfNearest, kWidth * 2, kHeight * 2},
    {"Stretch_Down4", rfNone, kWidth / 4, kHeight / 4},       {"Stretch_Up2", rfNone, kWidth * 2, kHeight * 2},
};

// One run: the destination is allocated each time, as the reference's
// output is.
void resizeOnce(const ResizeCase& c) {
  TVXBitmap dst;
  dst.SetLocation(vxMemory);
  if (!dst.Allocate(c.width, c.height, vx24RGB)) throw EOutOfMemory("Out of memory");
  _ResampleEx(&picture(), &dst, nullptr, c.filter, {}, nullptr, nullptr);
  benchmark::DoNotOptimize(dst.ScanLine(c.height - 1));
}

void rotateOnce() {
  TVXBitmap dst;
  dst.SetLocation(vxMemory);
  VXRotateInterpolated24To(&picture(), &dst, 0, kAngle, vxrBilinear, {}, nullptr);
  benchmark::DoNotOptimize(dst.ScanLine(0));
}

void BM_Resize(benchmark::State& state, const ResizeCase& c) {
  bench::runOurs(state, c.name, [&c] { resizeOnce(c); });
}

void BM_Rotate30Bilinear(benchmark::State& state) { bench::runOurs(state, "Rotate30_Bilinear", rotateOnce); }

#if defined(VARNEXA_BENCH_HAVE_VIPS)

VipsImage* vipsPicture() { return bench::vipsPicture("bench_geometry"); }

VipsKernel vipsKernelOf(TResampleFilter f) {
  switch (f) {
    case rfLanczos3:
      return VIPS_KERNEL_LANCZOS3;
    case rfBilinear:
      return VIPS_KERNEL_LINEAR;
    default:
      return VIPS_KERNEL_NEAREST;
  }
}

// Reductions run the kernel over the whole footprint ("gap" 0: no box
// shrink first), as ours does; enlargements go through the library's own
// upsizing path for the kernel.
bool vipsResizeOnce(const ResizeCase& c) {
  VipsImage* out = nullptr;
  const double scale = static_cast<double>(c.width) / kWidth;
  const int failed = scale < 1.0 ? vips_resize(vipsPicture(), &out, scale, "kernel", vipsKernelOf(c.filter), "gap",
                                               0.0, nullptr)
                                 : vips_resize(vipsPicture(), &out, scale, "kernel", vipsKernelOf(c.filter), nullptr);
  return failed == 0 && bench::vipsMaterialise(out);
}

bool vipsRotateOnce() {
  VipsInterpolate* bilinear = vips_interpolate_new("bilinear");
  VipsImage* out = nullptr;
  const int failed = vips_rotate(vipsPicture(), &out, kAngle, "interpolate", bilinear, nullptr);
  g_object_unref(bilinear);
  return failed == 0 && bench::vipsMaterialise(out);
}

// With the pack's worker count; our side, when it was not run, is timed
// here a few times.
template <typename OursRun, typename VipsRun>
void runVips(benchmark::State& state, const std::string& name, OursRun ours, VipsRun run) {
  bench::runVips(state, vipsPicture(), name, VXGetThreadCount(kWidth, kHeight),
                 [&ours] { return bench::timeThreeRuns(ours); }, run);
}

void BM_VipsResize(benchmark::State& state, const ResizeCase& c) {
  runVips(state, c.name, [&c] { resizeOnce(c); }, [&c] { return vipsResizeOnce(c); });
}

void BM_VipsRotate30Bilinear(benchmark::State& state) {
  runVips(state, "Rotate30_Bilinear", rotateOnce, vipsRotateOnce);
}

#endif

// Ours first, then the reference of the same case, so the ratio uses the
// time just measured.
const bool kRegistered = [] {
  for (const ResizeCase& c : kCases) {
    benchmark::RegisterBenchmark((std::string("BM_Resize/") + c.name).c_str(), BM_Resize, c)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
#if defined(VARNEXA_BENCH_HAVE_VIPS)
    benchmark::RegisterBenchmark((std::string("BM_VipsResize/") + c.name).c_str(), BM_VipsResize, c)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
#endif
  }
  benchmark::RegisterBenchmark("BM_Rotate30Bilinear", BM_Rotate30Bilinear)->Unit(benchmark::kMillisecond)->UseRealTime();
#if defined(VARNEXA_BENCH_HAVE_VIPS)
  benchmark::RegisterBenchmark("BM_VipsRotate30Bilinear", BM_VipsRotate30Bilinear)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
#endif
  return true;
}();

}  // namespace
}  // namespace varnexa
