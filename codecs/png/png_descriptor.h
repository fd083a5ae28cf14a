#pragma once
// The PNG codec as the front end sees it.

#include "io/codec_registry.h"

namespace varnexa::detail {

CodecDescriptor pngCodec();

}  // namespace varnexa::detail
