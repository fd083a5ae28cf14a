// Allocating and filling a large image in memory and in a temporary file, and
// pixel-by-pixel access through the public accessors.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bitmap/vxxBitmaps.h"

namespace {

using varnexa::TRGB;
using varnexa::TVXBitmap;

constexpr int32_t kLargeSide = 10000;
constexpr int32_t kAccessWidth = 4000;
constexpr int32_t kAccessHeight = 3000;

// MinFileSize 0 puts every image in a temporary file; the largest value
// keeps it in memory.
void placeImage(TVXBitmap& b, bool inFile) {
  b.SetMinFileSize(inFile ? 0 : INT64_MAX);
  (void)b.SetLocation(inFile ? varnexa::vxFile : varnexa::vxMemory);
}

void BM_AllocateAndFill24(benchmark::State& state) {
  const bool inFile = state.range(0) != 0;
  for (auto _ : state) {
    TVXBitmap b;
    placeImage(b, inFile);
    if (!b.Allocate(kLargeSide, kLargeSide, varnexa::vx24RGB)) {
      state.SkipWithError("allocation failed");
      break;
    }
    b.Fill(0x336699);
    benchmark::DoNotOptimize(b.GetPixels_vx24RGB(kLargeSide - 1, kLargeSide - 1));
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kLargeSide) * kLargeSide * 3);
  state.SetLabel(inFile ? "temporary file" : "memory");
}
BENCHMARK(BM_AllocateAndFill24)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PixelWriteAndRead24(benchmark::State& state) {
  const bool inFile = state.range(0) != 0;
  TVXBitmap b;
  placeImage(b, inFile);
  if (!b.Allocate(kAccessWidth, kAccessHeight, varnexa::vx24RGB)) {
    state.SkipWithError("allocation failed");
    return;
  }
  for (auto _ : state) {
    for (int32_t y = 0; y < kAccessHeight; ++y)
      for (int32_t x = 0; x < kAccessWidth; ++x)
        b.SetPixels_vx24RGB(x, y, TRGB{uint8_t(x), uint8_t(y), uint8_t(x ^ y)});
    uint32_t sum = 0;
    for (int32_t y = 0; y < kAccessHeight; ++y)
      for (int32_t x = 0; x < kAccessWidth; ++x) sum += b.GetPixels_vx24RGB(x, y).g;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kAccessWidth) * kAccessHeight * 2);
  state.SetLabel(inFile ? "temporary file" : "memory");
}
BENCHMARK(BM_PixelWriteAndRead24)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GenericGetPixels(benchmark::State& state) {
  const auto format = static_cast<varnexa::TVXPixelFormat>(state.range(0));
  TVXBitmap b;
  placeImage(b, false);
  if (!b.Allocate(kAccessWidth, kAccessHeight, format)) {
    state.SkipWithError("allocation failed");
    return;
  }
  b.Fill(0x102030);
  for (auto _ : state) {
    uint32_t sum = 0;
    for (int32_t y = 0; y < kAccessHeight; ++y)
      for (int32_t x = 0; x < kAccessWidth; ++x) sum += b.GetPixels(x, y).r;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kAccessWidth) * kAccessHeight);
}
BENCHMARK(BM_GenericGetPixels)
    ->Arg(varnexa::vx8g)
    ->Arg(varnexa::vx24RGB)
    ->Arg(varnexa::vxCMYK)
    ->Unit(benchmark::kMillisecond);

}  // namespace
