#pragma once
// The JPEG 2000 codecs as the front end sees them: the JP2 file and the
// bare code stream.

#include "io/codec_registry.h"

namespace varnexa::detail {

CodecDescriptor jp2Codec();
CodecDescriptor j2kCodec();

}  // namespace varnexa::detail
