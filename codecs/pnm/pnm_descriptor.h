#pragma once
// The portable pixmap and WBMP codecs as the front end sees them.

#include "io/codec_registry.h"

namespace varnexa::detail {

CodecDescriptor pxmCodec();
CodecDescriptor wbmpCodec();

}  // namespace varnexa::detail
