// The byte-order helper.

#include <algorithm>
#include <cstring>

#include "codecs/dicom/dicom_format_p.h"

namespace varnexa::detail::dicom {

// Units below 2 have nothing to reverse. With Unit 2, bytes 1 2 3 4 5 become 2 1 4 3 5.
void swapUnits(uint8_t* Data, int64_t Length, int32_t Unit) {
  if (Unit < 2) return;
  for (int64_t i = 0; i + Unit <= Length; i += Unit) std::reverse(Data + i, Data + i + Unit);
}

}  // namespace varnexa::detail::dicom
