// The view's side of the fill tool: its accessor.

#include "viewer/fill_tool.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"

#include <typeinfo>

#include "platform/rtl/exceptions.h"

namespace varnexa {

TVXFillToolInteraction* TVarnexaView::FillTool() {
  if (auto* tool = FindUserInteraction<TVXFillToolInteraction>(UserInteractions())) return tool;
  // The list's own index error, as for any missing tool.
  throw EListError("List index out of bounds (-1)");
}

}  // namespace varnexa
