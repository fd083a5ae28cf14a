#pragma once
// The DICOM codec as the front end sees it.

#include "io/codec_registry.h"

namespace varnexa::detail {

CodecDescriptor dicomCodec();

}  // namespace varnexa::detail
