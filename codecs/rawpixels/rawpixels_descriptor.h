#pragma once
// Raw pixel data as the front end sees it: the current image gives size and pixel format, the BMPRAW_ fields of the parameters the layout.

#include "io/codec_registry.h"

namespace varnexa::detail {

CodecDescriptor rawPixelsCodec();

}  // namespace varnexa::detail
