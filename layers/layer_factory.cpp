#include "layers/layer_factory.h"

#include "layers/image_layer.h"
#include "layers/shape_layer.h"

namespace varnexa::detail {

std::unique_ptr<TVXLayer> createLayerOfKind(IVXLayerViewer* Owner, TVXLayerKind Kind) {
  switch (Kind) {
    case vxlkImage: return std::make_unique<TVXImageLayer>(Owner, nullptr, false);
    case vxlkShape: return std::make_unique<TVXShapeLayer>(Owner);
    // One line per kind: each kind's class is added here as it is built.
    default: return nullptr;
  }
}

}  // namespace varnexa::detail
