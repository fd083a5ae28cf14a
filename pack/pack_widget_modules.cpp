// The widget library's start-up registration: when libvarnexa-widgets.so is
// loaded, the modules it holds give the pack's start-up their routines, as
// pack_modules.cpp does for the imaging core. Nothing starts before the
// program's VXPackInitialize call.

#include "acquisition/acquisition_module.h"
#include "uikit/uikit_module.h"
#include "vect/vect_module.h"
#include "viewer/viewer_module.h"

namespace varnexa {
namespace {

void registerPackWidgetModules() {
  registerViewerModule();
  registerVectModule();
  // The front ends' dialogs are plain hooks, in place from the load on.
  installUikitDialogHooks();
  // The settings build the popup menus' images through the button images.
  installButtonImageListBuilder();
  // The viewer's hover toolbar and context menu, and the edit box's menu.
  installUikitToolbarHooks();
  // The front ends make their acquisition objects through factories.
  installAcquisitionFactories();
}

struct PackWidgetModulesRegistration {
  PackWidgetModulesRegistration() { registerPackWidgetModules(); }
};

const PackWidgetModulesRegistration registration;

}  // namespace
}  // namespace varnexa
