/*
 * Ties the JPEG 2000 reader and writer to the codec registry's common function signatures. Both
 * descriptors share one load function, since the reader tells the two formats apart by content;
 * saving and testing need a function for each format.
 */
#include "codecs/jpeg2000/jpeg2000_descriptor.h"

#include "codecs/jpeg2000/jpeg2000_codec.h"
#include "io/format_detection.h"
#include "io/format_registry.h"

namespace varnexa::detail {

namespace {

// What the coder keeps as it is; anything else reaches it as vx24RGB.
const TVXPixelFormatSet kJ2000Keeps{vx1g, vx8g, vx16g, vx24RGB, vx48RGB};

// paramsOnly becomes the reader's Preview, which fills the parameters and leaves the bitmap alone.
void load(CodecLoad& L) { VXReadJ2000Stream(&L.stream, &L.bitmap, L.params, L.progress, L.paramsOnly); }
// The number before the progress record picks the format written: 0 here for a JP2 file, 1 below
// for the bare code stream.
void saveJP2(CodecSave& S) { VXWriteJ2000Stream(&S.stream, &S.bitmap, S.params, 0, S.progress); }
void saveJ2K(CodecSave& S) { VXWriteJ2000Stream(&S.stream, &S.bitmap, S.params, 1, S.progress); }
bool testJP2(TStream& Stream) { return VXIsJP2Stream(&Stream); }
bool testJ2K(TStream& Stream) { return VXIsJ2KStream(&Stream); }

}  // namespace

CodecDescriptor jp2Codec() {
  return {.fileType = ioJP2, .name = "JPEG 2000", .load = load, .save = saveJP2, .test = testJP2, .keep = kJ2000Keeps};
}

CodecDescriptor j2kCodec() {
  return {.fileType = ioJ2K,
          .name = "JPEG 2000 code stream",
          .load = load,
          .save = saveJ2K,
          .test = testJ2K,
          .keep = kJ2000Keeps};
}

}  // namespace varnexa::detail
