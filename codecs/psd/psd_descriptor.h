#pragma once
// The Photoshop codec as the front end sees it.

#include "io/codec_registry.h"

namespace varnexa::detail {

CodecDescriptor psdCodec();

}  // namespace varnexa::detail
