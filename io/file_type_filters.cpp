#include "io/file_type_filters.h"

#include "foundation/dialog_filters.h"
#include "io/format_registry.h"

namespace varnexa {

int32_t VXFilterIndexOfFileType(const std::string& Filter, int32_t FileType, bool SkipFirst) {
  const std::string extension = VXFormatExtensionAt(FileType, 0);
  // Without an extension the search would be for "." alone, which every
  // pattern matches.
  if (extension.empty()) return 1;
  return VXFilterIndexOfExt(Filter, "." + extension, SkipFirst, true);
}

}  // namespace varnexa
