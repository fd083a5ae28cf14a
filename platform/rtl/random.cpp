/*
 * Every draw goes through step, which advances the shared RandSeed and returns the new state, so
 * setting RandSeed replays a sequence.
 */
#include "platform/rtl/random.h"

#include <ctime>

namespace varnexa {

int32_t RandSeed = 0;

namespace {

uint32_t step() noexcept {
  // Unsigned arithmetic wraps modulo 2^32, where int32_t would overflow.
  const uint32_t next = static_cast<uint32_t>(RandSeed) * 134775813u + 1u;
  RandSeed = static_cast<int32_t>(next);
  return next;
}

}  // namespace

void Randomize() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  RandSeed = static_cast<int32_t>(static_cast<uint32_t>(ts.tv_sec) * 1000u + static_cast<uint32_t>(ts.tv_nsec / 1000000) +
                                  static_cast<uint32_t>(ts.tv_nsec));
}

int32_t Random(int32_t range) {
  const uint32_t seed = step();
  if (range <= 0) return 0;
  // Seed 2^31 with range 10 gives 5.
  return static_cast<int32_t>((static_cast<uint64_t>(seed) * static_cast<uint32_t>(range)) >> 32);
}

double Random() { return static_cast<double>(step()) / 4294967296.0; }

}  // namespace varnexa
