#pragma once
// The camera raw front end as the format list sees it.

#include "io/codec_registry.h"

namespace varnexa::detail {

CodecDescriptor cameraRawCodec();

}  // namespace varnexa::detail
