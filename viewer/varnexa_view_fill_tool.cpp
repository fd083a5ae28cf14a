// The view's side of the fill tool: its accessor and the return to the
// mouse modes in use before the colour picker.

#include "viewer/fill_tool.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_p.h"

#include <typeinfo>

#include "platform/rtl/exceptions.h"

namespace varnexa {

TVXFillToolInteraction* TVarnexaView::FillTool() {
  for (auto& ui : fImpl->tools.userInteractions) {
    if (!ui) continue;
    TVXUserInteraction& tool = *ui;
    if (typeid(tool) == typeid(TVXFillToolInteraction)) return static_cast<TVXFillToolInteraction*>(&tool);
  }
  // The list's own index error, as for any missing tool.
  throw EListError("List index out of bounds (-1)");
}

void TVarnexaView::RestorePrevMouseInteractions() {
  // Copies: each setter may replace the remembered pair.
  const TVXMouseInteractGeneral general = fImpl->tools.prevMouseInteractGeneral;
  const TVXMouseInteractLayers layers = fImpl->tools.prevMouseInteractLayers;
  SetMouseInteract(general);
  SetMouseInteractLayers(layers);
}

}  // namespace varnexa
