#pragma once
// The run-time library's pseudo-random generator: the linear congruential
// step RandSeed := RandSeed * 134775813 + 1 (modulo 2^32). Sequences from a
// given seed are part of reproducible results, so the step never changes.
//
// Like the original run-time, the generator is one unsynchronised global:
// calls from several threads at once are a data race. Threads that need
// random numbers concurrently must use a generator of their own.

#include <cstdint>

#include "platform/rtl/export.h"

namespace varnexa {

VARNEXA_API extern int32_t RandSeed;

// Seeds the generator from the clock.
VARNEXA_API void Randomize();

// An integer in [0, range): the high 32 bits of the new seed (taken as
// unsigned) times range. The generator steps even when range <= 0, which
// gives 0.
VARNEXA_API int32_t Random(int32_t range);

// A number in [0, 1): the new seed, taken as unsigned, divided by 2^32.
VARNEXA_API double Random();

}  // namespace varnexa
