#pragma once
// The file types read and written through the platform's codecs, as the
// front end sees them. A type no installed plugin decodes has no load; the
// format list registers only those with one. The descriptor of ioOtherWIC,
// always readable, puts the platform codecs' hooks in and out.

#include "io/codec_registry.h"

namespace varnexa::detail {

CodecDescriptor hdpCodec();
CodecDescriptor ddsCodec();
CodecDescriptor heifCodec();
CodecDescriptor webpCodec();
CodecDescriptor otherWICCodec();

}  // namespace varnexa::detail
