#include "codecs/bmp/bmp_descriptor.h"

#include "codecs/bmp/bmp_codec.h"
#include "io/format_registry.h"
#include "io/io_params.h"

namespace varnexa::detail {

namespace {

// BMP_HandleTransparency chooses whether the alpha channel is read and
// written.
void load(CodecLoad& L) {
  // Size 0: the file header tells the length.
  VXReadBMPStream(&L.stream, &L.bitmap, 0, &L.params, L.progress, false, false, L.alpha,
                  !L.params.BMP_HandleTransparency);
}

void save(CodecSave& S) {
  VXWriteBMPStream(&S.stream, &S.bitmap, &S.params, S.progress, S.params.BMP_HandleTransparency);
}

}  // namespace

CodecDescriptor bmpCodec() { return {.fileType = ioBMP, .name = "BMP", .load = load, .save = save}; }

}  // namespace varnexa::detail
