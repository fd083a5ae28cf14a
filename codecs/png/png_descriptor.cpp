#include "codecs/png/png_descriptor.h"

#include "bitmap/mask.h"
#include "codecs/png/png_codec.h"
#include "foundation/colour_spaces.h"
#include "foundation/vxsettings.h"
#include "io/codec_support.h"
#include "io/format_detection.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/varnexa_io.h"

namespace varnexa::detail {

namespace {

// The background is exchanged with the front end: the reader starts from
// the front end's Background as the default, and a background chunk in the
// file becomes the front end's Background.
void load(CodecLoad& L) {
  // With the platform codecs chosen as the engine they take the whole read.
  if (const CodecDescriptor* platform = platformImageCodec();
      platform != nullptr && platform->loadAs != nullptr && VXGetGlobalSettings()->ActivePNGEngine() == vxenWIC)
    return platform->loadAs(L, ioPNG);
  if (L.frontEnd == nullptr) return VXReadPNGStream(&L.stream, &L.bitmap, L.params, L.paramsOnly, L.progress);
  const TRGB before = VXColorToRGB(L.frontEnd->Background());
  L.params.PNG_Background = before;
  VXReadPNGStream(&L.stream, &L.bitmap, L.params, L.paramsOnly, L.progress);
  // Without a background chunk the reader gives back what it was given:
  // Background then stays as it was (a system colour is not replaced by its
  // present value).
  if (!VXSameRGB(L.params.PNG_Background, before)) L.frontEnd->SetBackground(VXSwapRedBlue(L.params.PNG_Background));
}

// An image with an alpha channel hands it to the writer as a mask made for
// the call.
void save(CodecSave& S) {
  if (const CodecDescriptor* platform = platformImageCodec();
      platform != nullptr && platform->saveAs != nullptr && VXGetGlobalSettings()->ActivePNGEngine() == vxenWIC)
    return platform->saveAs(S, ioPNG);
  const std::unique_ptr<TVXMask> alpha = alphaAsMask(S.bitmap);
  VXWritePNGStream(&S.stream, &S.bitmap, S.params, alpha.get(), S.progress);
}

bool test(TStream& Stream) { return VXIsPNGStream(&Stream); }

}  // namespace

CodecDescriptor pngCodec() { return {.fileType = ioPNG, .name = "PNG", .load = load, .save = save, .test = test}; }

}  // namespace varnexa::detail
