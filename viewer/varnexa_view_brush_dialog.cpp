// The view's way to the brush properties dialog, which the ready-made
// dialogs above the viewer install.

#include "foundation/vxsettings.h"
#include "viewer/varnexa_view.h"
#include "viewer/varnexa_view_hooks.h"

namespace varnexa {

namespace {

BrushDialogHooks& brushDialogHooks() noexcept {
  static BrushDialogHooks hooks;
  return hooks;
}

}  // namespace

void installBrushDialogHooks(const BrushDialogHooks& Hooks) noexcept { brushDialogHooks() = Hooks; }

bool TVarnexaView::BrushShowPropertiesDialog(bool ApplyAll) {
  const auto show = brushDialogHooks().ShowProperties;
  if (show == nullptr || !show(this, ApplyAll)) return false;
  Invalidate();
  VXGetGlobalSettings()->UpdateToolbars(false);
  return true;
}

}  // namespace varnexa
