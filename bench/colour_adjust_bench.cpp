// Colour adjustments of a 6000 x 4000 vx24RGB picture: the HSL shift and
// the brightness/contrast table, ours on the caller's thread, beside
// ImageMagick's convert (-modulate, -brightness-contrast) and libvips's
// command-line tool (HSV: colourspace, linear, colourspace back; linear for
// brightness and contrast).
//
// The tools run as child processes on files in their own fast formats (the
// memory-mapped .mpc cache of ImageMagick, the native .v of libvips), so a
// tool's time includes its start and its file reading and writing. Each tool
// is also timed copying the file without an operation; its counter
// op_seconds is the run's time less that copy's (per step for the libvips
// chain), the cost of the operation itself, and ours_over_tool our time
// divided by op_seconds (below 1: we are faster). The same in processor
// time (op_cpu_seconds, ours_over_tool_cpu: the children's user and system
// time against our thread's) holds on a busy machine, where wall times
// swing. The _1thread lines hold the tools to one thread
// (VIPS_CONCURRENCY=1, MAGICK_THREAD_LIMIT=1), as ours runs.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "platform/rtl/rtl_math.h"
#include "processing/colour_adjust.h"

extern char** environ;

namespace varnexa {
namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;

// The shifts of every HSL case: hue +15 degrees, saturation +20 %,
// lightness +5 %.
constexpr int32_t kHue = 15;
constexpr int32_t kSat = 20;
constexpr int32_t kLum = 5;
// Brightness +10 %, contrast +20 %.
constexpr int32_t kBrightness = 10;
constexpr int32_t kContrast = 20;

using Clock = std::chrono::steady_clock;

// Smooth gradients crossed by fine texture and hard edges: many colours,
// like a photograph.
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
    if (!b->Allocate(kWidth, kHeight, vx24RGB)) std::abort();
    for (int32_t y = 0; y < kHeight; ++y) {
      auto* p = static_cast<uint8_t*>(b->ScanLine(y));
      for (int32_t x = 0; x < kWidth; ++x)
        for (int32_t c = 0; c < 3; ++c) p[x * 3 + c] = sample(x, y, c);
    }
    return b;
  }();
  return *image;
}

// A fresh copy of the picture for every run: the adjustments work in place.
class WorkImage {
public:
  WorkImage() {
    fImage.SetLocation(vxMemory);
    if (!fImage.Allocate(kWidth, kHeight, vx24RGB)) std::abort();
  }
  TVXBitmap& reset() {
    for (int32_t y = 0; y < kHeight; ++y)
      std::memcpy(fImage.ScanLine(y), picture().ScanLine(y), static_cast<size_t>(kWidth) * 3);
    return fImage;
  }

private:
  TVXBitmap fImage;
};

struct Seconds {
  double wall = 0;
  double cpu = 0;
};

std::map<std::string, Seconds>& oursSeconds() {
  static std::map<std::string, Seconds> seconds;
  return seconds;
}

double threadCpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <typename Core>
void runOurs(benchmark::State& state, const char* Name, Core&& core) {
  WorkImage work;
  Seconds total;
  for (auto _ : state) {
    state.PauseTiming();
    TVXBitmap& image = work.reset();
    state.ResumeTiming();
    const auto start = Clock::now();
    const double cpuStart = threadCpu();
    core(image);
    total.cpu += threadCpu() - cpuStart;
    total.wall += std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::ClobberMemory();
  }
  const auto n = static_cast<double>(state.iterations());
  oursSeconds()[Name] = Seconds{total.wall / n, total.cpu / n};
  state.counters["cpu_seconds"] = total.cpu / n;
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

void BM_Ours_HSL(benchmark::State& state) {
  runOurs(state, "hsl", [](TVXBitmap& b) { VXHSLVar(&b, kHue, kSat, kLum, 0, 0, kWidth, kHeight, {}, nullptr); });
}

void BM_Ours_BrightnessContrast(benchmark::State& state) {
  const auto scale = static_cast<int32_t>(Trunc((kBrightness / 100.0 + 1) * 256));
  runOurs(state, "brightness_contrast", [scale](TVXBitmap& b) {
    VXAdjustBrightnessContrastSaturation(&b, scale, kContrast, 256, {}, nullptr);
  });
}

// ---- the tools ------------------------------------------------------------------------

// The picture as files in the tools' own formats, in a folder of their own
// that goes with the object.
struct ToolFiles {
  ToolFiles() = default;
  ToolFiles(const ToolFiles&) = delete;
  ToolFiles& operator=(const ToolFiles&) = delete;
  ~ToolFiles() {
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
  std::string dir, vipsSource, magickSource;
  bool ok = false;
};

// Runs Argv to its end; false when it could not start or failed. Cpu
// receives the child's user and system time.
bool runChild(const std::vector<std::string>& Argv, bool OneThread, double* Cpu = nullptr) {
  std::vector<char*> args;
  for (const std::string& a : Argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envText;
  for (char** e = environ; *e != nullptr; ++e) envText.emplace_back(*e);
  if (OneThread) {
    envText.emplace_back("VIPS_CONCURRENCY=1");
    envText.emplace_back("MAGICK_THREAD_LIMIT=1");
  }
  std::vector<char*> env;
  for (std::string& e : envText) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), env.data()) != 0) return false;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  if (Cpu != nullptr)
    *Cpu += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const ToolFiles& toolFiles() {
  static ToolFiles files;
  static const bool made = [] {
    ToolFiles& f = files;
    f.dir = (std::filesystem::temp_directory_path() / ("vx_colour_bench_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(f.dir);
    const std::string ppm = f.dir + "/source.ppm";
    {
      FILE* out = std::fopen(ppm.c_str(), "wb");
      if (out == nullptr) return false;
      std::fprintf(out, "P6\n%d %d\n255\n", kWidth, kHeight);
      std::vector<uint8_t> row(static_cast<size_t>(kWidth) * 3);
      for (int32_t y = 0; y < kHeight; ++y) {
        const auto* p = static_cast<const uint8_t*>(picture().ScanLine(y));
        for (int32_t x = 0; x < kWidth; ++x) {
          row[x * 3] = p[x * 3 + 2];
          row[x * 3 + 1] = p[x * 3 + 1];
          row[x * 3 + 2] = p[x * 3];
        }
        std::fwrite(row.data(), 1, row.size(), out);
      }
      std::fclose(out);
    }
    f.vipsSource = f.dir + "/source.v";
    f.magickSource = f.dir + "/source.mpc";
    f.ok = runChild({"vips", "copy", ppm, f.vipsSource}, false) &&
           runChild({"/usr/bin/convert", ppm, f.magickSource}, false);
    return f.ok;
  }();
  (void)made;
  return files;
}

using Commands = std::vector<std::vector<std::string>>;

// Runs the steps once per iteration; the mean wall and processor time.
Seconds timeCommands(benchmark::State& state, const Commands& Steps, bool OneThread, bool& Failed) {
  Seconds total;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (const auto& step : Steps)
      if (!runChild(step, OneThread, &total.cpu)) {
        state.SkipWithError("the tool failed");
        Failed = true;
        return {};
      }
    total.wall += std::chrono::duration<double>(Clock::now() - start).count();
  }
  const auto n = static_cast<double>(state.iterations());
  return Seconds{total.wall / n, total.cpu / n};
}

// One tool case: the operation's steps and, as many times, the plain copy.
void runTool(benchmark::State& state, const char* Ours, const Commands& Steps, const Commands& Copies,
             bool OneThread) {
  if (!toolFiles().ok) {
    state.SkipWithError("the tools could not prepare their files");
    return;
  }
  bool failed = false;
  const Seconds run = timeCommands(state, Steps, OneThread, failed);
  if (failed) return;
  // The copy is timed outside the measured loop, as often as the steps ran.
  Seconds copy;
  for (int64_t i = 0; i < state.iterations(); ++i) {
    const auto start = Clock::now();
    for (const auto& step : Copies) (void)runChild(step, OneThread, &copy.cpu);
    copy.wall += std::chrono::duration<double>(Clock::now() - start).count();
  }
  const auto n = static_cast<double>(state.iterations());
  const Seconds op{run.wall - copy.wall / n, run.cpu - copy.cpu / n};
  state.counters["copy_seconds"] = copy.wall / n;
  state.counters["op_seconds"] = op.wall;
  state.counters["op_cpu_seconds"] = op.cpu;
  const auto ours = oursSeconds().find(Ours);
  if (ours == oursSeconds().end()) return;
  if (op.wall > 0) state.counters["ours_over_tool"] = ours->second.wall / op.wall;
  if (op.cpu > 0) state.counters["ours_over_tool_cpu"] = ours->second.cpu / op.cpu;
}

std::string out(const char* Name) { return toolFiles().dir + "/" + Name; }

Commands vipsHSL() {
  const ToolFiles& f = toolFiles();
  return {{"vips", "colourspace", f.vipsSource, out("hsv.v"), "hsv"},
          {"vips", "linear", out("hsv.v"), out("moved.v"), "1 1 1", "11 51 13", "--uchar"},
          {"vips", "colourspace", out("moved.v"), out("vips_hsl.v"), "srgb"}};
}
Commands vipsCopies(int32_t Count) {
  return Commands(static_cast<size_t>(Count), {"vips", "copy", toolFiles().vipsSource, out("copy.v")});
}
Commands vipsBrightnessContrast() {
  return {{"vips", "linear", toolFiles().vipsSource, out("vips_bc.v"), "1.3",
           // A leading space keeps the negative offset from being read as an option.
           " -25", "--uchar"}};
}
Commands magick(const std::vector<std::string>& Operation) {
  std::vector<std::string> argv{"/usr/bin/convert", toolFiles().magickSource};
  argv.insert(argv.end(), Operation.begin(), Operation.end());
  argv.push_back(out("magick.mpc"));
  return {argv};
}
Commands magickCopy() { return magick({}); }

void BM_Vips_HSL(benchmark::State& state) { runTool(state, "hsl", vipsHSL(), vipsCopies(3), false); }
void BM_Vips_HSL_1thread(benchmark::State& state) { runTool(state, "hsl", vipsHSL(), vipsCopies(3), true); }
void BM_Magick_HSL(benchmark::State& state) {
  runTool(state, "hsl", magick({"-modulate", "105,120,108"}), magickCopy(), false);
}
void BM_Magick_HSL_1thread(benchmark::State& state) {
  runTool(state, "hsl", magick({"-modulate", "105,120,108"}), magickCopy(), true);
}
void BM_Vips_BrightnessContrast(benchmark::State& state) {
  runTool(state, "brightness_contrast", vipsBrightnessContrast(), vipsCopies(1), false);
}
void BM_Vips_BrightnessContrast_1thread(benchmark::State& state) {
  runTool(state, "brightness_contrast", vipsBrightnessContrast(), vipsCopies(1), true);
}
void BM_Magick_BrightnessContrast(benchmark::State& state) {
  runTool(state, "brightness_contrast", magick({"-brightness-contrast", "10x20"}), magickCopy(), false);
}
void BM_Magick_BrightnessContrast_1thread(benchmark::State& state) {
  runTool(state, "brightness_contrast", magick({"-brightness-contrast", "10x20"}), magickCopy(), true);
}

}  // namespace

BENCHMARK(BM_Ours_HSL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Ours_BrightnessContrast)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Vips_HSL)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Vips_HSL_1thread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Magick_HSL)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Magick_HSL_1thread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Vips_BrightnessContrast)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Vips_BrightnessContrast_1thread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Magick_BrightnessContrast)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Magick_BrightnessContrast_1thread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace varnexa
