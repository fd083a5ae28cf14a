/*
 * Times colour conversions pixel by pixel over a row of pseudo-random pixels: RGB to CIELab,
 * CIELab back to RGB, and RGB through HSL and back. Each benchmark builds its input and allocates
 * its output before the timed loop, so neither counts in the figures. The reported rate is in
 * pixels.
 */
#include "foundation/colour_spaces.h"
#include "foundation/pixel_formats.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace varnexa;

std::vector<TRGB> makeRow(size_t width) {
  std::vector<TRGB> row(width);
  uint32_t x = 12345;
  for (TRGB& p : row) {
    // The unsigned product wraps modulo 2^32, so each run gets the same row; the first step gives
    // 0xD3DC167E, hence the bytes 22, 220, 211. The lowest byte is left out because its values
    // repeat after at most 256 steps.
    x = x * 1103515245u + 12345u;
    p = TRGB{uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)};
  }
  return row;
}

void BM_RGBToCIELabRow(benchmark::State& state) {
  const std::vector<TRGB> row = makeRow(static_cast<size_t>(state.range(0)));
  std::vector<TCIELab> out(row.size());
  for (auto _ : state) {
    for (size_t i = 0; i < row.size(); ++i) out[i] = VXRGBToCIELab(row[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RGBToCIELabRow)->Arg(4096);

void BM_CIELabToRGBRow(benchmark::State& state) {
  const std::vector<TRGB> row = makeRow(static_cast<size_t>(state.range(0)));
  std::vector<TCIELab> lab(row.size());
  // Converted ahead of the loop so that only the way back to RGB is timed.
  for (size_t i = 0; i < row.size(); ++i) lab[i] = VXRGBToCIELab(row[i]);
  std::vector<TRGB> out(row.size());
  for (auto _ : state) {
    for (size_t i = 0; i < lab.size(); ++i) out[i] = VXCIELabToRGB(lab[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CIELabToRGBRow)->Arg(4096);

void BM_HSLRoundTripRow(benchmark::State& state) {
  const std::vector<TRGB> row = makeRow(static_cast<size_t>(state.range(0)));
  std::vector<TRGB> out(row.size());
  for (auto _ : state) {
    for (size_t i = 0; i < row.size(); ++i) {
      double h = 0, s = 0, l = 0;
      VXRGB2HSL(row[i], h, s, l);
      out[i] = VXHSL2RGB(h, s, l);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HSLRoundTripRow)->Arg(4096);

}  // namespace
