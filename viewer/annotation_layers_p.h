#pragma once
// The imaging marks of a TIFF page (TVXImagingAnnot) as the layers of a view
// and back, and drawn by a hidden view: the routines behind the annotation
// hooks the viewer module installs (io/annotations.h).

#include <memory>

namespace varnexa {

class TObject;
class TVXBitmap;
class TVXImagingAnnot;
class TVXImagingObject;

namespace detail {

// Appends one layer per mark that has one to View's layers (View is a
// TVarnexaView), then updates View. Marks whose box, points or line width
// go beyond any image are left out. When a layer operation raises, the
// layers added before it stay and View is updated.
void imagingMarksToLayers(const TVXImagingAnnot& Marks, TObject* View);

// One mark per layer of View from layer 1 up that has one, each handed to
// Append(Context, mark) as soon as it is made.
void imagingLayersToMarks(TObject* View, void (*Append)(void* Context, std::unique_ptr<TVXImagingObject> Mark),
                          void* Context);

// Draws Marks onto Target: their layers in a hidden view whose image is a
// copy of Target, cut to that image.
void drawImagingMarks(const TVXImagingAnnot& Marks, TVXBitmap& Target);

}  // namespace detail
}  // namespace varnexa
