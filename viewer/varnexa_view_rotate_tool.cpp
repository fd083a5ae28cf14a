// The view's side of the rotate tool: its accessor.

#include "viewer/rotate_tool.h"
#include "viewer/varnexa_view.h"

#include "platform/rtl/exceptions.h"

namespace varnexa {

TVXRotateToolInteraction* TVarnexaView::RotateTool() {
  if (auto* tool = FindUserInteraction<TVXRotateToolInteraction>(UserInteractions())) return tool;
  // The list's own index error, as for any missing tool.
  throw EListError("List index out of bounds (-1)");
}

}  // namespace varnexa
