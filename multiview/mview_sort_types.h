#pragma once
// The keys and options by which the thumbnail grid sorts its entries, and
// the caller's comparisons. Ordinals may be stored (the folder grid's
// snapshot and forms keep the sort key): values are only ever appended.

#include <cstdint>
#include <functional>

#include "platform/rtl/tset.h"

namespace varnexa {

enum TVXVarnexaMViewSortBy : uint8_t {
  vxsbFilename,
  vxsbTopText,
  vxsbBottomText,
  vxsbInfoText,
  vxsbImageSize,
  vxsbFilenameWithoutPath,
  vxsbFileExtension,
  vxsbFileSize,
  vxsbCreateDate,
  vxsbEditDate,
  vxsbFileType,
  vxsbCustom,
  vxsbNone
};

enum TVXMSortOption : uint8_t { vxsDescending, vxsCaseSensitive, vxsNaturalSorting };
using TVXMSortOptions = TSet<TVXMSortOption>;

// A comparison of the entries Index1 and Index2 (their indexes before the
// sort): negative when Index1 comes first, 0 when they are equal, positive
// when Index2 comes first. The plain function and the bound method form.
using TVXVarnexaMViewSortCompare = int32_t (*)(int32_t Index1, int32_t Index2);
using TVXVarnexaMViewSortCompareEx = std::function<int32_t(int32_t Index1, int32_t Index2)>;

}  // namespace varnexa
