#include "codecs/cameraraw/cameraraw_descriptor.h"

#include "codecs/cameraraw/vxraw.h"
#include "io/format_registry.h"

namespace varnexa::detail {

namespace {

void load(CodecLoad& L) { VXReadRAWStream(&L.stream, &L.bitmap, L.params, L.progress, L.paramsOnly); }

// The detection asks this test last, after every type of the pack's own and
// the plug-ins, before the platform codecs. An engine's test can raise (the
// codec library missing), which answers no there.
bool test(TStream& Stream) {
  try {
    return VXIsRAWStream(&Stream);
  } catch (const EVXRAWException&) {
    return false;
  }
}

}  // namespace

CodecDescriptor cameraRawCodec() {
  return {.fileType = ioRAW, .name = "Camera raw", .load = load, .test = test};
}

}  // namespace varnexa::detail
