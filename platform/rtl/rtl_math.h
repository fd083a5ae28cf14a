#pragma once
// Numeric rules of the run-time library that stored results depend on.

#include <cstdint>

namespace varnexa {

// Nearest integer, halves to the even neighbour (the processor's default mode).
int64_t Round(double value) noexcept;
int64_t Round(long double value) noexcept;

// Cuts toward zero.
int64_t Trunc(double value) noexcept;
int64_t Trunc(long double value) noexcept;

// Fractional part, with the sign of the value.
double Frac(double value) noexcept;
long double Frac(long double value) noexcept;

// number * numerator / denominator through a 64-bit product, rounded half away
// from zero; -1 when the denominator is 0 or the result does not fit.
int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator) noexcept;

}  // namespace varnexa
