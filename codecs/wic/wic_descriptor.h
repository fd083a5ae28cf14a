#pragma once
// The file types read and written through the platform's codecs, as the
// front end sees them. A type no installed plugin decodes has no load; the
// format list registers only those with one. The descriptor of ioOtherWIC,
// always readable, is the component itself: it also carries the component's
// test, reader and writer for other formats' files (testAs, loadAs, saveAs),
// and putting it in or out registers the registry's system rows anew.

#include "io/codec_registry.h"

namespace varnexa::detail {

CodecDescriptor hdpCodec();
CodecDescriptor ddsCodec();
CodecDescriptor heifCodec();
CodecDescriptor webpCodec();
CodecDescriptor otherWICCodec();

}  // namespace varnexa::detail
