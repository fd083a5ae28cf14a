// The vector-object module's start and end: the hooks of every area.

#include "vect/vect_module.h"

#include "foundation/pack_startup.h"
#include "vect/vect_module_p.h"

namespace varnexa {

void vectStartup() {
  installVectViewHooks(true);
  installVectFileHooks(true);
  installVectAnnotationHooks(true);
}

void vectShutdown() {
  installVectAnnotationHooks(false);
  installVectFileHooks(false);
  installVectViewHooks(false);
}

void registerVectModule() { registerModule(PackModule::VectorObjects, vectStartup, vectShutdown); }

}  // namespace varnexa
