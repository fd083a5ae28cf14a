#pragma once
// The PCX and DCX codecs as the front end sees them.

#include "io/codec_registry.h"

namespace varnexa::detail {

CodecDescriptor pcxCodec();
CodecDescriptor dcxCodec();

}  // namespace varnexa::detail
