#pragma once
// Numeric rules of the run-time library that stored results depend on.

#include <cstdint>

#include "platform/rtl/export.h"

namespace varnexa {

// Nearest integer, halves to the even neighbour (the processor's default mode).
VARNEXA_API int64_t Round(double value) noexcept;
VARNEXA_API int64_t Round(long double value) noexcept;

// Cuts toward zero.
VARNEXA_API int64_t Trunc(double value) noexcept;
VARNEXA_API int64_t Trunc(long double value) noexcept;

// Fractional part, with the sign of the value.
VARNEXA_API double Frac(double value) noexcept;
VARNEXA_API long double Frac(long double value) noexcept;

// number * numerator / denominator through a 64-bit product, rounded half away
// from zero; -1 when the denominator is 0 or the result does not fit.
VARNEXA_API int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator) noexcept;

}  // namespace varnexa
