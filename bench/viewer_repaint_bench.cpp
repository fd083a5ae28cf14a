// The single-image view repainting itself on screen: a 1200 x 800 view on a
// form (the offscreen platform unless a display is set) showing a 6000 x 4000
// vx24RGB image,
//  - at fit zoom, every frame rendered again into the back buffer and blitted
//    (what a resize or an image edit costs);
//  - at 100 %, scrolled by 37 x 23 pixels per frame through SetViewXY, which
//    paints at once (what dragging a scroll bar costs);
//  - at fit zoom with the fast linear zoom filter.
// items_per_second of each case is the frame rate.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "bench/bench_pictures.h"
#include "bitmap/bitmap.h"
#include "platform/gui/window.h"
#include "platform/widgets/application.h"
#include "platform/widgets/forms.h"
#include "procfront/proc_unit.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr int32_t kViewWidth = 1200;
constexpr int32_t kViewHeight = 800;

struct Scene {
  std::unique_ptr<TForm> form;
  TVarnexaView* view = nullptr;

  Scene() {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr)
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    installProcessingServices();
    Application()->Initialize();
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, kViewWidth + 40, kViewHeight + 40);
    view = new TVarnexaView(form.get());
    view->SetParent(form.get());
    view->SetBounds(0, 0, kViewWidth, kViewHeight);
    TVXBitmap* b = view->OwnBitmap();
    if (!b->Allocate(kWidth, kHeight, vx24RGB)) return;
    bench::fillPicture(*b);
    view->Update();
    view->ImageChange(0);
    form->Show();
    for (int i = 0; i < 10; ++i) Application()->ProcessMessages();
  }

  // Renders the layers into the back buffer again and paints the window now.
  void repaint() {
    view->SetUpdateBackBuffer();
    InvalidateRect(view->Handle(), nullptr, false);
    UpdateWindow(view->Handle());
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_ViewRepaintFit(benchmark::State& state) {
  Scene& s = scene();
  s.view->SetZoomFilter(rfNone);
  s.view->Fit(true);
  for (auto _ : state) s.repaint();
  state.SetItemsProcessed(state.iterations());
  state.counters["zoom"] = s.view->ZoomX();
}
BENCHMARK(BM_ViewRepaintFit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ViewRepaintFitFastLinear(benchmark::State& state) {
  Scene& s = scene();
  s.view->SetZoomFilter(rfFastLinear);
  s.view->Fit(true);
  for (auto _ : state) s.repaint();
  s.view->SetZoomFilter(rfNone);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ViewRepaintFitFastLinear)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ViewScroll100(benchmark::State& state) {
  Scene& s = scene();
  s.view->SetZoom(100);
  int32_t mx = 0, my = 0;
  s.view->GetMaxViewXY(mx, my);
  int32_t x = 0, y = 0;
  for (auto _ : state) {
    x += 37;
    y += 23;
    if (x > mx) x = 0;
    if (y > my) y = 0;
    s.view->SetViewXY(x, y);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ViewScroll100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace varnexa
