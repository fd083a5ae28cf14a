#include "codecs/psd/psd_descriptor.h"

#include <memory>
#include <string>
#include <vector>

#include "bitmap/bitmap.h"
#include "bitmap/mask.h"
#include "codecs/psd/psd_codec.h"
#include "foundation/file_routines.h"
#include "foundation/progress_steps.h"
#include "io/codec_support.h"
#include "io/format_detection.h"
#include "io/format_registry.h"
#include "io/io_params.h"
#include "io/io_viewer.h"
#include "io/varnexa_io.h"
#include "layers/layer.h"

namespace varnexa::detail {

namespace {

// Moves the document's layers into the viewer above its image and makes
// the layer named by PSD_SelectLayer (the first of that name) current.
void handOver(IVXIOViewer& Viewer, std::vector<std::unique_ptr<TVXLayer>>& Layers, bool Replace,
              const std::string& Select) {
  const auto count = static_cast<int32_t>(Layers.size());
  int32_t selected = -1;
  if (!Select.empty())
    for (int32_t i = 0; i < count && selected < 0; ++i)
      if (Layers[size_t(i)] && Layers[size_t(i)]->Name() == Select) selected = i;
  Viewer.TakeLoadedLayers(Layers, Replace);
  if (selected >= 0) Viewer.SetLayersCurrent(Viewer.LayersCount() - count + selected);
}

// With PSD_LoadLayers and a viewer attached to the front end, the
// document's layers go to the viewer above the merged image. A background
// load reads them in its thread and leaves them to the viewer, which takes
// them on its own thread once the load has ended.
void load(CodecLoad& L) {
  TVXMask* alpha = nullptr;
  IVXIOViewer* viewer = L.frontEnd != nullptr ? L.frontEnd->AttachedVarnexa() : nullptr;
  const bool withLayers = L.params.PSD_LoadLayers && viewer != nullptr && !L.paramsOnly;
  auto layers = std::make_shared<std::vector<std::unique_ptr<TVXLayer>>>();
  VXReadPSDStream(L.stream, &L.bitmap, L.params, L.progress, L.paramsOnly, &alpha, withLayers, layers.get());
  L.alpha.reset(alpha);
  if (!withLayers || isAborting(L.progress)) return;
  if (!L.frontEnd->IsInsideAsyncThreads()) return handOver(*viewer, *layers, L.params.PSD_ReplaceLayers,
                                                           L.params.PSD_SelectLayer);
  L.frontEnd->queueViewerHandOver(
      [layers, replace = L.params.PSD_ReplaceLayers, select = L.params.PSD_SelectLayer](IVXIOViewer& Viewer) {
        handOver(Viewer, *layers, replace, select);
      });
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

// A file named .psb (in any letter case) is a large document, any other a
// PSD.
void nameFile(TIOParams& Params, const std::string& FileName) {
  Params.PSD_LargeDocumentFormat = VXExtractFileExtLower(FileName, false) == "psb";
}

}  // namespace

CodecDescriptor psdCodec() {
  return {.fileType = ioPSD,
          .name = "PSD",
          .load = load,
          .save = save,
          .test = test,
          .nameFile = nameFile,
          .keep = TVXPixelFormatSet{vx1g, vx8g, vx16g, vx24RGB}};
}

}  // namespace varnexa::detail
