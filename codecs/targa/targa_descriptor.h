#pragma once
// The Targa codec as the front end sees it.

#include "io/codec_registry.h"

namespace varnexa::detail {

CodecDescriptor targaCodec();

}  // namespace varnexa::detail
