#pragma once
// The time the PDF tests save their documents at, so that what they write
// does not depend on the clock: 16 December 2026, noon.

#include "platform/rtl/datetime.h"

namespace varnexa::testing {

inline constexpr TDateTime kPdfSaveTime = 46372.5;

}  // namespace varnexa::testing
