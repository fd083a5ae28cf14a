// The thumbnail grid filled with photo files, timed from outside the
// Google Benchmark harness because what counts is a whole screen and a whole
// folder, not one call. Two commands:
//
//   bench_mview_thumbnails_run make <folder> <count> [width height]
//     writes <count> photo-like JPEG files (quality 90, 3000 x 2000 unless
//     given) named photo0000.jpg ... into <folder>, skipping those present.
//
//   bench_mview_thumbnails_run grid <folder> <count> [pool]
//     puts a TVarnexaMView of 1280 x 800 on an offscreen form, appends the
//     first <count> photos of <folder> as entries loaded on demand with
//     thumbnails of 160 x 120, shows it and runs the event loop until every
//     entry holds its thumbnail. The look-ahead spans the whole list, so the
//     grid itself requests every entry after the visible ones. Prints one
//     line: the entry count, the milliseconds to the first screen (every
//     visible cell holds its thumbnail) and to all thumbnails, the peak
//     resident size in KiB and the reduction the JPEG decoder applied.
//
// Run with QT_QPA_PLATFORM=offscreen (set when absent).

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bitmap/bitmap.h"
#include "formats/builtin_formats.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_unit.h"
#include "io/varnexa_io.h"
#include "mio/varnexa_mio.h"
#include "multiview/varnexa_mview.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "procfront/proc_unit.h"

namespace {

using namespace varnexa;

constexpr int32_t kClientWidth = 1280;
constexpr int32_t kClientHeight = 800;
constexpr int32_t kBoxWidth = 160;
constexpr int32_t kBoxHeight = 120;

std::string photoName(const std::string& Folder, int32_t N) {
  char name[32];
  std::snprintf(name, sizeof name, "photo%04d.jpg", N);
  return (std::filesystem::path(Folder) / name).string();
}

struct Lcg {
  uint32_t state;
  uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  double unit() { return next() / double(1u << 24); }
};

// A picture with what makes photos costly to code: smooth shading over the
// whole frame, objects with hard edges, fine texture and sensor-like noise.
void paintPhoto(TVXBitmap& Image, uint32_t Seed) {
  const int32_t w = Image.Width(), h = Image.Height();
  Lcg rnd{Seed * 2654435761u + 1};
  // Separable shading: a few slow waves along each axis per channel.
  std::vector<float> cols(size_t(w) * 3), rows(size_t(h) * 3);
  for (int c = 0; c < 3; ++c) {
    const double fx = 1 + 3 * rnd.unit(), fy = 1 + 3 * rnd.unit(), px = 6.3 * rnd.unit(), py = 6.3 * rnd.unit();
    const double base = 40 + 120 * rnd.unit();
    for (int32_t x = 0; x < w; ++x) cols[size_t(x) * 3 + c] = float(base + 50 * std::sin(px + fx * 6.283 * x / w));
    for (int32_t y = 0; y < h; ++y) rows[size_t(y) * 3 + c] = float(40 * std::sin(py + fy * 6.283 * y / h));
  }
  struct Blob {
    int32_t cx, cy, rx, ry;
    uint8_t bgr[3];
  };
  std::vector<Blob> blobs(12);
  for (Blob& b : blobs) {
    b.cx = int32_t(rnd.unit() * w);
    b.cy = int32_t(rnd.unit() * h);
    b.rx = 40 + int32_t(rnd.unit() * w / 6);
    b.ry = 40 + int32_t(rnd.unit() * h / 6);
    for (uint8_t& v : b.bgr) v = uint8_t(rnd.next() & 0xFF);
  }
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(Image.ScanLine(y));
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t r = rnd.next();
      const int noise = int(r & 15) - 8;
      // A fine woven texture, like foliage or fabric.
      const int texture = ((x * 7 + y * 3) % 11) - 5 + (((x ^ y) >> 2) & 3);
      for (int c = 0; c < 3; ++c) {
        const int v = int(cols[size_t(x) * 3 + c] + rows[size_t(y) * 3 + c]) + noise + texture;
        row[3 * x + c] = uint8_t(std::clamp(v, 0, 255));
      }
    }
    for (const Blob& b : blobs) {
      const int64_t dy = y - b.cy;
      if (dy * dy >= int64_t(b.ry) * b.ry) continue;
      const auto half = int32_t(b.rx * std::sqrt(1.0 - double(dy * dy) / (double(b.ry) * b.ry)));
      const int32_t x0 = std::max(0, b.cx - half), x1 = std::min(w - 1, b.cx + half);
      for (int32_t x = x0; x <= x1; ++x) {
        const int shade = int((x - b.cx) * 30 / (b.rx + 1));
        for (int c = 0; c < 3; ++c) {
          const int v = int(b.bgr[c]) + shade + (row[3 * x + c] & 15) - 8;
          row[3 * x + c] = uint8_t(std::clamp(v, 0, 255));
        }
      }
    }
  }
}

int makePhotos(const std::string& Folder, int32_t Count, int32_t Width, int32_t Height) {
  std::filesystem::create_directories(Folder);
  TVXBitmap image;
  if (!image.Allocate(Width, Height, vx24RGB)) {
    std::fprintf(stderr, "cannot allocate %d x %d\n", Width, Height);
    return 1;
  }
  TVarnexaIO io(nullptr);
  io.SetAttachedVXBitmap(&image);
  for (int32_t n = 0; n < Count; ++n) {
    const std::string name = photoName(Folder, n);
    if (std::filesystem::exists(name)) continue;
    paintPhoto(image, uint32_t(n));
    io.Params()->JPEG_Quality = 90;
    const std::string part = name + ".part";
    io.SaveToFile(part, ioJPEG);
    if (io.Aborting()) {
      std::fprintf(stderr, "cannot write %s\n", part.c_str());
      return 1;
    }
    std::filesystem::rename(part, name);
  }
  io.SetAttachedVXBitmap(nullptr);
  return 0;
}

long peakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int runGrid(const std::string& Folder, int32_t Count, int32_t Pool) {
  std::vector<std::string> names;
  for (int32_t n = 0; n < Count; ++n) {
    names.push_back(photoName(Folder, n));
    if (!std::filesystem::exists(names.back())) {
      std::fprintf(stderr, "missing %s (make the photos first)\n", names.back().c_str());
      return 1;
    }
  }
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(0, 0, kClientWidth + 40, kClientHeight + 40);
  auto* view = new TVarnexaMView(form.get());
  view->SetParent(form.get());
  view->SetScrollBars(ssVertical);
  view->SetBounds(0, 0, kClientWidth, kClientHeight);
  view->HandleNeeded();
  view->SetStoreType(vxtThumb);
  if (Pool >= 0) view->SetThreadPoolSize(Pool);
  const TPoint box = view->ThumbSizeInfo(itsImage);
  view->SetThumbWidth(view->ThumbWidth() + kBoxWidth - box.X);
  view->SetThumbHeight(view->ThumbHeight() + kBoxHeight - box.Y);
  // Every entry after the visible ones is asked for as look-ahead.
  view->SetLookAhead(Count);
  // Which entries got their image, told by the grid (from the loading
  // threads). Asking the grid for an entry's size instead would load the
  // entry there and then in this thread.
  std::vector<std::atomic<bool>> arrived(static_cast<size_t>(Count));
  std::atomic<int32_t> loaded{0};
  view->OnImageLoaded = [&](TObject*, int32_t idx) {
    if (idx >= 0 && idx < Count && !arrived[static_cast<size_t>(idx)].exchange(true)) loaded.fetch_add(1);
  };

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  view->LockUpdate();
  for (const std::string& name : names) view->AppendImage(name, true, vxdtNone, vxdtNone, vxdtNone, false);
  (void)view->UnlockUpdate();
  form->Show();

  const auto ms = [&start] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
  std::vector<int32_t> visible;
  double firstScreen = -1, all = -1;
  const double limitMs = 600000;
  while (all < 0 && ms() < limitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (firstScreen < 0) {
      if (visible.empty())
        for (int32_t i = 0; i < view->ImageCount(); ++i)
          if (view->IsVisible(i)) visible.push_back(i);
      const bool ready = !visible.empty() && std::all_of(visible.begin(), visible.end(), [&](int32_t i) {
        return arrived[static_cast<size_t>(i)].load();
      });
      if (ready) firstScreen = ms();
    }
    if (firstScreen >= 0 && loaded.load() >= Count) all = ms();
    if (all < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (all < 0) {
    std::fprintf(stderr, "not every thumbnail arrived within %.0f s (%d of %d)\n", limitMs / 1000, loaded.load(),
                 Count);
    return 1;
  }
  // Every entry holds a thumbnail within the box, made from the whole photo.
  int32_t wrong = 0;
  for (int32_t i = 0; i < view->ImageCount(); ++i)
    if (view->ImageWidth(i) <= 0 || view->ImageWidth(i) > kBoxWidth || view->ImageHeight(i) > kBoxHeight ||
        view->ImageOriginalWidth(i) <= kBoxWidth)
      ++wrong;
  // The reduction the JPEG decoder applied to the first photo (8: an eighth).
  const TIOParams* params = view->GetMIO() != nullptr ? view->GetMIO()->Params(0) : nullptr;
  const int32_t scale = params != nullptr ? params->JPEG_Scale_Used : 0;
  std::printf(
      "entries=%d visible=%zu first_screen_ms=%.1f all_ms=%.1f peak_rss_kib=%ld wrong=%d jpeg_scale_1_of=%d\n",
      Count, visible.size(), firstScreen, all, peakResidentKiB(), wrong, scale);
  std::fflush(stdout);
  form.reset();
  return wrong == 0 ? 0 : 1;
}

int usage() {
  std::fprintf(stderr,
               "usage: bench_mview_thumbnails_run make <folder> <count> [width height]\n"
               "       bench_mview_thumbnails_run grid <folder> <count> [pool]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  const std::string command = argv[1], folder = argv[2];
  const int32_t count = std::atoi(argv[3]);
  if (count <= 0) return usage();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  installIoServices();
  VXFillFormatRegistry();
  registerBuiltinFormats();
  installProcessingServices();
  if (command == "make") {
    const int32_t w = argc > 5 ? std::atoi(argv[4]) : 3000;
    const int32_t h = argc > 5 ? std::atoi(argv[5]) : 2000;
    if (w <= 0 || h <= 0) return usage();
    return makePhotos(folder, count, w, h);
  }
  if (command == "grid") {
    Application()->Initialize();
    return runGrid(folder, count, argc > 4 ? std::atoi(argv[4]) : -1);
  }
  return usage();
}
