#pragma once
// The TIFF codec as the front end sees it.

#include "io/codec_registry.h"

namespace varnexa::detail {

CodecDescriptor tiffCodec();

}  // namespace varnexa::detail
