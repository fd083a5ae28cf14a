#pragma once
// A rectangle as text, "(Left, Top, Right, Bottom)", for the messages of the
// drawing tests.

#include <string>

#include "platform/rtl/types.h"

namespace varnexa::testing {

inline std::string str(const TRect& r) {
  return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " + std::to_string(r.Right) + ", " +
         std::to_string(r.Bottom) + ")";
}

}  // namespace varnexa::testing
