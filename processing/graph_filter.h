#pragma once
// The integer 3 x 3 filter record shared by the processing filters and the
// previews dialog's remembered settings.

#include <array>
#include <cstdint>

#include "platform/rtl/export.h"

namespace varnexa {

// Weights row by row (row 0 weights the row above the pixel, column 0 the
// pixel to the left) and a divisor; a divisor of 0 counts as 1.
struct VARNEXA_API TGraphFilter {
  std::array<std::array<int32_t, 3>, 3> Values{};
  int32_t Divisor = 0;
};

}  // namespace varnexa
