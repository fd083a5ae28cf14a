#pragma once
// The icon and cursor codecs as the front end sees them.

#include "io/codec_registry.h"

namespace varnexa::detail {

CodecDescriptor icoCodec();
CodecDescriptor curCodec();

}  // namespace varnexa::detail
