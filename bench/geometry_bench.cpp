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

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/definitions.h"
#include "foundation/system_info.h"
#include "procfront/resample_filter.h"
#include "procfront/rotation.h"

#if defined(VARNEXA_BENCH_HAVE_VIPS)
#include <vips/vips.h>
#endif

namespace varnexa {
namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr double kAngle = 30.0;

using Clock = std::chrono::steady_clock;

// Smooth gradients crossed by fine texture and hard edges, so no filter
// meets flat areas only.
uint8_t sample(int32_t x, int32_t y, int32_t c) {
  const int32_t gradient = c == 0 ? x * 255 / kWidth : c == 1 ? y * 255 / kHeight : (x + y) * 255 / (kWidth + kHeight);
  const int32_t texture = ((x * 7) ^ (y * 13)) & 0x3F;
  const int32_t edge = ((x / 97 + y / 89) & 1) != 0 ? 40 : 0;
  return static_cast<uint8_t>((gradient + texture + edge) & 0xFF);
}

TVXBitmap& picture() {
  static const std::unique_ptr<TVXBitmap> image = [] {
    auto b = std::make_unique<TVXBitmap>();
    b->SetLocation(vxMemory);
    if (!b->Allocate(kWidth, kHeight, vx24RGB)) return std::unique_ptr<TVXBitmap>{};
    for (int32_t y = 0; y < kHeight; ++y) {
      auto* row = static_cast<uint8_t*>(b->ScanLine(y));
      for (int32_t x = 0; x < kWidth; ++x)
        for (int32_t c = 0; c < 3; ++c) row[3 * x + c] = sample(x, y, c);
    }
    return b;
  }();
  return *image;
}

int32_t threadCount() { return VXGetThreadCount(kWidth, kHeight); }

// Seconds per run of our side of each case, for the ratio lines.
std::map<std::string, double>& ourSeconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}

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

template <typename Run>
void runOurs(benchmark::State& state, const std::string& name, Run run) {
  if (picture().IsEmpty()) {
    state.SkipWithError("no memory for the picture");
    return;
  }
  try {
    run();  // warm-up, and the place where an engine still missing shows
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  const auto start = Clock::now();
  for (auto _ : state) run();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (state.iterations() > 0) ourSeconds()[name] = seconds / static_cast<double>(state.iterations());
  state.counters["threads"] = threadCount();
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

void BM_Resize(benchmark::State& state, const ResizeCase& c) {
  runOurs(state, c.name, [&c] { resizeOnce(c); });
}

void BM_Rotate30Bilinear(benchmark::State& state) { runOurs(state, "Rotate30_Bilinear", rotateOnce); }

#if defined(VARNEXA_BENCH_HAVE_VIPS)

VipsImage* vipsPicture() {
  static std::vector<uint8_t> pixels;
  static VipsImage* image = [] {
    if (VIPS_INIT("bench_geometry") != 0) return static_cast<VipsImage*>(nullptr);
    vips_cache_set_max(0);
    TVXBitmap& source = picture();
    pixels.resize(static_cast<size_t>(kWidth) * kHeight * 3);
    for (int32_t y = 0; y < kHeight; ++y)
      std::memcpy(pixels.data() + static_cast<size_t>(y) * kWidth * 3, source.ScanLine(y), size_t{kWidth} * 3);
    return vips_image_new_from_memory(pixels.data(), pixels.size(), kWidth, kHeight, 3, VIPS_FORMAT_UCHAR);
  }();
  return image;
}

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

// Computes every pixel of out into memory and frees both.
bool materialise(VipsImage* out) {
  size_t size = 0;
  void* memory = vips_image_write_to_memory(out, &size);
  g_object_unref(out);
  if (!memory) return false;
  benchmark::DoNotOptimize(memory);
  g_free(memory);
  return true;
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
  return failed == 0 && materialise(out);
}

bool vipsRotateOnce() {
  VipsInterpolate* bilinear = vips_interpolate_new("bilinear");
  VipsImage* out = nullptr;
  const int failed = vips_rotate(vipsPicture(), &out, kAngle, "interpolate", bilinear, nullptr);
  g_object_unref(bilinear);
  return failed == 0 && materialise(out);
}

template <typename OursRun, typename VipsRun>
void runVips(benchmark::State& state, const std::string& name, OursRun ours, VipsRun run) {
  if (!vipsPicture()) {
    state.SkipWithError("the reference library did not start");
    return;
  }
  vips_concurrency_set(threadCount());
  if (!run()) {
    state.SkipWithError(vips_error_buffer());
    vips_error_clear();
    return;
  }
  const auto start = Clock::now();
  for (auto _ : state)
    if (!run()) {
      state.SkipWithError(vips_error_buffer());
      vips_error_clear();
      return;
    }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double perRun = seconds / static_cast<double>(state.iterations());
  state.counters["threads"] = vips_concurrency_get();
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
  // Our side when it was not run (filtered out): timed here a few times.
  if (ourSeconds().count(name) == 0) {
    try {
      ours();
      const auto ourStart = Clock::now();
      for (int i = 0; i < 3; ++i) ours();
      ourSeconds()[name] = std::chrono::duration<double>(Clock::now() - ourStart).count() / 3;
    } catch (const std::exception&) {
      return;
    }
  }
  state.counters["ours_over_vips"] = ourSeconds()[name] / perRun;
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
