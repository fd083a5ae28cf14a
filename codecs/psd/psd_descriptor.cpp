#include "codecs/psd/psd_descriptor.h"

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codecs/psd/psd_codec.h"
#include "io/codec_support.h"
#include "io/format_detection.h"
#include "io/format_registry.h"
#include "io/io_params.h"

namespace varnexa::detail {

namespace {

void load(CodecLoad& L) {
  TVXMask* alpha = nullptr;
  VXReadPSDStream(L.stream, &L.bitmap, L.params, L.progress, L.paramsOnly, &alpha);
  L.alpha.reset(alpha);
}

void save(CodecSave& S) {
  const std::unique_ptr<TVXMask> alpha = alphaAsMask(S.bitmap);
  VXWritePSDStream(S.stream, S.params, S.progress, S.bitmap, alpha.get());
}

bool test(TStream& Stream) { return VXIsPSDStream(&Stream); }

}  // namespace

CodecDescriptor psdCodec() {
  return {.fileType = ioPSD,
          .name = "PSD",
          .load = load,
          .save = save,
          .test = test,
          .keep = TVXPixelFormatSet{vx1g, vx8g, vx16g, vx24RGB}};
}

}  // namespace varnexa::detail
