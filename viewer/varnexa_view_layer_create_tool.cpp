// The view's side of the layer-creation tool: its accessor.

#include "viewer/layer_create_tool.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"

#include "platform/rtl/exceptions.h"

namespace varnexa {

TVXLayerCreateInteraction* TVarnexaView::LayerCreateTool() {
  if (auto* tool = FindUserInteraction<TVXLayerCreateInteraction>(UserInteractions())) return tool;
  // The list's own index error, as for any missing tool.
  throw EListError("List index out of bounds (-1)");
}

}  // namespace varnexa
