/*
 * Times varnexa::Round on doubles rising by 0.25, so exact halves recur every fourth call.
 */
#include "platform/rtl/rtl_math.h"

#include <benchmark/benchmark.h>

namespace {

void BM_Round(benchmark::State& state) {
  double v = 0.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(varnexa::Round(v));
    v += 0.25;
  }
}
BENCHMARK(BM_Round);

}  // namespace
