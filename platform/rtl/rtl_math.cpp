/*
 * Round and Trunc make the value integral first, then pass it to clampToInt64, which saturates and
 * maps NaN to 0. MulDiv divides magnitudes in 64 bits and restores the sign last.
 */
#include "platform/rtl/rtl_math.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace varnexa {

namespace {

template <typename F>
int64_t clampToInt64(F value) noexcept {
  // Out-of-range conversions are undefined in C++; saturate instead.
  if (std::isnan(value)) return 0;
  // As a double this bound rounds to 2^63, which int64_t cannot hold, hence >= rather than >.
  if (value >= static_cast<F>(9223372036854775807.0L)) return std::numeric_limits<int64_t>::max();
  if (value <= static_cast<F>(-9223372036854775808.0L)) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

}  // namespace

// rint follows the current rounding mode, so halves go to even only under the default one.
int64_t Round(double value) noexcept { return clampToInt64(std::rint(value)); }
int64_t Round(long double value) noexcept { return clampToInt64(std::rint(value)); }
int64_t Trunc(double value) noexcept { return clampToInt64(std::trunc(value)); }
int64_t Trunc(long double value) noexcept { return clampToInt64(std::trunc(value)); }
double Frac(double value) noexcept { return value - std::trunc(value); }
long double Frac(long double value) noexcept { return value - std::trunc(value); }

int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator) noexcept {
  if (denominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(number) * numerator;
  int64_t absProduct = product < 0 ? -product : product;
  // Widened before negating, because -INT32_MIN overflows 32 bits.
  int64_t absDenominator = denominator < 0 ? -static_cast<int64_t>(denominator) : denominator;
  // For -7 * 1 / 2 this is (7 + 1) / 2 = 4, then -4.
  int64_t quotient = (absProduct + absDenominator / 2) / absDenominator;
  const bool negative = (product < 0) != (denominator < 0);
  if (negative) quotient = -quotient;
  if (quotient > std::numeric_limits<int32_t>::max() || quotient < std::numeric_limits<int32_t>::min())
    return -1;
  return static_cast<int32_t>(quotient);
}

}  // namespace varnexa
