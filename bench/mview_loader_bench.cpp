// Loading N JPEG photos (2048 x 1536) into 160 x 120 thumbnails through the
// grid's loader, with pools of 1, 4 and 10 front ends; the argument is the
// pool size. Each iteration starts from empty entries and ends when every
// entry holds its thumbnail.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bitmap/bitmap.h"
#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "io/io_unit.h"
#include "io/varnexa_io.h"
#include "multiview/mview_loader.h"
#include "platform/rtl/threads.h"
#include "procfront/proc_unit.h"

namespace {

using namespace varnexa;

constexpr int32_t kPhotos = 24;
constexpr int32_t kPhotoWidth = 2048;
constexpr int32_t kPhotoHeight = 1536;

// The photos, written once into a temporary folder.
const std::vector<std::string>& photos() {
  // Filled by the first successful call and returned as it stands by later ones. If the bitmap
  // cannot be allocated the list stays empty, so a later call tries again.
  static std::vector<std::string> files;
  if (!files.empty()) return files;
  installIoServices();
  VXFillFormatRegistry();
  registerBuiltinFormats();
  installProcessingServices();
  const auto folder = std::filesystem::temp_directory_path() / "vx_mview_loader_bench";
  std::filesystem::create_directories(folder);
  TVXBitmap image;
  if (!image.Allocate(kPhotoWidth, kPhotoHeight, vx24RGB)) return files;
  uint32_t seed = 7;
  for (int32_t y = 0; y < kPhotoHeight; ++y) {
    auto* row = static_cast<uint8_t*>(image.ScanLine(y));
    for (int32_t x = 0; x < kPhotoWidth; ++x) {
      // The seed is fixed and the unsigned product wraps, so the picture is the same on every run.
      // The top four bits give 0 to 15, hence noise from -8 to 7.
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int>(seed >> 28) - 8;
      // The mask wraps instead of clamping: at x = 0 with noise -8 the byte becomes 248.
      row[3 * x] = static_cast<uint8_t>((x / 16 + noise) & 0xFF);
      row[3 * x + 1] = static_cast<uint8_t>((y / 12 + noise) & 0xFF);
      row[3 * x + 2] = static_cast<uint8_t>(((x + y) / 30 + noise) & 0xFF);
    }
  }
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(&image);
  for (int32_t n = 0; n < kPhotos; ++n) {
    files.push_back((folder / ("photo" + std::to_string(n) + ".jpg")).string());
    // A file left by an earlier run is kept without a look at its content, so a change to the size
    // or pattern above takes effect only once the folder is emptied.
    if (!std::filesystem::exists(files.back())) io.SaveToFile(files.back(), ioJPEG);
  }
  io.SetAttachedVXBitmap(nullptr);
  return files;
}

// Stands in for the grid: it hands the loader file names and settings, and keeps one flag per
// entry in place of the thumbnail.
class LdrBenchHost : public IMViewLoaderHost {
public:
  explicit LdrBenchHost(int32_t PoolSize) {
    fSettings.ThreadPoolSize = PoolSize;
    fSettings.StoreType = MViewLoaderStore::Thumb;
    fSettings.ThumbBoxWidth = 160;
    fSettings.ThumbBoxHeight = 120;
    fSettings.MaintainInvisibleImages = -1;
    for (const auto& f : photos()) fEntries.push_back({f, false});
  }
  MViewLoaderSettings LoaderSettings() override { return fSettings; }
  int32_t EntryCount() override { return static_cast<int32_t>(fEntries.size()); }
  bool GetEntry(int32_t idx, MViewLoaderEntry& E) override {
    if (idx < 0 || idx >= EntryCount()) return false;
    // Counted from 1, so no entry has serial 0, and the same index gives the same serial
    // throughout.
    E.Serial = static_cast<uint64_t>(idx) + 1;
    E.FileName = fEntries[idx].File;
    E.HasImage = fEntries[idx].Loaded;
    return true;
  }
  bool HasIDLoader() override { return false; }
  bool LoadByID(int32_t, int32_t, TIOParams&, TVXBitmap&) override { return false; }
  void GetLoadFilename(int32_t, std::string&) override {}
  void CreateParams(int32_t, TIOParams&) override {}
  TVXProgressEvent IOProgress() override { return nullptr; }
  bool IsDevicePath(const std::string&) override { return false; }
  bool ReadDeviceObject(int32_t, int32_t, bool, TStream&) override { return false; }
  std::unique_ptr<TVXBitmap> MakeThumbnail(TVXBitmap& Source) override {
    // Null means the source already fits the box. A full-size photo does not: 2048 / 160 and 1536
    // / 120 are both 12.8, so the box has the photo's own proportions.
    if (Source.Width() <= fSettings.ThumbBoxWidth && Source.Height() <= fSettings.ThumbBoxHeight) return nullptr;
    auto thumb = std::make_unique<TVXBitmap>();
    thumb->Assign(&Source);
    thumb->Resample(fSettings.ThumbBoxWidth, fSettings.ThumbBoxHeight, rfFastLinear, true, true);
    return thumb;
  }
  void StoreLoadedImage(int32_t idx, TVXBitmap& Image, const MViewLoadedImage&) override {
    // An empty image leaves the entry unloaded, and the benchmark goes on waiting for it.
    fEntries[idx].Loaded = !Image.IsEmpty();
  }
  void DropImage(int32_t idx, bool) override { fEntries[idx].Loaded = false; }
  bool WrongImage(TVXBitmap&, int32_t) override { return false; }
  void BuildEntryIcon(TVXBitmap&, int32_t) override {}
  void ImageLoaded(int32_t) override {}
  TRect CellClientRect(int32_t) override { return TRect{}; }
  void InvalidateCellRect(const TRect&) override {}

  bool allLoaded() {
    for (const auto& e : fEntries)
      if (!e.Loaded) return false;
    return true;
  }

private:
  struct Entry {
    std::string File;
    bool Loaded;
  };
  MViewLoaderSettings fSettings;
  std::vector<Entry> fEntries;
};

void BM_MViewLoadThumbnails(benchmark::State& State) {
  const int32_t pool = static_cast<int32_t>(State.range(0));
  // This first call also writes the photos, which keeps that work out of the timed loop.
  if (photos().size() != kPhotos) {
    State.SkipWithError("the photos could not be written");
    return;
  }
  for (auto _ : State) {
    LdrBenchHost host(pool);
    // Declared after the host it refers to, so it is destroyed first.
    MViewLoader loader(host);
    for (;;) {
      {
        // The lock covers the walk and the check of the flags. It is released at the end of the
        // block, before the sleep, and also on the break, before the loader is destroyed.
        TCriticalSectionLock guard(loader.LoaderLock());
        loader.BeginPaintWalk();
        for (int32_t i = 0; i < kPhotos; ++i) (void)loader.PaintRequest(i, false);
        (void)loader.EndPaintWalk();
        if (host.allLoaded()) break;
      }
      // The flags are polled, so an iteration can run about a millisecond past the last thumbnail.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  State.SetItemsProcessed(State.iterations() * kPhotos);
}
// Real time is reported because the calling thread mostly sleeps, and its CPU time would leave out
// work done on other threads.
BENCHMARK(BM_MViewLoadThumbnails)->Arg(1)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
