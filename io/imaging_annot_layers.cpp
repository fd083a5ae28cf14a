// Imaging annotations in a view: the marks become layers and the layers
// marks, and the marks are drawn onto a bitmap by a hidden view. The view lies
// above this module; the viewer module's hooks do the work.

#include <memory>

#include "bitmap/bitmap.h"
#include "io/annotations_p.h"
#include "io/annotations.h"
#include "platform/rtl/exceptions.h"

namespace varnexa {

namespace {

// Takes a mark made from a layer into the mark list Context.
void appendImagingMarkFromLayer(void* Context, std::unique_ptr<TVXImagingObject> Mark) {
  if (Mark == nullptr) return;
  static_cast<TObjectList*>(Context)->Add(Mark.get());
  (void)Mark.release();
}

}  // namespace

void TVXImagingAnnot::DrawToBitmap(TVXBitmap* target, bool /*Antialias*/) {
  if (target == nullptr || target->Width() < 1 || target->Height() < 1 || ObjectsCount() == 0) return;
  const AnnotationLayerHooks& hooks = annotationLayerHooks();
  if (hooks.DrawMarks == nullptr) throw EVXException("Imaging annotations need the viewer module");
  hooks.DrawMarks(*this, *target);
}

void TVXImagingAnnot::CopyToTVarnexaView(TObject* Target) {
  TObject* view = annotationLayerView(fParent, Target);
  const AnnotationLayerHooks& hooks = annotationLayerHooks();
  if (hooks.MarksToLayers == nullptr) throw EVXException("Target not a TVarnexaView");
  hooks.MarksToLayers(*this, view);
}

void TVXImagingAnnot::CopyFromTVarnexaView(TObject* Target) {
  TObject* view = annotationLayerView(fParent, Target);
  const AnnotationLayerHooks& hooks = annotationLayerHooks();
  if (hooks.LayersToMarks == nullptr) throw EVXException("Target not a TVarnexaView");
  Clear();
  hooks.LayersToMarks(view, appendImagingMarkFromLayer, &fObjects);
}

}  // namespace varnexa
