#pragma once
// Decimal digits of a float, the step every float format of the run-time
// layer starts from.

#include <cstdint>
#include <string>

namespace varnexa::detail {

// value = 0.Digits x 10^Exponent; Digits has no trailing zeros and is empty
// for zero (Exponent is then 0). Only for finite values.
struct TDecimal {
  bool Negative = false;
  std::string Digits;
  int32_t Exponent = 0;
};

// Rounded to `significant` digits.
TDecimal decimalSignificant(long double value, int32_t significant);
// Rounded to `significant` digits or `decimals` places after the point,
// whichever keeps fewer digits.
TDecimal decimalRounded(long double value, int32_t significant, int32_t decimals);

}  // namespace varnexa::detail
