#pragma once
// The BMP codec as the front end sees it.

#include "io/codec_registry.h"

namespace varnexa::detail {

CodecDescriptor bmpCodec();

}  // namespace varnexa::detail
