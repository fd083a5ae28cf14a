// Rendering the single-image view's back buffer: a 4000 x 3000 picture
// drawn into a 1280 x 800 buffer at several zooms (nearest neighbour, as
// while the view moves), and a scroll step, which only moves the windows
// into the zoom tables before the render.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bitmap/bitmap.h"
#include "procfront/proc_unit.h"
#include "viewer/varnexa_view.h"

namespace varnexa {
namespace {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;
constexpr int32_t kViewWidth = 1280;
constexpr int32_t kViewHeight = 800;

struct Scene {
  Scene() {
    installProcessingServices();
    view = std::make_unique<TVarnexaView>(nullptr);
    view->SetDisplayOptions(TVXDisplayOptions{vxdoPaintWhenOffScreen});
    view->SetBounds(0, 0, kViewWidth, kViewHeight);
    TVXBitmap* b = view->OwnBitmap();
    if (!b->Allocate(kWidth, kHeight, vx24RGB)) return;
    for (int32_t y = 0; y < kHeight; ++y) {
      auto* row = static_cast<uint8_t*>(b->GetScanLine(y));
      for (int32_t x = 0; x < kWidth; ++x) {
        row[3 * x] = static_cast<uint8_t>(x * 255 / kWidth);
        row[3 * x + 1] = static_cast<uint8_t>(y * 255 / kHeight);
        row[3 * x + 2] = static_cast<uint8_t>((x ^ y) & 0xFF);
      }
    }
    view->Update();
    (void)buffer.Allocate(kViewWidth, kViewHeight, vx24RGB);
  }
  void zoom(double Value) {
    view->SetZoomNoUpdate(Value);
    view->CalcExtents();
  }
  std::unique_ptr<TVarnexaView> view;
  TVXBitmap buffer;
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_RenderBackBuffer(benchmark::State& state) {
  Scene& s = scene();
  s.zoom(double(state.range(0)));
  for (auto _ : state) {
    s.view->PaintToEx(&s.buffer, nullptr, true, false);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kViewWidth} * kViewHeight);
}
BENCHMARK(BM_RenderBackBuffer)->Arg(25)->Arg(33)->Arg(100)->Arg(250)->Unit(benchmark::kMillisecond);

void BM_ScrollAndRender(benchmark::State& state) {
  Scene& s = scene();
  s.zoom(200);
  int32_t step = 0;
  for (auto _ : state) {
    s.view->SetViewXY(1000 + (step & 63) * 7, 800 + (step & 31) * 5);
    s.view->PaintToEx(&s.buffer, nullptr, true, false);
    ++step;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScrollAndRender)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnexa
