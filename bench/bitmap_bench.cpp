// Allocating and filling a large image in memory and in a temporary file,
// pixel-by-pixel access through the public accessors, and a photo-sized CMYK
// image converted to RGB through the CMYK profile.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bitmap/cmyk_conversion.h"
#include "bitmap/vxxBitmaps.h"
#include "foundation/vxsettings.h"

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

// A 6000 x 4000 CMYK image whose neighbouring pixels differ, as in a
// photograph, so no conversion is answered from a repeated value.
constexpr int32_t kCMYKWidth = 6000;
constexpr int32_t kCMYKHeight = 4000;

// The process-wide CMYK transforms are made once, on first use; that cost is
// kept out of the timings.
bool fillCMYKPhoto(TVXBitmap& b) {
  (void)varnexa::VXPrepareCMYKTransforms();
  if (!b.Allocate(kCMYKWidth, kCMYKHeight, varnexa::vxCMYK)) return false;
  for (int32_t y = 0; y < kCMYKHeight; ++y) {
    auto* row = static_cast<varnexa::TCMYK*>(b.ScanLine(y));
    for (int32_t x = 0; x < kCMYKWidth; ++x)
      row[x] = varnexa::TCMYK{uint8_t(x * 7 + y), uint8_t(x * 3 + y * 5), uint8_t(x + y * 11), uint8_t(255 - (x ^ y))};
  }
  return true;
}

// The CMYK test photograph in memory; a benchmark that cannot have it is
// skipped.
bool cmykSource(TVXBitmap& b, benchmark::State& state) {
  placeImage(b, false);
  if (fillCMYKPhoto(b)) return true;
  state.SkipWithError("allocation failed");
  return false;
}

void BM_CMYKTo24RGB(benchmark::State& state) {
  varnexa::VXGetGlobalSettings()->UseCMYKProfile = state.range(0) != 0;
  TVXBitmap source;
  if (!cmykSource(source, state)) return;
  for (auto _ : state) {
    TVXBitmap target;
    placeImage(target, false);
    if (!target.Allocate(kCMYKWidth, kCMYKHeight, varnexa::vx24RGB)) {
      state.SkipWithError("allocation failed");
      break;
    }
    target.CopyAndConvertFormat(&source);
    benchmark::DoNotOptimize(target.GetPixels_vx24RGB(kCMYKWidth - 1, kCMYKHeight - 1));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kCMYKWidth) * kCMYKHeight);
  state.SetLabel(state.range(0) != 0 ? "CMYK profile" : "formula");
  varnexa::VXGetGlobalSettings()->UseCMYKProfile = true;
}
BENCHMARK(BM_CMYKTo24RGB)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CMYKGetPixels(benchmark::State& state) {
  varnexa::VXGetGlobalSettings()->UseCMYKProfile = state.range(0) != 0;
  TVXBitmap b;
  if (!cmykSource(b, state)) return;
  for (auto _ : state) {
    uint32_t sum = 0;
    for (int32_t y = 0; y < kCMYKHeight; ++y)
      for (int32_t x = 0; x < kCMYKWidth; ++x) sum += b.GetPixels(x, y).g;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kCMYKWidth) * kCMYKHeight);
  state.SetLabel(state.range(0) != 0 ? "CMYK profile" : "formula");
  varnexa::VXGetGlobalSettings()->UseCMYKProfile = true;
}
BENCHMARK(BM_CMYKGetPixels)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Neighbouring pairs every third column, as a reader interpolating a
// reduced copy reads them: no run is walked far.
void BM_CMYKGetPixelPairs(benchmark::State& state) {
  varnexa::VXGetGlobalSettings()->UseCMYKProfile = true;
  TVXBitmap b;
  if (!cmykSource(b, state)) return;
  for (auto _ : state) {
    uint32_t sum = 0;
    for (int32_t y = 0; y < kCMYKHeight; y += 3)
      for (int32_t x = 0; x + 1 < kCMYKWidth; x += 3) sum += b.GetPixels(x, y).g + b.GetPixels(x + 1, y).g;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 2 * int64_t(kCMYKWidth / 3) * (kCMYKHeight / 3));
  state.SetLabel("CMYK profile");
}
BENCHMARK(BM_CMYKGetPixelPairs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
