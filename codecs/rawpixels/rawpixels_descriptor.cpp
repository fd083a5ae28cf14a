/*
 * Fits the raw pixel reader and writer to the codec descriptor's load and save callbacks.
 */
#include "codecs/rawpixels/rawpixels_descriptor.h"

#include "codecs/rawpixels/raw_pixels_codec.h"
#include "io/format_registry.h"

namespace varnexa::detail {

namespace {

void load(CodecLoad& L) { VXReadBMPRAWStream(&L.stream, &L.bitmap, L.params, L.progress); }

void save(CodecSave& S) { VXWriteBMPRAWStream(&S.stream, &S.bitmap, S.params, S.progress); }

}  // namespace

// No content test is set, as the reader skips any header unread.
CodecDescriptor rawPixelsCodec() {
  return {.fileType = ioBMPRAW, .name = "Raw pixel data", .load = load, .save = save, .autoBitDepth = false};
}

}  // namespace varnexa::detail
