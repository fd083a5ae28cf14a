// The viewer's paint, one frame per iteration: a 6000 x 4000 vx24RGB image
// rendered into a 1200 x 800 vx24RGB back buffer through RenderToTVXBitmap,
//  - fitted (zoom 0.2) with the fast linear filter;
//  - at 100 % with the scroll offset moving from frame to frame (a 1:1
//    opaque copy of row spans);
//  - at 100 % blended at half opacity and at 333 % (nearest pixels, the
//    coordinate tables kept between frames) for comparison.
// The tables a frame hands back are reused by the next, as the viewer does.
// BM_ResampleFitFastLinear times the resampler alone on the whole image, the
// part of the fitted frame spent outside the renderer.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/bench_pictures.h"
#include "bitmap/bitmap.h"
#include "procfront/proc_unit.h"
#include "procfront/resample_filter.h"

namespace varnexa {
namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;
constexpr int32_t kViewWidth = 1200;
constexpr int32_t kViewHeight = 800;

TVXBitmap& picture() {
  static const std::unique_ptr<TVXBitmap> image = [] {
    installProcessingServices();
    auto b = std::make_unique<TVXBitmap>();
    b->SetLocation(vxMemory);
    if (!b->Allocate(kWidth, kHeight, vx24RGB)) return std::unique_ptr<TVXBitmap>{};
    bench::fillPicture(*b);
    return b;
  }();
  return *image;
}

std::unique_ptr<TVXBitmap> backBuffer() {
  auto b = std::make_unique<TVXBitmap>();
  b->SetLocation(vxMemory);
  if (!b->Allocate(kViewWidth, kViewHeight, vx24RGB)) return nullptr;
  b->Fill(0.0);
  return b;
}

void BM_RenderFitFastLinear(benchmark::State& state) {
  TVXBitmap& src = picture();
  auto view = backBuffer();
  std::vector<int32_t> x, y;
  for (auto _ : state) {
    src.RenderToTVXBitmap(view.get(), x, y, nullptr, 0, 0, kViewWidth, kViewHeight, 0, 0, kWidth, kHeight, false,
                          true, 255, rfFastLinear, false, vxlNormal, 1.0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kViewWidth} * kViewHeight);
}
BENCHMARK(BM_RenderFitFastLinear)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Render100Scrolled(benchmark::State& state) {
  TVXBitmap& src = picture();
  auto view = backBuffer();
  std::vector<int32_t> x, y;
  int32_t frame = 0;
  for (auto _ : state) {
    const int32_t ox = (frame * 37) % (kWidth - kViewWidth);
    const int32_t oy = (frame * 23) % (kHeight - kViewHeight);
    src.RenderToTVXBitmap(view.get(), x, y, nullptr, 0, 0, kViewWidth, kViewHeight, ox, oy, kViewWidth, kViewHeight,
                          false, true, 255, rfFastLinear, true, vxlNormal, 1.0);
    ++frame;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kViewWidth} * kViewHeight);
}
BENCHMARK(BM_Render100Scrolled)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Render100Blended(benchmark::State& state) {
  TVXBitmap& src = picture();
  auto view = backBuffer();
  std::vector<int32_t> x, y;
  for (auto _ : state) {
    src.RenderToTVXBitmap(view.get(), x, y, nullptr, 0, 0, kViewWidth, kViewHeight, 100, 100, kViewWidth,
                          kViewHeight, false, true, 255, rfNone, false, vxlNormal, 0.5);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kViewWidth} * kViewHeight);
}
BENCHMARK(BM_Render100Blended)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Render333Nearest(benchmark::State& state) {
  TVXBitmap& src = picture();
  auto view = backBuffer();
  std::vector<int32_t> x, y;
  // The view shows the part of a 20000 x 13333 zoom that starts at (3000, 2000).
  for (auto _ : state) {
    src.RenderToTVXBitmap(view.get(), x, y, nullptr, -3000, -2000, 20000, 13333, 0, 0, kWidth, kHeight, false, true,
                          255, rfNone, false, vxlNormal, 1.0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kViewWidth} * kViewHeight);
}
BENCHMARK(BM_Render333Nearest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResampleFitFastLinear(benchmark::State& state) {
  TVXBitmap& src = picture();
  auto view = backBuffer();
  for (auto _ : state) {
    _ResampleEx(&src, view.get(), nullptr, rfFastLinear, {}, nullptr, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kViewWidth} * kViewHeight);
}
BENCHMARK(BM_ResampleFitFastLinear)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace varnexa
