/*
 * Maps a layer kind known only at run time to a newly built object of the matching class, handed
 * to the caller through a unique_ptr.
 */
#include "layers/layer_factory.h"

#include "layers/angle_layer.h"
#include "layers/image_layer.h"
#include "layers/line_layer.h"
#include "layers/polyline_layer.h"
#include "layers/shape_layer.h"
#include "layers/text_layer.h"

namespace varnexa::detail {

std::unique_ptr<TVXLayer> createLayerOfKind(IVXLayerViewer* Owner, TVXLayerKind Kind) {
  switch (Kind) {
    case vxlkImage: return std::make_unique<TVXImageLayer>(Owner, nullptr, false);
    case vxlkShape: return std::make_unique<TVXShapeLayer>(Owner);
    case vxlkLine: return std::make_unique<TVXLineLayer>(Owner);
    case vxlkPolyline: return std::make_unique<TVXPolylineLayer>(Owner);
    case vxlkText: return std::make_unique<TVXTextLayer>(Owner);
    case vxlkAngle: return std::make_unique<TVXAngleLayer>(Owner);
    // Any other value ends here, so callers must test the result before using the layer.
    default: return nullptr;
  }
}

}  // namespace varnexa::detail
