#include "layers/layer_factory.h"

#include "layers/angle_layer.h"
#include "layers/image_layer.h"
#include "layers/line_layer.h"
#include "layers/polyline_layer.h"
#include "layers/text_layer.h"

namespace varnexa::detail {

std::unique_ptr<TVXLayer> createLayerOfKind(IVXLayerViewer* Owner, TVXLayerKind Kind) {
  switch (Kind) {
    case vxlkImage: return std::make_unique<TVXImageLayer>(Owner, nullptr, false);
    case vxlkLine: return std::make_unique<TVXLineLayer>(Owner);
    case vxlkPolyline: return std::make_unique<TVXPolylineLayer>(Owner);
    case vxlkText: return std::make_unique<TVXTextLayer>(Owner);
    case vxlkAngle: return std::make_unique<TVXAngleLayer>(Owner);
    // One line per kind: each kind's class is added here as it is built.
    default: return nullptr;
  }
}

}  // namespace varnexa::detail
