#include "codecs/psd/psd_descriptor.h"

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codecs/psd/psd_codec.h"
#include "io/codec_support.h"
#include "io/format_detection.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_viewer.h"
#include "io/varnexa_io.h"
#include "layers/layer.h"

namespace varnexa::detail {

namespace {

// With PSD_LoadLayers and a viewer attached to the front end, the
// document's layers go to the viewer above the merged image.
void load(CodecLoad& L) {
  TVXMask* alpha = nullptr;
  IVXIOViewer* viewer = L.frontEnd != nullptr ? L.frontEnd->AttachedVarnexa() : nullptr;
  const bool withLayers = L.params.PSD_LoadLayers && viewer != nullptr && !L.paramsOnly;
  std::vector<std::unique_ptr<TVXLayer>> layers;
  VXReadPSDStream(L.stream, &L.bitmap, L.params, L.progress, L.paramsOnly, &alpha, withLayers, &layers);
  L.alpha.reset(alpha);
  if (withLayers && !(L.progress.Aborting != nullptr && *L.progress.Aborting))
    viewer->TakeLoadedLayers(layers, L.params.PSD_ReplaceLayers);
}

// With a viewer of several layers attached, the document holds its layers
// and their merged image.
void save(CodecSave& S) {
  IVXIOViewer* viewer = S.frontEnd != nullptr ? S.frontEnd->AttachedVarnexa() : nullptr;
  std::vector<TVXLayer*> layers;
  TVXBitmap merged;
  if (viewer != nullptr && viewer->LayersForSaving(layers, merged) && layers.size() > 1) {
    const std::unique_ptr<TVXMask> alpha = alphaAsMask(merged);
    VXWritePSDStream(S.stream, S.params, S.progress, merged, alpha.get(), layers);
    return;
  }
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
