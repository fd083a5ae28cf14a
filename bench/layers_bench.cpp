// Flattening a stack of layers, as the viewer's merge of all layers does:
// ten 4000 x 3000 image layers, each at its own opacity and offset, one of
// them turned by 30 degrees (its picture rotated with smoothing and a
// transparent surround), merged bottom up into one bitmap.
// BM_MergeTwoLayers times one merge of two overlapping layers alone.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/bitmap.h"
#include "layers/image_layer.h"
#include "layers/layer_merge.h"
#include "layers/layer_viewer.h"
#include "procfront/proc_unit.h"

namespace varnexa {
namespace {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;
constexpr int kLayers = 10;
constexpr int kRotatedLayer = 6;

std::unique_ptr<TVXImageLayer> makeLayer(int index) {
  auto layer = std::make_unique<TVXImageLayer>(nullptr, kWidth, kHeight);
  TVXBitmap* b = layer->Bitmap();
  for (int32_t y = 0; y < kHeight; ++y) {
    auto* row = static_cast<uint8_t*>(b->GetScanLine(y));
    for (int32_t x = 0; x < kWidth; ++x) {
      row[3 * x] = static_cast<uint8_t>(x * 255 / kWidth + index * 20);
      row[3 * x + 1] = static_cast<uint8_t>(y * 255 / kHeight + ((x ^ y) & 31));
      row[3 * x + 2] = static_cast<uint8_t>(index * 25 + ((x / 64 + y / 64) & 1) * 60);
    }
  }
  layer->SetPosX(index * 37);
  layer->SetPosY(index * 23);
  layer->SetOpacity(0.35 + 0.06 * index);
  return layer;
}

std::vector<std::unique_ptr<TVXImageLayer>>& stack() {
  static std::vector<std::unique_ptr<TVXImageLayer>> layers = [] {
    installProcessingServices();
    std::vector<std::unique_ptr<TVXImageLayer>> v;
    for (int i = 0; i < kLayers; ++i) v.push_back(makeLayer(i));
    return v;
  }();
  return layers;
}

void BM_MergeTenLayersOneRotated(benchmark::State& state) {
  auto& layers = stack();
  for (auto _ : state) {
    // The rotated layer takes part as its turned picture.
    TVXImageLayer rotated(nullptr, layers[kRotatedLayer]->Bitmap(), false);
    rotated.Bitmap()->Assign(layers[kRotatedLayer]->Bitmap());
    (void)rotated.Bitmap()->AlphaChannel();
    rotated.Bitmap()->Rotate(30, true, vxrBilinear, clWhite);
    rotated.SetPosX(layers[kRotatedLayer]->PosX());
    rotated.SetPosY(layers[kRotatedLayer]->PosY());
    rotated.SetOpacity(layers[kRotatedLayer]->Opacity());

    TVXImageLayer flat(nullptr, 1, 1);
    VXMergeLayers(layers[0].get(), layers[1].get(), nullptr, flat.Bitmap(), rfFastLinear, clWhite, false, false);
    for (int i = 2; i < kLayers; ++i) {
      TVXBitmap next;
      TVXLayer* upper = i == kRotatedLayer ? static_cast<TVXLayer*>(&rotated) : layers[size_t(i)].get();
      VXMergeLayers(&flat, upper, nullptr, &next, rfFastLinear, clWhite, true, false);
      next.SwitchTo(flat.Bitmap());
    }
    benchmark::DoNotOptimize(flat.Bitmap()->ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight * kLayers);
}
BENCHMARK(BM_MergeTenLayersOneRotated)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MergeTwoLayers(benchmark::State& state) {
  auto& layers = stack();
  TVXBitmap dest;
  for (auto _ : state) {
    VXMergeLayers(layers[0].get(), layers[1].get(), nullptr, &dest, rfFastLinear, clWhite, false, false);
    benchmark::DoNotOptimize(dest.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_MergeTwoLayers)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnexa
