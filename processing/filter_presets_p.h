#pragma once
// The averaging 3 x 3 filter: the "Blur" preset, and the blur the shadow
// inside a rectangle uses for a radius of 0.

#include "processing/graph_filter.h"

namespace varnexa::detail {

inline constexpr TGraphFilter kAverage3x3{{{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}, 9};

}  // namespace varnexa::detail
