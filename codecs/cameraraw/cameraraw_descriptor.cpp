#include "codecs/cameraraw/cameraraw_descriptor.h"

#include "codecs/cameraraw/vxraw.h"
#include "io/format_registry.h"

namespace varnexa::detail {

namespace {

void load(CodecLoad& L) { VXReadRAWStream(&L.stream, &L.bitmap, L.params, L.progress, L.paramsOnly); }

// The detection's hook, its last resort before the platform codecs (the
// descriptor has no content test of its own: the detection asks the hook).
// An engine's test can raise (the codec library missing), which answers no
// there.
bool test(TStream& Stream) {
  try {
    return VXIsRAWStream(&Stream);
  } catch (const EVXRAWException&) {
    return false;
  }
}

void install(bool On) {
  SystemCodecHooks hooks = systemCodecHooks();
  hooks.IsRAWStream = On ? test : nullptr;
  installSystemCodecHooks(hooks);
}

}  // namespace

CodecDescriptor cameraRawCodec() {
  return {.fileType = ioRAW, .name = "Camera raw", .load = load, .install = install};
}

}  // namespace varnexa::detail
