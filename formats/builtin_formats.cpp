#include "formats/builtin_formats.h"

#include "codecs/bmp/bmp_descriptor.h"
#include "codecs/ico/ico_descriptor.h"
#include "codecs/jpeg/jpeg_descriptor.h"
#include "codecs/pcx/pcx_descriptor.h"
#include "codecs/png/png_descriptor.h"
#include "codecs/pnm/pnm_descriptor.h"
#include "codecs/rawpixels/rawpixels_descriptor.h"
#include "codecs/targa/targa_descriptor.h"
#include "coders/lzw/lzw_codecs.h"
#include "docwriters/docwriters_registration.h"
#include "foundation/pack_startup.h"
#include "io/codec_registry.h"

namespace varnexa {

namespace {

// The formats built into the pack, one line each.
constexpr detail::CodecDescriptor (*kBuiltinCodecs[])() = {
    detail::bmpCodec,
    detail::pxmCodec,
    detail::wbmpCodec,
    detail::targaCodec,
    detail::pcxCodec,
    detail::dcxCodec,
    detail::rawPixelsCodec,
    detail::jpegCodec,
    detail::pngCodec,
    detail::icoCodec,
    detail::curCodec,
};

}  // namespace

void registerBuiltinFormats() {
  installLzwCoders();
  for (const auto describe : kBuiltinCodecs) detail::registerCodec(describe());
  registerDocumentWriters();
}

void unregisterBuiltinFormats() {
  unregisterDocumentWriters();
  for (const auto describe : kBuiltinCodecs) detail::unregisterCodec(describe().fileType);
  uninstallLzwCoders();
}

void registerFormatsModule() {
  registerModule(PackModule::Formats, registerBuiltinFormats, unregisterBuiltinFormats);
}

}  // namespace varnexa
