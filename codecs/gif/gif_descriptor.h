#pragma once
// The GIF codec as the front end sees it.

#include "io/codec_registry.h"

namespace varnexa::detail {

CodecDescriptor gifCodec();

}  // namespace varnexa::detail
