/*
 * Routes camera raw detection and reading to the engine the global settings resolve to. Both
 * functions switch on that same setting: vxenWIC passes the stream to the WIC codec with ioRAW,
 * while the two library engines raise EVXRAWException through requireLibrary. With any other value
 * the probe answers no and the read aborts.
 */
#include "codecs/cameraraw/vxraw.h"

#include <string>

#include "codecs/wic/wic_codec.h"
#include "foundation/failure.h"
#include "foundation/plugin_loader.h"
#include "foundation/vxsettings.h"
#include "io/format_registry.h"
#include "platform/rtl/streams.h"

namespace varnexa {

namespace {

// The codec library's engines: asked first, as the engines must; a loaded
// library still has no raw decoder to give on this platform.
[[noreturn]] void requireLibrary() {
  (void)VXIsVXLibAvailable(false);
  std::string text = kRequiredLibraryMessage;
  const std::string::size_type at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, kPluginLibraryVersion);
  throw EVXRAWException(text);
}

}  // namespace

bool VXIsRAWStream(TStream* Stream) {
  if (Stream == nullptr) return false;
  const int64_t start = Stream->Position();
  bool answer = false;
  switch (VXGetGlobalSettings()->ActiveCameraRawEngine()) {
    case vxenWIC:
      answer = VXWICCanReadStream(Stream, ioRAW);
      break;
    case vxenDLL:
    case vxenLegacy:
      requireLibrary();
    default:
      break;
  }
  // Runs after a yes and a no alike, so the next format test starts at the same byte. The library
  // engines raise before the stream is read.
  Stream->SetPosition(start);
  return answer;
}

void VXReadRAWStream(TStream* Stream, TVXBitmap* Bitmap, TIOParams& IOParams, TProgressRec& Progress,
                     bool Preview) {
  switch (VXGetGlobalSettings()->ActiveCameraRawEngine()) {
    case vxenWIC:
      (void)VXReadWICStream(Stream, ioRAW, Bitmap, &IOParams, Progress, Preview);
      return;
    case vxenDLL:
    case vxenLegacy:
      requireLibrary();
    default:
      abortWith(Progress, "Camera raw: no camera raw engine is chosen");
  }
}

}  // namespace varnexa
