/*
 * Adapts the portable pixmap and WBMP stream routines to the load, save and test functions a
 * CodecDescriptor holds, and builds one descriptor for each format. Both load wrappers pass false
 * for Preview, so they go on to decode pixels, and errors come back through the progress record.
 */
#include "codecs/pnm/pnm_descriptor.h"

#include "codecs/pnm/pnm_codec.h"
#include "io/format_registry.h"

namespace varnexa::detail {

namespace {

void loadPxm(CodecLoad& L) { VXReadPXMStream(&L.stream, &L.bitmap, L.params, L.progress, false); }

void savePxm(CodecSave& S) { VXWritePXMStream(&S.stream, &S.bitmap, S.params, S.progress); }

bool testPxm(TStream& Stream) { return VXIsPXMStream(&Stream); }

void loadWbmp(CodecLoad& L) { VXReadWBMPStream(&L.stream, &L.bitmap, L.params, L.progress, false); }

// The WBMP writer takes no parameters, so S.params has no effect on the bytes written.
void saveWbmp(CodecSave& S) { VXWriteWBMPStream(&S.stream, &S.bitmap, S.progress); }

}  // namespace

// A file keeps a 48-bit image; a stream is written with 8 bits a sample.
CodecDescriptor pxmCodec() {
  return {.fileType = ioPXM,
          .name = "Portable pixmap",
          .load = loadPxm,
          .save = savePxm,
          .test = testPxm,
          .keep = kKeepTrueColourOrBilevel,
          .fileAlsoKeeps = {vx48RGB}};
}

CodecDescriptor wbmpCodec() {
  return {.fileType = ioWBMP,
          .name = "WBMP",
          .load = loadWbmp,
          .save = saveWbmp,
          .keep = kKeepTrueColourOrBilevel};
}

}  // namespace varnexa::detail
