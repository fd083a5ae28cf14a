#include "viewer/viewer_module.h"

#include <memory>

#include "foundation/pack_startup.h"
#include "foundation/vxsettings.h"
#include "platform/gui/graphics.h"
#include "viewer/varnexa_style_hook.h"

namespace varnexa {

void VXViewerStartup() {
  TVXVarnexaGlobalSettings* settings = VXGetGlobalSettings();
  // A start-up after a shut-down finds the pen freed.
  if (settings->GridPen() == nullptr) settings->SetGridPen(new TPen());
  TPen* pen = settings->GridPen();
  pen->SetMode(pmNot);
  pen->SetStyle(psSolid);
  pen->SetWidth(1);
  RegisterStyleHook(kVXViewStyleHookKey,
                    [](TWinControl* Control) { return std::make_unique<TVarnexaStyleHook>(Control); });
}

void VXViewerShutdown() {
  UnregisterStyleHook(kVXViewStyleHookKey);
  VXGetGlobalSettings()->SetGridPen(nullptr);
}

void registerViewerModule() { registerModule(PackModule::Viewer, VXViewerStartup, VXViewerShutdown); }

}  // namespace varnexa
