// The view's temporary vector viewers: a view that imports vector files as
// layers loads them into one of these and takes its objects as layers.

#include <memory>
#include <string>

#include "vect/varnexa_vect.h"
#include "vect/vect_module_p.h"
#include "viewer/varnexa_view_hooks.h"

namespace varnexa {

namespace {

constexpr int32_t kViewImportVXV = 25;
constexpr int32_t kViewImportAll = 27;
constexpr int32_t kViewImportDXF = 9001;

std::unique_ptr<TVarnexaView> createImportViewer() {
  return std::unique_ptr<TVarnexaView>(TVarnexaVect::CreateInternal(nullptr, 0));
}

bool loadImportViewer(TVarnexaView& Viewer, const std::string& FileName, TStream* Stream, int32_t FileFormat) {
  auto& vector = dynamic_cast<TVarnexaVect&>(Viewer);
  switch (FileFormat) {
    case kViewImportVXV:
      return Stream != nullptr ? vector.LoadFromStreamVXV(Stream, false) : vector.LoadFromFileVXV(FileName, false);
    case kViewImportAll:
      return Stream != nullptr ? vector.LoadFromStreamAll(Stream) : vector.LoadFromFileAll(FileName);
    case kViewImportDXF:
      return Stream == nullptr && vector.ImportDXF(FileName);
    default:
      return false;
  }
}

void copyImportedObjects(TVarnexaView& Viewer, TVarnexaView& Dest) {
  dynamic_cast<TVarnexaVect&>(Viewer).CopyAllObjectsTo(&Dest);
}

}  // namespace

void installVectViewHooks(bool Install) {
  VectorViewerHooks hooks;
  if (Install) {
    hooks.Create = createImportViewer;
    hooks.Load = loadImportViewer;
    hooks.CopyObjectsTo = copyImportedObjects;
  }
  installVectorViewerHooks(hooks);
}

}  // namespace varnexa
