// The thumbnail grid repainting a 1600 x 1000 client area of about 200
// visible cells (86 x 86 thumbnails with a bottom text row) on a form (the
// offscreen platform unless a display is set), over 600 entries of
// 160 x 120 images:
//  - scrolling by 37 pixels per frame with every rendering already in the
//    display cache (what dragging the scroll bar costs), with rounded and
//    with square cell outlines;
//  - one screen painted with the display cache emptied before each frame
//    (the first paint after a thumbnail-size change).
// The "fps" counter of each case is the frame rate.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "bitmap/bitmap.h"
#include "multiview/varnexa_mview.h"
#include "platform/gui/bitmap.h"
#include "platform/gui/canvas.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "procfront/proc_unit.h"

namespace varnexa {
namespace {

constexpr int32_t kMvbWidth = 1600;
constexpr int32_t kMvbHeight = 1000;
constexpr int32_t kMvbEntries = 600;

struct MvbScene {
  std::unique_ptr<TForm> form;
  TVarnexaMView* view = nullptr;
  TBitmap screen;

  MvbScene() {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr)
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    installProcessingServices();
    Application()->Initialize();
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, kMvbWidth + 40, kMvbHeight + 40);
    view = new TVarnexaMView(form.get());
    view->SetScrollBars(ssNone);
    view->SetParent(form.get());
    view->SetBounds(0, 0, kMvbWidth, kMvbHeight);
    view->HandleNeeded();
    view->LockUpdate();
    view->SetThumbnailSize(86, 86, false);
    for (int32_t i = 0; i < kMvbEntries; ++i) {
      TVXBitmap picture(160, 120, TColor(0x102030 + (i * 0x050301) % 0xC0C0C0), 255);
      const int32_t idx = view->AppendImage(&picture);
      view->SetImageBottomText(idx, "IMG_" + std::to_string(1000 + i) + ".jpg");
    }
    view->UnlockUpdate();
    screen.SetPixelFormat(pf24bit);
    screen.SetSize(kMvbWidth, kMvbHeight);
  }

  void paint() { view->PaintToCanvas(screen.Canvas(), TRect{0, 0, kMvbWidth - 1, kMvbHeight - 1}); }
};

MvbScene& mvbScene() {
  static MvbScene scene;
  return scene;
}

void BM_MViewScrollRepaint(benchmark::State& state) {
  MvbScene& s = mvbScene();
  s.view->SetThumbnailsBorderCurved(state.range(0) != 0);
  // Every rendering made once before timing.
  for (int32_t y = 0; y <= s.view->MaximumViewY(); y += kMvbHeight / 2) {
    s.view->SetViewY(y);
    s.paint();
  }
  int32_t y = 0;
  for (auto _ : state) {
    y += 37;
    if (y > s.view->MaximumViewY()) y = 0;
    s.view->SetViewY(y);
    s.paint();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Argument 1: rounded (anti-aliased) cell outlines, the default; 0: square.
BENCHMARK(BM_MViewScrollRepaint)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MViewRepaintColdCache(benchmark::State& state) {
  MvbScene& s = mvbScene();
  s.view->SetThumbnailsBorderCurved(true);
  s.view->SetViewY(0);
  for (auto _ : state) {
    state.PauseTiming();
    s.view->UpdateEx(true);
    state.ResumeTiming();
    s.paint();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MViewRepaintColdCache)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace varnexa
