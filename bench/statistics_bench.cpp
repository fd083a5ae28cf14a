// The channel histogram of a 6000 x 4000 vx24RGB picture (red, green, blue
// and grey counters), set against two reference tools run as processes on
// the same pixels:
//
// - libvips' hist_find on the picture in its own raw format (.v, mapped
//   rather than decoded), so the run is its start-up, the mapping and the
//   counting over all its threads; BM_VipsStartup times `vips --version`
//   alone for the fixed part;
// - ImageMagick's histogram, which counts distinct colours (a larger task
//   than per-channel levels) after decoding a binary PPM.
//
// Each tool line carries ours_over_tool: our time per histogram divided by
// the tool's time per run (below 1: we are faster). The tools are skipped,
// with a message, when not installed.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_pictures.h"
#include "bitmap/bitmap.h"
#include "processing/image_statistics.h"

extern char** environ;

namespace varnexa {
namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;

TVXBitmap& picture() {
  static const std::unique_ptr<TVXBitmap> image = [] {
    auto b = std::make_unique<TVXBitmap>();
    b->SetLocation(vxMemory);
    if (!b->Allocate(kWidth, kHeight, vx24RGB)) return std::unique_ptr<TVXBitmap>{};
    bench::fillPicture(*b);
    return b;
  }();
  return *image;
}

// Our time per histogram in seconds, once measured.
double gOursSeconds = 0;

void BM_CalcHistogram(benchmark::State& state) {
  TVXBitmap& image = picture();
  TVXHistogram hist;
  const auto start = std::chrono::steady_clock::now();
  int64_t runs = 0;
  for (auto _ : state) {
    VXCalcHistogram(&image, 0, 0, kWidth, kHeight, nullptr, {vxhcRed, vxhcGreen, vxhcBlue, vxhcGray}, hist);
    benchmark::DoNotOptimize(hist.data());
    ++runs;
  }
  gOursSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_CalcHistogram)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs Argv with its output thrown away; true when it exited 0.
bool runTool(const std::vector<std::string>& Argv) {
  std::vector<char*> args;
  for (const std::string& a : Argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The picture as a binary PPM and as a libvips image, written once.
struct ToolFiles {
  std::filesystem::path folder;
  std::string ppm, vips, out;
  bool vipsReady = false;
  bool magickReady = false;

  ToolFiles() {
    char pattern[] = "/tmp/vxstatsbenchXXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    folder = pattern;
    ppm = (folder / "picture.ppm").string();
    vips = (folder / "picture.v").string();
    out = (folder / "hist.v").string();
    std::ofstream file(ppm, std::ios::binary);
    file << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    TVXBitmap& image = picture();
    std::vector<char> row(size_t{kWidth} * 3);
    for (int32_t y = 0; y < kHeight; ++y) {
      const auto* p = static_cast<const uint8_t*>(image.ScanLine(y));
      for (int32_t x = 0; x < kWidth; ++x) {
        row[size_t(x) * 3] = static_cast<char>(p[x * 3 + 2]);
        row[size_t(x) * 3 + 1] = static_cast<char>(p[x * 3 + 1]);
        row[size_t(x) * 3 + 2] = static_cast<char>(p[x * 3]);
      }
      file.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    file.close();
    vipsReady = runTool({"vips", "copy", ppm, vips});
    magickReady = runTool({"convert", "-version"});
  }
  ~ToolFiles() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
};

ToolFiles& toolFiles() {
  static ToolFiles files;
  return files;
}

void timeTool(benchmark::State& state, const std::vector<std::string>& Argv, bool Ready, const char* Missing) {
  if (!Ready) {
    state.SkipWithError(Missing);
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  int64_t runs = 0;
  for (auto _ : state) {
    if (!runTool(Argv)) {
      state.SkipWithError("the tool failed");
      return;
    }
    ++runs;
  }
  const double perRun = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
  if (gOursSeconds > 0) state.counters["ours_over_tool"] = gOursSeconds / perRun;
}

void BM_VipsHistFind(benchmark::State& state) {
  ToolFiles& files = toolFiles();
  timeTool(state, {"vips", "hist_find", files.vips, files.out}, files.vipsReady, "vips (libvips-tools) not installed");
}
BENCHMARK(BM_VipsHistFind)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_VipsStartup(benchmark::State& state) {
  timeTool(state, {"vips", "--version"}, toolFiles().vipsReady, "vips (libvips-tools) not installed");
}
BENCHMARK(BM_VipsStartup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_ImageMagickHistogram(benchmark::State& state) {
  ToolFiles& files = toolFiles();
  timeTool(state, {"convert", files.ppm, "-format", "%c", "histogram:info:/dev/null"}, files.magickReady,
           "ImageMagick not installed");
}
BENCHMARK(BM_ImageMagickHistogram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace varnexa
