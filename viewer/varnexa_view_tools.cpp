// The view's accessors of its mouse tools: the one instance of each class in
// the interaction list.

#include "platform/rtl/exceptions.h"
#include "viewer/brush_tool.h"
#include "viewer/clone_tool.h"
#include "viewer/crop_tool.h"
#include "viewer/fill_tool.h"
#include "viewer/layer_create_tool.h"
#include "viewer/layer_points_tool.h"
#include "viewer/rotate_tool.h"
#include "viewer/retouch_tool.h"
#include "viewer/varnexa_view.h"

namespace varnexa {

namespace {

// The tool of class Tool in List; the list's own index error, as for any
// missing entry, when it holds none.
template <typename Tool>
Tool* listedToolOrRaise(const std::vector<std::unique_ptr<TVXUserInteraction>>& List) {
  if (auto* tool = FindUserInteraction<Tool>(List)) return tool;
  throw EListError("List index out of bounds (-1)");
}

}  // namespace

TVXLayerCreateInteraction* TVarnexaView::LayerCreateTool() {
  return listedToolOrRaise<TVXLayerCreateInteraction>(UserInteractions());
}

TVXCropToolInteraction* TVarnexaView::CropTool() { return listedToolOrRaise<TVXCropToolInteraction>(UserInteractions()); }

TVXBrushToolInteraction* TVarnexaView::BrushTool() {
  return listedToolOrRaise<TVXBrushToolInteraction>(UserInteractions());
}

TVXRotateToolInteraction* TVarnexaView::RotateTool() {
  return listedToolOrRaise<TVXRotateToolInteraction>(UserInteractions());
}

// (retouch and clone)
TVXRetouchToolInteraction* TVarnexaView::RetouchTool() {
  return listedToolOrRaise<TVXRetouchToolInteraction>(UserInteractions());
}

TVXCloneToolInteraction* TVarnexaView::CloneTool() {
  return listedToolOrRaise<TVXCloneToolInteraction>(UserInteractions());
}

// (layer points)
TVXLayerPointsInteraction* TVarnexaView::LayerPointsTool() {
  return listedToolOrRaise<TVXLayerPointsInteraction>(UserInteractions());
}

TVXFillToolInteraction* TVarnexaView::FillTool() { return listedToolOrRaise<TVXFillToolInteraction>(UserInteractions()); }

}  // namespace varnexa
