/*
 * Fits the Targa reader and writer to the codec descriptor, passing alpha as a separate mask.
 */
#include "codecs/targa/targa_descriptor.h"

#include "bitmap/mask.h"
#include "codecs/targa/targa_codec.h"
#include "io/codec_support.h"
#include "io/format_registry.h"

namespace varnexa::detail {

namespace {

void load(CodecLoad& L) {
  TVXMask* alpha = nullptr;
  VXReadTGAStream(L.stream, L.bitmap, L.params, L.progress, false, alpha, false);
  // Takes over the mask the reader allocated; null if it handed back none.
  L.alpha.reset(alpha);
}

void save(CodecSave& S) {
  // Without a mask, true-colour output has 24 bits, not 32.
  const std::unique_ptr<TVXMask> alpha = alphaAsMask(S.bitmap);
  VXWriteTGAStream(S.stream, S.bitmap, S.params, alpha.get(), S.progress);
}

}  // namespace

CodecDescriptor targaCodec() {
  return {.fileType = ioTGA,
          .name = "Targa",
          .load = load,
          .save = save,
          .test = VXIsTGAStream,
          .keep = kKeepTrueColourOrBilevel};
}

}  // namespace varnexa::detail
