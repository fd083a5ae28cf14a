#pragma once
// File-dialog filter indexes of the registered file types.

#include <cstdint>
#include <string>

namespace varnexa {

// The filter entry of FileType, found by the type's first registered
// extension (VXFilterIndexOfExt with WantLater set). 1 for a type without
// extensions or one the filter does not name.
int32_t VXFilterIndexOfFileType(const std::string& Filter, int32_t FileType, bool SkipFirst);

}  // namespace varnexa
