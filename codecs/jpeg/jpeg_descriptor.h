#pragma once
// The JPEG codec as the front end sees it.

#include "io/codec_registry.h"

namespace varnexa::detail {

CodecDescriptor jpegCodec();

}  // namespace varnexa::detail
