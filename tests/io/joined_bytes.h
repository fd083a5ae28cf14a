#pragma once
// Byte strings joined with +, the way the metadata tests put their
// hand-made blocks together.

#include "tests/support/bytes.h"

namespace varnexa::testing {

// A followed by B.
inline Bytes operator+(Bytes A, const Bytes& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

}  // namespace varnexa::testing
