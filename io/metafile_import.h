#pragma once
// The size rules of the metafile imports, apart so that they can be checked
// on their own.

#include <cstdint>

#include "platform/rtl/types.h"

namespace varnexa::detail {

// The pixel size of an import of a W0 x H0 metafile asked for at Width x
// Height: a positive value is kept, a negative one follows the aspect ratio
// from the other (integer division), and the metafile's own size stands when
// neither is positive or one is 0. The result is then scaled into MaxPixels
// pixels (both sides divided by the square root of the excess, truncated)
// and into MaxSide on its longer side (the other side in proportion). The
// sums run in 64 bits; a result that does not fit comes back as 0 x 0, as
// does an empty metafile.
TSize metafileImportSize(int32_t W0, int32_t H0, int32_t Width, int32_t Height, int32_t MaxSide,
                         int32_t MaxPixels) noexcept;

// The size MergeMetafile draws a W0 x H0 metafile at: non-negative values
// kept, a negative one following the aspect ratio, both negative the own
// size; then a side above MaxSide brought to it with the other in
// proportion. 0 x 0 for an empty metafile or a result that does not fit.
TSize metafileMergeSize(int32_t W0, int32_t H0, int32_t Width, int32_t Height, int32_t MaxSide) noexcept;

}  // namespace varnexa::detail
