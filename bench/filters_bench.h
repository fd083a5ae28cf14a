#pragma once
// What the benchmarks that time an operation of ours on a 6000 x 4000
// vx24RGB picture beside the reference image library (libvips) share: the
// picture, the worker-count setting of a case, the process's processor
// time, our times per case for the ratio lines, and the two timing loops.
// The reference side exists only where the library is installed
// (VARNEXA_BENCH_HAVE_VIPS); it starts once with its operation cache off
// and writes each result to a memory image, so every pixel is computed.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "foundation/system_info.h"
#include "foundation/vxsettings.h"

#if defined(VARNEXA_BENCH_HAVE_VIPS)
#include <vips/vips.h>
#endif

namespace varnexa::bench {

constexpr int32_t kPictureWidth = 6000;
constexpr int32_t kPictureHeight = 4000;

using BenchClock = std::chrono::steady_clock;

// Smooth gradients crossed by fine texture and hard edges, so no filter
// meets flat areas only.
inline uint8_t pictureSample(int32_t x, int32_t y, int32_t c) {
  const int32_t gradient = c == 0   ? x * 255 / kPictureWidth
                           : c == 1 ? y * 255 / kPictureHeight
                                    : (x + y) * 255 / (kPictureWidth + kPictureHeight);
  const int32_t texture = ((x * 7) ^ (y * 13)) & 0x3F;
  const int32_t edge = ((x / 97 + y / 89) & 1) != 0 ? 40 : 0;
  return static_cast<uint8_t>((gradient + texture + edge) & 0xFF);
}

// A picture of Sample(x, y, channel); empty when there is no memory for it.
template <typename Sample>
std::unique_ptr<TVXBitmap> makePicture(Sample sample) {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  if (!b->Allocate(kPictureWidth, kPictureHeight, vx24RGB)) return b;
  for (int32_t y = 0; y < kPictureHeight; ++y) {
    auto* row = static_cast<uint8_t*>(b->ScanLine(y));
    for (int32_t x = 0; x < kPictureWidth; ++x)
      for (int32_t c = 0; c < 3; ++c) row[3 * x + c] = sample(x, y, c);
  }
  return b;
}

// The picture of pictureSample, made on first use.
inline TVXBitmap& picture() {
  static const std::unique_ptr<TVXBitmap> image = makePicture(pictureSample);
  return *image;
}

// The worker count of a case (0: the pack's default for the picture) and,
// when MinSize is above 0, the smallest image that gets more than one
// worker; both go back when the case ends, for the other benchmarks of the
// program.
class ThreadSetting {
public:
  explicit ThreadSetting(int32_t Count, int64_t MinSize = 0)
      : fMaxThreads(VXGetGlobalSettings()->ImageProcMaxThreads()),
        fMinSize(VXGetGlobalSettings()->ImageProcThreadsMinSize) {
    if (Count > 0) VXGetGlobalSettings()->SetImageProcMaxThreads(Count);
    if (MinSize > 0) VXGetGlobalSettings()->ImageProcThreadsMinSize = MinSize;
  }
  ~ThreadSetting() {
    VXGetGlobalSettings()->SetImageProcMaxThreads(fMaxThreads);
    VXGetGlobalSettings()->ImageProcThreadsMinSize = fMinSize;
  }
  ThreadSetting(const ThreadSetting&) = delete;
  ThreadSetting& operator=(const ThreadSetting&) = delete;

private:
  int32_t fMaxThreads;
  int64_t fMinSize;
};

// Processor seconds of the process so far, every thread.
inline double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Wall and processor seconds of one run.
struct RunTimes {
  double seconds = 0;
  double cpuSeconds = 0;
};

// Our side of each case by name, for the ratio lines.
inline std::map<std::string, RunTimes>& ourTimes() {
  static std::map<std::string, RunTimes> times;
  return times;
}

// Times Run three times after one warm-up, for a reference line whose own
// case of ours was filtered out.
template <typename Run>
RunTimes timeThreeRuns(Run run) {
  run();
  const double cpuStart = processCpuSeconds();
  const auto start = BenchClock::now();
  for (int i = 0; i < 3; ++i) run();
  return {std::chrono::duration<double>(BenchClock::now() - start).count() / 3,
          (processCpuSeconds() - cpuStart) / 3};
}

// Times our case Name on the picture and keeps its time per run; the
// threads counter is the worker count the pack chooses for the picture
// under the caller's setting.
template <typename Run>
void runOurs(benchmark::State& state, const std::string& Name, Run run) {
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
  const double cpuStart = processCpuSeconds();
  const auto start = BenchClock::now();
  for (auto _ : state) run();
  const double seconds = std::chrono::duration<double>(BenchClock::now() - start).count();
  if (state.iterations() > 0) {
    const auto runs = static_cast<double>(state.iterations());
    ourTimes()[Name] = {seconds / runs, (processCpuSeconds() - cpuStart) / runs};
  }
  state.counters["threads"] = VXGetThreadCount(kPictureWidth, kPictureHeight);
  state.SetItemsProcessed(state.iterations() * int64_t{kPictureWidth} * kPictureHeight);
}

#if defined(VARNEXA_BENCH_HAVE_VIPS)

// Starts the library once, under the program's name; false when it did
// not start.
inline bool vipsStarted(const char* Program) {
  static const bool started = [Program] {
    if (VIPS_INIT(Program) != 0) return false;
    vips_cache_set_max(0);
    return true;
  }();
  return started;
}

// An sRGB image over a copy of Source's pixels, which Pixels keeps for as
// long as the image lives.
inline VipsImage* newVipsImage(const TVXBitmap& Source, std::vector<uint8_t>& Pixels) {
  if (Source.IsEmpty()) return nullptr;
  const size_t rowBytes = size_t{kPictureWidth} * 3;
  Pixels.resize(rowBytes * kPictureHeight);
  for (int32_t y = 0; y < kPictureHeight; ++y)
    std::memcpy(Pixels.data() + rowBytes * static_cast<size_t>(y), const_cast<TVXBitmap&>(Source).ScanLine(y),
                rowBytes);
  VipsImage* image =
      vips_image_new_from_memory(Pixels.data(), Pixels.size(), kPictureWidth, kPictureHeight, 3, VIPS_FORMAT_UCHAR);
  if (image != nullptr) image->Type = VIPS_INTERPRETATION_sRGB;
  return image;
}

// picture() as a reference image; null when the library did not start.
inline VipsImage* vipsPicture(const char* Program) {
  static std::vector<uint8_t> pixels;
  static VipsImage* image = vipsStarted(Program) ? newVipsImage(picture(), pixels) : nullptr;
  return image;
}

// Computes every pixel of Out into memory and frees both.
inline bool vipsMaterialise(VipsImage* Out) {
  size_t size = 0;
  void* memory = vips_image_write_to_memory(Out, &size);
  g_object_unref(Out);
  if (!memory) return false;
  benchmark::DoNotOptimize(memory);
  g_free(memory);
  return true;
}

// Times the reference's side of case Name (Run returns false on failure)
// with Threads workers and reports ours_over_vips: our time per run over
// its time (below 1 means we are faster), and with CpuRatio also
// ours_over_vips_cpu, the same for the process's processor time. When our
// side was not run, timeOurs() gives its RunTimes.
template <typename TimeOurs, typename VipsRun>
void runVips(benchmark::State& state, VipsImage* Input, const std::string& Name, int32_t Threads, TimeOurs timeOurs,
             VipsRun run, bool CpuRatio = false) {
  if (!Input) {
    state.SkipWithError("the reference library did not start");
    return;
  }
  vips_concurrency_set(Threads);
  if (!run()) {
    state.SkipWithError(vips_error_buffer());
    vips_error_clear();
    return;
  }
  const double cpuStart = processCpuSeconds();
  const auto start = BenchClock::now();
  for (auto _ : state)
    if (!run()) {
      state.SkipWithError(vips_error_buffer());
      vips_error_clear();
      return;
    }
  const auto runs = static_cast<double>(state.iterations());
  const double perRun = std::chrono::duration<double>(BenchClock::now() - start).count() / runs;
  const double cpuPerRun = (processCpuSeconds() - cpuStart) / runs;
  state.counters["threads"] = vips_concurrency_get();
  state.SetItemsProcessed(state.iterations() * int64_t{kPictureWidth} * kPictureHeight);
  if (ourTimes().count(Name) == 0) {
    try {
      ourTimes()[Name] = timeOurs();
    } catch (const std::exception&) {
      return;
    }
  }
  state.counters["ours_over_vips"] = ourTimes()[Name].seconds / perRun;
  if (CpuRatio) state.counters["ours_over_vips_cpu"] = ourTimes()[Name].cpuSeconds / cpuPerRun;
}

#endif

}  // namespace varnexa::bench
