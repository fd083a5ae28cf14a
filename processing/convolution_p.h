#pragma once
// The row engines of the convolution, for the tests that hold the vector
// engine to the plain one. Private to the processing library.

#include <cstdint>

namespace varnexa::detail {

enum class ConvolveEngine : uint8_t {
  Best,   // the widest the processor has
  Plain,  // portable code only
};

// Which engine the interior of the rows goes through from now on; returns
// the one chosen before.
ConvolveEngine setConvolveEngine(ConvolveEngine Engine) noexcept;

}  // namespace varnexa::detail
