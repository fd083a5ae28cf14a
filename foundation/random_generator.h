#pragma once
// A seedable xorshift128 generator (Marsaglia): a noise source whose
// sequence repeats for a given seed, unlike the run-time library's global
// Random, which other code may advance at any time. One object per thread.

#include <cstdint>
#include <string_view>

#include "platform/rtl/classes.h"
#include "platform/rtl/export.h"

namespace varnexa {

class VARNEXA_API TVXRandomGenerator : public TObject {
public:
  // The standard initial words, each mixed with the seed shifted left by 0,
  // 8, 16 and 24 bits.
  explicit TVXRandomGenerator(uint32_t Seed);
  // The standard initial words, every byte b of Seed in code page 1252 mixed
  // in as b, b << 8, b << 16 and b << 24. The empty string leaves the
  // standard words, which seed 0 gives as well.
  explicit TVXRandomGenerator(std::string_view Seed);
  // The four state words as given.
  TVXRandomGenerator(uint32_t Seed1, uint32_t Seed2, uint32_t Seed3, uint32_t Seed4);

  uint32_t NextDWORD() noexcept;
  // Two draws: the first in the low 32 bits, the second in the high ones.
  int64_t NextINT64() noexcept;

private:
  uint32_t x;
  uint32_t y;
  uint32_t z;
  uint32_t w;
};

}  // namespace varnexa
