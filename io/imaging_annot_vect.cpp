// Imaging annotations to and from the objects of a vector viewer. The
// viewer lies above this module: the vector-object module does the
// converting through the annotations' vector hooks.

#include <memory>
#include <vector>

#include "io/annotations.h"
#include "io/annotations_p.h"

namespace varnexa {

void TVXImagingAnnot::CopyToTVarnexaVect(TObject* Target) {
  TObject* vector = annotationVectorView(fParent, Target);
  annotationVectorHooks().MarksToObjects(*this, vector);
}

void TVXImagingAnnot::CopyFromTVarnexaVect(TObject* Target) {
  TObject* vector = annotationVectorView(fParent, Target);
  const AnnotationVectorHooks& hooks = annotationVectorHooks();
  Clear();
  // The marks made before an error of the viewer stay.
  std::vector<std::unique_ptr<TVXImagingObject>> made;
  const auto keep = [&] {
    for (std::unique_ptr<TVXImagingObject>& mark : made) {
      fObjects.Add(mark.get());
      mark.release();
    }
  };
  try {
    hooks.ObjectsToMarks(vector, made);
  } catch (...) {
    keep();
    throw;
  }
  keep();
}

}  // namespace varnexa
